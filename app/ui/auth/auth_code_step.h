#pragma once

#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

#include <optional>

class EmailCodeEntry;
class QLabel;
class QPushButton;
class QToolButton;

namespace auth_ui {
class BusyButton;
}

// The last step: the code from the e-mail.
class AuthCodeStep : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { retranslate(); }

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
