#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class AppController;

// The sign-in screen's actions. They take the controller, not the screen: the consent records
// after a sign-in go on when the root has already replaced the screen.

// Awaits the task; an ApiFailure passes on, any other error becomes "generic_error", status 0.
QCoro::Task<void> guardedSignIn(QCoro::Task<void> action);

// After a sign-in: records the consents the account still lacks (terms, then health) with
// locale, and re-reads the account when one was recorded. Nothing on a backend without consent
// records or without a signed-in user.
QCoro::Task<void> recordMissingConsents(AppController &app, QString locale);

// Starts the sign-in (only once the flag is up); with askConsents, the consent-saving flag is up from the start until the
// consents are recorded, and the remembered AI choice applied. A failed sign-in applies nothing;
// a failed record still applies the AI choice, then passes on.
QCoro::Task<void> signInWithConsents(AppController &app, bool askConsents, QString locale,
                                     std::function<QCoro::Task<void>()> signIn);
