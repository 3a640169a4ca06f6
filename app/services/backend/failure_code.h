#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Runs step and awaits it: the code of the ApiFailure it throws, otherCode for any other error
// (which also goes to the uncaught-error hook), none when it went through. For the actions whose failure the person reads as a message.
QCoro::Task<std::optional<QString>> failureCodeOf(std::function<QCoro::Task<void>()> step,
                                                  QString otherCode = QStringLiteral("generic_error"));
