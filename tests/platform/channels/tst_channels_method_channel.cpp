/*
 * Makes calls on method channels and checks that answers, and failures to answer, reach the caller
 * as the right value or exception. A call goes through a BinaryMessenger to the handler set for
 * the channel's name, and the reply makes a trip of its own through the event loop, so the loop
 * has to run before a result can be seen. describe and outcome turn a call into text to compare,
 * while the tests of timing and order use the messenger directly. Each test builds its own
 * messenger, so no handler carries over.
 */
#include "platform/channels/method_channel.h"

#include "support/stand_in/await.h"

#include <QCoroTask>
#include <QThread>
#include <QtTest>

using namespace platform;

namespace {

// Runs a call to its end and tells what it answered, as text, so one table covers every outcome.
QCoro::Task<QString> describe(MethodChannel channel, QString method, EncodableValue args)
{
    // The parameters are values because they have to live in the coroutine across the co_await. A
    // test may keep the task and await it later, when the temporaries it passed in are gone.
    try {
        const EncodableValue value = co_await channel.invokeMethod(method, std::move(args));
        if (value.isNull())
            co_return QStringLiteral("ok:null");
        if (const auto *s = value.getIf<QString>())
            co_return QStringLiteral("ok:") + *s;
        co_return QStringLiteral("ok:other");
    } catch (const PlatformException &e) {
        // The three-argument arg fills all places in one pass, so a %2 inside the code isn't taken
        // for a place. Absent parts show as a dash: a bare "unavailable" gives
        // error:unavailable:-:-.
        co_return QStringLiteral("error:%1:%2:%3")
            .arg(e.code(), e.message().value_or(QStringLiteral("-")),
                 e.details().integer() ? QString::number(*e.details().integer()) : QStringLiteral("-"));
    } catch (const MissingPluginException &) {
        // No handler, an explicit notImplemented and a result dropped unanswered all end up here.
        co_return QStringLiteral("missing");
    } catch (const CodecError &) {
        co_return QStringLiteral("malformed");
    }
}

QString outcome(const MethodChannel &channel, const QString &method, EncodableValue args = {})
{
    return stand_in::await(describe(channel, method, std::move(args)));
}

} // namespace

class MethodChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void deliveryIsNeverSynchronous();
    void onlyTheFirstAnswerCounts();
    void handlerOfADestroyedContextIsGone();
    void repliesKeepTheirOrder();
    void callWithoutReplyReachesHandler();
    void linkedEndsReachEachOther();
    void onlyTheOwnerRemovesItsHandler();
};

// The method name picks the branch of the handler in answers, so a new row needs a branch there
// unless it expects "missing".
void MethodChannelTest::answers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("expected");

    QTest::newRow("success with value") << "echo"
                                        << "ok:hello";
    QTest::newRow("success without value") << "nothing"
                                           << "ok:null";
    QTest::newRow("error with message and details") << "fail"
                                                    << "error:cancelled:why:7";
    QTest::newRow("error code alone") << "failBare"
                                      << "error:unavailable:-:-";
    QTest::newRow("not implemented") << "unknown"
                                     << "missing";
    // A handler that returns without answering must not leave its caller waiting, so the dropped
    // result counts as not implemented.
    QTest::newRow("reply dropped unanswered") << "drop"
                                              << "missing";
    QTest::newRow("malformed reply bytes") << "garbage"
                                           << "malformed";
}

void MethodChannelTest::answers()
{
    QFETCH(QString, method);
    QFETCH(QString, expected);

    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("test/answers"), &messenger);
    channel.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        // The result of find is dereferenced unchecked, so a call to echo has to carry "text".
        if (call.method == "echo")
            result.success(*call.arguments.find("text"));
        else if (call.method == "nothing")
            result.success();
        else if (call.method == "fail")
            result.error("cancelled", QStringLiteral("why"), std::int32_t(7));
        else if (call.method == "failBare")
            result.error("unavailable");
        else if (call.method == "drop")
            return;
        else
            result.notImplemented();
    });
    // Set on the messenger and not through a channel, so the bytes go out as they are. Their first
    // byte, 07, is neither the success tag 00 nor the error tag 01.
    messenger.setMessageHandler(QStringLiteral("test/garbage"),
                                [](const QByteArray &, const BinaryReply &reply) { reply("\x07\x09"); });

    if (method == "garbage") {
        const MethodChannel garbage(QStringLiteral("test/garbage"), &messenger);
        QCOMPARE(outcome(garbage, method), expected);
        return;
    }
    QCOMPARE(outcome(channel, method, EncodableMap{{"text", "hello"}}), expected);

    // The same call on a channel nobody serves.
    const MethodChannel nobody(QStringLiteral("test/nobody"), &messenger);
    QCOMPARE(outcome(nobody, method), QStringLiteral("missing"));
}

void MethodChannelTest::deliveryIsNeverSynchronous()
{
    BinaryMessenger messenger;
    bool handled = false;
    bool replied = false;
    messenger.setMessageHandler("test/async", [&](const QByteArray &, const BinaryReply &reply) {
        handled = true;
        reply("x");
    });
    messenger.send("test/async", "m", [&](const QByteArray &) { replied = true; });
    // A handler run inside send would have set the flag by now.
    QVERIFY(!handled);
    // One pass delivers the message. The handler replies during it, yet the reply waits for a
    // later pass.
    QCoreApplication::processEvents();
    QVERIFY(handled);
    QVERIFY(!replied); // the reply is a second trip through the event loop
    QTRY_VERIFY(replied);
}

void MethodChannelTest::onlyTheFirstAnswerCounts()
{
    BinaryMessenger messenger;
    // The first answer settles the message. The last one is empty, which alone would mean not
    // implemented, and must not replace it.
    messenger.setMessageHandler("test/twice", [](const QByteArray &, const BinaryReply &reply) {
        reply("first");
        reply("second");
        reply(QByteArray());
    });
    QStringList replies;
    messenger.send("test/twice", "m",
                   [&](const QByteArray &bytes) { replies << QString::fromLatin1(bytes); });
    QTRY_COMPARE(replies.size(), 1);
    // The list reaches size 1 with the first reply, so a second one still on its way would go
    // unseen. The wait gives it time to arrive before the list is compared.
    QTest::qWait(20);
    QCOMPARE(replies, QStringList{"first"});
}

void MethodChannelTest::handlerOfADestroyedContextIsGone()
{
    BinaryMessenger messenger;
    const MethodChannel channel("test/context", &messenger);
    int calls = 0;
    {
        QObject context;
        // The handler is tied to context and goes when context is destroyed at the end of the
        // block. The counter it writes to lives longer.
        channel.setMethodCallHandler(
            [&](const MethodCall &, const MethodResult &result) {
                ++calls;
                result.success();
            },
            &context);
        QCOMPARE(outcome(channel, "any"), QStringLiteral("ok:null"));
    }
    QCOMPARE(outcome(channel, "any"), QStringLiteral("missing"));
    QCOMPARE(calls, 1);

    // A handler removed while a message is on its way answers "not implemented".
    channel.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) { result.success(); });
    // A QCoro task starts at once and runs to its first suspension, so the message is already on
    // its way when the next line removes the handler. What counts is the handler at delivery, not
    // at sending.
    auto task = describe(channel, "late", {});
    channel.setMethodCallHandler({});
    QCOMPARE(stand_in::await(std::move(task)), QStringLiteral("missing"));
}

void MethodChannelTest::repliesKeepTheirOrder()
{
    // An answer given before another one arrives first, also when both come from one handler.
    BinaryMessenger messenger;
    // A reply can be copied and used after its handler has returned: the first message leaves its
    // own here for the second to answer.
    BinaryReply held;
    messenger.setMessageHandler("test/order", [&](const QByteArray &message, const BinaryReply &reply) {
        if (message == "first") {
            held = reply;
            return;
        }
        held("first-answer");
        reply("second-answer");
    });
    QStringList order;
    messenger.send("test/order", "first", [&](const QByteArray &b) { order << QString::fromLatin1(b); });
    // Delivers "first" before "second" is sent, because handling "second" calls held.
    QCoreApplication::processEvents();
    messenger.send("test/order", "second", [&](const QByteArray &b) { order << QString::fromLatin1(b); });
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{"first-answer", "second-answer"}));
}

void MethodChannelTest::callWithoutReplyReachesHandler()
{
    BinaryMessenger messenger;
    const MethodChannel channel("test/oneway", &messenger);
    QList<EncodableValue> received;
    // The handler gets a result to answer as usual, though nobody waits for it.
    channel.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        received << call.arguments;
        result.success();
    });
    channel.invokeMethodWithoutReply("files", EncodableList{std::int32_t(1)});
    QTRY_COMPARE(received.size(), 1);
    QVERIFY(received.first() == EncodableValue(EncodableList{std::int32_t(1)}));
}

void MethodChannelTest::linkedEndsReachEachOther()
{
    // Both ends serve a channel of the same name; each call reaches the other end's handler.
    BinaryMessenger app;
    BinaryMessenger host;
    // Linking sends the messages of each end to the handlers of the other. Without it, as in the
    // other tests, a messenger serves its own calls, and appChannel would get "app" back.
    BinaryMessenger::link(app, host);
    const MethodChannel appChannel("test/both", &app);
    const MethodChannel hostChannel("test/both", &host);
    appChannel.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success("app"); });
    hostChannel.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success("host"); });
    QCOMPARE(outcome(appChannel, "who"), QStringLiteral("ok:host"));
    QCOMPARE(outcome(hostChannel, "who"), QStringLiteral("ok:app"));
}

void MethodChannelTest::onlyTheOwnerRemovesItsHandler()
{
    BinaryMessenger messenger;
    const MethodChannel channel("test/owner", &messenger);
    QObject first;
    QObject second;
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success("first"); },
                                 &first);
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success("second"); },
                                 &second);
    // The replaced owner goes away after its successor took over.
    channel.removeMethodCallHandler(&first);
    // The handler belongs to second by now, so the removal by first changed nothing. If removal
    // ignored the owner, a late clean-up would take away the successor's handler.
    QCOMPARE(outcome(channel, "who"), QStringLiteral("ok:second"));
    channel.removeMethodCallHandler(&second);
    QCOMPARE(outcome(channel, "who"), QStringLiteral("missing"));
}

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "tst_channels_method_channel.moc"
