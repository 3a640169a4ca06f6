#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppController;
class ChevronMark;
class QLabel;

// The account screen's row that turns AI on or off ("account-ai-off" in both states). Empty in
// the sample workspace and with a backend that keeps no consent records. Its title follows the
// account the application holds, so it changes once the account has been read again.
class AiConsentTile : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    AiConsentTile(AppController &app, QWidget *leading, QMargins padding, QWidget *parent = nullptr);

    bool busy() const { return isBusy; }
    // The row's action: _turnOff when AI is on, else _turnOn.
    QCoro::Task<void> activate();

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(class QMouseEvent *event) override;
    void keyPressEvent(class QKeyEvent *event) override;
    void paintEvent(class QPaintEvent *event) override;

private:
    void render();
    QCoro::Task<void> turnOn();
    QCoro::Task<void> turnOff();
    // A change has ended; a failure of the server is said in the message bar.
    void settle(const std::optional<QString> &failureCode);
    QCoro::Task<bool> confirmTurnOff();

    AppController &controller;
    QWidget *rowWidget;
    QLabel *titleLabel;
    ChevronMark *chevron;
    bool isBusy = false;
};
