#pragma once

#include "services/deadlines/deadline_suggestions.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// One suggestion of the deadline finder with its date, passage and buttons.
class DeadlineSuggestionCard : public QWidget
{
    Q_OBJECT
public:
    DeadlineSuggestionCard(const DeadlineSuggestion &suggestion, const QDateTime &now,
                           std::function<void()> remember, std::function<void()> change,
                           std::optional<QString> reminderHint, bool busy, std::optional<QString> error,
                           QWidget *parent = nullptr);

    QString identifierBase() const;
};
