#pragma once

#include "models/instant.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Where a search hit lies, in this order.
enum class SearchMatchSource { text, title, originalName };

// A search hit inside a document as the server reports it.
struct DocumentSearchMatch
{
    SearchMatchSource source = SearchMatchSource::text;
    QString excerpt = {}; // never blank
    std::optional<qint64> page = std::nullopt; // from 1, only for SearchMatchSource::text

    // None unless value is an object with a known "source" and a non-blank "excerpt"; a "page" that
    // is not an integer of at least 1, or any page of a title or name match, is dropped. Never throws.
    static std::optional<DocumentSearchMatch> fromJson(const nlohmann::json &value);

    bool operator==(const DocumentSearchMatch &) const = default;
};

// A stored document as the backend returns it. A value: a change makes a new record.
struct OvraDocument
{
    QString id = {};
    QString title = {};
    QString category = QStringLiteral("other");
    QString status = QStringLiteral("inbox");
    QString text = {}; // the recognised text of all pages
    QString originalName = {};
    QString downloadName = {}; // the name offered when the file is saved or shared
    QString mimeType = QStringLiteral("application/pdf"); // of the stored, readable version
    std::optional<QString> originalMime = std::nullopt; // of the upload, when the server converted it
    std::optional<QString> sourceName =
        std::nullopt; // file name of the uploaded source of a converted document
    bool sourceTruncated = false;
    std::optional<QString> readError = std::nullopt; // the server's reading error code
    Instant createdAt = {};
    qint64 sizeBytes = 0;
    qint64 pageCount = 1;
    qint64 version = 1; // guards updates
    bool needsReview = true;
    bool shared = false; // shared with this account and read-only for it
    std::optional<QString> sampleKind = std::nullopt; // set only on documents of the sample workspace
    std::optional<QString> folderId = std::nullopt;
    std::optional<DocumentSearchMatch> searchMatch = std::nullopt;
    std::optional<QString> duplicateOf = std::nullopt;
    std::optional<QString> duplicateKind = std::nullopt;
    bool duplicateKept = false;
    qint64 pagesUnread = 0;

    // Reads a snake_case JSON object. Throws TypeError for a missing or mistyped member and
    // FormatError for a "created_at" that is no ISO-8601 date-time.
    static OvraDocument fromJson(const nlohmann::json &json);

    // The fields copyWith can change; an unset one keeps the old value.
    struct Changes
    {
        std::optional<QString> category = std::nullopt;
        std::optional<bool> duplicateKept = std::nullopt;
        std::optional<QString> title = std::nullopt;
    };
    // doc.copyWith({.title = name})
    OvraDocument copyWith(const Changes &changes) const;
    OvraDocument copyWith() const { return *this; }

    bool isProcessing() const; // "uploading" or "processing"
    bool isFailed() const;
    // The file name under which the document is shared, printed or saved: for a converted
    // document the source's name, or the name with the extension of the original's format.
    QString shareName() const;

    bool operator==(const OvraDocument &) const = default;
};

// Declared with the record, before any signal or variant names it.
Q_DECLARE_METATYPE(OvraDocument)

// The four invented documents of the sample workspace, a new list on every call.
QList<OvraDocument> sampleDocuments();
