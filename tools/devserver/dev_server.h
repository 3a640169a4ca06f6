#pragma once

#include "support/stand_in/stand_in_server.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>

namespace devserver {

class DevStore;

struct DevServerOptions
{
    QString dataDirectory; // state.sqlite, objects/ and tls/ live here
    quint16 port = 0; // 0: any free port
    QString publishableKey = QStringLiteral("vorlind-dev-publishable-key");
    int stepMs = 1500; // each of the steps "processing" and reading takes this long
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

// The development server: the stand-in's interfaces with state kept in SQLite and files, and the
// server side of the hosted service: accounts made at sign-up, the tables' own rules, the remote
// procedures and server functions, and documents read and filed a few seconds after upload.
class DevServer : public QObject
{
    Q_OBJECT
public:
    explicit DevServer(DevServerOptions options, QObject *parent = nullptr);
    ~DevServer() override;

    QUrl url() const { return http->url(); }
    QString publishableKey() const { return http->publishableKey(); }
    QString caFile() const;
    QString databaseFile() const;
    QString objectDirectory() const;
    stand_in::StandInServer &server() { return *http; }
    int readingCount() const { return int(reading.size()); }

signals:
    // mayCreateUser false: asked for an existing account only, as before its deletion.
    void codeSent(const QString &email, const QString &code, bool mayCreateUser);
    void logLine(const QString &line);

private:
    void setUpRules();
    void setUpFunctions();
    // A refusal of a REST request before it reaches the tables: unknown table, column or type.
    std::optional<stand_in::Reply> screen(const stand_in::RecordedRequest &request) const;
    void afterChange(const stand_in::RecordedRequest &request);
    void persist(const QStringList &sections);

    nlohmann::json *ownDocument(const QString &documentId, const QString &userId);
    stand_in::Reply uploadStart(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply uploadComplete(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply search(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply documentDelete(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply explain(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply accountDelete(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply giveAiConsent(const stand_in::RecordedRequest &request, const QString &userId);
    stand_in::Reply withdrawAiConsent(const stand_in::RecordedRequest &request, const QString &userId);
    void removeDocument(const QString &documentId, const QString &userId);
    void startReading(const QString &documentId);
    void finishReading(const QString &documentId);

    DevServerOptions options;
    std::unique_ptr<DevStore> store;
    std::unique_ptr<stand_in::StandInServer> http;
    QSet<QString> reading; // documents in "processing"
};

// The fixed explanation: this server explains nothing, and says so.
nlohmann::json honestExplanation(const QString &locale);

} // namespace devserver
