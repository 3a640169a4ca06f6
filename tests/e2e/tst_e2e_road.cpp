// The road after a letter is filed, in the real window against the development server, in German:
// a folder created and the letter moved into it, its deadline remembered, shared and saved, renamed,
// the deadline done and undone, the AI switched on and off, the consent for letters withdrawn up to
// the deletion and given again, an account deletion started and cancelled, the letter deleted, sign
// out and the sample workspace. Each step clicks what a person clicks and checks what the person
// sees and what the server holds (its state file, read as it was last written).
#include "dev_store.h"
#include "e2e/e2e_support.h"
#include "l10n/app_localizations.h"
#include "support/letter_pdf.h"
#include "ui/files/document_output.h"
#include "ui/document_kit/document_rows_view.h"

#include <QContextMenuEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// One address serves the sign-in through the window, the search in the server's log lines and the
// second session opened over HTTPS, so all three concern the same account.
const QString address = QStringLiteral("bert@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");
const QString folderName = QStringLiteral("Vermieter");
const QString newTitle = QStringLiteral("Nebenkosten Lindenhof 2026");

// The third line carries the date that later steps look for in two other forms: 15.02.2027 here
// becomes "2027-02-15" in the server's row and "15. Feb" in the overview. Change the three
// together.
const QStringList letterLines{QStringLiteral("Hausverwaltung Lindenhof"),
                              QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung"),
                              QStringLiteral("Bitte überweisen Sie die Nachzahlung bis zum 15.02.2027."),
                              QStringLiteral("Mit freundlichen Grüßen")};

// Gives an empty string for a missing key, a null cell and a cell that isn't text alike. The check
// that a deadline is open again relies on this, since an undone deadline may hold null in
// "done_at".
QString text(const json &row, const char *key)
{
    return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>())
                                                     : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and each step starts from the
// screen and the server data the one before it left. Moving, removing or running a step alone
// therefore breaks the ones that build on it. The first step sets onRoad, a failure clears it, and
// the later road steps then skip themselves, so one broken step doesn't cause a row of misleading
// failures.
class TestE2eRoad : public QObject, public E2eDriver
{
    Q_OBJECT

    bool onRoad = false;
    // Taken from the filed card in the first step; the later steps use it to find the letter both
    // in the list and in the server's "documents" table.
    QString documentId;
    // Read from the session after the first sign-in; it is the key of the account in the server's
    // state and the owner looked for in the consent rows.
    QString userId;
    // The exact bytes of the PDF that was dropped on the window, kept so that the shared file and
    // the saved copy can be compared byte for byte.
    QByteArray letter;
    // The save dialog of sharing and of "Save on this device", as the person answers it.
    std::unique_ptr<FolderSaveFileDialog> saveDialog;
    QNetworkAccessManager network;

    // Looked up from root at each call, so a program must have been started before this is used.
    const AppLocalizations &l() const { return *AppLocalizations::maybeOf(root); }

    // The rows of a table of the server, as last saved.
    QList<json> serverRows(const QString &table) const
    {
        // The store is opened and loaded anew at each call, so a check repeated by a polling macro
        // sees what the server has saved in the meantime. Because saving can lag behind the
        // window, most checks that follow a change poll rather than compare once.
        devserver::DevStore store(folder.filePath(QStringLiteral("server/state.sqlite")));
        const json state = store.load();
        QList<json> rows;
        // The state keeps each table under its own key: "documents" is found as "table:documents".
        // A table without a section yet gives an empty list, the same as one with no rows.
        const std::string section = "table:" + table.toStdString();
        if (state.contains(section))
            for (const auto &entry : state[section].items())
                rows << entry.value();
        return rows;
    }

    // Compares the "id" cell of one row after another and returns a copy of the first match. No
    // value means that the row is absent, which the deletion step waits for.
    std::optional<json> serverRow(const QString &table, const QString &id) const
    {
        for (const json &row : serverRows(table))
            if (text(row, "id") == id)
                return row;
        return std::nullopt;
    }

    // A text cell of the row, empty when the row or the cell is missing.
    QString serverText(const QString &table, const QString &id, const char *key) const
    {
        const std::optional<json> row = serverRow(table, id);
        return row ? text(*row, key) : QString();
    }

    // Accounts sit under "users", keyed by the user id, and not in a "table:" section. An unknown
    // id gives a null json, so callers test is_object() before they look inside.
    json serverUser() const
    {
        devserver::DevStore store(folder.filePath(QStringLiteral("server/state.sqlite")));
        const json state = store.load();
        const std::string id = userId.toStdString();
        return state.contains("users") && state["users"].contains(id) ? state["users"][id] : json();
    }

    // Follows user_metadata, consents, health and version in turn, with an empty object standing
    // in for a missing level. A consent that was taken back thus reads as an empty string instead
    // of throwing.
    QString healthConsentOnServer() const
    {
        const json user = serverUser();
        // value() throws when called on json that isn't an object, so a missing user has to be
        // sorted out before the chain starts.
        const json consents =
            user.is_object() ? user.value("user_metadata", json::object()).value("consents", json::object())
                             : json::object();
        return consents.contains("health") ? text(consents["health"], "version") : QString();
    }

    // The AI consent on the server: whether its newest row is open.
    bool aiConsentOnServer() const
    {
        std::optional<json> newest;
        // Each matching row replaces the one before, so what counts as the newest is the last of
        // this user's rows in the order the state lists them.
        for (const json &row : serverRows(QStringLiteral("ai_consents")))
            if (text(row, "user_id") == userId)
                newest = row;
        // No row at all means no consent. Since newest isn't const, operator[] supplies null for a
        // missing "ended_at", so a row without that key counts as open, just like one that holds
        // null.
        return newest && (*newest)["ended_at"].is_null();
    }

    // A request of another device of the same person, over HTTPS.
    json request(const QByteArray &method, const QString &path, const json &body, const QString &token = {})
    {
        // The path starts with a slash, so resolving it keeps the server's scheme, host and port
        // and replaces the rest.
        QNetworkRequest call(serverUrl.resolved(QUrl(path)));
        call.setRawHeader("apikey", "vorlind-dev-publishable-key");
        call.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The two sign-in requests go out without a token, because the session doesn't exist yet;
        // the change to the account carries the token they yielded.
        if (!token.isEmpty())
            call.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply =
            network.sendCustomRequest(call, method, QByteArray::fromStdString(body.dump()));
        // The wait keeps the event loop turning, which the reply needs in order to finish. After
        // ten seconds it warns and goes on with whatever has arrived, leaving it to the caller's
        // checks to fail.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            qWarning("no answer to %s %s", method.constData(), qPrintable(path));
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        // With exceptions switched off, an empty or malformed answer becomes a discarded value
        // whose is_object() is false, so the caller can report it with its own check.
        return json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    }

    // The open sheet's panel holds the widget.
    QWidget *sheetOf(QWidget *inside) const
    {
        // Starts at the widget itself and climbs through its parents until one bears a known sheet
        // name. A null widget, or one outside a sheet, gives nullptr. The steps send Escape to the
        // panel found here to close the sheet.
        for (QWidget *w = inside; w; w = w->parentWidget())
            if (w->objectName() == QLatin1String("ovra-sheet-panel")
                || w->objectName() == QLatin1String("reader-sheet"))
                return w;
        return nullptr;
    }

    // The visible message at the bottom of the screen reads the text.
    bool messageReads(const QString &expected) const
    {
        // Hidden labels are passed over, so a message that has already gone from view doesn't
        // satisfy the check.
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("snack-bar-text")))
            if (label->isVisible() && label->text() == expected)
                return true;
        return false;
    }

    // A visible button of the window reading the text.
    QPushButton *buttonReading(const QString &wanted) const
    {
        // Comparing the start lets a button match when its text goes on after the wanted words.
        // The first visible match wins, so the wanted text has to be distinctive on the current
        // screen.
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->isVisible() && b->text().startsWith(wanted))
                return b;
        return nullptr;
    }

    // Every visible label and button of the dialog has a text (a blank dialog is confirmed blind).
    static QString blankIn(QWidget *dialog)
    {
        // A label also passes with a picture or an accessible name in place of text. The first
        // blank widget is returned by name, so comparing the result with an empty string makes a
        // failure say which widget was blank.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible() && label->text().trimmed().isEmpty() && label->pixmap().isNull()
                && label->accessibleName().isEmpty())
                return label->objectName().isEmpty() ? QStringLiteral("a label") : label->objectName();
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().trimmed().isEmpty() && b->accessibleName().isEmpty())
                return b->objectName().isEmpty() ? QStringLiteral("a button") : b->objectName();
        return QString();
    }

    DocumentRowsView *documentRows() const { return find<DocumentRowsView>(QStringLiteral("document-list")); }

    // Also false while no document list is on screen. Waiting for the opposite therefore succeeds
    // without a list too, and a step that means "gone from the list" has to be on the list screen.
    bool listed(const QString &id) const
    {
        DocumentRowsView *rows = documentRows();
        return rows && rows->listModel()->rowOf(id) >= 0;
    }

private slots:
    void initTestCase()
    {
        startServer(100);
        // The dialog's list of offered names is not cleared between steps: sharing expects one
        // entry in it and saving then expects two. An extra save in between would upset both
        // counts.
        saveDialog = std::make_unique<FolderSaveFileDialog>(folder.filePath(QStringLiteral("saved")));
        QVERIFY(QDir().mkpath(saveDialog->folder));
        installDocumentSaveDialog(saveBytesThrough(*saveDialog, QStringLiteral("vorlind-dokument")));
    }

    // Qt Test calls this after each test function, including a failed one. Clearing onRoad here is
    // what makes the remaining road steps skip; the sample workspace doesn't look at it and still
    // runs.
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            onRoad = false;
            reportFailure(QTest::currentTestFunction());
        }
    }

    void cleanupTestCase() { stopServer(); }

    void aLetterIsFiledAndOpened()
    {
        startProgram(true, terms);
        signIn(address);
        // A failing check inside a helper returns from the helper and not from this function, so
        // the failure has to be asked for before the session's user is used.
        if (QTest::currentTestFailed())
            return;
        userId = root->controller().session().user()->id;
        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        {
            // The inner block closes the file, and so writes out its buffer, before the path is
            // dropped on the window. Otherwise the program could read an incomplete PDF.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            letter = letterPdf(letterLines);
            file.write(letter);
        }
        QVERIFY(drop({path}));
        QTRY_VERIFY_WITH_TIMEOUT(filedCard(), 20000);
        // Waiting for the card comes first because the id is read from it, and the filing runs on
        // after the drop.
        documentId = filedDocumentId(filedCard());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("filed-card-title")), 10000);
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QVERIFY(serverRow(QStringLiteral("documents"), documentId));
        // Set last: each failed check above returns early and leaves it false, so the following
        // steps run only with a filed letter whose detail page is open.
        onRoad = true;
    }

    void aFolderIsCreatedAndTheLetterMovedIntoIt()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("document-more")));
        QVERIFY(choose(QStringLiteral("document-menu"), QStringLiteral("document-move")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("folder-picker")), 10000);
        QVERIFY(click(QStringLiteral("folder-create")));

        // The folder editor is a dialog of the window, in German, with its title and fields.
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("folder-editor")), 10000);
        QDialog *editor = find<QDialog>(QStringLiteral("folder-editor"));
        QVERIFY(labelIn(editor, l().createFolder()));
        // The check above would pass in any language, since it compares the dialog with the
        // program's own text. This one pins that text to the German wording.
        QCOMPARE(l().createFolder(), QStringLiteral("Ordner erstellen"));
        QCOMPARE(blankIn(editor), QString());
        QVERIFY(type(QStringLiteral("folder-name"), folderName));
        QVERIFY(click(QStringLiteral("folder-save")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("folder-editor")), 10000);

        // The picker lists the new folder; choosing it moves the letter and closes the sheet.
        QTRY_VERIFY_WITH_TIMEOUT(buttonReading(folderName) && buttonReading(folderName)->isEnabled(), 10000);
        // The button's object name is "folder-" followed by the folder's id, so cutting off the
        // prefix gives the key for the server's "folders" table. The button is found by its text,
        // as the id isn't known beforehand.
        const QString entry = buttonReading(folderName)->objectName();
        const QString folderId = entry.mid(QStringLiteral("folder-").size());
        QVERIFY2(serverRow(QStringLiteral("folders"), folderId), qPrintable(entry));
        QCOMPARE(serverText(QStringLiteral("folders"), folderId, "name"), folderName);
        buttonReading(folderName)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("folder-picker")), 10000);
        // The sheet closing doesn't prove that the change is stored, so the letter's row is polled
        // until it carries the new folder's id.
        QTRY_COMPARE_WITH_TIMEOUT(serverText(QStringLiteral("documents"), documentId, "folder_id"), folderId,
                                  10000);

        // The document's information names its folder.
        QVERIFY(click(QStringLiteral("document-info")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-folder")), 10000);
        // The folder field can be there before its name is, so its presence and its text are
        // waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(find(QStringLiteral("document-folder")), folderName), 10000);
        QTest::keyClick(sheetOf(find(QStringLiteral("document-folder"))), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-folder")), 10000);
    }

    void itsDeadlineIsRemembered()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("document-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rememberButton(), 10000);
        rememberButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 15000);
        // The row's object name has a four-character prefix before the deadline's id; mid(4) drops
        // it. The overview step reads the id in the same way.
        const QString deadlineId = deadlineRow()->objectName().mid(4);
        QTRY_VERIFY_WITH_TIMEOUT(serverRow(QStringLiteral("document_deadlines"), deadlineId), 10000);
        // The letter says 15.02.2027; the server must hold the same day in ISO order, which shows
        // that day and month weren't swapped.
        QCOMPARE(serverText(QStringLiteral("document_deadlines"), deadlineId, "due_date"),
                 QStringLiteral("2027-02-15"));
        QTest::keyClick(sheetOf(find(QStringLiteral("document-deadlines-content"))), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-deadlines-content")), 10000);
    }

    void theLetterIsSharedAndACopySaved()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // Sharing on this desktop is the save dialog; the file is the letter as it was added.
        QVERIFY(click(QStringLiteral("document-download")));
        // The dialog notes each name offered to it, so the count of one shows that the click got
        // as far as the dialog. The file itself is waited for separately below.
        QTRY_COMPARE_WITH_TIMEOUT(saveDialog->offered.size(), 1, 15000);
        const QString shared = saveDialog->folder + QLatin1Char('/') + saveDialog->offered.first();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shared), 10000);
        {
            QFile file(shared);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), letter);
        }
        // The second save may offer the same name. With the first file gone, the copy read at the
        // end of this step can only come from that second save.
        QVERIFY(QFile::remove(shared));

        // "Save on this device" opens its sheet; choosing the place saves and says so.
        QVERIFY(click(QStringLiteral("document-more")));
        QVERIFY(choose(QStringLiteral("document-menu"), QStringLiteral("document-save")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("export-sheet")), 10000);
        QVERIFY(labelIn(find(QStringLiteral("export-sheet")), l().saveInFolder()));
        QVERIFY(click(QStringLiteral("export-sheet-choose")));
        QTRY_COMPARE_WITH_TIMEOUT(saveDialog->offered.size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("export-sheet")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(messageReads(l().saved()), 10000);
        QFile copy(saveDialog->folder + QLatin1Char('/') + saveDialog->offered.last());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), letter);
    }

    void theLetterIsFoundInItsFolderAndRenamedFromTheList()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("document-back")));
        // The list is checked once the detail page is gone, so the row found belongs to the screen
        // the person has returned to.
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(listed(documentId), 10000);

        // "My folders" lists the folder; choosing it shows the letter in it, and the tile names it.
        QVERIFY(click(QStringLiteral("area-folders")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("folder-picker")), 10000);
        // The button must be enabled as well as visible, because click() on a disabled button does
        // nothing and the picker would stay open.
        QTRY_VERIFY_WITH_TIMEOUT(buttonReading(folderName) && buttonReading(folderName)->isEnabled(), 10000);
        buttonReading(folderName)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("folder-picker")), 10000);
        // The tile is looked up twice in each round: the first lookup guards the second against a
        // null pointer while the tile is missing.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("area-folders"))
                                     && find(QStringLiteral("area-folders"))
                                            ->accessibleName()
                                            .contains(folderName),
                                 10000);
        // A count of one together with the letter's own id shows that the folder holds this letter
        // and nothing else.
        QTRY_VERIFY_WITH_TIMEOUT(listed(documentId) && documentRows()->model()->rowCount() == 1, 10000);

        // A right click on the row opens its menu.
        DocumentRowsView *rows = documentRows();
        const QPoint at = rows->rowRect(documentId).center();
        // The event is built by hand and needs the same point twice: in the viewport's
        // coordinates, which the row is found by, and in screen coordinates, which a menu is
        // placed by.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(rows->viewport(), &menuEvent);
        QVERIFY(choose(QStringLiteral("row-menu"), QStringLiteral("row-menu-rename")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("rename-dialog")), 10000);
        QCOMPARE(blankIn(find<QDialog>(QStringLiteral("rename-dialog"))), QString());
        QVERIFY(type(QStringLiteral("rename-name"), newTitle));
        QVERIFY(click(QStringLiteral("rename-save")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("rename-dialog")), 10000);

        // The list shows the new title, and the server holds it.
        QTRY_COMPARE_WITH_TIMEOUT(rows->model()
                                      ->data(rows->model()->index(rows->listModel()->rowOf(documentId), 0))
                                      .toString(),
                                  newTitle, 10000);
        // Compared once without polling, so the server has to hold the new title by the time the
        // list shows it. A list that changed ahead of the save could fail here.
        QCOMPARE(serverText(QStringLiteral("documents"), documentId, "title"), newTitle);
    }

    void theDeadlineIsDoneAndUndoneInTheOverview()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("nav-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 10000);
        const QString deadlineId = deadlineRow()->objectName().mid(4);
        // The label is checked before the click, so the deadline ticked off below is the one read
        // from the letter and not some other row.
        QVERIFY(labelIn(deadlineRow(), QStringLiteral("15. Feb")));
        QVERIFY(click(QStringLiteral("deadline-") + deadlineId));

        // Done: the server holds when, the list files it under done and offers to undo it.
        QTRY_VERIFY_WITH_TIMEOUT(!serverText(QStringLiteral("document_deadlines"), deadlineId, "done_at")
                                      .isEmpty(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(messageReads(l().deadlineMarkedDone()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("deadlines-done")), 10000);
        QVERIFY(find<QAbstractButton>(QStringLiteral("snack-bar-action")));
        // The button's name is a general one for messages, so its text is checked before the click
        // to make sure that it undoes the deadline.
        QCOMPARE(find<QAbstractButton>(QStringLiteral("snack-bar-action"))->text(), l().deadlineUndo());
        QVERIFY(click(QStringLiteral("snack-bar-action")));

        // Undone: open again on the server and in the list.
        QTRY_VERIFY_WITH_TIMEOUT(serverText(QStringLiteral("document_deadlines"), deadlineId, "done_at")
                                     .isEmpty(),
                                 10000);
        // An empty "done_at" is also what a missing row gives. This check tells a deadline that is
        // open again from one that was deleted.
        QVERIFY(serverRow(QStringLiteral("document_deadlines"), deadlineId));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("deadlines-done")), 10000);
        // The box is found again in each round, since the list may rebuild its rows when the
        // deadline moves back. The first lookup guards the second against null.
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                     && !find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                             ->isChecked(),
                                 10000);
    }

    void theAiIsSwitchedOnAndOff()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-screen")), 10000);
        QWidget *tile = nullptr;
        // The macro evaluates the assignment at each attempt, so tile ends up holding the widget
        // once it appears. The pointer is then used for the whole step, which relies on the tile
        // staying the same widget while its text changes.
        QTRY_VERIFY_WITH_TIMEOUT((tile = find(QStringLiteral("account-ai-off"))), 10000);
        QVERIFY(!aiConsentOnServer());
        // The text tells the state: it offers to turn the AI on while it is off, and the other way
        // round. The object name stays the same in both.
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(tile, l().aiConsentOnEntry()), 10000);

        // On: the consent dialog, read and agreed to.
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("ai-consent-dialog")), 10000);
        QCOMPARE(blankIn(find<QDialog>(QStringLiteral("ai-consent-dialog"))), QString());
        QVERIFY(click(QStringLiteral("ai-consent-turn-on")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("ai-consent-dialog")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(aiConsentOnServer(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(tile, l().aiConsentOffEntry()), 10000);

        // Off: its confirmation says what happens, cancelling keeps it, confirming ends it. The
        // switch takes no click while it still reads the account after turning on; the person
        // clicks again.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Clicks only while the dialog is missing, so that no further click goes to the
                // tile behind it once it is open.
                if (!find(QStringLiteral("ai-consent-off-dialog")))
                    QTest::mouseClick(tile, Qt::LeftButton);
                return find(QStringLiteral("ai-consent-off-dialog")) != nullptr;
            },
            10000));
        QDialog *off = find<QDialog>(QStringLiteral("ai-consent-off-dialog"));
        QCOMPARE(blankIn(off), QString());
        QVERIFY(labelIn(off, l().aiConsentOffBody()));
        QVERIFY(click(QStringLiteral("ai-consent-off-cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("ai-consent-off-dialog")), 10000);
        // Checked after the dialog has closed: cancelling must leave the newest consent row
        // without an end.
        QVERIFY(aiConsentOnServer());
        QTest::mouseClick(tile, Qt::LeftButton);
        QVERIFY(click(QStringLiteral("ai-consent-off-confirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("ai-consent-off-dialog")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!aiConsentOnServer(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(tile, l().aiConsentOnEntry()), 10000);
    }

    void withdrawingTheConsentForLettersGoesOnToTheDeletion()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(find(QStringLiteral("account-screen")));
        // The starting point for the comparison at the end of the step: the same version must
        // still stand there after the deletion is cancelled. Without it, an account that had no
        // consent to begin with would go unnoticed.
        QCOMPARE(healthConsentOnServer(), QStringLiteral("e1-2026-11-26"));
        QVERIFY(click(QStringLiteral("account-withdraw-e1")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("withdraw-e1-dialog")), 10000);
        QDialog *withdraw = find<QDialog>(QStringLiteral("withdraw-e1-dialog"));
        QCOMPARE(blankIn(withdraw), QString());
        QVERIFY(labelIn(withdraw, QStringLiteral("Einwilligung widerrufen?")));
        QVERIFY(labelIn(withdraw, l().healthConsentWithdrawBody()));
        QCOMPARE(find<QAbstractButton>(QStringLiteral("withdraw-e1-continue"))->text(),
                 QStringLiteral("Weiter zum Löschen"));
        QVERIFY(click(QStringLiteral("withdraw-e1-continue")));

        // Withdrawing means deleting the account: its dialog comes next, and cancelling keeps both.
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("withdraw-e1-dialog")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("account-delete-dialog")), 10000);
        QCOMPARE(blankIn(find<QDialog>(QStringLiteral("account-delete-dialog"))), QString());
        QVERIFY(click(QStringLiteral("account-delete-cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("account-delete-dialog")), 10000);
        // Cancelling must leave three things as they were: the session in the program, the consent
        // on the server and the letter's row.
        QVERIFY(root->controller().session().user());
        QCOMPARE(healthConsentOnServer(), QStringLiteral("e1-2026-11-26"));
        QVERIFY(serverRow(QStringLiteral("documents"), documentId));
    }

    void anAccountDeletionIsStartedAndCancelled()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // Log lines pile up over the run, so the number of earlier codes for this address is noted
        // and exactly one more is expected. Looking for any such line could match an old one.
        const qsizetype codesBefore =
            serverLines.filter(QStringLiteral("Account-deletion code for ") + address).size();
        QVERIFY(click(QStringLiteral("account-delete")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("account-delete-dialog")), 10000);
        QDialog *dialog = find<QDialog>(QStringLiteral("account-delete-dialog"));
        QVERIFY(labelIn(dialog, l().deleteAccountBodyCode()));
        QVERIFY(click(QStringLiteral("account-delete-send")));

        // The code is sent and asked for; the person thinks again.
        QTRY_COMPARE_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Account-deletion code for ") + address)
                                      .size(),
                                  codesBefore + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-delete-confirm")), 10000);
        // The same dialog moves on from its explanation to asking for the code, so the pointer
        // taken before sending is still the one to check, including for blank texts in its second
        // state.
        QVERIFY(labelIn(dialog, l().authCodeBodyFlexible()));
        QCOMPARE(blankIn(dialog), QString());
        QVERIFY(click(QStringLiteral("account-delete-cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("account-delete-dialog")), 10000);
        QVERIFY(find(QStringLiteral("account-screen")));
        QVERIFY(root->controller().session().user());
        // Searches all collected server lines for the word "deleted". The line about the code says
        // "deletion" and so doesn't match. Any earlier step that made the server print "deleted"
        // would fail this check.
        QVERIFY(serverLines.filter(QStringLiteral("deleted")).isEmpty());
        QVERIFY(serverUser().is_object());
        QVERIFY(serverRow(QStringLiteral("documents"), documentId));
    }

    void aConsentForLettersTakenBackElsewhereIsGivenAgainOnSignIn()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // On another device of the person the consent for letters is taken back.
        const qsizetype codesBefore =
            serverLines.filter(QStringLiteral("Sign-in code for ") + address).size();
        request("POST", QStringLiteral("/auth/v1/otp"),
                json{{"email", address.toStdString()}, {"create_user", true}});
        // The new code's line must have arrived before codeFor() is asked below; otherwise there
        // may be no code, or one from an earlier sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Sign-in code for ") + address).size(),
                                  codesBefore + 1, 10000);
        const json session = request("POST", QStringLiteral("/auth/v1/verify"),
                                     json{{"type", "email"},
                                          {"email", address.toStdString()},
                                          {"token", codeFor(address)->toStdString()}});
        QVERIFY2(session.is_object() && session.contains("access_token"), session.dump().c_str());
        const QString token = QString::fromStdString(session["access_token"].get<std::string>());
        // Starts from the consents the server holds and takes out "health" alone, so the request
        // sends the others back unchanged.
        json consents = serverUser()["user_metadata"]["consents"];
        consents.erase("health");
        // The nested braces build an object within an object: {"data": {"consents": {...}}}, with
        // the remaining consents inside.
        request("PUT", QStringLiteral("/auth/v1/user"), json{{"data", {{"consents", consents}}}}, token);
        // An empty version means that the consent is gone. Waiting for it before signing out makes
        // sure the next sign-in meets an account without it.
        QTRY_COMPARE_WITH_TIMEOUT(healthConsentOnServer(), QString(), 10000);

        // Signing out and in again, the person gives it on the consent step, and the server records it.
        QVERIFY(find(QStringLiteral("account-screen")));
        QVERIFY(click(QStringLiteral("account-signout")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QVERIFY(!root->controller().session().user());
        signIn(address);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(healthConsentOnServer(), QStringLiteral("e1-2026-11-26"), 10000);
        // The server's record alone isn't enough: the program's own session must carry the version
        // as well.
        QCOMPARE(root->controller().session().user()->healthConsentVersion,
                 std::optional<QString>(QStringLiteral("e1-2026-11-26")));
    }

    void theLetterIsDeletedAfterItsConfirmation()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // The earlier steps ended with a new sign-in, so the list has to load again before the row
        // can be clicked.
        QTRY_VERIFY_WITH_TIMEOUT(listed(documentId), 15000);
        DocumentRowsView *rows = documentRows();
        // The click goes to the viewport because rowRect() gives the row's place in the viewport's
        // coordinates.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->rowRect(documentId).center());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);

        // Cancelling the confirmation keeps the letter; confirming deletes it.
        QVERIFY(click(QStringLiteral("document-tool-delete")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("document-delete-dialog")), 10000);
        QCOMPARE(blankIn(find<QDialog>(QStringLiteral("document-delete-dialog"))), QString());
        QVERIFY(click(QStringLiteral("document-delete-cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-delete-dialog")), 10000);
        QVERIFY(find(QStringLiteral("document-detail")));
        QVERIFY(serverRow(QStringLiteral("documents"), documentId));
        // The first round ended in cancelling, so the dialog is opened a second time, and this
        // time confirmed.
        QVERIFY(click(QStringLiteral("document-tool-delete")));
        QVERIFY(click(QStringLiteral("document-delete-confirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!serverRow(QStringLiteral("documents"), documentId), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!listed(documentId), 10000);
        // The letter's deadline must go with it. The whole table can be expected empty because the
        // road remembered a single deadline.
        QTRY_VERIFY_WITH_TIMEOUT(serverRows(QStringLiteral("document_deadlines")).isEmpty(), 10000);
    }

    void signingOutShowsTheSignInPage()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-screen")), 10000);
        QVERIFY(click(QStringLiteral("account-signout")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        // The sign-in page appearing isn't proof that the workspace has gone, so its absence and
        // the end of the session are checked too.
        QVERIFY(!find(QStringLiteral("workspace-screen")));
        QVERIFY(!root->controller().session().user());
    }

    // Stands apart from the road: it starts the program afresh and doesn't ask for onRoad, so it
    // gives a result even when an earlier step failed.
    void theSampleWorkspaceIsOpenedAndLeft()
    {
        // Nothing listens on port 1: the sample workspace needs no server.
        startProgram(false, terms, QUrl(QStringLiteral("https://127.0.0.1:1")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-screen")), 15000);
        QVERIFY(click(QStringLiteral("onboarding-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("demo-label")), 10000);
        // The list pointer is tested before its row count, since the workspace can be visible
        // before the list is.
        QTRY_VERIFY_WITH_TIMEOUT(documentRows() && documentRows()->model()->rowCount() == 4, 10000);

        // A sample letter opens and closes.
        DocumentRowsView *rows = documentRows();
        // The sample letters' ids aren't known here, so the row is located by its index in the
        // model and not by id as in the steps above.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 10000);

        // The account screen leaves it.
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-screen")), 10000);
        // The sample has no account behind it, so the entries for deleting one and for withdrawing
        // its consent must be absent, while signing out serves as the way to leave.
        QVERIFY(!find(QStringLiteral("account-delete")));
        QVERIFY(!find(QStringLiteral("account-withdraw-e1")));
        QVERIFY(click(QStringLiteral("account-signout")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("workspace-screen")), 15000);
        QVERIFY(!root->controller().session().isDemo());
    }
};

// Supplies main() and runs the slots. The include after it is needed because a class with Q_OBJECT
// is defined in this source file.
QTEST_MAIN(TestE2eRoad)
#include "tst_e2e_road.moc"
