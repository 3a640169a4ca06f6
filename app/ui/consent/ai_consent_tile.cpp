/*
 * Turns a clickable row into a switch for the AI consent: it withdraws a consent the account has
 * and asks for one it lacks. A left click or a key press launches activate, which picks turnOff or
 * turnOn from the session's current user. Both set isBusy during the change, turn an ApiFailure
 * into its code and end in settle. They don't write the title themselves: render reads it from the
 * session when the session signals a change, when the tile is shown and on retext.
 */
#include "ui/consent/ai_consent_tile.h"
#include "platform/async/for_owner.h"
#include "ui/kit/keyboard.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "ui/consent/ai_consent.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/chevron.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// "Turn off AI" with what it means, Cancel and "Turn off" (accepts).
class AiConsentOffDialog : public QDialog
{
public:
    // The labels and buttons start empty and get their words in the callback below. It captures
    // the pointers by value, because the constructor's locals are gone when a later language
    // change runs it.
    explicit AiConsentOffDialog(QWidget *parent) : QDialog(parent)
    {
        identified(QStringLiteral("ai-consent-off-dialog"), this);
        QLabel *body = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink);
        QHBoxLayout *actions = frameConfirmDialog(this, parent, QString(), body);
        auto *cancel = identified(QStringLiteral("ai-consent-off-cancel"), kit::textButton(QString(), this));
        auto *confirm =
            identified(QStringLiteral("ai-consent-off-confirm"), kit::filledButton(QString(), this));
        actions->addWidget(cancel);
        actions->addWidget(confirm);
        QLabel *heading = frameHeading(this);
        LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
            setWindowTitle(l.aiConsentOffEntry());
            heading->setText(l.aiConsentOffEntry());
            body->setText(l.aiConsentOffBody());
            cancel->setText(l.cancel());
            confirm->setText(l.aiConsentOffAction());
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

AiConsentTile::AiConsentTile(AppController &app, QWidget *leading, QMargins padding, QWidget *parent)
    : LocalizedWidget(parent), controller(app)
{
    retextAlsoOn(RetextOn::directionAndScope);
    identified(QStringLiteral("account-ai-off"), this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rowWidget = new QWidget(this);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(padding);
    row->setSpacing(16);
    // The leading widget is optional. setParent hands it to the row, which then deletes it along
    // with its other children.
    if (leading) {
        leading->setParent(rowWidget);
        row->addWidget(leading);
    }
    titleLabel = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, rowWidget);
    row->addWidget(titleLabel, 1);
    chevron = kit::chevron(OvraColors::muted, 24, rowWidget);
    row->addWidget(chevron);
    outer->addWidget(rowWidget);
    // Shown where consents are kept, outside the sample workspace; its text follows the record.
    for (const auto signal : {&AccountSession::demoChanged, &AccountSession::accountChanged})
        connect(&controller.session(), signal, this, [this] { render(); });
    render();
}

void AiConsentTile::render()
{
    // Nothing to switch where nothing is recorded.
    const bool shown = recordsConsents(controller);
    // Only the inner row is hidden, not the tile, and without a focus policy the Tab key doesn't
    // stop at a tile that shows nothing. This comes before the look-up of the localizations, so it
    // holds even while there are no words for the title.
    rowWidget->setVisible(shown);
    setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    const QString title = hasAiConsent(controller.session().user()) ? l->aiConsentOffEntry()
                                                                    : l->aiConsentOnEntry();
    titleLabel->setText(title);
    setAccessibleName(title);
}

QCoro::Task<void> AiConsentTile::activate()
{
    // activate is public, so it tests for itself that consents are recorded and doesn't count on
    // the row being hidden. While a change is marked busy, a further click or key press ends here.
    if (isBusy || !recordsConsents(controller))
        co_return;
    if (hasAiConsent(controller.session().user()))
        co_await turnOff();
    else
        co_await turnOn();
}

namespace {

// The controller's own work, which goes on to its end when the tile goes meanwhile.
QCoro::Task<void> withdrawAiConsent(AppController &app)
{
    // The order matters: the account is read again only after the withdrawal, so the session gets
    // the state without the consent. If the withdrawal throws, the refresh is skipped and the
    // error goes to turnOff. The function works on app alone and touches nothing of the tile.
    QCoro::Task<void> withdrawing = app.session().withdrawConsent(QString::fromLatin1(aiConsentKind));
    co_await std::move(withdrawing);
    co_await app.session().refreshAccount();
}

} // namespace

QCoro::Task<void> AiConsentTile::turnOn()
{
    if (isBusy)
        co_return;
    // The controller outlives the tile, which may go while the dialog is open (a reset).
    AppController &app = controller;
    // Set before the first wait, so that a second activation while the consent dialog is open
    // returns at once.
    isBusy = true;
    std::optional<QString> failureCode;
    try {
        // OwnerGone isn't caught below, so it ends the coroutine before settle could touch a tile
        // that no longer exists.
        QCoro::Task<bool> ensuring = forOwner(this, ensureAiConsent(this, app));
        co_await std::move(ensuring);
        // The answer of ensureAiConsent isn't looked at. The account is read again after a yes and
        // after a no, and the title follows what the session then holds.
        QCoro::Task<bool> refreshing = forOwner(this, app.session().refreshAccount());
        co_await std::move(refreshing);
    } catch (const ApiFailure &failure) {
        failureCode = failure.code();
    }
    settle(failureCode);
}

void AiConsentTile::settle(const std::optional<QString> &failureCode)
{
    // No code means the change went through and nothing is said. isBusy is cleared either way, so
    // the row can be used again after a failure.
    if (failureCode) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            showMessage(this, errorMessage(*l, *failureCode));
    }
    isBusy = false;
}

QCoro::Task<bool> AiConsentTile::confirmTurnOff()
{
    // The dialog is a child of the window, not of the tile, so it isn't deleted together with the
    // tile.
    QPointer<AiConsentOffDialog> dialog = new AiConsentOffDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty result counts as a no, just like Cancel: only Accepted leads to the withdrawal.
    const std::optional<int> result = co_await awaitDialog(dialog);
    co_return result &&*result == QDialog::Accepted;
}

QCoro::Task<void> AiConsentTile::turnOff()
{
    if (isBusy || !controller.session().keepsConsents())
        co_return;
    QCoro::Task<bool> confirming = forOwner(this, confirmTurnOff());
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed)
        co_return;
    AppController &app = controller; // outlives the tile
    isBusy = true;
    std::optional<QString> failureCode;
    try {
        QCoro::Task<void> withdrawing = forOwner(this, withdrawAiConsent(app));
        co_await std::move(withdrawing);
    } catch (const ApiFailure &failure) {
        failureCode = failure.code();
    }
    settle(failureCode);
}

void AiConsentTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // test of the position lets a person drag off the row to change their mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        kit::launch(this, activate(), controller.errorReporter());
    QWidget::mouseReleaseEvent(event);
}

void AiConsentTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // A held key switches once: its repeats would switch the consent back and forth.
        if (!event->isAutoRepeat())
            kit::launch(this, activate(), controller.errorReporter());
        // Repeats are accepted too, though they do nothing, so that they don't travel on to a
        // parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AiConsentTile::paintEvent(QPaintEvent *)
{
    // The labels and the chevron paint themselves as child widgets; the tile adds only the ring
    // for keyboard users.
    if (!kit::hasKeyboardFocus(this))
        return;
    QPainter painter(this);
    kit::paintFocusRing(painter, QRectF(rect()), OvraRadius::small);
}

void AiConsentTile::showEvent(QShowEvent *event)
{
    // The render in the constructor may have run before the tile stood inside a window with
    // localizations, so showing it fills in the title.
    QWidget::showEvent(event);
    render();
}

void AiConsentTile::retext()
{
    render();
}
