#pragma once

#include <QByteArrayView>

#include <optional>

// Files above this size are examined on a background worker by the capture service.
inline constexpr qsizetype pdfBackgroundThreshold = 524288;

// The page count from the "Count" of a PDF's page-tree root, or none when the file uses a feature
// the counter does not read (object streams, encryption), looks tampered with, or costs too much
// work. Never throws. Pure and synchronous.
std::optional<int64_t> pdfPageCount(QByteArrayView bytes);

// One scan of a PDF's structure (its objects' and trailers' dictionaries; stream data skipped by
// its length): the page count as pdfPageCount answers it, and whether the name /Encrypt stands
// in that structure or in the trailer the end of the file points to. encryptNamed is none when
// the scan could not follow the file to its end.
struct PdfScan
{
    std::optional<int64_t> pages;
    std::optional<bool> encryptNamed;
};
PdfScan pdfScan(QByteArrayView bytes);
