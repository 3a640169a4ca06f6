/*
 * Reads text aloud for the application and answers how it ended. A "speak" call stores its result,
 * starts the engine and leaves a timer to poll its progress. Each way a request can end goes
 * through finish(), which stops timer and engine and answers the stored result once, so at most
 * one request is open. QtSpeechEngine derives its progress from Qt's state and the flags started,
 * failed and emptyText, which are reset just before new text is said.
 */
#include "host/speech_handler.h"

#include "host/logging.h"
#include "platform/channels/channel_names.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

using platform::EncodableValue;

namespace {

// A missing argument and one of another type both give an empty string: without a locale the
// request ends as "unavailable", without a text it counts as blank.
QString stringArgument(const EncodableValue &arguments, const char *key)
{
    const EncodableValue *value = arguments.find(QString::fromLatin1(key));
    const auto *text = value ? value->getIf<QString>() : nullptr;
    return text ? *text : QString();
}

} // namespace

QtSpeechEngine::QtSpeechEngine() = default;

QtSpeechEngine::~QtSpeechEngine() = default;

bool QtSpeechEngine::speak(const QString &languageTag, const QString &text)
{
    const QLocale wanted(languageTag);
    // QLocale turns a tag it cannot parse into the C locale, so that stands for an unknown
    // language here.
    if (languageTag.isEmpty() || wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
        return false;
    if (!speech) {
        speech = std::make_unique<QTextToSpeech>();
        // The engine object is also the context of both connections, so they end with it on
        // speech.reset().
        QObject::connect(speech.get(), &QTextToSpeech::stateChanged, speech.get(),
                         [this](QTextToSpeech::State state) {
                             if (state == QTextToSpeech::Speaking)
                                 started = true;
                         });
        // The audio output can fail after speech has begun and the engine then goes back to
        // Ready as if it had finished: only the error tells that nothing was heard.
        QObject::connect(speech.get(), &QTextToSpeech::errorOccurred, speech.get(),
                         [this](QTextToSpeech::ErrorReason, const QString &message) {
                             failed = true;
                             tell(message);
                         });
    }
    // Without an audio output (no sound server) the engine is Ready but already knows it
    // cannot play anything.
    if (speech->state() == QTextToSpeech::Error || speech->errorReason() != QTextToSpeech::ErrorReason::NoError) {
        tell(speech->errorString());
        // The next reading asks the system again: a sound server may have started since.
        speech.reset();
        return false;
    }

    // A voice of the language, of the same region when there is one.
    std::optional<QLocale> chosen;
    for (const QLocale &locale : speech->availableLocales()) {
        if (locale.language() != wanted.language())
            continue;
        // The first locale of the language is kept until one of the wanted region replaces it: for
        // "de-AT", de-DE gives way to de-AT; for "de-CH", with only those two on offer, de-DE
        // stays.
        if (!chosen || locale.territory() == wanted.territory())
            chosen = locale;
    }
    if (!chosen)
        return false;
    speech->setLocale(*chosen);
    const QList<QVoice> voices = speech->availableVoices();
    if (voices.isEmpty())
        return false;
    speech->setVoice(voices.first());

    // Cleared before say(), so that a signal sent during that call is not wiped out and a failure
    // shows in the return value.
    started = false;
    failed = false;
    emptyText = text.trimmed().isEmpty();
    if (!emptyText)
        speech->say(text);
    return !failed && speech->state() != QTextToSpeech::Error;
}

SpeechEngine::Progress QtSpeechEngine::progress()
{
    // Blank text is never said, so the engine would stay Ready with started unset and look as if
    // it were still starting.
    if (!speech || emptyText)
        return Progress::Done;
    if (failed)
        return Progress::Failed;
    switch (speech->state()) {
    case QTextToSpeech::Error:
        return Progress::Failed;
    case QTextToSpeech::Speaking:
    case QTextToSpeech::Paused:
        started = true;
        return Progress::Speaking;
    case QTextToSpeech::Ready:
        break;
    }
    // Ready holds both before speech begins and after it ends; only started tells the two apart.
    return started ? Progress::Done : Progress::Starting;
}

void QtSpeechEngine::stop()
{
    if (speech && failed)
        speech.reset(); // an engine that failed stays failed; the next reading makes a new one
    else if (speech && speech->state() != QTextToSpeech::Ready)
        speech->stop(QTextToSpeech::BoundaryHint::Immediate);
    started = false;
    failed = false;
    emptyText = false;
}

void QtSpeechEngine::tell(const QString &reason)
{
    // Never reset, so one engine object logs a single warning, even if a later reason differs.
    if (told)
        return;
    told = true;
    qCWarning(hostLog) << "speech: no reading aloud on this machine:" << reason;
}

SpeechHandler::SpeechHandler(platform::BinaryMessenger *messenger, QWidget *window,
                             std::unique_ptr<SpeechEngine> engine, std::function<qint64()> clockMs)
    : channel(platform::speechChannelName(), messenger), window(window),
      engine(engine ? std::move(engine) : std::make_unique<QtSpeechEngine>()), clock(std::move(clockMs))
{
    if (!clock) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        clock = [elapsed] { return elapsed->elapsed(); };
    }
    timer.setInterval(pollIntervalMs);
    connect(&timer, &QTimer::timeout, this, &SpeechHandler::poll);
    channel.setMethodCallHandler([this](const platform::MethodCall &call,
                                        const platform::MethodResult
                                            &result) { handleMethodCall(call, result); },
                                 this);
}

SpeechHandler::~SpeechHandler()
{
    // Unregistered first, so no new call can open a request while the last one is being answered.
    channel.removeMethodCallHandler(this);
    finish(QStringLiteral("cancelled"));
}

qint64 SpeechHandler::now() const
{
    return clock();
}

void SpeechHandler::handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result)
{
    if (call.method == QLatin1String("cancel")) {
        // Answers the open "speak" first, then the cancel itself, which succeeds even when nothing
        // was being read.
        finish(QStringLiteral("cancelled"));
        result.success();
        return;
    }
    if (call.method != QLatin1String("speak")) {
        result.notImplemented();
        return;
    }
    // An open request is answered before the new one starts.
    finish(QStringLiteral("cancelled"));
    // Stored before the engine starts, since finish() needs it to answer "unavailable" when
    // speak() fails.
    pendingResult = result;
    const QString text = stringArgument(call.arguments, "text");
    const QString locale = stringArgument(call.arguments, "locale");
    engineActive = engine->speak(locale, text);
    if (!engineActive) {
        finish(QStringLiteral("unavailable"));
        return;
    }
    startedAt = now();
    deadline = startedAt + timeLimitMs;
    timer.start();
}

void SpeechHandler::poll()
{
    if (!pendingResult)
        return;
    // Checked before the progress, so a reading cut off by the limit counts as success. Started at
    // 5000 ms, it ends at the first poll from 125000 ms on; one still in Starting is given up from
    // 15000 ms on.
    if (now() >= deadline) {
        finish(std::nullopt);
        return;
    }
    switch (engine->progress()) {
    case SpeechEngine::Progress::Done:
        finish(std::nullopt);
        break;
    case SpeechEngine::Progress::Failed:
        finish(QStringLiteral("unavailable"));
        break;
    case SpeechEngine::Progress::Starting:
        if (now() - startedAt >= startLimitMs)
            finish(QStringLiteral("unavailable"));
        break;
    case SpeechEngine::Progress::Speaking:
        break;
    }
}

// Without an error code the request succeeds. Does nothing harmful when no request is open, so
// callers need not check first.
void SpeechHandler::finish(const std::optional<QString> &errorCode)
{
    timer.stop();
    if (engineActive) {
        engineActive = false;
        engine->stop();
    }
    if (!pendingResult)
        return;
    // Copied and cleared before answering: should the answer lead to another finish(), that one
    // finds nothing open and cannot answer twice.
    const platform::MethodResult result = *pendingResult;
    pendingResult.reset();
    if (errorCode)
        result.error(*errorCode);
    else
        result.success();
}
