// A stand-in for the print module that leaves its dialog out: the loader must refuse it.
#include "app/ui/files/print_module.h"

namespace {

void renderNothing(const QByteArray &, QPrinter &) {}

} // namespace

extern "C" Q_DECL_EXPORT void vorlindPrintModule(PrintModule *module)
{
    module->renderPdfToPrinter = renderNothing;
}
