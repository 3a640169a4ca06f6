#include "services/backend/supabase_backend.h"
#include "services/backend/supabase_export.h"

#include <QDateTime>

using nlohmann::json;
using platform::supabase::StorageError;

namespace {

// The export's view of the backend: tables and buckets of the hosted service, each step checked
// against the session the export began in.
class BackendExportSource final : public account_export::ExportSource
{
public:
    BackendExportSource(platform::supabase::Client *client, std::function<void()> check,
                        QString userId, std::optional<QString> email)
        : client(client), check(std::move(check)), user(std::move(userId)),
          address(std::move(email))
    {
    }

    QString userId() const override { return user; }
    std::optional<QString> email() const override { return address; }
    void checkSession() override { check(); }
    qint64 now() const override { return QDateTime::currentSecsSinceEpoch(); }

    QCoro::Task<json> readPage(QString table, QString columns, QString orderColumn, qint64 offset,
                               qint64 limit) override
    {
        std::exception_ptr failure;
        try {
            check();
            json rows = co_await client->from(table)
                            .select(columns)
                            .order(orderColumn, false, false)
                            .offset(offset)
                            .limit(limit)
                            .get();
            check();
            co_return rows;
        } catch (...) {
            failure = std::current_exception();
        }
        check(); // a session that ended meanwhile is the reason, whatever the server answered
        rethrowAsApiFailure(failure);
    }

    QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path,
                                                    qint64 maxBytes) override
    {
        std::exception_ptr failure;
        std::optional<QByteArray> bytes;
        try {
            check();
            try {
                bytes = co_await client->storage().download(bucket, path, std::nullopt, maxBytes);
            } catch (const platform::supabase::ResponseTooLargeError &) {
                throw ApiFailure(QString(api_codes::exportTooLarge), 0);
            } catch (const StorageError &error) {
                // A missing object counts as none; every other refusal fails the export.
                if (error.statusText() != QLatin1String("404") &&
                    error.statusText() != QLatin1String("400"))
                    throw;
            }
            check();
            co_return bytes;
        } catch (...) {
            failure = std::current_exception();
        }
        check(); // a session that ended meanwhile is the reason, whatever the server answered
        rethrowAsApiFailure(failure);
    }

private:
    platform::supabase::Client *client;
    std::function<void()> check;
    QString user;
    std::optional<QString> address;
};

QCoro::AsyncGenerator<ExportPart>
guardedParts(std::function<std::shared_ptr<account_export::ExportSource>()> open)
{
    std::exception_ptr failure;
    try {
        const std::shared_ptr<account_export::ExportSource> source = open();
        QCoro::AsyncGenerator<ExportPart> parts = account_export::exportParts(source);
        auto it = co_await parts.begin();
        while (it != parts.end()) {
            co_yield *it;
            co_await ++it;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowAsApiFailure(failure);
}

} // namespace

QCoro::Task<QByteArray> SupabaseBackend::exportAccount()
{
    return signedIn(std::nullopt, &SupabaseBackend::exportAccountInSession);
}

QCoro::Task<QByteArray> SupabaseBackend::exportAccountInSession(Session session)
{
    std::function<void()> check = [session] { session.check(); };
    const std::optional<QString> email = client->auth().currentUser()->email;
    const auto source = std::make_shared<BackendExportSource>(client, std::move(check),
                                                              session.pair.userId, email);
    QByteArray archive = co_await account_export::exportSingleArchive(source);
    co_return archive;
}

QCoro::AsyncGenerator<ExportPart> SupabaseBackend::exportAccountParts()
{
    // Nothing runs until the stream is listened to; the session is resolved then.
    QPointer<SupabaseBackend> self(this);
    std::function<std::shared_ptr<account_export::ExportSource>()> open =
        [self]() -> std::shared_ptr<account_export::ExportSource> {
        if (!self)
            throw ApiFailure::unauthorized(401);
        const SessionPair pair = self->resolve(std::nullopt);
        std::function<void()> check = [self, pair] { SupabaseBackend::check(self, pair); };
        const std::optional<QString> email = self->client->auth().currentUser()->email;
        return std::make_shared<BackendExportSource>(self->client, std::move(check), pair.userId,
                                                     email);
    };
    return guardedParts(std::move(open));
}
