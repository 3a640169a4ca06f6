#pragma once

#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace auth_ui {
class BusyButton;
}

// The first step: the e-mail address. The extra content goes under the main button.
class AuthEmailStep : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { retranslate(); }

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
