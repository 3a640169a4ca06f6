#pragma once


#include <QWidget>

class AppController;
class QLabel;

// The first-run introduction. For now a plain page that completes onboarding.
class OnboardingScreen : public QWidget
{
    Q_OBJECT
public:
    OnboardingScreen(AppController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller;
    QLabel *title = nullptr;
};
