/*
 * Tests a client that sends speech requests over a platform method channel, above all which host
 * answers count as success and which reach the caller as exceptions. Two messengers are linked in
 * memory: the client talks to one, and a handler on the other plays the host, steered by a word
 * from the data row. The way each call ends is folded into a short string, so success, a named
 * error and an absent handler are compared alike. The locale lookup is checked on its own, without
 * a channel.
 */
#include "services/speech/speech_client.h"

#include "support/stand_in/await.h"

#include <QtTest>

using platform::EncodableMap;
using platform::EncodableValue;

namespace {

QCoro::Task<QString> outcome(QCoro::Task<void> task)
{
    try {
        // The wait has to stand inside the try block: a failure in the task is thrown again here,
        // at the co_await, not where the task was made.
        co_await std::move(task);
        co_return QStringLiteral("ok");
    } catch (const platform::PlatformException &e) {
        co_return QStringLiteral("error:") + e.code();
    } catch (const platform::MissingPluginException &) {
        co_return QStringLiteral("missing");
    }
}

} // namespace

class SpeechClientTest : public QObject
{
    Q_OBJECT

private slots:
    void speechLocale_data();
    void speechLocale();
    void speakAnswers_data();
    void speakAnswers();
    void cancelAnswers_data();
    void cancelAnswers();
};

void SpeechClientTest::speechLocale_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("tag");
    QTest::newRow("German") << "de"
                            << "de-DE";
    QTest::newRow("Persian") << "fa"
                             << "fa-IR";
    QTest::newRow("Arabic") << "ar"
                            << "ar-SA";
    QTest::newRow("Ukrainian") << "uk"
                               << "uk-UA";
    QTest::newRow("Bulgarian") << "bg"
                               << "bg-BG";
    QTest::newRow("English") << "en"
                             << "en-US";
    // A language without an entry falls back to en-US, not to an empty tag.
    QTest::newRow("outside the table") << "fr"
                                       << "en-US";
    // The lookup takes the whole name: "de" gives de-DE, but "de_AT" gives en-US.
    QTest::newRow("region is not matched") << "de_AT"
                                           << "en-US";
}

void SpeechClientTest::speechLocale()
{
    QFETCH(QString, localeName);
    QFETCH(QString, tag);
    QCOMPARE(SpeechClient::speechLocale(localeName), tag);
}

void SpeechClientTest::speakAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("done") << "null"
                          << "ok";
    QTest::newRow("true") << "true"
                          << "ok";
    // On the channel this is a successful reply; the client itself turns the false into an
    // exception.
    QTest::newRow("false counts as unavailable") << "false"
                                                 << "error:unavailable";
    // Stopping or replacing a reading ends it normally.
    QTest::newRow("cancelled") << "cancelled"
                               << "ok";
    QTest::newRow("unavailable") << "unavailable"
                                 << "error:unavailable";
    QTest::newRow("other error") << "busy"
                                 << "error:busy";
    QTest::newRow("no speech channel") << "none"
                                       << "missing";
}

void SpeechClientTest::speakAnswers()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);

    platform::BinaryMessenger app;
    platform::BinaryMessenger hostEnd;
    platform::BinaryMessenger::link(app, hostEnd);
    const platform::MethodChannel channel("app.vorlind/speech", &hostEnd);
    QList<platform::MethodCall> calls;
    // Without a handler the call finds nobody at the other end, which is how the "none" row gets
    // its "missing".
    if (host != "none") {
        channel.setMethodCallHandler(
            [&](const platform::MethodCall &call, const platform::MethodResult &result) {
                calls << call;
                // "null" is success without a value; a word that is none of these three becomes
                // the error code, so "busy" comes back as "error:busy".
                if (host == "null")
                    result.success();
                else if (host == "true" || host == "false")
                    result.success(host == "true");
                else
                    result.error(host);
            });
    }
    const SpeechClient client(&app);
    QCOMPARE(stand_in::await(outcome(client.speak("fa-IR", "Salam"))), expected);
    if (host != "none") {
        // This comes before calls[0] is read: a failed QCOMPARE leaves the function, so an empty
        // list is not indexed.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, QStringLiteral("speak"));
        QVERIFY(calls[0].arguments == EncodableValue(EncodableMap{{"locale", "fa-IR"}, {"text", "Salam"}}));
    }
}

void SpeechClientTest::cancelAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("answered") << "null"
                              << "ok";
    // Unlike speak, cancel treats an absent host as done, while a real error from the host still
    // gets through, as the next row shows.
    QTest::newRow("no speech channel") << "none"
                                       << "ok";
    QTest::newRow("error") << "broken"
                           << "error:broken";
}

void SpeechClientTest::cancelAnswers()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);

    platform::BinaryMessenger app;
    platform::BinaryMessenger hostEnd;
    platform::BinaryMessenger::link(app, hostEnd);
    const platform::MethodChannel channel("app.vorlind/speech", &hostEnd);
    QStringList methods;
    if (host != "none") {
        channel.setMethodCallHandler(
            [&](const platform::MethodCall &call, const platform::MethodResult &result) {
                methods << call.method;
                if (host == "null")
                    result.success();
                else
                    result.error(host);
            });
    }
    const SpeechClient client(&app);
    QCOMPARE(stand_in::await(outcome(client.cancel())), expected);
    // An "ok" alone would not show that the host was asked, so the handler's record is compared
    // too.
    QCOMPARE(methods, host == "none" ? QStringList{} : QStringList{"cancel"});
}

QTEST_GUILESS_MAIN(SpeechClientTest)
#include "tst_speech_client.moc"
