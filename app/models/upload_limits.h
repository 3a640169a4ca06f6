#pragma once

#include <QtGlobal>

// What one document may be. The service refuses more, so every step before it (capture, drafts,
// a drop on the window, the upload itself) holds the same bounds.
namespace upload_limits {

inline constexpr qint64 maxFileBytes = 15 * 1024 * 1024; // 15 MiB
inline constexpr int maxPdfPages = 15;
// Files one batch takes; a drop on the window holds the same bound.
inline constexpr int maxBatchFiles = 20;

} // namespace upload_limits
