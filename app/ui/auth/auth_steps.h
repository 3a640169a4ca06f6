#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class ConsentCheckbox;
class EmailCodeEntry;
class HealthConsentBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TermsConsentBox;

namespace auth_ui {
class BusyButton;
}

// The first step: the e-mail address. The extra content goes under the main button.
class AuthEmailStep : public QWidget
{
    Q_OBJECT
public:
    explicit AuthEmailStep(QWidget *parent = nullptr);

    struct View
    {
        QString stepLabel;
        bool busy = false;
        QString submitLabel;
        std::optional<QString> title;
        std::optional<QString> error;
    };
    void render(const View &view);

    QLineEdit *emailField() const { return email; }
    QVBoxLayout *extraArea() const { return extra; }
    // Shows the address's message under the field; true when the address is acceptable.
    bool validate();

signals:
    void submitted();

private:
    void retranslate();

    QLabel *step = nullptr;
    QLabel *title = nullptr;
    QLabel *body = nullptr;
    QLabel *emailLabel = nullptr;
    QLineEdit *email = nullptr;
    QLabel *emailProblem = nullptr;
    QLabel *error = nullptr;
    auth_ui::BusyButton *submit = nullptr;
    QVBoxLayout *extra = nullptr;
    View current;
};

// The last step: the code from the e-mail.
class AuthCodeStep : public QWidget
{
    Q_OBJECT
public:
    // autoLength: the code length that completes by itself for this address.
    AuthCodeStep(const QString &email, const QString &code, int autoLength, QWidget *parent = nullptr);

    struct View
    {
        QString stepLabel;
        bool busy = false;
        bool resent = false;
        std::optional<QString> error;
    };
    void render(const View &view);

    EmailCodeEntry *entry() const { return codeEntry; }
    bool validate();

signals:
    void submitted();
    void resendRequested();
    void changeEmailRequested();
    void backRequested();
    // Another code was entered: the answer to the one before no longer applies.
    void codeChanged();

private:
    void retranslate();

    QToolButton *back = nullptr;
    QLabel *step = nullptr;
    QLabel *title = nullptr;
    QLabel *body = nullptr;
    EmailCodeEntry *codeEntry = nullptr;
    QLabel *error = nullptr;
    auth_ui::BusyButton *submit = nullptr;
    QLabel *help = nullptr;
    QPushButton *resend = nullptr;
    QPushButton *changeEmail = nullptr;
    View current;
};

// The consents: terms of use and health data, each ticked on its own; the main button checks
// both and points at the first one missing.
class AuthConsentStep : public QWidget
{
    Q_OBJECT
public:
    enum class Missing { none, terms, health };

    explicit AuthConsentStep(QWidget *parent = nullptr);

    struct View
    {
        QString stepLabel;
        bool termsAccepted = false;
        bool healthAccepted = false;
        bool canAcceptTerms = false;
        bool busy = false;
        std::optional<QString> error;
    };
    void render(const View &view);
    Missing missing() const { return missingBox; }
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void termsChanged(bool accepted);
    void healthChanged(bool accepted);
    void submitted();
    void backRequested();

private:
    void retranslate();
    void trySubmit();
    void pointAt(Missing missing, QWidget *box, const QString &id);

    QScrollArea *scroll = nullptr;
    QToolButton *back = nullptr;
    QLabel *step = nullptr;
    QLabel *title = nullptr;
    TermsConsentBox *terms = nullptr;
    HealthConsentBox *health = nullptr;
    QLabel *notice = nullptr;
    QLabel *error = nullptr;
    auth_ui::BusyButton *submit = nullptr;
    View current;
    Missing missingBox = Missing::none;
};
