#pragma once

#include "models/instant.h"
#include "services/capture/captured_file.h"

#include <QString>

// One file kept by the offline draft store until it is uploaded.
struct LocalDraft
{
    QString id; // 32 lower-case hexadecimal digits
    QString owner;
    CapturedFile file;
    Instant createdAt; // when it was saved
};
