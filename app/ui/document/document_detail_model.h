#pragma once

#include "models/document.h"
#include "models/folder.h"
#include "services/backend/backend_results.h"
#include "ui/document/document_rules.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class AppController;

// The state of one open document without its window: the record and how it is kept current,
// its page images, duplicate pair, folders, shared access and the explanation. Every result of
// a wait is used only while the model exists and the backend session is still the one the work
// started in; otherwise it is dropped without a message. UI thread only.
class DocumentDetailModel : public QObject
{
    Q_OBJECT
public:
    // What the model asks of the screen that shows it.
    struct Hooks
    {
        std::function<QCoro::Task<bool>()> confirmExplain;
        // The sample explanation of a sample document in a language, or none.
        std::function<std::optional<nlohmann::json>(const QString &, const QString &)> sampleExplanation;
    };

    DocumentDetailModel(AppController &controller, OvraDocument document,
                        std::optional<DocumentSearchMatch> match, Hooks hooks, QObject *parent = nullptr);
    ~DocumentDetailModel() override;

    AppController &controller() const { return app; }
    const OvraDocument &document() const { return shown; }
    const OvraDocument &openedWith() const { return opened; }
    const std::optional<DocumentSearchMatch> &match() const { return openingMatch; }
    bool isSample() const { return shown.sampleKind.has_value(); }

    bool loading() const { return isLoading; }
    bool loadedOnce() const { return hasLoadedOnce; }
    bool fresh() const { return isFresh; }
    bool accessLost() const { return hasLostAccess; }
    const std::optional<QString> &error() const { return lastError; }
    bool firstPageFailed() const { return pageOneFailed; }
    const std::optional<DuplicatePair> &pair() const { return duplicatePair; }
    const std::optional<QList<DocumentFolder>> &folders() const { return folderList; }
    bool sharing() const { return isSharing; }
    bool deleting() const { return isDeleting; }

    DocumentViewFacts viewFacts() const;
    bool editLocked() const { return shown.shared || shown.isProcessing(); }
    bool deadlinesOn() const;
    QList<Deadline> dueDeadlines() const;
    std::optional<DocumentSearchMatch> shownMatch() const;
    bool codeBackend() const;
    QString languageCode() const;

    // Loading and following.
    QCoro::Task<void> load();
    QCoro::Task<QByteArray> loadPage(int page);
    QCoro::Task<void> loadPair(OvraDocument document);
    QCoro::Task<void> loadFolders();
    // Runs on every notification of the application state.
    void followLibrary();
    bool lostSharedAccess(const QString &code) const;
    void invalidateSharedAccess();
    // Replaces the shown record (a saved edit, a move) and tells the screen.
    void replaceDocument(OvraDocument document);
    void clearPair();
    void setSharing(bool value);
    void setDeleting(bool value);

    // The explanation.
    QString scopeNow() const;
    bool explanationShown() const { return shownExplanationNow().has_value(); }
    std::optional<nlohmann::json> shownExplanationNow() const;
    bool canExplain() const;
    bool explainEnabled() const;
    bool explainDone() const;
    bool explaining() const { return isExplaining; }
    bool explainBusy() const { return isExplainBusy; }
    bool sampleExplanationShown() const { return isSampleExplanation; }
    // The attempt key kept for a repeat, with the request scope it was made for.
    const std::optional<std::pair<QString, QString>> &attempt() const { return attemptKey; }
    const std::optional<QString> &storedScope() const { return storedFor; }
    QCoro::Task<void> loadStored();
    QCoro::Task<void> explain();

signals:
    // After every change of state.
    void changed();
    // Every sheet and dialog above the screen is to close.
    void closeSheetsRequested();
    // A message bar: errorMessage of the code; an empty code: the sample-only text.
    void message(const QString &code);
    // An explanation arrived: the explanation sheet is to show.
    void explainSheetRequested();

private:
    QCoro::Task<void> explainRun();
    QCoro::Task<void> explainSample();
    QCoro::Task<void> explainOnServer();
    QCoro::Task<void> waitOnClock(std::chrono::milliseconds delay);
    void report(std::exception_ptr error) const;
    void notify() { emit changed(); }
    std::optional<QString> session() const;

    AppController &app;
    OvraDocument opened;
    OvraDocument shown;
    std::optional<DocumentSearchMatch> openingMatch;
    Hooks hooks;

    bool isLoading = false;
    bool hasLoadedOnce = false;
    bool isFresh = false;
    bool hasLostAccess = false;
    std::optional<QString> lastError;
    bool pageOneFailed = false;
    std::optional<DuplicatePair> duplicatePair;
    int pairRequests = 0;
    std::optional<QList<DocumentFolder>> folderList;
    std::optional<QString> lastListStatus;
    bool isSharing = false;
    bool isDeleting = false;

    bool isExplainBusy = false;
    bool isExplaining = false;
    std::optional<nlohmann::json> received;
    std::optional<QString> receivedFor;
    bool isSampleExplanation = false;
    std::optional<std::pair<QString, QString>> attemptKey; // (key, request scope)
    std::optional<nlohmann::json> stored;
    std::optional<QString> storedFor;
};
