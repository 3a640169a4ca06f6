#pragma once

#include "ui/auth/auth_texts.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class AuthStepper;
class ConsentCheckbox;
class EmailCodeEntry;
class HealthConsentBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TermsConsentBox;

namespace auth_ui {
class BusyButton;
}

// The signed-out screen. On the e-mail code backend it runs the step flow of e-mail, consents
// and code; on the password backend a form to sign in, register or reset the password. After a
// sign-in it records the consents still missing and applies the remembered AI choice; it never
// navigates: the root replaces it once somebody is signed in.
class AuthScreen : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { refresh(); }

public:
    AuthScreen(AppController &controller, QWidget *parent = nullptr);

    // The password form's main action.
    void submit();
    AuthMode mode() const { return formMode; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildStepper();
    void buildPasswordForm();
    void refresh();
    void renderForm();
    QString errorText(const QString &code) const;
    bool passwordless() const;
    bool askConsents() const;
    bool customerConsentMissing() const;
    bool needsCode() const;
    bool waitingForCapabilities() const;
    QString localeName() const;

    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> requestCode();
    QCoro::Task<void> resetPassword(QString challenge, QString code, QString email, QString password);
    void changeMode(AuthMode mode, bool resetDone = false);
    void editEmail();

    AppController &controller;
    AuthStepper *stepper = nullptr;

    // The password form.
    AuthMode formMode = AuthMode::login;
    bool busy = false;
    bool obscure = true;
    bool resent = false;
    bool resetDone = false;
    std::optional<QString> challenge;
    std::optional<QString> errorCode;
    bool termsAccepted = false;
    bool healthAccepted = false;

    QLabel *formTitle = nullptr;
    QLabel *formBody = nullptr;
    QLabel *resetNotice = nullptr;
    QWidget *emailBlock = nullptr;
    QLabel *emailLabel = nullptr;
    QLineEdit *emailField = nullptr;
    QLabel *emailProblem = nullptr;
    QWidget *codeBlock = nullptr;
    QLabel *codeAddress = nullptr;
    EmailCodeEntry *codeEntry = nullptr;
    QWidget *passwordBlock = nullptr;
    QLabel *passwordLabel = nullptr;
    QLineEdit *passwordField = nullptr;
    QToolButton *passwordToggle = nullptr;
    QLabel *passwordHint = nullptr;
    QLabel *passwordProblemLabel = nullptr;
    QLabel *formError = nullptr;
    TermsConsentBox *termsBox = nullptr;
    HealthConsentBox *healthBox = nullptr;
    auth_ui::BusyButton *formSubmit = nullptr;
    QPushButton *resendButton = nullptr;
    QPushButton *changeEmailButton = nullptr;
    QPushButton *forgotButton = nullptr;
    QPushButton *switchButton = nullptr;

    class Extras;
    Extras *formExtras = nullptr;
    QWidget *legalLinksWidget = nullptr;
};
