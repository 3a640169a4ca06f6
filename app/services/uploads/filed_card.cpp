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
    ids.remove(document.id);
    if (document.status == QLatin1String("ready")) {
        shown = FiledCard{document, false};
        return shown;
    }
    if (document.status == QLatin1String("failed")) {
        if (shown && !shown->failed)
            return std::nullopt;
        shown = FiledCard{document, true};
        return shown;
    }
    return std::nullopt;
}

void FiledCardTracker::forget(const QString &documentId)
{
    ids.remove(documentId);
    if (shown && shown->document.id == documentId)
        shown.reset();
}

void FiledCardTracker::replace(const OvraDocument &document)
{
    if (shown && shown->document.id == document.id)
        shown = FiledCard{document, shown->failed};
}

void FiledCardTracker::dismiss()
{
    shown.reset();
}

void FiledCardTracker::clear()
{
    ids.clear();
    shown.reset();
}

std::chrono::milliseconds statusPollDelay(int n)
{
    using namespace std::chrono_literals;
    static constexpr std::array<std::chrono::seconds, 7> delays{2s, 3s, 5s, 8s, 13s, 20s, 30s};
    if (n < 0)
        n = 0;
    return n < int(delays.size()) ? delays[std::size_t(n)] : delays.back();
}
