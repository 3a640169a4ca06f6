/*
 * Tests the account export's rules without a network: entry names, the split of documents into
 * parts, size limits, part files on disk and the ZIP writer. The planning helpers are called
 * directly with table rows. Whole exports run over LocalSource, which serves documents and files
 * from memory, and collect drains the part stream into a list. The archives are then read back
 * with readZipArchive, so the checks look at finished bytes and not at the writer's own state.
 * Part files belong to their ExportPart, so how long a test holds the list decides when the files
 * leave the folder.
 */
#include "support/api_failure_of.h"
#include "support/zip_reader.h"
#include "services/backend/api_failure.h"
#include "services/backend/supabase_export.h"
#include "services/backend/supabase_export_archive.h"
#include "support/stand_in/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <zip.h>

using nlohmann::json;
using namespace account_export;

namespace {

// An account served from memory.
class LocalSource : public ExportSource
{
public:
    json documents = json::array();
    QHash<QString, QByteArray> objects; // "bucket/path"

    QString userId() const override { return QStringLiteral("u1"); }
    std::optional<QString> email() const override { return std::nullopt; }
    // Answers the first page with the whole list in the order of insertion, whatever order or
    // limit is asked for, and later pages with an empty one. Other tables read as empty, so a test
    // sets up documents alone.
    QCoro::Task<json> readPage(QString table, QString, QString, qint64 offset, qint64) override
    {
        if (table == QLatin1String("documents") && offset == 0) {
            json page = documents; // co_return of a member would move it away
            co_return page;
        }
        co_return json::array();
    }
    QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path, qint64 maxBytes) override
    {
        const auto it = objects.constFind(bucket + QLatin1Char('/') + path);
        if (it == objects.constEnd())
            co_return std::nullopt;
        // A file of exactly maxBytes passes. A missing file is a normal answer, nullopt, while one
        // that is too large ends the export with an exception.
        if (it->size() > maxBytes)
            throw ApiFailure(QStringLiteral("export_too_large"), 0);
        co_return *it;
    }
    void checkSession() override {}
    qint64 now() const override { return 1'765'000'000; }
};

// Runs the parted export to its end and keeps the parts, and with them their files. If the stream
// throws, the list goes with the coroutine, so the parts collected so far are destroyed before the
// caller sees the failure. The source is shared and the other arguments are copied, as a coroutine
// may outlive the caller's expressions.
QCoro::Task<QList<ExportPart>> collect(std::shared_ptr<ExportSource> source, qint64 bound = partBound,
                                       QString folder = QString(), qint64 fileLimit = partFileLimit)
{
    QList<ExportPart> parts;
    QCoro::AsyncGenerator<ExportPart> stream = exportParts(source, bound, folder, fileLimit);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        parts.append(*it);
    co_return parts;
}

} // namespace

class BackendExportPlanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryNamesAreCleanedAndUnique_data()
    {
        QTest::addColumn<QStringList>("proposed");
        QTest::addColumn<QStringList>("expected");
        // Names are compared without regard to case, since some file systems would let one
        // extracted file overwrite the other. The number goes before the extension and counts on:
        // the third claim becomes "brief (3).PDF" and keeps its own spelling.
        QTest::newRow("same name twice, then in other case")
            << QStringList{QStringLiteral("Brief.pdf"), QStringLiteral("Brief.pdf"),
                           QStringLiteral("brief.PDF")}
            << QStringList{QStringLiteral("Brief.pdf"), QStringLiteral("Brief (2).pdf"),
                           QStringLiteral("brief (3).PDF")};
        QTest::newRow("leading dots") << QStringList{QStringLiteral(".env"), QStringLiteral("..hidden.txt")}
                                      << QStringList{QStringLiteral("env"), QStringLiteral("hidden.txt")};
        // Leading dots are dropped and separators become underscores, so "..\..\win.ini" ends as
        // "_.._win.ini". The dots in the middle stay, as they cannot climb without a separator.
        QTest::newRow("separators and control characters")
            << QStringList{QStringLiteral("a/b"), QStringLiteral("..\\..\\win.ini"), QStringLiteral("x\ty\n")}
            << QStringList{QStringLiteral("a_b"), QStringLiteral("_.._win.ini"), QStringLiteral("x_y_")};
        QTest::newRow("climbing out stays inside")
            << QStringList{QStringLiteral("../../etc/passwd"), QStringLiteral("/abs")}
            << QStringList{QStringLiteral("_.._etc_passwd"), QStringLiteral("_abs")};
        // With nothing left after cleaning, the identifier passed to claim supplies the name, and
        // that fallback is numbered like other names: three nameless files of d1 give document-d1,
        // document-d1 (2) and document-d1 (3).
        QTest::newRow("all dots, blank, empty")
            << QStringList{QStringLiteral("..."), QStringLiteral("   "), QString()}
            << QStringList{QStringLiteral("document-d1"), QStringLiteral("document-d1 (2)"),
                           QStringLiteral("document-d1 (3)")};
        // Only the last dot starts the extension, so the number lands between .tar and .gz. A name
        // without a dot gets it at the end.
        QTest::newRow("no extension and dotted stems")
            << QStringList{QStringLiteral("README"), QStringLiteral("readme"), QStringLiteral("a.tar.gz"),
                           QStringLiteral("A.tar.gz")}
            << QStringList{QStringLiteral("README"), QStringLiteral("readme (2)"), QStringLiteral("a.tar.gz"),
                           QStringLiteral("A.tar (2).gz")};
        // Names that Windows cannot extract or that mislead the reader.
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        // Windows reserves device names such as CON and NUL even with an extension, so they get an
        // underscore in front. It also drops trailing dots and blanks, which are cut here: "name.
        // " becomes "name".
        QTest::newRow("drive, devices, refused characters")
            << QStringList{QStringLiteral("C:evil.txt"), QStringLiteral("CON"), QStringLiteral("nul.txt"),
                           QStringLiteral("name. "), QStringLiteral("a:b|c*d?e\"f<g>h")}
            << QStringList{QStringLiteral("C_evil.txt"), QStringLiteral("_CON"), QStringLiteral("_nul.txt"),
                           QStringLiteral("name"), QStringLiteral("a_b_c_d_e_f_g_h")};
        // U+202E reverses the text that follows, so the first name would be shown as
        // Rechnungexe.pdf although it ends in .exe. Such characters are removed, while U+2215, a
        // division slash that looks like a separator, becomes an underscore.
        QTest::newRow("invisible and look-alike characters")
            << QStringList{QStringLiteral("Rechnung") + u(0x202E) + QStringLiteral("fdp.exe"),
                           QStringLiteral("a") + u(0x85) + QStringLiteral("b.pdf"),
                           QStringLiteral("c") + u(0x7F) + QStringLiteral("d.pdf"),
                           QStringLiteral("etc") + u(0x2215) + QStringLiteral("passwd")}
            << QStringList{QStringLiteral("Rechnungfdp.exe"), QStringLiteral("ab.pdf"),
                           QStringLiteral("cd.pdf"), QStringLiteral("etc_passwd")};
        // Uniqueness is judged on the cleaned name. "a:b.pdf" and "a|b.pdf" both turn into
        // "a_b.pdf", so the second is numbered, and "_CON.pdf" collides with the "_con.pdf" made
        // from "con.pdf".
        QTest::newRow("cleaned names stay unique")
            << QStringList{QStringLiteral("a:b.pdf"), QStringLiteral("a|b.pdf"), QStringLiteral("A_B.pdf"),
                           QStringLiteral("con.pdf"), QStringLiteral("_CON.pdf")}
            << QStringList{QStringLiteral("a_b.pdf"), QStringLiteral("a_b (2).pdf"),
                           QStringLiteral("A_B (3).pdf"), QStringLiteral("_con.pdf"),
                           QStringLiteral("_CON (2).pdf")};
        const QString longStem(300, u'x');
        // The limit is 255 bytes for the whole name, and the stem gives way: 251 + 4 for ".pdf",
        // then 247 + 4 for " (2)" + 4 for ".pdf".
        QTest::newRow("long names keep number and extension")
            << QStringList{longStem + QStringLiteral(".pdf"), longStem + QStringLiteral(".pdf")}
            << QStringList{QString(251, u'x') + QStringLiteral(".pdf"),
                           QString(247, u'x') + QStringLiteral(" (2).pdf")};
        QTest::newRow("blanks trimmed after cleaning")
            << QStringList{QStringLiteral("  Rechnung.pdf  "), QStringLiteral("Rechnung.pdf")}
            << QStringList{QStringLiteral("Rechnung.pdf"), QStringLiteral("Rechnung (2).pdf")};
    }

    void entryNamesAreCleanedAndUnique()
    {
        QFETCH(QStringList, proposed);
        QFETCH(QStringList, expected);
        // One EntryNames serves the whole row, because it remembers the names already given out;
        // the order of the claims decides who gets the plain one.
        EntryNames names;
        QStringList got;
        for (const QString &name : proposed)
            got.append(names.claim(name, QStringLiteral("d1")));
        QCOMPARE(got, expected);
        for (const QString &name : got) {
            QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
            QVERIFY(!name.startsWith(QLatin1Char('.')));
            QVERIFY(name.toUtf8().size() <= 255);
        }
    }

    void proposedNamesFollowTheRow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("pdf");
        // Without an original name the PDF version takes the stem of the first file's name:
        // Vertrag.docx gives Vertrag.pdf.
        QTest::newRow("converted without original name")
            << R"({"id":"d1","title":"Vertrag","original_mime":"application/msword","source_name":"Vertrag.docx","original_name":null})"
            << "Vertrag.docx"
            << "Vertrag.pdf";
        QTest::newRow("converted with original name")
            << R"({"id":"d1","title":"T","original_mime":"application/msword","source_name":"Brief.docx","original_name":"Brief-PDF.pdf"})"
            << "Brief.docx"
            << "Brief-PDF.pdf";
        QTest::newRow("converted falls back to title")
            << R"({"id":"d1","title":"Mietvertrag","original_mime":"text/plain"})"
            << "Mietvertrag"
            << "Mietvertrag.pdf";
        // A null original_mime marks a document that was not converted, so source_name has no say
        // and both functions return the original name.
        QTest::newRow("native ignores source name")
            << R"({"id":"d1","title":"T","original_mime":null,"source_name":"x.docx","original_name":"Scan.jpg"})"
            << "Scan.jpg"
            << "Scan.jpg";
        QTest::newRow("nothing but the identifier") << R"({"id":"d7"})"
                                                    << "d7"
                                                    << "d7.pdf";
    }

    void proposedNamesFollowTheRow()
    {
        QFETCH(QString, row);
        QFETCH(QString, first);
        QFETCH(QString, pdf);
        const json parsed = json::parse(row.toStdString());
        QCOMPARE(proposedFirstName(parsed), first);
        QCOMPARE(proposedPdfName(parsed, first), pdf);
    }

    void sharedNamesBetweenOriginalsAndPdfVersions()
    {
        // A PDF version named like an earlier original gets a number of its own.
        EntryNames names;
        QCOMPARE(names.claim(QStringLiteral("Vertrag.pdf"), QStringLiteral("a")),
                 QStringLiteral("Vertrag.pdf"));
        const json converted =
            json::parse(R"({"id":"b","original_mime":"application/msword","source_name":"Vertrag.docx"})");
        // proposedPdfName builds on the claimed name: Vertrag.docx proposes Vertrag.pdf, which
        // document a already holds, so the last claim returns Vertrag (2).pdf. Originals and PDF
        // versions have to share one EntryNames for this to work.
        const QString first = names.claim(proposedFirstName(converted), QStringLiteral("b"));
        QCOMPARE(first, QStringLiteral("Vertrag.docx"));
        QCOMPARE(names.claim(proposedPdfName(converted, first), QStringLiteral("b")),
                 QStringLiteral("Vertrag (2).pdf"));
    }

    void partsArePlannedOnSizes_data()
    {
        QTest::addColumn<QList<qint64>>("estimates");
        QTest::addColumn<QList<QList<int>>>("parts");
        // The inner lists hold indices into estimates. Parts are filled in order: 60,000,000 +
        // 60,000,000 goes over the bound, so each document starts a new part.
        QTest::newRow("three of 60,000,000")
            << QList<qint64>{60'000'000, 60'000'000, 60'000'000} << QList<QList<int>>{{0}, {1}, {2}};
        QTest::newRow("two of 40,000,000 fit")
            << QList<qint64>{40'000'000, 40'000'000} << QList<QList<int>>{{0, 1}};
        QTest::newRow("two converted of 40,000,000 do not")
            << QList<qint64>{80'000'000, 80'000'000} << QList<QList<int>>{{0}, {1}};
        // (partBound - 1) + 1 equals the bound and still fits; the next byte opens a new part.
        QTest::newRow("exactly the bound")
            << QList<qint64>{partBound - 1, 1, 1} << QList<QList<int>>{{0, 1}, {2}};
        QTest::newRow("larger than the bound alone")
            << QList<qint64>{10, 200'000'000, 10} << QList<QList<int>>{{0}, {1}, {2}};
        QTest::newRow("the first larger than the bound")
            << QList<qint64>{200'000'000, 10} << QList<QList<int>>{{0}, {1}};
        QTest::newRow("the first one past the bound")
            << QList<qint64>{partBound + 1, partBound} << QList<QList<int>>{{0}, {1}};
        // No documents still give one part, with an empty list in it.
        QTest::newRow("no documents") << QList<qint64>{} << QList<QList<int>>{{}};
        QTest::newRow("unknown sizes") << QList<qint64>{0, 0, 0} << QList<QList<int>>{{0, 1, 2}};
    }

    void partsArePlannedOnSizes()
    {
        QFETCH(QList<qint64>, estimates);
        QFETCH(QList<QList<int>>, parts);
        QCOMPARE(planParts(estimates), parts);
    }

    void partNames()
    {
        QCOMPARE(partFileName(1, 1), QStringLiteral("Vorlind-Export.zip"));
        QCOMPARE(partFileName(2, 3), QStringLiteral("Vorlind-Export-Teil-2-von-3.zip"));
    }

    void rowSizesAndStates()
    {
        // Null and absent sizes read as 0, so such rows add nothing to the plan, however large
        // their files are.
        QCOMPARE(sizeBytesOf(json::parse(R"({"size_bytes":60000000})")), 60'000'000);
        QCOMPARE(sizeBytesOf(json::parse(R"({"size_bytes":null})")), 0);
        QCOMPARE(sizeBytesOf(json::parse(R"({})")), 0);
        QVERIFY(isUploading(json::parse(R"({"status":"uploading"})")));
        QVERIFY(!isUploading(json::parse(R"({"status":"ready"})")));
        QVERIFY(!isConverted(json::parse(R"({"original_mime":null})")));
        QVERIFY(isConverted(json::parse(R"({"original_mime":"text/plain"})")));
    }

    void singleArchiveBudget()
    {
        // The budget adds up file sizes and throws once the total passes the limit. 100,000,000
        // and then the remainder reach singleArchiveLimit exactly; one more byte is refused.
        SizeBudget budget;
        budget.add(100'000'000);
        budget.add(singleArchiveLimit - 100'000'000); // exactly the limit passes
        QCOMPARE(budget.total(), singleArchiveLimit);
        QCOMPARE(failureOf([&] { budget.add(1); }), ApiFailure(QStringLiteral("export_too_large"), 0));
    }

    void singleArchiveCountsEveryFileAgainstItsLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("tooLarge");
        // Two files of 600 bytes make 1,200: a limit of 1,199 refuses them and 1,200 does not. The
        // photo's single byte raises the sum to 1,201. As metadata.json is written in the passing
        // row too, its bytes do not count.
        QTest::newRow("files over the limit") << qint64(1199) << false << true;
        QTest::newRow("files at the limit") << qint64(1200) << false << false;
        QTest::newRow("photo over the limit") << qint64(1200) << true << true;
    }

    void singleArchiveCountsEveryFileAgainstItsLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, photo);
        QFETCH(bool, tooLarge);
        auto source = std::make_shared<LocalSource>();
        for (const char *id : {"d2", "d1"}) {
            source->documents.push_back(
                json{{"id", id}, {"status", "ready"}, {"original_name", "Brief.pdf"}, {"size_bytes", 600}});
            source->objects.insert(QStringLiteral("documents/u1/%1/original").arg(QLatin1String(id)),
                                   QByteArray(600, 'x'));
        }
        if (photo)
            source->objects.insert(QStringLiteral("avatars/u1/avatar.jpg"), QByteArray("j"));
        if (tooLarge) {
            QCOMPARE(failureOf([&] { stand_in::await(exportSingleArchive(source, limit)); }),
                     ApiFailure(QStringLiteral("export_too_large"), 0));
        } else {
            const QList<ZipEntryRead> entries =
                readZipArchive(stand_in::await(exportSingleArchive(source, limit)));
            QCOMPARE(entries.size(), 3);
            const json metadata = json::parse(entries.last().bytes.toStdString());
            QVERIFY(metadata["user"]["email"].is_null());
        }
        // The parted form has no overall limit.
        const QList<ExportPart> parts = stand_in::await(collect(source));
        QCOMPARE(parts.size(), 1);
    }

    // The rows' sizes plan the parts (two letters of 3,000 bytes to a part of 6,000); what the
    // files really hold is bounded by the disk and the part's limit against a hostile server, so
    // rows that under-report their files by half still export whole.
    void partsAreCompleteArchivesOnDisk_data()
    {
        QTest::addColumn<int>("missingAt"); // a document whose file fails to arrive, -1 for none
        QTest::addColumn<int>("factor"); // how many times its listed size each file holds
        QTest::addColumn<qint64>("fileLimit");
        QTest::addColumn<int>("expectedParts");
        QTest::newRow("three parts") << -1 << 1 << partFileLimit << 3;
        QTest::newRow("rows under-report their files by half") << -1 << 2 << partFileLimit << 3;
        // Document 3 opens the second part, after 5 and 4 filled the first. Its 50,000 bytes break
        // the limit of 20,000, which the roughly 6,000 bytes of the first part did not, so one
        // part is already finished when the export fails. Zero expected parts stand for that
        // failure.
        QTest::newRow("a file beyond the part's limit, in the second part") << 3 << 1 << qint64(20'000) << 0;
    }

    void partsAreCompleteArchivesOnDisk()
    {
        QFETCH(int, missingAt);
        QFETCH(int, factor);
        QFETCH(qint64, fileLimit);
        QFETCH(int, expectedParts);
        QTemporaryDir folder;
        auto source = std::make_shared<LocalSource>();
        QHash<QString, QByteArray> contents;
        // Pushed from 5 down to 0, so the planned parts are 5 and 4, 3 and 2, 1 and 0, each
        // counted at 3,000 + 3,000 bytes.
        for (int i = 5; i >= 0; --i) {
            const QString id = QStringLiteral("d%1").arg(i);
            source->documents.push_back(
                json{{"id", id.toStdString()},
                     {"status", "ready"},
                     {"original_name", QStringLiteral("Brief %1.pdf").arg(i).toStdString()},
                     {"size_bytes", 3000}});
            // Each file differs in letter and length, so swapped contents would show. The first
            // byte is set to i, which puts a zero byte in front of document 0 and would expose
            // code that treats contents as C strings.
            QByteArray bytes(3000 * factor + i, char('a' + i));
            bytes[0] = char(i);
            contents.insert(QStringLiteral("originals/Brief %1.pdf").arg(i), bytes);
            source->objects.insert(QStringLiteral("documents/u1/%1/original").arg(id),
                                   i == missingAt ? QByteArray(50'000, 'x') : bytes); // over the limit
        }
        source->objects.insert(QStringLiteral("avatars/u1/avatar.jpg"), QByteArray("jpeg"));
        if (expectedParts == 0) {
            QCOMPARE(failureOf([&] { stand_in::await(collect(source, 6000, folder.path(), fileLimit)); }),
                     ApiFailure(QStringLiteral("export_too_large"), 0));
            // The unfinished part's file goes with the failure, the finished one with its part.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
            return;
        }
        QList<ExportPart> parts = stand_in::await(collect(source, 6000, folder.path(), fileLimit));
        QCOMPARE(parts.size(), expectedParts);
        QHash<QString, QByteArray> found;
        for (const ExportPart &part : parts) {
            // With a folder given, the archive is in the part's file and bytes stays empty.
            QVERIFY(part.file);
            QVERIFY(part.bytes.isEmpty());
            QCOMPARE(QFileInfo(part.file->path()).absolutePath(),
                     QFileInfo(folder.path()).absoluteFilePath());
            QFile onDisk(part.file->path());
            QVERIFY(onDisk.open(QIODevice::ReadOnly));
            const QByteArray archive = onDisk.readAll();
            // Complete: the end record closes the file, and libzip's consistency check passes.
            QVERIFY(archive.size() > 22);
            // Without an archive comment the ZIP end record is 22 bytes long, so its signature has
            // to stand exactly there. A comment or cut-off data would move it.
            QCOMPARE(archive.mid(archive.size() - 22, 4), QByteArray("PK\x05\x06"));
            const QList<ZipEntryRead> entries = readZipArchive(archive);
            QVERIFY(!entries.isEmpty());
            for (const ZipEntryRead &entry : entries) {
                QCOMPARE(entry.method, ZIP_CM_STORE);
                found.insert(entry.name, entry.bytes);
            }
        }
        for (auto it = contents.constBegin(); it != contents.constEnd(); ++it)
            QCOMPARE(found.value(it.key()), it.value());
        QCOMPARE(found.value(QStringLiteral("profile/avatar.jpg")), QByteArray("jpeg"));
        QVERIFY(found.contains(QStringLiteral("metadata.json")));

        // Saving moves a part away; the others' files go with their parts.
        const QString saved = folder.path() + QStringLiteral("/saved.zip");
        // moveTo takes the file out of the part's care, so destroying the parts removes the other
        // files but leaves saved.zip.
        QVERIFY(parts[0].file->moveTo(saved));
        parts.clear();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.zip")});
    }

    // Part files that a process left behind when it ended before they were saved (a crash) go at
    // the next export, with its lock; those of a living process, this one's own and other files
    // in the folder stay. The export's own parts carry this process's id.
    void partsLeftBehindGoAtTheNextExport()
    {
        QTemporaryDir folder;
        const auto write = [&folder](const QString &name, const QByteArray &bytes = "PK") {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // A process that has ended, and the lock it left.
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForStarted());
        // Read before waitForFinished, since QProcess reports 0 once the process is over.
        const qint64 endedId = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString endedPart = QStringLiteral("Vorlind-Export-%1-a1B2c3.zip.part").arg(endedId);
        write(endedPart);
        // The lines are laid out as QLockFile writes them: process id, application name, host
        // name. The host matters because a process id says something only on its own machine.
        write(QStringLiteral(".Vorlind-Export-%1.lock").arg(endedId),
              QByteArray::number(endedId) + "\ntrue\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // A part whose name carries no process id has no owner that could still be running, and it
        // goes as well: it is absent from the expected list.
        const QString unowned = QStringLiteral("Vorlind-Export-Zz9Yy8.zip.part");
        write(unowned);
        // A living process's lock (held here under another id) and part.
        QLockFile living(folder.filePath(QStringLiteral(".Vorlind-Export-424242.lock")));
        // The held lock is what marks the part as in use, not the number 424242. The object has to
        // live to the end of the test, as its destructor unlocks and removes the file.
        QVERIFY(living.tryLock(0));
        const QString livingPart = QStringLiteral("Vorlind-Export-424242-q7W8e9.zip.part");
        write(livingPart);
        const QString ownPart =
            QStringLiteral("Vorlind-Export-%1-r4T5y6.zip.part").arg(QCoreApplication::applicationPid());
        write(ownPart);
        const QStringList others{QStringLiteral("Vorlind-Export-2026.zip"), QStringLiteral("notes.part")};
        for (const QString &name : others)
            write(name);

        auto source = std::make_shared<LocalSource>();
        source->documents.push_back(
            json{{"id", "d1"}, {"status", "ready"}, {"original_name", "Brief.pdf"}, {"size_bytes", 10}});
        source->objects.insert(QStringLiteral("documents/u1/d1/original"), QByteArray("%PDF-1.4 x"));
        QList<ExportPart> parts = stand_in::await(collect(source, partBound, folder.path()));
        QCOMPARE(parts.size(), 1);
        const QString made = QFileInfo(parts[0].file->path()).fileName();
        QVERIFY2(made.startsWith(
                     QStringLiteral("Vorlind-Export-%1-").arg(QCoreApplication::applicationPid())),
                 qPrintable(made));

        // Both lists are sorted so that only their contents count. The lock files do not show up
        // in entryList, which on Unix omits names with a leading dot unless asked for hidden ones,
        // and are therefore checked by name below.
        QStringList expected = others + QStringList{livingPart, ownPart, made};
        expected.sort();
        QStringList left = QDir(folder.path()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, expected);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral(".Vorlind-Export-%1.lock").arg(endedId))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral(".Vorlind-Export-424242.lock"))));
    }

    void archiveStoresEntriesUncompressed()
    {
        ExportArchive archive(1'765'000'000);
        const QByteArray text(100'000, 'a'); // would shrink a lot if compressed
        archive.add(QStringLiteral("originals/Brief.pdf"), text);
        archive.add(QStringLiteral("originals/Übersicht (2).txt"), QByteArray("ä"));
        archive.add(QStringLiteral("originals/leer.txt"), QByteArray());
        // A second entry under a used name is refused, and the archive stays usable: names lists
        // it once and finish still writes three entries.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 archive.add(QStringLiteral("originals/Brief.pdf"), QByteArray("x")));
        QCOMPARE(archive.names(), (QStringList{QStringLiteral("originals/Brief.pdf"),
                                               QStringLiteral("originals/Übersicht (2).txt"),
                                               QStringLiteral("originals/leer.txt")}));
        const QByteArray bytes = archive.finish();
        QVERIFY(bytes.size() > text.size());

        const QList<ZipEntryRead> entries = readZipArchive(bytes);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QStringLiteral("originals/Brief.pdf"));
        QCOMPARE(entries[0].bytes, text);
        QCOMPARE(entries[1].name, QStringLiteral("originals/Übersicht (2).txt"));
        QCOMPARE(entries[1].bytes, QByteArray("ä"));
        QCOMPARE(entries[2].bytes, QByteArray());
        for (const ZipEntryRead &entry : entries)
            QCOMPARE(entry.method, ZIP_CM_STORE);
    }
};

QTEST_GUILESS_MAIN(BackendExportPlanTest)
#include "tst_backend_export_plan.moc"
