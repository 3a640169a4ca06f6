/*
 * Declares the import summary dialog and the coroutine that shows it, so a caller can await the
 * closing without managing the widget.
 */
#pragma once

#include "services/capture/capture_service.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class AppLocalizations;

// The summary after a batch of files ("import-report").
class ImportReportDialog : public QDialog
{
    Q_OBJECT
public:
    ImportReportDialog(const AppLocalizations &l, int imported, int total, const CaptureRejections &failed,
                       const std::optional<QString> &note,
                       const std::function<QString(const QString &)> &reasonText, QWidget *parent);
    // Overridden because show(), open() and exec() all pass through here, which makes it the one
    // place to fit the size.
    void setVisible(bool visible) override;
};

// total stands last here, while the constructor takes it right after imported; both are int, so a
// swap would compile.
QCoro::Task<void> showImportReport(QWidget *context, int imported, CaptureRejections failed,
                                   std::optional<QString> note,
                                   std::function<QString(const QString &)> reasonText, int total);
