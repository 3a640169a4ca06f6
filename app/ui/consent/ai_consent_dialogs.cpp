/*
 * Puts the AI consent on screen: a short dialog that asks, a sheet with the full text, and the
 * widget-side ensureAiConsent that ties the question to the consent logic. That function wraps
 * askAiConsent, the screen and its language in a prompt, awaits the outcome and shows a failure in
 * the message bar. The dialogs record nothing themselves; the question only answers yes or no.
 * Since a screen can close during a wait, it is held through a QPointer and checked before each
 * use afterwards.
 */
#include "ui/consent/ai_consent_dialogs.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/consent/ai_consent.h"
#include "ui/consent/ai_consent_short.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/localized_view.h"
#include "ui/kit/message_host.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/reading_area.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "Turn on AI in Vorlind?" with the short text, Cancel and "I agree" (accepts).
class AiConsentDialog : public LocalizedWidget<QDialog>
{
    Q_OBJECT
public:
    explicit AiConsentDialog(QWidget *parent = nullptr);

protected:
    void retext() override;

private:
    void refresh();
    QLabel *title;
    QPushButton *cancel;
    QPushButton *turnOn;
};

// The full consent text in headed paragraphs (one paragraph when a translation does not split
// into the usual nine sentences).
class AiConsentLongSheet : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit AiConsentLongSheet(QWidget *parent = nullptr);

protected:
    // Written anew in the language chosen while it is open.
    void retext() override;
    // The text is what the person came to read: its scrolling area takes the keys and the focus.
    void showEvent(QShowEvent *event) override;

private:
    void fill(const AppLocalizations *l);
    // Set once the sheet's scrolling area has been found, so that showing the widget again does
    // not pull the focus back to the text.
    bool readingSet = false;
};

// ---- AiConsentDialog

AiConsentDialog::AiConsentDialog(QWidget *parent) : LocalizedWidget(parent)
{
    retextAlsoOn(RetextOn::scope);
    identified(QStringLiteral("ai-consent-dialog"), this);
    setModal(true);
    // A dialog is a window of its own: it takes the direction of the screen that opens it.
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetInset, 24, OvraSpace::sheetInset, 16);
    column->setSpacing(16);
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    column->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the area, so long text wraps and scrolls only downwards.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget hands it to the scroll area, which then deletes
    // it.
    auto *content = new AiConsentShort(true);
    scroll->setWidget(content);
    kit::transparentScroll(scroll);
    // The stretch gives spare height to the text; the buttons sit outside the scrolling area and
    // stay visible however long the text is.
    column->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel = identified(QStringLiteral("ai-consent-cancel"), kit::textButton(QString(), this));
    turnOn = identified(QStringLiteral("ai-consent-turn-on"), kit::filledButton(QString(), this));
    actions->addWidget(cancel);
    actions->addWidget(turnOn);
    column->addLayout(actions);
    // Only accept leads to a yes. Cancel and the Escape key both reject, which askAiConsent
    // reports as false.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(turnOn, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(440);
    setMaximumWidth(560);
    refresh();
}

void AiConsentDialog::refresh()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // Without texts in scope the labels keep what they had, which is empty text right after
    // construction.
    if (!l)
        return;
    title->setText(l->aiConsentTitle());
    setWindowTitle(l->aiConsentTitle());
    cancel->setText(l->cancel());
    turnOn->setText(l->aiConsentTurnOn());
}

void AiConsentDialog::retext()
{
    refresh();
}

// ---- AiConsentLongSheet

AiConsentLongSheet::AiConsentLongSheet(QWidget *parent) : LocalizedWidget(parent)
{
    identified(QStringLiteral("ai-consent-long"), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
    column->setSpacing(0);
    // The layout has to be installed before this call, as fill fetches it through layout() and
    // casts it without a check.
    fill(AppLocalizations::maybeOf(parent));
}

void AiConsentLongSheet::retext()
{
    fill(AppLocalizations::maybeOf(this));
}

void AiConsentLongSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (readingSet)
        return;
    // Climbs from the parent until it meets a sheet that has a scrolling area. If there is none
    // yet, readingSet stays false and the next show event tries again.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<OvraSheet *>(w); sheet && sheet->scrollArea()) {
            readingSet = true;
            // The area is also the context object of the timer below, so the delayed focus call is
            // dropped if the area is destroyed first.
            QScrollArea *area = sheet->scrollArea();
            kit::readByKeyboard(area);
            // After the sheet has taken the focus as it opens.
            QTimer::singleShot(0, area, [area] { area->setFocus(Qt::OtherFocusReason); });
            break;
        }
    }
}

void AiConsentLongSheet::fill(const AppLocalizations *l)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Written anew as a whole: the number of paragraphs differs between languages.
    while (QLayoutItem *item = column->takeAt(0)) {
        // takeAt gives up ownership of the item but does not delete its widget, so both are
        // deleted here. For a spacing item widget() is null, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    // Checked after the clearing: without texts the sheet is left empty and does not keep the
    // former language.
    if (!l)
        return;
    column->addWidget(kit::heading(l->aiConsentLongTitle(), OvraType::titleLarge(), OvraColors::ink, this));
    const QStringList paragraphs = aiConsentParagraphs(l->aiConsentBody());
    const QStringList headings{l->aiConsentHeadWhere(), l->aiConsentHeadHowLong(), l->aiConsentHeadKnow(),
                               l->aiConsentHeadChoice()};
    // Nine sentences give five paragraphs: the first four get a heading each and the fifth stands
    // without one. Any other number of sentences gives a single paragraph, and a heading about one
    // topic would not suit the whole text.
    const bool headed = paragraphs.size() == 5;
    for (int i = 0; i < paragraphs.size(); ++i) {
        column->addSpacing(16);
        if (headed && i < headings.size()) {
            OvraTextStyle style = OvraType::bodyMedium();
            style.family = OvraType::headingFamily;
            style.weight = QFont::Black;
            QLabel *heading = kit::heading(headings.at(i), style, OvraColors::ink, this);
            // The names count from 1, so the heading and the paragraph of the same step share a
            // number.
            heading->setObjectName(QStringLiteral("ai-consent-long-head-%1").arg(i + 1));
            column->addWidget(heading);
            column->addSpacing(4);
        }
        QLabel *text = kit::label(paragraphs.at(i), OvraType::bodyMedium(), OvraColors::ink, this);
        text->setObjectName(QStringLiteral("ai-consent-long-paragraph-%1").arg(i + 1));
        column->addWidget(text);
    }
}

} // namespace

// ---- functions

QCoro::Task<bool> askAiConsent(QWidget *context)
{
    // The caller passes a QPointer's content, which is null once the screen has closed; that
    // counts as not agreed.
    if (!context)
        co_return false;
    // The dialog deletes itself when it closes, so it is held through a QPointer and the answer is
    // taken from what awaitDialog returns, not from the dialog.
    QPointer<AiConsentDialog> dialog = new AiConsentDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<int> result = co_await awaitDialog(dialog);
    // An empty result, with no answer at all, counts as no, just like a rejected dialog.
    co_return result &&*result == QDialog::Accepted;
}

QCoro::Task<void> showAiConsentLong(QWidget *context)
{
    if (!context)
        co_return;
    // The first function builds the sheet's content and the second its close button, both with the
    // sheet as parent.
    QCoro::Task<QVariant> showing = showOvraSheetResult(
        context, [](OvraSheet &sheet) -> QWidget * { return new AiConsentLongSheet(&sheet); },
        [](OvraSheet &sheet) -> QWidget * {
            QPushButton *closeButton =
                identified(QStringLiteral("ai-consent-long-close"), kit::outlinedButton(QString(), &sheet));
            // The button is made without text and gets it here, again on each change of language.
            // The QPointer covers a button that is deleted before the sheet.
            LocalizationScope::follow(&sheet, [button = QPointer<QPushButton>(closeButton)](
                                                  const AppLocalizations &l) {
                if (button)
                    button->setText(l.close());
            });
            closeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // With the sheet as the receiver, the connection ends when the sheet is destroyed, so
            // the captured reference is not used after that.
            QObject::connect(closeButton, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(); });
            return closeButton;
        });
    co_await std::move(showing);
}

QCoro::Task<bool> ensureAiConsent(QWidget *context, AppController &app)
{
    const QPointer<QWidget> screen(context);
    AiConsentPrompt prompt;
    prompt.ask = [screen]() { return askAiConsent(screen.data()); };
    prompt.screen = context;
    // Called only after the person has agreed, so the language recorded is the one shown at that
    // moment; without texts it is the application's locale. app is held by reference and must
    // outlive the task.
    prompt.localeName = [screen, &app] {
        const AppLocalizations *l = screen ? AppLocalizations::maybeOf(screen) : nullptr;
        return l ? l->localeName() : app.locale();
    };
    QCoro::Task<AiConsentOutcome> check = ensureAiConsent(app, std::move(prompt));
    const AiConsentOutcome outcome = co_await std::move(check);
    // A failed server step is said on the screen while it is there.
    if (outcome.failure && screen) {
        const AppLocalizations *l = AppLocalizations::maybeOf(screen);
        // Without texts in scope the bare error code is shown, so the failure does not pass in
        // silence.
        showMessage(screen, l ? errorMessage(*l, *outcome.failure) : *outcome.failure);
    }
    co_return outcome.given;
}

#include "ai_consent_dialogs.moc"
