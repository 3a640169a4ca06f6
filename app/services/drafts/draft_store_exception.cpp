#include "services/drafts/draft_store_exception.h"

DraftStoreException::DraftStoreException(QString code)
    : m_code(std::move(code)), m_text("DraftStoreException(" + m_code.toUtf8() + ")")
{
}
