/*
 * Relays export parts one at a time while updating a shared counter that also carries the stop
 * request.
 */
#include "ui/account/export_progress.h"

QCoro::AsyncGenerator<ExportPart> countedParts(QCoro::AsyncGenerator<ExportPart> parts,
                                               std::shared_ptr<PartCounter> counter)
{
    auto it = co_await parts.begin();
    while (it != parts.end()) {
        ExportPart part = *it;
        counter->total = part.partCount;
        if (counter->stopRequested)
            co_return;
        emit counter->changed();
        co_yield part;
        // Reached only when the consumer resumes, so a stop during saving still counts that part.
        ++counter->saved;
        emit counter->changed();
        if (counter->stopRequested)
            co_return;
        co_await ++it;
    }
}
