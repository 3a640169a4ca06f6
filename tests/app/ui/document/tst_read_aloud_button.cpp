/*
 * Drives a read-aloud button through a real client and host handler joined by linked messengers in
 * one process; only the speech engine is faked. Each test builds a window with the button, clicks,
 * lets queued events carry the call and its answer across, then compares the button's label, its
 * error line and what the engine recorded. The log is shared by test and engine, so a test can
 * still steer the engine after the handler has taken ownership of it. Readings end through an
 * explicit poll with a hand-moved clock, so no test waits for real speech.
 */
#include "ui/document/read_aloud_button.h"

#include "host/speech_handler.h"
#include "l10n/app_localizations.h"
#include "platform/channels/channel_names.h"
#include "services/speech/speech_client.h"
#include "ui/kit/localization_scope.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// canSpeak and progress are set by the test and read by the engine; spoken and stops go the other
// way. With the defaults a reading starts and goes on until the test ends it.
struct EngineLog
{
    QStringList spoken; // "tag|text"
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
        // Recorded before the result is returned, so a refused text stands in the log too.
        log->spoken << tag + u'|' + text;
        return log->canSpeak;
    }
    Progress progress() override { return log->progress; }
    void stop() override { ++log->stops; }

private:
    std::shared_ptr<EngineLog> log;
};

// With none, nothing answers on the host end; failing answers every call with the error "busy".
enum class Host { speech, none, failing };

// The button in a window of the language, talking to the host's speech channel over a linked
// pair of messengers; the host reads with a fake engine.
struct Fixture
{
    explicit Fixture(const QString &language, Host host = Host::speech)
    {
        platform::BinaryMessenger::link(appEnd, hostEnd);
        if (host == Host::speech) {
            // The lambda reads the member at each call, so a later change of clock reaches the
            // handler. It captures this, which ties the handler to this one Fixture object.
            handler = std::make_unique<SpeechHandler>(&hostEnd, &window, std::make_unique<FakeEngine>(log),
                                                      [this] { return clock; });
        } else if (host == Host::failing) {
            failingChannel.setMethodCallHandler(
                [](const platform::MethodCall &, const platform::MethodResult &result) {
                    result.error(QStringLiteral("busy"));
                });
        }
        LocalizationScope::install(&window, language);
        auto speech = std::make_shared<SpeechClient>(&appEnd);
        // Taken before the move below empties speech. Being weak, it shows when the last owner
        // lets the client go without keeping the client alive itself.
        client = speech;
        button = new ReadAloudButton(QStringLiteral("Bitte zahlen Sie bis Freitag."), std::move(speech),
                                     &window);
        window.resize(400, 200);
        window.show();
    }

    // The button stops the reading as it goes without waiting for the answer; the answer comes
    // while both ends of the channel are still there, so no stop is left waiting for ever.
    ~Fixture()
    {
        // The QPointer is null if a test has already deleted the button, and deleting null does
        // nothing.
        delete button;
        QTRY_VERIFY_WITH_TIMEOUT(client.expired(), 5000);
    }

    const AppLocalizations &texts() const { return AppLocalizations::of(&window); }

    void click()
    {
        QTest::mouseClick(button->button(), Qt::LeftButton);
        settle();
    }
    // The engine reaches the end of the text (one poll of the host).
    void finishSpeaking(SpeechEngine::Progress end = SpeechEngine::Progress::Done)
    {
        // The end state must be set before the poll that reads it, and goes back to Speaking
        // afterwards so that a next reading doesn't end at once. Needs Host::speech: with the
        // other hosts handler is null.
        log->progress = end;
        clock += SpeechHandler::pollIntervalMs;
        handler->poll();
        log->progress = SpeechEngine::Progress::Speaking;
        settle();
    }
    void settle()
    {
        // Handling one event may post the next, as when a call leads to an answer, so a single
        // pass could stop halfway.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
    // isVisible() is true only while the window is shown too, which is why the constructor calls
    // show().
    bool errorShown() const { return button->errorLine()->isVisible(); }

    // Members are destroyed in reverse order: the handler goes first, while the window, the clock
    // and both messengers it was given still exist.
    platform::BinaryMessenger appEnd;
    platform::BinaryMessenger hostEnd;
    platform::MethodChannel failingChannel{platform::speechChannelName(), &hostEnd};
    QWidget window;
    qint64 clock = 1000;
    std::shared_ptr<EngineLog> log = std::make_shared<EngineLog>();
    std::unique_ptr<SpeechHandler> handler;
    QPointer<ReadAloudButton> button;
    std::weak_ptr<SpeechClient> client;
};

} // namespace

class ReadAloudButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void readsToTheEnd_data();
    void readsToTheEnd();
    void failures_data();
    void failures();
    void stoppingIsANormalEnd_data();
    void stoppingIsANormalEnd();
    void newStartClearsTheErrorLine();
    void leavingWhileReadingStops();
    void speechLanguage_data();
    void speechLanguage();
};

void ReadAloudButtonTest::readsToTheEnd_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Arabic") << "ar";
}

void ReadAloudButtonTest::readsToTheEnd()
{
    QFETCH(QString, language);
    Fixture f(language);
    QCOMPARE(f.button->button()->text(), f.texts().readAloud());
    QVERIFY(!f.errorShown());
    QCOMPARE(f.button->isRightToLeft(), language == u"ar");

    f.click();
    QCOMPARE(f.button->button()->text(), f.texts().stopReading());
    // Comparing the whole list also shows that one click asks the engine exactly once.
    QCOMPARE(f.log->spoken,
             QStringList{SpeechClient::speechLocale(language) + "|Bitte zahlen Sie bis Freitag."});

    f.finishSpeaking();
    QCOMPARE(f.button->button()->text(), f.texts().readAloud());
    QVERIFY(!f.errorShown());
}

void ReadAloudButtonTest::failures_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("failure"); // "no voice", "engine", "no channel", "other error"
    QTest::addColumn<bool>("voice"); // the voice sentence, else the generic one
    // Two languages times four failures give eight rows, such as "ar, no speech channel".
    for (const char *language : {"de", "ar"}) {
        QTest::addRow("%s, no matching voice", language) << language << "no voice" << true;
        QTest::addRow("%s, engine fails while reading", language) << language << "engine" << true;
        QTest::addRow("%s, no speech channel", language) << language << "no channel" << true;
        QTest::addRow("%s, other host error", language) << language << "other error" << false;
    }
}

void ReadAloudButtonTest::failures()
{
    QFETCH(QString, language);
    QFETCH(QString, failure);
    QFETCH(bool, voice);
    const Host host = failure == u"no channel"    ? Host::none
                      : failure == u"other error" ? Host::failing
                                                  : Host::speech;
    Fixture f(language, host);
    // Set before the click, because the engine reads it when asked to speak.
    f.log->canSpeak = failure != u"no voice";
    f.click();
    // The other failures arrive while the click settles; this one needs a reading that has started
    // and a later poll that finds it failed.
    if (failure == u"engine") {
        QVERIFY(f.button->speaking());
        f.finishSpeaking(SpeechEngine::Progress::Failed);
    }
    QVERIFY(!f.button->speaking());
    QCOMPARE(f.button->button()->text(), f.texts().readAloud());
    QVERIFY(f.errorShown());
    QCOMPARE(f.button->errorLine()->text(), voice ? f.texts().voiceUnavailable() : f.texts().genericError());
}

void ReadAloudButtonTest::stoppingIsANormalEnd_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop reading") << "stop";
    QTest::newRow("application hidden") << "hidden";
    QTest::newRow("button told of a pause") << "paused";
    QTest::newRow("another reading starts") << "other";
}

void ReadAloudButtonTest::stoppingIsANormalEnd()
{
    QFETCH(QString, how);
    Fixture f(QStringLiteral("de"));
    // A second client on the same messenger reaches the same handler, so its reading competes with
    // the button's. Declared after the fixture, it is destroyed before the messenger it points to.
    SpeechClient other(&f.appEnd);
    f.click();
    QVERIFY(f.button->speaking());
    if (how == u"stop") {
        f.click();
    } else if (how == u"hidden") {
        // Emitting the signal by hand reaches its listeners without the application really being
        // hidden.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        f.settle();
    } else if (how == u"paused") {
        f.button->applicationPaused();
        f.settle();
    } else {
        auto task = other.speak(QStringLiteral("de-DE"), QStringLiteral("Ein anderer Text"));
        f.settle();
        // Both texts reached the engine, the button's first and then the other one.
        QCOMPARE(f.log->spoken.size(), 2);
        QVERIFY(!f.button->speaking());
        f.finishSpeaking();
        QVERIFY(task.isReady());
    }
    QVERIFY(f.log->stops >= 1);
    QVERIFY(!f.button->speaking());
    QCOMPARE(f.button->button()->text(), f.texts().readAloud());
    QVERIFY(!f.errorShown()); // "cancelled" is no failure
}

void ReadAloudButtonTest::newStartClearsTheErrorLine()
{
    Fixture f(QStringLiteral("ar"));
    f.log->canSpeak = false;
    f.click();
    QVERIFY(f.errorShown());
    f.log->canSpeak = true;
    // Not click(), which would settle and let the host's answer in before the checks below.
    QTest::mouseClick(f.button->button(), Qt::LeftButton);
    // Cleared at once, before the host answers.
    QVERIFY(!f.errorShown());
    QCOMPARE(f.button->button()->text(), f.texts().stopReading());
    f.settle();
    f.finishSpeaking();
    QVERIFY(!f.errorShown());
}

void ReadAloudButtonTest::leavingWhileReadingStops()
{
    Fixture f(QStringLiteral("de"));
    f.click();
    // Zero here means that the one stop counted below comes from deleting the button.
    QCOMPARE(f.log->stops, 0);
    delete f.button;
    f.settle();
    QCOMPARE(f.log->stops, 1);
}

void ReadAloudButtonTest::speechLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tag");
    QTest::newRow("Persian") << "fa"
                             << "fa-IR";
    QTest::newRow("English") << "en"
                             << "en-US";
    QTest::newRow("Turkish") << "tr"
                             << "tr-TR";
}

void ReadAloudButtonTest::speechLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, tag);
    Fixture f(language);
    f.click();
    // Takes the part before the first bar: "fa-IR|Bitte zahlen…" gives "fa-IR". If nothing was
    // spoken, value(0) is an empty string and the comparison fails instead of reading past the
    // list.
    QCOMPARE(f.log->spoken.value(0).section(u'|', 0, 0), tag);
}

QTEST_MAIN(ReadAloudButtonTest)
#include "tst_read_aloud_button.moc"
