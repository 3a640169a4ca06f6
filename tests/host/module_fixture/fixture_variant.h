#pragma once

// Set by the one variant file a fixture module links. Hidden, so that each of the modules loaded
// into one test process reads its own.
#if defined(__GNUC__) && !defined(_WIN32)
#define FIXTURE_HIDDEN __attribute__((visibility("hidden")))
#else
#define FIXTURE_HIDDEN
#endif

extern const bool fixtureGivesEntry FIXTURE_HIDDEN;
