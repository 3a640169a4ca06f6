#include "profile_photo_controller.h"

#include "app_controller.h"
#include "platform/async/background_task.h"
#include "services/backend/failure_code.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/preferences.h"

#include <QPointer>

namespace {

ProfilePhotoBackend *photoBackend(AppController &app)
{
    if (!isCodeSignInBackend(app.backend()))
        return nullptr;
    return dynamic_cast<ProfilePhotoBackend *>(&app.backend());
}

} // namespace

ProfilePhotoController::ProfilePhotoController(AppController &app, Normalize normalize, QObject *parent)
    : QObject(parent), m_app(app), m_cache(app.preferences()), m_normalize(std::move(normalize))
{
    if (!m_normalize)
        m_normalize = [](QByteArray bytes) { return normalizeProfilePhotoInBackground(std::move(bytes)); };
    m_listening = m_app.whenChanged(AppController::Change::session | AppController::Change::account, this,
                                   [this] { onApp(); });
    onApp();
}

ProfilePhotoController::~ProfilePhotoController()
{
    dispose();
}

QString ProfilePhotoController::initials() const
{
    if (m_app.isDemo() || !m_app.user())
        return {};
    return profileInitials(m_app.user()->email);
}

ProfilePhotoSource &ProfilePhotoController::source()
{
    if (!m_source)
        m_source = std::make_shared<FileDialogPhotoSource>(nullptr);
    return *m_source;
}

void ProfilePhotoController::setSource(std::shared_ptr<ProfilePhotoSource> source)
{
    m_source = std::move(source);
}

void ProfilePhotoController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    disconnect(m_listening);
}

void ProfilePhotoController::notify()
{
    if (!m_disposed)
        emit changed();
}

void ProfilePhotoController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    notify();
}

// Cache clean-up never stops what it follows.
void ProfilePhotoController::forget(const std::function<void()> &cacheStep) const
{
    try {
        cacheStep();
    } catch (...) {
    }
}

// A failure of a step that a change of user overtook is no news for the person now signed in.
ProfilePhotoResult ProfilePhotoController::failedUnlessOvertaken(const QPointer<ProfilePhotoController> &self,
                                                                 int generation, const QString &code)
{
    if (!self || !current(generation))
        return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    setBusy(false);
    return ProfilePhotoResult{ProfilePhotoOutcome::failed, code};
}

void ProfilePhotoController::onApp()
{
    if (m_disposed)
        return;
    const std::optional<QString> userId =
        m_app.user() ? std::optional<QString>(m_app.user()->id) : std::nullopt;
    const bool demo = m_app.isDemo();
    const bool ready = m_app.initialized() && !m_app.busy();
    if (m_seen && userId == m_lastUserId && demo == m_lastDemo && ready == m_lastReady)
        return;
    const bool justReady = m_seen && ready && !m_lastReady;
    m_seen = true;
    m_lastUserId = userId;
    m_lastDemo = demo;
    m_lastReady = ready;

    if (justReady && !userId)
        forget([this] { m_cache.removeOthers(std::nullopt); });

    const std::optional<QString> target = demo ? std::nullopt : userId;
    if (target == m_userId)
        return;
    const std::optional<QString> old = m_userId;
    ++m_generation;
    m_userId = target;
    m_busy = false;
    if (old) {
        m_photo.reset();
        m_stamp.reset();
        notify();
        forget([this, old] { m_cache.remove(*old); });
    }
    if (target)
        startInBackground(attach(*target, m_generation), m_app.errorReporter());
}

QCoro::Task<void> ProfilePhotoController::attach(QString userId, int generation)
{
    QPointer<ProfilePhotoController> self(this);
    const int changes = m_changes;
    auto stillCurrent = [&] { return self && current(generation) && m_changes == changes; };

    forget([&] { m_cache.removeOthers(userId); });
    std::optional<CachedProfilePhoto> cached;
    try {
        cached = m_cache.read(userId);
    } catch (...) {
        cached.reset();
    }
    if (!stillCurrent())
        co_return;
    m_photo = cached ? std::optional<QByteArray>(cached->bytes) : std::nullopt;
    m_stamp = cached ? std::optional<QString>(cached->stamp) : std::nullopt;
    notify();

    ProfilePhotoBackend *backend = photoBackend(m_app);
    if (!backend)
        co_return;
    const std::optional<QString> session = m_app.sessionId();
    std::optional<QString> stamp;
    try {
        QCoro::Task<std::optional<QString>> asking = backend->profilePhotoStamp(session);
        stamp = co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    if (!stillCurrent())
        co_return;
    if (!stamp) {
        m_photo.reset();
        m_stamp.reset();
        notify();
        forget([&] { m_cache.remove(userId); });
        co_return;
    }
    if (!stamp->isEmpty() && cached && cached->stamp == *stamp)
        co_return;

    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> loading = backend->loadProfilePhoto(session);
        bytes = co_await std::move(loading);
    } catch (...) {
        co_return;
    }
    if (!stillCurrent())
        co_return;
    m_photo = bytes;
    m_stamp = stamp;
    notify();
    forget([&] { m_cache.write(userId, *stamp, bytes); });
}

QCoro::Task<ProfilePhotoResult> ProfilePhotoController::save(QByteArray bytes)
{
    if (m_busy)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    ProfilePhotoBackend *backend = photoBackend(m_app);
    if (!m_userId || !backend || m_disposed)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::failed, QStringLiteral("unauthorized")};

    QPointer<ProfilePhotoController> self(this);
    const int generation = m_generation;
    const QString userId = *m_userId;
    const std::optional<QString> session = m_app.sessionId();
    setBusy(true);

    std::optional<QByteArray> normalised;
    try {
        QCoro::Task<std::optional<QByteArray>> work = m_normalize(std::move(bytes));
        normalised = co_await std::move(work);
    } catch (...) {
        normalised.reset();
    }
    if (!self)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    if (!normalised) {
        if (current(generation))
            setBusy(false);
        co_return ProfilePhotoResult{ProfilePhotoOutcome::unreadable};
    }
    if (!current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    if (m_app.sessionId() != session) {
        setBusy(false);
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    }

    QCoro::Task<std::optional<QString>> uploading = failureCodeOf(
        [backend, photo = *normalised, session] { return backend->saveProfilePhoto(photo, session); });
    if (const std::optional<QString> code = co_await std::move(uploading))
        co_return failedUnlessOvertaken(self, generation, *code);
    if (!self || !current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};

    ++m_changes;
    m_photo = *normalised;
    notify();

    QString newStamp;
    try {
        QCoro::Task<std::optional<QString>> asking = backend->profilePhotoStamp(session);
        newStamp = (co_await std::move(asking)).value_or(QString());
    } catch (...) {
        newStamp.clear();
    }
    if (!self)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::saved};
    // The same stamp as before cannot tell this photo from the old one: download it next time.
    if (m_stamp && newStamp == *m_stamp)
        newStamp.clear();
    m_stamp = newStamp;
    if (current(generation)) {
        const QByteArray photo = *normalised;
        forget([&] { m_cache.write(userId, newStamp, photo); });
        setBusy(false);
    }
    co_return ProfilePhotoResult{ProfilePhotoOutcome::saved};
}

QCoro::Task<ProfilePhotoResult> ProfilePhotoController::remove()
{
    if (m_busy)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    ProfilePhotoBackend *backend = photoBackend(m_app);
    if (!m_userId || !backend || m_disposed)
        co_return ProfilePhotoResult{ProfilePhotoOutcome::failed, QStringLiteral("unauthorized")};

    QPointer<ProfilePhotoController> self(this);
    const int generation = m_generation;
    const QString userId = *m_userId;
    setBusy(true);
    QCoro::Task<std::optional<QString>> deleting = failureCodeOf(
        [backend, session = m_app.sessionId()] { return backend->deleteProfilePhoto(session); });
    if (const std::optional<QString> code = co_await std::move(deleting))
        co_return failedUnlessOvertaken(self, generation, *code);
    if (!self || !current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    ++m_changes;
    m_photo.reset();
    notify();
    forget([&] { m_cache.remove(userId); });
    if (current(generation))
        setBusy(false);
    co_return ProfilePhotoResult{ProfilePhotoOutcome::removed};
}
