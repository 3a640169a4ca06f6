#pragma once

#include "models/user.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class AppController;

// The health-data consent version that is current now.
inline const QString currentHealthConsentVersion = QStringLiteral("e1-2026-11-26");

// The consent kinds ("terms", then "health") that the signed-in account still lacks; nothing
// without an account.
QStringList missingConsentKinds(const std::optional<OvraUser> &user);

// Whether the build's terms of use can be accepted: a web site and a well-formed customer terms
// version, both as the controller was given them.
bool canAcceptTerms(const AppController &app);

// Records the kinds one after the other in the given order, for the current session and with
// the current version of each; the first failure ends the run and passes on. Nothing on a
// backend without consent records. Answers how many were recorded.
QCoro::Task<int> recordConsents(AppController &app, QString locale, QStringList kinds);
