#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The password confirmation of a backend that signs in with passwords.
class DeleteWithPasswordDialog : public QDialog
{
public:
    explicit DeleteWithPasswordDialog(QWidget *parent);
    QString typed() const;

private:
    QLineEdit *password = nullptr;
};
