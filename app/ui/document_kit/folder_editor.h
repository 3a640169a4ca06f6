/*
 * Declares a dialog whose outcome is read after it closes: the stored edit stays empty unless a
 * non-blank name was saved, so a cancelled dialog leaves nothing to apply.
 */
#pragma once

#include "models/folder.h"
#include "ui/document_kit/document_folders.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
