#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The password confirmation of a backend that signs in with passwords.
// Opened through awaitDialog, which gives it the direction of its language.
class DeleteWithPasswordDialog : public QDialog
{
public:
    explicit DeleteWithPasswordDialog(QWidget *parent);
    QString typed() const;

private:
    QLineEdit *password = nullptr;
};
