#pragma once

#include "models/document.h"
#include "models/folder.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QDialog>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class OvraSheet;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

Q_DECLARE_METATYPE(OvraDocument)

// Opens the folder sheet: without a document the list's folder filter ("My folders"), with one
// the move of that document. Answers the moved document, or none.
QCoro::Task<std::optional<OvraDocument>>
showDocumentFolders(QWidget *context, AppController &controller,
                    std::optional<OvraDocument> document = std::nullopt);

// The folders, the no-folder entry and "Create folder". It stops reacting once the session
// that opened it has ended.
class FolderPicker : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    FolderPicker(AppController &controller, std::optional<OvraDocument> document, QWidget *parent = nullptr);

    bool active() const;
    bool busy() const { return running; }
    const QList<DocumentFolder> &folders() const { return folderList; }
    std::optional<QString> errorCode() const { return error; }

    QCoro::Task<void> load();
    QCoro::Task<void> select(std::optional<DocumentFolder> folder);
    QCoro::Task<void> edit(std::optional<DocumentFolder> folder);
    QCoro::Task<void> remove(DocumentFolder folder);

signals:
    // A folder was chosen: the document as moved there, or none when the list was filtered.
    void closeRequested(const std::optional<OvraDocument> &moved);

protected:
    // Its entries are written anew in the language chosen while it is open.
    void retext() override;

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> loadNow();
    QCoro::Task<void> selectNow(std::optional<DocumentFolder> folder);
    QCoro::Task<void> editNow(std::optional<DocumentFolder> folder);
    QCoro::Task<void> removeNow(DocumentFolder folder);
    void rebuild();
    void restoreEntryFocus();
    void later(std::function<void()> step);
    std::optional<QString> currentFolderId() const;

    AppController &controller;
    std::optional<OvraDocument> document;
    std::optional<QString> token;
    QList<DocumentFolder> folderList;
    std::optional<QString> error;
    bool running = false;

    QLabel *title = nullptr;
    QProgressBar *progress = nullptr;
    QWidget *errorRow = nullptr;
    QLabel *errorText = nullptr;
    QPushButton *retry = nullptr;
    QVBoxLayout *entries = nullptr;
    QVBoxLayout *outerLayout = nullptr;
    QPointer<QWidget> entriesBox;
    // The entry that had the focus before the entries were made anew ("" : the selected one).
    QString focusedEntry;
};

// What the folder editor closes with.
struct FolderEdit
{
    std::optional<QString> category;
    QString name;
};

// The small dialog for a folder's name and automatic-filing rule ("folder-editor").
class FolderEditor : public QDialog
{
    Q_OBJECT
public:
    FolderEditor(std::optional<DocumentFolder> folder, QWidget *parent);
    std::optional<FolderEdit> result() const { return chosen; }

private:
    QLineEdit *name = nullptr;
    QComboBox *rule = nullptr;
    QPushButton *save = nullptr;
    QLabel *counter = nullptr;
    std::optional<FolderEdit> chosen;
};
