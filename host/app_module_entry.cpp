// The application library's side of the program: what the program window runs once its first
// frame is on screen.
#include "app/main.h"
#include "host/app_module.h"

extern "C" Q_DECL_EXPORT void vorlindAppModule(AppModule *module)
{
    module->channels = HostWindow::systemChannels();
    module->entry = appMain;
}
