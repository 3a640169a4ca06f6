#pragma once

#include <QLoggingCategory>

// The log of the platform layer ("vorlind.platform").
// What went wrong goes in, never a secret or a document's text. Debug lines, for failures the
// program rides over, show with QT_LOGGING_RULES="vorlind.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(platformLog)
