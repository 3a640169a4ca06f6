#include "services/backend/supabase_backend.h"

#include "platform/async/background_task.h"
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
    BackendExportSource(platform::supabase::Client *client, std::function<void()> check, QString userId,
                        std::optional<QString> email)
        : client(client), check(std::move(check)), user(std::move(userId)), address(std::move(email))
    {
    }

    QString userId() const override { return user; }
    std::optional<QString> email() const override { return address; }
    void checkSession() override { check(); }
    qint64 now() const override { return QDateTime::currentSecsSinceEpoch(); }

    QCoro::Task<json> readPage(QString table, QString columns, QString orderColumn, qint64 offset,
                               qint64 limit) override
    {
        return guarded(readPageUnguarded(std::move(table), std::move(columns), std::move(orderColumn), offset,
                                         limit),
                       failures());
    }

    QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path, qint64 maxBytes) override
    {
        return guarded(downloadUnguarded(std::move(bucket), std::move(path), maxBytes), failures());
    }

private:
    // Whatever escapes a step becomes ApiFailure; a session that ended meanwhile is the reason,
    // whatever the server answered.
    std::function<void(std::exception_ptr)> failures() const
    {
        return [check = check](std::exception_ptr error) {
            check();
            rethrowAsApiFailure(std::move(error));
        };
    }

    QCoro::Task<json> readPageUnguarded(QString table, QString columns, QString orderColumn, qint64 offset,
                                        qint64 limit)
    {
        check();
        json rows = co_await client->from(table)
                        .select(columns)
                        .order(orderColumn, false, false)
                        .offset(offset)
                        .limit(limit)
                        .get();
        check();
        co_return rows;
    }

    QCoro::Task<std::optional<QByteArray>> downloadUnguarded(QString bucket, QString path, qint64 maxBytes)
    {
        check();
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await client->storage().download(bucket, path, std::nullopt, maxBytes);
        } catch (const platform::supabase::ResponseTooLargeError &) {
            throw ApiFailure(QString(api_codes::exportTooLarge), 0);
        } catch (const StorageError &error) {
            // A missing object counts as none; every other refusal fails the export.
            if (error.statusText() != QLatin1String("404") && error.statusText() != QLatin1String("400"))
                throw;
        }
        check();
        co_return bytes;
    }

    platform::supabase::Client *client;
    std::function<void()> check;
    QString user;
    std::optional<QString> address;
};

} // namespace

std::function<void()> SupabaseBackend::sessionCheck(SessionPair pair)
{
    // The export's steps wait in the export, not here: its check is told when this backend went.
    return [self = QPointer<SupabaseBackend>(this), pair] {
        if (!self)
            throw OwnerGone();
        self->checkSession(pair);
    };
}

QCoro::Task<QByteArray> SupabaseBackend::exportAccount()
{
    return signedIn(std::nullopt, &SupabaseBackend::exportAccountInSession);
}

QCoro::Task<QByteArray> SupabaseBackend::exportAccountInSession(Session session)
{
    std::function<void()> check = sessionCheck(session.pair);
    const std::optional<QString> email = client->auth().currentUser()->email;
    const auto source =
        std::make_shared<BackendExportSource>(client, std::move(check), session.pair.userId, email);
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
            throw OwnerGone(); // gone before the stream was listened to: no refused session
        const SessionPair pair = self->resolve(std::nullopt);
        std::function<void()> check = self->sessionCheck(pair);
        const std::optional<QString> email = self->client->auth().currentUser()->email;
        return std::make_shared<BackendExportSource>(self->client, std::move(check), pair.userId, email);
    };
    return guardedStream<ExportPart>([open] { return account_export::exportParts(open()); }, apiFailures());
}
