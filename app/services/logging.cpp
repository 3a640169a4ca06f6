/*
 * Defines the servicesLog category, with debug messages off by default.
 */
#include "services/logging.h"

Q_LOGGING_CATEGORY(servicesLog, "vorlind.services", QtInfoMsg)
