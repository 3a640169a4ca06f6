// A stand-in for the application library: its entry shows a label with the arguments it got
// and counts its runs in an application property; its speech handler's maker notes its window
// there. Compiled once; each module links it with one small file that chooses the variant
// (fixture_variant.h): whole, with a module that gives no entry, or slow to load. The library
// that is no Qt plugin does not link it.
#include "fixture_variant.h"

#include "host/app_module.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

namespace {

QCoro::Task<void> fixtureEntry(QStringList arguments, std::function<void(QWidget *)> setRootView)
{
    qApp->setProperty("fixtureRuns", qApp->property("fixtureRuns").toInt() + 1);
    qApp->setProperty("fixtureOnWindowThread", QThread::currentThread() == qApp->thread());
    auto *root = new QLabel(arguments.join(u' '));
    root->setObjectName(QStringLiteral("fixture-root"));
    setRootView(root);
    co_return;
}

} // namespace

class FixtureApp : public QObject, public AppModuleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.AppModule/1")
    Q_INTERFACES(AppModuleInterface)
public:
    AppModule appModule() override
    {
        AppModule module;
        if (fixtureGivesEntry)
            module.entry = fixtureEntry;
        module.channels.speech = [](QWidget *window) -> std::unique_ptr<QObject> {
            qApp->setProperty("fixtureSpeechWindow", QVariant::fromValue<QObject *>(window));
            return std::make_unique<QObject>();
        };
        return module;
    }
};

#include "app_module_fixture.moc"
