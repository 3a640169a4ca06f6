#pragma once

#include "models/document.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppController;

// Opens the folder sheet: without a document the list's folder filter ("My folders"), with one
// the move of that document. Answers the moved document, or none.
QCoro::Task<std::optional<OvraDocument>>
showDocumentFolders(QWidget *context, AppController &controller,
                    std::optional<OvraDocument> document = std::nullopt);

// What the folder editor closes with.
struct FolderEdit
{
    std::optional<QString> category;
    QString name;
};
