/*
 * Keeps each owner's drafts as encrypted files, one per draft, with an optional sealed upload
 * record beside each. A public operation checks its input, copies the settings, waits for its turn
 * in the process and runs its body under guarded, where storeFailure turns errors into the store's
 * codes. A body takes the file lock on a worker thread and, where it needs them, scans the owner's
 * files and fetches the owner's key before its file work. Turn and file lock are both held until
 * the operation ends, so what the scan found stays true while it is acted on.
 */
#include "services/drafts/platform_draft_store.h"

#include "platform/async/async_mutex.h"
#include "platform/async/guarded.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/secure_random.h"
#include "models/file_formats.h"
#include "services/drafts/draft_file_lock.h"
#include "platform/json/json_text.h"
#include "platform/secure_store/secure_store.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace {

using platform::crypto::AesGcm;

const QString storeFolderName = QStringLiteral("offline-drafts-v1");
const QString lockFileName = QStringLiteral(".lock");
const QString draftSuffix = QStringLiteral(".draft");
const QString recordSuffix = QStringLiteral(".upload");
const QString temporarySuffix = QStringLiteral(".tmp");
// Part of the name under which each owner's key is stored: with another prefix the existing keys
// are no longer found, and the drafts sealed with them cannot be opened.
const QString keyPrefix = QStringLiteral("ovra.offline-drafts.v1.");
// Authenticated with each file but not stored in it, so a changed prefix makes the existing files
// fail to open.
const QByteArray aadPrefix = QByteArrayLiteral("ovra/offline-drafts/v1/");

constexpr qsizetype lengthFieldBytes = 4;
constexpr qsizetype sealOverhead = AesGcm::nonceBytes + AesGcm::tagBytes; // 28
// 28 + 4 + 1 = 33 bytes: nonce and tag, the header's length field and at least one more byte.
// Checking this first guarantees readDraftFile a whole nonce and a whole tag.
constexpr qint64 minDraftFileBytes = sealOverhead + lengthFieldBytes + 1;
// Also bounds the buffer that readDraftFile allocates from the size found on disk.
constexpr qint64 maxDraftFileBytes =
    PlatformDraftStore::maxFileBytes + PlatformDraftStore::maxHeaderBytes + lengthFieldBytes + sealOverhead;
// 1 MiB, the piece size for both encrypting and reading.
constexpr qsizetype ioChunkBytes = 1 << 20;

[[noreturn]] void fail(const char *code)
{
    throw DraftStoreException(QString::fromLatin1(code));
}

const QRegularExpression &idPattern()
{
    // Lower case only, as newDraftId's toHex() writes it; an upper-case name is not taken for a
    // draft.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern;
}

bool isDraftId(const QString &text)
{
    // Ids handed in by callers pass this test before a file is opened or deleted under them, so
    // text with a path separator cannot lead out of the owner's folder.
    return idPattern().match(text).hasMatch();
}

// SHA-256 of the owner in unpadded URL-safe base64: 43 characters, safe as a folder name.
QString ownerFolderName(const QString &owner)
{
    // The digest has 32 bytes, hence 44 base64 characters of which the last is padding. The same
    // name also goes into the associated data and the name of the key, so changing it cuts an
    // owner off from folder, key and contents alike.
    const QByteArray digest = QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray associatedData(const QString &folderName, const QString &id)
{
    // Ties a file to its owner and id: moved into another owner's folder or renamed to another id,
    // it no longer passes authentication.
    return aadPrefix + folderName.toLatin1() + '/' + id.toLatin1();
}

// Distinct from the draft's, so neither file passes for the other.
QByteArray recordAssociatedData(const QString &folderName, const QString &id)
{
    return associatedData(folderName, id) + "/upload";
}

// ---- One operation at a time inside the process, in call order --------------------------------

AsyncMutex &operationTurns()
{
    // One mutex for all stores of the process. Waiting here suspends a coroutine, while waiting
    // for the file lock blocks a pool thread; enough blocked waiters could leave the lock's holder
    // no thread for its next step.
    static AsyncMutex turns;
    return turns;
}

// ---- Blocking work on a worker thread ------------------------------------------------------

template<typename R>
struct WorkOutcome
{
    // There is no optional of void, so work without a result carries an empty monostate and only
    // the error counts.
    std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>> value;
    std::exception_ptr error;
};

// Set once the store's owner has ended (shared by the copies of the store).
using Ended = std::shared_ptr<const std::atomic<bool>>;

// A step of an ended store does not start: what is left of its work after the owner went must
// not create its folders again, perhaps after they were removed with the owner.
template<typename F>
QCoro::Task<std::invoke_result_t<F &>> onWorker(Ended ended, F work)
{
    using R = std::invoke_result_t<F &>;
    // Tested once per step: a step already running completes, and an operation of several steps
    // fails at its next one.
    if (ended->load())
        fail("storage_unavailable");
    // The work is moved into the task and owns what it uses, so it does not lean on the frame of
    // the waiting coroutine.
    QFuture<WorkOutcome<R>> future = QtConcurrent::run([work = std::move(work)]() mutable {
        WorkOutcome<R> result;
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                result.value.emplace(work());
        } catch (...) {
            // Carried as a value because QtConcurrent would wrap a foreign exception in its own
            // type, and storeFailure chooses the code by type.
            result.error = std::current_exception();
        }
        return result;
    });
    WorkOutcome<R> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

// ---- Files -----------------------------------------------------------------------------------

struct Paths
{
    // The layout is base/offline-drafts-v1/ with the .lock file and one folder per owner, which
    // holds the .draft and .upload files.
    QString store;
    QString lockFile;
    QString folderName;
    QString ownerFolder;

    // Members are initialised in the order of their declaration: lockFile needs store, and
    // ownerFolder needs store and folderName, so the fields must not be reordered.
    Paths(const QString &base, const QString &owner)
        : store(QDir(base).filePath(storeFolderName)), lockFile(QDir(store).filePath(lockFileName)),
          folderName(ownerFolderName(owner)), ownerFolder(QDir(store).filePath(folderName))
    {
    }

    QString draftFile(const QString &id) const { return QDir(ownerFolder).filePath(id + draftSuffix); }
    QString recordFile(const QString &id) const { return QDir(ownerFolder).filePath(id + recordSuffix); }
};

// Drafts are the user's letters: only the user may list or read them, whatever the umask.
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                             | QFile::WriteUser;

// Missing parents get default rights, only the last folder is restricted. A failed mkdir is
// accepted if the folder exists by then, as another process may have just made it. The permission
// masks list the User flags beside the Owner ones because Qt reports both for one's own folder;
// otherwise the check for wider rights would find some every time.
void makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (!QDir().mkpath(info.absolutePath())
            || (!QDir().mkdir(path, ownerOnlyFolder) && !QFileInfo(path).isDir()))
            throw std::runtime_error("cannot create " + path.toStdString());
    }
    // Folders left by earlier versions with wider rights are narrowed.
    if ((QFile::permissions(path) & ~ownerOnlyFolder) != 0)
        QFile::setPermissions(path, ownerOnlyFolder);
}

struct DraftFiles
{
    // Only files with a valid id are counted, at their encrypted size; upload records do not count
    // towards the owner's limit.
    QStringList ids;
    qint64 totalBytes = 0;
};

// The draft files of an owner folder; leftovers of interrupted saves are deleted on the way.
DraftFiles scanOwnerFolder(const QString &folder)
{
    DraftFiles found;
    const QFileInfo folderInfo(folder);
    // An owner who has saved nothing has no folder yet; that is an empty result, not an error.
    if (!folderInfo.isDir())
        return found;
    // The caller must hold the file lock: without it, the cleanup below could delete the temporary
    // file another process is just writing. Links are left out of the listing.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    QStringList records;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(draftSuffix)) {
            const QString id = name.chopped(draftSuffix.size());
            if (isDraftId(id)) {
                found.ids.append(id);
                found.totalBytes += entry.size();
            }
        } else if (name.endsWith(recordSuffix) && isDraftId(name.chopped(recordSuffix.size()))) {
            // Only collected here, since the matching draft may come later in the listing.
            records.append(name.chopped(recordSuffix.size()));
        } else if (name.endsWith(draftSuffix + temporarySuffix)
                   || name.endsWith(recordSuffix + temporarySuffix)) {
            // "<id>.draft.tmp" loses ".tmp", then everything from its last dot, which leaves the
            // id; "<id>.upload.tmp" works the same way. Files with other stems are left alone.
            const QString stem = name.chopped(temporarySuffix.size());
            const QString id = stem.left(stem.lastIndexOf(QLatin1Char('.')));
            if (isDraftId(id) && !QFile::remove(entry.filePath()))
                throw std::runtime_error("cannot delete " + entry.filePath().toStdString());
        }
    }
    // A record whose draft is gone (removed by a run that stopped in between) is of no use.
    for (const QString &id : records) {
        // A failed delete is ignored, since the next scan tries again and readers ask for the
        // draft first.
        if (!found.ids.contains(id))
            QFile::remove(QDir(folder).filePath(id + recordSuffix));
    }
    return found;
}

struct Locked
{
    // Shared because DraftFileLock can be neither copied nor moved, yet the result has to pass
    // through a future. The lock goes with the last copy, so an operation keeps its Locked until
    // it ends, even where it reads only the files or nothing of it.
    std::shared_ptr<DraftFileLock> lock;
    DraftFiles files;
};

// Creates the store folder, waits for the lock across processes and looks at the owner's files.
QCoro::Task<Locked> lockAndScan(Ended ended, const Paths &paths, bool scan)
{
    // This function is no coroutine: paths is copied into the work before it returns, so the
    // reference need not outlive the call.
    return onWorker(std::move(ended), [paths, scan] {
        // The order matters: the lock file needs its folder, and the scan needs the lock.
        makeFolder(paths.store);
        Locked locked{std::make_shared<DraftFileLock>(paths.lockFile), {}};
        if (scan)
            locked.files = scanOwnerFolder(paths.ownerFolder);
        return locked;
    });
}

void writeFully(QFile &file, const char *data, qint64 size)
{
    // A write may take fewer bytes than offered. Zero counts as failure too, or the loop would
    // never end.
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
        data += written;
        size -= written;
    }
}

// Writes a file whole under "<finalPath>.tmp", pushes it to the disk and renames it over
// finalPath, then pushes the folder: after a power loss the file is whole or the one before it.
// A write that fails leaves no temporary file behind.
void writeThenRename(const QString &folder, const QString &finalPath, QIODevice::OpenModeFlag creation,
                     const std::function<void(QFile &)> &writeContent,
                     const std::function<void(const QString &)> &beforeRename,
                     const std::function<void(QFile &)> &syncFile)
{
    // In the same folder as the target, so that the rename stays within one file system.
    const QString temporaryPath = finalPath + temporarySuffix;
    QFile out(temporaryPath);
    try {
        // With NewOnly an existing temporary file is an error; with Truncate it is overwritten.
        if (!out.open(QIODevice::WriteOnly | creation, ownerOnlyFile))
            throw std::runtime_error("cannot create " + temporaryPath.toStdString());
        writeContent(out);
        // The contents must be on the disk before the new name is, or a power loss could leave the
        // final name on an incomplete file.
        syncFile(out);
        // Windows does not rename a file that is still open this way.
        out.close();

        if (beforeRename)
            beforeRename(temporaryPath);
        // A plain rename: atomic, and never Qt's copying fallback.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(temporaryPath.toStdU16String()),
                                std::filesystem::path(finalPath.toStdU16String()), error);
        if (error)
            throw std::runtime_error("cannot rename " + temporaryPath.toStdString() + ": " + error.message());
    } catch (...) {
        // Closed first for the same reason: on Windows an open file cannot be deleted. Closing
        // twice does no harm.
        out.close();
        QFile::remove(temporaryPath);
        throw;
    }
    syncFolderToDisk(folder);
}

// nonce, ciphertext of (length, header, bytes), tag, as "<id>.draft"; a new id's file is new.
void writeDraftFile(const Paths &paths, const QString &id, const QByteArray &key, const QByteArray &header,
                    const QByteArray &bytes, const std::function<void(const QString &)> &beforeRename,
                    const std::function<void(QFile &)> &syncFile)
{
    // The first draft of an owner creates the folder; records need no such step, as they are
    // written only beside an existing draft.
    makeFolder(paths.ownerFolder);
    const auto writeContent = [&](QFile &out) {
        // All files of an owner share one key, and GCM loses both secrecy and authenticity if a
        // nonce repeats under a key, so each write draws a new one.
        const QByteArray nonce = platform::crypto::secureRandomBytes(AesGcm::nonceBytes);
        platform::crypto::AesGcmEncryptor encryptor(key, nonce, associatedData(paths.folderName, id));
        writeFully(out, nonce.constData(), nonce.size());

        // One buffer serves all pieces, so the ciphertext is never held in memory as a whole.
        QByteArray chunk(ioChunkBytes, Qt::Uninitialized);
        auto seal = [&](QByteArrayView plain) {
            // 2.5 MiB, for example, go out as pieces of 1, 1 and 0.5 MiB; an empty view writes
            // nothing.
            for (qsizetype at = 0; at < plain.size(); at += ioChunkBytes) {
                const QByteArrayView piece = plain.sliced(at, std::min(ioChunkBytes, plain.size() - at));
                encryptor.update(piece, chunk.data());
                writeFully(out, chunk.constData(), piece.size());
            }
        };
        char length[lengthFieldBytes];
        // Big-endian on every machine: a header of 80 bytes gives 00 00 00 50.
        qToBigEndian<quint32>(quint32(header.size()), length);
        seal(QByteArrayView(length, lengthFieldBytes));
        seal(header);
        seal(bytes);
        // The tag covers everything sealed before it, so it can only come last.
        const QByteArray tag = encryptor.finish();
        writeFully(out, tag.constData(), tag.size());
    };
    writeThenRename(paths.ownerFolder, paths.draftFile(id), QIODevice::NewOnly, writeContent, beforeRename,
                    syncFile);
}

// nonce, ciphertext, tag of a small record, as "<id>.upload" in place of the one before.
void writeRecordFile(const Paths &paths, const QString &id, const QByteArray &key, const QByteArray &record,
                     const std::function<void(const QString &)> &beforeRename,
                     const std::function<void(QFile &)> &syncFile)
{
    const auto writeContent = [&](QFile &out) {
        const QByteArray nonce = platform::crypto::secureRandomBytes(AesGcm::nonceBytes);
        // A record is small enough to be sealed in one call, with the tag at the end of the
        // result.
        const QByteArray sealed =
            nonce + AesGcm::seal(key, nonce, recordAssociatedData(paths.folderName, id), record);
        writeFully(out, sealed.constData(), sealed.size());
    };
    writeThenRename(paths.ownerFolder, paths.recordFile(id), QIODevice::Truncate, writeContent, beforeRename,
                    syncFile);
}

// None means only that there is no record; a damaged one throws, so that the caller can tell the
// two apart.
std::optional<QByteArray> readRecordFile(const Paths &paths, const QString &id, const QByteArray &key)
{
    QFile in(paths.recordFile(id));
    if (!in.exists())
        return std::nullopt;
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + in.fileName().toStdString());
    // Bounded before and while reading: a file that grew after its size was taken is not read
    // past the bound either.
    constexpr qint64 maxRecordFileBytes = sealOverhead + PlatformDraftStore::maxUploadRecordBytes;
    const qint64 size = in.size();
    if (size < sealOverhead || size > maxRecordFileBytes)
        fail("draft_unreadable");
    // Asks for one byte more than allowed, so that a file beyond the bound shows itself.
    const QByteArray sealed = in.read(maxRecordFileBytes + 1);
    if (sealed.size() > maxRecordFileBytes)
        fail("draft_unreadable");
    // Fewer or more bytes than the size taken before is a reading problem and ends as
    // "storage_unavailable", not as a damaged record.
    if (sealed.size() != size)
        throw std::runtime_error("cannot read " + in.fileName().toStdString());
    std::optional<QByteArray> record = AesGcm::open(key, QByteArrayView(sealed).first(AesGcm::nonceBytes),
                                                    recordAssociatedData(paths.folderName, id),
                                                    QByteArrayView(sealed).sliced(AesGcm::nonceBytes));
    if (!record)
        fail("draft_unreadable");
    return record;
}

// The header is sealed together with the bytes, so the file's name and type cannot be read from
// the disk without the key.
QByteArray encodeHeader(const CapturedFile &file, Instant createdAt)
{
    nlohmann::ordered_json header;
    header["name"] = file.name().toStdString();
    header["mimeType"] = file.mimeType().toStdString();
    header["createdAt"] = createdAt.toIso8601().toStdString();
    return QByteArray::fromStdString(header.dump());
}

LocalDraft readDraftFile(const Paths &paths, const QString &owner, const QString &id, const QByteArray &key)
{
    QFile in(paths.draftFile(id));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + in.fileName().toStdString());
    const qint64 size = in.size();
    // Checked before the allocation below, which trusts this size.
    if (size < minDraftFileBytes || size > maxDraftFileBytes)
        fail("draft_unreadable");

    // One buffer: read and decrypted in place piece by piece while each piece is still in the
    // cache, then cut down to the file's bytes.
    QByteArray buffer(size, Qt::Uninitialized);
    const qsizetype recordLength = size - sealOverhead;
    const qint64 cipherEnd = size - AesGcm::tagBytes;
    std::optional<platform::crypto::AesGcmDecryptor> decryptor;
    // at counts the bytes read so far. A file of 100 bytes with a nonce of 12 and a tag of 16
    // arrives in one read: from is 12, to is 84, and 72 bytes are decrypted where they lie.
    for (qint64 at = 0; at < size;) {
        const qint64 got = in.read(buffer.data() + at, std::min<qint64>(size - at, ioChunkBytes));
        if (got <= 0)
            throw std::runtime_error("cannot read " + in.fileName().toStdString());
        const qint64 from = std::max<qint64>(at, AesGcm::nonceBytes);
        at += got;
        // A short first read may end inside the nonce; decryption starts once the nonce is
        // complete.
        if (!decryptor && at >= AesGcm::nonceBytes)
            decryptor.emplace(key, QByteArrayView(buffer).first(AesGcm::nonceBytes),
                              associatedData(paths.folderName, id));
        // Keeps the tag out of the decryption, even when it is split between two reads.
        const qint64 to = std::min(at, cipherEnd);
        if (decryptor && to > from)
            decryptor->update(QByteArrayView(buffer.constData() + from, to - from), buffer.data() + from);
    }
    in.close();
    // Until this check passes the decrypted bytes are unproven, so nothing in them is interpreted
    // earlier. It fails for a changed file, another key, or a file under another owner or id.
    if (!decryptor->finish(QByteArrayView(buffer).last(AesGcm::tagBytes)))
        fail("draft_unreadable");
    const char *record = buffer.constData() + AesGcm::nonceBytes;

    const quint32 headerLength = qFromBigEndian<quint32>(record);
    // The sum is made in 64 bits and cannot wrap. At least one byte must follow the header: with
    // recordLength 72, a header of 67 is the longest accepted.
    if (headerLength > quint32(PlatformDraftStore::maxHeaderBytes)
        || qint64(headerLength) + lengthFieldBytes >= recordLength)
        fail("draft_unreadable");
    const char *headerStart = record + lengthFieldBytes;
    // Parsing without exceptions: broken JSON gives a discarded value, which is not an object and
    // is refused next.
    const nlohmann::json header =
        nlohmann::json::parse(headerStart, headerStart + headerLength, nullptr, false);
    if (!header.is_object())
        fail("draft_unreadable");
    const auto name = json_text::textOf(header, "name");
    const auto mimeType = json_text::textOf(header, "mimeType");
    const auto createdAtText = json_text::textOf(header, "createdAt");
    if (!name || !mimeType || !createdAtText)
        fail("draft_unreadable");
    const std::optional<Instant> createdAt = Instant::parseIso8601(*createdAtText);
    if (!createdAt)
        fail("draft_unreadable");

    // The 100-byte file with a header of 20: cutting the tag leaves 84, and removing 12 + 4 + 20
    // from the front leaves the 48 bytes of the captured file. The header's pointers are invalid
    // from here on.
    buffer.truncate(size - AesGcm::tagBytes);
    buffer.remove(0, AesGcm::nonceBytes + lengthFieldBytes + headerLength);
    return LocalDraft{id, owner, CapturedFile(std::move(buffer), *name, *mimeType), *createdAt};
}

// ---- The owner's key -------------------------------------------------------------------------

QString keyName(const Paths &paths)
{
    // Named by the hash, so the owner's identifier does not appear in the secure store.
    return keyPrefix + paths.folderName;
}

// The stored key; with mayCreate, a missing one is made and stored. Missing otherwise, or
// malformed: "draft_unreadable".
QCoro::Task<QByteArray> ownerKey(platform::SecureStore &secureStore, const Paths &paths, bool mayCreate)
{
    const QString name = keyName(paths);
    auto reading = secureStore.read(name);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored) {
        // Callers allow creation only while the owner has no drafts. A new key beside existing
        // drafts could not open them and would hide that theirs is lost.
        if (!mayCreate)
            fail("draft_unreadable");
        QByteArray key = AesGcm::generateKey();
        const QString encoded = QString::fromLatin1(key.toBase64());
        // The key is stored before any draft is sealed with it; if storing fails, no draft is left
        // without a key.
        auto written = secureStore.write(name, encoded);
        co_await std::move(written);
        co_return key;
    }
    // Strict decoding: stray characters make the key invalid instead of being skipped, which could
    // yield a different key.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != AesGcm::keyBytes)
        fail("draft_unreadable");
    co_return decoded.decoded;
}

// Store failures that are not ours become "storage_unavailable", those of the secure store
// "secure_store_unavailable" (a machine without a keyring: the person is told what is missing);
// programming errors pass.
[[noreturn]] void storeFailure(std::exception_ptr error)
{
    // Rethrown to choose by type. The handlers run from special to general: std::exception would
    // otherwise also catch the store's own failures, which must keep their code, and the
    // programming errors.
    try {
        std::rethrow_exception(error);
    } catch (const DraftStoreException &) {
        throw;
    } catch (const platform::SecureStoreError &) {
        fail("secure_store_unavailable");
    } catch (const std::logic_error &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        fail("storage_unavailable");
    }
}

} // namespace

// ---- Public ---------------------------------------------------------------------------------

void validateDraftOwner(const QString &owner)
{
    // Counted in UTF-8 bytes, not characters: "é" counts as two.
    const qsizetype bytes = owner.toUtf8().size();
    if (bytes < 1 || bytes > PlatformDraftStore::maxOwnerBytes)
        fail("invalid_owner");
}

QString newDraftId()
{
    // 16 random bytes give the 32 hexadecimal digits that idPattern asks for.
    return QString::fromLatin1(platform::crypto::secureRandomBytes(16).toHex());
}

PlatformDraftStore::PlatformDraftStore(BaseDirectory baseDirectory,
                                       std::shared_ptr<platform::SecureStore> secureStore, Clock clock)
    : storeSettings{std::move(baseDirectory),
                    std::move(secureStore),
                    std::move(clock),
                    {},
                    {},
                    syncFileToDisk}
{
    // An empty clock means the system's time in UTC.
    if (!storeSettings.clock)
        storeSettings.clock = [] { return Instant::fromDateTime(QDateTime::currentDateTimeUtc()); };
}

void PlatformDraftStore::setBeforeRenameHook(std::function<void(const QString &)> hook)
{
    // Called on the worker thread with the temporary path. Operations that have already copied the
    // settings keep the earlier hook.
    storeSettings.beforeRename = std::move(hook);
}

void PlatformDraftStore::end()
{
    // Does not wait: it only keeps further steps from starting.
    storeSettings.ended->store(true);
}

void PlatformDraftStore::setBeforeRemoveHook(std::function<void(const QString &)> hook)
{
    storeSettings.beforeRemove = std::move(hook);
}

void PlatformDraftStore::setFileSync(std::function<void(QFile &)> sync)
{
    // An empty function brings back the real sync, because writeThenRename calls it without a
    // test, unlike the rename hook.
    storeSettings.syncFile = sync ? std::move(sync) : syncFileToDisk;
}

QCoro::Task<LocalDraft> PlatformDraftStore::save(QString owner, CapturedFile file)
{
    validateDraftOwner(owner);
    // Input is checked before the turn is taken, so a bad file is refused without waiting for
    // other operations.
    if (file.bytes().size() > maxFileBytes)
        fail("file_too_large");
    const qsizetype nameBytes = file.name().toUtf8().size();
    if (file.bytes().isEmpty() || nameBytes < 1 || nameBytes > maxNameBytes
        || !FileFormats::uploadMimeTypes().contains(file.mimeType()))
        fail("invalid_file");
    // Copied before the first suspension: the body then works on its own settings, whatever
    // happens to this store during the wait.
    Settings settings = storeSettings;
    // The guard lives until the coroutine ends and so covers the whole body, file lock included.
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body = guarded(saveLocked(std::move(settings), std::move(owner), std::move(file)), storeFailure);
    co_return co_await std::move(body);
}

QCoro::Task<QList<LocalDraft>> PlatformDraftStore::list(QString owner)
{
    validateDraftOwner(owner);
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body = guarded(listLocked(std::move(settings), std::move(owner)), storeFailure);
    co_return co_await std::move(body);
}

QCoro::Task<void> PlatformDraftStore::remove(QString owner, QString id)
{
    validateDraftOwner(owner);
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body = guarded(removeLocked(std::move(settings), std::move(owner), std::move(id)), storeFailure);
    co_await std::move(body);
}

QCoro::Task<void> PlatformDraftStore::clear(QString owner)
{
    validateDraftOwner(owner);
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body = guarded(clearLocked(std::move(settings), std::move(owner)), storeFailure);
    co_await std::move(body);
}

QCoro::Task<void> PlatformDraftStore::saveUploadRecord(QString owner, QString id, QByteArray record)
{
    validateDraftOwner(owner);
    // A caller's mistake rather than a failure of the store, hence no DraftStoreException.
    if (record.isEmpty() || record.size() > maxUploadRecordBytes)
        throw std::invalid_argument("upload record of impossible size");
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body =
        guarded(saveRecordLocked(std::move(settings), std::move(owner), std::move(id), std::move(record)),
                storeFailure);
    co_await std::move(body);
}

QCoro::Task<std::optional<QByteArray>> PlatformDraftStore::uploadRecord(QString owner, QString id)
{
    validateDraftOwner(owner);
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    auto body = guarded(readRecordLocked(std::move(settings), std::move(owner), std::move(id)), storeFailure);
    co_return co_await std::move(body);
}

QCoro::Task<void> PlatformDraftStore::removeUploadRecord(QString owner, QString id)
{
    validateDraftOwner(owner);
    // Under such an id no record can have been written, so there is nothing to remove.
    if (!isDraftId(id))
        co_return;
    Settings settings = storeSettings;
    const AsyncMutex::Guard turn = co_await operationTurns().lock();
    const Paths paths(settings.baseDirectory(), owner);
    // No key is needed to delete, so lock, check and deletion fit into one worker step and the
    // lock can be a plain local.
    auto erase = [paths, id] {
        makeFolder(paths.store);
        const DraftFileLock lock(paths.lockFile);
        const QString path = paths.recordFile(id);
        // A record that is already gone counts as removed.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw std::runtime_error("cannot delete " + path.toStdString());
    };
    auto body = guarded(onWorker(settings.ended, std::move(erase)), storeFailure);
    co_await std::move(body);
}

QCoro::Task<void> PlatformDraftStore::saveRecordLocked(Settings settings, QString owner, QString id,
                                                       QByteArray record)
{
    const Paths paths(settings.baseDirectory(), owner);
    auto locking = lockAndScan(settings.ended, paths, true);
    const Locked locked = co_await std::move(locking);
    // The draft may have been removed while this call waited. Its record is then dropped silently,
    // as the next scan would delete it anyway.
    if (!isDraftId(id) || !locked.files.ids.contains(id))
        co_return;
    auto keying = ownerKey(*settings.secureStore, paths, false);
    const QByteArray key = co_await std::move(keying);
    auto write = [paths, id, key, record, hook = settings.beforeRename, sync = settings.syncFile] {
        writeRecordFile(paths, id, key, record, hook, sync);
    };
    auto writing = onWorker(settings.ended, std::move(write));
    co_await std::move(writing);
}

QCoro::Task<std::optional<QByteArray>> PlatformDraftStore::readRecordLocked(Settings settings, QString owner,
                                                                            QString id)
{
    const Paths paths(settings.baseDirectory(), owner);
    auto locking = lockAndScan(settings.ended, paths, true);
    const Locked locked = co_await std::move(locking);
    // Without a record the secure store is not asked at all, so a missing key matters only when
    // there is something to decrypt.
    if (!isDraftId(id) || !locked.files.ids.contains(id) || !QFileInfo::exists(paths.recordFile(id)))
        co_return std::nullopt;
    auto keying = ownerKey(*settings.secureStore, paths, false);
    const QByteArray key = co_await std::move(keying);
    auto read = [paths, id, key] { return readRecordFile(paths, id, key); };
    auto reading = onWorker(settings.ended, std::move(read));
    std::optional<QByteArray> record = co_await std::move(reading);
    co_return record;
}

QCoro::Task<LocalDraft> PlatformDraftStore::saveLocked(Settings settings, QString owner, CapturedFile file)
{
    const Paths paths(settings.baseDirectory(), owner);
    auto locking = lockAndScan(settings.ended, paths, true);
    const Locked locked = co_await std::move(locking);
    // The count still holds when the file is written, because the lock keeps other processes from
    // adding drafts in between.
    if (locked.files.ids.size() >= maxDraftsPerOwner)
        fail("storage_full");

    const QString id = newDraftId();
    // Drafts are listed by when they were added: saves within one tick of the clock (a batch,
    // or a clock that stands still) get times one microsecond apart, in the order of saving.
    const Instant now = settings.clock();
    // Shared by the copies of the settings and changed only during a turn. If the clock reads T
    // three times, the drafts get T, T + 1 and T + 2 microseconds: lastReading keeps the raw T for
    // comparison, lastGiven the time handed out.
    SaveTimes &times = *settings.saveTimes;
    const Instant createdAt = times.lastReading == now ? times.lastGiven.addMicroseconds(1) : now;
    times.lastReading = now;
    times.lastGiven = createdAt;
    const QByteArray header = encodeHeader(file, createdAt);
    const qint64 recordLength = lengthFieldBytes + header.size() + file.bytes().size();
    // Compares file sizes as they will be on the disk: a header of 100 and a file of 1000 bytes
    // add 4 + 100 + 1000 + 28 = 1132.
    if (locked.files.totalBytes + recordLength + sealOverhead > maxBytesPerOwner)
        fail("storage_full");

    // Only the first draft may bring a new key; a key left from earlier is used again.
    auto keying = ownerKey(*settings.secureStore, paths, locked.files.ids.isEmpty());
    const QByteArray key = co_await std::move(keying);
    auto write = [paths, id, key, header, bytes = file.bytes(), hook = settings.beforeRename,
                  sync = settings.syncFile] { writeDraftFile(paths, id, key, header, bytes, hook, sync); };
    auto writing = onWorker(settings.ended, std::move(write));
    co_await std::move(writing);
    co_return LocalDraft{id, owner, std::move(file), createdAt};
}

QCoro::Task<QList<LocalDraft>> PlatformDraftStore::listLocked(Settings settings, QString owner)
{
    const Paths paths(settings.baseDirectory(), owner);
    auto locking = lockAndScan(settings.ended, paths, true);
    const Locked locked = co_await std::move(locking);
    // Returns before asking for the key, which an owner without drafts need not have.
    if (locked.files.ids.isEmpty())
        co_return QList<LocalDraft>{};

    auto keying = ownerKey(*settings.secureStore, paths, false);
    const QByteArray key = co_await std::move(keying);
    auto read = [paths, owner, key, ids = locked.files.ids] {
        QList<LocalDraft> drafts;
        drafts.reserve(ids.size());
        // One unreadable draft fails the whole list; none is skipped silently.
        for (const QString &id : ids)
            drafts.append(readDraftFile(paths, owner, id, key));
        return drafts;
    };
    auto reading = onWorker(settings.ended, std::move(read));
    QList<LocalDraft> drafts = co_await std::move(reading);
    // Equal times (saved by other processes) in the order of their ids, the same on every run.
    std::sort(drafts.begin(), drafts.end(), [](const LocalDraft &a, const LocalDraft &b) {
        // Newest first.
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id < b.id;
    });
    co_return drafts;
}

QCoro::Task<void> PlatformDraftStore::removeLocked(Settings settings, QString owner, QString id)
{
    const Paths paths(settings.baseDirectory(), owner);
    // No scan and no key: a draft can be removed even when it can no longer be decrypted.
    auto locking = lockAndScan(settings.ended, paths, false);
    const Locked locked = co_await std::move(locking);
    if (!isDraftId(id))
        co_return;
    auto erase = [draft = paths.draftFile(id), record = paths.recordFile(id), id,
                  hook = settings.beforeRemove] {
        if (hook)
            hook(id);
        // The draft goes first. If the run stops in between, a record without a draft remains,
        // which the next scan deletes.
        for (const QString &path : {draft, record}) {
            const QFileInfo info(path);
            // exists() follows links and is false for a dangling one, so links are asked for
            // separately; remove deletes the link, not its target.
            if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
                throw std::runtime_error("cannot delete " + path.toStdString());
        }
    };
    auto erasing = onWorker(settings.ended, std::move(erase));
    co_await std::move(erasing);
}

QCoro::Task<void> PlatformDraftStore::clearLocked(Settings settings, QString owner)
{
    const Paths paths(settings.baseDirectory(), owner);
    auto locking = lockAndScan(settings.ended, paths, false);
    const Locked locked = co_await std::move(locking);
    auto erase = [folder = paths.ownerFolder] {
        // A missing folder is fine, and the key is still removed below. The store folder and its
        // lock file stay.
        if (QFileInfo(folder).isDir() && !QDir(folder).removeRecursively())
            throw std::runtime_error("cannot delete " + folder.toStdString());
    };
    auto erasing = onWorker(settings.ended, std::move(erase));
    co_await std::move(erasing);
    // Only once no draft is left may the key go; a draft without its key is lost.
    const QString name = keyName(paths);
    // The file lock is still held, so no other process can seal a draft with the key about to go.
    // If this step fails, a key without drafts remains, and the next save reuses it.
    auto removing = settings.secureStore->remove(name);
    co_await std::move(removing);
}
