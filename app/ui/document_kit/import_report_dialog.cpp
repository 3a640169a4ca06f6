/*
 * Builds the summary of an import batch and shows it as an awaitable task. The constructor lays
 * everything out once from its arguments: title, intro, a name and a reason for each failed file,
 * an optional note and a close button in the frame's action row. showImportReport creates the
 * dialog on the window of its context widget and suspends until awaitDialog completes.
 */
#include "ui/document_kit/import_report_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/document_kit/document_dialog_frame.h"
#include "ui/document_kit/library_rules.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ImportReportDialog::ImportReportDialog(const AppLocalizations &l, int imported, int total,
                                       const CaptureRejections &failed, const std::optional<QString> &note,
                                       const std::function<QString(const QString &)> &reasonText,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("import-report"));
    QHBoxLayout *actions = nullptr;
    // The frame hands back the action row through actions, so the close button can be added only
    // after this call. With 3 of 5 files imported the title takes both counts; with 0 imported it
    // has a wording of its own.
    QVBoxLayout *column =
        documentDialogFrame(this, imported > 0 ? l.importReportTitle(imported, total) : l.importReportNone(),
                            &actions);
    column->addWidget(kit::label(l.importReportFailedIntro(), OvraType::bodyLarge()));
    for (int i = 0; i < failed.size(); ++i) {
        // At most two lines, the second cut with an ellipsis.
        auto *name = new ElidedLabel(isolated(failed[i].name), 2);
        OvraType::bodyLarge().applyTo(name);
        // The row index is part of the identifier, so two failed files with the same name stay
        // distinct: the second row is import-report-name-1.
        column->addWidget(identified(QStringLiteral("import-report-name-%1").arg(i), name));
        // The callback runs here, once per failed file, and is not kept. An empty std::function
        // would throw as soon as failed has an entry.
        QLabel *reason = kit::label(reasonText(failed[i].code), OvraType::bodyMedium(), OvraColors::muted);
        column->addWidget(identified(QStringLiteral("import-report-reason-%1").arg(i), reason));
    }
    if (note)
        column->addWidget(identified(QStringLiteral("import-report-note"), kit::label(*note)));
    column->addStretch();
    auto *close = identified(QStringLiteral("import-report-close"), kit::filledButton(l.close()));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
}

void ImportReportDialog::setVisible(bool visible)
{
    // Fits the size only on the change from hidden to shown, and before the base call, so the
    // dialog appears at its fitted size and a repeated setVisible(true) does not resize it.
    if (visible && !isVisible())
        kit::fitDialogToText(this);
    QDialog::setVisible(visible);
}

// The list, note and callback come by value so that the coroutine frame owns them; context is read
// only before the await.
QCoro::Task<void> showImportReport(QWidget *context, int imported, CaptureRejections failed,
                                   std::optional<QString> note,
                                   std::function<QString(const QString &)> reasonText, int total)
{
    auto *dialog = new ImportReportDialog(AppLocalizations::of(context), imported, total, failed, note,
                                          reasonText, context->window());
    // The dialog deletes itself once closed, so the pointer must not be used after the await.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await awaitDialog(dialog);
}
