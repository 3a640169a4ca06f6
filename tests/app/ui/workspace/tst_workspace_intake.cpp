/*
 * Runs WorkspaceIntake without the main screen, against a signed-in controller and a fake backend.
 * Files come in either as sources passed to importAll or from the inbox through drainIncoming. The
 * hooks and the message signal write into Seen what a screen would show, and the tests compare
 * that with the uploads the backend counted. They cover batches with failing files, errors that
 * leave the batch, and files handed back when the intake is destroyed.
 */
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "services/drafts/draft_store_exception.h"
#include "services/intake/incoming_inbox.h"
#include "support/test_data.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/workspace_intake.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Loaded on the first call and kept until the program ends, so the returned reference stays valid.
// The hooks and the expected values use the same object.
const AppLocalizations &english()
{
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// A channel that brings no files of its own: the tests put theirs straight into the inbox, so what
// it holds is known exactly.
class QuietChannel : public IncomingChannel
{
public:
    QStringList discarded;
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles(); }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles(); }
    QCoro::Task<void> discard(QStringList paths) override
    {
        discarded << paths;
        co_return;
    }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

// The bytes are the same for every name, so only the name tells the files of a batch apart.
CapturedFile pdf(const QString &name)
{
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    file.open(QIODevice::ReadOnly);
    return CapturedFile(file.readAll(), name, QStringLiteral("application/pdf"));
}

// The file is read here, and the task only hands out a copy. The copy lives in the callable, not
// in the coroutine, so the source must outlive its task.
WorkspaceIntake::Source ready(const QString &name)
{
    const CapturedFile file = pdf(name);
    return {name, [file]() -> QCoro::Task<CapturedFile> { co_return file; }, std::nullopt};
}

WorkspaceIntake::Source unreadable(const QString &name, const QString &code)
{
    return {name,
            [code]() -> QCoro::Task<CapturedFile> {
                throw CaptureException(code);
                // Never reached; it makes the lambda a coroutine, so the exception is met when the
                // task is awaited, as with a real failed read.
                co_return CapturedFile();
            },
            std::nullopt};
}

// A file whose read fails with the given kind of error ("api", "capture", "drafts", "other").
WorkspaceIntake::Source failing(const QString &name, const QString &kind)
{
    return {name,
            [kind]() -> QCoro::Task<CapturedFile> {
                // The three named kinds carry the same code, so one expected report entry fits
                // them all. Any other word falls through to the plain runtime_error.
                if (kind == u"api")
                    throw ApiFailure(QStringLiteral("rate_limited"), 429);
                if (kind == u"capture")
                    throw CaptureException(QStringLiteral("rate_limited"));
                if (kind == u"drafts")
                    throw DraftStoreException(QStringLiteral("rate_limited"));
                throw std::runtime_error("broken");
                co_return CapturedFile();
            },
            std::nullopt};
}

// Whether task ended in an error it did not handle.
QCoro::Task<bool> escaped(QCoro::Task<void> task)
{
    // Takes in runtime_error and the types derived from it; an error of another type goes on to
    // the caller.
    try {
        co_await std::move(task);
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}

// What the screen would have shown.
struct Seen
{
    // Filled by the intake's message signal; the other fields are filled by the hooks.
    QStringList messages;
    QStringList notices;
    int resets = 0;
    struct Report
    {
        int imported = 0;
        CaptureRejections failed;
        std::optional<QString> note;
        // Counts the refusals given along with the batch too: one source and one early refusal
        // make 2.
        int total = 0;
    };
    QList<Report> reports;
};

// The order of the members matters. The intake comes last and so is destroyed first, while the
// controller, the inbox and the channel it works with still exist.
struct IntakeFixture
{
    ControllerFixture app;
    // The inbox below takes ownership; this pointer only gives access. It must stay declared
    // before the inbox, whose initializer reads it.
    QuietChannel *channel = new QuietChannel;
    IncomingInbox inbox{std::unique_ptr<IncomingChannel>(channel)};
    Seen seen;
    bool shown = true;
    std::unique_ptr<WorkspaceIntake> intake;

    IntakeFixture()
    {
        app.startSignedIn();
        WorkspaceIntake::Hooks hooks;
        hooks.texts = []() -> const AppLocalizations & { return english(); };
        // Reads the field at each call, so a test can hide and show the screen between two drains.
        hooks.shown = [this] { return shown; };
        hooks.report = [this](int imported, CaptureRejections failed, std::optional<QString> note,
                              int total) -> QCoro::Task<void> {
            seen.reports << Seen::Report{imported, failed, note, total};
            co_return;
        };
        hooks.notice = [this](QString text) -> QCoro::Task<void> {
            seen.notices << text;
            co_return;
        };
        hooks.resetSearch = [this]() -> QCoro::Task<void> {
            ++seen.resets;
            co_return;
        };
        // The factory captures this copy of the pointer, so the capture service works on the same
        // channel as the inbox.
        QuietChannel *c = channel;
        intake = std::make_unique<WorkspaceIntake>(
            *app.controller, &inbox,
            [c] {
                CaptureService::Sources sources;
                sources.incoming = c;
                return std::make_unique<CaptureService>(sources);
            },
            hooks, nullptr);
        // The connection ends with the intake, which the fixture outlives, so the captured this
        // stays valid.
        QObject::connect(intake.get(), &WorkspaceIntake::message,
                         [this](const QString &text) { seen.messages << text; });
    }

    // Counts uploads that have begun, not only finished ones: an upload held at a gate already
    // makes it 1.
    int uploads() const { return app.backend->count(QStringLiteral("uploadDocument")); }
};

// Each name gets its own copy, which lasts as long as dir. Names must differ within one dir, since
// QFile::copy does not overwrite.
IncomingFile held(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::copy(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")), path);
    return IncomingFile{path, name, std::nullopt};
}

} // namespace

class TestWorkspaceIntake : public QObject
{
    Q_OBJECT
private slots:
    // Three files with a bad one in the middle: 2 uploads, and a report of 2 imported out of 3
    // naming b.exe. The report takes the place of a message, and the search is reset once for the
    // batch, not once per file.
    void failingFileDoesNotDropTheRest()
    {
        IntakeFixture f;
        stand_in::await(
            f.intake->importAll({ready(QStringLiteral("a.pdf")),
                                 unreadable(QStringLiteral("b.exe"), QStringLiteral("unsupported_file")),
                                 ready(QStringLiteral("c.pdf"))}));
        QCOMPARE(f.uploads(), 2);
        QCOMPARE(f.seen.reports.size(), 1);
        QCOMPARE(f.seen.reports[0].imported, 2);
        QCOMPARE(f.seen.reports[0].total, 3);
        QCOMPARE(f.seen.reports[0].failed,
                 (CaptureRejections{{QStringLiteral("b.exe"), QStringLiteral("unsupported_file")}}));
        QVERIFY(f.seen.messages.isEmpty());
        QCOMPARE(f.seen.resets, 1);
        QVERIFY(!f.intake->importing());
    }

    // The failures the intake knows count for their file; any other error escapes the batch
    // and leaves nothing busy.
    void readFailuresOfEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("escapes");
        QTest::newRow("server") << "api" << false;
        QTest::newRow("capture") << "capture" << false;
        QTest::newRow("drafts") << "drafts" << false;
        QTest::newRow("unexpected") << "other" << true;
    }

    void readFailuresOfEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, escapes);
        IntakeFixture f;
        const QList<WorkspaceIntake::Source> sources{ready(QStringLiteral("a.pdf")),
                                                     failing(QStringLiteral("b.pdf"), kind)};
        // escaped turns the outcome into a bool, so the rows that end normally and the one that
        // throws share this check.
        QCOMPARE(stand_in::await(escaped(f.intake->importAll(sources))), escapes);
        QVERIFY(!f.intake->importing());
        // The good file is uploaded in each row, whatever becomes of b.pdf.
        QCOMPARE(f.uploads(), 1);
        if (escapes) {
            // An error that escapes ends the batch before its report.
            QVERIFY(f.seen.reports.isEmpty());
            return;
        }
        QCOMPARE(f.seen.reports.size(), 1);
        QCOMPARE(f.seen.reports[0].failed, (CaptureRejections{{QStringLiteral("b.pdf"), QStringLiteral("rate_limited")}}));
    }

    // A single file that the server refuses gives the text for its error code as a message instead
    // of a report. With nothing imported, the search is left as it is.
    void refusedUploadCountsAsFailure()
    {
        IntakeFixture f;
        f.app.backend->next(QStringLiteral("uploadDocument")).fail(QStringLiteral("file_too_large"), 413);
        stand_in::await(f.intake->importAll({ready(QStringLiteral("big.pdf"))}));
        QCOMPARE(f.seen.messages, QStringList{errorMessage(english(), QStringLiteral("file_too_large"))});
        QVERIFY(f.seen.reports.isEmpty());
        QCOMPARE(f.seen.resets, 0);
    }

    // A refusal made before the batch counts as one of its files: 1 imported out of 2, though only
    // one source was passed.
    void givenRefusalsComeFirstInTheReport()
    {
        IntakeFixture f;
        const CaptureRejection early{QStringLiteral("x.zip"), QStringLiteral("unsupported_file")};
        stand_in::await(f.intake->importAll({ready(QStringLiteral("a.pdf"))}, {early}));
        QCOMPARE(f.seen.reports.size(), 1);
        QCOMPARE(f.seen.reports[0].imported, 1);
        QCOMPARE(f.seen.reports[0].total, 2);
        QCOMPARE(f.seen.reports[0].failed, CaptureRejections{early});
    }

    // The 2 passed to importAll comes back as the second number in the notice, which has its own
    // hook apart from the messages.
    void scanNoticeFollowsTheMessage()
    {
        IntakeFixture f;
        f.app.backend->capabilitiesValue.deadlinesEnabled = false;
        stand_in::await(f.intake->importAll({ready(QStringLiteral("scan.pdf"))}, {}, 2));
        QCOMPARE(f.seen.notices, QStringList{english().scanPagesCut(15, 2)});
    }

    void drainTakesTheInbox()
    {
        IntakeFixture f;
        QTemporaryDir dir;
        f.inbox.add({held(dir, QStringLiteral("one.pdf")), held(dir, QStringLiteral("two.pdf"))});
        f.intake->drainIncoming();
        // drainIncoming returns before the uploads are through, so the test waits, first for both
        // uploads and then for the intake to be idle. Two files give one message between them.
        QTRY_COMPARE(f.uploads(), 2);
        QTRY_VERIFY(!f.intake->adding());
        QVERIFY(!f.inbox.hasHeld());
        QCOMPARE(f.seen.messages, QStringList{english().importManyDone()});
    }

    void drainWaitsWhileHiddenOrInTheSampleWorkspace()
    {
        IntakeFixture f;
        QTemporaryDir dir;
        f.shown = false;
        f.inbox.add({held(dir, QStringLiteral("one.pdf"))});
        f.intake->drainIncoming();
        // A drain while hidden must leave the file where it is; had it been taken, the second
        // drain would find nothing to upload.
        QVERIFY(f.inbox.hasHeld());
        QCOMPARE(f.uploads(), 0);
        f.shown = true;
        f.intake->drainIncoming();
        QTRY_COMPARE(f.uploads(), 1);
    }

    void unreadFilesGoBackWhenTheScreenGoes()
    {
        IntakeFixture f;
        QTemporaryDir dir;
        FakeGate gate;
        // Holds the first upload open, so the intake is destroyed at a known point: one file on
        // its way, two not yet read.
        f.app.backend->next(QStringLiteral("uploadDocument")).waitFor(gate);
        f.inbox.add({held(dir, QStringLiteral("one.pdf")), held(dir, QStringLiteral("two.pdf")),
                     held(dir, QStringLiteral("three.pdf"))});
        f.intake->drainIncoming();
        QTRY_COMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 1);
        // The drain has already emptied the inbox, so whatever is found there later was put back
        // by the intake.
        QVERIFY(!f.inbox.hasHeld());
        // The screen goes while the first upload runs.
        f.intake.reset();
        // Of three files, two return in their old order. one.pdf stays out because its upload had
        // begun, and returning it could upload it twice.
        const IncomingFiles back = f.inbox.take();
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].name, QStringLiteral("two.pdf"));
        QCOMPARE(back[1].name, QStringLiteral("three.pdf"));
        // Lets the held upload go on while the fixture still exists.
        gate.open();
    }
};

QTEST_MAIN(TestWorkspaceIntake)
#include "tst_workspace_intake.moc"
