#pragma once

#include "services/settings/compiled_settings.h"
#include "ui/account/account_screen.h"
#include "ui/kit/localized_view.h"

#include <QAbstractButton>
#include <QWidget>

class AppController;
class QLabel;

// The pushed page: a top bar titled "Account" with a back button over the account screen.
class AccountPage : public LocalizedView
{
    Q_OBJECT
public:
    explicit AccountPage(AppController &app, QWidget *parent = nullptr);
    AccountPage(AppController &app, BuildSettings settings, QWidget *parent);
    AccountScreen *screen() const { return accountScreen; }

protected:
    void render() override;

private:
    void build(AppController &app, BuildSettings settings);
    QLabel *title = nullptr;
    QAbstractButton *back = nullptr;
    AccountScreen *accountScreen = nullptr;
};

// Pushes the account page on the navigator of context.
void openAccountPage(QWidget *context, AppController &app);
