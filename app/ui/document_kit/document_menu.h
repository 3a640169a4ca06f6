#pragma once

#include "models/document.h"

#include <QCoroTask>
#include <QDialog>
#include <QPoint>

#include <functional>
#include <optional>

class AppController;
class QLabel;
class QLineEdit;
class QMenu;

// The row menu's entries for the document, each with its icon and text, keyed "row-menu-" + action.
QMenu *buildDocumentMenu(QWidget *parent, const OvraDocument &document, bool demo);

// Shows the document's menu at the global position and runs the chosen action; returns when it
// has finished. onOpen opens the document.
QCoro::Task<void> showDocumentContextMenu(QWidget *context, AppController &controller, OvraDocument document,
                                          QPoint position, std::function<void()> onOpen);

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
