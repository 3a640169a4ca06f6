/*
 * Defines the platform log category, with messages below info off by default.
 */
#include "platform/diagnostics/logging.h"

Q_LOGGING_CATEGORY(platformLog, "vorlind.platform", QtInfoMsg)
