#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// Declared only: the check program includes this header without Qt's, and so loads no Qt library.
class QByteArrayView;

// The page count and the password test of a PDF, with the same answers as running pdfPageCount
// and pdfNeedsPassword over the file's bytes.
struct PdfFileCheck
{
    bool readable = false;
    std::optional<int64_t> pages;
    std::optional<bool> needsPassword;
};

// How the bytes are reached: mapped where the system and the file allow it (falling back to a
// copy), or always copied.
enum class PdfFileAccess { MapOrCopy, Copy };

// Files read by copying are read up to this size; a larger one is not readable.
inline constexpr int64_t pdfFileCopyLimit = int64_t(1) << 30;

// Both answers from one scan of the bytes' structure: the scan that counts the pages also tells
// whether /Encrypt is named, so an unencrypted file is never searched again. Never throws; what
// the capture runs over the bytes it holds.
PdfFileCheck checkPdfBytes(QByteArrayView bytes);

// The same over a file on disk. Never throws. A regular file is mapped read-only: one that another program shortens while it
// is checked can end the process, so the application, which holds the bytes anyway, checks them
// in memory and this is for tools that check files in place.
PdfFileCheck checkPdfFile(const std::filesystem::path &path, PdfFileAccess access = PdfFileAccess::MapOrCopy);
