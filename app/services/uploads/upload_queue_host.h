#pragma once

#include "models/document.h"
#include "services/drafts/local_draft.h"
#include "models/session_key.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

class Clock;
class PlatformDraftStore;
class VorlindBackend;

// What the upload queue and the status polling need of the application state that owns them.
class UploadQueueHost
{
public:
    virtual ~UploadQueueHost() = default;

    // None when disposed, in the sample workspace, signed out or without a backend session.
    virtual std::optional<SessionKey> activeSession() const = 0;
    bool isCurrent(const SessionKey &key) const { return activeSession() == key; }
    virtual bool isDisposed() const = 0;

    virtual VorlindBackend &uploadBackend() = 0;
    virtual PlatformDraftStore &uploadDraftStore() = 0;
    virtual Clock &uploadClock() = 0;

    // The listed documents of the library, in list order.
    virtual const QList<OvraDocument> &listedDocuments() const = 0;
    // Takes a document out of the listed documents (no notification).
    virtual void dropListedDocument(const QString &documentId) = 0;
    // Replaces the user's waiting drafts (no notification).
    virtual void setWaitingDrafts(QList<LocalDraft> drafts) = 0;
    // The user's waiting drafts as last listed (the library refresh also sets them).
    virtual const QList<LocalDraft> &waitingDrafts() const = 0;
    // Tells the screens of a change; nothing once disposed.
    virtual void notifyChanged() = 0;

    // Deadlines, reminders and filed cards are on for this session.
    virtual bool deadlinesActive() const = 0;

    // Work started without awaiting it hands its unexpected errors here.
    virtual void reportBackgroundError(std::exception_ptr error) = 0;
};
