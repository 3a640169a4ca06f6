#pragma once

#include "services/profile/profile_photo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AppController;
class ProfilePhotoBackend;

enum class ProfilePhotoOutcome { saved, removed, unreadable, failed, busy };

struct ProfilePhotoResult
{
    ProfilePhotoOutcome outcome = ProfilePhotoOutcome::failed;
    std::optional<QString> code = std::nullopt; // only with failed

    bool operator==(const ProfilePhotoResult &) const = default;
};

// The signed-in person's profile picture: follows the user of the application state, shows the
// cached photo at once and then asks the server whether it changed; saves a new photo after
// normalising it on a worker, and removes it. One save or removal runs at a time; a change of
// user or a newer save makes older steps end without effect. UI thread only.
class ProfilePhotoController : public QObject
{
    Q_OBJECT
public:
    using Normalize = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray)>;

    // Starts following app at once. normalize: none runs normalizeProfilePhoto on a worker.
    explicit ProfilePhotoController(AppController &app, Normalize normalize = {}, QObject *parent = nullptr);
    ~ProfilePhotoController() override;

    const std::optional<QByteArray> &photo() const { return photoBytes; }
    bool busy() const { return isBusy; }
    // Empty in the sample workspace or signed out.
    QString initials() const;
    // Whether a user is attached (signed in, not the sample workspace).
    bool hasUser() const { return photoUserId.has_value(); }

    QCoro::Task<ProfilePhotoResult> save(QByteArray bytes);
    QCoro::Task<ProfilePhotoResult> remove();

    // The picker: the application's (AppControllerDeps) unless replaced; without either one that
    // picks nothing.
    ProfilePhotoSource &source();
    void setSource(std::shared_ptr<ProfilePhotoSource> source);

    void dispose();
    bool isDisposed() const { return disposed; }

signals:
    void changed();

private:
    void onApp();
    QCoro::Task<void> attach(QString userId, int generation);
    // A change of the photo that may start: busy from here on.
    struct ChangeStart
    {
        ProfilePhotoBackend *backend;
        int generation;
        QString userId;
    };
    // The start of a save or a removal, or why it cannot start now.
    std::variant<ProfilePhotoResult, ChangeStart> beginChange();
    void setBusy(bool busy);
    void notify();
    bool current(int generation) const { return !disposed && generation == currentGeneration; }
    void forget(const std::function<void()> &cacheStep) const;
    ProfilePhotoResult failedUnlessOvertaken(int generation, const QString &code);

    AppController &controller;
    ProfilePhotoCache cache;
    Normalize normalizer;
    std::shared_ptr<ProfilePhotoSource> photoSource;

    std::optional<QByteArray> photoBytes;
    bool isBusy = false;
    bool disposed = false;
    std::optional<QString> photoUserId;
    bool seen = false;
    std::optional<QString> lastUserId;
    bool lastDemo = false;
    bool lastReady = false;
    int changeCount = 0;
    std::optional<QString> photoStamp;
    int currentGeneration = 0;
};
