#pragma once

#include "ui/kit/localized_view.h"

#include <QWidget>

class QLabel;

// Shown while a sign-in records the new account's consents: a centred progress indicator with
// "Loading…" written under it, so the wait does not look like a stalled screen.
class ConsentSavingScreen : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit ConsentSavingScreen(QWidget *parent = nullptr);

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    class ProgressRing *ring = nullptr;
    QLabel *caption = nullptr;
};
