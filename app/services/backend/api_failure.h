#pragma once

#include "platform/async/background_task.h"
#include "platform/diagnostics/throw_site.h"

#include <QLatin1StringView>
#include <QString>

#include <exception>
#include <string>

// The one error that leaves the backend layer: a machine-readable code in snake_case and an
// HTTP-like status (0 when no server answered or the client found the fault). It carries no
// message text; the code alone selects what the user reads (errorMessage).
class ApiFailure : public std::exception, public ThrowSite, public ExpectedFailure
{
public:
    ApiFailure(QString code, int status);

    const QString &code() const { return failureCode; }
    int status() const { return failureStatus; }
    const char *what() const noexcept override { return whatText.c_str(); }

    bool operator==(const ApiFailure &other) const
    {
        return failureCode == other.failureCode && failureStatus == other.failureStatus;
    }

    // The fixed failures.
    static ApiFailure unauthorized(int status = 401);
    static ApiFailure connectionError();
    static ApiFailure genericError(int status = 0);
    static ApiFailure registrationUnavailable(int status = 0);

private:
    QString failureCode;
    int failureStatus;
    std::string whatText;
};

// The codes that the backends raise, with the status they come with.
namespace api_codes {
inline constexpr QLatin1StringView unauthorized{"unauthorized"}; // 401; 403 from storage
inline constexpr QLatin1StringView connectionError{"connection_error"}; // 0
inline constexpr QLatin1StringView providerUnavailable{"provider_unavailable"}; // 500 or more
inline constexpr QLatin1StringView rateLimited{"rate_limited"}; // 429
inline constexpr QLatin1StringView invalidVerificationCode{"invalid_verification_code"}; // 400
inline constexpr QLatin1StringView invalidEmail{"invalid_email"};
inline constexpr QLatin1StringView registrationUnavailable{"registration_unavailable"};
inline constexpr QLatin1StringView captchaFailed{"captcha_failed"};
inline constexpr QLatin1StringView genericError{"generic_error"}; // below 500, or 0
inline constexpr QLatin1StringView documentNotFound{"document_not_found"}; // 404
inline constexpr QLatin1StringView folderNotFound{"folder_not_found"}; // 404
inline constexpr QLatin1StringView deadlineNotFound{"deadline_not_found"}; // 404
inline constexpr QLatin1StringView conflict{"conflict"}; // 409, stale version
inline constexpr QLatin1StringView folderNameTaken{"folder_name_taken"}; // 409
inline constexpr QLatin1StringView folderLimit{"folder_limit"}; // 409
inline constexpr QLatin1StringView deadlineExists{"deadline_exists"}; // 409
inline constexpr QLatin1StringView deadlineLimit{"deadline_limit"}; // 409
inline constexpr QLatin1StringView fileTooLarge{"file_too_large"}; // 0 before sending; 413
inline constexpr QLatin1StringView unsupportedFile{"unsupported_file"}; // 0 before sending; 415
inline constexpr QLatin1StringView emptyFile{"empty_file"}; // 0
inline constexpr QLatin1StringView invalidProviderResponse{"invalid_provider_response"}; // 502
inline constexpr QLatin1StringView exportTooLarge{"export_too_large"}; // 0
// 0: an answer longer than what the call can legitimately receive, refused while it arrived.
inline constexpr QLatin1StringView responseTooLarge{"response_too_large"};
inline constexpr QLatin1StringView macroFile{"macro_file"}; // 0
inline constexpr QLatin1StringView protectedOffice{"protected_office"}; // 0
} // namespace api_codes
