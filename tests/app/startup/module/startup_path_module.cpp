// The application library of the start-up path's test: the program's entry over memory stores,
// with valid settings for the stand-in whose address and key come as the arguments
// (address, key, data folder). It notes the root's first page and the inbox's takes in
// application properties.
#include "host/app_module.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/intake/incoming_inbox.h"
#include "services/preferences.h"
#include "ui/root/ovra_app.h"

#include <QCoreApplication>

namespace {

// The plugin object hands its host pathEntry, which fills an AppStart from three positional
// arguments and awaits appMainWith. What happens inside is reported through dynamic properties on
// qApp, which a test can read without sharing a variable with the library. The channel adds one to
// "inboxTakes" on each takePending and delivers no files; the callback around setRootView stores
// the page the root is on when it is shown. The counter builds on the value already there, so a
// test that expects an exact number sets it to 0 first.
class CountingChannel : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override
    {
        qApp->setProperty("inboxTakes", qApp->property("inboxTakes").toInt() + 1);
        co_return IncomingFiles{};
    }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles{}; }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

QCoro::Task<void> pathEntry(QStringList arguments, std::function<void(QWidget *)> setRootView)
{
    AppStart start;
    // QStringList::value gives an empty string for a missing argument instead of asserting, so a
    // short list reaches decide as empty settings.
    start.plan = StartupPlan::decide(BuildSettings{arguments.value(0), arguments.value(1),
                                                   QStringLiteral("https://www.vorlind.example"),
                                                   QStringLiteral("customer-2026-11-27.1")});
    start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
    start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
    auto preferences = std::make_unique<MemoryPreferences>();
    preferences->values.insert(QStringLiteral("onboarded"), true);
    start.services.preferences = std::move(preferences);
    start.services.applicationDataDirectory = arguments.value(2);
    start.services.systemLanguage = QStringLiteral("de_DE");
    start.makeInbox = [] { return std::make_unique<IncomingInbox>(std::make_unique<CountingChannel>()); };
    std::function<void(QWidget *)> show = [setRootView](QWidget *view) {
        // The page is read before the view is handed on. A root that is not an OvraApp leaves
        // "firstHome" untouched but is still shown.
        if (auto *root = qobject_cast<OvraApp *>(view))
            qApp->setProperty("firstHome", int(root->home()));
        setRootView(view);
    };
    co_await appMainWith(std::move(start), std::move(show));
}

} // namespace

class StartupPathApp : public QObject, public AppModuleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.AppModule/1")
    Q_INTERFACES(AppModuleInterface)
public:
    AppModule appModule() override { return {{}, pathEntry}; }
};

#include "startup_path_module.moc"
