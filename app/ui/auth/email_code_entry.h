#pragma once

#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The field for an e-mailed code with its paste button. What is typed or pasted is reduced to
// digits; a code of the automatic length completes once per distinct code.
class EmailCodeEntry : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { refresh(); }

public:
    // id: identifier of the field; the paste button gets id + "-paste". autoLength: the length
    // that completes by itself (emailCodeAutoLength).
    EmailCodeEntry(const QString &id, int autoLength, bool autoSubmit, QWidget *parent = nullptr);

    QLineEdit *field() const { return edit; }
    QString text() const;
    // Sets the text as a program would (not an edit of the person): completes when new.
    void setText(const QString &text);
    // The text the entry starts with: a complete code in it does not complete again.
    void setInitialText(const QString &text);
    void setAutoLength(int length);
    void setBusy(bool busy);
    // The message for a field that does not hold an acceptable code, or none when it does.
    void setValidator(std::function<std::optional<QString>(const QString &text)> validator);
    // Checks the field now and shows the validator's message under it; true when acceptable.
    bool validate();
    void clearValidation();

signals:
    // A complete code arrived (typed, pasted or set).
    void completed();
    // The keyboard's submit.
    void submitted();
    // The code in the field is another one now (typed, pasted or set).
    void codeChanged();

private:
    void refresh();
    void edited(const QString &newText);
    void changed();
    void complete(const QString &code);
    void paste();
    void setPasteEmpty(bool empty);

    QLineEdit *edit = nullptr;
    QPushButton *pasteButton = nullptr;
    QLabel *fieldLabel = nullptr;
    QLabel *problem = nullptr;
    QLabel *pasteEmptyNotice = nullptr;
    std::function<std::optional<QString>(const QString &)> validator;
    int autoLength;
    bool autoSubmit;
    bool busy = false;
    QString lastText; // the field's text before the current edit
    int lastCursor = 0;
    QString previous; // the last normalised text seen
    QString completedCode; // the code that completed last; empty when none
    bool pasteEmpty = false;
};
