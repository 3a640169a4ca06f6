#include "ui/kit/launch.h"

#include "l10n/app_localizations.h"
#include "services/client_error_reporter.h"
#include "ui/kit/message_host.h"

#include <QPointer>
#include <QWidget>

namespace kit {

ErrorReport unexpectedErrors(QWidget *where, ErrorReport report)
{
    return [shown = QPointer<QWidget>(where), report = std::move(report)](std::exception_ptr error) {
        error = reportable(std::move(error));
        if (!error)
            return; // the work ended with its owner: nothing to tell
        // Reported first: showing the text cannot lose the error.
        reportUnexpected(error, report);
        if (!shown)
            return;
        if (const AppLocalizations *texts = AppLocalizations::maybeOf(shown))
            showMessage(shown, texts->genericError());
    };
}

void reportUnexpected(std::exception_ptr error, const ErrorReport &report)
{
    error = reportable(std::move(error));
    if (!error)
        return; // the work ended with its owner: nothing to tell
    if (report)
        report(std::move(error));
    else
        ErrorHooks::uncaughtError(ErrorDetails{std::move(error), QString(), QString()});
}

void launch(QWidget *where, QCoro::Task<void> task, ErrorReport report)
{
    startInBackground(std::move(task), unexpectedErrors(where, std::move(report)));
}

} // namespace kit
