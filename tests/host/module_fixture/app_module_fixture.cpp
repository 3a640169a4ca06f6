// A stand-in for the application library: its entry shows a label with the arguments it got
// and counts its runs in an application property; its speech handler's maker notes its window
// there. Built four ways: whole, as a library that is no Qt plugin (FIXTURE_NOT_A_PLUGIN), with
// a module that gives no entry (FIXTURE_NO_ENTRY), and slow to load (FIXTURE_SLOW_LOAD: its
// initialisers take 600 ms, as a cold disk might).
#include "host/app_module.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#ifdef FIXTURE_SLOW_LOAD
namespace {
const bool loadedSlowly = [] {
    QThread::msleep(600);
    return true;
}();
} // namespace
#endif

#ifndef FIXTURE_NOT_A_PLUGIN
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
#ifndef FIXTURE_NO_ENTRY
        module.entry = fixtureEntry;
#endif
        module.channels.speech = [](QWidget *window) -> std::unique_ptr<QObject> {
            qApp->setProperty("fixtureSpeechWindow", QVariant::fromValue<QObject *>(window));
            return std::make_unique<QObject>();
        };
        return module;
    }
};

#include "app_module_fixture.moc"
#else
extern "C" Q_DECL_EXPORT int vorlindSomethingElse()
{
    return 1;
}
#endif
