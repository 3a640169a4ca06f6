// The application library's side of the program: what the program window runs once its first
// frame is on screen.
#include "app/main.h"
#include "host/app_module.h"

#include <QObject>

class VorlindApp : public QObject, public AppModuleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.AppModule/1")
    Q_INTERFACES(AppModuleInterface)
public:
    AppModule appModule() override { return {HostWindow::systemChannels(), appMain}; }
};

#include "app_module_entry.moc"
