#include "ui/kit/motion.h"

#include "ui/kit/platform_prefs.h"

#include <QWidget>

#include <algorithm>

namespace kit {

bool reducedMotion()
{
    return PlatformPrefs::current().reducedMotion();
}

int childHeight(const QWidget *child, int width)
{
    if (!child)
        return 0;
    // A wrapped label's minimum is its text at the narrowest width: no lower bound here.
    if (width > 0 && child->hasHeightForWidth())
        return child->heightForWidth(width);
    return std::max(child->sizeHint().height(), child->minimumSizeHint().height());
}

} // namespace kit
