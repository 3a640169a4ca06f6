#include "fixture_variant.h"

// The module is a plugin of the right interface that gives no entry.
const bool fixtureGivesEntry = false;
