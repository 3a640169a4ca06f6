/*
 * Drives the host's incoming-files handler and the application's inbox against each other in one
 * process, over two linked messengers and with real files in a temporary folder. Tests send drop
 * events or fill the clipboard, the handler copies what it accepts below the inbox root, and the
 * answers come back over the channel as names with a path or an error code. The process id, the
 * clock, the check for running processes and the thread pool can be injected, which makes folder
 * names, sweeps and timing predictable. A handler has to exist before a drop is sent, and
 * resetting it stands for closing the window.
 */
#include "host/incoming_files_handler.h"
#include "services/intake/incoming_inbox.h"
#include "support/stand_in/await.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include <set>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A made-up process id handed to the handler. It names the process folder below the inbox root,
// and tests derive neighbouring folder names from it.
constexpr quint32 ownPid = 4242;

// A file that cannot be opened gives a marker text, so a failed comparison shows the cause and is
// not mistaken for an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The checks return from this helper only: a failure is recorded, but the calling test runs on.
// The parent folder must already exist, and an existing file is truncated.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A window with a text field, its host handler and the application's inbox, all in one process.
struct Fixture
{
    // Without a handler the fixture leaves the pointer null, for tests that must prepare the inbox
    // root first or need their own environment. Such a test has to set the handler before it drops
    // anything. The inbox root is only named here, not created, so a test may put a link in its
    // place.
    explicit Fixture(std::set<quint32> running = {}, bool withHandler = true)
    {
        root = dir.filePath("inbox");
        platform::BinaryMessenger::link(messenger, hostMessenger);
        window.resize(200, 100);
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        if (withHandler)
            makeHandler(std::move(running));
        inbox = std::make_unique<IncomingInbox>(std::make_unique<MethodIncomingChannel>(&messenger));
    }

    // Builds the handler with a fixed id and a fixed clock. The clock is what makes clipboard
    // picture names predictable: 4 March 2026, 05:06:07 becomes IMG-20260304-050607.png.
    void makeHandler(std::set<quint32> running)
    {
        IncomingFilesHandler::Environment env;
        env.inboxRoot = root;
        env.processId = ownPid;
        // The set is captured by value because the handler keeps this function after makeHandler
        // has returned.
        env.processRunning = [running](quint32 pid) { return running.count(pid) > 0; };
        env.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
        handler = std::make_unique<IncomingFilesHandler>(&hostMessenger, &window, env);
    }

    // Source files live under src, apart from the inbox root, so cleaning the inbox should not
    // touch them. The name may contain a folder, as in elsewhere/keep.txt, and its parent is made
    // first.
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath("src/" + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }

    // Returns whether the drop event was accepted, which says nothing about the copies: those
    // results arrive later over the channel.
    bool drop(const QStringList &paths, QWidget *target = nullptr)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        return dropUrls(urls, target);
    }

    // Sends the enter and drop events straight to the target, the text field unless another is
    // given. The data also carries the URLs as text, which a line edit would insert if the handler
    // did not step in before it. The mime data lives only for this call, so the handler has to
    // read the URLs during the event.
    bool dropUrls(const QList<QUrl> &urls, QWidget *target = nullptr)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QStringList texts;
        for (const QUrl &url : urls)
            texts << url.toString();
        mime.setText(texts.join('\n'));
        QWidget *to = target ? target : field;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
        return event.isAccepted();
    }

    // Asks the host directly, past the inbox's own start and take, so a test sees exactly what the
    // host still holds.
    IncomingFiles takePending() { return stand_in::await(inbox->channel().takePending()); }

    // Members are destroyed in reverse order: the inbox and the handler go before the window and
    // the messengers they were given, and the temporary folder goes last, once the handler has
    // done its own cleaning. Keep this order when adding members.
    QTemporaryDir dir;
    QString root;
    // The application's end and the host's end.
    platform::BinaryMessenger messenger;
    platform::BinaryMessenger hostMessenger;
    QWidget window;
    // Owned by the window as its child, so it is not deleted here.
    QLineEdit *field = nullptr;
    std::unique_ptr<IncomingFilesHandler> handler;
    std::unique_ptr<IncomingInbox> inbox;
};

// Flattens each result to one string, such as a.txt=ok or big.bin=file_too_large, so that names,
// outcomes and order are compared in one step. A result counts as ok when it has no error; the
// path is not looked at.
QStringList names(const IncomingFiles &files)
{
    QStringList out;
    for (const auto &file : files)
        out << file.name + "=" + (file.error ? *file.error : QStringLiteral("ok"));
    return out;
}

} // namespace

// The tests keep their state in local variables, not in this class, so they do not depend on the
// order they run in. Functions ending in _data supply the rows for the test of the same name.
class HostIncomingFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void dropsBeforeAndAfterStart();
    void copiesOffTheWindowThread();
    void closingWhileCopying();
    void dropTakesAtMostOneBatch();
    void nameNotUtf8();
    void dropResults_data();
    void dropResults();
    void clipboard_data();
    void clipboard();
    void discardDeletesOnlyOwnCopies_data();
    void discardDeletesOnlyOwnCopies();
    void sweepKeepsLiveProcesses();
    void unsafeRootIsLeftAlone();
    void closingDeletesProcessFolder();
    void otherMethodsAreNotImplemented();
    void processLiveness();
};

// Covers both ways a drop reaches the application: files dropped before the inbox starts are held
// until start() fetches them, files dropped later are sent on without being asked for.
void HostIncomingFilesTest::dropsBeforeAndAfterStart()
{
    Fixture f;
    const QString a = f.source("a.txt", "alpha");
    const QString b = f.source("b.pdf", "beta");
    QVERIFY(f.drop({a, b}));
    // The text field did not take the drop as text.
    QVERIFY(f.field->text().isEmpty());

    // The spy is attached before start(), or the signal raised while starting would be missed. One
    // signal covers both files.
    QSignalSpy changed(f.inbox.get(), &IncomingInbox::changed);
    stand_in::await(f.inbox->start());
    QCOMPARE(changed.size(), 1);
    IncomingFiles held = f.inbox->take();
    QCOMPARE(names(held), (QStringList{"a.txt=ok", "b.pdf=ok"}));
    QCOMPARE(readAll(*held[0].path), QByteArray("alpha"));
    QCOMPARE(readAll(*held[1].path), QByteArray("beta"));
    for (const auto &file : held) {
        // Each copy sits in a brace-named folder of its own inside the process folder, and the
        // application is given that path rather than the user's original.
        QVERIFY(file.path->startsWith(f.handler->processFolder() + "/{"));
        QVERIFY(*file.path != a && *file.path != b);
    }
    QVERIFY(held[0].path != held[1].path);

    // A later drop arrives as one call, and nothing is held back for another "takePending".
    const QString c = f.source("c.txt", "gamma");
    const QString d = f.source("d.txt", "delta");
    // This drop goes to the window itself instead of the field, so both targets are covered.
    QVERIFY(f.drop({c, d}, &f.window));
    // Copying is asynchronous, so the second signal needs the event loop to run before it can be
    // seen.
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(names(f.inbox->take()), (QStringList{"c.txt=ok", "d.txt=ok"}));
    QVERIFY(f.takePending().isEmpty());
    QVERIFY(f.inbox->take().isEmpty());
}

// A drop returns at once; the files are copied on a worker, and "takePending" waits for them.
void HostIncomingFilesTest::copiesOffTheWindowThread()
{
    // Declared before the fixture so that the pool outlives the handler that uses it.
    QThreadPool pool;
    // With a single thread, one waiting task is enough to hold up the copies queued behind it.
    pool.setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore blocking;
    pool.start([&] {
        blocking.release();
        release.acquire();
    });
    // Waits until the blocking task really occupies the thread. Without this the drops could be
    // queued first and copied at once.
    blocking.acquire();
    Fixture f({}, false);
    IncomingFilesHandler::Environment env;
    env.inboxRoot = f.root;
    env.processId = ownPid;
    env.processRunning = [](quint32) { return false; };
    env.pool = &pool;
    f.handler = std::make_unique<IncomingFilesHandler>(&f.hostMessenger, &f.window, env);
    const QString a = f.source("a.txt", "alpha");
    const QString b = f.source("b.txt", "beta");
    // Getting past these two lines already shows that a drop does not wait for its copy, since the
    // only worker is still blocked.
    QVERIFY(f.drop({a}));
    QVERIFY(f.drop({b}));

    QSignalSpy changed(f.inbox.get(), &IncomingInbox::changed);
    // Kept as a task and not awaited here: awaiting it now would block, because the worker is
    // released further down.
    auto started = f.inbox->start();
    // Gives the event loop time to deliver an answer that came too early, which the next checks
    // would then catch.
    QTest::qWait(50);
    // The worker is busy: nothing is copied and the pending files are not answered yet.
    QCOMPARE(changed.size(), 0);
    QVERIFY(QDir(f.handler->processFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!started.isReady());

    release.release();
    stand_in::await(std::move(started));
    // Both drops arrive in the order they were made, although they were queued separately.
    QCOMPARE(names(f.inbox->take()), (QStringList{"a.txt=ok", "b.txt=ok"}));
    f.handler.reset();
    pool.waitForDone();
}

// Closing the window while a drop waits for the worker neither hangs nor leaves copies behind.
void HostIncomingFilesTest::closingWhileCopying()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore blocking;
    pool.start([&] {
        blocking.release();
        release.acquire();
    });
    blocking.acquire();
    Fixture f({}, false);
    IncomingFilesHandler::Environment env;
    env.inboxRoot = f.root;
    env.processId = ownPid;
    env.processRunning = [](quint32) { return false; };
    env.pool = &pool;
    f.handler = std::make_unique<IncomingFilesHandler>(&f.hostMessenger, &f.window, env);
    QVERIFY(f.drop({f.source("a.txt", "alpha")}));
    // Read while the handler still exists, because the path is needed after it is gone.
    const QString folder = f.handler->processFolder();
    // The copy is still queued at this point. The reset must return without waiting for the
    // blocked worker, and the process folder must be gone at once.
    f.handler.reset();
    QVERIFY(!QFileInfo::exists(folder));
    // Only now can the queued copy get its turn, after the handler has been destroyed.
    release.release();
    pool.waitForDone();
    // Delivers anything the worker posted back to this thread. The check that follows catches a
    // late copy that would create the folder again.
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(folder));
}

// A drop of more files than one batch takes copies the first ones only; the rest are refused
// with the batch limit's code and leave nothing on disk.
void HostIncomingFilesTest::dropTakesAtMostOneBatch()
{
    Fixture f;
    QStringList paths;
    QStringList expected;
    // Five files past the limit, so more than one refusal is checked.
    const int count = IncomingFilesHandler::dropFileLimit + 5;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        paths << f.source(name, QByteArray::number(i));
        // Refused files keep their place in the answer: results come in drop order, first the
        // copied ones, then the refusals.
        expected << name + (i < IncomingFilesHandler::dropFileLimit ? "=ok" : "=batch_too_large");
    }
    QVERIFY(f.drop(paths));
    const IncomingFiles files = f.takePending();
    QCOMPARE(names(files), expected);
    // The two indexes fit a limit of 20: file 19 is the last one copied, file 20 the first
    // refused. If the limit changes, they have to change with it.
    QCOMPARE(readAll(*files[19].path), QByteArray("19"));
    QVERIFY(!files[20].path);
    // There is one folder for each copied file, so a refused file that left an empty folder behind
    // would raise this count.
    QCOMPARE(QDir(f.handler->processFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             IncomingFilesHandler::dropFileLimit);
}

// A file whose name is not UTF-8 is opened by its bytes; its copy is named with the
// replacement character where the name could not be read.
void HostIncomingFilesTest::nameNotUtf8()
{
    Fixture f;
    const QString made = f.source("plain.pdf", "%PDF-1.4 bytes");
    // The byte 0xFC does not form valid UTF-8, so the path has to be kept as bytes; a QString
    // could not carry it unchanged.
    const QByteArray raw = QFile::encodeName(f.dir.filePath("src/")) + "Rechnung-\xfc.pdf";
    // The file is first written under a plain name and then renamed through the C library, which
    // takes the bytes as they are.
    QVERIFY(::rename(QFile::encodeName(made).constData(), raw.constData()) == 0);
    // Qt cannot remove a name it cannot read: the test does.
    const auto removeRaw = qScopeGuard([raw] { ::unlink(raw.constData()); });
    // Percent-encoding carries the odd byte as %FC, and the slashes are left as they are.
    // QUrl::fromLocalFile takes a QString and would have lost the byte.
    QVERIFY(f.dropUrls({QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"))}));
    const IncomingFiles files = f.takePending();
    const QString name = QStringLiteral("Rechnung-") + QChar(0xFFFD) + QStringLiteral(".pdf");
    QCOMPARE(names(files), QStringList{name + "=ok"});
    QCOMPARE(readAll(*files[0].path), QByteArray("%PDF-1.4 bytes"));
    QCOMPARE(QFileInfo(*files[0].path).fileName(), name);
}

// Each row names a kind of item that dropResults() builds, and the expected name and outcome.
// Things that are not regular files give unsupported_file_type, oversized ones file_too_large, and
// paths that lead to nothing pick_failed.
void HostIncomingFilesTest::dropResults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder") << "folder"
                            << "folder=unsupported_file_type";
    // The bound is inclusive: a file of exactly dropLimit bytes is copied, one more byte is
    // refused.
    QTest::newRow("exactly the limit") << "limit"
                                       << "limit.bin=ok";
    QTest::newRow("one byte over the limit") << "over"
                                             << "over.bin=file_too_large";
    // Opening a pipe for reading normally blocks until somebody writes to it, so this row also
    // shows that the handler does not get stuck there.
    QTest::newRow("named pipe") << "fifo"
                                << "fifo=unsupported_file_type";
    // A link stands for what it points to, as on the desktop: the dropped name and a linked
    // folder on the way follow one rule.
    QTest::newRow("link to a file") << "link"
                                    << "link.txt=ok";
    QTest::newRow("file in a linked folder") << "linked folder"
                                             << "inside.pdf=ok";
    QTest::newRow("link to a file over the limit") << "link over"
                                                   << "big.bin=file_too_large";
    QTest::newRow("link to a folder") << "link folder"
                                      << "folder-link=unsupported_file_type";
    QTest::newRow("link to a named pipe") << "link fifo"
                                          << "pipe-link=unsupported_file_type";
    // Reported under the link's own name, with the same code as a file that is missing.
    QTest::newRow("link that leads nowhere") << "dangling"
                                             << "gone.txt=pick_failed";
    QTest::newRow("missing file") << "missing"
                                  << "missing.txt=pick_failed";
    // The path "/" has no last part to use as a name, so the result carries a fixed one.
    QTest::newRow("root") << "root"
                          << "Vorlind=unsupported_file_type";
    // The control characters are left out, not replaced: bad, 0x01, name, tab, .txt becomes
    // badname.txt.
    QTest::newRow("control characters in the name") << "control"
                                                    << "badname.txt=ok";
    // Two dots inside a name are not a step to the parent folder, so the name passes unchanged.
    QTest::newRow("two dots in the name") << "dots"
                                          << "a..b.pdf=ok";
}

// Builds the item for the row and drops it together with an ordinary file, which shows that a
// failing item neither stops the batch nor changes its order. The content stays empty for kinds
// that must fail, as it is compared only after a successful copy.
void HostIncomingFilesTest::dropResults()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    Fixture f;
    QString path;
    QByteArray content;
    if (kind == "folder") {
        path = f.dir.filePath("folder");
        QVERIFY(QDir().mkpath(path + "/inner"));
    } else if (kind == "limit" || kind == "over") {
        content = QByteArray(int(IncomingFilesHandler::dropLimit) + (kind == "over" ? 1 : 0), 'x');
        // The first and last bytes differ from the filling, so a copy that lost its start or its
        // end would not compare equal.
        content[0] = 'F';
        content[content.size() - 1] = 'L';
        path = f.source(kind + ".bin", content);
    } else if (kind == "fifo") {
        path = f.dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "link") {
        content = "%PDF-1.4 linked";
        const QString target = f.source("target.txt", content);
        path = f.dir.filePath("link.txt");
        QVERIFY(QFile::link(target, path));
    } else if (kind == "linked folder") {
        content = "%PDF-1.4 inside";
        const QString target = f.source("inside.pdf", content);
        // The link points to the whole src folder, and the file is then dropped by its path
        // through that link.
        QVERIFY(QFile::link(QFileInfo(target).path(), f.dir.filePath("folder-link")));
        path = f.dir.filePath("folder-link/inside.pdf");
    } else if (kind == "link over") {
        const QString target =
            f.source("big-target.bin", QByteArray(int(IncomingFilesHandler::dropLimit) + 1, 'x'));
        path = f.dir.filePath("big.bin");
        QVERIFY(QFile::link(target, path));
    } else if (kind == "link folder") {
        QVERIFY(QDir().mkpath(f.dir.filePath("real-folder")));
        path = f.dir.filePath("folder-link");
        QVERIFY(QFile::link(f.dir.filePath("real-folder"), path));
    } else if (kind == "link fifo") {
        const QString fifo = f.dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        path = f.dir.filePath("pipe-link");
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == "dangling") {
        path = f.dir.filePath("gone.txt");
        QVERIFY(QFile::link(f.dir.filePath("never-there.txt"), path));
    } else if (kind == "missing") {
        path = f.dir.filePath("missing.txt");
    } else if (kind == "root") {
        path = "/";
    } else if (kind == "control") {
        // The hex escape ends at the n, which is not a hex digit. A letter from a to f in that
        // place would become part of the escape.
        path = f.source(QString("bad\x01name\t.txt"), "c");
        content = "c";
    } else if (kind == "dots") {
        content = "%PDF-1.4";
        path = f.source("a..b.pdf", content);
    }
    const QString other = f.source("other.txt", "other");
    QVERIFY(f.drop({path, other}));

    const IncomingFiles files = f.takePending();
    QCOMPARE(names(files), (QStringList{expected, "other.txt=ok"}));
    QCOMPARE(readAll(*files[1].path), QByteArray("other"));
    if (expected.endsWith("=ok")) {
        QCOMPARE(readAll(*files[0].path), content);
        QCOMPARE(QFileInfo(*files[0].path).fileName(), files[0].name);
    } else {
        // A failed file must have no path at all, so the application cannot open something half
        // copied.
        QVERIFY(!files[0].path);
    }
    // Failed copies leave no folder behind: only the other file's folder is there.
    QCOMPARE(QDir(f.handler->processFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             expected.endsWith("=ok") ? 2 : 1);
}

// The limit is the value the application passes to readClipboard(), unlike the drop tests, where
// the handler's own limit applies.
void HostIncomingFilesTest::clipboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("expected");

    // This name follows from the fixed clock in makeHandler().
    const QString image = "IMG-20260304-050607.png";
    QTest::newRow("png bytes") << "png" << qint64(15728640) << QStringList{image + "=ok"};
    // The test's PNG data is 16 bytes long, so a limit of 10 refuses it.
    QTest::newRow("png bytes over the limit")
        << "png" << qint64(10) << QStringList{image + "=file_too_large"};
    QTest::newRow("other image") << "image" << qint64(15728640) << QStringList{image + "=ok"};
    // The clipboard holds a file URL and a picture here; the file wins and the picture gives no
    // result of its own.
    QTest::newRow("files before picture") << "files" << qint64(15728640) << QStringList{"clip.txt=ok"};
    // The file holds the 7 bytes of "clipped", which is more than 3.
    QTest::newRow("file over the given limit")
        << "files" << qint64(3) << QStringList{"clip.txt=file_too_large"};
    QTest::newRow("text only") << "text" << qint64(15728640) << QStringList{};
    // A negative limit must not lift the limit.
    QTest::newRow("negative limit keeps the default")
        << "bigfile" << qint64(-1) << QStringList{"big.bin=file_too_large"};
}

// Fills the clipboard for the row, then reads it through the channel. PNG bytes must come back
// untouched, a picture offered only as an image must come back encoded as PNG, and a file must
// come back with its content.
void HostIncomingFilesTest::clipboard()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(QStringList, expected);

    Fixture f;
    // Not a decodable picture on purpose: the bytes must pass untouched.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("\x00\x01\xfe\xff raw", 8);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // Allocated on the heap because the clipboard takes ownership in setMimeData().
    auto *mime = new QMimeData;
    if (kind == "png") {
        mime->setData("image/png", png);
    } else if (kind == "image") {
        mime->setImageData(picture);
    } else if (kind == "files") {
        mime->setUrls({QUrl::fromLocalFile(f.source("clip.txt", "clipped"))});
        mime->setImageData(picture);
    } else if (kind == "bigfile") {
        mime->setUrls({QUrl::fromLocalFile(
            f.source("big.bin", QByteArray(int(IncomingFilesHandler::dropLimit) + 1, 'b')))});
    } else {
        mime->setText("just text");
    }
    QGuiApplication::clipboard()->setMimeData(mime);

    const IncomingFiles files = stand_in::await(f.inbox->channel().readClipboard(limit));
    QCOMPARE(names(files), expected);
    // An empty answer or a refusal has no file to read, and the outcome itself was compared above.
    if (files.isEmpty() || files[0].error)
        return;
    const QByteArray written = readAll(*files[0].path);
    if (kind == "png")
        QCOMPARE(written, png);
    if (kind == "files")
        QCOMPARE(written, QByteArray("clipped"));
    if (kind == "image") {
        QVERIFY(written.startsWith("\x89PNG"));
        // The encoded bytes may differ between encoders, so the picture is decoded again. PNG is
        // lossless, which allows an exact comparison of the pixel.
        QImage decoded;
        QVERIFY(decoded.loadFromData(written, "PNG"));
        QCOMPARE(decoded.size(), picture.size());
        QCOMPARE(decoded.pixel(1, 1), picture.pixel(1, 1));
    }
}

// The flag says whether the discard removes anything. Rows with false name paths the host must
// refuse, although several of them lie in or near its own folder.
void HostIncomingFilesTest::discardDeletesOnlyOwnCopies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("own copy") << "own" << true;
    QTest::newRow("own copy with doubled separators") << "doubled" << true;
    QTest::newRow("file outside the inbox") << "outside" << false;
    QTest::newRow("the process folder itself") << "process" << false;
    QTest::newRow("a file folder itself") << "filefolder" << false;
    QTest::newRow("path with ..") << "dotdot" << false;
    QTest::newRow("own copy with two dots in its name") << "twodots" << true;
    QTest::newRow("own copy of a name that is not UTF-8") << "notutf8" << true;
    QTest::newRow("another process's copy") << "other" << false;
    // The folder is named 42420, which begins with 4242. Comparing paths as plain text without the
    // separator would take it for this process's folder.
    QTest::newRow("folder whose name starts with the pid") << "prefix" << false;
    QTest::newRow("different letter case") << "case" << false;
}

// Makes one genuine copy, places files around it that must survive, then discards a single path.
// In rows that must be refused the genuine copy has to survive too, so a path that is misread as
// the copy also fails the test.
void HostIncomingFilesTest::discardDeletesOnlyOwnCopies()
{
    QFETCH(QString, kind);
    QFETCH(bool, deleted);

    Fixture f;
    QByteArray raw;
    // Qt cannot remove a name it cannot read: the test does.
    const auto removeRaw = qScopeGuard([&raw] {
        // The bytes are captured by reference because they are filled in later. In the other rows
        // they stay empty and nothing is unlinked.
        if (!raw.isEmpty())
            ::unlink(raw.constData());
    });
    if (kind == "twodots") {
        QVERIFY(f.drop({f.source("a..b.pdf", "k")}));
    } else if (kind == "notutf8") {
        const QString made = f.source("plain.txt", "k");
        raw = QFile::encodeName(f.dir.filePath("src/")) + "n\xe4me.txt";
        QVERIFY(::rename(QFile::encodeName(made).constData(), raw.constData()) == 0);
        QVERIFY(f.dropUrls({QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"))}));
    } else {
        QVERIFY(f.drop({f.source("keep.txt", "k")}));
    }
    const IncomingFiles files = f.takePending();
    QCOMPARE(files.size(), 1);
    const QString copy = *files[0].path;
    const QString fileFolder = QFileInfo(copy).path();

    // Victims outside this process's file folders, each holding a file.
    const QString outside = f.source("outside.txt", "o");
    const QString otherCopy = f.root + "/999/{X}/o.txt";
    // Appending 0 to the id gives 42420.
    const QString prefixCopy = f.root + "/" + QString::number(ownPid) + "0/{X}/p.txt";
    QDir().mkpath(QFileInfo(otherCopy).path());
    QDir().mkpath(QFileInfo(prefixCopy).path());
    writeFile(otherCopy, "x");
    writeFile(prefixCopy, "y");

    QString target;
    // The file whose fate is checked. It stays the genuine copy where the target is a folder,
    // since deleting that folder would take the copy along.
    QString victim = copy;
    if (kind == "own" || kind == "twodots" || kind == "notutf8") {
        target = copy;
    } else if (kind == "doubled") {
        // The same file on disk under a different spelling, so the path has to be normalised
        // before it is compared.
        target = QString(copy).replace("/{", "//{");
    } else if (kind == "outside") {
        target = victim = outside;
    } else if (kind == "process") {
        target = f.handler->processFolder();
    } else if (kind == "filefolder") {
        target = fileFolder;
    } else if (kind == "dotdot") {
        // The path begins inside this process's own file folder. Three steps up lead past the
        // process folder and the inbox root to the temporary folder, and from there to
        // src/outside.txt.
        target = victim = fileFolder + "/../../../src/outside.txt";
        victim = outside;
    } else if (kind == "other") {
        target = victim = otherCopy;
    } else if (kind == "prefix") {
        target = victim = prefixCopy;
    } else if (kind == "case") {
        // On Linux a folder whose name differs in case is another folder.
        target = victim = f.dir.filePath("INBOX/" + QString::number(ownPid) + "/{X}/c.txt");
        QDir().mkpath(QFileInfo(victim).path());
        writeFile(victim, "c");
    }

    // Awaited so that the checks on disk run only after the host has answered.
    stand_in::await(f.inbox->channel().discard({target}));
    QCOMPARE(!QFileInfo::exists(victim), deleted);
    QCOMPARE(!QFileInfo::exists(fileFolder), deleted);
    QCOMPARE(!QFileInfo::exists(copy), deleted);
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(QFileInfo::exists(otherCopy));
    QVERIFY(QFileInfo::exists(prefixCopy));
    // Discarding the last copy removes its file folder, but the process folder stays.
    QVERIFY(QFileInfo(f.handler->processFolder()).isDir());
}

// The sweep runs while the handler is built, so the folders are laid out first and the handler is
// made afterwards.
void HostIncomingFilesTest::sweepKeepsLiveProcesses()
{
    Fixture f({222}, false);
    QVERIFY(QDir().mkpath(f.root));
    // 111 is a process that does not run, so its folder goes. 222 runs, abc is not a process id
    // and 4242 is the handler's own id, so those three stay. The own id is not in the running set,
    // which shows that it is spared separately.
    for (const char *name : {"111/{A}", "222/{B}", "abc/{C}", "4242/{D}"}) {
        QVERIFY(QDir().mkpath(f.root + "/" + name));
        writeFile(f.root + "/" + name + "/f.txt", "f");
    }
    // A link named like a dead process: the link may go, what it points to stays.
    const QString elsewhere = f.source("elsewhere/keep.txt", "keep");
    // A recursive delete that followed this link would remove keep.txt.
    QVERIFY(QFile::link(QFileInfo(elsewhere).path(), f.root + "/333"));

    f.makeHandler({222});
    QVERIFY(!QFileInfo::exists(f.root + "/111"));
    QVERIFY(QFileInfo::exists(f.root + "/222/{B}/f.txt"));
    QVERIFY(QFileInfo::exists(f.root + "/abc/{C}/f.txt"));
    QVERIFY(QFileInfo::exists(f.root + "/4242/{D}/f.txt"));
    QCOMPARE(readAll(elsewhere), QByteArray("keep"));
    // Only the user may enter the inbox root.
    QCOMPARE(QFileInfo(f.root).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), 0);
}

// When the inbox root is a link, the handler must neither sweep, copy nor delete through it. The
// three steps are checked in turn: building, dropping and closing.
void HostIncomingFilesTest::unsafeRootIsLeftAlone()
{
    Fixture f({}, false);
    // The inbox root is a link to a folder of someone else's choosing.
    const QString elsewhere = f.dir.filePath("elsewhere");
    // No process counts as running here, so folder 111 would be swept if the root were an ordinary
    // folder.
    QVERIFY(QDir().mkpath(elsewhere + "/111/{A}"));
    writeFile(elsewhere + "/111/{A}/f.txt", "f");
    QVERIFY(QFile::link(elsewhere, f.root));

    f.makeHandler({});
    QVERIFY(QFileInfo::exists(elsewhere + "/111/{A}/f.txt"));
    // The drop itself is still accepted; the refusal shows only in the file's result.
    QVERIFY(f.drop({f.source("a.txt", "a")}));
    QCOMPARE(names(f.takePending()), QStringList{"a.txt=pick_failed"});
    // Closing normally deletes the process folder, and that must not reach through the link
    // either.
    f.handler.reset();
    QVERIFY(QFileInfo::exists(elsewhere + "/111/{A}/f.txt"));
}

void HostIncomingFilesTest::closingDeletesProcessFolder()
{
    Fixture f;
    QVERIFY(f.drop({f.source("a.txt", "a")}));
    const IncomingFiles files = f.takePending();
    // Makes sure there was something to delete, or the check after closing would prove nothing.
    QVERIFY(QFileInfo::exists(*files[0].path));
    const QString folder = f.handler->processFolder();
    f.handler.reset();
    QVERIFY(!QFileInfo::exists(folder));
    // Only the process folder goes; the root stays, as other processes may have folders in it.
    QVERIFY(QFileInfo(f.root).isDir());
    // Nobody serves the channel any more: the application reads that as no files.
    QVERIFY(f.takePending().isEmpty());
}

void HostIncomingFilesTest::otherMethodsAreNotImplemented()
{
    Fixture f;
    const platform::MethodChannel channel("app.vorlind/incoming", &f.messenger);
    // The channel is taken by value so that the coroutine keeps its own copy while it is
    // suspended. The exception is turned into text, which lets the result be compared like a
    // normal answer.
    auto call = [](platform::MethodChannel channel) -> QCoro::Task<QString> {
        try {
            co_await channel.invokeMethod("rename");
            co_return QStringLiteral("answered");
        } catch (const platform::MissingPluginException &) {
            co_return QStringLiteral("not implemented");
        }
    };
    QCOMPARE(stand_in::await(call(channel)), QStringLiteral("not implemented"));
    // Through the typed channel the caller gets an empty optional instead of an exception.
    QCOMPARE(stand_in::await(f.inbox->channel().convertToJpeg("/x.heic")), std::optional<QString>());
}

void HostIncomingFilesTest::processLiveness()
{
    QVERIFY(incoming_files::processRunning(quint32(::getpid())));
    // Process 1 always runs; signalling it may be refused, which still means it runs.
    QVERIFY(incoming_files::processRunning(1));
    // The child ends at once with _exit(), which skips the exit handlers and buffers it inherited
    // from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    int status = 0;
    // The child has to be reaped first: until then it remains as a zombie whose id still exists,
    // and signalling it would succeed.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(!incoming_files::processRunning(quint32(child)));
    // Numbers beyond any process id would name process groups if passed on as they are.
    QVERIFY(!incoming_files::processRunning(0xffffffffu));
    // To kill(), zero means the caller's own process group, so it must not pass for a running
    // process.
    QVERIFY(!incoming_files::processRunning(0));
}

// The full application object is needed here, because the tests use widgets and the clipboard.
QTEST_MAIN(HostIncomingFilesTest)
#include "tst_host_incoming_files.moc"
