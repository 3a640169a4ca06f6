/*
 * Builds the ZIP export of an account, either as one archive in memory or as a stream of parts
 * written to disk. Both ways read the four tables page by page through ExportSource, download the
 * documents' files under unique entry names and note the archive paths in the document rows.
 * metadata.json comes after the files because it lists those paths. The parted export fixes names
 * and parts before the first download, the single one names files as they arrive. checkSession
 * runs between the steps, and a lock file per process tells parts in use from leftovers.
 */
#include "services/backend/supabase_export.h"

#include "models/document_columns.h"
#include "services/backend/api_failure.h"
#include "services/backend/supabase_export_archive.h"
#include "platform/json/json_text.h"
#include "services/clean_file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <map>
#include <memory>

#include <stdexcept>

using nlohmann::json;
using ordered = nlohmann::ordered_json;
using json_text::textOf;
using json_text::utf8;

namespace account_export {

ExportSource::~ExportSource() = default;

// --------------------------------------------------------------------------- entry names

QString cleanedEntryName(const QString &proposed, const QString &documentId)
{
    QString name = proposed;
    // Separators would make folders inside the archive: "../x.pdf" becomes ".._x.pdf" here and
    // "_x.pdf" once the leading dots are gone.
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    // Counted after the trimming, so that blanks in front cannot hide leading dots.
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    // Then the rule for every file name from outside: what Windows cannot extract (device names,
    // "<>:\"|?*", trailing dots and blanks) and what misleads (direction overrides, C1 controls,
    // look-alike slashes) goes too.
    return cleanFileName(name, QStringLiteral("document-") + documentId);
}

// The extension keeps its dot: "a.tar.gz" gives "a.tar" and ".gz". A name whose only dot comes
// first, like ".profile", has no extension.
std::pair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// Names are compared in lower case, since some file systems do not tell "Scan.pdf" from
// "scan.pdf": the second one claimed becomes "scan (2).pdf". The set lives as long as the
// EntryNames object, so one object has to serve a whole export.
QString EntryNames::claim(const QString &proposed, const QString &documentId)
{
    const QString name = cleanedEntryName(proposed, documentId);
    if (!used.contains(name.toLower())) {
        used.insert(name.toLower());
        return name;
    }
    const auto [stem, extension] = splitExtension(name);
    // The loop ends because each n gives a new candidate and the set of used names is finite.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
        // The number goes before the extension even when the stem has to give way to it.
        QString shortened = stem;
        // The limit counts UTF-8 bytes, not characters. A surrogate pair is dropped whole, as half
        // of one cannot be encoded.
        while (!shortened.isEmpty() && (shortened + suffix).toUtf8().size() > maxFileNameBytes)
            shortened.chop(shortened.back().isLowSurrogate() && shortened.size() > 1 ? 2 : 1);
        const QString candidate = shortened + suffix;
        if (!used.contains(candidate.toLower())) {
            used.insert(candidate.toLower());
            return candidate;
        }
    }
}

// ---------------------------------------------------------------------- document rows

bool isUploading(const json &row)
{
    // A row without a text status compares unequal and counts as uploaded.
    return textOf(row, "status") == QStringLiteral("uploading");
}

bool isConverted(const json &row)
{
    // The value itself does not matter: a non-null original_mime alone marks a document that has a
    // source file and a PDF version.
    return row.is_object() && row.contains("original_mime") && !row["original_mime"].is_null();
}

QString documentIdOf(const json &row)
{
    if (!row.is_object() || !row.contains("id") || row["id"].is_null())
        return QString();
    // An id that is not text is written as JSON, so the number 7 gives "7".
    const json &id = row["id"];
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump());
}

// Feeds the planning only, so an absent, null or text size counts as 0 instead of failing, and a
// negative one is raised to 0.
qint64 sizeBytesOf(const json &row)
{
    if (!row.is_object() || !row.contains("size_bytes"))
        return 0;
    const json &size = row["size_bytes"];
    if (size.is_number_integer())
        return std::max<qint64>(0, size.get<qint64>());
    if (size.is_number())
        return std::max<qint64>(0, qint64(size.get<double>()));
    return 0;
}

QString proposedFirstName(const json &row)
{
    std::optional<QString> name;
    // In a converted document original_name belongs to the PDF version, see proposedPdfName, so
    // the uploaded file's own name is asked for first.
    if (isConverted(row))
        name = textOf(row, "source_name");
    if (!name)
        name = textOf(row, "original_name");
    if (!name)
        name = textOf(row, "title");
    return name.value_or(documentIdOf(row));
}

QString proposedPdfName(const json &row, const QString &firstEntryName)
{
    if (const std::optional<QString> original = textOf(row, "original_name"))
        return *original;
    // Built from the entry name already claimed, number included: "Brief (2).docx" leads to "Brief
    // (2).pdf".
    const qsizetype dot = firstEntryName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? firstEntryName.left(dot) : firstEntryName) + QStringLiteral(".pdf");
}

// ------------------------------------------------------------------------------ planning

QList<QList<int>> planParts(const QList<qint64> &estimates, qint64 bound)
{
    // Starts with one empty part, so an account without documents still gets a part for its photo
    // and metadata.
    QList<QList<int>> parts{{}};
    qint64 running = 0;
    for (int i = 0; i < estimates.size(); ++i) {
        // Order is kept and no part is filled up later. With a bound of 100, the sizes 40, 50, 30,
        // 120, 10 give the parts {0,1}, {2}, {3}, {4}. The test for an empty part lets a document
        // above the bound have a part to itself without leaving an empty one before it.
        if (running + estimates[i] > bound && !parts.last().isEmpty()) {
            parts.append(QList<int>());
            running = 0;
        }
        parts.last().append(i);
        running += estimates[i];
    }
    return parts;
}

// part counts from 1.
QString partFileName(int part, int partCount)
{
    if (partCount <= 1)
        return QStringLiteral("Vorlind-Export.zip");
    return QStringLiteral("Vorlind-Export-Teil-%1-von-%2.zip").arg(part).arg(partCount);
}

void SizeBudget::add(qint64 bytes)
{
    sum += bytes;
    // A sum equal to the limit still passes; one byte more throws.
    if (sum > limit)
        throw ApiFailure(QString(api_codes::exportTooLarge), 0);
}

// ------------------------------------------------------------------------ the account data

namespace {

// Holds plain pointers and owns nothing, so the texts must outlive each read that uses them.
struct TableRead
{
    const char *name;
    const char *columns;
    const char *orderColumn;
};

const TableRead folderTable{"folders", "id,name,auto_category,created_at", "id"};
// Must stand before documentTable, which points into this string: objects of one source file are
// initialised in the order they are written.
const std::string exportedDocumentColumns = documentColumnList(DocumentColumns::exported);
const TableRead documentTable{"documents", exportedDocumentColumns.c_str(), "id"};
const TableRead explanationTable{"explanations",
                                 "document_id,version,locale,summary,actions,deadline_quotes,model,created_at",
                                 "document_id"};
const TableRead deadlineTable{"document_deadlines",
                              "id,document_id,due_date,label,kind,source,quote,page,remind,done_at,created_at",
                              "id"};

// json sorts the keys of an object, ordered_json keeps them as inserted. The copy goes down
// through each level; kinds not listed, null among them, become null.
ordered toOrdered(const json &value)
{
    switch (value.type()) {
    case json::value_t::object: {
        ordered out = ordered::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = toOrdered(it.value());
        return out;
    }
    case json::value_t::array: {
        ordered out = ordered::array();
        for (const json &item : value)
            out.push_back(toOrdered(item));
        return out;
    }
    case json::value_t::string:
        return value.get<std::string>();
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return value.get<json::number_integer_t>();
    case json::value_t::number_unsigned:
        return value.get<json::number_unsigned_t>();
    case json::value_t::number_float:
        return value.get<double>();
    default:
        return nullptr;
    }
}

// A row as the server sent it: its columns in the order selected.
ordered orderedRow(const json &row, const QStringList &columns)
{
    if (!row.is_object())
        return toOrdered(row);
    ordered out = ordered::object();
    // A selected column that the row lacks is left out, not written as null.
    for (const QString &column : columns) {
        const std::string key = column.toStdString();
        if (row.contains(key))
            out[key] = toOrdered(row[key]);
    }
    // Members the selection did not name follow at the end, so nothing the server sent is lost.
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!out.contains(it.key()))
            out[it.key()] = toOrdered(it.value());
    }
    return out;
}

// documentRows[i] and documents[i] are the same document. The exports rely on the shared index, so
// neither list may be filtered or sorted alone.
struct AccountRows
{
    std::vector<ordered> folders;
    std::vector<json> documentRows; // as read, for the decisions
    std::vector<ordered> documents; // as written, with the archive paths added
    std::vector<ordered> explanations;
    std::vector<ordered> deadlines;
};

// source is held by reference across the awaits, so the caller has to keep it alive; both exports
// do so with their own shared_ptr.
QCoro::Task<std::vector<json>> readTable(ExportSource &source, TableRead read)
{
    std::vector<json> rows;
    const QString table = QString::fromLatin1(read.name);
    const QString columns = QString::fromLatin1(read.columns);
    const QString orderColumn = QString::fromLatin1(read.orderColumn);
    // Paging by offset needs the fixed order that orderColumn asks for; without it a row could
    // show up on two pages or on none.
    for (qint64 offset = 0;; offset += pageSize) {
        const json page = co_await source.readPage(table, columns, orderColumn, offset, pageSize);
        if (!page.is_array())
            throw ApiFailure::genericError(0);
        for (const json &row : page)
            rows.push_back(row);
        // A short page is the last. With a page size of 100, 250 rows come as 100, 100 and 50,
        // while 200 rows take a third, empty page.
        if (page.size() < size_t(pageSize))
            break;
    }
    co_return rows;
}

std::vector<ordered> orderedRows(const std::vector<json> &rows, const char *columns)
{
    // The split does not trim, so the column lists have to be written without blanks after the
    // commas.
    const QStringList list = QString::fromLatin1(columns).split(QLatin1Char(','));
    std::vector<ordered> out;
    out.reserve(rows.size());
    for (const json &row : rows)
        out.push_back(orderedRow(row, list));
    return out;
}

QCoro::Task<AccountRows> readAccountRows(ExportSource &source)
{
    AccountRows rows;
    const std::vector<json> folders = co_await readTable(source, folderTable);
    rows.folders = orderedRows(folders, folderTable.columns);
    rows.documentRows = co_await readTable(source, documentTable);
    rows.documents = orderedRows(rows.documentRows, documentTable.columns);
    // Set for each document beforehand, so one whose file is not exported shows null rather than
    // lacking the member. archive_path_pdf appears only once a PDF version has been added.
    for (ordered &row : rows.documents)
        row["archive_path"] = nullptr;
    const std::vector<json> explanations = co_await readTable(source, explanationTable);
    rows.explanations = orderedRows(explanations, explanationTable.columns);
    const std::vector<json> deadlines = co_await readTable(source, deadlineTable);
    rows.deadlines = orderedRows(deadlines, deadlineTable.columns);
    co_return rows;
}

// partCount only in a parted export of several parts.
QByteArray metadataJson(const ExportSource &source, bool photo, std::optional<int> partCount,
                        const AccountRows &rows)
{
    ordered metadata = ordered::object();
    ordered user = ordered::object();
    user["id"] = utf8(source.userId());
    const std::optional<QString> email = source.email();
    // Both branches need the same type, hence the explicit wrapping of null.
    user["email"] = email ? ordered(utf8(*email)) : ordered(nullptr);
    metadata["user"] = user;
    if (photo) {
        ordered entry = ordered::object();
        entry["archive_path"] = avatarEntry;
        // exportParts puts the photo into the first part, whatever the number of parts.
        if (partCount)
            entry["export_part"] = 1;
        metadata["profile_photo"] = entry;
    } else {
        metadata["profile_photo"] = nullptr;
    }
    if (partCount) {
        ordered exportInfo = ordered::object();
        exportInfo["parts"] = *partCount;
        metadata["export"] = exportInfo;
    }
    metadata["folders"] = rows.folders;
    metadata["documents"] = rows.documents;
    metadata["explanations"] = rows.explanations;
    metadata["deadlines"] = rows.deadlines;
    return QByteArray::fromStdString(metadata.dump());
}

// second is set only when first is, so callers may test first alone.
struct DocumentFiles
{
    std::optional<QByteArray> first;
    std::optional<QByteArray> second; // the PDF version of a converted document
};

// A converted document's PDF version is fetched only when its uploaded file exists. Both files
// together take at most room bytes.
QCoro::Task<DocumentFiles> fetchFiles(ExportSource &source, const json &row, qint64 room)
{
    DocumentFiles files;
    // Nothing is requested for an unfinished upload, and it passes even when no room is left.
    if (isUploading(row))
        co_return files;
    if (room <= 0)
        throw ApiFailure(QString(api_codes::exportTooLarge), 0);
    const QString base = source.userId() + QLatin1Char('/') + documentIdOf(row) + QLatin1Char('/');
    const QString bucket = QStringLiteral("documents");
    // What "original" holds depends on the document: the PDF version of a converted one, otherwise
    // the uploaded file itself, while "source" exists for converted ones only.
    if (isConverted(row)) {
        files.first = co_await source.download(bucket, base + QStringLiteral("source"), room);
        if (files.first) {
            // With room for 10 bytes and a source of 4, the PDF version may take 6.
            const qint64 left = room - files.first->size();
            if (left <= 0)
                throw ApiFailure(QString(api_codes::exportTooLarge), 0);
            files.second = co_await source.download(bucket, base + QStringLiteral("original"), left);
        }
    } else {
        files.first = co_await source.download(bucket, base + QStringLiteral("original"), room);
    }
    co_return files;
}

QString avatarPath(const ExportSource &source)
{
    return source.userId() + QStringLiteral("/avatar.jpg");
}

} // namespace

// --------------------------------------------------------------------------- the exports

QCoro::Task<QByteArray> exportSingleArchive(std::shared_ptr<ExportSource> source, qint64 limit)
{
    AccountRows rows = co_await readAccountRows(*source);
    source->checkSession();
    ExportArchive archive(source->now());
    EntryNames names;
    SizeBudget budget(limit);
    for (size_t i = 0; i < rows.documentRows.size(); ++i) {
        const json &row = rows.documentRows[i];
        source->checkSession();
        // The download itself is capped at what the budget has left, so an oversized file need not
        // be held in memory first.
        DocumentFiles files = co_await fetchFiles(*source, row, limit - budget.total());
        if (!files.first)
            continue;
        // Counts the bytes that arrived, not the row's size_bytes, and does so before the moves
        // below empty the arrays.
        budget.add(files.first->size() + (files.second ? files.second->size() : 0));
        const QString id = documentIdOf(row);
        // Claimed before the PDF name, which may be derived from it.
        const QString first = names.claim(proposedFirstName(row), id);
        archive.add(QStringLiteral("originals/") + first, std::move(*files.first));
        rows.documents[i]["archive_path"] = utf8(QStringLiteral("originals/") + first);
        if (files.second) {
            const QString pdf = names.claim(proposedPdfName(row, first), id);
            archive.add(QStringLiteral("pdf-fassungen/") + pdf, std::move(*files.second));
            rows.documents[i]["archive_path_pdf"] = utf8(QStringLiteral("pdf-fassungen/") + pdf);
        }
    }
    const QString bucket = QStringLiteral("avatars");
    // Asks for at least 1 byte even when the budget is used up: an account without a photo then
    // still passes, and a photo of 1 byte fails in budget.add.
    std::optional<QByteArray> photo =
        co_await source->download(bucket, avatarPath(*source), std::max<qint64>(limit - budget.total(), 1));
    source->checkSession();
    if (photo) {
        budget.add(photo->size());
        archive.add(QString::fromLatin1(avatarEntry), std::move(*photo));
    }
    // Moving the bytes out leaves the optional set, so photo.has_value() still tells whether a
    // photo was added. metadata.json itself is not counted in the budget.
    archive.add(QStringLiteral("metadata.json"),
                metadataJson(*source, photo.has_value(), std::nullopt, rows));
    co_return archive.finish();
}

QString defaultSpoolFolder()
{
    // On disk rather than in a temporary folder that may be memory (tmpfs).
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The system's temporary folder serves only when no cache location is known.
    return cache.isEmpty() ? QDir::tempPath() : cache + QStringLiteral("/export");
}

namespace {

// The leading dot and the .lock ending keep this file out of the pattern by which removeStaleParts
// looks for parts.
QString ownerLockPath(const QString &folder, qint64 processId)
{
    return folder + QStringLiteral("/.Vorlind-Export-%1.lock").arg(processId);
}

// Held for the life of the process once it has written a part into folder: the mark that its
// part files there are not stale.
void holdOwnerLock(const QString &folder)
{
    // Static, because destroying a QLockFile unlocks it: the locks have to last beyond the export
    // that took them. There is one for each folder.
    static std::map<QString, std::unique_ptr<QLockFile>> held;
    std::unique_ptr<QLockFile> &lock = held[folder];
    if (lock && lock->isLocked())
        return;
    lock = std::make_unique<QLockFile>(ownerLockPath(folder, QCoreApplication::applicationPid()));
    // 0 turns off expiry by age, so a long-running export does not lose its lock; a lock whose
    // process has ended still counts as stale.
    lock->setStaleLockTime(0);
    // A lock of an ended process that had this one's id looks like a living one.
    qint64 holder = 0;
    QString host, application;
    if (!lock->tryLock(0) && lock->getLockInfo(&holder, &host, &application)
        && holder == QCoreApplication::applicationPid())
        lock->removeStaleLockFile();
    // The second attempt is made only if the first did not succeed, after the leftover has
    // possibly been removed.
    if (!lock->isLocked() && !lock->tryLock(0))
        throw std::runtime_error("cannot write the export: its folder cannot be locked");
}

// What the next file of a part may take: the part's limit less what it holds, and no more than
// the disk has free.
struct Room
{
    qint64 bytes = 0;
    // Tells which of the two bounds was the smaller, so that failed() can name the cause.
    bool byDisk = false;

    // Called while failure is being handled: a file that did not fit the disk's room tells that
    // the disk is full; any other failure goes on as it was.
    [[noreturn]] void failed(const ApiFailure &failure) const
    {
        if (byDisk && failure.code() == api_codes::exportTooLarge)
            throw std::runtime_error("cannot write the export: the disk is full");
        // Rethrows the exception being handled; outside a catch block this would end the program.
        throw;
    }
};

Room roomFor(const QString &folder, qint64 fileLimit, qint64 partBytes)
{
    Room room{std::max<qint64>(fileLimit - partBytes, 0), false};
    QStorageInfo disk(folder);
    disk.refresh();
    // Room for the archive's own records beside the file.
    const qint64 free = disk.isValid() ? disk.bytesAvailable() - (qint64(1) << 20) : -1;
    // With 70 MiB left in the part and 21 MiB free on the disk, 20 MiB remain beside the reserve,
    // so the disk sets the room and byDisk is true.
    if (free >= 0 && free < room.bytes)
        room = Room{std::max<qint64>(free, 0), true};
    return room;
}

} // namespace

void removeStaleParts(const QString &folder)
{
    // The group captures the process id: "Vorlind-Export-4711-AbCdEf.zip.part" gives 4711,
    // "Vorlind-Export-AbCdEf.zip.part" gives an empty capture.
    static const QRegularExpression partName(
        QStringLiteral("^Vorlind-Export-(?:(\\d+)-)?[^/]*\\.zip\\.part$"));
    const qint64 own = QCoreApplication::applicationPid();
    QDir dir(folder);
    std::map<qint64, bool> gone; // by process id: whether its owner lock could be taken
    for (const QString &name : dir.entryList({QStringLiteral("Vorlind-Export-*.zip.part")}, QDir::Files)) {
        const QRegularExpressionMatch match = partName.match(name);
        if (!match.hasMatch())
            continue;
        // A name without a process id is of a version that held no lock: nobody owns it.
        const qint64 owner = match.captured(1).isEmpty() ? -1 : match.captured(1).toLongLong();
        // This process may still be writing its own parts or have handed them on.
        if (owner == own)
            continue;
        // The lock is tried once for each process, and its answer then holds for all of that
        // process's files.
        if (owner >= 0 && !gone.count(owner)) {
            // Taken only when no living process holds it (a lock of a process that ended is stale).
            QLockFile lock(ownerLockPath(folder, owner));
            lock.setStaleLockTime(0);
            gone[owner] = lock.tryLock(0);
            // Unlocking removes the lock file, which its process left behind.
        }
        // The order matters: the first test keeps -1 from being entered into the map.
        if (owner < 0 || gone[owner])
            dir.remove(name);
    }
}

// The parameters are taken by value because the generator runs on long after the call has
// returned.
QCoro::AsyncGenerator<ExportPart> exportParts(std::shared_ptr<ExportSource> source, qint64 bound,
                                              QString spoolFolder, qint64 fileLimit)
{
    AccountRows rows = co_await readAccountRows(*source);
    source->checkSession();

    // Names are fixed before anything is downloaded, so that a part's size can be planned.
    struct Planned
    {
        // Index into documentRows and documents, which differs from the index in planned as soon
        // as an unfinished upload was skipped.
        size_t row;
        QString first;
        std::optional<QString> pdf;
    };
    std::vector<Planned> planned;
    QList<qint64> estimates;
    EntryNames names;
    for (size_t i = 0; i < rows.documentRows.size(); ++i) {
        const json &row = rows.documentRows[i];
        if (isUploading(row))
            continue;
        const QString id = documentIdOf(row);
        // A name stays claimed even if its file turns out to be missing later, so a following
        // namesake still gets " (2)".
        Planned plan{i, names.claim(proposedFirstName(row), id), std::nullopt};
        if (isConverted(row))
            plan.pdf = names.claim(proposedPdfName(row, plan.first), id);
        // The row records one size for two files, so a converted document of 5 MiB is planned as
        // 10. This only divides the documents; fileLimit bounds what is really written.
        estimates.append(sizeBytesOf(row) * (plan.pdf ? 2 : 1));
        planned.push_back(plan);
    }
    const QList<QList<int>> parts = planParts(estimates, bound);
    const int partCount = int(parts.size());
    const bool several = partCount > 1;

    // Carried from the first part to the last, where metadata.json reports it.
    bool photoWritten = false;
    const QString folder = spoolFolder.isEmpty() ? defaultSpoolFolder() : spoolFolder;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot write the export: its folder cannot be made");
    removeStaleParts(folder);
    // Must be held before the first spool file exists: another process that sweeps the folder
    // deletes the parts of each process whose lock it can take.
    holdOwnerLock(folder);
    // QTemporaryFile replaces the X run with random characters. The process id stands where
    // removeStaleParts reads it.
    const QString spoolName =
        QStringLiteral("/Vorlind-Export-%1-XXXXXX.zip.part").arg(QCoreApplication::applicationPid());
    for (int p = 0; p < partCount; ++p) {
        // Declared outside the block, so that the spool file and the archive writer are gone
        // before the part is handed out.
        std::optional<ExportPart> part;
        {
            // Each entry goes into the part's file as it arrives; the part is never in memory.
            QTemporaryFile spool(folder + spoolName);
            // The file has to outlast this QTemporaryFile, as the part refers to it through
            // ExportPartFile.
            spool.setAutoRemove(false);
            if (!spool.open())
                throw std::runtime_error("cannot write the export: " + spool.errorString().toStdString());
            auto file = std::make_shared<ExportPartFile>(spool.fileName());
            ExportArchive archive(source->now(), &spool);
            qint64 partBytes = 0;
            if (p == 0) {
                const QString bucket = QStringLiteral("avatars");
                const Room room = roomFor(folder, fileLimit, partBytes);
                std::optional<QByteArray> photo;
                try {
                    photo = co_await source->download(bucket, avatarPath(*source), room.bytes);
                } catch (const ApiFailure &failure) {
                    // Does not return, so photo is used below only after a download that
                    // succeeded.
                    room.failed(failure);
                }
                source->checkSession();
                if (photo) {
                    partBytes += photo->size();
                    archive.add(QString::fromLatin1(avatarEntry), std::move(*photo));
                    photoWritten = true;
                }
            }
            for (const int index : parts[p]) {
                const Planned &plan = planned[size_t(index)];
                source->checkSession();
                // Worked out anew for each document, since both the part and the disk fill up
                // meanwhile.
                const Room room = roomFor(folder, fileLimit, partBytes);
                DocumentFiles files;
                try {
                    files = co_await fetchFiles(*source, rows.documentRows[plan.row], room.bytes);
                } catch (const ApiFailure &failure) {
                    room.failed(failure);
                }
                if (!files.first)
                    continue;
                // Taken before the moves, which empty the arrays.
                partBytes += files.first->size() + (files.second ? files.second->size() : 0);
                ordered &out = rows.documents[plan.row];
                archive.add(QStringLiteral("originals/") + plan.first, std::move(*files.first));
                out["archive_path"] = utf8(QStringLiteral("originals/") + plan.first);
                // The PDF goes in only under a name planned beforehand, as none is claimed at this
                // stage.
                if (files.second && plan.pdf) {
                    archive.add(QStringLiteral("pdf-fassungen/") + *plan.pdf, std::move(*files.second));
                    out["archive_path_pdf"] = utf8(QStringLiteral("pdf-fassungen/") + *plan.pdf);
                }
                if (several)
                    out["export_part"] = p + 1;
            }
            // Only in the last part are the paths and part numbers of all documents known. With a
            // single part it is also the first and holds everything.
            if (p == partCount - 1)
                archive.add(QStringLiteral("metadata.json"),
                            metadataJson(*source, photoWritten,
                                         several ? std::optional<int>(partCount) : std::nullopt, rows));
            if (several) {
                ordered files = ordered::array();
                // Read before teil.json is added, so the list does not name teil.json itself; in
                // the last part it follows metadata.json.
                for (const QString &name : archive.names())
                    files.push_back(utf8(name));
                ordered teil = ordered::object();
                teil["part"] = p + 1;
                teil["of"] = partCount;
                teil["files"] = files;
                archive.add(QStringLiteral("teil.json"), QByteArray::fromStdString(teil.dump()));
            }
            // Has to come before the flush, so that what finishing writes reaches the disk too.
            archive.finish();
            // Buffered writes may fail only here, for example on a full disk, and the part must
            // not be handed out then.
            if (!spool.flush())
                throw std::runtime_error("cannot write the export: " + spool.errorString().toStdString());
            spool.close();
            // The byte array stays empty because the content lies in the file.
            part = ExportPart{QByteArray(), partCount, partFileName(p + 1, partCount), std::move(file)};
        }
        // Waits here until the next part is asked for, so the downloads of the next part do not
        // start before that.
        co_yield *part;
    }
}

} // namespace account_export
