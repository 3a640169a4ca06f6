#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTextToSpeech;

// What reads text aloud: the system's engine, or a stand-in in tests.
class SpeechEngine
{
public:
    enum class Progress { Starting, Speaking, Done, Failed };

    virtual ~SpeechEngine() = default;
    // Starts reading text with a voice of the language tag ("de-DE"). False when the tag is
    // unknown, no voice of its language exists or speech cannot start.
    virtual bool speak(const QString &languageTag, const QString &text) = 0;
    virtual Progress progress() = 0;
    // Stops and discards what is still queued.
    virtual void stop() = 0;
};

// Qt TextToSpeech behind SpeechEngine.
class QtSpeechEngine : public SpeechEngine
{
public:
    QtSpeechEngine();
    ~QtSpeechEngine() override;

    bool speak(const QString &languageTag, const QString &text) override;
    Progress progress() override;
    void stop() override;

private:
    std::unique_ptr<QTextToSpeech> speech;
    bool started = false;
    bool emptyText = false;
    void tell(const QString &reason);

    // The engine reported an error since the last speak.
    bool failed = false;
    // The log has said once why speech fails.
    bool told = false;
};

// The host's end of the speech channel: reads one text at a time and answers each "speak" once
// (success when done or after the time limit, "cancelled", or "unavailable").
//
// The window creates it with the host's end of the process messenger
// (platform::BinaryMessenger::hostInstance()) when it is created, and deletes it after the
// incoming-files handler when it closes, so that an open request is answered "cancelled".
class SpeechHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 100;
    static constexpr qint64 timeLimitMs = 120000;
    // Speech that has not begun this long after it was asked for counts as not started.
    static constexpr qint64 startLimitMs = 10000;

    // clockMs: a monotonic clock in milliseconds (the system's steady clock when empty).
    SpeechHandler(platform::BinaryMessenger *messenger, QWidget *window,
                  std::unique_ptr<SpeechEngine> engine = nullptr, std::function<qint64()> clockMs = {});
    ~SpeechHandler() override;

    // One tick of the poll timer.
    void poll();

private:
    void handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result);
    void finish(const std::optional<QString> &errorCode);
    qint64 now() const;

    platform::MethodChannel channel;
    QPointer<QWidget> window;
    std::unique_ptr<SpeechEngine> engine;
    std::function<qint64()> clock;
    QTimer timer;
    std::optional<platform::MethodResult> pendingResult;
    bool engineActive = false;
    qint64 startedAt = 0;
    qint64 deadline = 0;
};
