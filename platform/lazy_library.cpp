/*
 * Loads a library through the system's own loader and fills a table of function pointers from it.
 * Failures come back as text, which the lazy wrapper keeps and throws.
 */
#include "platform/lazy_library.h"

#include <QtCore/qsystemdetection.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

LibraryFunction LibrarySymbols::find(const char *name)
{
#ifdef Q_OS_WIN
    const auto function = reinterpret_cast<LibraryFunction>(
        GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
    const auto function = reinterpret_cast<LibraryFunction>(dlsym(m_handle, name));
#endif
    // Only the first missing name is kept; the search goes on, so later slots are still filled.
    if (!function && m_missing.empty())
        m_missing = name;
    return function;
}

namespace detail {

std::string loadTable(const char *fileName, void *table, void (*bind)(void *, LibrarySymbols &))
{
    // The handle is never closed: the table's pointers need the library for the process's life.
#ifdef Q_OS_WIN
    void *handle = LoadLibraryA(fileName);
    if (!handle)
        return std::string(fileName) + " could not be loaded (error " + std::to_string(GetLastError()) + ")";
#else
    void *handle = dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // Calling dlerror also clears the message, so it is read once and kept.
        const char *why = dlerror();
        return std::string(fileName) + " could not be loaded: " + (why ? why : "unknown error");
    }
#endif
    LibrarySymbols symbols(handle);
    bind(table, symbols);
    // Checked after bind has tried every name, since a lookup does not stop it.
    if (!symbols.missing().empty())
        return std::string(fileName) + " lacks " + symbols.missing();
    return {};
}

} // namespace detail

} // namespace platform
