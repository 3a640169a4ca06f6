#include "platform/secure_store/keychain_secure_store.h"

#include "platform/secure_store/chunked_secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename Job>
std::unique_ptr<Job, LaterDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<Job, LaterDeleter> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for it to finish. The job starts from the event loop, so the
// connection made by co_await is in place before it can finish.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service(std::move(service)) { }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    co_await runJob(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw SecureStoreError("secure store: read failed: " + job->errorString().toStdString());
    }
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError("secure store: write failed: " + job->errorString().toStdString());
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError("secure store: remove failed: " + job->errorString().toStdString());
}

std::unique_ptr<SecureStore> makeSystemSecureStore()
{
    return std::make_unique<ChunkedSecureStore>(
        std::make_unique<KeychainSecureStore>(QStringLiteral("Vorlind")));
}

} // namespace platform
