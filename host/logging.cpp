/*
 * Defines the host's log category; debug messages are off by default.
 */
#include "host/logging.h"

Q_LOGGING_CATEGORY(hostLog, "vorlind.host", QtInfoMsg)
