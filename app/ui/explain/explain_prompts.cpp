/*
 * Decides whether an explanation may start and where its button floats. confirmExplain() reads the
 * session's mode and takes one of two paths: the local confirmation dialog, or the check for AI
 * consent. Both are awaited, so the asking widget can disappear meanwhile; a QPointer to it is
 * kept across the wait. The button's position is plain arithmetic on the sizes the caller fills
 * in.
 */
#include "ui/explain/explain_prompts.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Asks before a local explanation; accepts only through "Explain".
class ExplainDialog : public QDialog
{
public:
    explicit ExplainDialog(QWidget *parent) : QDialog(parent)
    {
        identified(QStringLiteral("explain-dialog"), this);
        // Without localizations the texts stay empty, but the dialog and its two buttons still
        // work.
        const AppLocalizations *l = AppLocalizations::maybeOf(parent);
        auto *content = new QWidget;
        auto *contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 0, 0);
        contentColumn->setSpacing(0);
        contentColumn->addWidget(
            identified(QStringLiteral("explain-consent-text"),
                       kit::label(l ? l->explainBody() + QStringLiteral("\n\n") + l->localExplanationPrivacy()
                                    : QString(),
                                  OvraType::bodyMedium(), OvraColors::ink)));
        contentColumn->addWidget(identified(QStringLiteral("explain-ai-notice"),
                                            new NoticeFootnote(l ? l->aiDisclaimer() : QString(), 16)));
        QHBoxLayout *actions = frameConfirmDialog(this, parent, l ? l->explain() : QString(), content);
        auto *cancel =
            identified(QStringLiteral("explain-cancel"), kit::textButton(l ? l->cancel() : QString(), this));
        auto *confirm = identified(QStringLiteral("document-explain-confirm"),
                                   kit::filledButton(l ? l->explain() : QString(), this));
        actions->addWidget(cancel);
        actions->addWidget(confirm);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// ---- confirmExplain

QCoro::Task<bool> askLocalExplanation(QWidget *context)
{
    if (!context)
        co_return false;
    // The dialog deletes itself on closing, so it is held through a QPointer, which turns null
    // then instead of dangling.
    QPointer<ExplainDialog> dialog = new ExplainDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<int> result = co_await awaitDialog(dialog);
    // No result counts as a refusal, just like Rejected.
    co_return result &&*result == QDialog::Accepted;
}

QCoro::Task<bool> confirmExplain(QWidget *context, AppController &app)
{
    const QPointer<QWidget> screen(context);
    if (app.session().localExplanationProcessing())
        co_return co_await askLocalExplanation(screen);
    const bool consented = co_await ensureAiConsent(screen, app);
    // Consent given after the screen has gone is no permission to start, as nothing is left to
    // show the explanation on.
    co_return consented &&screen;
}

// ---- ExplainButtonLocation

QPointF ExplainButtonLocation::offset() const
{
    // Half of the free width lies on each side: a scaffold of 400 and a button of 52 give x = 174.
    const double x = (scaffoldWidth - buttonSize.width()) / 2;
    double y = contentBottom + 36 - 2 - buttonSize.height();
    // With contentBottom 600 and a button of 52, y is 582 without a bar. A bar of 48 gives 600 -
    // 48 - 52 - 16 = 484, which leaves 16 px between the button and the bar. For any positive bar
    // height this second value is the smaller one.
    if (messageBarHeight > 0)
        y = std::min(y, contentBottom - messageBarHeight - buttonSize.height() - 16);
    return QPointF(x, y);
}
