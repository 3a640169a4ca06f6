#include "services/backend/backend_results.h"

#include "models/errors.h"

void markIncompleteSearchPage(DocumentList &documents)
{
    documents.incompleteSearch = true;
}

bool isIncompleteSearchPage(const DocumentList &documents)
{
    return documents.incompleteSearch;
}

DuplicateSide DuplicatePair::other(const QString &shownId) const
{
    if (shownId == duplicate.id)
        return original;
    if (shownId == original.id)
        return duplicate;
    throw ArgumentError(QStringLiteral("shownId"), QStringLiteral("gehört nicht zum Paar"));
}

bool DuplicatePair::contains(const QString &id) const
{
    return duplicate.id == id || original.id == id;
}
