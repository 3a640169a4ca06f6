#pragma once

#include "ui/kit/localized_view.h"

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
class ReadAloudButton : public LocalizedWidget<QWidget>
{
    Q_OBJECT

public:
    enum class Failure { none, voiceUnavailable, generic };

    // speech: the client of the speech channel (none: the application's own).
    explicit ReadAloudButton(QString summary, std::shared_ptr<SpeechClient> speech = nullptr,
                             QWidget *parent = nullptr);
    ~ReadAloudButton() override;

    bool speaking() const { return reading; }
    Failure failure() const { return lastFailure; }
    QPushButton *button() const { return toggleButton; }
    QLabel *errorLine() const { return errorLabel; }

    // The button's action: starts reading, or stops the reading in progress.
    QCoro::Task<void> toggle();
    // The application went to the background (minimised, hidden, suspended): speech stops.
    void applicationPaused();

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QString languageTag() const;

    QString summaryText;
    std::shared_ptr<SpeechClient> speechClient;
    bool reading = false;
    Failure lastFailure = Failure::none;
    QPushButton *toggleButton;
    QLabel *errorLabel;
    QPointer<QWindow> watchedWindow;
};
