/*
 * Keeps one retry object per widget as its direct child and finds the nearest by climbing the
 * parents.
 */
#include "ui/root/build_error_retry.h"

#include <QString>

#include <atomic>

BuildErrorRetry *BuildErrorRetry::install(QWidget *widget)
{
    // Direct children only: a retry attached further down belongs to another widget.
    BuildErrorRetry *retry = widget->findChild<BuildErrorRetry *>(QString(), Qt::FindDirectChildrenOnly);
    return retry ? retry : new BuildErrorRetry(widget);
}

BuildErrorRetry *BuildErrorRetry::maybeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *retry = w->findChild<BuildErrorRetry *>(QString(), Qt::FindDirectChildrenOnly))
            return retry;
    }
    return nullptr;
}
