#pragma once

#include "platform/supabase/errors.h"
#include "services/backend/api_failure.h"

#include <exception>
#include <functional>
#include <optional>

// How the e-mail code backend turns what its client reports into ApiFailure.

ApiFailure mapAuthFailure(const platform::supabase::AuthError &error);
ApiFailure mapDatabaseFailure(const platform::supabase::PostgrestError &error);
ApiFailure mapStorageFailure(const platform::supabase::StorageError &error);
ApiFailure mapFunctionFailure(const platform::supabase::FunctionsError &error);

// An operation's own reading of a database error; none falls back to mapDatabaseFailure.
using DatabaseHook = std::function<std::optional<ApiFailure>(const platform::supabase::PostgrestError &)>;

// The guard's translation of whatever escaped an operation: ApiFailure and the caller's own
// error (ArgumentError) are rethrown unchanged, everything else becomes ApiFailure. A row of the
// wrong shape (TypeError) is the server's fault: "generic_error" with the success status.
[[noreturn]] void rethrowAsApiFailure(std::exception_ptr error, const DatabaseHook &hook = {});
