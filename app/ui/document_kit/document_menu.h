#pragma once

#include "models/document.h"

#include "ui/document_kit/document_actions.h"

#include <QCoroTask>
#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <optional>

class AppController;
class QLabel;
class QLineEdit;
class QMenu;

// The list rows' menu of a screen: one DocumentActions ("row-menu-" + key) for every row, shown
// for the row it opens on, and run() the one slot its actions reach, for that row. The screen
// (its context: texts, dialogs, messages) owns it.
class DocumentRowMenu : public QObject
{
    Q_OBJECT
public:
    DocumentRowMenu(QWidget *screen, AppController &controller);

    DocumentActions &actions() const { return *commands; }
    // The row's menu for the document as it would open now (the caller owns it).
    QMenu *build(const OvraDocument &document) const;
    // Opens the row's menu at the global position; its entries run on that row.
    void popup(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match, QPoint position);

signals:
    // The row's Open entry: the screen opens the document.
    void openRequested(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match);

private:
    struct Row
    {
        OvraDocument document;
        std::optional<DocumentSearchMatch> match;
    };

    void run(DocumentAction command);

    QPointer<QWidget> screen;
    AppController &controller;
    DocumentActions *commands = nullptr;
    // The row the menu opened on last.
    std::optional<Row> row;
};

// The dialog that asks for a document's new name ("rename-dialog").
class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    RenameDialog(const QString &initialTitle, QWidget *parent);
    // The trimmed name the dialog closed with.
    std::optional<QString> result() const { return chosen; }

private:
    void save();

    QLineEdit *name = nullptr;
    QLabel *error = nullptr;
    QLabel *counter = nullptr;
    std::optional<QString> chosen;
};

// Runs the rename of the document: asks, then updates it unless the name is unchanged.
QCoro::Task<void> renameDocument(QWidget *context, AppController &controller, OvraDocument document);
