/*
 * Declares the first-start page, which OvraApp::makeHome() builds while the session is initialized
 * but not yet onboarded. Changed texts arrive through retext(), which goes through the same
 * render() as the screen's own updates, and aiStep records whether the AI choice is showing.
 */
#pragma once

#include "ui/kit/localized_view.h"
#include "ui/onboarding/ai_welcome_step.h"

#include <QCoroTask>
#include <QWidget>

class AppController;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace auth_ui {
class BusyButton;
}

// The first start: a welcome page (or straight into the sample workspace), then the AI choice.
class OnboardingScreen : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { render(); }

public:
    OnboardingScreen(AppController &controller, QWidget *parent = nullptr);

    bool showsAiStep() const { return aiStep; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void setAiStep(bool value);
    QCoro::Task<void> done(bool agreed);
    QCoro::Task<void> exploreDemo();

    // Held by reference, so the controller must outlive this screen.
    AppController &controller;
    QStackedLayout *pages = nullptr;
    QWidget *welcome = nullptr;
    AiWelcomeStep *ai = nullptr;
    QWidget *picture = nullptr;
    QLabel *tagline = nullptr;
    QPushButton *start = nullptr;
    QPushButton *demo = nullptr;
    bool aiStep = false;
};
