#include "fixture_variant.h"

#include <chrono>
#include <thread>

const bool fixtureGivesEntry = true;

namespace {
// Its initialisers take 600 ms, as a cold disk might.
const bool loadedSlowly = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return true;
}();
} // namespace
