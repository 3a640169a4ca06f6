#pragma once

#include "models/deadline_kind.h"

#include <QString>

class AppLocalizations;

// The shown name of a deadline kind ("Pay", "Deadline to object", ...).
QString deadlineKindLabel(const AppLocalizations &l10n, DeadlineKind kind);

// What to say when a deadline was deleted meanwhile: an appointment or a deadline "no longer exists".
QString deadlineGoneText(const AppLocalizations &l10n, DeadlineKind kind);
