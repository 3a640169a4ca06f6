#pragma once

#include "services/backend/turnstile.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// One human-check request, its token or its error kept for the test to read.
struct CaptchaOutcome
{
    std::optional<QString> token;
    std::optional<QString> error;
};

inline QCoro::Task<void> requestCaptcha(CaptchaOutcome *outcome, std::chrono::milliseconds timeout)
{
    try {
        outcome->token =
            co_await turnstileToken(QStringLiteral("site"), QStringLiteral("https://app.example"), timeout);
    } catch (const CaptchaError &error) {
        outcome->error = QString::fromUtf8(error.what());
    }
}
