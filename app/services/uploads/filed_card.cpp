/*
 * Follows upload ids until a poll shows them finished, then turns them into cards. One card is on
 * show and the others wait in a list whose front comes next when the shown card is dismissed or
 * forgotten. A ready card replaces whatever is on show, a failed one only an empty place or
 * another failure.
 */
#include "services/uploads/filed_card.h"

#include <array>

void FiledCardTracker::noteUpload(const QString &documentId)
{
    ids.insert(documentId);
}

bool FiledCardTracker::tracks(const QString &documentId) const
{
    return ids.contains(documentId);
}

int FiledCardTracker::readingCount() const
{
    return int(ids.size());
}

std::optional<FiledCard> FiledCardTracker::onPolled(const OvraDocument &document)
{
    if (!ids.contains(document.id) || document.isProcessing())
        return std::nullopt;
    // Untracked before the status is looked at, so a second poll of the same document makes no
    // second card.
    ids.remove(document.id);
    if (document.status == QLatin1String("ready")) {
        // With A on show and B now ready, A goes to the front and B shows; dismissing B brings A
        // back.
        if (shown)
            waiting.prepend(*shown);
        shown = FiledCard{document, false};
        return shown;
    }
    if (document.status == QLatin1String("failed")) {
        if (shown && !shown->failed) {
            // Behind the ready cards, so the failure is still told once they are dismissed.
            waiting.append(FiledCard{document, true});
            return std::nullopt;
        }
        if (shown)
            waiting.prepend(*shown);
        shown = FiledCard{document, true};
        return shown;
    }
    return std::nullopt;
}

void FiledCardTracker::forget(const QString &documentId)
{
    ids.remove(documentId);
    // Runs before showNext, which could otherwise bring up a waiting card of the same document.
    waiting.removeIf([&documentId](const FiledCard &c) { return c.document.id == documentId; });
    if (shown && shown->document.id == documentId)
        showNext();
}

void FiledCardTracker::replace(const OvraDocument &document)
{
    if (shown && shown->document.id == document.id)
        shown = FiledCard{document, shown->failed};
    for (FiledCard &c : waiting)
        if (c.document.id == document.id)
            c = FiledCard{document, c.failed};
}

void FiledCardTracker::dismiss()
{
    showNext();
}

void FiledCardTracker::showNext()
{
    shown.reset();
    if (!waiting.isEmpty())
        shown = waiting.takeFirst();
}

void FiledCardTracker::clear()
{
    ids.clear();
    shown.reset();
    waiting.clear();
}

std::chrono::milliseconds statusPollDelay(int n)
{
    using namespace std::chrono_literals;
    static constexpr std::array<std::chrono::seconds, 7> delays{2s, 3s, 5s, 8s, 13s, 20s, 30s};
    if (n < 0)
        n = 0;
    return n < int(delays.size()) ? delays[std::size_t(n)] : delays.back();
}
