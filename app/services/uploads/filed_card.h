#pragma once

#include "models/document.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// The card shown when a fresh upload has been read: the document, and whether the server could
// not read it.
struct FiledCard
{
    OvraDocument document;
    bool failed = false;

    bool operator==(const FiledCard &) const = default;
};

// Follows fresh uploads until the server has read them and decides which filed card is shown.
class FiledCardTracker
{
public:
    void noteUpload(const QString &documentId);
    bool tracks(const QString &documentId) const;
    // The number of tracked uploads.
    int readingCount() const;

    // For a tracked upload that is no longer being read: untracks it and answers the card it
    // makes, which is then on show. A failure never pushes a ready card out.
    std::optional<FiledCard> onPolled(const OvraDocument &document);
    // Untracks the id; hides the card when it shows that document.
    void forget(const QString &documentId);
    // Puts the changed document on the card when the card shows it.
    void replace(const OvraDocument &document);
    // Hides the card; tracked uploads stay tracked.
    void dismiss();
    void clear();

    const std::optional<FiledCard> &card() const { return shown; }

private:
    QSet<QString> ids;
    std::optional<FiledCard> shown;
};

// The wait before status poll number n (from 0): 2, 3, 5, 8, 13, 20, then 30 seconds.
std::chrono::milliseconds statusPollDelay(int n);
