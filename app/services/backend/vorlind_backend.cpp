/*
 * Defines, out of line, the defaulted destructors of the backend contract and its optional
 * capability interfaces, so the headers only declare them and this translation unit supplies the
 * single definition of each.
 */
#include "services/backend/vorlind_backend.h"

#include "services/backend/optional_backends.h"

VorlindBackend::~VorlindBackend() = default;
PasswordlessBackend::~PasswordlessBackend() = default;
CategoryCountBackend::~CategoryCountBackend() = default;
DuplicateBackend::~DuplicateBackend() = default;
DeadlineBackend::~DeadlineBackend() = default;
ProfilePhotoBackend::~ProfilePhotoBackend() = default;
PartedExportBackend::~PartedExportBackend() = default;
ConsentBackend::~ConsentBackend() = default;
UploadStateKeeper::~UploadStateKeeper() = default;
ResumableUploadBackend::~ResumableUploadBackend() = default;
