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
                           std::optional<QString> reminderHint, bool busy, std::optional<QString> error,
                           QWidget *parent = nullptr);

    QString identifierBase() const;

signals:
    void rememberRequested();
    // Change the date before saving (a suggestion with a date only).
    void changeRequested();
};
