#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AppController;
class AiConsentShort;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace auth_ui {
class BusyButton;
}

// The page that asks whether AI may be used for the person's documents.
class AiWelcomeStep : public QWidget
{
    Q_OBJECT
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

// The first start: a welcome page (or straight into the sample workspace), then the AI choice.
class OnboardingScreen : public QWidget
{
    Q_OBJECT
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
