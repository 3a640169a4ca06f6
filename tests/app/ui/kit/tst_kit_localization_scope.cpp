#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/localized_view.h"
#include "ui/kit/menu.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Counts the LanguageChange events each watched widget receives.
class LanguageEvents : public QObject
{
public:
    void watch(QWidget *w)
    {
        w->installEventFilter(this);
        for (QWidget *child : w->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    QHash<QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++counts[watched];
        return false;
    }
};

// Re-texts through the widgets' one mechanism: counts how often, and remembers the language.
template<typename Base>
class Retexting : public LocalizedWidget<Base>
{
public:
    explicit Retexting(QWidget *parent, RetextOn also = RetextOn::language) : LocalizedWidget<Base>(parent)
    {
        this->retextAlsoOn(also);
    }
    int count = 0;
    QString language;

protected:
    void retext() override
    {
        ++count;
        language = AppLocalizations::of(this).localeName();
    }
};

// Re-texts through the one mechanism, set up to take its texts whenever it comes into a scope.
class InScope : public LocalizedWidget<QWidget>
{
public:
    InScope(QWidget *parent, QStringList *log) : LocalizedWidget<QWidget>(parent), log(log) { retextInScope(); }
    QStringList *log;

protected:
    void retext() override { *log << QStringLiteral("inScope:") + AppLocalizations::of(this).localeName(); }
};

} // namespace

class TestLocalizationScope : public QObject
{
    Q_OBJECT
private slots:
    void widgetsReachTheNearestScope()
    {
        QWidget root;
        auto *page = new QWidget(&root);
        auto *button = new QWidget(page);
        QCOMPARE(AppLocalizations::maybeOf(button), nullptr);
        QCOMPARE(LocalizationScope::nearest(button), nullptr);

        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("de_CH"));
        QCOMPARE(LocalizationScope::nearest(button), scope);
        QCOMPARE(LocalizationScope::nearest(&root), scope);
        QCOMPARE(AppLocalizations::of(button).localeName(), QStringLiteral("de"));
        QCOMPARE(AppLocalizations::of(button).addDocument(), QStringLiteral("Hinzufügen"));

        // A scope further down shadows the outer one for its own subtree only.
        LocalizationScope *inner = LocalizationScope::install(page, QStringLiteral("en"));
        QVERIFY(inner != scope);
        QCOMPARE(AppLocalizations::of(button).localeName(), QStringLiteral("en"));
        QCOMPARE(AppLocalizations::of(&root).localeName(), QStringLiteral("de"));

        // A widget outside the tree has none.
        QWidget stray;
        QCOMPARE(AppLocalizations::maybeOf(&stray), nullptr);
        QCOMPARE(AppLocalizations::maybeOf(nullptr), nullptr);
    }

    void changeOfLanguageNotifies_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QString>("language");
        QTest::newRow("other language") << "de"
                                        << "en" << 1 << "en";
        QTest::newRow("same language, other country") << "de"
                                                      << "de_AT" << 0 << "de";
        QTest::newRow("deprecated code of the same language") << "ro"
                                                              << "mo" << 0 << "ro";
        QTest::newRow("to a deprecated code") << "en"
                                              << "mo" << 1 << "ro";
    }
    void changeOfLanguageNotifies()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, notifications);
        QFETCH(QString, language);
        QWidget root;
        LocalizationScope *scope = LocalizationScope::install(&root, from);
        QSignalSpy changed(scope, &LocalizationScope::changed);
        scope->setLocale(to);
        QCOMPARE(changed.count(), notifications);
        QCOMPARE(scope->locale(), language);
        QCOMPARE(AppLocalizations::of(&root).localeName(), language);
    }

    // Qt hands LanguageChange on to every child, so a widget deep in the tree, a menu inside the
    // root and a dialog of the window outside it each get exactly one per switch, Qt's own copies
    // for the new translator included.
    void aSwitchReachesEveryWidgetOnce_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("German to Arabic") << "de"
                                          << "ar";
        QTest::newRow("English to German") << "en"
                                           << "de";
        QTest::newRow("German to Romanian (no Qt texts)") << "de"
                                                          << "ro";
    }
    void aSwitchReachesEveryWidgetOnce()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QWidget window;
        auto *root = new QWidget(&window);
        LocalizationScope *scope = LocalizationScope::install(root, from);
        QWidget *deep = root;
        for (int depth = 0; depth < 5; ++depth)
            deep = new QWidget(deep);
        auto *menu = new QMenu(deep);
        menu->addAction(QStringLiteral("entry"));
        auto *dialog = new QDialog(&window);
        auto *inDialog = new QWidget(new QWidget(dialog));
        auto *dialogsMenu = new QMenu(inDialog);
        // Widgets on the one mechanism, of several bases, re-text once each, in the new language;
        // the frames follow the direction as well, which a switch to Arabic changes first.
        auto *frame = new Retexting<QFrame>(deep, RetextOn::directionAndScope);
        auto *inner = new Retexting<QWidget>(frame);
        auto *ownMenu = new OvraMenu(inner);
        auto *dialogsFrame = new Retexting<QFrame>(inDialog, RetextOn::directionAndScope);
        // Plain widgets that follow through a function, in the window and in the dialog.
        QStringList followed;
        LocalizationScope::follow(new QWidget(deep), [&followed](const AppLocalizations &l) {
            followed << QStringLiteral("follow:") + l.localeName();
        });
        new InScope(inDialog, &followed);
        window.show();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();

        LanguageEvents events;
        events.watch(root);
        events.watch(dialog);
        ownMenu->popup(QPoint(0, 0));
        QVERIFY(ownMenu->isVisible());
        for (auto *w : {frame, dialogsFrame})
            w->count = 0;
        inner->count = 0;
        const auto once = [](const QString &language) {
            return QStringList{QStringLiteral("follow:") + language,
                               QStringLiteral("inScope:") + language};
        };
        followed.sort();
        QCOMPARE(followed, once(from));
        followed.clear();
        scope->setLocale(to);
        QCoreApplication::processEvents();
        const QList<QWidget *> watched = root->findChildren<QWidget *>() + dialog->findChildren<QWidget *>()
                                         + QList<QWidget *>{root, dialog};
        for (QWidget *w : watched)
            QVERIFY2(events.counts.value(w) == 1, qPrintable(QStringLiteral("%1 got %2")
                                                                 .arg(w->metaObject()->className())
                                                                 .arg(events.counts.value(w))));
        QVERIFY(events.counts.value(deep) == 1 && events.counts.value(menu) == 1
                && events.counts.value(dialogsMenu) == 1);
        QCOMPARE(dialog->layoutDirection(), layoutDirectionFor(to));
        for (const auto *w : {frame, dialogsFrame}) {
            QCOMPARE(w->count, 1);
            QCOMPARE(w->language, to);
        }
        QCOMPARE(inner->count, 1);
        QCOMPARE(inner->language, to);
        followed.sort();
        QCOMPARE(followed, once(to));
        // The open menu's entries were written in the old language: it closed.
        QVERIFY(!ownMenu->isVisible());
    }

    void aWidgetBuiltApartTakesItsTextsWhereItIsPlaced()
    {
        QWidget german, turkish;
        LocalizationScope::install(&german, QStringLiteral("de"));
        LocalizationScope::install(&turkish, QStringLiteral("tr"));
        QStringList log;
        auto *widget = new InScope(nullptr, &log);
        QCOMPARE(log, QStringList());
        auto *holder = new QWidget;
        widget->setParent(holder);
        QCOMPARE(log, QStringList());
        // Its holder joins the window: the widget itself gets no new parent, it finds its
        // texts when shown.
        holder->setParent(&german);
        german.show();
        QVERIFY(QTest::qWaitForWindowExposed(&german));
        QCOMPARE(log, QStringList{QStringLiteral("inScope:de")});
        // Within the same scope nothing changes; in another one its language comes.
        widget->setParent(new QWidget(&german));
        QCOMPARE(log.size(), 1);
        widget->setParent(&turkish);
        QCOMPARE(log, (QStringList{QStringLiteral("inScope:de"), QStringLiteral("inScope:tr")}));
    }

    void installingAgainReusesTheScope()
    {
        QWidget root;
        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("de"));
        QSignalSpy changed(scope, &LocalizationScope::changed);
        QCOMPARE(LocalizationScope::install(&root, QStringLiteral("ru")), scope);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(root.findChildren<LocalizationScope *>().size(), 1);
    }

    void earlierTextsOutliveAChange()
    {
        QWidget root;
        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("de"));
        AppLocalizations &german = AppLocalizations::of(&root);
        scope->setLocale(QStringLiteral("en"));
        scope->setLocale(QStringLiteral("tr"));
        QCOMPARE(german.localeName(), QStringLiteral("de"));
        QCOMPARE(german.addDocument(), QStringLiteral("Hinzufügen"));
        scope->setLocale(QStringLiteral("de"));
        QCOMPARE(&AppLocalizations::of(&root), &german);
    }

    void unsupportedLanguageKeepsTheCurrentOne()
    {
        QWidget root;
        QVERIFY_THROWS_EXCEPTION(LocalizationError, LocalizationScope::install(&root, QStringLiteral("xx")));
        QCOMPARE(AppLocalizations::maybeOf(&root), nullptr);

        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("fa"));
        QSignalSpy changed(scope, &LocalizationScope::changed);
        QVERIFY_THROWS_EXCEPTION(LocalizationError, scope->setLocale(QStringLiteral("iw")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(scope->locale(), QStringLiteral("fa"));
        QCOMPARE(root.layoutDirection(), Qt::RightToLeft);
    }

    void subtreeMirrorsForRightToLeft()
    {
        QWidget root;
        auto *child = new QWidget(&root);
        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("ar"));
        QCOMPARE(child->layoutDirection(), Qt::RightToLeft);
        scope->setLocale(QStringLiteral("en"));
        QCOMPARE(child->layoutDirection(), Qt::LeftToRight);
        scope->setLocale(QStringLiteral("fa"));
        QCOMPARE(child->layoutDirection(), Qt::RightToLeft);
    }

    // A dialog is built with the program's window as its parent and copies that window's
    // direction: the window holding the root mirrors with it, from the moment it takes the root.
    void theWindowHoldingTheRootMirrorsToo()
    {
        QWidget window;
        auto *root = new QWidget;
        LocalizationScope *scope = LocalizationScope::install(root, QStringLiteral("ar"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
        root->setParent(&window);
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
        scope->setLocale(QStringLiteral("de"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
        scope->setLocale(QStringLiteral("ar"));
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);

        // A window with a scope of its own keeps it.
        QWidget outer;
        LocalizationScope::install(&outer, QStringLiteral("de"));
        auto *page = new QWidget(&outer);
        LocalizationScope::install(page, QStringLiteral("ar"));
        QCOMPARE(outer.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
    }

    // Qt's own dialogs (file, print) and standard buttons take their texts from Qt's translations,
    // which follow the language: an open button box changes with it, a new one is built in it.
    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "de"
                                << "Abbrechen";
        QTest::newRow("Russian") << "ru"
                                 << "Отмена";
        QTest::newRow("English") << "en"
                                 << "Cancel";
        // Qt has no Romanian: its English rather than the language before.
        QTest::newRow("Romanian") << "ro"
                                  << "Cancel";
    }
    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        QWidget root;
        LocalizationScope *scope = LocalizationScope::install(&root, QStringLiteral("uk"));
        auto *open = new QDialogButtonBox(QDialogButtonBox::Cancel, &root);
        QCOMPARE(open->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Скасувати"));
        scope->setLocale(language);
        QCOMPARE(open->button(QDialogButtonBox::Cancel)->text().remove(u'&'), cancel);
        QDialogButtonBox fresh(QDialogButtonBox::Cancel);
        QCOMPARE(fresh.button(QDialogButtonBox::Cancel)->text().remove(u'&'), cancel);
    }
};

QTEST_MAIN(TestLocalizationScope)
#include "tst_kit_localization_scope.moc"
