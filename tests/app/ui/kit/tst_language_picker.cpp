// The language field and the language sheet, in German and in Arabic.
#include "app/app_controller_fixture.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/language_sheet.h"
#include "ui/kit/ovra_sheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace {

// Checks that the picker field and the sheet agree with the controller's locale in both
// directions: what they show follows it, and a choice made in them sets it. Each test sets up the
// controller first, then installs a LocalizationScope on a plain top-level widget, and only then
// builds the control under test. The sheet is a coroutine that ends when it closes, so the tests
// start it through this helper, act on its rows while it waits, and poll the flag to learn that it
// has finished.
QCoro::Task<void> runAside(QCoro::Task<void> task, bool *done)
{
    // The task is move-only, and as a by-value parameter it lives in the coroutine frame for the
    // whole wait. The flag is written only after the task ends, so the caller's bool has to
    // outlive it.
    co_await std::move(task);
    *done = true;
}

} // namespace

class TestLanguagePicker : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so a default locale left by
    // one run does not reach the next.
    void init() { QLocale::setDefault(QLocale::c()); }

    void theFieldListsTheElevenLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("de") << "de"
                            << "Sprache";
        // The empty caption means no exact wording is compared for Arabic; the accessible name
        // then only has to be non-empty.
        QTest::newRow("ar") << "ar"
                            << "";
    }
    void theFieldListsTheElevenLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, caption);
        ControllerFixture f;
        stand_in::await(f.controller->setLocale(language));
        QWidget root;
        LocalizationScope::install(&root, language);
        auto *picker = new LanguagePicker(*f.controller, &root);
        QComboBox *field = root.findChild<QComboBox *>("language-picker");
        QVERIFY(field);
        QCOMPARE(field->count(), 11);
        QStringList codes, ids;
        for (int i = 0; i < field->count(); ++i) {
            codes << field->itemData(i).toString();
            ids << field->itemData(i, LanguagePicker::identifierRole).toString();
        }
        QCOMPARE(codes, (QStringList{"de", "en", "tr", "pl", "ar", "uk", "ru", "ro", "hu", "bg", "fa"}));
        QCOMPARE(ids.first(), QStringLiteral("language-de"));
        QCOMPARE(field->currentData().toString(), language);
        // Index 4 is "ar" in the order checked above.
        QCOMPARE(field->itemText(4), QStringLiteral("العربية"));
        if (!caption.isEmpty())
            QCOMPARE(field->accessibleName(), caption);
        QVERIFY(!field->accessibleName().isEmpty());
        QCOMPARE(root.layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);

        // A choice reaches the controller.
        field->setCurrentIndex(codes.indexOf("uk"));
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it by hand, here with index 5.
        emit field->activated(codes.indexOf("uk"));
        QTRY_COMPARE(f.controller->locale(), QStringLiteral("uk"));
        QCOMPARE(f.preferences.values.value("locale").toString(), QStringLiteral("uk"));
        QCOMPARE(field->currentData().toString(), QStringLiteral("uk"));
        delete picker;
    }

    void theSheetMarksTheCurrentLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << "de";
        QTest::newRow("ar") << "ar";
    }
    void theSheetMarksTheCurrentLanguage()
    {
        QFETCH(QString, language);
        ControllerFixture f;
        stand_in::await(f.controller->setLocale(language));
        QWidget window;
        window.resize(800, 700);
        LocalizationScope::install(&window, language);
        auto *button = new QLabel("account", &window);
        window.show();
        bool closed = false;
        // A QCoro task starts running at once, so the sheet can already be looked up when this
        // call returns.
        runAside(showLanguageSheet(button, *f.controller), &closed);
        auto *sheet = window.findChild<QWidget *>("language-sheet");
        QVERIFY(sheet);
        const QStringList codes{"de", "en", "tr", "pl", "ar", "uk", "ru", "ro", "hu", "bg", "fa"};
        for (const QString &code : codes) {
            auto *row = sheet->findChild<QAbstractButton *>("language-" + code);
            QVERIFY2(row, qPrintable(code));
            QVERIFY(row->minimumHeight() >= 48);
            const bool current = code == language;
            QCOMPARE(row->property("selected").toBool(), current);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
            // The state is a one-bit field; the cast gives QCOMPARE two operands of type bool.
            QCOMPARE(bool(accessible->state().selected), current);
            // Visibility is asked relative to the row, so the answer does not depend on whether
            // the sheet itself is on screen.
            QCOMPARE(row->findChild<QLabel *>("language-check")->isVisibleTo(row), current);
            // The Arabic and Persian names are written right to left in every interface language.
            QLabel *name = row->findChild<QLabel *>("language-name");
            const bool rtl = code == "ar" || code == "fa";
            QCOMPARE(name->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        }
        QCOMPARE(sheet->layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);

        // Tapping the current one closes the sheet and changes nothing.
        QTest::mouseClick(sheet->findChild<QAbstractButton *>("language-" + language), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(f.controller->locale(), language);

        // Without this reset the flag would still be true from the first sheet, and the wait below
        // would pass before the second one closes.
        closed = false;
        runAside(showLanguageSheet(button, *f.controller), &closed);
        sheet = window.findChild<QWidget *>("language-sheet");
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>("language-fa"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QTRY_COMPARE(f.controller->locale(), QStringLiteral("fa"));
    }

    void aDeprecatedCodeStillMarksTheLanguage()
    {
        // The controller keeps what the preferences held; the lists compare canonical codes.
        ControllerFixture f(BackendKind::code, QStringLiteral("mo_MD"));
        stand_in::await(f.controller->initialize());
        // The stored "mo_MD" has to come out as "ro", the code the field carries as item data.
        QCOMPARE(currentLanguageCode(*f.controller), QStringLiteral("ro"));
        QWidget root;
        LocalizationScope::install(&root, "ro");
        auto *picker = new LanguagePicker(*f.controller, &root);
        QCOMPARE(picker->field()->currentData().toString(), QStringLiteral("ro"));
    }
};

// The test class is declared in a .cpp file, so its moc output is included after it.
QTEST_MAIN(TestLanguagePicker)
#include "tst_language_picker.moc"
