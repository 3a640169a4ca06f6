#pragma once

#include "platform/async/background_task.h"

#include <QCoroTask>

#include <exception>
#include <functional>

class QWidget;

// Where every task that a screen starts without awaiting it ends. Tasks handle the failures they
// expect themselves; anything else that escapes them is unexpected and must neither vanish nor
// escape into the event loop.
namespace kit {

using ErrorReport = std::function<void(std::exception_ptr)>;

// What becomes of an error nobody handled in an action a person waits for: the generic error
// text in the message host above where (while where exists and has one) and the error handed to
// report; an empty report hands it to the process-wide uncaught-error hook, and so to the error
// reporter. where may be nullptr: then nothing is shown.
ErrorReport unexpectedErrors(QWidget *where, ErrorReport report = {});

// Hands an unexpected error that a task caught and told of itself to report (empty: the
// uncaught-error hook).
void reportUnexpected(std::exception_ptr error, const ErrorReport &report = {});

// Starts task without awaiting it; an error it ends in goes to unexpectedErrors(where, report).
void launch(QWidget *where, QCoro::Task<void> task, ErrorReport report = {});

template<typename T>
void launch(QWidget *where, QCoro::Task<T> task, ErrorReport report = {})
{
    startInBackground(std::move(task), unexpectedErrors(where, std::move(report)));
}

} // namespace kit
