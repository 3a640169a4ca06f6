// The four faults a review of the kit found, each with the behaviour that mends it.
#include "support/stand_in/await.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/platform/system_open_file_dialog.h"
#include "ui/platform/system_save_file_dialog.h"
#include "ui/kit/theme.h"
#include "ui/kit/controls.h"
#include "ui/kit/tap_area.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

// Follows a sheet's task without awaiting it.
template<typename T>
QCoro::Task<void> keep(QCoro::Task<std::optional<T>> task, std::optional<T> *out, bool *done)
{
    *out = co_await std::move(task);
    *done = true;
}

// A window for a file dialog; the test deletes it.
QWidget *shownParent()
{
    // On the heap, because some tests delete the window in the middle of a wait, before their own
    // locals go.
    auto *parent = new QWidget;
    parent->resize(400, 300);
    parent->show();
    return parent;
}

// The file dialog opened over parent: a window of its own, not a child of parent's.
QFileDialog *fileDialogOver(const QWidget *parent)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialogOwner(dialog) == parent)
            return dialog;
    // Null until the dialog has opened, which is why the tests ask again and again with
    // QTRY_VERIFY.
    return nullptr;
}

// Runs the task and stores its outcome. out and done point to locals of the test, which must
// outlive the wait. done is set last, so once it is true, out already holds the result.
QCoro::Task<void> keepPaths(QCoro::Task<QStringList> task, QStringList *out, bool *done)
{
    *out = co_await std::move(task);
    *done = true;
}

// Here an empty optional, not an empty list, means that no path was chosen.
QCoro::Task<void> keepPath(QCoro::Task<std::optional<QString>> task, std::optional<QString> *out, bool *done)
{
    *out = co_await std::move(task);
    *done = true;
}

} // namespace

// QtTest runs the slots in the order of their declaration, and fileDialogsKeepThePlatformLook
// themes the application for the rest of the run, so a new test belongs above it.
class TestKitFaults : public QObject
{
    Q_OBJECT
private slots:
    void focusStaysInTheOpenSheet()
    {
        QWidget window;
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        // The field behind the sheet. It has the focus first, and its text at the end shows
        // whether a key got through to it.
        auto *under = new QLineEdit(&window);
        under->setObjectName("under-the-scrim");
        layout->addWidget(under);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        under->setFocus();

        std::optional<bool> result;
        bool done = false;
        const OvraSheet::Builder builder = [](OvraSheet &) -> QWidget * {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(new QPushButton("first"));
            auto *field = new QLineEdit;
            field->setObjectName("in-the-sheet");
            column->addWidget(field);
            return content;
        };
        keep(showOvraSheet<bool>(&window, builder), &result, &done);
        // Gives pending events their turn, so that the sheet has settled before the first Tab.
        QApplication::processEvents();
        auto *sheet = window.findChild<OvraSheet *>();
        QVERIFY(sheet);
        auto *inside = sheet->findChild<QLineEdit *>("in-the-sheet");
        // The content has two focus stops of its own, so six Tabs go past the last of them and
        // show that the focus comes round again inside the sheet.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet,
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Stricter than in the loop above: isAncestorOf is false for the sheet itself, so the
        // focus must be on a widget inside it.
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        // Even focus set from outside comes back.
        under->setFocus();
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        inside->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(under->text(), QString());
        QCOMPARE(inside->text(), QStringLiteral("abc"));

        // result is empty from the start, so it is done that shows the end of the wait. Escape
        // closes the sheet without an answer.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(done);
        QVERIFY(!result);
    }

    // A sheet that goes with its window while the focus is in its drop-down: the drop-down's end
    // moves the focus, and the sheet, half destroyed then, hears nothing of it (run under the
    // undefined behaviour sanitizer, which stops at a call into the half destroyed sheet).
    void aSheetGoesWithTheFocusInItsDropDown_data()
    {
        QTest::addColumn<bool>("windowFirst");
        QTest::newRow("the window closes") << true;
        QTest::newRow("the sheet is deleted") << false;
    }

    void aSheetGoesWithTheFocusInItsDropDown()
    {
        QFETCH(bool, windowFirst);
        // Held by a unique_ptr so that the test can destroy the window at a chosen moment; the
        // sheet and its drop-down go with it.
        auto window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto *under = new QLineEdit(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Set by the builder when the sheet makes its content, and null by itself once the combo
        // box is destroyed.
        QPointer<QComboBox> choice;
        auto *sheet =
            new OvraSheet(window.get(),
                          [&](OvraSheet &) -> QWidget * {
                              auto *content = new QWidget;
                              auto *column = new QVBoxLayout(content);
                              choice = kit::dropDown();
                              choice->addItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
                              column->addWidget(choice);
                              column->addWidget(new QLineEdit);
                              return content;
                          },
                          {});
        sheet->show();
        QApplication::processEvents();
        choice->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), choice.data());
        int focusMoves = 0;
        // The lambda writes to a local, so the connection is cut at the end of the test. Left in
        // place, a later focus change would write to a counter that is gone.
        connect(qApp, &QApplication::focusChanged, this, [&focusMoves] { ++focusMoves; });
        // In the first row the field under goes with the window, which is why only the second row
        // touches it afterwards.
        if (windowFirst)
            window.reset();
        else
            delete sheet;
        QVERIFY(!choice);
        QVERIFY(focusMoves > 0); // the case under test: the focus moved while the sheet went
        if (!windowFirst) {
            // Focus the sheet would have pulled back stays where it lands.
            under->setFocus();
            QCOMPARE(QApplication::focusWidget(), under);
        }
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    }

    // A row that opens a sheet, held down with a key, opens it once: one tap for the press,
    // none for the key's repeats.
    void aHeldKeyTapsARowOnce_data()
    {
        // Key and modifiers travel as plain ints and are cast back when the events are built.
        // Enter on the keypad has its own key code and modifier, so it gets a row of its own.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }

    void aHeldKeyTapsARowOnce()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QWidget window;
        auto *row = new TapArea(&window);
        row->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->setFocus();
        int taps = 0;
        connect(row, &TapArea::tapped, this, [&taps] { ++taps; });
        for (int i = 0; i < 4; ++i) {
            // The last argument marks a repeat: false for i = 0, true for 1 to 3. Four presses and
            // one release thus make up one held key and must give one tap.
            QKeyEvent down(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), i > 0);
            QApplication::sendEvent(row, &down);
        }
        QKeyEvent up(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(row, &up);
        QCOMPARE(taps, 1);
    }

    void sheetResultsMustHaveTheExactType_data()
    {
        // The string "no" and the int 1 are here because QVariant would convert both to true. The
        // sheet must give no answer for them instead of a converted one.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("counts");
        QTest::newRow("bool true") << QVariant(true) << true;
        QTest::newRow("bool false") << QVariant(false) << true;
        QTest::newRow("string no") << QVariant(QStringLiteral("no")) << false;
        QTest::newRow("int 1") << QVariant(1) << false;
        QTest::newRow("none") << QVariant() << false;
    }
    void sheetResultsMustHaveTheExactType()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, counts);
        QWidget window;
        window.resize(600, 400);
        window.show();
        std::optional<bool> result;
        bool done = false;
        keep(showOvraSheet<bool>(&window, [](OvraSheet &) -> QWidget * { return new QLabel("?"); }), &result,
             &done);
        auto *sheet = window.findChild<OvraSheet *>();
        QVERIFY(sheet);
        sheet->finish(answer);
        QTRY_VERIFY(done);
        QCOMPARE(result.has_value(), counts);
        // Only an answer that counts may be read: dereferencing an empty optional is undefined.
        if (counts)
            QCOMPARE(*result, answer.toBool());
    }

    void selectedReachesAssistiveTechnology_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        QTest::newRow("not selected") << false;
    }
    void selectedReachesAssistiveTechnology()
    {
        QFETCH(bool, selected);
        QPushButton button("Deutsch");
        // Asked before: the interface Qt made already is replaced.
        QVERIFY(QAccessible::queryAccessibleInterface(&button));
        identified(QStringLiteral("language-de"), &button, selected);
        // Asked for again after the call, since a pointer from before it may belong to the
        // interface that was replaced.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(accessible);
        QCOMPARE(bool(accessible->state().selected), selected);
        QVERIFY(accessible->state().selectable);
        // The replacement must go on reporting the role and the name that a plain button has; the
        // selection comes on top of them.
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Deutsch"));
        // A change reaches it too.
        identified(QStringLiteral("language-de"), &button, !selected);
        QCOMPARE(bool(QAccessible::queryAccessibleInterface(&button)->state().selected), !selected);

        // identified hands back the widget it was given, so it can wrap a new one. The label shows
        // that it works beyond buttons; having no parent, it is deleted by the test.
        auto *label = identified(QStringLiteral("row"), new QLabel("Zeile"), selected);
        QCOMPARE(bool(QAccessible::queryAccessibleInterface(label)->state().selected), selected);
        delete label;
    }

    void saveDialogEndsWhenItsParentGoes()
    {
        QWidget *parent = shownParent();
        SystemSaveFileDialog dialog(parent);
        // Starts with a value, so that the empty path at the end can only have come from the
        // finished task.
        std::optional<QString> path = QStringLiteral("unset");
        bool done = false;
        keepPath(dialog.chooseSavePath(QStringLiteral("x.ics"), QStringLiteral("Calendar (*.ics)")), &path,
                 &done);
        QTRY_VERIFY(fileDialogOver(parent));
        QVERIFY(!done);
        // The parent goes while the wait is still open. The task has to end without a path then,
        // or its caller would never resume.
        delete parent;
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        QVERIFY(!path);
    }

    // Accepted, the save dialog gives the path chosen (it deletes itself on close, before the
    // caller resumes).
    void saveDialogGivesThePathChosen()
    {
        QTemporaryDir folder;
        QWidget *parent = shownParent();
        SystemSaveFileDialog dialog(parent);
        std::optional<QString> path = QStringLiteral("unset");
        bool done = false;
        // The folder is new and empty, so x.ics does not exist yet and no question about
        // overwriting comes between accept and the result.
        keepPath(dialog.chooseSavePathIn(QStringLiteral("x.ics"), QStringLiteral("Calendar (*.ics)"),
                                         folder.path()),
                 &path, &done);
        QPointer<QFileDialog> fileDialog;
        // Assigned anew at each poll until the dialog is found. The QPointer turns null when the
        // dialog deletes itself, which is checked further down.
        QTRY_VERIFY((fileDialog = fileDialogOver(parent)));
        // accept is protected in QFileDialog but public in QDialog. The cast gives access, and
        // since the method is virtual, the version of QFileDialog still runs.
        static_cast<QDialog *>(fileDialog.data())->accept();
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        QCOMPARE(path, std::optional<QString>(QDir(folder.path()).filePath(QStringLiteral("x.ics"))));
        QTRY_VERIFY(!fileDialog);
        delete parent;
    }

    // The open dialog gives the files chosen, and nothing when its parent goes first.
    void openDialogGivesTheChosenFiles_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("parent goes") << false;
    }

    void openDialogGivesTheChosenFiles()
    {
        QFETCH(bool, accepted);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("brief.pdf"));
        QFile pdf(file);
        // Written and closed before the dialog opens, so that there is a real file on disk to
        // select.
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
        pdf.close();
        QWidget *parent = shownParent();
        SystemOpenFileDialog dialog(parent);
        QStringList chosen{QStringLiteral("unset")};
        bool done = false;
        keepPaths(dialog.chooseOpenPaths({QStringLiteral("pdf")}), &chosen, &done);
        QPointer<QFileDialog> fileDialog;
        QTRY_VERIFY((fileDialog = fileDialogOver(parent)));
        QVERIFY(!done);
        if (accepted) {
            fileDialog->setDirectory(folder.path());
            fileDialog->selectFile(file);
            static_cast<QDialog *>(fileDialog.data())->accept();
            QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
            QCOMPARE(chosen, QStringList{file});
            // Closed, it goes.
            QTRY_VERIFY(!fileDialog);
            delete parent;
        } else {
            // The wait is still open here. Ending it must replace the "unset" entry with an empty
            // list.
            delete parent;
            QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
            QVERIFY(chosen.isEmpty());
        }
    }

    // Last, as it themes the application. Qt's file dialogs keep the platform's look: the
    // program's style sheet lies on the program's window, where it reaches the program's own
    // buttons, and never on the dialogs, which stay modal to that window and take its direction.
    void fileDialogsKeepThePlatformLook_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("language");
        QTest::newRow("save, de") << true << QStringLiteral("de");
        QTest::newRow("open, ar") << false << QStringLiteral("ar");
    }

    void fileDialogsKeepThePlatformLook()
    {
        QFETCH(bool, save);
        QFETCH(QString, language);
        ovraTheme().apply(*qApp);
        // A style sheet on the application would reach the file dialogs too, so the theme has to
        // leave this one empty.
        QVERIFY(qApp->styleSheet().isEmpty());
        auto *window = new QWidget;
        window->resize(600, 400);
        auto *own = new QPushButton(QStringLiteral("OK"), window);
        LocalizationScope::install(window, language);
        window->show();
        // Qt wraps the style of a widget under a style sheet in QStyleSheetStyle. That class is
        // private to Qt, so it is recognised by its name.
        QVERIFY(own->style()->inherits("QStyleSheetStyle"));
        QVERIFY(own->sizeHint().height() >= 48);

        SystemSaveFileDialog saveDialog(window);
        SystemOpenFileDialog openDialog(window);
        std::optional<QString> path;
        QStringList paths;
        bool done = false;
        if (save)
            keepPath(saveDialog.chooseSavePath(QStringLiteral("x.ics"), QStringLiteral("Calendar (*.ics)")),
                     &path, &done);
        else
            keepPaths(openDialog.chooseOpenPaths({QStringLiteral("pdf")}), &paths, &done);
        QPointer<QFileDialog> fileDialog;
        QTRY_VERIFY((fileDialog = fileDialogOver(window)));
        QTRY_VERIFY(fileDialog->isVisible());
        QCOMPARE(fileDialog->windowModality(), Qt::WindowModal);
        // Checked first, because the next line asks the handle for its transient parent.
        QVERIFY(fileDialog->windowHandle());
        QCOMPARE(fileDialog->windowHandle()->transientParent(), window->windowHandle());
        QCOMPARE(fileDialog->layoutDirection(),
                 language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        // Without widgets inside, the loop below would have nothing but the dialog itself to look
        // at.
        QVERIFY(!fileDialog->findChildren<QPushButton *>().isEmpty());
        QList<QWidget *> widgets = fileDialog->findChildren<QWidget *>();
        // findChildren leaves out the dialog itself, so it is added by hand.
        widgets.prepend(fileDialog);
        for (QWidget *widget : widgets)
            QVERIFY2(!widget->style()->inherits("QStyleSheetStyle"), widget->metaObject()->className());
        // It goes with the window, and the wait ends.
        delete window;
        QTRY_VERIFY(!fileDialog);
        // Both rows share done, so this covers the save and the open dialog alike.
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    }
};

QTEST_MAIN(TestKitFaults)
#include "tst_kit_faults.moc"
