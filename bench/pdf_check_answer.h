#pragma once

#include "services/capture/pdf_file_check.h"

#include <string>

// The answer of a PDF check as one line, the same from the benchmark and its check process.
inline std::string pdfCheckAnswer(const PdfFileCheck &check)
{
    if (!check.readable)
        return "unreadable";
    return "pages=" + (check.pages ? std::to_string(*check.pages) : std::string("none")) + " password="
           + (check.needsPassword ? (*check.needsPassword ? "needed" : "not-needed") : "cannot-tell");
}
