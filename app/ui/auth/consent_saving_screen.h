#pragma once

#include <QWidget>

// Shown while a sign-in records the new account's consents: only a centred progress indicator
// labelled "Loading…".
class ConsentSavingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConsentSavingScreen(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    class ProgressRing *ring = nullptr;
};
