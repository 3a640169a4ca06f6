#pragma once

#include "ui/auth/auth_flow.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AuthCodeStep;
class AuthConsentStep;
class AuthEmailStep;
class QVBoxLayout;

// The e-mail code sign-in as a short flow of steps: the address, the consents (when asked) and
// the code. It holds what the person entered, shows one step at a time, and asks its caller to
// request a code and to sign in.
class AuthStepper : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { render(); }

public:
    struct Config
    {
        bool askConsents = true;
        bool canAcceptTerms = false;
        // Completes when the code was sent; an ApiFailure shows its text on the step.
        std::function<QCoro::Task<void>(QString email)> onRequestCode;
        // Completes when the person is signed in.
        std::function<QCoro::Task<void>(QString email, QString code)> onSignIn;
        std::function<QString(const QString &code)> errorText;
        // The e-mail step's title; none: the step's own.
        std::function<std::optional<QString>()> emailTitle;
        // Made for parent each time the e-mail step is shown, to lie under its button.
        std::function<QWidget *(QWidget *parent)> emailExtras;
        // The code length that completes by itself for an address.
        std::function<int(const QString &email)> codeAutoLength;
    };

    explicit AuthStepper(Config config, QWidget *parent = nullptr);

    AuthStep step() const { return current; }
    bool isBusy() const { return busy; }
    // Refreshes texts that depend on outside state (the title, the extra content's texts).
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void handle(AuthEvent event);
    QCoro::Task<void> request(std::optional<AuthStep> next);
    QCoro::Task<void> signIn();
    void showStep(AuthStep step);
    void render();
    QString stepLabel(AuthStep step) const;
    QString trimmedEmail() const;
    void captureInput();

    Config config;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> page;
    AuthEmailStep *emailStep = nullptr;
    AuthConsentStep *consentStep = nullptr;
    AuthCodeStep *codeStep = nullptr;

    AuthStep current = AuthStep::email;
    QString email;
    QString code;
    bool termsAccepted = false;
    bool healthAccepted = false;
    bool busy = false;
    bool resent = false;
    std::optional<QString> error;
};
