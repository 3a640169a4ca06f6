#pragma once

#include <QString>

namespace platform {

// The folder of the library, or program, that holds this code: where the modules it loads on
// demand sit beside it. Empty when it cannot be told.
QString codeFolder();

} // namespace platform
