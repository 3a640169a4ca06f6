// The folder of the application library on Windows, where the print module sits beside it.
#include "ui/files/print_module.h"

#ifdef Q_OS_WIN
#include <QFileInfo>

#include <string>

#include <windows.h>

QString applicationLibraryFolder()
{
    // The module that holds this very function: the application library, not the program.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&applicationLibraryFolder), &self))
        return QString();
    // A path longer than the buffer comes back cut off, filling it: grow up to the longest path.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768)
            return QString();
        buffer.resize(buffer.size() * 2);
    }
    return QFileInfo(QString::fromStdWString(buffer)).absolutePath();
}
#endif
