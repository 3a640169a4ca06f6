#pragma once

#include "platform/async/background_task.h"
#include "platform/diagnostics/throw_site.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The one failure of the offline draft store. code is one of "invalid_owner", "invalid_file",
// "file_too_large", "storage_full", "storage_unavailable" (the file system failed),
// "secure_store_unavailable" (the system's secure store failed: no keyring), "draft_unreadable".
class DraftStoreException : public std::exception, public ThrowSite, public ExpectedFailure
{
public:
    explicit DraftStoreException(QString code);

    const QString &code() const { return failureCode; }
    // "DraftStoreException(<code>)"
    const char *what() const noexcept override { return text.constData(); }

private:
    QString failureCode;
    QByteArray text;
};
