/*
 * Checks an inbox of files handed over by the host, and the method channel that feeds it. The
 * inbox rules are tested against FakeChannel, which a test fills and triggers directly. The
 * channel is tested against Host, the far end of two linked messengers, so calls and answers pass
 * through real messages. The last test joins both: a call sent from the host must end up as held
 * files. Every task is run through stand_in::await, and the checks after it rely on the task being
 * finished.
 */
#include "services/intake/incoming_inbox.h"

#include "support/stand_in/await.h"

#include <QSignalSpy>
#include <QtTest>

using platform::EncodableList;
using platform::EncodableMap;
using platform::EncodableValue;

// The data tables below use this type as a column, and QTest stores and fetches columns by their
// meta type.
Q_DECLARE_METATYPE(platform::EncodableValue)

namespace {

// A channel whose host answers are set by the test.
class FakeChannel : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override
    {
        ++takePendingCalls;
        // The handler must already be installed when the host is told the app is ready.
        listenedBeforeTake = bool(handler);
        // The files are copied and stay in the fake, so a second call would hand over the same
        // ones again and show up as duplicates in the inbox.
        co_return pending;
    }
    // Kept so that a test can call it later and play a drop that arrives while the app runs.
    void listen(std::function<void(IncomingFiles)> h) override { handler = std::move(h); }
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles{}; }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }

    IncomingFiles pending;
    std::function<void(IncomingFiles)> handler;
    int takePendingCalls = 0;
    bool listenedBeforeTake = false;
};

// Only a description: file("a") has the path "/tmp/a" and the name "a", but nothing is created on
// disk.
IncomingFile file(const QString &name)
{
    return IncomingFile{"/tmp/" + name, name, std::nullopt};
}

EncodableValue okMap(const char *name, const char *path)
{
    return EncodableMap{{"name", name}, {"path", path}};
}

// Flattens the files into one comparable text. A file named a.pdf at /i/1/a.pdf without an error
// gives "a.pdf|/i/1/a.pdf|-", and further files follow after a semicolon. No files give the empty
// text, which is what the rows for failed answers expect.
QCoro::Task<QString> describeFiles(QCoro::Task<IncomingFiles> task)
{
    const IncomingFiles files = co_await std::move(task);
    QStringList out;
    for (const auto &f : files)
        out << QStringLiteral("%1|%2|%3").arg(f.name, f.path.value_or("-"), f.error.value_or("-"));
    co_return out.join(';');
}

// The host's end over linked messengers.
struct Host
{
    Host() { platform::BinaryMessenger::link(app, host); }

    platform::BinaryMessenger app;
    platform::BinaryMessenger host;
    // Takes the address of the host messenger, so it must stay declared after it: members are
    // built in this order and destroyed in reverse.
    platform::MethodChannel channel{"app.vorlind/incoming", &host};
    QList<platform::MethodCall> calls;

    // Installs the answer for every later call and replaces the one set before. Any kind other
    // than "success" and "error" is answered as not implemented. The handler holds a pointer to
    // this Host, which therefore must not be copied or moved once this has run.
    void answerWith(const QString &kind, const EncodableValue &value)
    {
        channel.setMethodCallHandler(
            [this, kind, value](const platform::MethodCall &call, const platform::MethodResult &result) {
                calls << call;
                if (kind == "success")
                    result.success(value);
                else if (kind == "error")
                    result.error("pick_failed");
                else
                    result.notImplemented();
            });
    }
};

} // namespace

class IncomingInboxTest : public QObject
{
    Q_OBJECT

private slots:
    void startHoldsPendingThenLaterDrops();
    void emptyAddDoesNotNotify();
    void takeEmptiesTheInbox();
    void startedOnlyOnce();
    void disposeReleasesListeners();
    void readingAnswers_data();
    void readingAnswers();
    void callsCarryTheirArguments();
    void convertToJpeg_data();
    void convertToJpeg();
    void filesCallsFromTheHost_data();
    void filesCallsFromTheHost();
};

void IncomingInboxTest::startHoldsPendingThenLaterDrops()
{
    auto channel = std::make_unique<FakeChannel>();
    // The inbox takes ownership of the channel, so this plain pointer is the way back to the fake;
    // it is valid as long as the inbox lives.
    auto *fake = channel.get();
    fake->pending = {file("a"), file("b")};
    IncomingInbox inbox(std::move(channel));
    QSignalSpy changed(&inbox, &IncomingInbox::changed);

    stand_in::await(inbox.start());
    QVERIFY(fake->listenedBeforeTake);
    // Two pending files arrive in one batch and give one signal, not one for each file.
    QCOMPARE(changed.size(), 1);
    QVERIFY(inbox.hasHeld());

    // A drop after the start joins the files still held, behind them, so the order of arrival
    // survives until take().
    fake->handler({file("c")});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(inbox.take(), (IncomingFiles{file("a"), file("b"), file("c")}));
    QVERIFY(!inbox.hasHeld());
}

void IncomingInboxTest::emptyAddDoesNotNotify()
{
    IncomingInbox inbox(std::make_unique<FakeChannel>());
    QSignalSpy changed(&inbox, &IncomingInbox::changed);
    stand_in::await(inbox.start());
    // Neither the empty pending answer during start() nor this direct call may raise the signal.
    inbox.add({});
    QCOMPARE(changed.size(), 0);
    QVERIFY(!inbox.hasHeld());
}

void IncomingInboxTest::takeEmptiesTheInbox()
{
    IncomingInbox inbox(std::make_unique<FakeChannel>());
    QSignalSpy changed(&inbox, &IncomingInbox::changed);
    // Adding works without start(). The signal count of 1 at the end also shows that neither
    // take() notifies.
    inbox.add({file("a")});
    QCOMPARE(inbox.take(), IncomingFiles{file("a")});
    QVERIFY(inbox.take().isEmpty());
    QCOMPARE(changed.size(), 1);
}

void IncomingInboxTest::startedOnlyOnce()
{
    auto channel = std::make_unique<FakeChannel>();
    auto *fake = channel.get();
    fake->pending = {file("a")};
    IncomingInbox inbox(std::move(channel));
    stand_in::await(inbox.start());
    stand_in::await(inbox.start());
    QCOMPARE(fake->takePendingCalls, 1);
    // With a second fetch the file would be held twice, because the fake hands it out at each
    // call.
    QCOMPARE(inbox.take().size(), 1);
}

void IncomingInboxTest::disposeReleasesListeners()
{
    IncomingInbox inbox(std::make_unique<FakeChannel>());
    int notified = 0;
    connect(&inbox, &IncomingInbox::changed, this, [&] { ++notified; });
    inbox.dispose();
    // The listener is still connected and the inbox still exists; it is dispose() that has to keep
    // this from reaching it.
    inbox.add({file("a")});
    QCOMPARE(notified, 0);
}

void IncomingInboxTest::readingAnswers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<EncodableValue>("answer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("files in order") << "success"
                                    << EncodableValue(EncodableList{okMap("a.pdf", "/i/1/a.pdf"),
                                                                    EncodableMap{{"error", "file_too_large"},
                                                                                 {"name", "big.pdf"}}})
                                    << "a.pdf|/i/1/a.pdf|-;big.pdf|-|file_too_large";
    // A missing name reads as an empty one and the file is kept, while a name of the wrong type,
    // further down, voids the whole answer.
    QTest::newRow("map without a name")
        << "success" << EncodableValue(EncodableList{EncodableMap{{"path", "/p"}}}) << "|/p|-";
    QTest::newRow("no value") << "success" << EncodableValue() << "";
    QTest::newRow("error answer") << "error" << EncodableValue() << "";
    // For this kind the test installs no handler at all, so the call finds nobody at the other
    // end.
    QTest::newRow("host without the channel") << "none" << EncodableValue() << "";
    QTest::newRow("not implemented") << "notImplemented" << EncodableValue() << "";
    // Malformed answers read as no files.
    QTest::newRow("element not a map")
        << "success" << EncodableValue(EncodableList{okMap("a", "/a"), std::int32_t(3)}) << "";
    QTest::newRow("name not a string")
        << "success" << EncodableValue(EncodableList{EncodableMap{{"name", true}, {"path", "/p"}}}) << "";
    QTest::newRow("answer not a list") << "success" << EncodableValue("files") << "";
}

void IncomingInboxTest::readingAnswers()
{
    QFETCH(QString, kind);
    QFETCH(EncodableValue, answer);
    QFETCH(QString, expected);

    Host host;
    if (kind != "none")
        host.answerWith(kind, answer);
    MethodIncomingChannel channel(&host.app);
    QCOMPARE(stand_in::await(describeFiles(channel.takePending())), expected);
    // Both calls must decode an answer by the same rules, so each row is checked against both. The
    // limit given here has no effect on the host's prepared answer.
    QCOMPARE(stand_in::await(describeFiles(channel.readClipboard(15728640))), expected);
}

void IncomingInboxTest::callsCarryTheirArguments()
{
    Host host;
    host.answerWith("success", EncodableValue());
    MethodIncomingChannel channel(&host.app);
    stand_in::await(channel.takePending());
    stand_in::await(channel.readClipboard(15728640));
    stand_in::await(channel.discard({"/i/1/a", "/i/1/b"}));
    stand_in::await(channel.convertToJpeg("/i/1/x.heic"));
    QCOMPARE(host.calls.size(), 4);
    QCOMPARE(host.calls[0].method, QStringLiteral("takePending"));
    QVERIFY(host.calls[0].arguments.isNull());
    QCOMPARE(host.calls[1].method, QStringLiteral("readClipboard"));
    QCOMPARE(host.calls[1].arguments.find("maxBytes")->integer(), std::optional<std::int64_t>(15728640));
    QCOMPARE(host.calls[2].method, QStringLiteral("discard"));
    // Whole maps are compared, so an additional key would fail as well as a missing one.
    QVERIFY(host.calls[2].arguments
            == EncodableValue(EncodableMap{{"paths", EncodableList{"/i/1/a", "/i/1/b"}}}));
    QCOMPARE(host.calls[3].method, QStringLiteral("convertToJpeg"));
    QVERIFY(host.calls[3].arguments == EncodableValue(EncodableMap{{"path", "/i/1/x.heic"}}));

    // A discard that the host refuses, or nobody serves, does not fail.
    host.answerWith("error", {});
    stand_in::await(channel.discard({"/x"}));
    // An empty handler takes the channel out of service, which is the second case: nobody serves
    // the call.
    host.channel.setMethodCallHandler({});
    stand_in::await(channel.discard({"/x"}));
}

// The word "none" has two uses here: as a kind it means that no handler is installed, as an
// expected value it stands for an empty optional.
void IncomingInboxTest::convertToJpeg_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<EncodableValue>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("converted") << "success" << EncodableValue("/i/1/x.jpg") << "/i/1/x.jpg";
    QTest::newRow("no conversion") << "success" << EncodableValue() << "none";
    QTest::newRow("error") << "error" << EncodableValue() << "none";
    QTest::newRow("not served") << "none" << EncodableValue() << "none";
    QTest::newRow("not a string") << "success" << EncodableValue(std::int32_t(1)) << "none";
}

void IncomingInboxTest::convertToJpeg()
{
    QFETCH(QString, kind);
    QFETCH(EncodableValue, answer);
    QFETCH(QString, expected);
    Host host;
    if (kind != "none")
        host.answerWith(kind, answer);
    MethodIncomingChannel channel(&host.app);
    QCOMPARE(stand_in::await(channel.convertToJpeg("/i/1/x.heic")).value_or("none"), expected);
}

void IncomingInboxTest::filesCallsFromTheHost_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<EncodableValue>("arguments");
    QTest::addColumn<int>("held");

    QTest::newRow("one drop") << "files" << EncodableValue(EncodableList{okMap("a", "/a"), okMap("b", "/b")})
                              << 2;
    QTest::newRow("empty drop") << "files" << EncodableValue(EncodableList{}) << 0;
    QTest::newRow("malformed drop") << "files" << EncodableValue(EncodableList{std::int32_t(1)}) << 0;
    QTest::newRow("other method") << "paste" << EncodableValue(EncodableList{okMap("a", "/a")}) << 0;
}

void IncomingInboxTest::filesCallsFromTheHost()
{
    QFETCH(QString, method);
    QFETCH(EncodableValue, arguments);
    QFETCH(int, held);

    Host host;
    // Answers the fetch made by start() with no files, so whatever is held at the end came from
    // the call sent below.
    host.answerWith("success", EncodableValue(EncodableList{}));
    IncomingInbox inbox(std::make_unique<MethodIncomingChannel>(&host.app));
    QSignalSpy changed(&inbox, &IncomingInbox::changed);
    // Must come before the send, since starting is what makes the inbox listen for calls from the
    // host.
    stand_in::await(inbox.start());

    // The parameters are taken by value because the coroutine keeps them in its own frame while it
    // is suspended; references to temporaries could be gone by then.
    auto send = [](platform::MethodChannel channel, QString method,
                   EncodableValue args) -> QCoro::Task<bool> {
        const EncodableValue answer = co_await channel.invokeMethod(method, args);
        co_return answer.isNull();
    };
    // Every call is answered, with no value.
    QVERIFY(stand_in::await(send(host.channel, method, arguments)));
    QCOMPARE(int(inbox.take().size()), held);
    // A drop of two files still counts as one change, and a drop that adds nothing raises no
    // signal.
    QCOMPARE(changed.size(), held > 0 ? 1 : 0);
}

QTEST_GUILESS_MAIN(IncomingInboxTest)
#include "tst_intake_incoming_inbox.moc"
