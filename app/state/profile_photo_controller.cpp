/*
 * Keeps one person's photo in step with the session. onApp reduces the session's signals to one
 * user id or none and starts attach for a new one, which publishes the cached photo, compares its
 * stamp with the server's and downloads on a difference. save and remove enter through
 * beginChange, which claims the busy flag and hands over the generation and user id they start
 * with. After a wait, the generation tells these coroutines whether onApp or dispose has overtaken
 * them, and changeCount makes attach give way to a finished save or removal.
 */
#include "profile_photo_controller.h"

#include "app_controller.h"
#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "services/backend/failure_code.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/preferences.h"
#include "state_logging.h"

#include <QPointer>

namespace {

// Null when the backend is not a code sign-in one or does not implement the photo interface.
// attach then stays with the cached photo, and beginChange refuses.
ProfilePhotoBackend *photoBackend(AppController &app)
{
    if (!isCodeSignInBackend(app.backend()))
        return nullptr;
    return dynamic_cast<ProfilePhotoBackend *>(&app.backend());
}

} // namespace

ProfilePhotoController::ProfilePhotoController(AppController &app, Normalize normalize, QObject *parent)
    : QObject(parent), controller(app), cache(app.preferences()), normalizer(std::move(normalize))
{
    if (!normalizer)
        normalizer = [](QByteArray bytes) { return normalizeProfilePhotoInBackground(std::move(bytes)); };
    // Whose photo: the start's end, the sample workspace, who is signed in (with the record).
    for (const auto signal :
         {&AccountSession::startChanged, &AccountSession::demoChanged, &AccountSession::accountChanged})
        connect(&controller.session(), signal, this, &ProfilePhotoController::onApp);
    // The session may already have a user, for whom no further signal need come.
    onApp();
}

ProfilePhotoController::~ProfilePhotoController()
{
    dispose();
}

QString ProfilePhotoController::initials() const
{
    if (controller.session().isDemo() || !controller.session().user())
        return {};
    return profileInitials(controller.session().user()->email);
}

ProfilePhotoSource &ProfilePhotoController::source()
{
    // Created on first use, so setSource with null brings the file dialog back at the next call.
    if (!photoSource)
        photoSource = std::make_shared<FileDialogPhotoSource>(nullptr);
    return *photoSource;
}

void ProfilePhotoController::setSource(std::shared_ptr<ProfilePhotoSource> source)
{
    photoSource = std::move(source);
}

void ProfilePhotoController::dispose()
{
    if (disposed)
        return;
    disposed = true;
    // Work still waiting sees another generation when it resumes and ends without effect.
    ++currentGeneration;
    disconnect(&controller.session(), nullptr, this, nullptr);
}

void ProfilePhotoController::notify()
{
    if (!disposed)
        emit changed();
}

void ProfilePhotoController::setBusy(bool busy)
{
    if (isBusy == busy)
        return;
    isBusy = busy;
    notify();
}

// Cache clean-up never stops what it follows.
void ProfilePhotoController::forget(const std::function<void()> &cacheStep) const
{
    // The step runs before forget returns, which is why callers may capture their locals by
    // reference.
    try {
        cacheStep();
    } catch (...) {
        qCDebug(stateLog) << "the profile photo's cache was not cleaned";
    }
}

// A failure of a step that a change of user overtook is no news for the person now signed in.
ProfilePhotoResult ProfilePhotoController::failedUnlessOvertaken(int generation, const QString &code)
{
    // onApp has already cleared the busy flag for the next user, whose own save may have set it
    // again, so it is left alone here.
    if (!current(generation))
        return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    setBusy(false);
    return ProfilePhotoResult{ProfilePhotoOutcome::failed, code};
}

void ProfilePhotoController::onApp()
{
    if (disposed)
        return;
    const std::optional<QString> userId =
        controller.session().user() ? std::optional<QString>(controller.session().user()->id) : std::nullopt;
    const bool demo = controller.session().isDemo();
    const bool ready = controller.session().initialized() && !controller.session().busy();
    // Several signals can report one change, so only a difference in user, sample workspace or
    // readiness goes on.
    if (seen && userId == lastUserId && demo == lastDemo && ready == lastReady)
        return;
    const bool justReady = seen && ready && !lastReady;
    seen = true;
    lastUserId = userId;
    lastDemo = demo;
    lastReady = ready;

    // Once the session becomes ready with nobody signed in, no cached photo has an owner left. The
    // constructor's call never counts as this moment, because seen is still false then.
    if (justReady && !userId)
        forget([this] { cache.removeOthers(std::nullopt); });

    const std::optional<QString> target = demo ? std::nullopt : userId;
    if (target == photoUserId)
        return;
    const std::optional<QString> old = photoUserId;
    // Advanced before attach gets the number. Going from user A to B at generation 4, B's attach
    // runs with 5 and A's pending steps, holding 4, end.
    ++currentGeneration;
    photoUserId = target;
    isBusy = false;
    // The photo of the person who left goes from memory first, then from the cache, so the views
    // never show it beside the next user.
    if (old) {
        photoBytes.reset();
        photoStamp.reset();
        notify();
        forget([this, old] { cache.remove(*old); });
    }
    if (target)
        startInBackground(attach(*target, currentGeneration), controller.errorReporter());
}

QCoro::Task<void> ProfilePhotoController::attach(QString userId, int generation)
{
    // A save that finishes during the download raises changeCount, say from 0 to 1, and the older
    // bytes arriving afterwards are dropped instead of replacing the new photo.
    const int changes = changeCount;
    auto stillCurrent = [&] { return current(generation) && changeCount == changes; };

    forget([&] { cache.removeOthers(userId); });
    std::optional<CachedProfilePhoto> cached;
    try {
        cached = cache.read(userId);
    } catch (...) {
        qCDebug(stateLog) << "the cached profile photo could not be read";
        cached.reset();
    }
    if (!stillCurrent())
        co_return;
    photoBytes = cached ? std::optional<QByteArray>(cached->bytes) : std::nullopt;
    photoStamp = cached ? std::optional<QString>(cached->stamp) : std::nullopt;
    // Shown before the server is asked; if a later request fails, this cached photo stays.
    notify();

    ProfilePhotoBackend *backend = photoBackend(controller);
    if (!backend)
        co_return;
    const std::optional<QString> session = controller.session().sessionId();
    std::optional<QString> stamp;
    try {
        QCoro::Task<std::optional<QString>> asking = forOwner(this, backend->profilePhotoStamp(session));
        stamp = co_await std::move(asking);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        qCDebug(stateLog) << "the profile photo's stamp was not read";
        co_return;
    }
    if (!stillCurrent())
        co_return;
    // No stamp means the server has no photo, so the cached one goes too. An empty stamp is
    // different: there is a photo, but nothing to compare it by.
    if (!stamp) {
        photoBytes.reset();
        photoStamp.reset();
        notify();
        forget([&] { cache.remove(userId); });
        co_return;
    }
    // Only equal, non-empty stamps spare the download. A cache entry saved with an empty stamp is
    // therefore loaded again at the next attach.
    if (!stamp->isEmpty() && cached && cached->stamp == *stamp)
        co_return;

    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> loading = forOwner(this, backend->loadProfilePhoto(session));
        bytes = co_await std::move(loading);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        qCDebug(stateLog) << "the profile photo was not loaded";
        co_return;
    }
    if (!stillCurrent())
        co_return;
    photoBytes = bytes;
    photoStamp = stamp;
    notify();
    forget([&] { cache.write(userId, *stamp, bytes); });
}

// Whoever receives a ChangeStart holds the busy flag and must clear it on every way out while the
// generation is still current. The user id is copied because photoUserId can change during the
// waits.
std::variant<ProfilePhotoResult, ProfilePhotoController::ChangeStart> ProfilePhotoController::beginChange()
{
    if (isBusy)
        return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    ProfilePhotoBackend *backend = photoBackend(controller);
    if (!photoUserId || !backend || disposed)
        return ProfilePhotoResult{ProfilePhotoOutcome::failed, QStringLiteral("unauthorized")};
    setBusy(true);
    return ChangeStart{backend, currentGeneration, *photoUserId};
}

QCoro::Task<ProfilePhotoResult> ProfilePhotoController::save(QByteArray bytes)
{
    const std::variant<ProfilePhotoResult, ChangeStart> start = beginChange();
    if (const auto *refused = std::get_if<ProfilePhotoResult>(&start))
        co_return *refused;
    ProfilePhotoBackend *backend = std::get<ChangeStart>(start).backend;
    const int generation = std::get<ChangeStart>(start).generation;
    const QString userId = std::get<ChangeStart>(start).userId;
    const std::optional<QString> session = controller.session().sessionId();

    std::optional<QByteArray> normalised;
    try {
        QCoro::Task<std::optional<QByteArray>> work = forOwner(this, normalizer(std::move(bytes)));
        normalised = co_await std::move(work);
    } catch (const OwnerGone &) {
        // Passed on, since the handler below would swallow it and go on using members of a
        // controller that is gone.
        throw;
    } catch (...) {
        // refused below as an unreadable picture
        normalised.reset();
    }
    // Both an empty result and an exception from the normaliser end here, before anything is sent.
    if (!normalised) {
        if (current(generation))
            setBusy(false);
        co_return ProfilePhotoResult{ProfilePhotoOutcome::unreadable};
    }
    if (!current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    // The generation follows the user, not the session id, so the same person may have a new
    // session by now. The upload is given up rather than sent with the old id.
    if (controller.session().sessionId() != session) {
        setBusy(false);
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    }

    QCoro::Task<std::optional<QString>> uploading = failureCodeOf(
        [backend, photo = *normalised, session] { return backend->saveProfilePhoto(photo, session); });
    QCoro::Task<std::optional<QString>> uploaded = forOwner(this, std::move(uploading));
    if (const std::optional<QString> code = co_await std::move(uploaded))
        co_return failedUnlessOvertaken(generation, *code);
    // The upload went through, but another user is attached now: their photo, busy flag and cache
    // stay untouched.
    if (!current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};

    // Raised before the next wait, so an attach still running cannot put the earlier photo back.
    ++changeCount;
    photoBytes = *normalised;
    notify();

    QString newStamp;
    // The upload already counts as saved; failing to read the stamp only leaves it empty, which
    // leads to a download next time.
    try {
        QCoro::Task<std::optional<QString>> asking = forOwner(this, backend->profilePhotoStamp(session));
        newStamp = (co_await std::move(asking)).value_or(QString());
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        qCDebug(stateLog) << "the new profile photo's stamp was not read";
        newStamp.clear();
    }
    // The same stamp as before cannot tell this photo from the old one: download it next time.
    if (photoStamp && newStamp == *photoStamp)
        newStamp.clear();
    photoStamp = newStamp;
    // After a user change, writing would bring back a cache entry that onApp has just removed.
    if (current(generation)) {
        const QByteArray photo = *normalised;
        forget([&] { cache.write(userId, newStamp, photo); });
        setBusy(false);
    }
    co_return ProfilePhotoResult{ProfilePhotoOutcome::saved};
}

QCoro::Task<ProfilePhotoResult> ProfilePhotoController::remove()
{
    const std::variant<ProfilePhotoResult, ChangeStart> start = beginChange();
    if (const auto *refused = std::get_if<ProfilePhotoResult>(&start))
        co_return *refused;
    ProfilePhotoBackend *backend = std::get<ChangeStart>(start).backend;
    const int generation = std::get<ChangeStart>(start).generation;
    const QString userId = std::get<ChangeStart>(start).userId;
    // Follows the same path as save without the normalising, with the session id taken at the
    // start.
    QCoro::Task<std::optional<QString>> deleting =
        failureCodeOf([backend, session = controller.session().sessionId()] {
            return backend->deleteProfilePhoto(session);
        });
    QCoro::Task<std::optional<QString>> deleted = forOwner(this, std::move(deleting));
    if (const std::optional<QString> code = co_await std::move(deleted))
        co_return failedUnlessOvertaken(generation, *code);
    if (!current(generation))
        co_return ProfilePhotoResult{ProfilePhotoOutcome::busy};
    ++changeCount;
    photoBytes.reset();
    notify();
    forget([&] { cache.remove(userId); });
    // Checked again because slots of changed() can run inside notify() and may have led to a
    // change of user or a dispose.
    if (current(generation))
        setBusy(false);
    co_return ProfilePhotoResult{ProfilePhotoOutcome::removed};
}
