#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QWindow;
class SpeechClient;

// Reads a text aloud with the system's voice in the interface language: "Read aloud" starts,
// "Stop reading" stops, and a short line under the button says when no voice could read it.
// Stopping, a newer reading and the application being paused end a reading normally.
class ReadAloudButton : public QWidget
{
    Q_OBJECT

public:
    enum class Failure { none, voiceUnavailable, generic };

    // speech: the client of the speech channel (none: the application's own).
    explicit ReadAloudButton(QString summary, std::shared_ptr<SpeechClient> speech = nullptr,
                             QWidget *parent = nullptr);
    ~ReadAloudButton() override;

    bool speaking() const { return m_speaking; }
    Failure failure() const { return m_failure; }
    QPushButton *button() const { return m_button; }
    QLabel *errorLine() const { return m_error; }

    // The button's action: starts reading, or stops the reading in progress.
    QCoro::Task<void> toggle();
    // The application went to the background (minimised, hidden, suspended): speech stops.
    void applicationPaused();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QString languageTag() const;

    QString m_summary;
    std::shared_ptr<SpeechClient> m_speech;
    bool m_speaking = false;
    Failure m_failure = Failure::none;
    QPushButton *m_button;
    QLabel *m_error;
    QPointer<QWindow> m_watchedWindow;
};
