// The library: pages with filters and search, counts, folders, single documents and duplicates.

#include "document_library.h"

#include "app_controller.h"
#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/backend/optional_backends.h"
#include "services/backend/vorlind_backend.h"
#include "services/files/document_file_output.h"
#include "services/uploads/upload_queue.h"
#include "state_logging.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace {

// Holds the listed documents as a Qt list model, together with the filters, the page cursor, the
// counts and the folder actions. A filter change stores the filter, empties the rows and calls
// load, which builds its request from the stored state. Each load takes a number from
// loadGeneration, and its answer is applied only while that number and the session are current;
// the counts do the same with a number of their own. Pages go through applyPage, which hides
// foreign uploads and merges this device's running ones into a first page. Rows are signalled by
// the model, filters, loading and errors by announce.
const QString uploadingStatus = QStringLiteral("uploading");
const QLatin1StringView invalidCursor{"invalid_cursor"};

} // namespace

// The owner is held as a reference, so the library must not outlive the controller.
DocumentLibrary::DocumentLibrary(AppController &owner, std::shared_ptr<VorlindBackend> backend)
    : owner(owner), backend(std::move(backend))
{
}

DocumentLibrary::~DocumentLibrary() = default;

void DocumentLibrary::announce()
{
    if (!owner.isDisposed())
        emit changed();
}

// A signal of its own, so that new counts do not make the screens treat the list as changed.
void DocumentLibrary::announceCounts()
{
    if (!owner.isDisposed())
        emit countsChanged();
}

// Rows.

int DocumentLibrary::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(documentList.size());
}

QVariant DocumentLibrary::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= documentList.size())
        return {};
    const OvraDocument &document = documentList[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return document.title;
    case IdRole:
        return document.id;
    case CategoryRole:
        return document.category;
    case StatusRole:
        return document.status;
    default:
        return {};
    }
}

QHash<int, QByteArray> DocumentLibrary::roleNames() const
{
    // The roles of the base class stay, so the title remains available as "display".
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "documentId");
    names.insert(CategoryRole, "category");
    names.insert(StatusRole, "status");
    return names;
}

// Resets the whole model, which makes views drop their selection and position. A change to a
// single document goes through replace instead.
void DocumentLibrary::assign(QList<OvraDocument> documents)
{
    beginResetModel();
    documentList = std::move(documents);
    endResetModel();
}

// Keeps the row where it is and ignores a document that is not listed.
void DocumentLibrary::replace(const OvraDocument &document)
{
    for (qsizetype i = 0; i < documentList.size(); ++i) {
        if (documentList[i].id != document.id)
            continue;
        documentList[i] = document;
        const QModelIndex at = index(int(i));
        // Without a list of roles, views take all roles of the row as changed.
        emit dataChanged(at, at);
    }
}

void DocumentLibrary::clear(QList<OvraDocument> startRows)
{
    // A load still under way is no longer current, so its answer cannot bring back the old rows.
    ++loadGeneration;
    resetCounts();
    assign(std::move(startRows));
    searchQuery.clear();
    folderFilter.reset();
    categoryFilter.reset();
    pageCursor.reset();
    isSearchIncomplete = false;
    lastLoadError.reset();
    // Has to be cleared here, because a load that has been overtaken leaves the flag alone.
    isLoading = false;
}

// Pages.

QCoro::Task<void> DocumentLibrary::loadMore()
{
    const std::optional<SessionKey> key = owner.session().activeSession();
    // An empty cursor means there is no further page, and a second call during a load would
    // overtake the first.
    if (!key || isLoading || !pageCursor)
        co_return;
    co_await load(*key, true);
}

// Loads the first page or, with append, the next one, using the filters as they are at the call. A
// failure is stored as the load error, apart from a stale cursor and an ended session, which are
// followed up once the loading state has been cleared.
QCoro::Task<void> DocumentLibrary::load(SessionKey key, bool append)
{
    AppController &app = owner;
    const int generation = ++loadGeneration;
    DocumentQuery request;
    request.category = categoryFilter;
    request.cursor = append ? pageCursor : std::nullopt;
    request.folderId = folderFilter ? std::optional<QString>(folderFilter->id) : std::nullopt;
    request.query = searchQuery;
    // Tells applyPage whether running uploads may be added to the page.
    const bool unfiltered = request.query.isEmpty() && !request.category && !request.folderId;
    const bool codeSignIn = isCodeSignInBackend(*backend);
    // A newer load or a change of session makes this false. It is asked again after the wait, as
    // either can happen meanwhile.
    const auto current = [&] { return loadGeneration == generation && app.session().isCurrent(key); };

    isLoading = true;
    lastLoadError.reset();
    announce();

    const std::shared_ptr<VorlindBackend> server = backend;
    // Becomes true only when a page has been applied, and tells the polling whether the list is
    // fresh.
    bool listed = false;
    PageFollowUp followUp = PageFollowUp::none;
    std::exception_ptr otherError;
    try {
        QCoro::Task<DocumentPage> listing = forOwner(this, server->listDocuments(request, key.sessionId));
        DocumentPage page = co_await std::move(listing);
        if (current()) {
            applyPage(page, append, unfiltered);
            listed = true;
        }
    } catch (const ApiFailure &failure) {
        if (current()) {
            // Only a further page is sent with a cursor, so on a first page the same code is kept
            // as an ordinary error.
            if (append && failure.code() == invalidCursor)
                followUp = PageFollowUp::firstPage;
            else if (codeSignIn && failure.code() == api_codes::unauthorized)
                followUp = PageFollowUp::signOut;
            else
                lastLoadError = failure.code();
        }
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        otherError = std::current_exception();
    }

    // An overtaken load skips this and leaves the flag to the newer one, which is still running.
    if (current()) {
        isLoading = false;
        app.uploads().syncPolling(key, listed);
        announce();
        app.uploads().announce();
    }
    if (otherError)
        std::rethrow_exception(otherError);
    // The announcements above can have led to a sign-out, so the session is checked once more.
    if (followUp == PageFollowUp::none || !app.session().isCurrent(key))
        co_return;
    if (followUp == PageFollowUp::firstPage) {
        // The cursor went stale: start again from the top without a message.
        pageCursor.reset();
        isSearchIncomplete = false;
        // This goes one level deep at most: with append off, the inner load cannot ask for the
        // first page again.
        co_await load(key, false);
    } else {
        co_await app.signOut();
    }
}

void DocumentLibrary::applyPage(DocumentPage &page, bool append, bool unfiltered)
{
    const Uploads &queue = owner.uploads();
    // Judged on the page as the server sent it, before uploads are left out below.
    const bool incomplete = isIncompleteSearchPage(page.documents);
    QList<OvraDocument> shown;
    shown.reserve(page.documents.size());
    for (const OvraDocument &document : std::as_const(page.documents)) {
        // An upload of another device, or one this device no longer follows, is not shown.
        if (document.status == uploadingStatus && !queue.isReading(document.id))
            continue;
        shown << document;
    }
    // Taken over even when no row of the page is shown, so that the next call moves on to the
    // following page.
    pageCursor = page.nextCursor;
    if (append) {
        // Once one page of a search was incomplete, the result stays incomplete until a first page
        // is loaded.
        isSearchIncomplete = isSearchIncomplete || incomplete;
        if (!shown.isEmpty()) {
            // The last row is included in the range: 5 new rows after 20 are announced as 20 to
            // 24.
            beginInsertRows({}, int(documentList.size()), int(documentList.size() + shown.size() - 1));
            documentList += shown;
            endInsertRows();
        }
        return;
    }
    isSearchIncomplete = incomplete;
    beginResetModel();
    documentList = std::move(shown);
    // Has to stay inside the reset, because it replaces the list without signals of its own.
    mergeReading(unfiltered);
    endResetModel();
}

// Matches the uploads this device follows with the page just read. Documents the server has
// finished are dropped from the reading list, unless a filed card still tracks them.
void DocumentLibrary::mergeReading(bool unfiltered)
{
    Uploads &queue = owner.uploads();
    for (const OvraDocument &document : std::as_const(documentList))
        if (!document.isProcessing() && !queue.filedCards().tracks(document.id))
            queue.removeReading(document.id);
    // Whether a running upload fits a search, category or folder is not known here, so it is added
    // to the full list only.
    if (!unfiltered)
        return;
    QSet<QString> listedIds;
    for (const OvraDocument &document : std::as_const(documentList))
        listedIds.insert(document.id);
    QList<OvraDocument> merged;
    const QList<OvraDocument> reading = queue.reading();
    // With A and B being read and B and C listed, only A is missing from the page, and the list
    // becomes A, B, C.
    for (const OvraDocument &document : reading)
        if (!listedIds.contains(document.id))
            merged << document;
    if (merged.isEmpty())
        return;
    merged += documentList;
    documentList = std::move(merged);
}

// Counts.

void DocumentLibrary::startCountRefresh(SessionKey key)
{
    // Nobody waits for the counts, so an error that refreshCounts lets through goes to the
    // reporter.
    startInBackground(refreshCounts(std::move(key)), owner.errorReporter());
}

QCoro::Task<void> DocumentLibrary::refreshCounts(SessionKey key)
{
    AppController &app = owner;
    if (!isCodeSignInBackend(*backend))
        co_return;
    const std::shared_ptr<VorlindBackend> server = backend;
    auto *counter = dynamic_cast<CategoryCountBackend *>(server.get());
    if (!counter)
        co_return;
    // A later refresh or a reset raises the number again, so the slower of two answers cannot
    // overwrite the newer one.
    const int generation = ++countGeneration;
    const auto current = [&] { return countGeneration == generation && app.session().isCurrent(key); };
    try {
        QCoro::Task<CategoryCounts> counting = forOwner(this, counter->categoryCounts(key.sessionId));
        const CategoryCounts counts = co_await std::move(counting);
        if (!current())
            co_return;
        serverTotal = counts.total;
        countsByCategory = counts.byCategory;
        categoryCountStatus = CountStatus::known;
        announceCounts();
    } catch (const ApiFailure &failure) {
        if (!current())
            co_return;
        // A lost connection keeps the numbers already shown.
        if (!(failure.code() == api_codes::connectionError && categoryCountStatus == CountStatus::known)) {
            // Reached when the server refused, or when the connection failed before any numbers
            // were known. Old counts would be misleading, so they are dropped.
            countsByCategory.clear();
            serverTotal.reset();
            categoryCountStatus = CountStatus::unknown;
        }
        announceCounts();
    }
}

// Returns to the loading state and makes a running refresh outdated. It does not announce, which
// is left to the caller.
void DocumentLibrary::resetCounts()
{
    ++countGeneration;
    categoryCountStatus = CountStatus::loading;
    serverTotal.reset();
    countsByCategory.clear();
}

// An empty map can also mean that the counts are loading or unknown, so it must not be read as
// zero documents. The samples are counted from the rows.
QMap<QString, qint64> DocumentLibrary::categoryCounts() const
{
    if (owner.session().isDemo()) {
        QMap<QString, qint64> counted;
        for (const OvraDocument &document : documentList)
            if (document.status != uploadingStatus && !document.category.isEmpty())
                ++counted[document.category];
        return counted;
    }
    if (isCodeSignInBackend(*backend) && categoryCountStatus == CountStatus::known)
        return countsByCategory;
    return {};
}

// No value means that the total is not known, as opposed to a total of 0.
std::optional<qint64> DocumentLibrary::countTotal() const
{
    if (owner.session().isDemo()) {
        qint64 total = 0;
        for (const OvraDocument &document : documentList)
            if (document.status != uploadingStatus)
                ++total;
        return total;
    }
    if (isCodeSignInBackend(*backend) && categoryCountStatus == CountStatus::known && serverTotal) {
        // Uploads of this device that the server does not count yet.
        qint64 total = *serverTotal;
        // With 12 documents at the server and 2 uploads of this device listed as uploading, the
        // total is 14.
        for (const OvraDocument &document : documentList)
            if (document.status == uploadingStatus && owner.uploads().isReading(document.id))
                ++total;
        return total;
    }
    return std::nullopt;
}

// Filters.

QCoro::Task<void> DocumentLibrary::setFilters(std::optional<QString> category, QString query,
                                              bool clearFolder)
{
    const QString trimmed = query.trimmed();
    // Compared after trimming, so " rent " after "rent" loads nothing. Asking to clear the folder
    // counts as a change only when one is set.
    if (trimmed == searchQuery && category == categoryFilter && !(clearFolder && folderFilter))
        co_return;
    if (clearFolder)
        folderFilter.reset();
    searchQuery = trimmed;
    categoryFilter = category;
    const std::optional<SessionKey> key = owner.session().activeSession();
    // Without a session the filters are still stored and announced, but there is no server to ask.
    if (!key) {
        announce();
        co_return;
    }
    // The old rows go before the load, so they are not shown under the new filter while it runs.
    // The cursor belongs to the old request and goes with them.
    assign({});
    pageCursor.reset();
    isSearchIncomplete = false;
    co_await load(*key, false);
}

QCoro::Task<void> DocumentLibrary::search(QString query)
{
    const std::optional<QString> category = categoryFilter;
    co_await setFilters(category, query);
}

// Replaces the category filter but keeps the search text. Passing no folder returns to the
// documents of all folders.
QCoro::Task<void> DocumentLibrary::filterByFolder(std::optional<DocumentFolder> folder)
{
    const SessionKey key = owner.session().requireSession();
    folderFilter = std::move(folder);
    categoryFilter.reset();
    assign({});
    pageCursor.reset();
    isSearchIncomplete = false;
    co_await load(key, false);
}

// Folders.

QCoro::Task<QList<DocumentFolder>> DocumentLibrary::listFolders()
{
    AppController &app = owner;
    const SessionKey key = app.session().requireSession();
    const std::shared_ptr<VorlindBackend> server = backend;
    QCoro::Task<AsyncMutex::Guard> waiting = forOwner(this, turnOf(folderWork));
    AsyncMutex::Guard turn = co_await std::move(waiting);
    turn.unlock(); // only after the changes asked before; a change asked now need not wait
    // The wait for the turn can be long, so the session is checked before the request as well as
    // after it.
    app.session().requireCurrent(key);
    auto owned = forOwner(this, server->listFolders(key.sessionId));
    QList<DocumentFolder> folders = co_await std::move(owned);
    app.session().requireCurrent(key);
    co_return folders;
}

QCoro::Task<DocumentFolder> DocumentLibrary::saveFolder(QString name, std::optional<QString> autoCategory,
                                                        std::optional<QString> id)
{
    AppController &app = owner;
    const SessionKey key = app.session().requireSession();
    const std::shared_ptr<VorlindBackend> server = backend;
    QCoro::Task<AsyncMutex::Guard> waiting = forOwner(this, turnOf(folderWork));
    // Held until the method ends, so that folder changes reach the server one after another.
    const AsyncMutex::Guard turn = co_await std::move(waiting);
    app.session().requireCurrent(key);
    auto owned = forOwner(this, server->saveFolder(autoCategory, id, name, key.sessionId));
    DocumentFolder saved = co_await std::move(owned);
    app.session().requireCurrent(key);
    // The active filter keeps a copy of the folder, which would go on showing the old name. No
    // reload is needed, as the list request uses only the folder's id.
    if (folderFilter && folderFilter->id == saved.id) {
        folderFilter = saved;
        announce();
    }
    co_return saved;
}

QCoro::Task<void> DocumentLibrary::deleteFolder(QString id)
{
    AppController &app = owner;
    const SessionKey key = app.session().requireSession();
    const std::shared_ptr<VorlindBackend> server = backend;
    QCoro::Task<AsyncMutex::Guard> waiting = forOwner(this, turnOf(folderWork));
    AsyncMutex::Guard turn = co_await std::move(waiting);
    app.session().requireCurrent(key);
    auto owned = forOwner(this, server->deleteFolder(id, key.sessionId));
    co_await std::move(owned);
    // Released before the reload, so that other folder work does not wait for a whole page to
    // load.
    turn.unlock();
    app.session().requireCurrent(key);
    // Has to come before the reload, which would otherwise ask for the documents of the deleted
    // folder.
    if (folderFilter && folderFilter->id == id)
        folderFilter.reset();
    co_await app.reload();
}

// Single documents.

QCoro::Task<OvraDocument> DocumentLibrary::detail(OvraDocument document)
{
    AppController &app = owner;
    // The sample documents do not exist at the server, so they are returned as they are.
    if (app.session().isDemo())
        co_return document;
    const SessionKey key = app.session().requireSession();
    const std::shared_ptr<VorlindBackend> server = backend;
    auto owned = forOwner(this, server->readDocument(document.id, key.sessionId));
    OvraDocument full = co_await std::move(owned);
    app.session().requireCurrent(key);
    co_return full;
}

QCoro::Task<QByteArray> DocumentLibrary::pagePreview(QString documentId, int page)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    // Awaited here instead of handing the task on, so that the local copy keeps the backend alive
    // until the answer is there. The methods below that just pass a call on rely on the same.
    co_return co_await server->pagePreview(documentId, page);
}

QCoro::Task<nlohmann::json> DocumentLibrary::explain(QString documentId, QString attemptKey, QString language,
                                                     std::optional<QString> sessionId)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    co_return co_await server->explainDocument(documentId, attemptKey, language, sessionId);
}

QCoro::Task<std::optional<nlohmann::json>> DocumentLibrary::storedExplanation(QString documentId,
                                                                              QString language,
                                                                              std::optional<QString> sessionId,
                                                                              qint64 version)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    co_return co_await server->storedExplanation(documentId, language, sessionId, version);
}

QCoro::Task<DocumentFile> DocumentLibrary::shareFile(OvraDocument document)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    // The backend is passed as a reference, so the copy above has to last until the file is
    // loaded.
    co_return co_await loadShareFile(*server, std::move(document));
}

QCoro::Task<DocumentFile> DocumentLibrary::printFile(OvraDocument document)
{
    const std::shared_ptr<VorlindBackend> server = backend;
    co_return co_await loadPrintFile(*server, std::move(document));
}

// No pair is the answer in several cases: duplicates are not active, the document is shared, the
// backend has no such service, the session changed or the server failed. The caller cannot tell
// these apart.
QCoro::Task<std::optional<DuplicatePair>> DocumentLibrary::duplicatePair(OvraDocument document)
{
    AppController &app = owner;
    if (!app.duplicatesActive() || document.shared)
        co_return std::nullopt;
    const std::shared_ptr<VorlindBackend> server = backend;
    auto *duplicates = dynamic_cast<DuplicateBackend *>(server.get());
    if (!duplicates)
        co_return std::nullopt;
    const SessionKey key = app.session().requireSession();
    try {
        QCoro::Task<std::optional<DuplicatePair>> asking =
            forOwner(this, duplicates->duplicatePair(document, key.sessionId));
        std::optional<DuplicatePair> pair = co_await std::move(asking);
        if (!app.session().isCurrent(key))
            co_return std::nullopt;
        co_return pair;
    } catch (const ApiFailure &failure) {
        // Logged but not thrown, so that a failed lookup does not get in the way of showing the
        // document.
        qCDebug(stateLog) << "the duplicate pair was not read:" << failure.code();
        co_return std::nullopt;
    }
}
