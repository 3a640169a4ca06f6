/*
 * Keeps one process-wide slot for installed preferences: current() answers from it while it is
 * filled and from the system's otherwise, and changes are announced through one shared signal
 * object.
 */
#include "ui/kit/platform_prefs.h"

#include "ui/kit/progress_ring_paint.h"

#include <QAccessible>
#include <QApplication>
#include <QStyleHints>

namespace {

std::shared_ptr<PlatformPrefs> &installed()
{
    static std::shared_ptr<PlatformPrefs> prefs;
    return prefs;
}

} // namespace

// The slot owns an installed object, so a later install() may destroy what this reference points
// to: read the values at once instead of keeping it.
const PlatformPrefs &PlatformPrefs::current()
{
    static const SystemPlatformPrefs system;
    if (const auto &prefs = installed())
        return *prefs;
    return system;
}

void PlatformPrefs::install(std::shared_ptr<PlatformPrefs> prefs)
{
    // Replaced before the announcement, so listeners that call current() already read the new
    // values.
    installed() = std::move(prefs);
    announceChange();
}

void PlatformPrefs::announceChange()
{
    emit PlatformPrefsSignals::instance().changed();
}

PlatformPrefsSignals &PlatformPrefsSignals::instance()
{
    static PlatformPrefsSignals signals_;
    return signals_;
}

bool SystemPlatformPrefs::reducedMotion() const
{
    return progress_ring::systemReducedMotion();
}

double SystemPlatformPrefs::textScale() const
{
    // Qt folds the system's text size into the fonts and the device pixel ratio already.
    return 1.0;
}

bool SystemPlatformPrefs::accessibleNavigation() const
{
    return QAccessible::isActive();
}
