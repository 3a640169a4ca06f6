// One PDF checked as the capture checks it (checkPdfBytes: page count and password test from one
// scan), over the file mapped rather than read, the answer printed: what bench_pdf_checks times
// as a whole process beside qpdf.
// It links the PDF checks alone, so starting it loads no Qt library (libcrypto only). With --start it only starts
// and exits, which shows what of the whole process is start-up.
#include "pdf_check_answer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0)
        return 0;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.pdf | --start\n", argv[0]);
        return 2;
    }
    std::puts(pdfCheckAnswer(checkPdfFile(argv[1])).c_str());
    return 0;
}
