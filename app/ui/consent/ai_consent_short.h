#pragma once

#include "ui/kit/localized_view.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The short AI consent text: what is sent where, and the way to the full text. With the hint
// (in the dialog) it also says that the choice can be changed in the account.
class AiConsentShort : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit AiConsentShort(bool showHint, QWidget *parent = nullptr);

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QLabel *body;
    QPushButton *readLong;
    QLabel *hint = nullptr;
};
