/*
 * Maps a deadline kind to localized text, either its display name or the notice for an entry that
 * is gone.
 */
#include "services/deadlines/deadline_kind_label.h"

#include "l10n/app_localizations.h"

QString deadlineKindLabel(const AppLocalizations &l10n, DeadlineKind kind)
{
    switch (kind) {
    case DeadlineKind::payment:
        return l10n.deadlineKindPayment();
    case DeadlineKind::objection:
        return l10n.deadlineKindObjection();
    case DeadlineKind::submitDocuments:
        return l10n.deadlineKindSubmitDocuments();
    case DeadlineKind::appointment:
        return l10n.deadlineKindAppointment();
    case DeadlineKind::reply:
        return l10n.deadlineKindReply();
    case DeadlineKind::other:
        return l10n.deadlineKindOther();
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new kind has no case.
    return l10n.deadlineKindOther();
}

QString deadlineGoneText(const AppLocalizations &l10n, DeadlineKind kind)
{
    return kind == DeadlineKind::appointment ? l10n.appointmentGone() : l10n.deadlineGone();
}
