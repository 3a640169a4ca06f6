#pragma once

#include "models/document.h"
#include "models/folder.h"
#include "ui/document_kit/document_folders.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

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
