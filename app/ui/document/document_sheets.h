#pragma once

#include "ui/kit/tap_area.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class MessageHost;
class OvraSheet;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The sheet in which the document screen shows information, explanations and deadlines:
// the body (made once; it keeps itself current) and an optional footer under a divider. With
// ownMessenger the sheet has its own message area (ReaderSheet::messages). Completes when the
// sheet is closed.
QCoro::Task<void> showReaderSheet(QWidget *context, QString label, std::function<QWidget *(OvraSheet &)> body,
                                  std::function<QWidget *(OvraSheet &)> footer, bool ownMessenger);

// One row of facts in the information sheet: label over value, with a chevron when it does
// something (tappable: it then tells tapped).
class InfoRow : public TapArea
{
    Q_OBJECT
public:
    InfoRow(const QString &id, bool tappable, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &value);
    QLabel *valueLabel() const { return value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool tappable;
    QLabel *label = nullptr;
    QLabel *value = nullptr;
};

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

// The white page with a progress indicator while the first load runs.
class PageSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit PageSkeleton(QWidget *parent = nullptr);
    QWidget *page() const { return card; }
    // The page scrolls when the area is lower than it.
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QWidget *card = nullptr;
    QWidget *ring = nullptr;
};

// The reader area of a sample document: its text on a white card.
class SampleSheet : public QWidget
{
    Q_OBJECT
public:
    SampleSheet(const QString &label, const QString &text, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &text);
    QWidget *card() const { return cardWidget; }
    // The card scrolls when its text is longer than the area is high.
    QScrollArea *scrollArea() const { return scroll; }

signals:
    // A tap that selects no text.
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *scroll = nullptr;
    QWidget *cardWidget = nullptr;
    QLabel *labelText = nullptr;
    QLabel *bodyText = nullptr;
};

// The view for a document that no longer exists.
class DocumentGoneView : public QWidget
{
    Q_OBJECT
public:
    DocumentGoneView(std::optional<QString> title, bool goToDeadlines, QWidget *parent = nullptr);

signals:
    // Its one button: to the deadlines (goToDeadlines) or close.
    void actionRequested();
};
