/*
 * Defines the "vorlind.state" log category, which by default lets info messages and above through.
 */
#include "state_logging.h"

Q_LOGGING_CATEGORY(stateLog, "vorlind.state", QtInfoMsg)
