/*
 * Defines the interface's log category, with debug messages off by default.
 */
#include "ui/kit/logging.h"

Q_LOGGING_CATEGORY(uiLog, "vorlind.ui", QtInfoMsg)
