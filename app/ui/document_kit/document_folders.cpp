/*
 * Shows the folder picker in a sheet and hands back the document the picker reports as moved, or
 * none when it closes without one.
 */
#include "ui/document_kit/document_folders.h"

#include "app_controller.h"
#include "ui/document_kit/folder_picker.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/menu.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/tokens.h"

QCoro::Task<std::optional<OvraDocument>> showDocumentFolders(QWidget *context, AppController &controller,
                                                             std::optional<OvraDocument> document)
{
    // The builder copies this pointer, not the controller, so the controller must outlive the
    // sheet.
    AppController *owner = &controller;
    OvraSheet::Builder builder = [owner, document, context](OvraSheet &sheet) -> QWidget * {
        auto *picker = new FolderPicker(*owner, document, context);
        QObject::connect(picker, &FolderPicker::closeRequested, &sheet,
                         [&sheet](const std::optional<OvraDocument> &moved) {
                             // A close without a moved document finishes the sheet with no value,
                             // which keeps it apart from a completed move.
                             if (moved)
                                 sheet.finish(QVariant::fromValue(*moved));
                             else
                                 sheet.finish();
                         });
        return picker;
    };
    auto showing = showOvraSheet<OvraDocument>(context, std::move(builder));
    co_return co_await std::move(showing);
}
