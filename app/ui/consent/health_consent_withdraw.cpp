#include "ui/consent/health_consent_withdraw.h"

#include "l10n/app_localizations.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/launch.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/widgets.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class WithdrawDialog : public QDialog
{
public:
    WithdrawDialog(QWidget *parent, std::function<QCoro::Task<void>()> onExport)
        : QDialog(parent), onExport(std::move(onExport))
    {
        identified(QStringLiteral("withdraw-e1-dialog"), this);
        const AppLocalizations *l = AppLocalizations::maybeOf(parent);

        auto *content = new QWidget;
        auto *contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 0, 0);
        contentColumn->setSpacing(8);
        contentColumn->addWidget(kit::label(l ? l->healthConsentWithdrawBody() : QString(),
                                            OvraType::bodyMedium(), OvraColors::ink));
        exportButton = identified(QStringLiteral("withdraw-e1-export"),
                                  kit::outlinedButton(l ? l->exportAccount() : QString()));
        exportButton->setIcon(QIcon(QStringLiteral(":/assets/icons/download.svg")));
        exportButton->setIconSize(QSize(18, 18));
        ring = new ProgressRing(l ? l->loading() : QString(), 18, exportButton);
        ring->hide();
        contentColumn->addWidget(exportButton, 0, Qt::AlignLeading);
        QHBoxLayout *actions =
            frameConfirmDialog(this, parent, l ? l->healthConsentWithdrawTitle() : QString(), content);
        auto *cancel = identified(QStringLiteral("withdraw-e1-cancel"),
                                  kit::textButton(l ? l->cancel() : QString(), this));
        continueButton = identified(QStringLiteral("withdraw-e1-continue"),
                                    kit::textButton(l ? l->healthConsentWithdrawContinue() : QString(), this));
        actions->addWidget(cancel);
        actions->addWidget(continueButton);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);
        connect(exportButton, &QPushButton::clicked, this, [this] { kit::launch(this, runExport()); });
        render();
    }

    bool exporting() const { return isExporting; }

private:
    void render()
    {
        exportButton->setEnabled(!isExporting);
        // The ring stands in for the download icon while the export runs.
        exportButton->setIcon(isExporting ? QIcon() : QIcon(QStringLiteral(":/assets/icons/download.svg")));
        ring->setVisible(isExporting);
        if (isExporting)
            ring->move(14, (exportButton->height() - 18) / 2);
        continueButton->setEnabled(!isExporting);
        kit::setTextColor(continueButton, isExporting ? OvraColors::disabledInk : OvraColors::danger);
    }

    QCoro::Task<void> runExport()
    {
        if (isExporting)
            co_return;
        QPointer<WithdrawDialog> self(this);
        isExporting = true;
        render();
        std::exception_ptr failure;
        try {
            co_await onExport();
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) {
            isExporting = false;
            render();
        }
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
    if (!context)
        co_return false;
    QPointer<WithdrawDialog> dialog = new WithdrawDialog(context->window(), std::move(onExport));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<int> result = co_await awaitDialog(dialog);
    co_return result && *result == QDialog::Accepted;
}
