#include "ui/document/document_sheets.h"

#include "ui/document_kit/reader_sheet.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <stdexcept>
#include <utility>

namespace {

// The reader sheet whose page holds context.
OvraSheet &readerSheetOf(QWidget *context)
{
    for (QWidget *up = context; up; up = up->parentWidget())
        if (auto *sheet = qobject_cast<OvraSheet *>(up))
            return *sheet;
    throw std::logic_error("reader sheet page outside its sheet");
}

} // namespace

QCoro::Task<void> showReaderSheet(QWidget *context, QString label, std::function<QWidget *(OvraSheet &)> body,
                                  std::function<QWidget *(OvraSheet &)> footer, bool ownMessenger)
{
    ReaderSheet::Builder content = [label, body](QWidget *page) -> QWidget * {
        QWidget *made = body(readerSheetOf(page));
        // The reader sheet pads its body by its frame; the row pad brings the content to the side
        // inset of every other sheet.
        made->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        made->setAccessibleName(label);
        return made;
    };
    ReaderSheet::Options options;
    if (footer)
        options.footer = [footer](QWidget *page) { return footer(readerSheetOf(page)); };
    options.ownMessenger = ownMessenger;
    // The bodies keep themselves current: nothing asks for a rebuild.
    QCoro::Task<void> showing =
        ::showReaderSheet(context, std::move(content), std::move(label), nullptr, std::move(options));
    co_await std::move(showing);
}
