/*
 * Exercises PlatformDraftStore on real files in a temporary folder, with an in-memory secure store
 * in place of the system keyring. The tests cover the encrypted file layout, limits, error codes,
 * clean-up, ordering, locking and what is left after a failed or killed save. Store operations are
 * coroutines, so finish runs an event loop until one is done, and failureOf turns its exception
 * into a code to compare. Fixture joins folder, keys and store, and can also seal hand-made
 * records to test the reader. The program has a second role: started with the child-mode variable
 * set, it saves into the parent's folder as a separate process, with folder, owner and key handed
 * over in the environment.
 */
#include "platform/crypto/aes_gcm.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/drafts/draft_file_lock.h"
#include "services/drafts/platform_draft_store.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <QScopeGuard>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdio>
#include <thread>

using platform::MemorySecureStore;
using platform::crypto::AesGcm;

namespace {

// Environment of the helper mode in which this program runs as a second process.
constexpr char childModeVariable[] = "VORLIND_DRAFT_CHILD_MODE";
// The smallest possible number cannot be mistaken for a position: 0 means the first byte and small
// negative values count from the end.
constexpr qint64 noFlip = std::numeric_limits<qint64>::min();

// Gives the folder name of an owner: 32 hash bytes become 43 characters without padding. The URL
// alphabet has no slash, so whatever the owner string contains, the result is a single path
// component.
QString sha256Folder(const QString &owner)
{
    return QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Fills a buffer with a repeatable pattern, so a test can build the expected bytes again from size
// and seed. With seed 0 byte 1 is 31; with seed 1 byte 0 is 7. The buffer starts uninitialized,
// which is fine because the loop writes each byte.
QByteArray patterned(qsizetype size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through the data pointer: operator[] checks and detaches on every byte, which made filling
    // the 15 MiB files most of this test's time.
    char *out = bytes.data();
    // Without the shifted term the pattern would repeat after 256 bytes and a displaced block
    // could go unnoticed. With it, byte 256 is 1 where byte 0 is 0.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xff);
    return bytes;
}

// The content is just the pattern and not a real PDF; the store is given the type as a string.
// Different seeds keep the drafts of one test apart.
CapturedFile pdf(qsizetype size, int seed = 0, const QString &name = QStringLiteral("Letter.pdf"))
{
    return CapturedFile(patterned(size, seed), name, QStringLiteral("application/pdf"));
}

// Runs the event loop until task is done and hands back its result or its exception.
template<typename T>
T finish(QCoro::Task<T> task)
{
    // A void task has no value to keep, so a bool takes its place in the optional.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    // This wrapper awaits the task on the caller's behalf. An exception cannot travel through the
    // running event loop, so it is stored here and thrown again once the loop has ended.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    // The task may finish during this call, before the loop runs. quit() has no effect on a loop
    // that is not running, so done has to be checked first, or exec would wait for the full time
    // limit.
    auto running = run();
    // Ends the wait after two minutes, so a stuck operation becomes a failed test instead of a
    // hanging program. The loop is the timer's context, so the timer goes when the loop does.
    QTimer::singleShot(120'000, &loop, [&loop] { loop.quit(); });
    if (!done)
        loop.exec();
    if (!done)
        throw std::runtime_error("store operation did not finish");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Returns the code of a DraftStoreException and a null string when the task succeeds, so comparing
// with QString() or "" asserts success. Other exceptions are not caught and end the test as
// unexpected ones.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        finish(std::move(task));
    } catch (const DraftStoreException &e) {
        return e.code();
    }
    return QString();
}

// Everything a test needs for one store. The members depend on their order: the store is built
// from the folder and the keys, and is destroyed before the folder is removed. Tests hold the same
// key object as the store, so they can read, replace or block keys behind its back.
struct Fixture
{
    QTemporaryDir base;
    std::shared_ptr<MemorySecureStore> keys = std::make_shared<MemorySecureStore>();
    // The path is copied into the function that supplies the base folder, so the store does not
    // refer back to the fixture.
    PlatformDraftStore store{[path = base.path()] { return path; }, keys};

    QString storeFolder() const { return base.filePath(QStringLiteral("offline-drafts-v1")); }
    QString ownerFolder(const QString &owner) const { return storeFolder() + '/' + sha256Folder(owner); }
    QString draftPath(const QString &owner, const QString &id) const
    {
        return ownerFolder(owner) + '/' + id + ".draft";
    }
    // The secure store entry uses the same hash as the folder, so the plain owner string appears
    // in neither place.
    QString keyName(const QString &owner) const
    {
        return QStringLiteral("ovra.offline-drafts.v1.") + sha256Folder(owner);
    }
    QByteArray key(const QString &owner) const
    {
        return QByteArray::fromBase64(keys->entries.value(keyName(owner)).toLatin1());
    }
    // Lists the folder directly and not through the store. That matters because listing through
    // the store tidies up, while this shows what is really lying there. Folders are left out.
    QStringList filesOf(const QString &owner) const
    {
        return QDir(ownerFolder(owner)).entryList(QDir::Files, QDir::Name);
    }

    // Saves and waits for the result. A failure arrives as an exception, so tests that expect one
    // call the store through failureOf instead.
    LocalDraft save(const QString &owner, const CapturedFile &file)
    {
        return finish(store.save(owner, file));
    }
    QList<LocalDraft> list(const QString &owner) { return finish(store.list(owner)); }

    // Encrypts record as a draft file of owner under id, the way drafts are laid out on disk.
    void writeRecord(const QString &owner, const QString &id, const QByteArray &record)
    {
        // The nonce may be fixed because the reader takes it from the first 12 bytes of the file.
        // The owner must have saved a draft before: that creates the key used here and the folder
        // the file goes into.
        const QByteArray nonce(12, '\x5a');
        // Owner folder and draft id are authenticated along with the content but not stored in it.
        // A file that turns up under another id or owner therefore fails to open.
        const QByteArray aad =
            "ovra/offline-drafts/v1/" + sha256Folder(owner).toLatin1() + '/' + id.toLatin1();
        QFile out(draftPath(owner, id));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(nonce + AesGcm::seal(key(owner), nonce, aad, record));
    }
    // Seals record as the upload record of the draft id, the way the store lays it out.
    void writeUploadRecord(const QString &owner, const QString &id, const QByteArray &record)
    {
        const QByteArray nonce(12, '\x3c');
        // The ending "/upload" sets records apart from drafts. Key, owner and id are the same for
        // both, so without it a draft file could be opened as an upload record.
        const QByteArray aad =
            "ovra/offline-drafts/v1/" + sha256Folder(owner).toLatin1() + '/' + id.toLatin1() + "/upload";
        QFile out(ownerFolder(owner) + '/' + id + ".upload");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(nonce + AesGcm::seal(key(owner), nonce, aad, record));
    }
};

// Builds the plaintext of a draft: header length in four bytes, most significant first, then
// header and file bytes. A header of 84 bytes gives 00 00 00 54. Tests pass broken headers through
// here to reach the checks behind the decryption.
QByteArray recordOf(const QByteArray &header, const QByteArray &bytes)
{
    char length[4];
    qToBigEndian<quint32>(quint32(header.size()), length);
    // The length is passed with its size, because its leading bytes are usually zero and would
    // otherwise end the string at once.
    return QByteArray(length, 4) + header + bytes;
}

// Changes one bit and leaves the size alone, so the damage can be noticed only by its content. A
// negative offset counts from the end: -1 is the last byte and -17 the one just before the 16-byte
// tag.
void flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray all = file.readAll();
    const qint64 at = offset >= 0 ? offset : all.size() + offset;
    all[at] = char(all[at] ^ 0x40);
    // Reading left the position at the end of the file; without going back, the changed copy would
    // be appended instead of written over the original.
    file.seek(0);
    file.write(all);
}

// Cuts the file or extends it with zero bytes, depending on whether the new size is smaller or
// larger than the old.
void resizeFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.resize(size));
}

// The helper mode: saves into the folder and with the key that the parent handed over.
int runChild(int argc, char **argv)
{
    // finish needs an event loop, and that needs an application object in this process too.
    QCoreApplication app(argc, argv);
    const QString mode = qEnvironmentVariable(childModeVariable);
    const QString base = qEnvironmentVariable("VORLIND_DRAFT_CHILD_BASE");
    const QString owner = qEnvironmentVariable("VORLIND_DRAFT_CHILD_OWNER");
    const int seed = qEnvironmentVariableIntValue("VORLIND_DRAFT_CHILD_SEED");
    // The in-memory store is not shared between processes. The child puts the parent's key into
    // its own copy; without it the store would find drafts with no key and refuse to save with
    // "draft_unreadable".
    auto keys = std::make_shared<MemorySecureStore>();
    keys->entries.insert(qEnvironmentVariable("VORLIND_DRAFT_CHILD_KEY_NAME"),
                         qEnvironmentVariable("VORLIND_DRAFT_CHILD_KEY"));
    PlatformDraftStore store([base] { return base; }, keys);

    if (mode == QLatin1String("stall")) {
        // The hook runs when the temporary file is written and not yet renamed, and it does not
        // return. This holds the save at exactly that point until the parent kills the process.
        store.setBeforeRenameHook([](const QString &) {
            std::fputs("stalled\n", stdout);
            // Output into a pipe is buffered, so without the flush the parent would wait for a
            // line that never leaves this process.
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    }
    const int count =
        mode == QLatin1String("stall") ? 1 : qEnvironmentVariableIntValue("VORLIND_DRAFT_CHILD_COUNT");
    try {
        for (int i = 0; i < count; ++i) {
            // Size, seed and file name are all derived from the seed and the index, so the parent
            // can rebuild the expected content from the name alone. Seed 2 and index 3 give
            // 262,147 bytes with pattern 203, named "child-2-3.pdf".
            const LocalDraft draft =
                finish(store.save(owner, pdf(256 * 1024 + i, seed * 100 + i,
                                             QStringLiteral("child-%1-%2.pdf").arg(seed).arg(i))));
            // The parent reads these lines to learn which drafts must exist, so a line is printed
            // only after its save has finished.
            std::printf("saved %s\n", qPrintable(draft.id));
            std::fflush(stdout);
        }
    } catch (const DraftStoreException &e) {
        std::printf("failed %s\n", e.what());
        return 2;
    }
    return 0;
}

} // namespace

// Each test makes its own Fixture and so starts with an empty folder and no keys. startChild is a
// helper and not a test, which is why it stands above the private slots.
class TestPlatformDraftStore : public QObject
{
    Q_OBJECT

    QProcess *startChild(Fixture &f, const QString &owner, const QString &mode, int seed, int count = 0)
    {
        // The process belongs to the test object and lives until that goes, so callers need not
        // delete it.
        auto *child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childModeVariable, mode);
        env.insert("VORLIND_DRAFT_CHILD_BASE", f.base.path());
        env.insert("VORLIND_DRAFT_CHILD_OWNER", owner);
        env.insert("VORLIND_DRAFT_CHILD_SEED", QString::number(seed));
        env.insert("VORLIND_DRAFT_CHILD_COUNT", QString::number(count));
        env.insert("VORLIND_DRAFT_CHILD_KEY_NAME", f.keyName(owner));
        // The key is copied as it is now. The owner must therefore have saved something before the
        // child starts, or the entry is empty.
        env.insert("VORLIND_DRAFT_CHILD_KEY", f.keys->entries.value(f.keyName(owner)));
        child->setProcessEnvironment(env);
        // Error output goes straight to the parent's. Standard output stays readable, since it
        // carries the lines the parent waits for.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program. The mode variable in its environment makes main branch into
        // runChild instead of running the tests.
        child->start(QCoreApplication::applicationFilePath(), {});
        return child;
    }

private slots:
    // A batch saved while the clock stands still (one tick, or the gallery's virtual time)
    // comes back in the order it was added, newest first, the same on every run: the random
    // ids decided the order before.
    void draftsOfOneTickKeepTheOrderTheyWereAddedIn()
    {
        Fixture f;
        const Instant now = Instant::fromUtc(QDate(2026, 3, 1), 9);
        // The third argument is the store's clock. It returns the same instant on each call, so
        // the time alone cannot order the six drafts.
        PlatformDraftStore store([path = f.base.path()] { return path; }, f.keys, [now] { return now; });
        const QString owner = QStringLiteral("user-7f3a");
        QStringList added;
        // Prepending builds the expected list newest first while the drafts are saved oldest
        // first.
        for (int i = 0; i < 6; ++i)
            added.prepend(finish(store.save(owner, pdf(1000 + i, i))).id);
        QStringList listed;
        for (const LocalDraft &d : finish(store.list(owner)))
            listed << d.id;
        QCOMPARE(listed, added);
        // The first keeps the clock's time; each later one follows by a microsecond.
        const QList<LocalDraft> drafts = finish(store.list(owner));
        QCOMPARE(drafts.last().createdAt, now);
        QVERIFY(drafts.first().createdAt > now);
    }

    void savedDraftsComeBackFromDisk()
    {
        Fixture f;
        // One time for each save, and not in order: the second draft is an hour older than the
        // first. Newest first is therefore c, a, b, which differs from both the order of saving
        // and its reverse.
        QList<Instant> times{Instant::fromUtc(QDate(2026, 3, 1), 9, 0, 0, 250'017),
                             Instant::fromUtc(QDate(2026, 3, 1), 8), Instant::fromUtc(QDate(2026, 3, 2), 7)};
        // Each reading takes a time from the list, and the three saves use it up. Reading the
        // clock twice in a save, or at all while listing, would run into the empty list.
        PlatformDraftStore store([path = f.base.path()] { return path; }, f.keys,
                                 [&times] { return times.takeFirst(); });
        const QString owner = QStringLiteral("user-7f3a");
        const CapturedFile a = pdf(70'000, 1);
        // The length is given because of the zero byte in the middle: 5 + 1 + 5 = 11. Without it
        // the content would end after "hello". The name adds umlauts and a character outside the
        // basic plane.
        const CapturedFile b(QByteArray("hello\0world", 11), QStringLiteral("Notiz für Ämter 📄.txt"),
                             QStringLiteral("text/plain"));
        const CapturedFile c(patterned(1), QStringLiteral("x.png"), QStringLiteral("image/png"));
        const LocalDraft savedA = finish(store.save(owner, a));
        const LocalDraft savedB = finish(store.save(owner, b));
        const LocalDraft savedC = finish(store.save(owner, c));
        QCOMPARE(savedA.file, a);
        QCOMPARE(savedA.owner, owner);
        QCOMPARE(savedB.createdAt, Instant::fromUtc(QDate(2026, 3, 1), 8));

        const QList<LocalDraft> listed = finish(store.list(owner));
        QCOMPARE(listed.size(), 3);
        // Newest first.
        QCOMPARE(listed[0].id, savedC.id);
        QCOMPARE(listed[1].id, savedA.id);
        QCOMPARE(listed[2].id, savedB.id);
        QCOMPARE(listed[1].file, a);
        QCOMPARE(listed[2].file, b);
        QCOMPARE(listed[0].file, c);
        // The time comes back to the microsecond, although the header of a draft saved on a full
        // second shows just three decimals.
        QCOMPARE(listed[1].createdAt, Instant::fromUtc(QDate(2026, 3, 1), 9, 0, 0, 250'017));
        for (const LocalDraft &d : listed) {
            QCOMPARE(d.owner, owner);
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(d.id).hasMatch());
        }
        QVERIFY(savedA.id != savedB.id);

        // The layout on disk: the lock, one folder per owner, one file per draft.
        QVERIFY(QFile::exists(f.storeFolder() + "/.lock"));
        // One folder for one owner, named by the hash, so nothing else was created beside the
        // lock.
        QCOMPARE(QDir(f.storeFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{sha256Folder(owner)});
        QCOMPARE(sha256Folder(owner).size(), 43);
        QStringList expectedFiles{savedA.id + ".draft", savedB.id + ".draft", savedC.id + ".draft"};
        expectedFiles.sort();
        QCOMPARE(f.filesOf(owner), expectedFiles);

        // The key: 32 bytes in padded base64 under the owner's name.
        const QString storedKey = f.keys->entries.value(f.keyName(owner));
        QCOMPARE(f.keys->entries.size(), 1);
        // 32 bytes make eleven groups of up to three, and each group becomes four characters: 44
        // with padding.
        QCOMPARE(storedKey.size(), 44);
        QCOMPARE(f.key(owner).size(), 32);

        // A draft file: nonce, then the encrypted length, header and bytes, then the tag.
        QFile file(f.draftPath(owner, savedB.id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray sealed = file.readAll();
        QVERIFY(!sealed.contains("hello"));
        const QByteArray aad =
            "ovra/offline-drafts/v1/" + sha256Folder(owner).toLatin1() + '/' + savedB.id.toLatin1();
        // open expects the ciphertext with the tag at its end, which is what follows the 12-byte
        // nonce. The additional data is put together here by hand, so a change of its form in the
        // store makes this test fail.
        const auto record = AesGcm::open(f.key(owner), sealed.first(12), aad, sealed.sliced(12));
        QVERIFY(record);
        const quint32 headerLength = qFromBigEndian<quint32>(record->constData());
        // The header is compared as text and not as parsed JSON. The order of its members, the
        // missing blanks and the three decimals of the time are part of the format.
        QCOMPARE(
            QString::fromUtf8(record->sliced(4, headerLength)),
            QStringLiteral(
                R"({"name":"Notiz für Ämter 📄.txt","mimeType":"text/plain","createdAt":"2026-03-01T08:00:00.000Z"})"));
        QCOMPARE(record->sliced(4 + headerLength), b.bytes());
        // Nonce, length field, header, the 11 file bytes and the tag account for the whole file.
        // Encryption adds no padding, and the size limits tested further down are calculated on
        // that basis.
        QCOMPARE(sealed.size(), 12 + 4 + qsizetype(headerLength) + 11 + 16);
    }

#ifndef Q_OS_WIN
    // Under the usual umask the folders and files would be readable by everyone; they are the
    // user's alone. A folder of an earlier version with wider rights is narrowed.
    void draftsAreTheUsersAlone()
    {
        Fixture f;
        // The umask belongs to the whole process, so the guard on the next line puts it back even
        // when a comparison leaves the test early.
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        PlatformDraftStore store([path = f.base.path()] { return path; }, f.keys);
        const QString owner = QStringLiteral("user-7f3a");
        const LocalDraft first = finish(store.save(owner, pdf(1000, 1)));

        // Qt reports the rights of the owner and of the current user separately. The user running
        // the test owns the files, so both sets appear and both are listed.
        const QFile::Permissions folderRights = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        const QFile::Permissions fileRights = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                              | QFile::WriteUser;
        const QString ownerFolder = f.storeFolder() + u'/' + sha256Folder(owner);
        QCOMPARE(QFile::permissions(f.storeFolder()), folderRights);
        QCOMPARE(QFile::permissions(ownerFolder), folderRights);
        QCOMPARE(QFile::permissions(f.draftPath(owner, first.id)), fileRights);

        // Widens the folder to what a 022 umask would have given it. The next save has to narrow
        // it again, not just create new folders correctly.
        QVERIFY(QFile::setPermissions(ownerFolder, folderRights | QFile::ReadOther | QFile::ExeOther
                                                       | QFile::ReadGroup | QFile::ExeGroup));
        const LocalDraft second = finish(store.save(owner, pdf(1000, 2)));
        QCOMPARE(QFile::permissions(ownerFolder), folderRights);
        QCOMPARE(QFile::permissions(f.draftPath(owner, second.id)), fileRights);
    }
#endif

    // A record written by another writer of the same format, with a header member we do not know.
    void readsRecordsOfTheSameFormat()
    {
        Fixture f;
        const QString owner = QStringLiteral("reader");
        // Creates the owner's folder and key, both of which writeRecord relies on.
        f.save(owner, pdf(10));
        const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
        f.writeRecord(
            owner, id,
            recordOf(R"({"name":"Scan.jpg","extra":[1,2],"mimeType":"image/jpeg","createdAt":"2030-01-02T03:04:05.123456Z"})",
                     "\xff\xd8\xff"));
        const QList<LocalDraft> listed = f.list(owner);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].id, id);
        QCOMPARE(listed[0].file, CapturedFile("\xff\xd8\xff", "Scan.jpg", "image/jpeg"));
        // The time was written with six decimals, and all of them must survive the reading.
        QCOMPARE(listed[0].createdAt, Instant::fromUtc(QDate(2030, 1, 2), 3, 4, 5, 123'456));
    }

    // Rows come in pairs around each limit, the largest accepted value and the first refused one.
    // An empty code means the save must succeed.
    void refusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("code"); // empty: accepted
        const QString ok = QStringLiteral("owner");
        const QString pdfType = QStringLiteral("application/pdf");
        const QString name = QStringLiteral("a.pdf");
        QTest::newRow("owner of 512 bytes") << QString(512, 'o') << qsizetype(5) << name << pdfType << "";
        QTest::newRow("owner of 513 bytes")
            << QString(513, 'o') << qsizetype(5) << name << pdfType << "invalid_owner";
        // Owners are measured in UTF-8 bytes: 128 characters of four bytes are exactly 512, and
        // one more letter in the next row goes over. In UTF-16 units it would be just 256.
        QTest::newRow("owner of 128 four-byte characters")
            << QString::fromUtf8("😀").repeated(128) << qsizetype(5) << name << pdfType << "";
        QTest::newRow("owner of 128 four-byte characters and one more byte")
            << QString::fromUtf8("😀").repeated(128) + 'x' << qsizetype(5) << name << pdfType
            << "invalid_owner";
        QTest::newRow("empty owner") << QString() << qsizetype(5) << name << pdfType << "invalid_owner";
        // 15,728,640 bytes are 15 MiB, and the limit itself is still accepted.
        QTest::newRow("largest file") << ok << qsizetype(15'728'640) << name << pdfType << "";
        QTest::newRow("one byte too large")
            << ok << qsizetype(15'728'641) << name << pdfType << "file_too_large";
        // Both size and type are wrong here. The expected code shows that the size is judged
        // first.
        QTest::newRow("too large and of a wrong type")
            << ok << qsizetype(15'728'641) << name << "application/x-msdownload"
            << "file_too_large";
        QTest::newRow("one byte") << ok << qsizetype(1) << name << pdfType << "";
        QTest::newRow("empty file") << ok << qsizetype(0) << name << pdfType << "invalid_file";
        // 1020 letters and ".pdf" make exactly 1024 bytes.
        QTest::newRow("name of 1024 bytes")
            << ok << qsizetype(5) << QString(1020, 'n') + ".pdf" << pdfType << "";
        QTest::newRow("name of 1025 bytes")
            << ok << qsizetype(5) << QString(1021, 'n') + ".pdf" << pdfType << "invalid_file";
        // Names are measured in bytes as well: 513 characters of two bytes each are 1026, although
        // the count of characters is far below the limit.
        QTest::newRow("name of 1026 bytes in 513 characters")
            << ok << qsizetype(5) << QString(513, QChar(0xe9)) << pdfType << "invalid_file";
        QTest::newRow("empty name") << ok << qsizetype(5) << QString() << pdfType << "invalid_file";
        QTest::newRow("type not uploaded") << ok << qsizetype(5) << name << "application/x-msdownload"
                                           << "invalid_file";
        // The type is compared exactly, so other letter case makes it an unknown type.
        QTest::newRow("type in other case") << ok << qsizetype(5) << name << "Application/PDF"
                                            << "invalid_file";
        QTest::newRow("no type") << ok << qsizetype(5) << name << ""
                                 << "invalid_file";
    }
    void refusesWhatDoesNotFit()
    {
        QFETCH(QString, owner);
        QFETCH(qsizetype, size);
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QString, code);
        Fixture f;
        const CapturedFile file(patterned(size), name, mimeType);
        QCOMPARE(failureOf(f.store.save(owner, file)), code);
        if (code.isEmpty()) {
            const QList<LocalDraft> listed = f.list(owner);
            QCOMPARE(listed.size(), 1);
            // Accepted files are read back, so the limits hold for listing too and not just for
            // saving.
            QCOMPARE(listed[0].file, file);
        } else {
            // Refused before it waited: nothing was touched.
            QVERIFY(!QFile::exists(f.storeFolder()));
            // No key was made either: the checks come before the first contact with the secure
            // store.
            QVERIFY(f.keys->entries.isEmpty());
        }
    }

    void everyOperationChecksTheOwner_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("empty") << QString();
        // 171 times three bytes is 513, one over the limit, with far fewer characters than bytes.
        QTest::newRow("513 bytes") << QString(171, QChar(0x20ac)); // three bytes each
    }
    void everyOperationChecksTheOwner()
    {
        QFETCH(QString, owner);
        Fixture f;
        QCOMPARE(failureOf(f.store.list(owner)), "invalid_owner");
        // The id is well formed, so the owner is the one thing wrong with this call.
        QCOMPARE(failureOf(f.store.remove(owner, QString(32, 'a'))), "invalid_owner");
        QCOMPARE(failureOf(f.store.clear(owner)), "invalid_owner");
        QVERIFY_THROWS_EXCEPTION(DraftStoreException, validateDraftOwner(owner));
        // 170 times three bytes plus two letters is exactly 512. The call must return without
        // throwing; an exception here would fail the test.
        validateDraftOwner(QString(170, QChar(0x20ac)) + "xx");
    }

    void keepsAtMostTwentyFiveDrafts()
    {
        Fixture f;
        QStringList ids;
        for (int i = 0; i < 25; ++i)
            ids << f.save("many", pdf(100, i)).id;
        QCOMPARE(failureOf(f.store.save("many", pdf(100))), "storage_full");
        // The refused save left no file behind and pushed out no older draft.
        QCOMPARE(f.filesOf("many").size(), 25);
        // Another owner has room of its own.
        QCOMPARE(failureOf(f.store.save("other", pdf(100))), QString());
        // Removing one draft frees one place, so the limit counts what is there now and not what
        // was ever saved.
        finish(f.store.remove("many", ids[3]));
        QCOMPARE(failureOf(f.store.save("many", pdf(100))), QString());
    }

    void keepsAtMost120MiBPerOwner_data()
    {
        QTest::addColumn<qint64>("overshoot");
        QTest::newRow("lands exactly on the limit") << qint64(0);
        QTest::newRow("one byte over") << qint64(1);
    }
    // Fills the owner's space with seven files of the largest size and then works out the one size
    // that reaches the limit exactly. What counts is the size on disk, including nonce, length,
    // header and tag.
    void keepsAtMost120MiBPerOwner()
    {
        QFETCH(qint64, overshoot);
        Fixture f;
        const QString owner = QStringLiteral("bulk");
        qint64 onDisk = 0;
        for (int i = 0; i < 7; ++i) {
            const LocalDraft d = f.save(owner, pdf(15'728'640, i));
            // The encrypted size is taken from the file itself, so the sum does not rest on the
            // formula used below.
            onDisk += QFileInfo(f.draftPath(owner, d.id)).size();
        }
        // Same name, type and width of time, so the same header as the drafts before.
        const qint64 headerLength =
            QFileInfo(f.draftPath(owner, f.list(owner)[0].id)).size() - 28 - 4 - 15'728'640;
        // The limit is 120 MiB, eight times the largest file. Seven drafts and the overhead of the
        // eighth, 28 + 4 + header, are taken off. With a header of 90 bytes the result is
        // 15,728,640 - 8 * 122 = 15,727,664, which stays under the limit for a single file, so
        // just the total decides.
        const qint64 fits = 125'829'120 - onDisk - 28 - 4 - headerLength;
        QCOMPARE(failureOf(f.store.save(owner, pdf(fits + overshoot))),
                 QString(overshoot ? "storage_full" : ""));
        QCOMPARE(f.filesOf(owner).size(), overshoot ? 7 : 8);
    }

    void removesLeftoversOfInterruptedSaves()
    {
        Fixture f;
        const QString owner = QStringLiteral("tidy");
        const LocalDraft kept = f.save(owner, pdf(20));
        const QString folder = f.ownerFolder(owner);
        // A well-formed id with the ending of a temporary file is what an interrupted save leaves
        // behind, and the one name in this test that may be deleted.
        const QString leftover = QStringLiteral("00000000000000000000000000000001.draft.tmp");
        // Near misses: upper-case digits, no id, an id that is too short, another ending. Names
        // the store would not have written must neither be deleted nor read as drafts.
        const QStringList ignored{QStringLiteral("0123456789ABCDEF0123456789ABCDEF.draft"),
                                  QStringLiteral("0123456789ABCDEF0123456789ABCDEF.draft.tmp"),
                                  QStringLiteral("notes.tmp"), QStringLiteral("0123.draft"),
                                  QStringLiteral("00000000000000000000000000000002.draft.bak")};
        for (const QString &name : ignored + QStringList{leftover}) {
            QFile junk(folder + '/' + name);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a draft");
        }
        // A folder with the name of a draft is no draft. Taking it for one would make the listing
        // fail or grow by one.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("00000000000000000000000000000003.draft")));

        const QList<LocalDraft> listed = f.list(owner);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].id, kept.id);
        QVERIFY(!QFile::exists(folder + '/' + leftover));
        for (const QString &name : ignored)
            QVERIFY2(QFile::exists(folder + '/' + name), qPrintable(name));
    }

    // Once the leftover is deleted nothing encrypted remains, so the key is not needed. A locked
    // keyring must not turn an empty list into an error.
    void leftoversAloneGiveAnEmptyListWithoutTheKey()
    {
        Fixture f;
        const QString owner = QStringLiteral("fresh");
        QVERIFY(QDir().mkpath(f.ownerFolder(owner)));
        QFile junk(f.ownerFolder(owner) + "/00000000000000000000000000000001.draft.tmp");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.close();
        // From here a read of the key would fail the listing with "secure_store_unavailable", so
        // the empty results also show that none took place.
        f.keys->failReads = true;
        QVERIFY(f.list(owner).isEmpty());
        QVERIFY(f.filesOf(owner).isEmpty());
        // An owner without a folder has no drafts, which is an empty list and not a failure.
        QVERIFY(f.list(QStringLiteral("never seen")).isEmpty());
    }

    // Damage to a draft file ends in "draft_unreadable" for the whole listing.
    void damagedFilesAreUnreadable_data()
    {
        QTest::addColumn<qint64>("flipAt"); // from the end when negative; noFlip: none
        QTest::addColumn<qint64>("size"); // -1: as it is
        QTest::addColumn<qint64>("sizeChange");
        QTest::newRow("nonce") << qint64(0) << qint64(-1) << qint64(0);
        // Bytes 0 to 11 are the nonce and 12 to 15 the encrypted length, so 13 hits the length.
        // The header starts at 16, which puts 30 inside it, and 5000 lies well within the 10,000
        // file bytes.
        QTest::newRow("length field") << qint64(13) << qint64(-1) << qint64(0);
        QTest::newRow("header") << qint64(30) << qint64(-1) << qint64(0);
        QTest::newRow("file bytes") << qint64(5000) << qint64(-1) << qint64(0);
        // The last 16 bytes are the tag, so -17 is the last byte of encrypted content and -1, in
        // the next row, the last byte of the tag.
        QTest::newRow("last file byte") << qint64(-17) << qint64(-1) << qint64(0);
        QTest::newRow("tag") << qint64(-1) << qint64(-1) << qint64(0);
        QTest::newRow("tag cut off") << noFlip << qint64(-1) << qint64(-16);
        QTest::newRow("one byte short") << noFlip << qint64(-1) << qint64(-1);
        QTest::newRow("one byte more") << noFlip << qint64(-1) << qint64(1);
        // 33 bytes is the least a draft could have: 12 for the nonce, 16 for the tag, 4 for the
        // length and one more. This row has a possible size but wrong content; with 32, in the
        // next row, even the size is too small.
        QTest::newRow("33 bytes") << noFlip << qint64(33) << qint64(0);
        QTest::newRow("32 bytes") << noFlip << qint64(32) << qint64(0);
        QTest::newRow("empty") << noFlip << qint64(0) << qint64(0);
        // One byte over the largest file: 12 + 4 + 8,192 + 15,728,640 + 16 = 15,736,864.
        QTest::newRow("larger than any draft") << noFlip << qint64(15'736'865) << qint64(0);
    }
    void damagedFilesAreUnreadable()
    {
        QFETCH(qint64, flipAt);
        QFETCH(qint64, size);
        QFETCH(qint64, sizeChange);
        Fixture f;
        const QString owner = QStringLiteral("victim");
        // A second, undamaged draft lies beside the damaged one. The listing must fail as a whole
        // rather than return the good one and hide the loss.
        f.save(owner, pdf(10'000, 2));
        const LocalDraft damaged = f.save(owner, pdf(10'000, 3));
        const QString path = f.draftPath(owner, damaged.id);
        if (flipAt != noFlip)
            flipByte(path, flipAt);
        if (size >= 0)
            resizeFile(path, size);
        if (sizeChange)
            resizeFile(path, QFileInfo(path).size() + sizeChange);
        QCOMPARE(failureOf(f.store.list(owner)), "draft_unreadable");
        // A failed listing deletes nothing.
        QCOMPARE(f.filesOf(owner).size(), 2);
    }

    // The file stays intact in these rows and only its place changes, so the authenticated owner
    // and id are what must give it away.
    void movedFilesAreUnreadable_data()
    {
        QTest::addColumn<bool>("toOtherOwner");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("renamed to another id") << false << true;
        QTest::newRow("copied to another owner") << true << false;
        // With different keys the copy would fail to open anyway. Giving both owners the same key
        // leaves the owner in the additional data as the one thing that can refuse it.
        QTest::newRow("copied to another owner holding the same key") << true << true;
    }
    void movedFilesAreUnreadable()
    {
        QFETCH(bool, toOtherOwner);
        QFETCH(bool, sameKey);
        Fixture f;
        const LocalDraft draft = f.save("alice", pdf(3000, 4));
        const QString source = f.draftPath("alice", draft.id);
        if (toOtherOwner) {
            // Bob needs a folder to copy into and a key entry to replace.
            f.save("bob", pdf(3000, 5));
            if (sameKey)
                f.keys->entries[f.keyName("bob")] = f.keys->entries.value(f.keyName("alice"));
            QVERIFY(QFile::copy(source, f.draftPath("bob", draft.id)));
            QCOMPARE(failureOf(f.store.list("bob")), "draft_unreadable");
            // The copy affects bob alone; the original still opens for alice.
            QCOMPARE(f.list("alice").size(), 1);
        } else {
            QVERIFY(QFile::rename(source, f.draftPath("alice", QString(32, 'e'))));
            QCOMPARE(failureOf(f.store.list("alice")), "draft_unreadable");
        }
    }

    // The state of an upload in progress lives in a small file of its own beside its draft,
    // sealed like it, and goes with it; the draft file is not touched.
    void uploadRecordsLiveBesideTheirDraft()
    {
        Fixture f;
        const LocalDraft draft = f.save("alice", pdf(3000, 6));
        QFile draftFile(f.draftPath("alice", draft.id));
        QVERIFY(draftFile.open(QIODevice::ReadOnly));
        // Read before the record exists and compared again afterwards, byte by byte, to show that
        // saving a record does not write the draft anew.
        const QByteArray draftBefore = draftFile.readAll();
        draftFile.close();
        const QByteArray record = R"({"documentId":"d-77","token":"secret-upload-token"})";
        finish(f.store.saveUploadRecord("alice", draft.id, record));
        QCOMPARE(finish(f.store.uploadRecord("alice", draft.id)), std::optional<QByteArray>(record));
        const QString recordPath = f.ownerFolder("alice") + '/' + draft.id + ".upload";
        QFile sealed(recordPath);
        QVERIFY(sealed.open(QIODevice::ReadOnly));
        const QByteArray onDisk = sealed.readAll();
        QVERIFY(!onDisk.contains("secret-upload-token"));
        // 12 bytes of nonce and 16 of tag. Unlike a draft, the record has no length field and no
        // header.
        QCOMPARE(onDisk.size(), record.size() + 28);
        // Keeps just the bits of group and others and expects none to be set, so the result does
        // not depend on how the owner's own rights are reported.
        QCOMPARE(sealed.permissions()
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(draftFile.open(QIODevice::ReadOnly));
        QCOMPARE(draftFile.readAll(), draftBefore);
        draftFile.close();
        const QList<LocalDraft> listed = f.list("alice");
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.front().file.bytes(), draft.file.bytes());

        // No draft, no record; a record whose draft went is swept by the next listing.
        const QString other(32, 'a');
        // Saving a record for an id without a draft is no error, but it writes nothing. An upload
        // that ends after its draft was removed therefore leaves no file behind.
        finish(f.store.saveUploadRecord("alice", other, record));
        QVERIFY(!QFile::exists(f.ownerFolder("alice") + '/' + other + ".upload"));
        QCOMPARE(finish(f.store.uploadRecord("alice", other)), std::optional<QByteArray>());
        // The store refuses to create such an orphan, so one is put there by hand. Its content
        // would not open under this id, yet the listing removes it without complaint.
        QVERIFY(QFile::copy(recordPath, f.ownerFolder("alice") + '/' + other + ".upload"));
        f.list("alice");
        QVERIFY(!QFile::exists(f.ownerFolder("alice") + '/' + other + ".upload"));

        // Removing the draft takes its record along, and the folder ends up empty.
        finish(f.store.remove("alice", draft.id));
        QVERIFY(!QFile::exists(recordPath));
        QVERIFY(f.filesOf("alice").isEmpty());
    }

    // Every file the store reads is bounded before it is read: one over its bound is unreadable
    // even when it authenticates (it is not read whole and then taken), one at its bound is read.
    void authenticFilesOverTheirBoundAreUnreadable_data()
    {
        QTest::addColumn<bool>("uploadRecord"); // else a draft file
        QTest::addColumn<qint64>("contentBytes"); // the record's; for a draft its file bytes
        QTest::addColumn<bool>("readable");
        // The limit applies to the content of the record. At 8,192 bytes the file on disk has
        // 8,220, with nonce and tag.
        QTest::newRow("upload record at 8 KiB") << true << qint64(8192) << true;
        QTest::newRow("upload record one byte over") << true << qint64(8193) << false;
        QTest::newRow("upload record as large as a draft") << true << qint64(15'728'640) << false;
        // With a header of 8192 bytes: a file of 15,736,864 bytes, and one byte more.
        QTest::newRow("draft at the largest size") << false << qint64(15'728'640) << true;
        QTest::newRow("draft one byte over") << false << qint64(15'728'641) << false;
    }
    void authenticFilesOverTheirBoundAreUnreadable()
    {
        QFETCH(bool, uploadRecord);
        QFETCH(qint64, contentBytes);
        QFETCH(bool, readable);
        Fixture f;
        const QString owner = QStringLiteral("bounded");
        // Provides folder and key, and for the record rows also the draft that the record belongs
        // to.
        const LocalDraft draft = f.save(owner, pdf(100));
        const QByteArray content = patterned(contentBytes, 9);
        if (uploadRecord) {
            f.writeUploadRecord(owner, draft.id, content);
            if (readable)
                QCOMPARE(finish(f.store.uploadRecord(owner, draft.id)), std::optional<QByteArray>(content));
            else
                QCOMPARE(failureOf(f.store.uploadRecord(owner, draft.id)), "draft_unreadable");
            return;
        }
        const QByteArray header =
            R"({"name":"big.pdf","mimeType":"application/pdf","createdAt":"2026-01-01T00:00:00.000Z"})";
        const QString id(32, 'b');
        // Blanks after the closing brace are valid JSON, so the header can be brought to exactly
        // 8,192 bytes without changing its meaning. That gives the largest file a draft can have.
        f.writeRecord(owner, id, recordOf(header + QByteArray(8192 - header.size(), ' '), content));
        if (!readable) {
            QCOMPARE(failureOf(f.store.list(owner)), "draft_unreadable");
            return;
        }
        const QList<LocalDraft> listed = f.list(owner);
        QCOMPARE(listed.size(), 2);
        // Looked up by id, since its place in the list depends on the time of the other draft.
        const auto big = std::find_if(listed.cbegin(), listed.cend(), [&](const LocalDraft &d) { return d.id == id; });
        QVERIFY(big != listed.cend());
        QCOMPARE(big->file.bytes(), content);
    }

    // A record moved to another draft, or a draft file passed off as a record, does not open.
    void uploadRecordsAreTheirDraftsAlone()
    {
        Fixture f;
        const LocalDraft first = f.save("alice", pdf(3000, 7));
        const LocalDraft second = f.save("alice", pdf(3000, 8));
        finish(f.store.saveUploadRecord("alice", first.id, "{}"));
        const QString folder = f.ownerFolder("alice") + '/';
        // Same owner, same key and same kind of file. The id in the additional data is all that
        // tells the two records apart.
        QVERIFY(QFile::copy(folder + first.id + ".upload", folder + second.id + ".upload"));
        QCOMPARE(failureOf(f.store.uploadRecord("alice", second.id)), "draft_unreadable");
        // QFile::copy does not overwrite, so the old record has to go before the draft file can
        // take its name.
        QVERIFY(QFile::remove(folder + first.id + ".upload"));
        QVERIFY(QFile::copy(f.draftPath("alice", first.id), folder + first.id + ".upload"));
        // Owner, id and key all agree this time. What fails is the "/upload" ending, which the
        // draft was sealed without.
        QCOMPARE(failureOf(f.store.uploadRecord("alice", first.id)), "draft_unreadable");
        // Records that cannot be opened do not stop the listing, which returns both drafts.
        QCOMPARE(f.list("alice").size(), 2);
    }

    // Records that authenticate but are malformed inside.
    void malformedRecordsAreUnreadable_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("code");
        const QByteArray good =
            R"({"name":"a.pdf","mimeType":"application/pdf","createdAt":"2026-01-01T00:00:00.000Z"})";
        // An empty code means the listing succeeds. This row is the control: it shows that the
        // others fail for their content and not for the way they were written.
        QTest::newRow("sound") << recordOf(good, "x") << "";
        // Four length bytes and one file byte are the smallest possible record. The size passes,
        // but a header of length zero is not JSON.
        QTest::newRow("five bytes, empty header") << recordOf("", "x") << "draft_unreadable";
        QTest::newRow("no file bytes") << recordOf(good, "") << "draft_unreadable";
        // Replaces the lowest byte of the length, so 84 becomes 255 while just 85 bytes follow.
        // The reader must check the length before it slices.
        QTest::newRow("length past the end")
            << recordOf(good, "x").replace(3, 1, "\xff") << "draft_unreadable";
        // The limit of 8,192 bytes holds for the header by itself, even when the file as a whole
        // is small. The padded row that follows lands on the limit and is read.
        QByteArray huge = recordOf(QByteArray(8193, ' '), "x");
        QTest::newRow("header of 8193 bytes") << huge << "draft_unreadable";
        QTest::newRow("header of 8192 bytes")
            << recordOf(good + QByteArray(8192 - good.size(), ' '), "x") << "";
        QTest::newRow("not JSON") << recordOf("{name:", "x") << "draft_unreadable";
        QTest::newRow("not an object") << recordOf(R"(["a.pdf"])", "x") << "draft_unreadable";
        QTest::newRow("no name")
            << recordOf(R"({"mimeType":"application/pdf","createdAt":"2026-01-01T00:00:00Z"})", "x")
            << "draft_unreadable";
        QTest::newRow("name not text")
            << recordOf(R"({"name":7,"mimeType":"application/pdf","createdAt":"2026-01-01T00:00:00Z"})", "x")
            << "draft_unreadable";
        QTest::newRow("no type") << recordOf(R"({"name":"a","createdAt":"2026-01-01T00:00:00Z"})", "x")
                                 << "draft_unreadable";
        QTest::newRow("no time") << recordOf(R"({"name":"a","mimeType":"application/pdf"})", "x")
                                 << "draft_unreadable";
        QTest::newRow("time not a time")
            << recordOf(R"({"name":"a","mimeType":"application/pdf","createdAt":"yesterday"})", "x")
            << "draft_unreadable";
        // A lone 0xff does not occur in UTF-8. It must be refused rather than turned into a
        // replacement character in the file name.
        QTest::newRow("not UTF-8") << recordOf(
            "{\"name\":\"a\xff\",\"mimeType\":\"application/pdf\",\"createdAt\":\"2026-01-01T00:00:00Z\"}",
            "x") << "draft_unreadable";
    }
    void malformedRecordsAreUnreadable()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, code);
        Fixture f;
        // Creates folder and key for writeRecord. This draft is sound, so a failure of the listing
        // comes from the record beside it.
        f.save("owner", pdf(10));
        f.writeRecord("owner", QString(32, '7'), record);
        QCOMPARE(failureOf(f.store.list("owner")), code);
    }

    void keyTroubleMakesDraftsUnreadable_data()
    {
        // Null and empty are different cases here: null takes the entry away, while the empty
        // string in the last row leaves an entry with nothing in it.
        QTest::addColumn<QString>("storedKey"); // null: deleted
        QTest::newRow("deleted") << QString();
        // A key of the right length cannot be recognized as the wrong one by itself; it shows when
        // the drafts do not open.
        QTest::newRow("another key") << QString::fromLatin1(QByteArray(32, 'k').toBase64());
        QTest::newRow("not base64") << QStringLiteral("this is not base64 at all!!!!!!!!!!!!!!!!!!!");
        QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64());
        QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64());
        QTest::newRow("empty") << QStringLiteral("");
    }
    void keyTroubleMakesDraftsUnreadable()
    {
        QFETCH(QString, storedKey);
        Fixture f;
        const QString owner = QStringLiteral("keyless");
        f.save(owner, pdf(50));
        const QString oldKey = f.keys->entries.value(f.keyName(owner));
        if (storedKey.isNull())
            f.keys->entries.remove(f.keyName(owner));
        else
            f.keys->entries[f.keyName(owner)] = storedKey;

        QCOMPARE(failureOf(f.store.list(owner)), "draft_unreadable");
        // When the key is missing or has the wrong length, saving must fail as well. The row with
        // another 32-byte key is left out, because such a key looks usable.
        if (storedKey.isNull() || QByteArray::fromBase64(storedKey.toLatin1()).size() != 32) {
            // The save must not make a new key to help itself: the draft already on disk would
            // then be lost for good.
            QCOMPARE(failureOf(f.store.save(owner, pdf(60))), "draft_unreadable");
            QCOMPARE(f.filesOf(owner).size(), 1);
        }
        // A missing key is never replaced while drafts remain.
        QCOMPARE(f.keys->entries.value(f.keyName(owner)), storedKey);

        // Clearing needs no readable key, so it is the way out of this state. It removes the
        // folder and the entry, and the next save starts with a fresh key.
        finish(f.store.clear(owner));
        QVERIFY(!QFile::exists(f.ownerFolder(owner)));
        QVERIFY(!f.keys->entries.contains(f.keyName(owner)));
        const LocalDraft again = f.save(owner, pdf(70));
        QCOMPARE(f.list(owner).size(), 1);
        QVERIFY(f.keys->entries.value(f.keyName(owner)) != oldKey);
        QCOMPARE(f.list(owner)[0].id, again.id);
    }

    // A failing secure store has a code of its own, so that the screen names the keyring that is
    // missing instead of a service; the file system's failures are "storage_unavailable".
    void storageFailuresAreUnavailable_data()
    {
        QTest::addColumn<QString>("failing"); // reads, writes, removals, base
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("code");
        const QString keys = QStringLiteral("secure_store_unavailable");
        const QString files = QStringLiteral("storage_unavailable");
        QTest::newRow("key read on save") << "reads"
                                          << "save" << keys;
        QTest::newRow("key read on list") << "reads"
                                          << "list" << keys;
        QTest::newRow("key write on first save") << "writes"
                                                 << "first save" << keys;
        QTest::newRow("key removal on clear") << "removals"
                                              << "clear" << keys;
        QTest::newRow("base folder is a file, save") << "base"
                                                     << "save" << files;
        QTest::newRow("base folder is a file, list") << "base"
                                                     << "list" << files;
        QTest::newRow("base folder is a file, remove") << "base"
                                                       << "remove" << files;
        QTest::newRow("base folder is a file, clear") << "base"
                                                      << "clear" << files;
    }
    void storageFailuresAreUnavailable()
    {
        QFETCH(QString, failing);
        QFETCH(QString, operation);
        QFETCH(QString, code);
        Fixture f;
        // A first save needs an owner without a key, since only then is one written. The other
        // operations use the owner that has a draft.
        const QString owner = operation == "first save" ? QStringLiteral("newcomer")
                                                        : QStringLiteral("settled");
        // Saved while everything still works, so the failures below meet an owner with a key and a
        // file.
        const LocalDraft existing = f.save("settled", pdf(40));
        QString base = f.base.path();
        // An ordinary file takes the place of the base folder, so nothing can be created or opened
        // beneath it.
        if (failing == "base") {
            base = f.base.filePath("plain-file");
            QFile plain(base);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        // A second store on the same keys; in the "base" rows it points at the plain file, while
        // the fixture's own store keeps the real folder for the checks at the end.
        PlatformDraftStore store([base] { return base; }, f.keys);
        f.keys->failReads = failing == "reads";
        f.keys->failWrites = failing == "writes";
        f.keys->failRemovals = failing == "removals";

        QString failed;
        // Covers "save" and "first save", which differ only in the owner chosen above.
        if (operation.endsWith("save"))
            failed = failureOf(store.save(owner, pdf(30)));
        else if (operation == "list")
            failed = failureOf(store.list(owner));
        else if (operation == "remove")
            failed = failureOf(store.remove(owner, existing.id));
        else
            failed = failureOf(store.clear(owner));
        QCOMPARE(failed, code);

        // The failures are switched off again, because the listings below have to read the key.
        f.keys->failReads = f.keys->failWrites = f.keys->failRemovals = false;
        // If the key could not be stored, no draft may have been written either: it would be
        // sealed with a key that nobody has.
        if (operation == "first save") {
            QVERIFY(f.filesOf(owner).isEmpty());
            QVERIFY(f.list(owner).isEmpty());
        }
        // Apart from clear, which is meant to delete, a failed operation must leave the existing
        // draft as it was.
        if (operation != "clear") {
            const QList<LocalDraft> left = f.list("settled");
            QCOMPARE(left.size(), 1);
            QCOMPARE(left[0].file, existing.file);
            QCOMPARE(f.filesOf("settled").size(), 1);
        }
    }

    void removeTakesOnlyWellFormedIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("upper case") << QString(32, 'A');
        QTest::newRow("31 digits") << QString(31, 'a');
        QTest::newRow("33 digits") << QString(33, 'a');
        // With ".draft" added, this id would name the decoy file made in the test. The row fails
        // if an id is turned into a path without checking its form.
        QTest::newRow("with suffix") << QString(32, 'a') + ".draft";
        QTest::newRow("path") << QStringLiteral("../") + QString(32, 'a');
        QTest::newRow("empty") << QString();
        // Well formed, but there is no such draft. Removing it is a success too, so a repeated
        // removal does no harm.
        QTest::newRow("unknown") << QString(32, 'b');
    }
    void removeTakesOnlyWellFormedIds()
    {
        QFETCH(QString, id);
        Fixture f;
        const LocalDraft kept = f.save("owner", pdf(40));
        // A file that a sloppy path check would hit.
        QFile decoy(f.ownerFolder("owner") + '/' + QString(32, 'a') + ".draft.draft");
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.close();
        // A malformed id is no error: the call succeeds and does nothing. The checks that follow
        // make sure of the second part.
        QCOMPARE(failureOf(f.store.remove("owner", id)), QString());
        QCOMPARE(f.list("owner").size(), 1);
        QVERIFY(decoy.exists());
    }

    void removeKeepsTheKey()
    {
        Fixture f;
        const LocalDraft a = f.save("owner", pdf(40, 1));
        const LocalDraft b = f.save("owner", pdf(40, 2));
        const QString key = f.keys->entries.value(f.keyName("owner"));
        finish(f.store.remove("owner", a.id));
        QCOMPARE(f.list("owner").size(), 1);
        QCOMPARE(f.list("owner")[0].id, b.id);
        // This takes the last draft. The key stays even now, unlike with clear, and the save below
        // uses it again.
        finish(f.store.remove("owner", b.id));
        QVERIFY(f.list("owner").isEmpty());
        QCOMPARE(f.keys->entries.value(f.keyName("owner")), key);
        f.save("owner", pdf(40, 3));
        QCOMPARE(f.keys->entries.value(f.keyName("owner")), key);
        QCOMPARE(f.list("owner").size(), 1);
    }

    void clearTakesOnlyThatOwner()
    {
        Fixture f;
        f.save("alice", pdf(40, 1));
        f.save("alice", pdf(40, 2));
        const LocalDraft bobs = f.save("bob", pdf(40, 3));
        finish(f.store.clear("alice"));
        QVERIFY(!QFile::exists(f.ownerFolder("alice")));
        QVERIFY(!f.keys->entries.contains(f.keyName("alice")));
        QVERIFY(f.list("alice").isEmpty());
        QCOMPARE(f.list("bob").size(), 1);
        QCOMPARE(f.list("bob")[0].file, bobs.file);
        // Clearing an owner who has neither folder nor key succeeds.
        QCOMPARE(failureOf(f.store.clear("nobody")), QString());
    }

    // Operations started together run one after the other in the order started.
    void operationsRunInTheOrderStarted()
    {
        Fixture f;
        // A second store object on the same folder and keys. The order has to hold across objects
        // and not just within one.
        PlatformDraftStore second([path = f.base.path()] { return path; }, f.keys);
        QByteArray bytes = patterned(200'000, 9);
        const QByteArray original = bytes;
        // This task and the next four are started without waiting, so they are all under way
        // together.
        auto first = f.store.save("owner", CapturedFile(bytes, "one.pdf", "application/pdf"));
        bytes[0] = char(bytes[0] + 1); // the store took its copy already
        auto other = second.save("owner", pdf(300, 1));
        auto listing = f.store.list("owner");
        // Sets up an owner with a useless key and an empty draft file, so that one task in the
        // middle of the queue is sure to fail.
        f.keys->entries.insert(f.keyName("broken"), "nonsense");
        QDir().mkpath(f.ownerFolder("broken"));
        QFile(f.ownerFolder("broken") + '/' + QString(32, '1') + ".draft").open(QIODevice::WriteOnly);
        auto failing = second.list("broken");
        auto after = f.store.list("owner");

        // The results are collected in another order than the tasks were started. The listing was
        // started after both saves and must contain both, although neither has been waited for
        // yet.
        const QList<LocalDraft> listed = finish(std::move(listing));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(failureOf(std::move(failing)), "draft_unreadable");
        // Started after the failing task; a failure must not block the operations behind it.
        QCOMPARE(finish(std::move(after)).size(), 2);
        const LocalDraft saved = finish(std::move(first));
        QCOMPARE(saved.file.bytes(), original);
        QCOMPARE(finish(std::move(other)).file, pdf(300, 1));
        // The buffer was changed right after the call, so finding the old bytes in the listing
        // shows that the change did not reach the disk.
        for (const LocalDraft &d : listed)
            if (d.id == saved.id)
                QCOMPARE(d.file.bytes(), original);
    }

    // Another process holding the lock delays the save, but not the event loop.
    void waitsForTheLockWithoutBlocking()
    {
        Fixture f;
        f.save("owner", pdf(10));
        // Takes the lock directly on the store's own lock file. The first save is needed for that,
        // since it creates the folder.
        auto held = std::make_unique<DraftFileLock>(f.storeFolder() + "/.lock");
        auto task = f.store.save("owner", pdf(20));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        QTest::qWait(300);
        // 300 ms at 10 ms leave room for about 30 ticks. Asking for more than 5 tolerates a slow
        // machine and still fails if the wait blocks this thread.
        QVERIFY(ticks > 5);
        QVERIFY(!task.isReady());
        // The waiting save has not put even a temporary file beside the existing draft.
        QCOMPARE(f.filesOf("owner").size(), 1);
        held.reset();
        QCOMPARE(failureOf(std::move(task)), QString());
        QCOMPARE(f.list("owner").size(), 2);
    }

    // A save that fails while the program runs takes its temporary file with it: an encrypted
    // copy of the whole file must not wait on disk for the next listing.
    void failedSaveLeavesNoTemporaryFile()
    {
        Fixture f;
        const QString owner = QStringLiteral("unlucky");
        const LocalDraft existing = f.save(owner, pdf(1000));
        // The rename fails: a folder with content already holds the draft's name.
        f.store.setBeforeRenameHook([](const QString &temporaryPath) {
            // Cuts off ".tmp" to get the final name. A folder with something in it cannot be
            // replaced by a rename, so the save fails after the whole temporary file was written.
            const QString finalPath = temporaryPath.chopped(int(qstrlen(".tmp")));
            QDir().mkpath(finalPath);
            QFile blocker(finalPath + QStringLiteral("/blocker"));
            if (blocker.open(QIODevice::WriteOnly))
                blocker.write("x");
        });
        QCOMPARE(failureOf(f.store.save(owner, pdf(2000, 1))), QStringLiteral("storage_unavailable"));
        // Looked at before any listing, which would tidy leftovers away.
        QCOMPARE(f.filesOf(owner), QStringList{existing.id + ".draft"});
    }

    // The whole temporary file reaches the disk before it takes the draft's name: a power loss
    // right after the rename must not leave a named draft whose bytes were never written. The
    // same holds for an upload record: an empty one after a power loss would lose the upload.
    void theCompleteFileIsSyncedBeforeTheRename_data()
    {
        QTest::addColumn<bool>("uploadRecord");
        QTest::newRow("draft") << false;
        QTest::newRow("upload record") << true;
    }
    void theCompleteFileIsSyncedBeforeTheRename()
    {
        QFETCH(bool, uploadRecord);
        Fixture f;
        const QString owner = QStringLiteral("durable");
        // The draft that the record belongs to is saved before the hooks are set, so its own steps
        // do not appear in the list.
        const LocalDraft earlier = uploadRecord ? f.save(owner, pdf(1000, 5)) : LocalDraft{};
        QMutex lock; // the hooks run on the writing thread
        QStringList steps;
        // Stands in for the store's sync step: it notes name and size and then does the real sync.
        // The flush comes first so that bytes still in the QFile buffer are handed to the system
        // before the size is taken.
        f.store.setFileSync([&](QFile &file) {
            file.flush();
            const QString step =
                QStringLiteral("sync %1 %2").arg(QFileInfo(file.fileName()).fileName()).arg(file.size());
            syncFileToDisk(file);
            // Locked after the sync, not during it, so the mutex covers just the shared list.
            const QMutexLocker locked(&lock);
            steps << step;
        });
        f.store.setBeforeRenameHook([&](const QString &temporaryPath) {
            const QFileInfo info(temporaryPath);
            const QMutexLocker locked(&lock);
            steps << QStringLiteral("rename %1 %2").arg(info.fileName()).arg(info.size());
        });
        if (uploadRecord) {
            const QByteArray record(3000, 'r');
            finish(f.store.saveUploadRecord(owner, earlier.id, record));
            const QString path = f.ownerFolder(owner) + '/' + earlier.id + ".upload";
            const qint64 written = QFileInfo(path).size();
            QCOMPARE(written, record.size() + 28);
            const QString temporary = earlier.id + QStringLiteral(".upload.tmp");
            // Both steps show the temporary name and the size of the finished file. So the sync
            // came first, it covered the whole content, and nothing was written between it and the
            // rename.
            QCOMPARE(steps, (QStringList{QStringLiteral("sync %1 %2").arg(temporary).arg(written),
                                         QStringLiteral("rename %1 %2").arg(temporary).arg(written)}));
            QCOMPARE(finish(f.store.uploadRecord(owner, earlier.id)), std::optional<QByteArray>(record));
            return;
        }
        // Much larger than the record in the other row, so a sync after only part of the content
        // would show in the size.
        const LocalDraft draft = f.save(owner, pdf(300 * 1024, 7));
        const qint64 written = QFileInfo(f.draftPath(owner, draft.id)).size();
        const QString temporary = draft.id + QStringLiteral(".draft.tmp");
        QCOMPARE(steps, (QStringList{QStringLiteral("sync %1 %2").arg(temporary).arg(written),
                                     QStringLiteral("rename %1 %2").arg(temporary).arg(written)}));
        QCOMPARE(f.list(owner).size(), 1);
    }

    // A process killed after writing the temporary file and before renaming it.
    void killedSaveLeavesNoDraft()
    {
        Fixture f;
        const QString owner = QStringLiteral("crashy");
        // Besides giving the listing something to keep, this creates the key that startChild hands
        // over.
        const LocalDraft existing = f.save(owner, pdf(1000));
        QProcess *child = startChild(f, owner, "stall", 1);
        QVERIFY(child->waitForStarted(10'000));
        QByteArray said;
        // Output can arrive in pieces, so each try adds what is new to what was read before and
        // searches the whole.
        QTRY_VERIFY_WITH_TIMEOUT((said += child->readAllStandardOutput()).contains("stalled"), 20'000);
        const QStringList during = f.filesOf(owner);
        // The existing draft and one temporary file. This is the state on disk that a crash
        // between writing and renaming leaves.
        QCOMPARE(during.size(), 2);
        QVERIFY(during.filter(QRegularExpression("^[0-9a-f]{32}\\.draft\\.tmp$")).size() == 1);
        child->kill();
        QVERIFY(child->waitForFinished(10'000));

        const QList<LocalDraft> listed = f.list(owner);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].id, existing.id);
        QCOMPARE(listed[0].file, existing.file);
        // The listing has deleted the temporary file, which the killed process could not do
        // itself.
        QCOMPARE(f.filesOf(owner), QStringList{existing.id + ".draft"});
    }

    void twoProcessesSavingAtOnceLoseNothing()
    {
        Fixture f;
        const QString owner = QStringLiteral("shared");
        // The key must exist before the children start. Both then get the same one, and neither
        // has to create it.
        const LocalDraft first = f.save(owner, pdf(1000));
        // Both processes are started before the first wait, so their saves overlap. The seeds 1
        // and 2 keep their contents apart.
        QList<QProcess *> children{startChild(f, owner, "save", 1, 8), startChild(f, owner, "save", 2, 8)};
        QSet<QString> expected{first.id};
        for (QProcess *child : children) {
            QVERIFY(child->waitForFinished(60'000));
            const QByteArray out = child->readAllStandardOutput();
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, out.constData());
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("saved "))
                    expected.insert(QString::fromLatin1(line.mid(6)));
        }
        // The first draft and eight from each child. The size of a set also shows that no id was
        // given out twice.
        QCOMPARE(expected.size(), 17);
        const QList<LocalDraft> listed = f.list(owner);
        QSet<QString> ids;
        for (const LocalDraft &d : listed) {
            ids.insert(d.id);
            // "child-1-3.pdf" splits into "child", "1", "3" and "pdf": seed 1, index 3, hence
            // 262,147 bytes with pattern 103. "Letter.pdf" from the first save begins with another
            // word and is skipped.
            const QStringList parts = d.file.name().split(QRegularExpression("[-.]"));
            if (parts[0] == "child")
                QCOMPARE(d.file, pdf(256 * 1024 + parts[2].toInt(), parts[1].toInt() * 100 + parts[2].toInt(),
                                     d.file.name()));
        }
        // Equal sets mean that no reported draft is missing and that no unreported one appeared.
        QCOMPARE(ids, expected);
    }

    // 32 lower-case hex digits are the form that removal and clean-up recognize. Two hundred ids
    // without a repeat would catch a constant or a short counter.
    void newDraftIdsAreRandomHex()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = newDraftId();
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }

    // The child process prints this text when a save fails, and the parent shows it in the message
    // of its own check.
    void exceptionText()
    {
        QCOMPARE(QByteArray(DraftStoreException("storage_full").what()), "DraftStoreException(storage_full)");
    }
};

int main(int argc, char **argv)
{
    // Has to come first: a child that ran the tests instead would start children of its own. This
    // branch is also why main is written out here and not made by a QTest macro.
    if (qEnvironmentVariableIsSet(childModeVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPlatformDraftStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_draft_store.moc"
