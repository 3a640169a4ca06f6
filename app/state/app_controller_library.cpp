// What changes the library together with other parts: a full reload (with the account and the
// drafts), a document's change or deletion, a kept duplicate, and the reminder hand-off.

#include "app_controller.h"

#include "platform/async/await_all.h"
#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/reminder_service.h"
#include "services/drafts/draft_store_exception.h"
#include "services/drafts/platform_draft_store.h"
#include "services/uploads/upload_queue.h"
#include "state_logging.h"


#include <chrono>

// Carries out the changes that touch more than one part of the state at once. A change notes the
// session key, waits for the backend through forOwner and checks the key again before it writes
// the answer into the library, the uploads or the deadlines. In the sample workspace, updates and
// deletions skip the backend and alter just the local state. A reload runs the document page and
// the account context side by side, and a document taken from a reminder waits in a single slot
// until a screen collects it.
QCoro::Task<void> AppController::reload()
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        co_return;
    uploadState->resetPollSchedule();
    // QCoro tasks run up to their first wait as soon as they are created, so both requests are on
    // their way before the common wait below begins.
    QCoro::Task<void> page = documentLibrary->load(*key, false);
    QCoro::Task<void> context = refreshLibraryContext(*key);
    auto both = awaitAll(std::move(page), std::move(context));
    co_await std::move(both);
}

// Publishes the account and the drafts together. If the drafts cannot be listed, the account just
// read is not set either, and the store's code becomes the account error.
QCoro::Task<void> AppController::refreshLibraryContext(SessionKey key)
{
    documentLibrary->startCountRefresh(key);
    const int generation = sessionState->beginAccountRead();
    // An answer counts only while no newer account read has begun and the session is the same, so
    // this is asked again after each wait.
    const auto current = [&] { return sessionState->isCurrentAccountRead(generation) && isCurrent(key); };

    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    std::exception_ptr otherError;
    try {
        QCoro::Task<OvraUser> reading = forOwner(this, backend->readAccount(key.sessionId));
        const OvraUser account = co_await std::move(reading);
        if (current() && account.id == key.userId) {
            QCoro::Task<QList<LocalDraft>> listing =
                forOwner(this, uploadState->draftStore().list(key.userId));
            QList<LocalDraft> drafts = co_await std::move(listing);
            if (current()) {
                sessionState->setAccount(account);
                // Noted before the list is moved away in the next line.
                const bool found = !drafts.isEmpty();
                uploadState->setDrafts(std::move(drafts));
                if (found && uploadState->startQueueOnceFor(key.sessionId)) {
                    // A separate task: the queue starts after this refresh has notified.
                    Clock::TimerId unused = timeSource.startTimer(std::chrono::milliseconds(0), this,
                                                                  [this] { uploads().kickQueue(); });
                    Q_UNUSED(unused);
                }
            }
        }
    } catch (const OwnerGone &) {
        // The controller is gone here, so neither the checks nor the announcements below may run.
        throw;
    } catch (const ApiFailure &failure) {
        if (current())
            sessionState->setAccountError(failure.code());
    } catch (const DraftStoreException &failure) {
        if (current())
            sessionState->setAccountError(failure.code());
    } catch (...) {
        // Held back until the announcements are out, so that the screens still learn what did
        // change.
        otherError = std::current_exception();
    }
    if (current()) {
        sessionState->announce();
        uploadState->announce();
    }
    if (otherError)
        std::rethrow_exception(otherError);
}

bool AppController::deadlinesActive() const
{
    return isCodeSignInBackend(*activeBackend) && sessionState->deadlinesEnabled()
           && activeSession().has_value();
}

bool AppController::duplicatesActive() const
{
    return isCodeSignInBackend(*activeBackend) && !sessionState->isDemo() && activeSession().has_value();
}

// Single documents.

QCoro::Task<OvraDocument> AppController::update(OvraDocument document, DocumentUpdate change)
{
    const bool sample = sessionState->isDemo();
    std::optional<SessionKey> key;
    OvraDocument result;
    if (sample) {
        result = document.copyWith({.category = change.category, .title = change.title});
    } else {
        key = requireSession();
        // The version comes from the document passed in and replaces whatever the caller had put
        // into the change.
        change.version = document.version;
        const std::shared_ptr<VorlindBackend> backend = activeBackend;
        QCoro::Task<OvraDocument> updating = backend->updateDocument(document.id, change, key->sessionId);
        result = co_await forOwner(this, std::move(updating));
        requireCurrent(*key);
        // A change of title alone moves no document between categories, so the counts stay as they
        // are.
        if (change.category && *change.category != document.category)
            documentLibrary->startCountRefresh(*key);
    }

    uploadState->filedCards().replace(result);
    DocumentLibrary &library = *documentLibrary;
    library.replace(result);
    // With the filter on "invoice", a document moved to "contract" leaves the list at once,
    // without waiting for the reload below.
    if (!sample && library.category()) {
        const QString filter = *library.category();
        library.removeIf([&filter](const OvraDocument &listed) { return listed.category != filter; });
    }
    library.announce();
    uploadState->announceFiledCard();

    if (!sample && (!library.query().isEmpty() || library.category() || library.folder())) {
        // The change may have taken the document out of the filtered list or into it.
        auto owned = forOwner(this, library.load(*key, false));
        co_await std::move(owned);
        requireCurrent(*key);
    }
    co_return result;
}

QCoro::Task<DeletionResult> AppController::deleteDocument(OvraDocument document)
{
    return deleteById(document.id);
}

QCoro::Task<DeletionResult> AppController::deleteDuplicate(DuplicatePair pair)
{
    return deleteById(pair.duplicate.id);
}

// The server deletes first. If that call throws, nothing local has been touched and the row stays.
// In the sample workspace no call is made and the result keeps its default values.
QCoro::Task<DeletionResult> AppController::deleteById(QString documentId)
{
    const bool sample = sessionState->isDemo();
    std::optional<SessionKey> key;
    DeletionResult result;
    if (!sample) {
        key = requireSession();
        const std::shared_ptr<VorlindBackend> backend = activeBackend;
        auto owned = forOwner(this, backend->deleteDocument(documentId, key->sessionId));
        result = co_await std::move(owned);
        requireCurrent(*key);
    }

    documentLibrary->removeIf([&documentId](const OvraDocument &listed) { return listed.id == documentId; });
    uploadState->removeReading(documentId);
    reminderRunner->remove(documentId);

    if (!sample) {
        // Comes before forgetDocument, because the cleanup finds the document's deadline ids in
        // the controller's own list.
        auto owned = forOwner(this, cleanupDeadlines(documentId));
        co_await std::move(owned);
        deadlineController->forgetDocument(documentId);
        uploadState->filedCards().forget(documentId);
        startInBackground(deadlineController->load(), backgroundReporter());
        documentLibrary->startCountRefresh(*key);
    }

    // Asked afresh, since the session can have changed during the wait for the cleanup.
    const std::optional<SessionKey> now = activeSession();
    if (!sample && documentLibrary->loading() && now) {
        // The running load may still list the document: a newer one supersedes it.
        startInBackground(documentLibrary->load(*now, false), backgroundReporter());
    } else {
        documentLibrary->announce();
        uploadState->announce();
        uploadState->announceFiledCard();
        announceDeadlines();
    }
    co_return result;
}

// Duplicates.

QCoro::Task<void> AppController::keepDuplicate(DuplicatePair pair)
{
    // This copy keeps the backend alive during the wait, as the cast pointer below does not own
    // it.
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    auto *duplicates = dynamic_cast<DuplicateBackend *>(backend.get());
    if (!duplicatesActive() || !duplicates)
        throw ApiFailure(api_codes::unauthorized, 0);
    const SessionKey key = requireSession();
    const QString id = pair.duplicate.id;
    auto owned = forOwner(this, duplicates->keepDuplicate(id, key.sessionId));
    co_await std::move(owned);
    requireCurrent(key);
    for (const OvraDocument &listed : documentLibrary->documents())
        if (listed.id == id) {
            // replace writes to the rows this loop is walking over, so the loop ends right after
            // it.
            documentLibrary->replace(listed.copyWith({.duplicateKept = true}));
            break;
        }
    // The filed card holds its own copy of the document, so the flag has to be set there as well.
    const std::optional<FiledCard> card = uploadState->filedCard();
    if (card && card->document.id == id)
        uploadState->filedCards().replace(card->document.copyWith({.duplicateKept = true}));
    documentLibrary->announce();
    uploadState->announceFiledCard();
}

// Reminders.

std::optional<QString> AppController::takeReminderDocument()
{
    // Reading empties the slot, so a second call returns nothing until another reminder arrives.
    return std::exchange(reminderDocumentId, std::nullopt);
}

// Only stores the id and announces; the screens fetch it with takeReminderDocument. A second
// reminder that comes before the fetch replaces the first.
void AppController::openReminderDocument(const QString &documentId)
{
    reminderDocumentId = documentId;
    announceDeadlines();
}
