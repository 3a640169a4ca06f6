/*
 * Sets the entry flag to true and adds no initialiser.
 */
#include "fixture_variant.h"

const bool fixtureGivesEntry = true;
