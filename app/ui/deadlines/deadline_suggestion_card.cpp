/*
 * Builds a card for one suggested deadline: its date, details, quote and the buttons to remember
 * or change it. The whole card is put together in the constructor from the suggestion, the current
 * time and the busy and error state, and nothing here updates it later. The card stores nothing
 * itself; clicks leave it as the signals rememberRequested and changeRequested for its owner to
 * handle.
 */
#include "ui/deadlines/deadline_suggestion_card.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/deadlines/quote_snippet.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

DeadlineSuggestionCard::DeadlineSuggestionCard(const DeadlineSuggestion &s, const QDateTime &now,
                                               std::optional<QString> reminderHint, bool busy,
                                               std::optional<QString> error, QWidget *parent)
    : QWidget(parent)
{
    // The base of the object names on this card. Suggestion 3 gives suggestion-3 for the card and
    // suggestion-3-remember for its main button.
    const QString base = QStringLiteral("suggestion-") + QString::number(s.number);
    setObjectName(base);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(this, "card");
    const AppLocalizations *found = AppLocalizations::maybeOf(parent);
    // Declared outside the if because l may refer to this object until the constructor ends.
    // English is used when the parent offers no localizations.
    std::unique_ptr<AppLocalizations> fallback;
    if (!found)
        fallback = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations &l = found ? *found : *fallback;
    const bool appointment = s.kind == DeadlineKind::appointment;
    const bool past = suggestionIsPast(s, now);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
    column->setSpacing(OvraSpace::s);
    column->addWidget(kit::label(appointment ? l.appointmentFound() : l.suggestionFound(),
                                 OvraType::labelMedium(), OvraColors::muted, this));
    QLabel *date =
        kit::label(suggestionDateLabel(l, s, now), OvraType::headlineSmall(), OvraColors::ink, this);
    date->setObjectName(base + QStringLiteral("-date"));
    column->addWidget(date);
    if (const std::optional<QString> detail = suggestionDetailLabel(l, s, now))
        column->addWidget(kit::label(*detail, OvraType::bodyMedium(), OvraColors::ink, this));
    // A suggestion without a date asks for one here and gets no change button further down.
    if (!s.date)
        column->addWidget(
            kit::label(l.suggestionChooseDate(), OvraType::bodyMedium(), OvraColors::muted, this));
    // A past date is only pointed out. The suggestion can still be remembered, but through an
    // outlined button instead of a filled one.
    if (past) {
        auto *note = new QWidget(this);
        note->setObjectName(base + QStringLiteral("-past"));
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(OvraSpace::s);
        row->addWidget(deadlineIconLabel(DeadlineIcon::clock, OvraColors::amberInk, 18, note), 0,
                       Qt::AlignTop);
        row->addWidget(kit::label(l.suggestionPast(), OvraType::bodyMedium(), OvraColors::amberInk, note), 1);
        column->addWidget(note);
    }
    column->addWidget(new QuoteSnippet(s.quote, this));

    const QString rememberText = appointment ? l.appointmentRemember() : l.suggestionRemember();
    QPushButton *rememberButton = past ? kit::outlinedButton(busy ? QString() : rememberText, this)
                                       : kit::filledButton(busy ? QString() : rememberText, this);
    rememberButton->setObjectName(base + QStringLiteral("-remember"));
    rememberButton->setEnabled(!busy);
    // The text was left empty above to make room for the ring, so the accessible name says that
    // the button is loading.
    if (busy) {
        rememberButton->setAccessibleName(l.loading());
        auto *ringLayout = new QHBoxLayout(rememberButton);
        ringLayout->setContentsMargins(0, 0, 0, 0);
        ringLayout->addWidget(new ProgressRing(l.loading(), 20, rememberButton), 0, Qt::AlignCenter);
    }
    connect(rememberButton, &QPushButton::clicked, this, &DeadlineSuggestionCard::rememberRequested);
    column->addWidget(rememberButton);
    // The hint arrives as finished text; without one the line is left out.
    if (reminderHint) {
        QLabel *hint = kit::label(*reminderHint, OvraType::bodySmall(), OvraColors::muted, this);
        hint->setObjectName(base + QStringLiteral("-hint"));
        column->addWidget(hint);
    }
    // Changing makes sense only when there is a date, and while busy the button stays visible but
    // disabled.
    if (s.date) {
        QPushButton *changeButton = kit::outlinedButton(l.suggestionChange(), this);
        changeButton->setObjectName(base + QStringLiteral("-change"));
        changeButton->setEnabled(!busy);
        connect(changeButton, &QPushButton::clicked, this, &DeadlineSuggestionCard::changeRequested);
        column->addWidget(changeButton);
    }
    if (error) {
        QLabel *errorLabel = liveErrorLabel(this);
        errorLabel->setObjectName(base + QStringLiteral("-error"));
        column->addWidget(errorLabel);
        setLiveText(errorLabel, error);
    }
}

// Reads the name set in the constructor, so giving the card another object name would also change
// this result, while its children keep the old base.
QString DeadlineSuggestionCard::identifierBase() const
{
    return objectName();
}
