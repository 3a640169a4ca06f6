#pragma once

#include "support/fake_consent_backend.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QHash>
#include <QList>
#include <QString>

// The code backend with the account screen's extras of the hosted backend: one profile photo
// per user with a change stamp, and the export in parts. Scriptable like the other operations:
// "loadProfilePhoto", "profilePhotoStamp", "saveProfilePhoto", "deleteProfilePhoto", and
// "exportPart" once before each part of exportParts is handed out.
class FakeAccountBackend : public FakeConsentCodeBackend,
                           public ProfilePhotoBackend,
                           public PartedExportBackend
{
public:
    using FakeConsentCodeBackend::FakeConsentCodeBackend;

    struct Photo
    {
        QByteArray bytes;
        QString stamp;
    };
    QHash<QString, Photo> photos; // user id -> photo
    int stampCounter = 0;
    // The export as the server cuts it.
    QList<ExportPart> exportParts;
    // Parts handed out so far by exportAccountParts.
    int partsHandedOut = 0;

    QCoro::Task<QByteArray> loadProfilePhoto(std::optional<QString> sessionToken) override;
    QCoro::Task<std::optional<QString>> profilePhotoStamp(std::optional<QString> sessionToken) override;
    QCoro::Task<void> saveProfilePhoto(QByteArray jpegBytes, std::optional<QString> sessionToken) override;
    QCoro::Task<void> deleteProfilePhoto(std::optional<QString> sessionToken) override;
    QCoro::AsyncGenerator<ExportPart> exportAccountParts() override;

    // Parts of the given count, each a small archive-like payload named as the server names them.
    static QList<ExportPart> partsOf(int count);

protected:
    bool knowsOperation(const QString &operation) const override;
};
