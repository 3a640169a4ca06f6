#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form that changes a document's name and category. onSave writes the change; an
// ApiFailure keeps the sheet open with its message under the fields, else it asks to close.
class EditDocumentSheet : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<void>(QString title, QString category)>;
    static constexpr int maxLength = 180;

    EditDocumentSheet(QString title, QString category, Save onSave, QWidget *parent = nullptr);

    QCoro::Task<void> save();
    bool saving() const { return isSaving; }
    QLineEdit *nameField() const { return name; }
    QComboBox *categoryField() const { return category; }

signals:
    // Saved, or its close button pressed.
    void closeRequested();

protected:
    // Writes its texts anew in the language chosen while it is open; what was typed stays.
    void retext() override;

private:
    void render();
    void retranslate(const AppLocalizations &l);

    Save onSave;
    bool isSaving = false;
    std::optional<QString> failure;
    bool invalid = false;
    QLabel *heading = nullptr;
    QLabel *nameCaption = nullptr;
    QLineEdit *name = nullptr;
    QLabel *counter = nullptr;
    QLabel *nameError = nullptr;
    QLabel *categoryCaption = nullptr;
    QComboBox *category = nullptr;
    QLabel *failureLabel = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *closeButton = nullptr;
};
