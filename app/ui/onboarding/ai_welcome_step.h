#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AiConsentShort;
class QLabel;
class QPushButton;
class QToolButton;

// The onboarding pages show their pictures only on screens of at least this height.
inline constexpr int onboardingPictureMinHeight = 610;

// The page that asks whether AI may be used for the person's documents.
class AiWelcomeStep : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { render(); }

public:
    // onDone: handles the choice; a failure re-enables the buttons and goes no further.
    explicit AiWelcomeStep(std::function<QCoro::Task<void>(bool agreed)> onDone, QWidget *parent = nullptr);

    bool isBusy() const { return busy; }

signals:
    // Back, while no choice is being handled.
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QCoro::Task<void> choose(bool agreed);

    std::function<QCoro::Task<void>(bool)> onDone;
    QToolButton *back = nullptr;
    QWidget *picture = nullptr;
    QLabel *title = nullptr;
    AiConsentShort *body = nullptr;
    QPushButton *agree = nullptr;
    QPushButton *without = nullptr;
    QLabel *hint = nullptr;
    bool busy = false;
};
