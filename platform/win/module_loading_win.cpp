// The folder of the code on Windows: of the DLL (or program) that holds this very function.
#include "platform/module_loading.h"

#ifdef Q_OS_WIN
#include <QFileInfo>

#include <string>

#include <windows.h>

namespace platform {

QString codeFolder()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&codeFolder), &self))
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

} // namespace platform
#endif
