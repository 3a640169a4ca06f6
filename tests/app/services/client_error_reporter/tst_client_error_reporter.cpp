/*
 * Checks how application errors become short client reports. The helpers for version, kind, type
 * name and frames are tested on their own, mostly with data tables, and then whole reporters are
 * fed exceptions. Recorder stands in for the sending side and stores what it is handed, so a test
 * can read the result right after calling report(). A reporter drops repeats and stops after
 * twenty reports, so type and frames are chosen with care wherever one reporter gets several
 * errors. ErrorHooks holds handlers that outlive a test function, so the tests that replace them
 * set them again at their end.
 */
#include "models/calendar_day.h"
#include "models/deadline.h"
#include "services/backend/api_failure.h"
#include "services/client_error_reporter.h"
#include "services/drafts/platform_draft_store.h"
#include "support/stand_in/await.h"
#include "support/test_data.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace reporting_test {
// Lives in a named namespace so that typeNames() can show that the qualifier is dropped from the
// reported name.
struct ParseProblem
{};
// A template, so that the type name carries an argument list: Box<int> must keep its brackets
// while losing its namespace.
template<typename T>
struct Box
{
};
} // namespace reporting_test

namespace {

// Wraps a copy of value without a throw statement in the test. The exception has the static type
// of the argument, so errorOf(7) holds an int.
std::exception_ptr errorOf(auto value)
{
    return std::make_exception_ptr(value);
}

// Makes a stack trace whose lines differ only in frame number and source line. ownFrames(2, 40)
// names main_screen.cpp:40 and main_screen.cpp:41 below a build folder, which the reporter has to
// strip down to app/ui/main_screen.cpp. Changing firstLine is how tests get errors of one type
// with different frames.
QString ownFrames(int count, int firstLine = 1)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("#%1 0x0 in step() at /build/vorlind/app/ui/main_screen.cpp:%2")
                         .arg(i)
                         .arg(firstLine + i));
    return lines.join(QLatin1Char('\n'));
}

// "app/<path>:<line>" of the first line of an own source file that holds text, after the first
// line that holds after (when given); empty when there is none.
QString ownLineOf(const QString &path, const QString &text, const QString &after = QString())
{
    // The source is read at run time and searched for text, so expected line numbers follow edits
    // to that file. A file that cannot be opened gives an empty result, which the caller turns
    // into a test failure.
    QFile source(testDataPath(QStringLiteral("../../") + path));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    // Without an after text the search starts at the first line, so the first occurrence in the
    // file wins.
    bool past = after.isEmpty();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Set before the text is checked, so a line that holds both after and text counts as a
        // match. Once true it stays true for the rest of the file.
        past = past || lines[i].contains(after);
        if (past && lines[i].contains(text))
            return path + QLatin1Char(':') + QString::number(i + 1);
    }
    return {};
}

using Throw = std::function<void()>;
// A source line that the report must name: file, the text on that line, and a text above it.
struct ExpectedLine
{
    QString path;
    QString text;
    // Needed when text occurs more than once in the file: it moves the search to the function that
    // is meant.
    QString after = {};
};

struct Recorder
{
    QList<ClientErrorReport> reports;
    // The returned function keeps a pointer to this Recorder, so the Recorder must stay in place
    // and outlive the reporter using it. The tests declare it first for that reason. A QCoro task
    // runs at once up to its first suspension, and this body has none, so the report is stored
    // before the call returns.
    ClientErrorReporter::Send send()
    {
        return [this](ClientErrorReport report) -> QCoro::Task<void> {
            reports.append(report);
            co_return;
        };
    }
};

} // namespace

// QTest columns store their values through the Qt meta-type system, which has to know these two
// types before addColumn and QFETCH can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Throw)
Q_DECLARE_METATYPE(QList<ExpectedLine>)

class TestClientErrorReporter : public QObject
{
    Q_OBJECT
private slots:
    void versionOk_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ok");
        // The rows mark the edges of the accepted form: three groups of up to four digits, then
        // optionally a plus sign and up to nine build digits.
        QTest::newRow("three numbers") << "1.1.1" << true;
        QTest::newRow("with build") << "1.1.1+5013" << true;
        QTest::newRow("four digits and nine-digit build") << "1234.5678.9012+123456789" << true;
        QTest::newRow("two numbers") << "1.1" << false;
        QTest::newRow("four numbers") << "1.1.1.1" << false;
        QTest::newRow("other suffix") << "1.1.1-beta" << false;
        QTest::newRow("five digits") << "12345.1.1" << false;
        QTest::newRow("plus without digits") << "1.1.1+" << false;
        QTest::newRow("ten-digit build") << "1.1.1+1234567890" << false;
        // In a regular expression, $ also matches just before a final newline, so a check anchored
        // that way would let this version through.
        QTest::newRow("trailing newline") << "1.1.1\n" << false;
        QTest::newRow("empty") << "" << false;
        // U+0661 is a digit to QChar::isDigit, but only the ASCII digits may pass.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("1.\u0661.1") << false;
        QTest::newRow("dot at the end") << "1.1.1." << false;
    }
    void versionOk()
    {
        QFETCH(QString, version);
        QFETCH(bool, ok);
        QCOMPARE(ClientErrorReporter::versionOk(version), ok);
    }

    void kind_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << "ApiFailure"
                               << "ApiFailure";
        // A question mark inside the argument and a dollar sign in the name are replaced by an
        // underscore one for one, so the length stays the same. Other unexpected characters, such
        // as the asterisk or the colons further down, turn the whole name into Unknown.
        QTest::newRow("nullable argument") << "Future<int?>"
                                           << "Future<int_>";
        QTest::newRow("dollar") << "_$Foo"
                                << "__Foo";
        QTest::newRow("two arguments") << "Map<String, int>"
                                       << "Map<String, int>";
        QTest::newRow("nested arguments") << "Box<List<int>>"
                                          << "Box<List<int>>";
        QTest::newRow("function type") << "(int) => void"
                                       << "Unknown";
        QTest::newRow("record type") << "(int, String)"
                                     << "Unknown";
        QTest::newRow("qualified") << "std::runtime_error"
                                   << "Unknown";
        QTest::newRow("empty arguments") << "Box<>"
                                         << "Unknown";
        QTest::newRow("pointer argument") << "Box<int*>"
                                          << "Unknown";
        QTest::newRow("empty") << ""
                               << "Unknown";
        QTest::newRow("trailing newline") << "ApiFailure\n"
                                          << "Unknown";
        QTest::newRow("starts with digit") << "1Error"
                                           << "Unknown";
        // The two limits act differently. An argument list may have 60 characters, and with 61 the
        // result is Unknown; a plain name that is too long is cut to its first 100 characters and
        // kept.
        QTest::newRow("60 argument characters") << "Box<" + QString(60, u'a') + ">"
                                                << "Box<" + QString(60, u'a') + ">";
        QTest::newRow("61 argument characters") << "Box<" + QString(61, u'a') + ">"
                                                << "Unknown";
        QTest::newRow("long name is cut") << QString(120, u'E') << QString(100, u'E');
    }
    void kind()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, kind);
        QCOMPARE(clientErrorKind(typeName), kind);
    }

    void typeNames()
    {
        // The expected names have no namespace. This matters because clientErrorKind answers
        // Unknown for a qualified name such as std::runtime_error, so the qualifier has to be gone
        // before the kind is worked out.
        QCOMPARE(exceptionTypeName(errorOf(ApiFailure::connectionError())), QStringLiteral("ApiFailure"));
        QCOMPARE(exceptionTypeName(errorOf(std::runtime_error("secret text"))),
                 QStringLiteral("runtime_error"));
        QCOMPARE(exceptionTypeName(errorOf(reporting_test::ParseProblem())), QStringLiteral("ParseProblem"));
        QCOMPARE(exceptionTypeName(errorOf(reporting_test::Box<int>())), QStringLiteral("Box<int>"));
        QCOMPARE(exceptionTypeName(errorOf(7)), QStringLiteral("int"));
        // A null exception pointer gives an empty name instead of being rethrown.
        QCOMPARE(exceptionTypeName(nullptr), QString());
    }

    void frames_data()
    {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QStringList>("frames");
        QStringList eight;
        for (int i = 0; i < 8; ++i)
            eight.append(QStringLiteral("app/ui/main_screen.cpp:%1").arg(10 + i));
        QTest::newRow("eleven own frames give the first eight") << ownFrames(11, 10) << eight;
        QTest::newRow("no own frames")
            << "#0 QObject::event() at /usr/include/qt6/QtCore/qobject.cpp:12\n#1 libc.so.6" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        // Backslashes become slashes, everything before app is removed, and the column is dropped:
        // 120:7 is reported as 120.
        QTest::newRow("windows path and column")
            << R"(C:\src\vorlind\app\services\backend\supabase_backend.cpp:120:7 in call)"
            << QStringList{"app/services/backend/supabase_backend.cpp:120"};
        // Of the three lines only the header remains: .txt is not a source suffix, and the last
        // path has no line number.
        QTest::newRow("headers count, other files do not")
            << "at app/models/document.h:40\nat app/models/document.txt:3\nat app/ui/x.cpp"
            << QStringList{"app/models/document.h:40"};
        // app must be a complete folder name. A regular expression word boundary would not do,
        // since it also matches after the hyphen in web-app. The folder tests in front of app is
        // simply cut off.
        QTest::newRow("a folder ending in app is not ours")
            << "/home/myapp/ui/x.cpp:3 /opt/web-app/y.cpp:4 tests/app/z.cpp:5" << QStringList{"app/z.cpp:5"};
        // A line number that is too long removes the frame; it is not shortened to its first
        // digits, which would name a wrong line.
        QTest::newRow("seven-digit line") << "app/ui/x.cpp:1234567" << QStringList();
    }
    void frames()
    {
        QFETCH(QString, trace);
        QFETCH(QStringList, frames);
        QCOMPARE(clientErrorFrames(trace), frames);
    }

    // An error the application throws keeps where it was thrown: its report names at most eight
    // of the application's own source lines, so one type thrown from two places makes two
    // reports, and the same place again none.
    void thrownErrorsNameTheirOwnFrames()
    {
        Recorder recorder;
        ClientErrorReporter reporter(
            true, [] { return QStringLiteral("de"); }, QStringLiteral("windows"), recorder.send(),
            QStringLiteral("1.1.1"));
        // Gives nullptr when parsing succeeds, so the QVERIFY below fails if one of the first two
        // texts should ever become a valid day.
        const auto thrown = [](const QString &text) -> std::exception_ptr {
            try {
                parseCalendarDay(text);
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        };
        // The first text has no date form at all, while the second is well formed but names a day
        // that does not exist. They fail at different places in the parser, which is what makes
        // their frames differ.
        const std::exception_ptr noDay = thrown(QStringLiteral("kein Tag"));
        const std::exception_ptr noSuchDay = thrown(QStringLiteral("2026-02-30"));
        QVERIFY(noDay && noSuchDay);
        reporter.report(noDay, QString());
        reporter.report(noSuchDay, QString());
        // Fails at the same place as the first text. Only the wording differs, and that is no part
        // of the comparison, so the count stays at two.
        reporter.report(thrown(QStringLiteral("auch kein Tag")), QString());
        QCOMPARE(recorder.reports.size(), 2);

        // Anchored at both ends, so a frame with a build folder in front or a column behind it
        // fails the test.
        static const QRegularExpression own(QStringLiteral("^app/[A-Za-z0-9_/]+\\.(cpp|h):[0-9]+$"));
        for (const ClientErrorReport &report : std::as_const(recorder.reports)) {
            QCOMPARE(report.kind, QStringLiteral("FormatError"));
            QVERIFY(!report.frames.isEmpty());
            QVERIFY(report.frames.size() <= 8);
            for (const QString &frame : report.frames)
                QVERIFY2(own.match(frame).hasMatch(), qPrintable(frame));
            QVERIFY2(report.frames.join(u' ').contains(QStringLiteral("app/models/calendar_day.cpp:")),
                     qPrintable(report.frames.join(u' ')));
        }
        QVERIFY(recorder.reports.at(0).frames != recorder.reports.at(1).frames);
    }

    // Each own frame names the line of the call or throw it stood at, not the line after it (a
    // return address points past its call, and past the end of the line when the call is the
    // line's last instruction, such as a call of a function that never returns). Where the build
    // has no line tables the reports carry no frames, and there is no line to check.
    void framesNameTheLineOfTheCall_data()
    {
        QTest::addColumn<Throw>("thrower");
        QTest::addColumn<QList<ExpectedLine>>("lines");
        // The empty owner is refused in validateDraftOwner, which calls fail, which throws. Both
        // lines are expected. The text of the fail call is searched below the function's heading,
        // so that another use of it higher up is not taken.
        QTest::newRow("through a helper that never returns")
            << Throw([] { validateDraftOwner(QString()); })
            << QList<ExpectedLine>{
                   {"app/services/drafts/platform_draft_store.cpp", "fail(\"invalid_owner\");",
                    "void validateDraftOwner("},
                   {"app/services/drafts/platform_draft_store.cpp", "throw DraftStoreException("}};
        // The unreadable due_date makes parseCalendarDay throw while fromJson is waiting for its
        // result. The report must name the throw and also the assignment in the caller.
        QTest::newRow("in a callee whose value is taken")
            << Throw([] {
                   Deadline::fromJson(nlohmann::json{{"id", "x"}, {"document_id", "d"}, {"due_date", "kein Tag"}});
               })
            << QList<ExpectedLine>{
                   {"app/models/calendar_day.cpp", "throw FormatError(QStringLiteral(\"Kein Kalendertag\")"},
                   {"app/models/deadline.cpp", "deadline.dueDate = parseCalendarDay("}};
        // The owner is empty again, but the check now runs inside a coroutine. The exception has
        // to pass through the task and out of await to reach the test, and must still know the
        // line in saveUploadRecord.
        QTest::newRow("in a check called as a statement of a coroutine")
            << Throw([] {
                   PlatformDraftStore store([] { return QDir::tempPath(); }, nullptr);
                   stand_in::await(store.saveUploadRecord(QString(), QString(32, QLatin1Char('a')), QByteArray("x")));
               })
            << QList<ExpectedLine>{{"app/services/drafts/platform_draft_store.cpp", "validateDraftOwner(owner);",
                                    "PlatformDraftStore::saveUploadRecord("},
                                   {"app/services/drafts/platform_draft_store.cpp", "fail(\"invalid_owner\");",
                                    "void validateDraftOwner("}};
    }
    void framesNameTheLineOfTheCall()
    {
        QFETCH(Throw, thrower);
        QFETCH(QList<ExpectedLine>, lines);
        Recorder recorder;
        ClientErrorReporter reporter(
            true, [] { return QStringLiteral("de"); }, QStringLiteral("windows"), recorder.send(),
            QStringLiteral("1.1.1"));
        std::exception_ptr error;
        try {
            thrower();
        } catch (...) {
            error = std::current_exception();
        }
        // A thrower that returns normally leaves error null, and the row fails here instead of
        // reporting nothing.
        QVERIFY(error);
        reporter.report(error, QString());
        QCOMPARE(recorder.reports.size(), 1);
        const QStringList frames = recorder.reports.first().frames;
        // Checked only after the report count, so a build without line tables still proves that
        // the error was reported. QSKIP ends the current row only.
        if (frames.isEmpty())
            QSKIP("this build keeps no line tables: the report names no lines");
        // The order of the frames is not compared and further frames are allowed; each expected
        // line only has to be present.
        for (const ExpectedLine &line : lines) {
            const QString expected = ownLineOf(line.path, line.text, line.after);
            // An empty result means that the searched text is no longer in the source file.
            // Failing here names that text, so the cause is not mistaken for a wrong frame.
            QVERIFY2(!expected.isEmpty(), qPrintable(line.path + QStringLiteral(": ") + line.text));
            QVERIFY2(frames.contains(expected),
                     qPrintable(expected + QStringLiteral(" not in ") + frames.join(u' ')));
        }
    }

    // An error of a type that keeps no throw site still reports, without frames.
    void foreignErrorsReportWithoutFrames()
    {
        Recorder recorder;
        ClientErrorReporter reporter(
            true, [] { return QStringLiteral("de"); }, QStringLiteral("windows"), recorder.send(),
            QStringLiteral("1.1.1"));
        // The exception pointer is made without a throw and the trace is empty, so there is no
        // source for frames. The report must go out all the same.
        reporter.report(errorOf(std::runtime_error("x")), QString());
        QCOMPARE(recorder.reports.size(), 1);
        QVERIFY(recorder.reports.first().frames.isEmpty());
    }

    void inactiveReporters_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("version");
        // Each row spoils one condition and keeps the other two valid, so each of them is shown to
        // switch the reporter off by itself.
        QTest::newRow("disabled") << false << "windows"
                                  << "1.1.1+5013";
        QTest::newRow("linux") << true << "linux"
                               << "1.1.1+5013";
        QTest::newRow("bad version") << true << "windows"
                                     << "1.1";
    }
    void inactiveReporters()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, platform);
        QFETCH(QString, version);
        Recorder recorder;
        ClientErrorReporter reporter(
            enabled, [] { return QStringLiteral("de"); }, platform, recorder.send(), version);
        QVERIFY(!reporter.isActive());
        reporter.report(errorOf(std::runtime_error("x")), ownFrames(2));
        QVERIFY(recorder.reports.isEmpty());
        QCOMPARE(reporter.sentCount(), 0);

        // install leaves both hooks as they were
        bool previousCalled = false;
        // A known handler is put in place first, so that the test can tell whether install()
        // replaced or wrapped it. The uncaught hook is set to null to show that it stays null.
        ErrorHooks::onFrameworkError() = [&](const ErrorDetails &) { previousCalled = true; };
        ErrorHooks::onUncaughtError() = nullptr;
        reporter.install();
        ErrorHooks::frameworkError({errorOf(std::runtime_error("x")), ownFrames(1), {}});
        QVERIFY(previousCalled);
        QVERIFY(!ErrorHooks::onUncaughtError());
        QVERIFY(recorder.reports.isEmpty());
        // The handler above refers to a local variable of this function, so it has to be replaced
        // before the function returns.
        ErrorHooks::onFrameworkError() = &ErrorHooks::presentError;
    }

    void reportContent()
    {
        Recorder recorder;
        QString language = QStringLiteral("de");
        // The locale function refers to the variable, and the language changes between the two
        // reports. The second report must carry uk, which shows that the locale is asked for with
        // each report and not once at construction.
        ClientErrorReporter reporter(
            true, [&] { return language; }, QStringLiteral("windows"), recorder.send(),
            QStringLiteral("1.1.1+5013"));
        QVERIFY(reporter.isActive());
        reporter.report(errorOf(ApiFailure::connectionError()), ownFrames(2, 40));
        language = QStringLiteral("uk");
        reporter.report(errorOf(reporting_test::ParseProblem()), QString());

        QCOMPARE(recorder.reports.size(), 2);
        // Taken only after both reports are in, because a later append could move the list's
        // storage and leave the reference dangling.
        const ClientErrorReport &first = recorder.reports.at(0);
        QCOMPARE(first.kind, QStringLiteral("ApiFailure"));
        QCOMPARE(first.frames, QStringList({"app/ui/main_screen.cpp:40", "app/ui/main_screen.cpp:41"}));
        QCOMPARE(first.appVersion, QStringLiteral("1.1.1+5013"));
        QCOMPARE(first.platform, QStringLiteral("windows"));
        QCOMPARE(first.locale, QStringLiteral("de"));
        // Comparing the dumped text also fixes the order of the keys. A plain nlohmann::json
        // object sorts them, which would put app_version first.
        QCOMPARE(QString::fromStdString(first.toJson().dump()),
                 QStringLiteral(R"({"kind":"ApiFailure","frames":["app/ui/main_screen.cpp:40",)"
                                R"("app/ui/main_screen.cpp:41"],"app_version":"1.1.1+5013",)"
                                R"("platform":"windows","locale":"de"})"));
        QCOMPARE(recorder.reports.at(1).locale, QStringLiteral("uk"));
        QCOMPARE(recorder.reports.at(1).frames, QStringList());
    }

    void repeatedErrorsAreSentOnce()
    {
        Recorder recorder;
        ClientErrorReporter reporter(
            true, [] { return QStringLiteral("en"); }, QStringLiteral("macos"), recorder.send(),
            QStringLiteral("2.0.0"));
        // Same type without frames, twice; the message text does not tell them apart.
        reporter.report(errorOf(std::runtime_error("first")), QString());
        reporter.report(errorOf(std::runtime_error("second")), QString());
        // Same type, other frames: a report of its own.
        reporter.report(errorOf(std::runtime_error("x")), ownFrames(1, 7));
        reporter.report(errorOf(std::runtime_error("x")), ownFrames(1, 7));
        // Other type, same frames.
        reporter.report(errorOf(std::logic_error("x")), ownFrames(1, 7));
        // Type and frames together decide what counts as a repeat. Of the five calls the first,
        // third and fifth are new, and the other two are dropped without raising sentCount.
        QCOMPARE(recorder.reports.size(), 3);
        QCOMPARE(reporter.sentCount(), 3);
    }

    void nothingAfterTwenty()
    {
        Recorder recorder;
        ClientErrorReporter reporter(
            true, [] { return QStringLiteral("en"); }, QStringLiteral("windows"), recorder.send(),
            QStringLiteral("1.0.0"));
        // Every call names another line, from 100 to 119, so none is dropped as a repeat and the
        // limit is reached exactly.
        for (int i = 0; i < 20; ++i)
            reporter.report(errorOf(std::runtime_error("x")), ownFrames(1, 100 + i));
        QCOMPARE(recorder.reports.size(), 20);
        // New frames here and a new type in the next call would both count as new errors, so only
        // the limit can hold them back.
        reporter.report(errorOf(std::runtime_error("x")), ownFrames(1, 500));
        reporter.report(errorOf(reporting_test::ParseProblem()), QString());
        QCOMPARE(recorder.reports.size(), 20);
        QCOMPARE(reporter.sentCount(), 20);
    }

    void failingSendIsIgnored()
    {
        int calls = 0;
        ClientErrorReporter throwsAtOnce(
            true, [] { return QStringLiteral("en"); }, QStringLiteral("windows"),
            [&](ClientErrorReport) -> QCoro::Task<void> {
                ++calls;
                // Without co_return or co_await this lambda is an ordinary function, so the
                // exception leaves the call itself before any task exists.
                throw std::runtime_error("offline");
            },
            QStringLiteral("1.0.0"));
        throwsAtOnce.report(errorOf(std::runtime_error("x")), QString());

        ClientErrorReporter failsInside(
            true, [] { return QStringLiteral("en"); }, QStringLiteral("windows"),
            [&](ClientErrorReport) -> QCoro::Task<void> {
                ++calls;
                throw ApiFailure::connectionError();
                // Never reached, but its presence makes the lambda a coroutine. The exception is
                // then stored in the returned task and not thrown out of the call, which is the
                // second way a send can fail.
                co_return;
            },
            QStringLiteral("1.0.0"));
        failsInside.report(errorOf(std::runtime_error("x")), QString());

        // Here the failure comes before sending: the locale is needed to fill the report, so the
        // send function is not called.
        ClientErrorReporter throwingLocale(
            true, []() -> QString { throw std::runtime_error("no locale"); }, QStringLiteral("windows"),
            [&](ClientErrorReport) -> QCoro::Task<void> {
                ++calls;
                co_return;
            },
            QStringLiteral("1.0.0"));
        throwingLocale.report(errorOf(std::runtime_error("x")), QString());
        // One call from each of the first two reporters and none from the third. Reaching this
        // line also shows that no exception escaped from report().
        QCOMPARE(calls, 2);
    }

    void hooks()
    {
        QStringList order;
        // Both handlers write into the same list as the send function below, so the list shows the
        // order in which handlers and reporter ran.
        ErrorHooks::onFrameworkError() = [&](const ErrorDetails &) { order.append("previous framework"); };
        ErrorHooks::onUncaughtError() = [&](const ErrorDetails &) {
            order.append("previous uncaught");
            return true;
        };
        {
            ClientErrorReporter reporter(
                true, [] { return QStringLiteral("en"); }, QStringLiteral("windows"),
                [&](ClientErrorReport report) -> QCoro::Task<void> {
                    order.append("report " + report.kind);
                    co_return;
                },
                QStringLiteral("1.0.0"));
            reporter.install();

            ErrorHooks::frameworkError({errorOf(std::runtime_error("x")), QString(), {}});
            // The order differs between the hooks: a framework error goes to the previous handler
            // first, an uncaught error is reported first.
            QCOMPARE(order, QStringList({"previous framework", "report runtime_error"}));

            order.clear();
            // The reporter answers "not handled" even though the previous handler said handled.
            QCOMPARE(ErrorHooks::onUncaughtError()({errorOf(std::logic_error("x")), QString(), {}}), false);
            QCOMPARE(order, QStringList({"report logic_error", "previous uncaught"}));
        }
        // A reporter that goes away gives the hooks back.
        order.clear();
        ErrorHooks::frameworkError({errorOf(std::runtime_error("x")), QString(), {}});
        QCOMPARE(order, QStringList({"previous framework"}));
        QCOMPARE(ErrorHooks::onUncaughtError()({errorOf(std::logic_error("x")), QString(), {}}), true);

        // Both handlers refer to the local list and must not stay installed after this function
        // returns.
        ErrorHooks::onFrameworkError() = &ErrorHooks::presentError;
        ErrorHooks::onUncaughtError() = nullptr;
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestClientErrorReporter)
#include "tst_client_error_reporter.moc"
