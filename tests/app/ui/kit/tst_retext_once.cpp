// The screens that show the controller's state re-text once per switch of language: on the
// LanguageChange their window's scope sends, never on the controller's own signal as well.
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/account/account_screen.h"
#include "ui/auth/auth_screen.h"
#include "ui/consent/ai_consent_tile.h"
#include "ui/kit/language_sheet.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/workspace/workspace_screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {

using Build = std::function<QWidget *(AppController &, QWidget *parent)>;
using Expected = std::function<QString(const AppLocalizations &)>;

const QString stale = QStringLiteral("\u2039stale\u203a");

// Every text a person sees or hears in the widget: labels, buttons and its actions.
struct Texts
{
    QList<QPointer<QLabel>> labels;
    QList<QPointer<QAbstractButton>> buttons;
    QList<QPointer<QAction>> actions;

    explicit Texts(QWidget *root)
    {
        for (QLabel *l : root->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                labels << l;
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (!b->text().isEmpty())
                buttons << b;
        for (QAction *a : root->findChildren<QAction *>())
            if (!a->text().isEmpty())
                actions << a;
    }
    // Overwrites them all, so that any re-text shows.
    void stamp() const
    {
        for (const auto &l : labels)
            if (l)
                l->setText(stale);
        for (const auto &b : buttons)
            if (b)
                b->setText(stale);
        for (const auto &a : actions)
            if (a)
                a->setText(stale);
    }
    int stamped() const
    {
        int n = 0;
        for (const auto &l : labels)
            n += l && l->text() == stale;
        for (const auto &b : buttons)
            n += b && b->text() == stale;
        for (const auto &a : actions)
            n += a && a->text() == stale;
        return n;
    }
    int total() const { return int(labels.size() + buttons.size() + actions.size()); }
    bool shows(const QString &text) const
    {
        for (const auto &l : labels)
            if (l && l->text() == text)
                return true;
        for (const auto &b : buttons)
            if (b && b->text() == text)
                return true;
        for (const auto &a : actions)
            if (a && a->text() == text)
                return true;
        return false;
    }
};

// Counts the LanguageChange events the widget itself receives.
class LanguageEvents : public QObject
{
public:
    explicit LanguageEvents(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Expected)

class TestRetextOnce : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
    }

    void eachSwitchRetextsOnceThroughTheScope_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("language field") << Build([](AppController &c, QWidget *p) -> QWidget * {
            return new LanguagePicker(c, p);
        }) << Expected([](const AppLocalizations &l) { return l.language(); });
        QTest::newRow("sign-in screen") << Build([](AppController &c, QWidget *p) -> QWidget * {
            return new AuthScreen(c, p);
        }) << Expected([](const AppLocalizations &l) { return l.authPrivacy(); });
        QTest::newRow("account screen") << Build([](AppController &c, QWidget *p) -> QWidget * {
            return new AccountScreen(c, p);
        }) << Expected([](const AppLocalizations &l) { return l.accountSectionHelp(); });
        QTest::newRow("main screen") << Build([](AppController &c, QWidget *p) -> QWidget * {
            return new WorkspaceScreen(c, nullptr, {}, p);
        }) << Expected([](const AppLocalizations &l) { return l.reload(); });
        QTest::newRow("AI consent tile") << Build([](AppController &c, QWidget *p) -> QWidget * {
            return new AiConsentTile(c, nullptr, QMargins(), p);
        }) << Expected([](const AppLocalizations &l) { return l.aiConsentOnEntry(); });
    }
    void eachSwitchRetextsOnceThroughTheScope()
    {
        QFETCH(Build, build);
        QFETCH(Expected, expected);
        ControllerFixture f;
        f.startSignedIn();
        QWidget window;
        LocalizationScope *scope = LocalizationScope::install(&window, QStringLiteral("de"));
        auto *layout = new QVBoxLayout(&window);
        QWidget *widget = build(*f.controller, &window);
        layout->addWidget(widget);
        window.resize(800, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const std::unique_ptr<AppLocalizations> arabic = lookupAppLocalizations(QStringLiteral("ar"));
        const Texts texts(widget);
        QVERIFY(texts.total() > 0);
        LanguageEvents events(widget);

        // The controller's own signal of the new language re-texts nothing: the window's scope
        // tells its widgets, with one event.
        texts.stamp();
        stand_in::await(f.controller->setLocale(QStringLiteral("ar")));
        QCoreApplication::processEvents();
        QCOMPARE(texts.stamped(), texts.total());
        QCOMPARE(events.count, 0);

        // The scope's switch does, once.
        scope->setLocale(QStringLiteral("ar"));
        QCoreApplication::processEvents();
        QCOMPARE(events.count, 1);
        QVERIFY(texts.stamped() < texts.total());
        QVERIFY2(texts.shows(expected(*arabic)), qPrintable(expected(*arabic)));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestRetextOnce test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_retext_once.moc"
