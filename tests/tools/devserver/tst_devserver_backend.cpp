// The development server as the real Supabase backend of the program sees it: sign-in, consents,
// uploads that are read and filed, the document's files, folders, deadlines, explanation,
// export, deletion, and state that survives a restart.
#include "devserver_fixture.h"

#include "support/api_failure_of.h"
#include "support/test_data.h"
#include "support/zip_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using devserver_test::DevBackend;
using nlohmann::json;
using stand_in::await;

namespace {

// The tests rely on these lines: the first is the title they expect, "Strom" in the second is what
// the search finds, and the date in the third must turn up in the text that was read.
const QStringList invoiceLines{QStringLiteral("Stadtwerke Musterstadt"),
                               QStringLiteral("Rechnung Nr. 4711 für Strom"),
                               QStringLiteral("Bitte zahlen Sie den Betrag bis zum 31.01.2027."),
                               QStringLiteral("Ihr Konto wird nicht belastet.")};

// A file that cannot be opened gives an empty array, which filesAreReadByType reports as a failure
// before it uploads anything.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test makes a temporary folder of its own, so no account or document carries over from one
// to another. The folder is declared before the DevBackend, so the server has stopped by the time
// the folder is removed.
class TestDevserverBackend : public QObject
{
    Q_OBJECT

private slots:
    // Follows one account from its first sign-in, where no consent is recorded, through recording
    // three consents and taking one back. A second address then tries to sign in with a wrong
    // code.
    void signInMakesAnAccountAndKeepsConsents()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        const SignInResult first = s.signIn(QStringLiteral("anna@example.org"));
        QCOMPARE(first.user.email, QStringLiteral("anna@example.org"));
        QVERIFY(!first.user.termsVersion);
        QVERIFY(!first.user.aiConsentVersion);

        // This is the same terms version that the fixture gives the backend in its settings.
        await(s.backend->recordConsent(QStringLiteral("terms"), QStringLiteral("de"), std::nullopt,
                                       devserver_test::termsVersion));
        await(s.backend->recordConsent(QStringLiteral("health"), QStringLiteral("de"), std::nullopt,
                                       QStringLiteral("health-1")));
        await(s.backend->recordConsent(QStringLiteral("ai"), QStringLiteral("de"), std::nullopt,
                                       QStringLiteral("ai-1")));
        const OvraUser account = await(s.backend->readAccount(std::nullopt));
        QCOMPARE(account.termsVersion, std::optional<QString>(devserver_test::termsVersion));
        QCOMPARE(account.healthConsentVersion, std::optional<QString>(QStringLiteral("health-1")));
        QCOMPARE(account.aiConsentVersion, std::optional<QString>(QStringLiteral("ai-1")));

        await(s.backend->withdrawConsent(QStringLiteral("ai"), std::nullopt));
        QVERIFY(!await(s.backend->freshConsents(std::nullopt)).ai);

        // A wrong code signs nobody in.
        await(s.backend->requestSignInCode(QStringLiteral("ben@example.org"), QStringLiteral("de")));
        // The guess must differ from the code just sent. It is 00000000, unless that happens to be
        // the real code, in which case it is 11111111.
        const QString wrong = s.lastCode == QLatin1String("00000000") ? QStringLiteral("11111111")
                                                                      : QStringLiteral("00000000");
        // failureOf runs the call and hands back the failure it ended in, so the test can compare
        // the error code.
        QCOMPARE(failureOf([&] {
                     await(s.backend->verifySignInCode(wrong, QStringLiteral("ben@example.org"),
                                                       QStringLiteral("de")));
                 }).code(),
                 QStringLiteral("invalid_verification_code"));
    }

    // Takes one PDF through its whole course: uploaded and still processing, then read and filed,
    // then found again by file, preview, list, search and category count.
    void anUploadedLetterIsReadAndFiled()
    {
        QTemporaryDir dir;
        // Steps of 200 ms in place of the usual 20 leave time to see the document while it is
        // still processing. With faster steps the second status check below could already find it
        // ready.
        DevBackend s(dir.path(), 200);
        s.signIn(QStringLiteral("anna@example.org"));
        const QByteArray pdf = letterPdf(invoiceLines);
        const OvraDocument provisional =
            await(s.backend->uploadDocument(CapturedFile(pdf, QStringLiteral("scan.pdf"),
                                                         QStringLiteral("application/pdf")),
                                            QStringLiteral("draft-1"), std::nullopt));
        QCOMPARE(provisional.status, QStringLiteral("processing"));
        QCOMPARE(await(s.backend->readDocument(provisional.id, std::nullopt)).status,
                 QStringLiteral("processing"));

        QVERIFY(s.readingDone());
        const OvraDocument filed = await(s.backend->readDocument(provisional.id, std::nullopt));
        QCOMPARE(filed.status, QStringLiteral("ready"));
        QCOMPARE(filed.title, QStringLiteral("Stadtwerke Musterstadt"));
        QCOMPARE(filed.category, QStringLiteral("finance"));
        QVERIFY2(filed.text.contains(QStringLiteral("31.01.2027")), qPrintable(filed.text));
        QCOMPARE(filed.originalName, QStringLiteral("scan.pdf"));
        QCOMPARE(filed.pageCount, 1);
        QVERIFY(filed.version > provisional.version); // the server's reading is a change

        // With false the call gives the readable version. A PDF needs no conversion, so that is
        // the upload itself, byte for byte.
        QCOMPARE(await(s.backend->originalFile(provisional.id, std::nullopt, false)), pdf);
        // FF D8 are the first two bytes of a JPEG file, so the preview is a picture and not the
        // PDF.
        QVERIFY(await(s.backend->pagePreview(provisional.id, 1)).startsWith("\xFF\xD8"));
        // Pages count from 1 and this letter has one page, so page 2 is answered like a document
        // that does not exist.
        QCOMPARE(failureOf([&] { await(s.backend->pagePreview(provisional.id, 2)); }).code(),
                 QStringLiteral("document_not_found"));

        const DocumentPage all = await(s.backend->listDocuments(DocumentQuery{}, std::nullopt));
        QCOMPARE(all.documents.size(), 1);
        QCOMPARE(all.documents.front().title, QStringLiteral("Stadtwerke Musterstadt"));
        DocumentQuery search;
        // The capitals show that case does not matter. The title and file name do not contain the
        // word, so the hit has to come from the text "Rechnung Nr. 4711 für Strom".
        search.query = QStringLiteral("STROM");
        QCOMPARE(await(s.backend->listDocuments(search, std::nullopt)).documents.size(), 1);
        search.query = QStringLiteral("Versicherung");
        QCOMPARE(await(s.backend->listDocuments(search, std::nullopt)).documents.size(), 0);
        const CategoryCounts counts = await(s.backend->categoryCounts(std::nullopt));
        QCOMPARE(counts.total, 1);
        // The whole map is compared, so a category without documents must be missing from it and
        // not be listed with 0.
        QCOMPARE(counts.byCategory, (QMap<QString, qint64>{{QStringLiteral("finance"), 1}}));
    }

    // Each row holds an upload (bytes, name, type) followed by what the filed document must show.
    // An empty readError column stands for a document without a read error.
    void filesAreReadByType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("readError");
        QTest::addColumn<int>("pagesUnread");
        QTest::addColumn<QString>("category");

        QTest::newRow("text file, converted")
            << QByteArray("Allianz Versicherung\nIhre Police Nr. 12\nDer Beitrag steigt.\n") << "brief.txt"
            << "text/plain"
            << "ready"
            << "" << 0 << "insurance";
        // A plain blue picture holds no text. It still ends up ready, with its single page counted
        // as unread.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer writes into png, and it has to be open before save can use it.
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QTest::newRow("picture, no text read") << png << "foto.png"
                                               << "image/png"
                                               << "ready"
                                               << "" << 1 << "other";
        // The type is accepted for upload, but the reading fails at the conversion, and the read
        // error "convert" says so.
        QTest::newRow("office file, not converted here")
            << fileBytes(testDataPath(QStringLiteral("capture/office/letter.docx"))) << "letter.docx"
            << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
            << "failed"
            << "convert" << 0 << "other";
        // The bytes begin like a PDF but hold no document. The reading fails here too, but the
        // read error stays empty, as no conversion is involved.
        QTest::newRow("PDF that is no PDF") << QByteArray("%PDF-1.4\n%%EOF garbage") << "kaputt.pdf"
                                            << "application/pdf"
                                            << "failed"
                                            << "" << 0 << "other";
    }

    void filesAreReadByType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QString, status);
        QFETCH(QString, readError);
        QFETCH(int, pagesUnread);
        QFETCH(QString, category);
        // Stops a row whose test file could not be loaded; otherwise an empty upload would be
        // tested in its place.
        QVERIFY(!bytes.isEmpty());

        QTemporaryDir dir;
        DevBackend s(dir.path());
        s.signIn(QStringLiteral("anna@example.org"));
        const OvraDocument provisional = await(
            s.backend->uploadDocument(CapturedFile(bytes, name, mime), QStringLiteral("k"), std::nullopt));
        // Documents that fail count as read too, so this wait also ends for the rows that expect
        // "failed".
        QVERIFY(s.readingDone());
        const OvraDocument filed = await(s.backend->readDocument(provisional.id, std::nullopt));
        QCOMPARE(filed.status, status);
        // value_or turns a missing read error into an empty string, so both match an empty column.
        QCOMPARE(filed.readError.value_or(QString()), readError);
        QCOMPARE(filed.pagesUnread, pagesUnread);
        QCOMPARE(filed.category, category);
        // Only the rows that end up ready have a preview and a readable version to check.
        if (status == QLatin1String("ready")) {
            QVERIFY(await(s.backend->pagePreview(provisional.id, 1)).startsWith("\xFF\xD8"));
            // A converted file's readable version is a PDF; the upload stays as its source.
            const QByteArray original = await(s.backend->originalFile(provisional.id, std::nullopt, false));
            // The text file must come back as a PDF, while the picture stays a PNG. In "\x89PNG"
            // the escape ends after 89, because P is not a hex digit.
            QVERIFY(original.startsWith(mime == QLatin1String("text/plain") ? "%PDF" : "\x89PNG"));
        }
        // With true the call gives the source instead: the text exactly as it was uploaded, and
        // not the PDF made from it.
        if (mime == QLatin1String("text/plain"))
            QCOMPARE(await(s.backend->originalFile(provisional.id, std::nullopt, true)), bytes);
    }

    // A converted letter keeps its uploaded name as the source's; its stored name is the PDF
    // version's, so the export files the two under their own names.
    void convertedLetterIsExportedAsSourceAndPdfVersion()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        s.signIn(QStringLiteral("anna@example.org"));
        // Plain text is the type the server converts, so this one upload leads to two files in the
        // export.
        const QByteArray text("Stadtwerke Musterstadt\nBitte zahlen Sie bis zum 07.01.2027.\n");
        const OvraDocument provisional =
            await(s.backend->uploadDocument(CapturedFile(text, QStringLiteral("Brief.v2.txt"),
                                                         QStringLiteral("text/plain")),
                                            QStringLiteral("k"), std::nullopt));
        QVERIFY(s.readingDone());
        const OvraDocument filed = await(s.backend->readDocument(provisional.id, std::nullopt));
        // Only the last suffix is replaced: Brief.v2.txt becomes Brief.v2.pdf, not Brief.pdf. The
        // second dot in the name is there to show this.
        QCOMPARE(filed.originalName, QStringLiteral("Brief.v2.pdf"));
        QCOMPARE(filed.sourceName.value_or(QString()), QStringLiteral("Brief.v2.txt"));
        QStringList names;
        // The entries own copies of their names and bytes, so the loop does not depend on the
        // downloaded archive staying alive.
        for (const ZipEntryRead &entry : readZipArchive(await(s.backend->exportAccount())))
            names << entry.name;
        // The folder is part of the entry name, so the full path is compared. When the entry is
        // missing, the message lists the names that were found.
        QVERIFY2(names.contains(QStringLiteral("originals/Brief.v2.txt")), qPrintable(names.join(u',')));
        QVERIFY2(names.contains(QStringLiteral("pdf-fassungen/Brief.v2.pdf")), qPrintable(names.join(u',')));
    }

    // One long course over the same two documents, where later steps need the earlier ones: the
    // move makes the old version stale, the deadline hangs on the first document, and deleting
    // that document at the end must clear up what refers to it.
    void foldersDeadlinesDuplicatesAndVersions()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        s.signIn(QStringLiteral("anna@example.org"));
        const QByteArray pdf = letterPdf(invoiceLines);
        const CapturedFile file(pdf, QStringLiteral("a.pdf"), QStringLiteral("application/pdf"));
        const QString first = await(s.backend->uploadDocument(file, QStringLiteral("1"), std::nullopt)).id;
        // The first upload is read completely before the same bytes go up again, so it is settled
        // which of the two is the original and which the copy.
        QVERIFY(s.readingDone());
        const QString second = await(s.backend->uploadDocument(file, QStringLiteral("2"), std::nullopt)).id;
        QVERIFY(s.readingDone());
        const OvraDocument copy = await(s.backend->readDocument(second, std::nullopt));
        QCOMPARE(copy.duplicateOf, std::optional<QString>(first));
        const std::optional<DuplicatePair> pair = await(s.backend->duplicatePair(copy, std::nullopt));
        QVERIFY(pair);
        QCOMPARE(pair->original.id, first);

        const DocumentFolder folder =
            await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Strom"), std::nullopt));
        // Folder names are unique for a user: a second "Strom" is refused, even though the first
        // was only just made and is still empty.
        QCOMPARE(failureOf([&] {
                     await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Strom"),
                                                 std::nullopt));
                 }).code(),
                 QStringLiteral("folder_name_taken"));
        // The version read here is used twice. If it is 3, the move sent with 3 goes through and
        // leaves the document at another version, so the title change, also sent with 3, is
        // refused as a conflict.
        OvraDocument original = await(s.backend->readDocument(first, std::nullopt));
        DocumentUpdate move;
        move.changeFolder = true;
        move.folderId = folder.id;
        move.version = original.version;
        const OvraDocument moved = await(s.backend->updateDocument(first, move, std::nullopt));
        QCOMPARE(moved.folderId, std::optional<QString>(folder.id));
        DocumentUpdate stale;
        stale.title = QStringLiteral("Alt");
        stale.version = original.version; // the move changed the version
        QCOMPARE(failureOf([&] { await(s.backend->updateDocument(first, stale, std::nullopt)); }).code(),
                 QStringLiteral("conflict"));
        // Deleting a folder does not delete what is in it: the document can still be read and is
        // just no longer in a folder.
        await(s.backend->deleteFolder(folder.id, std::nullopt));
        QVERIFY(!await(s.backend->readDocument(first, std::nullopt)).folderId);

        // This deadline is sent three times: first as it is, then unchanged to show that a repeat
        // is refused, and last with a document id the user does not have.
        NewDeadline deadline;
        deadline.documentId = first;
        deadline.dueDate = QDate(2027, 1, 31);
        deadline.kind = DeadlineKind::payment;
        deadline.label = QStringLiteral("Strom zahlen");
        deadline.source = DeadlineSource::suggestion;
        deadline.quote = QStringLiteral("bis zum 31.01.2027");
        deadline.page = 1;
        await(s.backend->createDeadline(deadline, std::nullopt));
        const QList<Deadline> deadlines = await(s.backend->listDeadlines(std::nullopt));
        QCOMPARE(deadlines.size(), 1);
        // The title was not sent with the deadline; the server adds it from the document.
        QCOMPARE(deadlines.front().documentTitle, QStringLiteral("Stadtwerke Musterstadt"));
        QCOMPARE(failureOf([&] { await(s.backend->createDeadline(deadline, std::nullopt)); }).code(),
                 QStringLiteral("deadline_exists"));
        // The other fields still match the stored deadline, yet the answer is about the document
        // and not about a repeat.
        deadline.documentId = QStringLiteral("someone-elses");
        QCOMPARE(failureOf([&] { await(s.backend->createDeadline(deadline, std::nullopt)); }).code(),
                 QStringLiteral("document_not_found"));

        const json explanation = await(
            s.backend->explainDocument(first, QStringLiteral("e1"), QStringLiteral("de"), std::nullopt));
        // The development server answers with a fixed notice that it explains no documents, so the
        // test looks for that phrase and not for anything about the letter.
        QVERIFY(QString::fromStdString(explanation["summary"].get<std::string>())
                    .contains(QStringLiteral("erklärt keine Dokumente")));
        // The version has to be read again, because the move has changed it since original was
        // read. A stored explanation is asked for by document, language and version.
        const qint64 version = await(s.backend->readDocument(first, std::nullopt)).version;
        QCOMPARE(await(s.backend->storedExplanation(first, QStringLiteral("de"), std::nullopt, version)),
                 std::optional<json>(explanation));

        // Deleting the original takes its deadline with it. The copy stays, but no longer points
        // to a document that is gone.
        await(s.backend->deleteDocument(first, std::nullopt));
        QCOMPARE(failureOf([&] { await(s.backend->readDocument(first, std::nullopt)); }).code(),
                 QStringLiteral("document_not_found"));
        QVERIFY(await(s.backend->listDeadlines(std::nullopt)).isEmpty());
        QVERIFY(!await(s.backend->readDocument(second, std::nullopt)).duplicateOf);
    }

    // Both users go through the same server, one after the other.
    void usersSeeOnlyTheirOwnDocuments()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        s.signIn(QStringLiteral("anna@example.org"));
        const QString annas =
            await(s.backend->uploadDocument(CapturedFile(letterPdf(invoiceLines), QStringLiteral("a.pdf"),
                                                         QStringLiteral("application/pdf")),
                                            QStringLiteral("1"), std::nullopt))
                .id;
        QVERIFY(s.readingDone());
        // signIn makes the new session the current one, so from here on the same backend speaks
        // for the second user.
        s.signIn(QStringLiteral("ben@example.org"));
        QVERIFY(await(s.backend->listDocuments(DocumentQuery{}, std::nullopt)).documents.isEmpty());
        // Another user's document gives the same answer as one that does not exist, so the reply
        // does not reveal that the id is in use. Reading, deleting and previewing are each
        // checked.
        QCOMPARE(failureOf([&] { await(s.backend->readDocument(annas, std::nullopt)); }).code(),
                 QStringLiteral("document_not_found"));
        QCOMPARE(failureOf([&] { await(s.backend->deleteDocument(annas, std::nullopt)); }).code(),
                 QStringLiteral("document_not_found"));
        QCOMPARE(failureOf([&] { await(s.backend->pagePreview(annas, 1)); }).code(),
                 QStringLiteral("document_not_found"));
    }

    // Codes of eight digits, as the hosted service sends them (the code step completes on the
    // eighth), printed for the developer under what they are for.
    void codesAreEightDigitsAndSayWhatTheyAreFor()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        QStringList lines;
        // Connected before the sign-in, so that the line printed for its code is caught.
        QObject::connect(s.server.get(), &devserver::DevServer::logLine, s.server.get(),
                         [&lines](const QString &line) { lines << line; });
        // The anchors make the whole code count: nine digits, or eight with a letter added, would
        // not match.
        const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
        const QString email = QStringLiteral("anna@example.org");
        s.signIn(email);
        QVERIFY2(eightDigits.match(s.lastCode).hasMatch(), qPrintable(s.lastCode));
        // Comparing with a list of one also shows that the code was printed once and that no other
        // line speaks of a code.
        QCOMPARE(lines.filter(QStringLiteral("code")),
                 QStringList{QStringLiteral("Sign-in code for %1: %2").arg(email, s.lastCode)});
        // Without this the sign-in line would still be in the list and the next comparison would
        // find two lines.
        lines.clear();
        await(s.backend->requestReauthCode(std::nullopt));
        // A code for deleting the account arrives by the same signal as a sign-in code, so
        // lastCode now holds the new one.
        QVERIFY2(eightDigits.match(s.lastCode).hasMatch(), qPrintable(s.lastCode));
        QCOMPARE(lines.filter(QStringLiteral("code")),
                 QStringList{QStringLiteral("Account-deletion code for %1: %2").arg(email, s.lastCode)});
    }

    // Exports an account with one filed letter, deletes the account, and then signs in once more
    // with the same address.
    void exportAndAccountDeletion()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        const QString userId = s.signIn(QStringLiteral("anna@example.org")).user.id;
        const QByteArray pdf = letterPdf(invoiceLines);
        await(s.backend->uploadDocument(CapturedFile(pdf, QStringLiteral("a.pdf"),
                                                     QStringLiteral("application/pdf")),
                                        QStringLiteral("1"), std::nullopt));
        QVERIFY(s.readingDone());
        const QByteArray archive = await(s.backend->exportAccount());
        // "PK" are the first two bytes of a zip file. The title is searched for in the raw
        // archive, so it must stand there uncompressed.
        QVERIFY(archive.startsWith("PK"));
        QVERIFY(archive.contains("Stadtwerke Musterstadt"));

        // This code has to be asked for first: lastCode still holds the one from the sign-in.
        await(s.backend->requestReauthCode(std::nullopt));
        await(s.backend->deleteAccount(s.lastCode, std::nullopt));
        // Asks the server's own storage directly, because the deleted account can no longer ask
        // through the backend. Neither its files nor its address may be left.
        QVERIFY(s.server->server().objectPaths(QStringLiteral("documents"), userId).isEmpty());
        QVERIFY(!s.server->server().userIdByEmail(QStringLiteral("anna@example.org")));
        // Signing in again makes a new, empty account.
        const QString again = s.signIn(QStringLiteral("anna@example.org")).user.id;
        QVERIFY(again != userId);
        QVERIFY(await(s.backend->listDocuments(DocumentQuery{}, std::nullopt)).documents.isEmpty());
    }

    // Starts three servers in turn over the same folder. The inner blocks end the first two, so
    // each is fully stopped before the next one opens the folder.
    void stateSurvivesARestart()
    {
        QTemporaryDir dir;
        const QByteArray pdf = letterPdf(invoiceLines);
        QString userId;
        QString filed;
        QString unread;
        {
            DevBackend s(dir.path());
            userId = s.signIn(QStringLiteral("anna@example.org")).user.id;
            filed = await(s.backend->uploadDocument(CapturedFile(pdf, QStringLiteral("a.pdf"),
                                                                 QStringLiteral("application/pdf")),
                                                    QStringLiteral("1"), std::nullopt))
                        .id;
            QVERIFY(s.readingDone());
            await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Strom"), std::nullopt));
        }
        {
            // Stopped while a document was still being read.
            DevBackend s(dir.path(), 60'000);
            s.signIn(QStringLiteral("anna@example.org"));
            unread =
                await(s.backend->uploadDocument(CapturedFile(letterPdf({QStringLiteral("Zweiter Brief")}),
                                                             QStringLiteral("b.pdf"),
                                                             QStringLiteral("application/pdf")),
                                                QStringLiteral("2"), std::nullopt))
                    .id;
            // Shows that the reading was really cut off. With steps of a minute the document
            // cannot be finished by now; had it been, the check after the restart would prove
            // nothing.
            QCOMPARE(s.server->readingCount(), 1);
        }
        DevBackend s(dir.path());
        // The same id means that the account was found again and not made anew, unlike after a
        // deletion.
        QCOMPARE(s.signIn(QStringLiteral("anna@example.org")).user.id, userId);
        QCOMPARE(await(s.backend->readDocument(filed, std::nullopt)).title,
                 QStringLiteral("Stadtwerke Musterstadt"));
        QCOMPARE(await(s.backend->originalFile(filed, std::nullopt, false)), pdf);
        QCOMPARE(await(s.backend->listFolders(std::nullopt)).size(), 1);
        // The new server takes up the interrupted reading by itself, now with the usual short
        // steps. The title checked next can only come from that reading, since the second server
        // was stopped before it was done.
        QVERIFY(s.readingDone());
        QCOMPARE(await(s.backend->readDocument(unread, std::nullopt)).title, QStringLiteral("Zweiter Brief"));
        // The server's certificate is the one of the first start: the program's CA file still holds.
        QCOMPARE(QSslCertificate::fromPath(s.server->caFile()).size(), 1);
    }
};

// Supplies main with the application object that event handling needs, and runs the private slots
// as tests. The moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestDevserverBackend)
#include "tst_devserver_backend.moc"
