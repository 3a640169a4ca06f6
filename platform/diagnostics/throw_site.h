#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <exception>

// mingw's <unwind.h> brings in <windows.h> and its macros: on Windows nothing is taken yet.
#if __has_include(<unwind.h>) && !defined(_WIN32)
#include <unwind.h>
#define VORLIND_HAS_UNWIND 1
#endif

// The stack where an error was made: the return addresses of at most 32 calls, taken when the
// error is constructed (so where it is thrown) and turned into source locations only when it is
// reported. Taking them walks the unwind tables, a few microseconds; nothing is read from disk.
// Error types of the application derive from it.
class ThrowSite
{
public:
    static constexpr int maxCalls = 32;

    [[gnu::noinline]] ThrowSite() noexcept { capture(); }

    int callCount() const { return count; }

    // The application's own source locations among the calls, innermost first, one a line
    // ("app/ui/kit/launch.cpp:41"), at most eight; empty when the build has no line tables.
    QString ownLocations() const;

private:
    void capture() noexcept
    {
#ifdef VORLIND_HAS_UNWIND
        _Unwind_Backtrace(&ThrowSite::step, this);
#endif
    }

#ifdef VORLIND_HAS_UNWIND
    static _Unwind_Reason_Code step(_Unwind_Context *context, void *site)
    {
        auto *self = static_cast<ThrowSite *>(site);
        if (self->count >= maxCalls)
            return _URC_END_OF_STACK;
        int beforeInstruction = 0;
        const std::uintptr_t address = _Unwind_GetIPInfo(context, &beforeInstruction);
        if (address == 0)
            return _URC_END_OF_STACK;
        // A return address points after its call; one less lies on the line that called.
        self->calls[self->count++] = beforeInstruction ? address : address - 1;
        return _URC_NO_REASON;
    }
#endif

    std::array<std::uintptr_t, maxCalls> calls{};
    int count = 0;
};

// The own source locations of the stack where error was made (as ThrowSite::ownLocations), or
// empty when it is not of a type that keeps its throw site.
QString throwSiteLocations(const std::exception_ptr &error) noexcept;

// Turns return addresses into the application's own source locations, at most limit of them.
QString ownSourceLocations(const std::uintptr_t *calls, int count, int limit = 8);
