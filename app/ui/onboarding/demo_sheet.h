#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

// What the sample workspace shows when someone tries to add a document of their own.
class DemoSheet : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { refresh(); }

public:
    explicit DemoSheet(QWidget *parent = nullptr);

    QPushButton *createAccountButton() const { return create; }

signals:
    // true: create an account; false: keep looking.
    void chosen(bool createAccount);

private:
    void refresh();

    QLabel *title = nullptr;
    QLabel *body = nullptr;
    QPushButton *create = nullptr;
    QPushButton *keepLooking = nullptr;
};

// Shows the sheet; true when the person chose to create an account, false when they chose to
// keep looking or dismissed the sheet.
QCoro::Task<bool> showDemoSheet(QWidget *context);
