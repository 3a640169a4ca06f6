#pragma once

#include "models/document.h"

#include <QList>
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
// A card that gives way to a newer one, or a failure that cannot push a ready card out, waits:
// dismissing the card on show brings the next waiting one, so after a batch every filed
// document gets its card.
class FiledCardTracker
{
public:
    void noteUpload(const QString &documentId);
    bool tracks(const QString &documentId) const;
    // The number of tracked uploads.
    int readingCount() const;
    // The number of cards waiting behind the one on show.
    int waitingCount() const { return int(waiting.size()); }

    // For a tracked upload that is no longer being read: untracks it and answers the card it
    // makes when that card is now on show. A failure never pushes a ready card out.
    std::optional<FiledCard> onPolled(const OvraDocument &document);
    // Untracks the id; a card of that document goes (the next waiting one comes on show).
    void forget(const QString &documentId);
    // Puts the changed document on its card, on show or waiting.
    void replace(const OvraDocument &document);
    // Hides the card on show, and shows the next waiting one; tracked uploads stay tracked.
    void dismiss();
    void clear();

    const std::optional<FiledCard> &card() const { return shown; }
    const QList<FiledCard> &waitingCards() const { return waiting; }

private:
    void showNext();

    QSet<QString> ids;
    std::optional<FiledCard> shown;
    QList<FiledCard> waiting; // newest first
};

// The wait before status poll number n (from 0): 2, 3, 5, 8, 13, 20, then 30 seconds.
std::chrono::milliseconds statusPollDelay(int n);
