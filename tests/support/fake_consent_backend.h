#pragma once

#include "support/fake_backend.h"

#include <QList>
#include <QString>

// The code backend with consent records, as the hosted backend keeps them: an "ai" record sets
// the account's AI consent version, a withdrawal clears it. freshConsents answers what the
// server holds now (serverAi when set, else the account's version). Scriptable like the other
// operations ("recordConsent", "withdrawConsent", "freshConsents").
class FakeConsentCodeBackend : public FakeCodeBackend
{
public:
    using FakeCodeBackend::FakeCodeBackend;

    struct Record
    {
        QString kind;
        QString locale;
        QString version;
    };
    QList<Record> records;
    // What the server holds when it differs from the cached account (a withdrawal elsewhere).
    std::optional<std::optional<QString>> serverAi;

    QCoro::Task<void> recordConsent(QString kind, QString locale, std::optional<QString> sessionToken,
                                    QString version) override;
    QCoro::Task<void> withdrawConsent(QString kind, std::optional<QString> sessionToken) override;
    QCoro::Task<ConsentSnapshot> freshConsents(std::optional<QString> sessionToken) override;

protected:
    bool knowsOperation(const QString &operation) const override;
};
