#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class AppController;
class AppLocalizations;
class EmailCodeEntry;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

// The dialog that deletes the account with an e-mailed code.
// Opened through awaitDialog, which gives it the direction of its language.
class DeleteWithCodeDialog : public QDialog
{
public:
    DeleteWithCodeDialog(AppController &app, QWidget *parent);

    // The code as typed (for tests and the gallery).
    EmailCodeEntry *codeEntry() const { return code; }

private:
    void refresh();
    void startRequest();
    void startConfirm();
    // Either requests a code (then the second stage) or deletes with the code.
    QCoro::Task<void> run(bool deleting, bool markSent, QString typed = {});

    AppController &app;
    const AppLocalizations *texts = nullptr;
    bool sent = false;
    bool busy = false;
    std::optional<QString> errorCode;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QLabel *body = nullptr;
    EmailCodeEntry *code = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *error = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *send = nullptr;
    QPushButton *resend = nullptr;
    QPushButton *confirmButton = nullptr;
};
