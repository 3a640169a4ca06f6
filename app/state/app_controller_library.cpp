// The library: pages with filters and search, the account and drafts of a full reload, counts,
// folders, single documents, duplicates, the main tab and the reminder hand-off.

#include "app_controller.h"

#include "platform/async/await_all.h"
#include "platform/async/background_task.h"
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

#include <QPointer>
#include <QSet>

#include <chrono>

namespace {

const QString uploadingStatus = QStringLiteral("uploading");
const QLatin1StringView invalidCursor{"invalid_cursor"};

} // namespace

QCoro::Task<void> AppController::reload(bool append)
{
    const std::optional<SessionKey> key = activeSession();
    if (!key)
        co_return;
    if (append) {
        if (isLoading || !pageCursor)
            co_return;
        co_await loadDocuments(*key, true);
        co_return;
    }
    queue->resetPollSchedule();
    QCoro::Task<void> page = loadDocuments(*key, false);
    QCoro::Task<void> context = refreshLibraryContext(*key);
    auto both = awaitAll(std::move(page), std::move(context));
    co_await std::move(both);
}

QCoro::Task<void> AppController::loadDocuments(SessionKey key, bool append)
{
    QPointer<AppController> self(this);
    const int generation = ++loadGeneration;
    DocumentQuery request;
    request.category = categoryFilter;
    request.cursor = append ? pageCursor : std::nullopt;
    request.folderId = folderFilter ? std::optional<QString>(folderFilter->id) : std::nullopt;
    request.query = searchQuery;
    const bool unfiltered = request.query.isEmpty() && !request.category && !request.folderId;
    const bool codeSignIn = isCodeSignInBackend(*activeBackend);
    const auto current = [&] { return self && loadGeneration == generation && isCurrent(key); };

    isLoading = true;
    lastLoadError.reset();
    announce({&AppController::libraryChanged});

    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    bool listed = false;
    PageFollowUp followUp = PageFollowUp::none;
    std::exception_ptr otherError;
    try {
        QCoro::Task<DocumentPage> listing = backend->listDocuments(request, key.sessionId);
        DocumentPage page = co_await std::move(listing);
        if (current()) {
            applyPage(page, append, unfiltered);
            listed = true;
        }
    } catch (const ApiFailure &failure) {
        if (current()) {
            if (append && failure.code() == invalidCursor)
                followUp = PageFollowUp::firstPage;
            else if (codeSignIn && failure.code() == api_codes::unauthorized)
                followUp = PageFollowUp::signOut;
            else
                lastLoadError = failure.code();
        }
    } catch (...) {
        otherError = std::current_exception();
    }

    if (current()) {
        isLoading = false;
        queue->syncPolling(key, listed);
        announce({&AppController::libraryChanged, &AppController::uploadsChanged});
    }
    if (otherError)
        std::rethrow_exception(otherError);
    if (!self || followUp == PageFollowUp::none || !isCurrent(key))
        co_return;
    if (followUp == PageFollowUp::firstPage) {
        // The cursor went stale: start again from the top without a message.
        pageCursor.reset();
        isSearchIncomplete = false;
        co_await loadDocuments(key, false);
    } else {
        co_await signOut();
    }
}

void AppController::applyPage(DocumentPage &page, bool append, bool unfiltered)
{
    const bool incomplete = isIncompleteSearchPage(page.documents);
    QList<OvraDocument> shown;
    shown.reserve(page.documents.size());
    for (const OvraDocument &document : std::as_const(page.documents)) {
        // An upload of another device, or one this device no longer follows, is not shown.
        if (document.status == uploadingStatus && !queue->isReading(document.id))
            continue;
        shown << document;
    }
    if (append) {
        documentList += shown;
        isSearchIncomplete = isSearchIncomplete || incomplete;
    } else {
        documentList = std::move(shown);
        isSearchIncomplete = incomplete;
    }
    pageCursor = page.nextCursor;
    if (!append)
        mergeReading(unfiltered);
}

void AppController::mergeReading(bool unfiltered)
{
    for (const OvraDocument &document : std::as_const(documentList))
        if (!document.isProcessing() && !queue->filedCards().tracks(document.id))
            queue->removeReading(document.id);
    if (!unfiltered)
        return;
    QSet<QString> listedIds;
    for (const OvraDocument &document : std::as_const(documentList))
        listedIds.insert(document.id);
    QList<OvraDocument> merged;
    const QList<OvraDocument> reading = queue->reading();
    for (const OvraDocument &document : reading)
        if (!listedIds.contains(document.id))
            merged << document;
    if (merged.isEmpty())
        return;
    merged += documentList;
    documentList = std::move(merged);
}

QCoro::Task<void> AppController::refreshLibraryContext(SessionKey key)
{
    QPointer<AppController> self(this);
    startCountRefresh(key);
    const int generation = ++accountGeneration;
    lastAccountError.reset();
    const auto current = [&] { return self && accountGeneration == generation && isCurrent(key); };

    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    std::exception_ptr otherError;
    try {
        const OvraUser account = co_await backend->readAccount(key.sessionId);
        if (current() && account.id == key.userId) {
            QCoro::Task<QList<LocalDraft>> listing = draftStorage->list(key.userId);
            QList<LocalDraft> drafts = co_await std::move(listing);
            if (current()) {
                currentUser = account;
                const bool found = !drafts.isEmpty();
                draftList = std::move(drafts);
                if (found && queue->startQueueOnceFor(key.sessionId)) {
                    // A separate task: the queue starts after this refresh has notified.
                    Clock::TimerId unused = timeSource.startTimer(std::chrono::milliseconds(0), [self] {
                        if (self)
                            self->kickQueue();
                    });
                    Q_UNUSED(unused);
                }
            }
        }
    } catch (const ApiFailure &failure) {
        if (current())
            lastAccountError = failure.code();
    } catch (const DraftStoreException &failure) {
        if (current())
            lastAccountError = failure.code();
    } catch (...) {
        otherError = std::current_exception();
    }
    if (current())
        announce({&AppController::accountChanged, &AppController::libraryChanged});
    if (otherError)
        std::rethrow_exception(otherError);
}

void AppController::startCountRefresh(SessionKey key)
{
    startInBackground(refreshCounts(std::move(key)), backgroundReporter());
}

QCoro::Task<void> AppController::refreshCounts(SessionKey key)
{
    if (!isCodeSignInBackend(*activeBackend))
        co_return;
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    auto *counter = dynamic_cast<CategoryCountBackend *>(backend.get());
    if (!counter)
        co_return;
    QPointer<AppController> self(this);
    const int generation = ++countGeneration;
    const auto current = [&] { return self && countGeneration == generation && isCurrent(key); };
    try {
        const CategoryCounts counts = co_await counter->categoryCounts(key.sessionId);
        if (!current())
            co_return;
        serverTotal = counts.total;
        countsByCategory = counts.byCategory;
        categoryCountStatus = CountStatus::known;
        announce({&AppController::countsChanged});
    } catch (const ApiFailure &failure) {
        if (!current())
            co_return;
        // A lost connection keeps the numbers already shown.
        if (!(failure.code() == api_codes::connectionError && categoryCountStatus == CountStatus::known)) {
            countsByCategory.clear();
            serverTotal.reset();
            categoryCountStatus = CountStatus::unknown;
        }
        announce({&AppController::countsChanged});
    }
}

void AppController::resetCounts()
{
    ++countGeneration;
    categoryCountStatus = CountStatus::loading;
    serverTotal.reset();
    countsByCategory.clear();
}

QMap<QString, qint64> AppController::categoryCounts() const
{
    if (demoMode) {
        QMap<QString, qint64> counted;
        for (const OvraDocument &document : documentList)
            if (document.status != uploadingStatus && !document.category.isEmpty())
                ++counted[document.category];
        return counted;
    }
    if (isCodeSignInBackend(*activeBackend) && categoryCountStatus == CountStatus::known)
        return countsByCategory;
    return {};
}

std::optional<qint64> AppController::countTotal() const
{
    if (demoMode) {
        qint64 total = 0;
        for (const OvraDocument &document : documentList)
            if (document.status != uploadingStatus)
                ++total;
        return total;
    }
    if (isCodeSignInBackend(*activeBackend) && categoryCountStatus == CountStatus::known && serverTotal) {
        // Uploads of this device that the server does not count yet.
        qint64 total = *serverTotal;
        for (const OvraDocument &document : documentList)
            if (document.status == uploadingStatus && queue->isReading(document.id))
                ++total;
        return total;
    }
    return std::nullopt;
}

bool AppController::deadlinesActive() const
{
    return isCodeSignInBackend(*activeBackend) && deadlinesEnabled && activeSession().has_value();
}

bool AppController::duplicatesActive() const
{
    return isCodeSignInBackend(*activeBackend) && !demoMode && activeSession().has_value();
}

// Filters.

QCoro::Task<void> AppController::setLibraryFilters(std::optional<QString> category, QString query,
                                                   bool clearFolder)
{
    const QString trimmed = query.trimmed();
    if (trimmed == searchQuery && category == categoryFilter && !(clearFolder && folderFilter))
        co_return;
    if (clearFolder)
        folderFilter.reset();
    searchQuery = trimmed;
    categoryFilter = category;
    const std::optional<SessionKey> key = activeSession();
    if (!key) {
        announce({&AppController::libraryChanged});
        co_return;
    }
    documentList.clear();
    pageCursor.reset();
    isSearchIncomplete = false;
    co_await loadDocuments(*key, false);
}

QCoro::Task<void> AppController::search(QString query)
{
    const std::optional<QString> category = categoryFilter;
    co_await setLibraryFilters(category, query);
}

QCoro::Task<void> AppController::filterByFolder(std::optional<DocumentFolder> folder)
{
    const SessionKey key = requireSession();
    folderFilter = std::move(folder);
    categoryFilter.reset();
    documentList.clear();
    pageCursor.reset();
    isSearchIncomplete = false;
    co_await loadDocuments(key, false);
}

// Folders.

QCoro::Task<QList<DocumentFolder>> AppController::listFolders()
{
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    AsyncMutex::Guard turn = co_await folderWork.lock();
    turn.unlock(); // only after the changes asked before; a change asked now need not wait
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    QList<DocumentFolder> folders = co_await backend->listFolders(key.sessionId);
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    co_return folders;
}

QCoro::Task<DocumentFolder> AppController::saveFolder(QString name, std::optional<QString> autoCategory,
                                                      std::optional<QString> id)
{
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    const AsyncMutex::Guard turn = co_await folderWork.lock();
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    DocumentFolder saved = co_await backend->saveFolder(autoCategory, id, name, key.sessionId);
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    if (folderFilter && folderFilter->id == saved.id) {
        folderFilter = saved;
        announce({&AppController::libraryChanged});
    }
    co_return saved;
}

QCoro::Task<void> AppController::deleteFolder(QString id)
{
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    AsyncMutex::Guard turn = co_await folderWork.lock();
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    co_await backend->deleteFolder(id, key.sessionId);
    turn.unlock();
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    if (folderFilter && folderFilter->id == id)
        folderFilter.reset();
    co_await reload();
}

// Single documents.

QCoro::Task<OvraDocument> AppController::detail(OvraDocument document)
{
    if (demoMode)
        co_return document;
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    OvraDocument full = co_await backend->readDocument(document.id, key.sessionId);
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    co_return full;
}

QCoro::Task<OvraDocument> AppController::update(OvraDocument document, DocumentUpdate change)
{
    QPointer<AppController> self(this);
    const bool sample = demoMode;
    std::optional<SessionKey> key;
    OvraDocument result;
    if (sample) {
        result = document.copyWith({.category = change.category, .title = change.title});
    } else {
        key = requireSession();
        change.version = document.version;
        const std::shared_ptr<VorlindBackend> backend = activeBackend;
        QCoro::Task<OvraDocument> updating = backend->updateDocument(document.id, change, key->sessionId);
        result = co_await std::move(updating);
        if (!self)
            throw ApiFailure(api_codes::unauthorized, 0);
        requireCurrent(*key);
        if (change.category && *change.category != document.category)
            startCountRefresh(*key);
    }

    queue->filedCards().replace(result);
    for (OvraDocument &listed : documentList)
        if (listed.id == result.id)
            listed = result;
    if (!sample && categoryFilter) {
        const QString filter = *categoryFilter;
        documentList.removeIf([&filter](const OvraDocument &listed) { return listed.category != filter; });
    }
    announce({&AppController::libraryChanged, &AppController::filedCardChanged});

    if (!sample && (!searchQuery.isEmpty() || categoryFilter || folderFilter)) {
        // The change may have taken the document out of the filtered list or into it.
        co_await loadDocuments(*key, false);
        if (!self)
            throw ApiFailure(api_codes::unauthorized, 0);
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

QCoro::Task<DeletionResult> AppController::deleteById(QString documentId)
{
    QPointer<AppController> self(this);
    const bool sample = demoMode;
    std::optional<SessionKey> key;
    DeletionResult result;
    if (!sample) {
        key = requireSession();
        const std::shared_ptr<VorlindBackend> backend = activeBackend;
        result = co_await backend->deleteDocument(documentId, key->sessionId);
        if (!self)
            throw ApiFailure(api_codes::unauthorized, 0);
        requireCurrent(*key);
    }

    documentList.removeIf([&documentId](const OvraDocument &listed) { return listed.id == documentId; });
    queue->removeReading(documentId);
    reminderRunner->remove(documentId);

    if (!sample) {
        co_await cleanupDeadlines(documentId);
        if (!self)
            co_return result;
        deadlineController->forgetDocument(documentId);
        queue->filedCards().forget(documentId);
        startInBackground(deadlineController->load(), backgroundReporter());
        startCountRefresh(*key);
    }

    const std::optional<SessionKey> now = activeSession();
    if (!sample && isLoading && now) {
        // The running load may still list the document: a newer one supersedes it.
        startInBackground(loadDocuments(*now, false), backgroundReporter());
    } else {
        announce({&AppController::libraryChanged, &AppController::uploadsChanged,
                  &AppController::filedCardChanged, &AppController::deadlinesChanged});
    }
    co_return result;
}

// Duplicates.

QCoro::Task<std::optional<DuplicatePair>> AppController::duplicatePair(OvraDocument document)
{
    if (!duplicatesActive() || document.shared)
        co_return std::nullopt;
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    auto *duplicates = dynamic_cast<DuplicateBackend *>(backend.get());
    if (!duplicates)
        co_return std::nullopt;
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    try {
        std::optional<DuplicatePair> pair = co_await duplicates->duplicatePair(document, key.sessionId);
        if (!self || !isCurrent(key))
            co_return std::nullopt;
        co_return pair;
    } catch (const ApiFailure &failure) {
        qCDebug(stateLog) << "the duplicate pair was not read:" << failure.code();
        co_return std::nullopt;
    }
}

QCoro::Task<void> AppController::keepDuplicate(DuplicatePair pair)
{
    const std::shared_ptr<VorlindBackend> backend = activeBackend;
    auto *duplicates = dynamic_cast<DuplicateBackend *>(backend.get());
    if (!duplicatesActive() || !duplicates)
        throw ApiFailure(api_codes::unauthorized, 0);
    const SessionKey key = requireSession();
    QPointer<AppController> self(this);
    const QString id = pair.duplicate.id;
    co_await duplicates->keepDuplicate(id, key.sessionId);
    if (!self)
        throw ApiFailure(api_codes::unauthorized, 0);
    requireCurrent(key);
    for (OvraDocument &listed : documentList)
        if (listed.id == id)
            listed = listed.copyWith({.duplicateKept = true});
    const std::optional<FiledCard> card = queue->filedCard();
    if (card && card->document.id == id)
        queue->filedCards().replace(card->document.copyWith({.duplicateKept = true}));
    announce({&AppController::libraryChanged, &AppController::filedCardChanged});
}

// Reminders.

std::optional<QString> AppController::takeReminderDocument()
{
    return std::exchange(reminderDocumentId, std::nullopt);
}

void AppController::openReminderDocument(const QString &documentId)
{
    reminderDocumentId = documentId;
    announce({&AppController::deadlinesChanged});
}
