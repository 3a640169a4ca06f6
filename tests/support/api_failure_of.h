#pragma once

#include "services/backend/api_failure.h"

#include <QString>

#include <functional>

// The ApiFailure that call ends with; a failure with status -1 when it ends without one.
inline ApiFailure failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return ApiFailure(QStringLiteral("no failure"), -1);
}
