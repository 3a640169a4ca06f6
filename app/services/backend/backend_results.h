#pragma once

#include "models/document.h"
#include "models/instant.h"
#include "models/user.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// What a backend offers; read once after start.
struct BackendCapabilities
{
    bool registrationEnabled = false;
    bool localExplanationProcessing = false;
    bool pagePreviewsEnabled = false;
    bool emailVerificationEnabled = false;
    bool deadlinesEnabled = false; // DeadlineBackend is available

    bool operator==(const BackendCapabilities &) const = default;
};

struct SignInResult
{
    QString sessionId = {}; // the backend session identifier of the new session
    OvraUser user = {};
};

// The documents of one library page. The list object itself can carry the mark "incomplete
// search" (markIncompleteSearchPage): a copy of the list starts unmarked, a moved list keeps it.
class DocumentList : public QList<OvraDocument>
{
public:
    DocumentList() = default;
    DocumentList(QList<OvraDocument> documents) : QList<OvraDocument>(std::move(documents)) {}
    DocumentList(std::initializer_list<OvraDocument> documents) : QList<OvraDocument>(documents) {}
    DocumentList(const DocumentList &other) : QList<OvraDocument>(other) {}
    DocumentList(DocumentList &&other) noexcept
        : QList<OvraDocument>(std::move(other)), incompleteSearch(other.incompleteSearch)
    {
        other.incompleteSearch = false;
    }
    DocumentList &operator=(const DocumentList &other)
    {
        QList<OvraDocument>::operator=(other);
        incompleteSearch = false;
        return *this;
    }
    DocumentList &operator=(DocumentList &&other) noexcept
    {
        QList<OvraDocument>::operator=(std::move(other));
        incompleteSearch = std::exchange(other.incompleteSearch, false);
        return *this;
    }

private:
    friend void markIncompleteSearchPage(DocumentList &documents);
    friend bool isIncompleteSearchPage(const DocumentList &documents);
    bool incompleteSearch = false;
};

// Marks the list as the result of a search that did not cover every document.
void markIncompleteSearchPage(DocumentList &documents);
// Whether this list object carries the mark.
bool isIncompleteSearchPage(const DocumentList &documents);

struct DocumentPage
{
    DocumentList documents = {};
    std::optional<QString> nextCursor = std::nullopt; // none when there is no further page
};

struct CategoryCounts
{
    QMap<QString, qint64> byCategory = {}; // a category without documents has no entry
    qint64 total = 0;

    bool operator==(const CategoryCounts &) const = default;
};

struct ConsentSnapshot
{
    std::optional<QString> ai = std::nullopt; // version of the AI-processing consent in force
    std::optional<QString> health = std::nullopt; // version of the health-data consent
    bool terms = false; // a valid acceptance of the terms exists

    bool operator==(const ConsentSnapshot &) const = default;
};

struct DeletionResult
{
    bool pending = false; // queued by the server, not finished
    std::optional<QString> reference = std::nullopt; // 32 hexadecimal digits, for a pending deletion

    bool operator==(const DeletionResult &) const = default;
};

struct DuplicateSide
{
    QString id = {};
    QString name = {}; // the title, or the original file name when the title is blank
    Instant createdAt = {};

    bool operator==(const DuplicateSide &) const = default;
};

// Two uploads of the same document: duplicate is the later one, whose "duplicate_of" points at
// original.
struct DuplicatePair
{
    DuplicateSide duplicate = {};
    DuplicateSide original = {};

    // The side that is not the shown one; ArgumentError ("shownId", "gehört nicht zum Paar") for
    // an id of neither side.
    DuplicateSide other(const QString &shownId) const;
    bool contains(const QString &id) const;

    bool operator==(const DuplicatePair &) const = default;
};

// The archive of an export part on disk, written there while the part was built. The file is
// removed with the last reference to it unless it was moved away.
class ExportPartFile
{
public:
    explicit ExportPartFile(QString path) : filePath(std::move(path)) {}
    ~ExportPartFile();
    ExportPartFile(const ExportPartFile &) = delete;
    ExportPartFile &operator=(const ExportPartFile &) = delete;

    QString path() const { return filePath; }
    qint64 size() const;
    QByteArray readAll() const;
    // Moves the file to target, replacing a file there; across file systems it is copied in
    // chunks and committed whole. false (with the reason in error) when that fails.
    bool moveTo(const QString &target, QString *error = nullptr);

private:
    QString filePath;
    bool moved = false;
};

// One ZIP archive of an account export: its bytes, or the file they were written into (then
// bytes is empty).
struct ExportPart
{
    QByteArray bytes = {};
    int partCount = 1; // parts of the whole export, the same in every part
    QString fileName = {};
    std::shared_ptr<ExportPartFile> file = {};

    // The archive's bytes wherever they are.
    QByteArray archive() const { return file ? file->readAll() : bytes; }

    bool operator==(const ExportPart &) const = default;
};

// The filter and search of listDocuments.
struct DocumentQuery
{
    std::optional<QString> category = std::nullopt;
    std::optional<QString> cursor = std::nullopt;
    std::optional<QString> folderId = std::nullopt;
    QString query = {};
};

// What updateDocument changes. The folder changes only with changeFolder; then an unset folderId
// takes the document out of its folder.
struct DocumentUpdate
{
    std::optional<QString> category = std::nullopt;
    bool changeFolder = false;
    std::optional<QString> folderId = std::nullopt;
    std::optional<QString> title = std::nullopt;
    qint64 version = 1; // refused when no longer the stored one
};

// What updateDeadline changes; with nothing set it only reads the row. done true writes the
// current instant, false clears it.
struct DeadlineUpdate
{
    std::optional<bool> done = std::nullopt;
    std::optional<QDate> dueDate = std::nullopt;
    std::optional<QString> label = std::nullopt;
    std::optional<bool> remind = std::nullopt;
};
