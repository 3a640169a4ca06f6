/*
 * Keeps the failure code and prepares the text what() returns.
 */
#include "services/drafts/draft_store_exception.h"

DraftStoreException::DraftStoreException(QString code)
    : failureCode(std::move(code)), text("DraftStoreException(" + failureCode.toUtf8() + ")")
{
}
