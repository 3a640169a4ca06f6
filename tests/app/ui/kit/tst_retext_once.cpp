// The screens that show the controller's state re-text once per switch of language: on the
// LanguageChange their window's scope sends, never on the controller's own signal, the scope's
// changed(), the direction the switch brings or Qt's own copies of the event as well.
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/account/account_screen.h"
#include "ui/auth/auth_screen.h"
#include "ui/consent/ai_consent_tile.h"
#include "ui/document_kit/document_actions.h"
#include "ui/kit/elided_line.h"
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

using Build = std::function<QWidget *(ControllerFixture &, QWidget *parent)>;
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
            if (!text(l).isEmpty())
                labels << l;
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (!b->text().isEmpty())
                buttons << b;
        for (QAction *a : root->findChildren<QAction *>())
            if (!a->text().isEmpty())
                actions << a;
    }
    // A line cut to its width is written anew whenever its width changes: its text is the
    // whole one it was given.
    static QString text(const QLabel *l)
    {
        const auto *cut = qobject_cast<const ElidedLine *>(l);
        return cut ? cut->fullText() : l->text();
    }
    // Overwrites them all, so that any re-text shows.
    void stamp() const
    {
        for (const auto &l : labels) {
            if (auto *cut = qobject_cast<ElidedLine *>(l.data()))
                cut->setFullText(stale);
            else if (l)
                l->setText(stale);
        }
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
            n += l && text(l) == stale;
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
            if (l && Texts::text(l) == text)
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
    // Called as each event arrives, before the widget sees it.
    std::function<void()> arrived;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++count;
            if (arrived)
                arrived();
        }
        return false;
    }
};

// Counts each setting of an action's text while it lives. The stamp goes back on at once, so
// that the same words set a second time count too; the destructor puts back what was set last.
class ActionTextSettings : public QObject
{
public:
    explicit ActionTextSettings(const QList<QPointer<QAction>> &actions)
    {
        for (const QPointer<QAction> &action : actions) {
            if (!action)
                continue;
            counts[action] = 0;
            connections << connect(action, &QAction::changed, this, [this, a = action.data()] {
                if (a->text() == stale)
                    return;
                ++counts[a];
                last[a] = a->text();
                a->setText(stale);
            });
        }
    }
    ~ActionTextSettings() override
    {
        for (const QMetaObject::Connection &c : std::as_const(connections))
            disconnect(c);
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            if (it.key())
                it.key()->setText(it.value());
    }
    // The actions set other than once, with how often.
    QStringList notOnce() const
    {
        QStringList wrong;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() != 1)
                wrong << QStringLiteral("%1 set %2 times").arg(it.key()->objectName()).arg(it.value());
        return wrong;
    }

private:
    QHash<QAction *, int> counts;
    QHash<QAction *, QString> last;
    QList<QMetaObject::Connection> connections;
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
        QTest::newRow("language field") << Build([](ControllerFixture &f, QWidget *p) -> QWidget * {
            return new LanguagePicker(*f.controller, p);
        }) << Expected([](const AppLocalizations &l) { return l.language(); });
        QTest::newRow("sign-in screen") << Build([](ControllerFixture &f, QWidget *p) -> QWidget * {
            return new AuthScreen(*f.controller, p);
        }) << Expected([](const AppLocalizations &l) { return l.authPrivacy(); });
        QTest::newRow("account screen") << Build([](ControllerFixture &f, QWidget *p) -> QWidget * {
            return new AccountScreen(*f.controller, p);
        }) << Expected([](const AppLocalizations &l) { return l.accountSectionHelp(); });
        QTest::newRow("main screen") << Build([](ControllerFixture &f, QWidget *p) -> QWidget * {
            return new WorkspaceScreen(*f.controller, nullptr, {}, p);
        }) << Expected([](const AppLocalizations &l) { return l.reload(); });
        QTest::newRow("AI consent tile") << Build([](ControllerFixture &f, QWidget *p) -> QWidget * {
            return new AiConsentTile(*f.controller, nullptr, QMargins(), p);
        }) << Expected([](const AppLocalizations &l) { return l.aiConsentOnEntry(); });
        // A screen's commands follow the screen, built apart and placed afterwards as the
        // navigator does, and they follow its direction too.
        QTest::newRow("document commands") << Build([](ControllerFixture &, QWidget *) -> QWidget * {
            auto *screen = new QWidget;
            new DocumentActions(screen, QStringLiteral("document-"), screen);
            return screen;
        }) << Expected([](const AppLocalizations &l) {
            return documentActionLabel(l, DocumentAction::print);
        });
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
        // Connected before the widget is built, so that it comes before any connection of the
        // widget's own.
        const Texts *watched = nullptr;
        connect(scope, &LocalizationScope::changed, this, [&watched] {
            if (watched)
                watched->stamp();
        });
        QWidget *widget = build(f, &window);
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

        // The scope's switch does, once: nothing before its event (texts are stamped when the
        // scope announces the change, and stay so until the event reaches the widget), each
        // action once on it, and nothing after it.
        int stampedOnArrival = -1;
        events.arrived = [&] { stampedOnArrival = texts.stamped(); };
        watched = &texts;
        {
            const ActionTextSettings settings(texts.actions);
            scope->setLocale(QStringLiteral("ar"));
            QVERIFY2(settings.notOnce().isEmpty(), qPrintable(settings.notOnce().join(u", ")));
        }
        watched = nullptr;
        QCOMPARE(stampedOnArrival, texts.total());
        QCOMPARE(events.count, 1);
        QVERIFY(texts.stamped() < texts.total());
        QVERIFY2(texts.shows(expected(*arabic)), qPrintable(expected(*arabic)));
        texts.stamp();
        QCoreApplication::processEvents();
        QCOMPARE(texts.stamped(), texts.total());
        QCOMPARE(events.count, 1);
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
