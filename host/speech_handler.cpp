#include "host/speech_handler.h"

#include "platform/channels/channel_names.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

using platform::EncodableValue;

namespace {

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
    if (languageTag.isEmpty() || wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
        return false;
    if (!m_speech) {
        m_speech = std::make_unique<QTextToSpeech>();
        QObject::connect(m_speech.get(), &QTextToSpeech::stateChanged, m_speech.get(),
                         [this](QTextToSpeech::State state) {
                             if (state == QTextToSpeech::Speaking)
                                 m_started = true;
                         });
    }
    if (m_speech->state() == QTextToSpeech::Error)
        return false;

    // A voice of the language, of the same region when there is one.
    std::optional<QLocale> chosen;
    for (const QLocale &locale : m_speech->availableLocales()) {
        if (locale.language() != wanted.language())
            continue;
        if (!chosen || locale.territory() == wanted.territory())
            chosen = locale;
    }
    if (!chosen)
        return false;
    m_speech->setLocale(*chosen);
    const QList<QVoice> voices = m_speech->availableVoices();
    if (voices.isEmpty())
        return false;
    m_speech->setVoice(voices.first());

    m_started = false;
    m_emptyText = text.trimmed().isEmpty();
    if (!m_emptyText)
        m_speech->say(text);
    return m_speech->state() != QTextToSpeech::Error;
}

SpeechEngine::Progress QtSpeechEngine::progress()
{
    if (!m_speech || m_emptyText)
        return Progress::Done;
    switch (m_speech->state()) {
    case QTextToSpeech::Error:
        return Progress::Failed;
    case QTextToSpeech::Speaking:
    case QTextToSpeech::Paused:
        m_started = true;
        return Progress::Speaking;
    case QTextToSpeech::Ready:
        break;
    }
    return m_started ? Progress::Done : Progress::Starting;
}

void QtSpeechEngine::stop()
{
    if (m_speech && m_speech->state() != QTextToSpeech::Ready)
        m_speech->stop(QTextToSpeech::BoundaryHint::Immediate);
    m_started = false;
    m_emptyText = false;
}

SpeechHandler::SpeechHandler(platform::BinaryMessenger *messenger, QWidget *window,
                             std::unique_ptr<SpeechEngine> engine, std::function<qint64()> clockMs)
    : m_channel(platform::speechChannelName(), messenger), m_window(window),
      m_engine(engine ? std::move(engine) : std::make_unique<QtSpeechEngine>()), m_clock(std::move(clockMs))
{
    if (!m_clock) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        m_clock = [elapsed] { return elapsed->elapsed(); };
    }
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SpeechHandler::poll);
    m_channel.setMethodCallHandler(
        [this](const platform::MethodCall &call, const platform::MethodResult &result) { handleMethodCall(call, result); },
        this);
}

SpeechHandler::~SpeechHandler()
{
    m_channel.removeMethodCallHandler(this);
    finish(QStringLiteral("cancelled"));
}

qint64 SpeechHandler::now() const
{
    return m_clock();
}

void SpeechHandler::handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result)
{
    if (call.method == QLatin1String("cancel")) {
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
    m_pendingResult = result;
    const QString text = stringArgument(call.arguments, "text");
    const QString locale = stringArgument(call.arguments, "locale");
    m_engineActive = m_engine->speak(locale, text);
    if (!m_engineActive) {
        finish(QStringLiteral("unavailable"));
        return;
    }
    m_startedAt = now();
    m_deadline = m_startedAt + timeLimitMs;
    m_timer.start();
}

void SpeechHandler::poll()
{
    if (!m_pendingResult)
        return;
    if (now() >= m_deadline) {
        finish(std::nullopt);
        return;
    }
    switch (m_engine->progress()) {
    case SpeechEngine::Progress::Done:
        finish(std::nullopt);
        break;
    case SpeechEngine::Progress::Failed:
        finish(QStringLiteral("unavailable"));
        break;
    case SpeechEngine::Progress::Starting:
        if (now() - m_startedAt >= startLimitMs)
            finish(QStringLiteral("unavailable"));
        break;
    case SpeechEngine::Progress::Speaking:
        break;
    }
}

void SpeechHandler::finish(const std::optional<QString> &errorCode)
{
    m_timer.stop();
    if (m_engineActive) {
        m_engineActive = false;
        m_engine->stop();
    }
    if (!m_pendingResult)
        return;
    const platform::MethodResult result = *m_pendingResult;
    m_pendingResult.reset();
    if (errorCode)
        result.error(*errorCode);
    else
        result.success();
}
