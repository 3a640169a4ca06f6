#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform {

// A system library, or one of its functions, that could not be had.
class LibraryLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using LibraryFunction = void (*)();

// Finds functions in one loaded library for a table's bind(); remembers the first it missed.
class LibrarySymbols
{
public:
    explicit LibrarySymbols(void *handle) : m_handle(handle) {}

    // Sets slot to the library's function called name, or to null when there is none.
    template <typename Function>
    void operator()(Function &slot, const char *name)
    {
        slot = reinterpret_cast<Function>(find(name));
    }

    // The first name that was not found; empty when all were.
    const std::string &missing() const { return m_missing; }

private:
    LibraryFunction find(const char *name);

    void *m_handle;
    std::string m_missing;
};

// Passes a table's slot and its name, spelled once: VORLIND_BIND(symbols, EVP_sha256).
#define VORLIND_BIND(symbols, function) (symbols)(function, #function)

namespace detail {
// Loads fileName (never unloaded) and lets bind fill table from it. Why it failed, or empty.
std::string loadTable(const char *fileName, void *table, void (*bind)(void *, LibrarySymbols &));
} // namespace detail

// A table of function pointers from a system library that is loaded the first time the table is
// asked for, so the program starts without it. Table is a struct of function pointers, each
// declared with the type of the real function (decltype(&::name)), with a member
// void bind(LibrarySymbols &) that passes every slot and its name (VORLIND_BIND). One attempt is
// made, by whichever thread asks first; a library the process already has is found, not loaded
// twice. The system's loader is called directly rather than through QLibrary, so that the PDF
// checks, which use libcrypto, still need no Qt library at run time.
template <typename Table>
class LazyLibrary
{
public:
    // fileName: the name the system's loader knows the library by (soname, DLL name).
    explicit LazyLibrary(const char *fileName) : m_fileName(fileName) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The whole table; LibraryLoadError when the library or any of its functions is missing.
    const Table &functions()
    {
        // A mutex rather than std::call_once, whose thread-local state would tie the
        // application library to the dynamic loader's TLS entry.
        if (!m_done.load(std::memory_order_acquire)) {
            const std::lock_guard lock(m_mutex);
            if (!m_done.load(std::memory_order_relaxed)) {
                m_error = detail::loadTable(m_fileName, &m_table, [](void *table, LibrarySymbols &symbols) {
                    static_cast<Table *>(table)->bind(symbols);
                });
                m_done.store(true, std::memory_order_release);
            }
        }
        if (!m_error.empty())
            throw LibraryLoadError(m_error);
        return m_table;
    }

private:
    const char *m_fileName;
    std::mutex m_mutex;
    std::atomic<bool> m_done = false;
    std::string m_error;
    Table m_table{};
};

} // namespace platform
