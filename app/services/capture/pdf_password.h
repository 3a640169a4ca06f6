#pragma once

#include <QByteArrayView>

#include <optional>

// Whether a PDF cannot be opened with the empty user password: true (a password is needed), false
// (not encrypted, or the empty password opens it), none (cannot tell). Never throws. Pure and
// synchronous; callers run it on a worker for large files. A file without the word /Encrypt costs
// one byte search.
std::optional<bool> pdfNeedsPassword(QByteArrayView bytes);
// The same when a scan of the file's structure (pdfScan) has told whether /Encrypt is named
// there; with none, every byte is searched for it.
std::optional<bool> pdfNeedsPassword(QByteArrayView bytes, std::optional<bool> encryptNamed);
