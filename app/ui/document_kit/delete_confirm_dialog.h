#pragma once

#include "services/backend/backend_results.h"
#include "services/capture/capture_service.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

// The confirmation before a document is deleted. True when the user confirmed and the deletion
// ran; false when declined or when context went away meanwhile. A deletion the server completes
// later is reported in a snack bar for 8 seconds. Errors of action reach the caller.
QCoro::Task<bool> confirmAndDeleteDocument(QWidget *context,
                                           std::function<QCoro::Task<DeletionResult>()> action,
                                           std::optional<DuplicateSide> target = std::nullopt);

// The delete confirmation itself ("document-delete-dialog").
class DeleteConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    DeleteConfirmDialog(const std::optional<DuplicateSide> &target, QWidget *parent);
};
