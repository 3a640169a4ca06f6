#include "platform/secure_store/keychain_secure_store.h"

#include "platform/secure_store/chunked_secure_store.h"
#include "platform/diagnostics/logging.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <atomic>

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

// The person is told only that a service is unavailable; the program's output says once what
// is missing, or a machine without a keyring would look like a failing server.
void reportUnavailable(const QKeychain::Job &job)
{
    static std::atomic_bool reported = false;
    if (reported.exchange(true))
        return;
#if defined(Q_OS_WIN)
    const char *needed = "the Windows Credential Manager";
#elif defined(Q_OS_MACOS)
    const char *needed = "the login keychain";
#else
    const char *needed = "a Secret Service on the session bus (a keyring such as gnome-keyring, unlocked)";
#endif
    qCWarning(platformLog,
              "Vorlind: the system's secure store failed (%s). The sign-in is not kept and no document "
              "can be added: the program needs %s.",
              qUtf8Printable(job.errorString()), needed);
}

[[noreturn]] void fail(const QKeychain::Job &job, const char *what)
{
    reportUnavailable(job);
    throw SecureStoreError(std::string("secure store: ") + what
                           + " failed: " + job.errorString().toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service(std::move(service)) {}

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
        fail(*job, "read");
    }
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job, "write");
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, "remove");
}

std::unique_ptr<SecureStore> makeSystemSecureStore()
{
    return std::make_unique<ChunkedSecureStore>(
        std::make_unique<KeychainSecureStore>(QStringLiteral("Vorlind")));
}

} // namespace platform
