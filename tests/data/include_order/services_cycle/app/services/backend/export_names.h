#pragma once

#include "services/files/saved_copy.h"
