/*
 * Asks whether to go on with the withdrawal and lets the person run an export from inside the
 * dialog first. confirmHealthConsentWithdraw opens the dialog and waits for its result, while the
 * export runs without closing it. During the export isExporting is set, and render carries that
 * flag over to the buttons and the ring.
 */
#include "ui/consent/health_consent_withdraw.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Keeps onExport for as long as the dialog lives, so the export can be started again after it has
// ended, but one run at a time.
class WithdrawDialog : public QDialog
{
public:
    WithdrawDialog(QWidget *parent, std::function<QCoro::Task<void>()> onExport)
        : QDialog(parent), onExport(std::move(onExport))
    {
        identified(QStringLiteral("withdraw-e1-dialog"), this);
        auto *content = new QWidget;
        auto *contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 0, 0);
        contentColumn->setSpacing(8);
        QLabel *body = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink);
        contentColumn->addWidget(body);
        exportButton = identified(QStringLiteral("withdraw-e1-export"), kit::outlinedButton(QString()));
        exportButton->setIcon(kit::icon(KitIcon::download, OvraColors::ink, 18));
        exportButton->setIconSize(QSize(18, 18));
        // The ring is a child of the button and in no layout, so it lies over the button and
        // render has to place it.
        ring = new ProgressRing(QString(), 18, exportButton);
        ring->hide();
        contentColumn->addWidget(exportButton, 0, Qt::AlignLeading);
        QHBoxLayout *actions = frameConfirmDialog(this, parent, QString(), content);
        auto *cancel = identified(QStringLiteral("withdraw-e1-cancel"), kit::textButton(QString(), this));
        continueButton =
            identified(QStringLiteral("withdraw-e1-continue"), kit::dangerTextButton(QString(), this));
        actions->addWidget(cancel);
        actions->addWidget(continueButton);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);
        connect(exportButton, &QPushButton::clicked, this, [this] { kit::launch(this, runExport()); });
        QLabel *heading = frameHeading(this);
        LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
            setWindowTitle(l.healthConsentWithdrawTitle());
            heading->setText(l.healthConsentWithdrawTitle());
            body->setText(l.healthConsentWithdrawBody());
            exportButton->setText(l.exportAccount());
            ring->setLabel(l.loading());
            cancel->setText(l.cancel());
            continueButton->setText(l.healthConsentWithdrawContinue());
        });
        render();
    }

    bool exporting() const { return isExporting; }

private:
    void render()
    {
        exportButton->setEnabled(!isExporting);
        // The ring stands in for the download icon while the export runs.
        exportButton->setIcon(isExporting ? QIcon() : kit::icon(KitIcon::download, OvraColors::ink, 18));
        ring->setVisible(isExporting);
        // Placed by hand at the left edge and centred in height: in a button 48 high the top is
        // (48 - 18) / 2 = 15. The height is read anew at each start, since it can change with the
        // layout.
        if (isExporting)
            ring->move(14, (exportButton->height() - 18) / 2);
        // A danger text button: red, and pale red while the export keeps it disabled.
        continueButton->setEnabled(!isExporting);
    }

    QCoro::Task<void> runExport()
    {
        if (isExporting)
            co_return;
        isExporting = true;
        render();
        // The failure is kept until the buttons work again and only then thrown on to kit::launch.
        // A failed export thus leaves a dialog in which the person can retry, continue or cancel.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> exporting = forOwner(this, onExport());
            co_await std::move(exporting);
        } catch (const OwnerGone &) {
            // The dialog is gone, so the lines below must not run: they write isExporting and call
            // its widgets.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        isExporting = false;
        render();
        if (failure)
            std::rethrow_exception(failure);
    }

    std::function<QCoro::Task<void>()> onExport;
    QPushButton *exportButton;
    ProgressRing *ring;
    QPushButton *continueButton;
    bool isExporting = false;
};

} // namespace

QCoro::Task<bool> confirmHealthConsentWithdraw(QWidget *context, std::function<QCoro::Task<void>()> onExport)
{
    // Without a widget there is no window to ask over, and no question asked means no consent to
    // the deletion.
    if (!context)
        co_return false;
    QPointer<WithdrawDialog> dialog = new WithdrawDialog(context->window(), std::move(onExport));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the dialog in any way other than Continue, or losing it without a result, gives
    // false.
    const std::optional<int> result = co_await awaitDialog(dialog);
    co_return result &&*result == QDialog::Accepted;
}
