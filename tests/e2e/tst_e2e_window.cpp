// The whole road in the real window: the host window with its real drop channel runs the
// program's entry with settings pointing at the development server, which runs as its own
// process. Each step looks for what the user sees by the widgets' identifiers; a failing step
// leaves a screenshot next to the test log.
#include "e2e/e2e_support.h"
#include "services/deadlines/deadline_controller.h"
#include "services/files/document_file_output.h"
#include "support/letter_pdf.h"
#include "support/zip_reader.h"
#include "ui/account/account_screen.h"
#include "ui/document/reader/document_reader.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest/QTest>

namespace {

const QString address = QStringLiteral("ada@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");

const QStringList letterLines{QStringLiteral("Hausverwaltung Lindenhof"),
                              QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung"),
                              QStringLiteral("Bitte überweisen Sie die Nachzahlung bis zum 15.02.2027."),
                              QStringLiteral("Mit freundlichen Grüßen")};

} // namespace

class TestE2eWindow : public QObject, public E2eDriver
{
    Q_OBJECT

    // The road's steps run in order on one window; a step after a failed one has nothing to do.
    bool onRoad = false;
    QString documentId;
    QByteArray letter;

    void startProgram(bool onboarded, std::optional<QUrl> backend = std::nullopt)
    {
        E2eDriver::startProgram(onboarded, terms, backend);
    }

private slots:
    void initTestCase() { startServer(300); }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            onRoad = false;
            reportFailure(QTest::currentTestFunction());
        }
    }

    void cleanupTestCase() { stopServer(); }

    void signInAddALetterAndSeeItFiled()
    {
        startProgram(true);
        // Sign in with the code the server printed, giving the consents on the way.
        signIn(address);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(root->controller().session().user()->termsVersion, std::optional<QString>(terms));

        // A letter dropped on the window is uploaded, read by the server and filed.
        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            letter = letterPdf(letterLines);
            file.write(letter);
        }
        QVERIFY(drop({path}));
        // The card names the document by its identifier (a UUID from the server).
        QTRY_VERIFY_WITH_TIMEOUT(filedCard(), 20000);
        documentId = filedDocumentId(filedCard());
        QVERIFY(
            serverLines.filter(QStringLiteral("Filed \"Hausverwaltung Lindenhof\" (ready, housing)")).size()
            == 1);

        // The card shows the title the server read and the deadline found in its text, written out; the
        // library counts the letter under its category.
        QTRY_COMPARE_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("filed-card-title"))
                                      ->text()
                                      .contains(QStringLiteral("Hausverwaltung Lindenhof")),
                                  true, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("filed-card-deadline-part")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(find(QStringLiteral("filed-card-deadline-part")),
                                         QStringLiteral("15. Februar 2027")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("area-housing")), 10000);
        // Tiles are painted: their count is in the name read out to the user.
        QVERIFY2(find(QStringLiteral("area-housing"))->accessibleName().contains(QStringLiteral("1")),
                 qPrintable(find(QStringLiteral("area-housing"))->accessibleName()));

        // The card's title opens the document.
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        onRoad = true;
    }

    void theOpenedLetterShowsItsPages()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // The reader shows the page the server rendered from the letter.
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader")), 10000);
        DocumentReader *reader = find<DocumentReader>(QStringLiteral("document-reader"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-page-1")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reader->decodedPages().contains(1), 15000);
        QVERIFY(!find(QStringLiteral("document-page-error-1")));
    }

    void itsDeadlineIsFoundAndRemembered()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        // The document's deadlines offer the date found in its text; remembering it keeps it.
        QVERIFY(click(QStringLiteral("document-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        // The sheet's section (the tool that opened it has the section's name too).
        QWidget *section = find(QStringLiteral("document-deadlines-content"));
        QVERIFY(section);
        QTRY_VERIFY_WITH_TIMEOUT(labelIn(section, QStringLiteral("15. Februar")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rememberButton(), 10000);
        rememberButton()->click();
        // The remembered deadline is a row of the document now, and the offer is gone.
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 15000);
        QVERIFY(labelIn(deadlineRow(), QStringLiteral("15. Feb")));
        QTRY_VERIFY_WITH_TIMEOUT(!rememberButton(), 10000);
        const QList<Deadline> kept = root->controller().deadlines().deadlinesFor(documentId);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().dueDate, QDate(2027, 2, 15));
        QCOMPARE(deadlineRow()->objectName(), QStringLiteral("row-") + kept.first().id);

        // Closing the sheet and the document, the Deadlines tab lists it too.
        OvraSheet *sheet = nullptr;
        for (QWidget *w = section; w && !sheet; w = w->parentWidget())
            sheet = qobject_cast<OvraSheet *>(w);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-deadlines-content")), 10000);
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 10000);
        QVERIFY(click(QStringLiteral("nav-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 10000);
        QVERIFY(labelIn(deadlineRow(), QStringLiteral("15. Feb")));
        QVERIFY(click(QStringLiteral("nav-documents")));
    }

    void theAccountIsExported()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find<AccountScreen>(QStringLiteral("account-screen")), 10000);
        // The save dialogs are the person's: here each part goes into one folder.
        const QString saved = folder.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(saved));
        AccountScreen *account = find<AccountScreen>(QStringLiteral("account-screen"));
        account->setExportSaver(std::make_shared<DialogExportSaver>(savingInto(saved)));
        // By the keyboard: Enter on the row, which keeps the focus through the export it starts
        // (disabled meanwhile, it handed it on to the next row, where the next Enter withdrew
        // the AI consent).
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget *row = find(QStringLiteral("account-export"));
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(saved).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!account->exporting(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), row, 5000);
        // The archive holds the letter as it was added.
        bool original = false;
        QStringList names;
        for (const QFileInfo &part : QDir(saved).entryInfoList(QDir::Files)) {
            QFile file(part.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const ZipEntryRead &entry : readZipArchive(file.readAll())) {
                names << entry.name;
                original = original || entry.bytes == letter;
            }
        }
        QVERIFY2(original, qPrintable(names.join(u',')));
    }

    void signingOutShowsTheSignInPage()
    {
        if (!onRoad)
            QSKIP("an earlier step of the road failed");
        QVERIFY(find(QStringLiteral("account-screen")));
        QVERIFY(click(QStringLiteral("account-signout")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QVERIFY(find(QStringLiteral("auth-email")));
        QVERIFY(!find(QStringLiteral("workspace-screen")));
        QVERIFY(!root->controller().session().user());
    }

    void theSampleWorkspaceNeedsNoServer()
    {
        // Nothing listens on port 1.
        startProgram(false, QUrl(QStringLiteral("https://127.0.0.1:1")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-screen")), 15000);
        // The window parses the theme's sheet; the root view, built before it was put there,
        // never wore (and parsed) one of its own.
        QVERIFY(!rootDressedBeforeWindow);
        QCOMPARE(window->styleSheet(), ovraTheme().styleSheet);
        QVERIFY(root->styleSheet().isEmpty());
        QVERIFY(click(QStringLiteral("onboarding-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("area-all")), 10000);
        QVERIFY2(find(QStringLiteral("area-all"))->accessibleName().contains(QStringLiteral("4")),
                 qPrintable(find(QStringLiteral("area-all"))->accessibleName()));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-list")), 10000);
    }
};

QTEST_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
