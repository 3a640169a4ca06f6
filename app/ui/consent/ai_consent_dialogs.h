#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

class AppController;
class AppLocalizations;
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

// "Turn on AI in Vorlind?" with the short text, Cancel and "I agree" (accepts).
class AiConsentDialog : public LocalizedWidget<QDialog>
{
    Q_OBJECT
public:
    explicit AiConsentDialog(QWidget *parent = nullptr);

protected:
    void retext() override;

private:
    void refresh();
    QLabel *title;
    QPushButton *cancel;
    QPushButton *turnOn;
};

// The full consent text in headed paragraphs (one paragraph when a translation does not split
// into the usual nine sentences).
class AiConsentLongSheet : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit AiConsentLongSheet(QWidget *parent = nullptr);

protected:
    // Written anew in the language chosen while it is open.
    void retext() override;
    // The text is what the person came to read: its scrolling area takes the keys and the focus.
    void showEvent(QShowEvent *event) override;

private:
    void fill(const AppLocalizations *l);
    bool readingSet = false;
};

// Shows the consent dialog over context's window; true only when the person agreed.
QCoro::Task<bool> askAiConsent(QWidget *context);
// Shows the full text in the app's sheet; completes when it closes.
QCoro::Task<void> showAiConsentLong(QWidget *context);
// ensureAiConsent for a screen: its dialog, its message bar, its language.
QCoro::Task<bool> ensureAiConsent(QWidget *context, AppController &app);
