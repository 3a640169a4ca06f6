#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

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
