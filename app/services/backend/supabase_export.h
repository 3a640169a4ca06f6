#pragma once

#include "services/backend/backend_results.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <vector>

// The account export: every document's files, the profile photo and the account's rows as ZIP
// archives, either one archive or a stream of parts of bounded size.
namespace account_export {

inline constexpr qint64 singleArchiveLimit = 134'217'728; // bytes of files in one archive
inline constexpr qint64 partBound = 94'371'840; // estimated bytes of files per part
// A part's files are written to disk as they arrive, so the rows' sizes, which only plan the
// parts, do not bound them: the free space of the disk does, and this limit against a server
// that sends without end (each file is held in memory once while it arrives).
inline constexpr qint64 partFileLimit = qint64(1) << 30;
inline constexpr int pageSize = 200;

// The entry name of the profile photo.
inline constexpr const char *avatarEntry = "profile/avatar.jpg";

// Turns a file name from the server into an entry name that stays inside the archive's root:
// slashes, backslashes and control characters become "_", the result is trimmed, leading dots
// go, and then cleanFileName applies; an empty result becomes "document-" and the identifier.
QString cleanedEntryName(const QString &proposed, const QString &documentId);

// Stem and extension (with its dot); a name without a dot, or whose only dot leads, has none.
std::pair<QString, QString> splitExtension(const QString &name);

// The names used in one export, compared in lower case; originals and PDF versions share them.
class EntryNames
{
public:
    // The cleaned name, made unique with " (2)", " (3)", … before the extension.
    QString claim(const QString &proposed, const QString &documentId);

private:
    QSet<QString> used;
};

// What a document row tells about its files.
bool isUploading(const nlohmann::json &row);
bool isConverted(const nlohmann::json &row); // "original_mime" is present
QString documentIdOf(const nlohmann::json &row);
qint64 sizeBytesOf(const nlohmann::json &row); // 0 when absent
QString proposedFirstName(const nlohmann::json &row);
// "original_name", else the first file's entry name with ".pdf" in place of its extension.
QString proposedPdfName(const nlohmann::json &row, const QString &firstEntryName);

// The parts of a parted export: for each part, the indexes into estimates that it holds. A new
// part begins when the current one is not empty and would exceed bound; there is always one.
QList<QList<int>> planParts(const QList<qint64> &estimates, qint64 bound = partBound);
// "Vorlind-Export.zip" for a single part, else "Vorlind-Export-Teil-<n>-von-<count>.zip".
QString partFileName(int part, int partCount);

// The running total of file bytes in the single archive; "export_too_large", 0 beyond limit.
class SizeBudget
{
public:
    explicit SizeBudget(qint64 limit = singleArchiveLimit) : limit(limit) {}
    void add(qint64 bytes);
    qint64 total() const { return sum; }

private:
    qint64 limit;
    qint64 sum = 0;
};

// Where an export reads from. The backend's source goes to its tables and storage buckets under
// the session the export started with.
class ExportSource
{
public:
    virtual ~ExportSource();
    virtual QString userId() const = 0;
    virtual std::optional<QString> email() const = 0;
    // One page of a table, ordered descending by orderColumn with nulls last.
    virtual QCoro::Task<nlohmann::json> readPage(QString table, QString columns, QString orderColumn,
                                                 qint64 offset, qint64 limit) = 0;
    // A stored object, or none when storage has no such object. An object longer than maxBytes
    // fails with "export_too_large" while it arrives, so that a lying row cannot fill memory.
    virtual QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path,
                                                            qint64 maxBytes) = 0;
    // Throws ApiFailure "unauthorized" when the session is no longer the one the export began in.
    virtual void checkSession() = 0;
    // Seconds since the epoch, the time stamp of the entries.
    virtual qint64 now() const = 0;
};

// The single archive; "export_too_large", 0 when the files exceed limit.
QCoro::Task<QByteArray> exportSingleArchive(std::shared_ptr<ExportSource> source,
                                            qint64 limit = singleArchiveLimit);

// The parts, one archive at a time; a part is built only when the listener asks for it, written
// into a file of its own in spoolFolder (defaultSpoolFolder() when empty) that the part carries.
// The files of one part take at most fileLimit bytes ("export_too_large", 0 beyond it) and what
// the disk has room for. Failures end the stream with the source's own failures, or
// std::runtime_error when the archive cannot be written (also when the disk is full).
QCoro::AsyncGenerator<ExportPart> exportParts(std::shared_ptr<ExportSource> source, qint64 bound = partBound,
                                              QString spoolFolder = QString(),
                                              qint64 fileLimit = partFileLimit);
// The cache folder's "export" folder, else the temporary folder.
QString defaultSpoolFolder();

// Removes the part files in folder that no running export owns: those a process left behind when
// it ended before its parts were saved or dropped (a crash). Each process's part files carry its
// id and a lock that it holds while it lives; other files are left alone. Runs before every
// export.
void removeStaleParts(const QString &folder);

} // namespace account_export
