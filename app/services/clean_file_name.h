#pragma once

#include <QString>

// A name from outside (the server, an archive, a user's clipboard) made safe to use as one file
// name on every desktop system: the last path component only, without characters that Windows
// refuses or that mislead the reader (controls, direction overrides, look-alike slashes), never a
// reserved device name, and at most 255 UTF-8 bytes with the extension kept where possible.
// Returns fallback when nothing usable is left.
QString cleanFileName(const QString &name, const QString &fallback);

// The longest a cleaned name is, in UTF-8 bytes (the limit of common file systems).
inline constexpr qsizetype maxFileNameBytes = 255;
