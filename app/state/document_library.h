#pragma once

#include "models/document.h"
#include "models/folder.h"
#include "models/session_key.h"
#include "platform/async/async_mutex.h"
#include "services/backend/backend_results.h"
#include "services/files/document_file_output.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

class AppController;
class VorlindBackend;

// The category counts of the library tiles.
enum class CountStatus { known, loading, unknown };

// The documents of the library, one row each, with the filters, the paging and the category
// counts they were listed with. Owned by the AppController, whose session every load checks after
// each wait. changed() and countsChanged() are emitted synchronously, once the change is whole;
// the row signals tell each change of the rows as what it is.
class DocumentLibrary : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool searchIncomplete READ searchIncomplete NOTIFY changed)
    Q_PROPERTY(bool morePages READ morePages NOTIFY changed)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the document's id
        CategoryRole,
        StatusRole,
    };

    // The controller's own part; owner outlives it.
    DocumentLibrary(AppController &owner, std::shared_ptr<VorlindBackend> backend);
    ~DocumentLibrary() override;

    const QList<OvraDocument> &documents() const { return documentList; }
    bool loading() const { return isLoading; }
    const std::optional<QString> &loadError() const { return lastLoadError; }
    const QString &query() const { return searchQuery; }
    const std::optional<QString> &category() const { return categoryFilter; }
    const std::optional<DocumentFolder> &folder() const { return folderFilter; }
    const std::optional<QString> &nextCursor() const { return pageCursor; }
    bool morePages() const { return pageCursor.has_value(); }
    bool searchIncomplete() const { return isSearchIncomplete; }
    CountStatus countStatus() const { return categoryCountStatus; }
    // The counts of the tiles: the server's, or in the sample workspace its documents'.
    QMap<QString, qint64> categoryCounts() const;
    std::optional<qint64> countTotal() const;

    // Filters: the first page again. Without a session only stored.
    QCoro::Task<void> setFilters(std::optional<QString> category, QString query, bool clearFolder = false);
    QCoro::Task<void> search(QString query);
    QCoro::Task<void> filterByFolder(std::optional<DocumentFolder> folder);
    // The next page; nothing while a load runs or at the end.
    QCoro::Task<void> loadMore();

    // Folders, one change after another, and a listing after the changes asked before it: a
    // sheet opened while a save is under way lists the saved folder.
    QCoro::Task<QList<DocumentFolder>> listFolders();
    QCoro::Task<DocumentFolder> saveFolder(QString name, std::optional<QString> autoCategory,
                                           std::optional<QString> id);
    QCoro::Task<void> deleteFolder(QString id);

    // One document as the server has it now.
    QCoro::Task<OvraDocument> detail(OvraDocument document);
    QCoro::Task<std::optional<DuplicatePair>> duplicatePair(OvraDocument document);
    // What a document screen shows of one document, read for the session the screen works in.
    // JPEG bytes of one server-rendered page, from 1, in the adopted session.
    QCoro::Task<QByteArray> pagePreview(QString documentId, int page);
    QCoro::Task<nlohmann::json> explain(QString documentId, QString attemptKey, QString language,
                                        std::optional<QString> sessionId);
    // The explanation stored for exactly this version and language, or none.
    QCoro::Task<std::optional<nlohmann::json>> storedExplanation(QString documentId, QString language,
                                                                 std::optional<QString> sessionId,
                                                                 qint64 version);
    // The file to share or save a copy of, and the one to print.
    QCoro::Task<DocumentFile> shareFile(OvraDocument document);
    QCoro::Task<DocumentFile> printFile(OvraDocument document);

    // The first page (or the next) with the filters; a stale cursor starts over, a session the
    // server no longer knows signs out.
    QCoro::Task<void> load(SessionKey key, bool append);
    // The counts again, in the background.
    void startCountRefresh(SessionKey key);
    // Everything of the last session; a load still running is left to end unheard. The rows the
    // next workspace starts with (the sample workspace's documents) take the old ones' place in
    // the same reset.
    void clear(QList<OvraDocument> startRows = {});

    // The changes the controller composes with other parts; the rows tell the views at once,
    // changed() waits for announce() once the whole operation is in place.
    // All rows anew (the sample workspace's documents).
    void assign(QList<OvraDocument> documents);
    // A listed document as it is now.
    void replace(const OvraDocument &document);
    template<typename Predicate>
    void removeIf(Predicate drop)
    {
        for (qsizetype i = documentList.size() - 1; i >= 0; --i) {
            if (!drop(std::as_const(documentList)[i]))
                continue;
            beginRemoveRows({}, int(i), int(i));
            documentList.removeAt(i);
            endRemoveRows();
        }
    }
    // Nothing once the controller is disposed.
    void announce();
    void announceCounts();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Documents, filters, paging, loading and load errors.
    void changed();
    // The category counts and their status. The totals of the sample workspace and of this
    // device's uploads follow the documents, so whoever shows counts also listens to changed().
    void countsChanged();

private:
    enum class PageFollowUp { none, firstPage, signOut };

    void applyPage(DocumentPage &page, bool append, bool unfiltered);
    void mergeReading(bool unfiltered);
    QCoro::Task<void> refreshCounts(SessionKey key);
    void resetCounts();

    AppController &owner;
    std::shared_ptr<VorlindBackend> backend;
    QList<OvraDocument> documentList;
    bool isLoading = false;
    std::optional<QString> lastLoadError;
    QString searchQuery;
    std::optional<QString> categoryFilter;
    std::optional<DocumentFolder> folderFilter;
    // Without a context: a turn whose library went still resumes, and forOwner ends it there.
    AsyncMutex folderWork;
    std::optional<QString> pageCursor;
    bool isSearchIncomplete = false;
    int loadGeneration = 0;
    int countGeneration = 0;
    CountStatus categoryCountStatus = CountStatus::loading;
    std::optional<qint64> serverTotal;
    QMap<QString, qint64> countsByCategory;
};
