#pragma once

#include <QString>

#include <array>
#include <optional>

// The kind of a deadline, in this fixed order. Each kind has a storage key used in JSON and in
// the deadline table.
enum class DeadlineKind { payment, objection, submitDocuments, appointment, reply, other };

inline constexpr std::array<DeadlineKind, 6> allDeadlineKinds{DeadlineKind::payment,
                                                              DeadlineKind::objection,
                                                              DeadlineKind::submitDocuments,
                                                              DeadlineKind::appointment,
                                                              DeadlineKind::reply,
                                                              DeadlineKind::other};

QString deadlineKindKey(DeadlineKind kind);
// The kind whose storage key is key, or none.
std::optional<DeadlineKind> deadlineKindFromKey(const QString &key);
