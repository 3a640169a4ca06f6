#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class AppController;
class HealthConsentBox;
class QLabel;
class QPushButton;
class TermsConsentBox;

namespace auth_ui {
class BusyButton;
}

// Asks a signed-in account for the consents it still lacks (only those) before it may use the
// application. It never navigates: once the re-read account holds both, the root moves on.
class HealthConsentGate : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { render(); }

public:
    HealthConsentGate(AppController &controller, QWidget *parent = nullptr);

private:
    void render();
    bool askTerms() const;
    bool askHealth() const;
    bool ready() const;
    QCoro::Task<void> proceed();

    AppController &controller;
    TermsConsentBox *terms = nullptr;
    HealthConsentBox *health = nullptr;
    QLabel *error = nullptr;
    auth_ui::BusyButton *continueButton = nullptr;
    QPushButton *signOut = nullptr;
    bool termsAccepted = false;
    bool healthAccepted = false;
    bool busy = false;
    std::optional<QString> errorCode;
};
