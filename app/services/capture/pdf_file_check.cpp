#include "services/capture/pdf_file_check.h"

#include "services/capture/pdf_pages.h"
#include "services/capture/pdf_password.h"

#include <QtCore/qsystemdetection.h>

#include <algorithm>
#include <fstream>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

PdfFileCheck checkBytes(const char *data, int64_t size)
{
    return checkPdfBytes(QByteArrayView(data, qsizetype(size)));
}

// Reads the stream to its end, so files whose size the system does not know (pipes) are read whole.
std::optional<PdfFileCheck> checkCopy(const std::filesystem::path &path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<char> bytes;
    // A size known beforehand saves growing (and copying) the buffer as it fills.
    const auto expected = std::filesystem::file_size(path, error);
    if (!error && int64_t(expected) <= pdfFileCopyLimit)
        bytes.reserve(size_t(expected) + 1);
    constexpr int64_t chunk = 1 << 20;
    // One byte past the limit is read to tell a file of the limit from a larger one.
    while (in) {
        const size_t had = bytes.size();
        const int64_t room = pdfFileCopyLimit + 1 - int64_t(had);
        if (room <= 0)
            return std::nullopt;
        const int64_t want = std::min(chunk, room);
        bytes.resize(had + size_t(want));
        in.read(bytes.data() + had, std::streamsize(want));
        bytes.resize(had + size_t(in.gcount()));
    }
    if (in.bad() || int64_t(bytes.size()) > pdfFileCopyLimit)
        return std::nullopt;
    return checkBytes(bytes.data(), int64_t(bytes.size()));
}

#ifndef Q_OS_WIN
// None when the file is not a regular file that can be mapped (then it is read instead).
std::optional<PdfFileCheck> checkMapped(const std::filesystem::path &path)
{
    struct stat info
    {};
    // Only a regular file is opened here: opening a pipe would take its writer's first bytes.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = size_t(info.st_size);
    // Not populated: the checks read the structure and skip stream data, most of a large file.
    void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return std::nullopt;
    const PdfFileCheck check = checkBytes(static_cast<const char *>(map), int64_t(size));
    ::munmap(map, size);
    return check;
}
#endif

} // namespace

PdfFileCheck checkPdfBytes(QByteArrayView bytes)
{
    PdfFileCheck check;
    check.readable = true;
    try {
        const PdfScan scan = pdfScan(bytes);
        check.pages = scan.pages;
        check.needsPassword = pdfNeedsPassword(bytes, scan.encryptNamed);
    } catch (...) {
        // both answers stay unknown
    }
    return check;
}

PdfFileCheck checkPdfFile(const std::filesystem::path &path, PdfFileAccess access)
{
    try {
#ifndef Q_OS_WIN
        if (access == PdfFileAccess::MapOrCopy) {
            if (auto mapped = checkMapped(path))
                return *mapped;
        }
#endif
        if (auto copied = checkCopy(path))
            return *copied;
    } catch (...) {
        // unreadable: the empty result says the file was not checked
    }
    return {};
}
