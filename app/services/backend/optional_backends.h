#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "models/new_deadline.h"
#include "services/backend/backend_results.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <memory>
#include <optional>

// Features that only the e-mail code backend offers. A caller tests for an interface with
// dynamic_cast on the backend object; without it the feature is absent (no code sign-in, no
// counts, no duplicates, no stored deadlines, no profile photo, export in one piece, no consent
// records). Failures are ApiFailure, as in VorlindBackend.

class PasswordlessBackend
{
public:
    virtual ~PasswordlessBackend();
    // The identifier of a session the client still holds, or none.
    virtual QCoro::Task<std::optional<QString>> restoreSession() = 0;
    virtual QCoro::Task<void> requestSignInCode(QString email, QString locale) = 0;
    virtual QCoro::Task<SignInResult> verifySignInCode(QString code, QString email, QString languageCode) = 0;
    virtual QCoro::Task<void> requestReauthCode(std::optional<QString> sessionToken) = 0;
};

class CategoryCountBackend
{
public:
    virtual ~CategoryCountBackend();
    virtual QCoro::Task<CategoryCounts> categoryCounts(std::optional<QString> sessionToken) = 0;
};

class DuplicateBackend
{
public:
    virtual ~DuplicateBackend();
    // The pair the document belongs to, or none.
    virtual QCoro::Task<std::optional<DuplicatePair>> duplicatePair(OvraDocument document,
                                                                    std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<void> keepDuplicate(QString documentId, std::optional<QString> sessionToken) = 0;
};

class DeadlineBackend
{
public:
    virtual ~DeadlineBackend();
    virtual QCoro::Task<QList<Deadline>> listDeadlines(std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<Deadline> createDeadline(NewDeadline deadline,
                                                 std::optional<QString> sessionToken) = 0;
    // Writes only what update sets; with nothing set it reads the row.
    virtual QCoro::Task<Deadline> updateDeadline(QString deadlineId, std::optional<QString> sessionToken,
                                                 DeadlineUpdate update) = 0;
    virtual QCoro::Task<void> deleteDeadline(QString deadlineId, std::optional<QString> sessionToken) = 0;
};

class ProfilePhotoBackend
{
public:
    virtual ~ProfilePhotoBackend();
    virtual QCoro::Task<QByteArray> loadProfilePhoto(std::optional<QString> sessionToken) = 0;
    // The change stamp of the stored photo, or none when there is no photo.
    virtual QCoro::Task<std::optional<QString>> profilePhotoStamp(std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<void> saveProfilePhoto(QByteArray jpegBytes, std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<void> deleteProfilePhoto(std::optional<QString> sessionToken) = 0;
};

class PartedExportBackend
{
public:
    virtual ~PartedExportBackend();
    // The account export as one or more archives; a failure ends the stream with ApiFailure.
    virtual QCoro::AsyncGenerator<ExportPart> exportAccountParts() = 0;
};

class ConsentBackend
{
public:
    virtual ~ConsentBackend();
    // kind: "terms", "health" or "ai"; another kind, or an empty version or locale, is an
    // ArgumentError ("unbekannte Einwilligung", "fehlt im Nachweis").
    virtual QCoro::Task<void> recordConsent(QString kind, QString locale, std::optional<QString> sessionToken,
                                            QString version) = 0;
    virtual QCoro::Task<void> withdrawConsent(QString kind, std::optional<QString> sessionToken) = 0;
    virtual QCoro::Task<ConsentSnapshot> freshConsents(std::optional<QString> sessionToken) = 0;
};

// Keeps, on this device, what the server knows of an upload in progress (an opaque record), per
// user and idempotency key, so that a send after a restart resumes it instead of starting over.
// Failures are std::exception; a record that cannot be read counts as none.
class UploadStateKeeper
{
public:
    virtual ~UploadStateKeeper();
    virtual QCoro::Task<std::optional<QByteArray>> read(QString userId, QString key) = 0;
    virtual QCoro::Task<void> write(QString userId, QString key, QByteArray record) = 0;
    virtual QCoro::Task<void> remove(QString userId, QString key) = 0;
};

// A backend whose uploads keep a state between their steps.
class ResumableUploadBackend
{
public:
    virtual ~ResumableUploadBackend();
    virtual void keepUploadStatesIn(std::shared_ptr<UploadStateKeeper> keeper) = 0;
};
