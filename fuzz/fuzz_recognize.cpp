// Content recognition over arbitrary bytes; the first byte picks the file name, since the
// extension chooses among formats that share a container.
#include "services/capture/file_recognition.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const names[] = {"a.docx", "a.doc", "a.xls", "a.ppt", "a.txt", "a.csv", "a.md", "a"};
    const char *name = size > 0 ? names[data[0] % 8] : "a";
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FileRecognition::recognize(bytes, QString::fromLatin1(name));
    if (size > 0)
        FileRecognition::recognize(bytes.sliced(1), QString::fromLatin1(name));
    FileRecognition::looksLikeText(bytes);
    FileRecognition::isHeif(bytes);
    return 0;
}
