#include "ui/workspace/pending_screens.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_kind_label.h"
#include "ui/text_helpers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace workspace_pending {

DeadlineEnv DeadlineEnv::of(AppController &controller)
{
    DeadlineEnv env;
    env.controller = &controller.deadlines();
    env.remember = &controller.deadlineRemember();
    env.dismissed = &controller.dismissedSuggestions();
    env.remindersSupported = false;
    env.clock = [] { return QDateTime::currentDateTime(); };
    return env;
}

DeadlineLineView::DeadlineLineView(std::function<void(const Deadline &)> onOpen,
                                   std::function<void()> onDeadlines, QWidget *parent)
    : QWidget(parent), openDeadline(std::move(onOpen)), openDeadlines(std::move(onDeadlines))
{
    setObjectName(QStringLiteral("deadline-line"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    text = new QLabel(this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    setVisible(false);
}

void DeadlineLineView::setLine(const AppLocalizations &l, const DeadlineLine &line, const QDateTime &now)
{
    current = line;
    setVisible(line.state != DeadlineLineState::hidden);
    if (!line.deadline)
        return;
    const QString title = line.state == DeadlineLineState::overdue ? l.deadlinesOverdue()
                          : line.state == DeadlineLineState::nextAppointment ? l.deadlineLineNextAppointment()
                                                                              : l.deadlineLineNext();
    text->setText(title + QStringLiteral("\n") + line.deadline->label);
}

DeadlineOverview::DeadlineOverview(DeadlineEnv, std::function<void(const Deadline &)>, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deadline-overview"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("…"), this));
    layout->addStretch();
}

DeadlineSuggestionCard::DeadlineSuggestionCard(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                                               std::function<void()> onRemember, std::function<void()> onChange,
                                               std::optional<QString> hint, bool busy,
                                               std::optional<QString> error, QWidget *parent)
    : QWidget(parent)
{
    const QString base = QStringLiteral("suggestion-%1").arg(suggestion.number);
    setObjectName(base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(suggestion.kind == DeadlineKind::appointment ? l.appointmentFound()
                                                                            : l.suggestionFound(),
                               this);
    layout->addWidget(heading);
    auto *date = new QLabel(suggestion.date ? QLocale().toString(*suggestion.date, QLocale::LongFormat)
                                            : deadlineKindLabel(l, suggestion.kind),
                            this);
    date->setObjectName(base + QStringLiteral("-date"));
    layout->addWidget(date);
    auto *quote = new QLabel(suggestion.quote, this);
    quote->setTextFormat(Qt::PlainText);
    quote->setWordWrap(true);
    layout->addWidget(quote);
    auto *save = new QPushButton(l.suggestionRemember(), this);
    save->setObjectName(base + QStringLiteral("-remember"));
    save->setEnabled(!busy);
    connect(save, &QPushButton::clicked, this, [onRemember] { onRemember(); });
    layout->addWidget(save);
    if (suggestion.date) {
        auto *change = new QPushButton(l.suggestionChange(), this);
        change->setObjectName(base + QStringLiteral("-change"));
        change->setProperty("buttonStyle", QStringLiteral("outlined"));
        change->setEnabled(!busy);
        connect(change, &QPushButton::clicked, this, [onChange] { onChange(); });
        layout->addWidget(change);
    }
    if (hint) {
        auto *hintLabel = new QLabel(*hint, this);
        hintLabel->setObjectName(base + QStringLiteral("-hint"));
        hintLabel->setWordWrap(true);
        layout->addWidget(hintLabel);
    }
    if (error) {
        auto *errorLabel = new QLabel(*error, this);
        errorLabel->setWordWrap(true);
        errorLabel->setStyleSheet(QStringLiteral("color: #A32D36"));
        layout->addWidget(errorLabel);
    }
}

std::optional<QString> reminderHintFor(const AppLocalizations &l, const DeadlineEnv &env,
                                       std::optional<QDate> date)
{
    if (!date)
        return std::nullopt;
    return l.deadlinesWebHint();
}

QString rememberedMessage(const AppLocalizations &l, RememberOutcome, QDate due, const QDateTime &)
{
    return l.suggestionRemembered() + QStringLiteral(" · ") + QLocale().toString(due, QLocale::ShortFormat);
}

QCoro::Task<bool> showDeadlineSheetWithActions(QWidget *, DeadlineDraft, DeadlineEnv, std::function<void()>)
{
    co_return false;
}

QCoro::Task<bool> showDemoSheet(QWidget *)
{
    co_return false;
}

} // namespace workspace_pending
