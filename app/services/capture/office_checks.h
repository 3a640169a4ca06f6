#pragma once

#include "services/capture/byte_view.h"

#include <optional>

// Whether the "[Content_Types].xml" member whose central-directory record starts at recordOffset
// declares a macro-enabled content type: true, false, or none when it cannot be read.
std::optional<bool> macroEnabledManifest(ByteView data, int64_t recordOffset);

// Whether a compound file holds an encrypted Word document or an encrypted Office Open XML
// package. Anything damaged or out of range answers false.
bool isEncryptedOfficeContainer(ByteView data);
