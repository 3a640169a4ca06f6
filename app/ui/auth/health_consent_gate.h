#pragma once


#include <QWidget>

class AppController;
class QLabel;

// Asks a signed-in account for the consents it still lacks. For now a plain page with sign-out.
class HealthConsentGate : public QWidget
{
    Q_OBJECT
public:
    HealthConsentGate(AppController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller;
    QLabel *title = nullptr;
};
