#include "host/speech_handler.h"

#include <QtTest>

using platform::EncodableMap;
using platform::EncodableValue;

namespace {

// Shared by the test and the FakeEngine that the handler owns. The test sets canSpeak and progress
// to steer the engine, and reads spoken and stops to see what the handler asked of it. As the
// fixture holds it too, stops can still be read after the handler has gone.
struct EngineLog
{
    QStringList spoken; // "locale|text"
    bool canSpeak = true;
    SpeechEngine::Progress progress = SpeechEngine::Progress::Speaking;
    int stops = 0;
};

class FakeEngine : public SpeechEngine
{
public:
    explicit FakeEngine(std::shared_ptr<EngineLog> log) : log(std::move(log)) {}
    bool speak(const QString &tag, const QString &text) override
    {
        // Logged before the answer is given, so a text the engine refuses is in the list as well.
        log->spoken << tag + "|" + text;
        return log->canSpeak;
    }
    Progress progress() override { return log->progress; }
    void stop() override { ++log->stops; }

private:
    std::shared_ptr<EngineLog> log;
};

// Runs one call and writes its answer to the shared log when it arrives.
QCoro::Task<void> call(platform::MethodChannel channel, QString method, EncodableValue args, QString label,
                       std::shared_ptr<QStringList> answers)
{
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned; references to the caller's temporaries would dangle by then.
    QString answer;
    try {
        co_await channel.invokeMethod(method, std::move(args));
        answer = "ok";
    } catch (const platform::PlatformException &e) {
        answer = e.code();
        // An error is expected to carry its code alone. A message or details would turn
        // "cancelled" into "cancelled+extra" and fail the comparison.
        if (e.message() || !e.details().isNull())
            answer += "+extra";
    } catch (const platform::MissingPluginException &) {
        answer = "not implemented";
    }
    *answers << label + ":" + answer;
}

EncodableValue speakArgs(const QString &locale, const QString &text)
{
    return EncodableMap{{"locale", locale}, {"text", text}};
}

struct Fixture
{
    Fixture()
    {
        platform::BinaryMessenger::link(appEnd, hostEnd);
        // The lambda reads the clock at each call, so a test that adds to it moves the handler's
        // time at once. It holds this, so a Fixture has to stay where it was built.
        handler = std::make_unique<SpeechHandler>(&hostEnd, &window, std::make_unique<FakeEngine>(log),
                                                  [this] { return clock; });
    }

    void send(const QString &label, const QString &method, EncodableValue args = {})
    {
        // The task is kept because the destructor asks each one whether its answer has come.
        tasks.push_back(call(channel, method, std::move(args), label, answers));
        // Let the call reach the host before the next one is sent.
        QCoreApplication::processEvents();
    }

    void settle()
    {
        // Handling one event can post the next, so an answer may need more than one pass. The
        // number is bounded: a missing answer fails a comparison instead of hanging the test.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The handler goes first; its last answers still travel through the messengers, so they stay
    // until every call has had its answer.
    ~Fixture()
    {
        handler.reset();
        // qWaitFor keeps the event loop running, which the last answers need to arrive. With no
        // tasks the condition is true at once.
        const bool answered = QTest::qWaitFor(
            [this] {
                return std::all_of(tasks.cbegin(), tasks.cend(),
                                   [](const QCoro::Task<void> &task) { return task.isReady(); });
            },
            5000);
        if (!answered)
            QTest::qFail("a call was still waiting for its answer at the end", __FILE__, __LINE__);
    }

    platform::BinaryMessenger appEnd;
    platform::BinaryMessenger hostEnd;
    QWidget window;
    // In milliseconds, like the handler's limits. It stands still unless a test adds to it, so
    // ticks of the handler's own timer don't bring a limit nearer.
    qint64 clock = 1000;
    std::shared_ptr<EngineLog> log = std::make_shared<EngineLog>();
    std::shared_ptr<QStringList> answers = std::make_shared<QStringList>();
    platform::MethodChannel channel{"app.vorlind/speech", &appEnd};
    std::unique_ptr<SpeechHandler> handler;
    std::vector<QCoro::Task<void>> tasks;
};

} // namespace

class HostSpeechTest : public QObject
{
    Q_OBJECT

private slots:
    void protocol_data();
    void protocol();
    void timeLimitEndsWithSuccess();
    void speechThatNeverBeginsIsUnavailable();
    void closingWhileReadingCancels();
    void argumentsOfWrongTypeAreEmpty();
    void realEngineAnswersOnce();
};

void HostSpeechTest::protocol_data()
{
    // An expected label is the action and its position in the script, counted from 1. Steps that
    // send nothing count too: in "novoice speak" the request is speak2.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Steps: "speak", "cancel", "done" (the engine finishes, one tick), "fail", "novoice", "other".
    QTest::newRow("spoken to the end") << "speak done" << QStringList{"speak1:ok"};
    QTest::newRow("cancel without a request") << "cancel" << QStringList{"cancel1:ok"};
    // The request that was cut short is answered before the cancel that ended it.
    QTest::newRow("cancel while reading") << "speak cancel" << QStringList{"speak1:cancelled", "cancel2:ok"};
    QTest::newRow("new speak while reading")
        << "speak speak done" << QStringList{"speak1:cancelled", "speak2:ok"};
    QTest::newRow("no voice of the language") << "novoice speak" << QStringList{"speak2:unavailable"};
    QTest::newRow("engine fails while reading") << "speak fail" << QStringList{"speak1:unavailable"};
    QTest::newRow("unknown method") << "other" << QStringList{"other1:not implemented"};
    QTest::newRow("cancel after the end") << "speak done cancel" << QStringList{"speak1:ok", "cancel3:ok"};
}

void HostSpeechTest::protocol()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    Fixture f;
    int step = 0;
    for (const QString &action : script.split(' ')) {
        ++step;
        const QString label = action + QString::number(step);
        if (action == "speak")
            f.send(label, "speak", speakArgs("de-DE", "Text " + QString::number(step)));
        else if (action == "cancel")
            f.send(label, "cancel");
        else if (action == "other")
            f.send(label, "pause");
        else if (action == "novoice")
            f.log->canSpeak = false;
        else if (action == "done" || action == "fail") {
            f.log->progress = action == "done" ? SpeechEngine::Progress::Done
                                               : SpeechEngine::Progress::Failed;
            // One interval passes and the tick is made by hand, so the step doesn't depend on the
            // real timer.
            f.clock += SpeechHandler::pollIntervalMs;
            f.handler->poll();
            // Back to Speaking, so that a later speak in the script doesn't meet an engine that
            // has already finished.
            f.log->progress = SpeechEngine::Progress::Speaking;
        }
        f.settle();
    }
    QCOMPARE(*f.answers, expected);

    // Every request has had its one answer; nothing more comes, not even at shut-down.
    f.handler.reset();
    f.settle();
    QCOMPARE(*f.answers, expected);
}

void HostSpeechTest::timeLimitEndsWithSuccess()
{
    Fixture f;
    f.send("speak", "speak", speakArgs("en-US", "A very long text"));
    // One millisecond before the limit the request must still be open. The 1 added below reaches
    // the limit exactly, and that is enough to end it.
    f.clock += SpeechHandler::timeLimitMs - 1;
    f.handler->poll();
    f.settle();
    QVERIFY(f.answers->isEmpty());
    QCOMPARE(f.log->stops, 0);

    f.clock += 1;
    f.handler->poll();
    f.settle();
    QCOMPARE(*f.answers, QStringList{"speak:ok"});
    // The engine was still speaking, so the handler has to stop it, and does so once.
    QCOMPARE(f.log->stops, 1);
}

void HostSpeechTest::speechThatNeverBeginsIsUnavailable()
{
    Fixture f;
    // Set before the request is sent, so the handler never sees the engine get past Starting.
    f.log->progress = SpeechEngine::Progress::Starting;
    f.send("speak", "speak", speakArgs("en-US", "text"));
    f.clock += SpeechHandler::startLimitMs - 1;
    f.handler->poll();
    f.settle();
    QVERIFY(f.answers->isEmpty());
    f.clock += 1;
    f.handler->poll();
    f.settle();
    QCOMPARE(*f.answers, QStringList{"speak:unavailable"});
}

void HostSpeechTest::closingWhileReadingCancels()
{
    Fixture f;
    f.send("speak", "speak", speakArgs("en-US", "text"));
    // The poll timer runs on its own: the request is still open after a few real ticks.
    QTest::qWait(3 * SpeechHandler::pollIntervalMs);
    QVERIFY(f.answers->isEmpty());
    f.handler.reset();
    // The answer still has to cross the messengers after the handler has gone, hence a comparison
    // that runs the event loop while it waits.
    QTRY_COMPARE(*f.answers, QStringList{"speak:cancelled"});
    QCOMPARE(f.log->stops, 1);
}

void HostSpeechTest::argumentsOfWrongTypeAreEmpty()
{
    Fixture f;
    f.send("speak", "speak", EncodableMap{{"locale", std::int32_t(7)}, {"text", "hi"}});
    f.send("speak2", "speak", EncodableValue("not a map"));
    f.settle();
    // The number given as locale becomes an empty string while the text beside it is kept, "|hi".
    // Without a map both are empty, "|".
    QCOMPARE(f.log->spoken, (QStringList{"|hi", "|"}));
}

void HostSpeechTest::realEngineAnswersOnce()
{
    platform::BinaryMessenger appEnd;
    platform::BinaryMessenger hostEnd;
    platform::BinaryMessenger::link(appEnd, hostEnd);
    QWidget window;
    SpeechHandler handler(&hostEnd, &window);
    auto answers = std::make_shared<QStringList>();
    auto task = call(platform::MethodChannel("app.vorlind/speech", &appEnd), "speak",
                     speakArgs("en-US", "Hello."), "speak", answers);
    QTRY_VERIFY_WITH_TIMEOUT(!answers->isEmpty(), 30000);
    QTest::qWait(3 * SpeechHandler::pollIntervalMs);
    qInfo() << "real engine:" << *answers;
    QCOMPARE(answers->size(), 1);
    // Whether the machine has a usable voice is not known here, so both endings pass; "cancelled"
    // or "not implemented" would not.
    QVERIFY2(answers->first() == "speak:ok" || answers->first() == "speak:unavailable",
             qPrintable(answers->first()));
}

QTEST_MAIN(HostSpeechTest)
#include "tst_host_speech.moc"
