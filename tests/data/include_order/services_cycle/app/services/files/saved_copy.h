#pragma once

#include "services/backend/export_names.h"
