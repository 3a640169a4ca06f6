/*
 * Tests what a user sees when start-up cannot go on normally, and which root the start-up code
 * builds. Bad settings lead to the configuration error screen, a view that throws while being
 * built is replaced by a fallback, and good settings give the real root with its controller. The
 * asynchronous functions are run through syncWait, so the slots stay ordinary functions. Stores
 * and preferences live in memory, and roots handed to a test are deleted by it.
 */
#include "ui/kit/localization_scope.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "startup.h"
#include "ui/root/build_config_error_app.h"
#include "ui/root/build_error_fallback.h"
#include "ui/root/build_error_retry.h"
#include "ui/root/ovra_app.h"
#include "app_controller.h"
#include "services/preferences.h"

#include <QTemporaryDir>

#include "app/startup/sync_wait.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

BuildSettings goodSettings()
{
    return BuildSettings{QStringLiteral("https://project.example"), QStringLiteral("sb_publishable_abc123"),
                         QStringLiteral("https://www.vorlind.example"),
                         QStringLiteral("customer-2026-11-27.1")};
}

// Collects nested labels too, not just direct children. The configuration screen test relies on
// both their number and their order.
QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(BuildSettings)

class TestStartupScreens : public QObject
{
    Q_OBJECT
private slots:
    void configErrorScreenListsTheBadSettings_data()
    {
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("two") << QStringList{"SUPABASE_URL", "WEBSITE_URL"};
        QTest::newRow("all four") << QStringList{"SUPABASE_URL", "SUPABASE_PUBLISHABLE_KEY", "WEBSITE_URL",
                                                 "VORLIND_CUSTOMER_TERMS_VERSION"};
    }
    void configErrorScreenListsTheBadSettings()
    {
        QFETCH(QStringList, problems);
        // The tests run under the C locale: no supported language, so English.
        BuildConfigErrorApp screen(problems);
        QCOMPARE(screen.language(), QStringLiteral("en"));
        auto *title = screen.findChild<QLabel *>("build-config-error-title");
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("This app is not fully set up"));
        // QLabel guesses the format by default; plain text keeps it from reading a text as markup.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QAccessibleInterface *titleAccessible = QAccessible::queryAccessibleInterface(title);
        QVERIFY(titleAccessible);
        // A screen reader must meet the title as a heading, with the visible text as its name.
        QCOMPARE(titleAccessible->role(), QAccessible::Heading);
        QCOMPARE(titleAccessible->text(QAccessible::Name), title->text());
        // The title and the introduction make two labels, and each problem adds one: four labels
        // for the row "two", six for "all four".
        QCOMPARE(labelTexts(screen).size(), 2 + problems.size());
        QVERIFY(labelTexts(screen).at(1).startsWith("This build is incomplete"));

        QStringList shown;
        for (const QLabel *label : screen.findChildren<QLabel *>()) {
            // The title's object name has the same prefix, so it is left out by pointer.
            if (label->objectName().startsWith("build-config-error-") && label != title) {
                QCOMPARE(label->objectName(), "build-config-error-" + label->text());
                shown << label->text();
            }
        }
        // Compares the order as well as the names, so the screen must keep the order of the list
        // it was given.
        QCOMPARE(shown, problems);
        QVERIFY(screen.findChildren<QPushButton *>().isEmpty());
    }

    void systemLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("German region") << QStringList{"de-CH", "de"} << "de";
        // French is skipped as unsupported, then Ukrainian wins because it comes before German.
        // The user's order decides.
        QTest::newRow("first supported wins") << QStringList{"fr-FR", "uk-UA", "de-DE"} << "uk";
        // "mo" is the withdrawn code for Moldavian and has to resolve to Romanian.
        QTest::newRow("deprecated code") << QStringList{"mo"} << "ro";
        QTest::newRow("underscore form") << QStringList{"fa_IR"} << "fa";
        QTest::newRow("none supported") << QStringList{"fr-FR", "it"} << "en";
        QTest::newRow("empty") << QStringList() << "en";
    }
    void systemLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, language);
        QCOMPARE(BuildConfigErrorApp::resolveLanguage(preferred), language);
    }

    void fallbackTexts_data()
    {
        QTest::addColumn<QString>("scopeLanguage"); // empty: no localisation above
        QTest::addColumn<bool>("withRetry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");
        // Without a localisation scope above it the fallback speaks German, unlike the
        // configuration screen, which falls back to English.
        const QString de = "Das hat nicht geklappt. Versuche es bitte erneut.";
        QTest::newRow("bare") << "" << false << de << "Erneut versuchen";
        QTest::newRow("bare with retry") << "" << true << de << "Erneut versuchen";
        QTest::newRow("English") << "en" << true << "That did not work. Please try again."
                                 << "Try again";
        QTest::newRow("English, no retry") << "en" << false << "That did not work. Please try again."
                                           << "Try again";
    }
    void fallbackTexts()
    {
        QFETCH(QString, scopeLanguage);
        QFETCH(bool, withRetry);
        QFETCH(QString, message);
        QFETCH(QString, label);
        QWidget root;
        // The scope and the retry are installed on root while the fallback sits under this widget,
        // so it must find them through its ancestors and not just its direct parent.
        auto *middle = new QWidget(&root);
        if (!scopeLanguage.isEmpty())
            LocalizationScope::install(&root, scopeLanguage);
        int retries = 0;
        if (withRetry)
            QObject::connect(BuildErrorRetry::install(&root), &BuildErrorRetry::retryRequested, &root,
                             [&retries] { ++retries; });

        auto *fallback = new BuildErrorFallback(middle);
        QCOMPARE(fallback->objectName(), QStringLiteral("build-error-fallback"));
        QCOMPARE(fallback->message(), message);
        QCOMPARE(fallback->retryLabel(), label);
        QVERIFY(labelTexts(*fallback).contains(message));
        auto *button = fallback->findChild<QPushButton *>("build-error-retry");
        // The button exists only if a retry was installed above. The label text is available
        // either way, as the check before shows.
        QCOMPARE(button != nullptr, withRetry);
        if (button) {
            QCOMPARE(button->text(), label);
            button->click();
            // QTRY_COMPARE turns the event loop while it waits, so the signal may arrive after
            // click has returned.
            QTRY_COMPARE(retries, 1);
        }
    }

    void fallbackTakesTheDirectionAround()
    {
        QWidget root;
        LocalizationScope::install(&root, "ar");
        auto *fallback = new BuildErrorFallback(&root);
        QCOMPARE(fallback->layoutDirection(), Qt::RightToLeft);
        // With no parent there is no scope to take a direction from, so it stays left to right.
        QCOMPARE(BuildErrorFallback(nullptr).layoutDirection(), Qt::LeftToRight);
    }

    void failedBuildShowsTheFallback()
    {
        QWidget parent;
        // The return type is spelled out because a body that only throws would be deduced as void.
        const auto failing = []() -> QWidget * { throw std::runtime_error("broken view"); };
        // This check has to come before installBuildErrorFallback: until then buildGuarded lets
        // the exception through, afterwards it returns a fallback widget. Nothing here takes the
        // installation back.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, buildGuarded(&parent, failing));
        installBuildErrorFallback();
        QWidget *built = buildGuarded(&parent, failing);
        QVERIFY(qobject_cast<BuildErrorFallback *>(built));
        QCOMPARE(built->parentWidget(), &parent);
        auto *ok = new QLabel("fine", &parent);
        // A build that succeeds must hand back the very same widget, even with the fallback
        // installed.
        QCOMPARE(buildGuarded(&parent, [ok] { return ok; }), ok);
    }

    void buildRoot_data()
    {
        QTest::addColumn<BuildSettings>("settings");
        QTest::addColumn<bool>("configError");
        QTest::newRow("unconfigured") << BuildSettings{} << true;
        QTest::newRow("configured") << goodSettings() << false;
    }
    void buildRoot()
    {
        QFETCH(BuildSettings, settings);
        QFETCH(bool, configError);
        // A configured build makes the backend client, the controller and the root view; the
        // session, keys and preferences live in memory here.
        QTemporaryDir folder;
        RootServices services;
        services.sessionStore = std::make_unique<platform::MemorySecureStore>();
        services.secureStore = std::make_shared<platform::MemorySecureStore>();
        services.preferences = std::make_unique<MemoryPreferences>();
        services.applicationDataDirectory = folder.path();
        // The leading colons are needed: inside this class the plain name means the test slot
        // itself.
        const BuiltRoot root =
            syncWait(::buildRoot(StartupPlan::decide(settings), nullptr, std::move(services)));
        QVERIFY(root.app);
        // Exactly one outcome is allowed: the error screen without a controller, or the real root
        // together with one.
        QCOMPARE(qobject_cast<BuildConfigErrorApp *>(root.app) != nullptr, configError);
        QCOMPARE(root.controller != nullptr, !configError);
        if (!configError) {
            auto *app = qobject_cast<OvraApp *>(root.app);
            QVERIFY(app);
            // The root view must use the controller that was returned, not a second one.
            QCOMPARE(&app->controller(), root.controller);
            QVERIFY(!root.controller->session().initialized()); // the entry starts it, not the build
        }
        // The root is deleted here, while the temporary folder it was given still exists; the
        // folder goes at the end of the scope.
        delete root.app;
    }

    // The build under test has no settings: the entry hands on the configuration error screen.
    void entryOfAnUnconfiguredBuild()
    {
        // Called without arguments, decide judges the settings this build was made with. The test
        // makes sense only if the address is among the problems, so other builds skip it.
        if (!StartupPlan::decide().problems().contains("SUPABASE_URL"))
            QSKIP("this build is configured");
        QWidget *shown = nullptr;
        // The callback keeps the root that the entry hands over, and the test then owns it and
        // deletes it below. The argument must make no difference to the outcome.
        syncWait(appMain({"--ignored"}, [&shown](QWidget *root) { shown = root; }));
        auto *screen = qobject_cast<BuildConfigErrorApp *>(shown);
        QVERIFY(screen);
        QCOMPARE(screen->problems(), StartupPlan::decide().problems());
        QVERIFY(screen->findChild<QLabel *>("build-config-error-SUPABASE_URL"));
        delete shown;
    }
};

// Widgets need a full application object, so this test cannot use the variant without a GUI.
QTEST_MAIN(TestStartupScreens)
#include "tst_startup_screens.moc"
