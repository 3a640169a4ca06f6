#pragma once

#include "models/document.h"
#include "services/backend/backend_results.h"
#include "services/capture/capture_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>

#include <functional>
#include <optional>

class AppLocalizations;
class QLabel;
class QPushButton;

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

// The summary after a batch of files ("import-report").
class ImportReportDialog : public QDialog
{
    Q_OBJECT
public:
    ImportReportDialog(const AppLocalizations &l, int imported, int total, const CaptureRejections &failed,
                       const std::optional<QString> &note,
                       const std::function<QString(const QString &)> &reasonText, QWidget *parent);
    void setVisible(bool visible) override;
};

QCoro::Task<void> showImportReport(QWidget *context, int imported, CaptureRejections failed,
                                   std::optional<QString> note,
                                   std::function<QString(const QString &)> reasonText, int total);

// The card while new documents are being read ("reading-card").
class ReadingCard : public QFrame
{
    Q_OBJECT
public:
    explicit ReadingCard(QWidget *parent = nullptr);
    void setCount(const AppLocalizations &l, int count);

private:
    QLabel *title = nullptr;
    QLabel *saved = nullptr;
    QLabel *reading = nullptr;
    QLabel *filing = nullptr;
    QLabel *body = nullptr;
    QLabel *more = nullptr;
    QWidget *ring = nullptr;
};

// The card for a document the server could not read ("unreadable-card").
class UnreadableCard : public QFrame
{
    Q_OBJECT
public:
    explicit UnreadableCard(QWidget *parent = nullptr);
    void setDocument(const AppLocalizations &l, const OvraDocument &document, bool retryEnabled);

signals:
    void retryRequested();
    void closeRequested();

private:
    QLabel *title = nullptr;
    QLabel *body = nullptr;
    QPushButton *retry = nullptr;
    QWidget *closeButton = nullptr;
};

// A white card with a thin border and rounded corners: the theme's "card" surface.
void styleCard(QFrame *frame);
