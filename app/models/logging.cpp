/*
 * Defines the models' logging category, which leaves debug messages off by default.
 */
#include "models/logging.h"

Q_LOGGING_CATEGORY(modelsLog, "vorlind.models", QtInfoMsg)
