#pragma once


#include <QWidget>

class AppController;
class QLabel;

// The sign-in screen. For now a plain page.
class AuthScreen : public QWidget
{
    Q_OBJECT
public:
    AuthScreen(AppController &controller, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller;
    QLabel *title = nullptr;
};
