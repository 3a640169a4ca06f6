/*
 * Declares the panel with the export and delete buttons that a DeadlineSheet places under a saved
 * deadline.
 */
#pragma once

#include "models/deadline.h"
#include "services/deadlines/deadline_controller.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class DeadlineSheet;
class QLabel;
class QPushButton;

// Export and deletion under the sheet of a saved deadline.
class DeadlineSheetActions : public LocalizedView
{
    Q_OBJECT
public:
    DeadlineSheetActions(DeadlineSheet &sheet, const Deadline &deadline, DeadlineEnv env,
                         QWidget *parent = nullptr);

private:
    void render() override;
    QCoro::Task<void> exportEvent();
    void remove();

    DeadlineSheet *sheet;
    // A copy from when the panel was made: an export uses these values, not unsaved edits in the
    // form.
    Deadline deadline;
    DeadlineEnv env;
    // Blocks a second export and disables the button while one is running.
    bool exporting = false;
    std::optional<QString> feedback;
    QPushButton *calendarButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QLabel *feedbackLabel = nullptr;
};
