/*
 * Pins down how errors thrown by the Supabase client become an ApiFailure, a code and a status.
 * Each test builds a client exception, from a table row or by hand, wraps it in an exception_ptr
 * and passes it to rethrowAsApiFailure(); what comes out is compared with the expected pair. The
 * auth rows also go through mapAuthFailure() directly, so the two routes have to agree. No server
 * takes part: the errors are constructed in place, which makes statuses and codes possible in any
 * combination.
 */
#include "services/backend/supabase_backend_failures.h"

#include "models/errors.h"

#include <QtTest/QTest>

using namespace platform::supabase;

namespace {
// Turns a function that reports by throwing into a value QCOMPARE can take. Nothing is returned
// after the try, so this relies on rethrowAsApiFailure() leaving by an exception. Anything other
// than an ApiFailure is not caught here and travels on to the test, where a missing translation
// shows up as a failure.
ApiFailure translated(std::exception_ptr error)
{
    try {
        rethrowAsApiFailure(error);
    } catch (const ApiFailure &failure) {
        return failure;
    }
}
} // namespace

// QtTest runs the private slots and pairs a test with the slot of the same name plus _data, which
// fills the table first; the test then runs once per row. Rename both halves of a pair together,
// or the test loses its rows.
class BackendSupabaseFailuresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void authErrors_data()
    {
        // The kind travels as int and is cast back to the enum in authErrors(), so the enum itself
        // never has to be a table column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedStatus");
        const int api = int(AuthError::Kind::Api);
        const int retry = int(AuthError::Kind::RetryableFetch);
        QTest::newRow("session missing") << int(AuthError::Kind::SessionMissing) << 0 << ""
                                         << "unauthorized" << 401;
        // The kind outranks the status: a 500 of kind Api ends as provider_unavailable further
        // down, while here it is unauthorized and the 500 is kept.
        QTest::newRow("invalid token keeps status") << int(AuthError::Kind::InvalidTokenResponse) << 500 << ""
                                                    << "unauthorized" << 500;
        // A fetch error with status 0 got no answer at all and counts as a connection problem;
        // with 503 a server did answer, so the next row blames the provider.
        QTest::newRow("offline") << retry << 0 << ""
                                 << "connection_error" << 0;
        QTest::newRow("gateway") << retry << 503 << ""
                                 << "provider_unavailable" << 503;
        QTest::newRow("expired code") << api << 403 << "otp_expired"
                                      << "invalid_verification_code" << 403;
        QTest::newRow("validation") << api << 422 << "validation_failed"
                                    << "invalid_verification_code" << 422;
        QTest::newRow("429") << api << 429 << ""
                             << "rate_limited" << 429;
        // The code wins over the status and the status is rewritten: 400 goes in, 429 comes out,
        // so callers see one status for rate limiting.
        QTest::newRow("over limit any status") << api << 400 << "over_email_send_rate_limit"
                                               << "rate_limited" << 429;
        // Counterpart to the row above: a code that merely starts with "over_" is not a rate
        // limit, and its 400 stays as it was.
        QTest::newRow("over without limit") << api << 400 << "over_it"
                                            << "generic_error" << 400;
        QTest::newRow("bad address") << api << 400 << "email_address_invalid"
                                     << "invalid_email" << 400;
        // Same 422 as the validation row but another result, so the code has to be looked at
        // before the status settles anything.
        QTest::newRow("signup off") << api << 422 << "signup_disabled"
                                    << "registration_unavailable" << 422;
        QTest::newRow("otp off") << api << 422 << "otp_disabled"
                                 << "registration_unavailable" << 422;
        QTest::newRow("captcha") << api << 400 << "captcha_failed"
                                 << "captcha_failed" << 400;
        QTest::newRow("401") << api << 401 << ""
                             << "unauthorized" << 401;
        // Here 403 becomes 401, and in the next row 404 does too: a lost session of kind Api
        // reports the same status however the server put it.
        QTest::newRow("bad jwt") << api << 403 << "bad_jwt"
                                 << "unauthorized" << 401;
        QTest::newRow("session not found") << api << 404 << "session_not_found"
                                           << "unauthorized" << 401;
        QTest::newRow("500") << api << 500 << ""
                             << "provider_unavailable" << 500;
        QTest::newRow("mail provider") << api << 400 << "email_provider_disabled"
                                       << "provider_unavailable" << 400;
        // Kind Api with neither status nor code says nothing about a server's decision, so it is
        // treated like being offline.
        QTest::newRow("nothing at all") << api << 0 << ""
                                        << "connection_error" << 0;
        QTest::newRow("other") << api << 418 << "weird"
                               << "generic_error" << 418;
    }
    void authErrors()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        const AuthError error(AuthError::Kind(kind), status, code, {});
        // The direct mapping and the one through a thrown exception must give the same pair;
        // checking both catches a change made to one route alone.
        QCOMPARE(mapAuthFailure(error), ApiFailure(expected, expectedStatus));
        QCOMPARE(translated(std::make_exception_ptr(error)), ApiFailure(expected, expectedStatus));
    }

    void databaseErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedStatus");
        // The expected status is derived from the error's code, not from its HTTP status: "401"
        // gives 401 and "503" gives 503.
        QTest::newRow("401") << "401"
                             << ""
                             << "unauthorized" << 401;
        QTest::newRow("jwt") << "PGRST301"
                             << ""
                             << "unauthorized" << 401;
        QTest::newRow("bad uuid") << "22P02"
                                  << ""
                                  << "document_not_found" << 404;
        // The code alone would not reveal the bad id; 22P02 is found inside the message text, and
        // the result matches the row where it is the code.
        QTest::newRow("bad uuid in message") << "XX000"
                                             << "error 22P02 here"
                                             << "document_not_found" << 404;
        // Without a hook a numeric code is read as a status: "23505" becomes 23505, which is above
        // 500 and so ends as provider_unavailable. Callers that want a better answer pass a hook,
        // as databaseHookComesFirst() does.
        QTest::newRow("unique outside hooks") << "23505"
                                              << ""
                                              << "provider_unavailable" << 23505;
        // A code with letters yields no number, hence status 0; PGRST301 above is recognised by
        // name instead.
        QTest::newRow("letters") << "PGRST116"
                                 << ""
                                 << "generic_error" << 0;
        QTest::newRow("404") << "404"
                             << ""
                             << "generic_error" << 404;
        QTest::newRow("503") << "503"
                             << ""
                             << "provider_unavailable" << 503;
    }
    void databaseErrors()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        // The HTTP status is 400 for every row and no row expects 400, so a mapping that used it
        // would fail here.
        const PostgrestError error(400, code, message, {}, {});
        QCOMPARE(translated(std::make_exception_ptr(error)), ApiFailure(expected, expectedStatus));
    }

    void databaseHookComesFirst()
    {
        // A hook answers for the codes it knows and returns nullopt for the rest, which hands the
        // error back to the general mapping.
        const DatabaseHook hook = [](const PostgrestError &error) -> std::optional<ApiFailure> {
            if (error.code() == QLatin1String("23505"))
                return ApiFailure(QStringLiteral("folder_name_taken"), 409);
            return std::nullopt;
        };
        try {
            // The same 23505 that gives provider_unavailable without a hook must now come out as
            // the hook's folder_name_taken with 409.
            rethrowAsApiFailure(std::make_exception_ptr(
                                    PostgrestError(409, QStringLiteral("23505"), {}, {}, {})),
                                hook);
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure, ApiFailure(QStringLiteral("folder_name_taken"), 409));
        }
        try {
            // The hook declines this code, so the ordinary translation has to follow as if no hook
            // had been given.
            rethrowAsApiFailure(std::make_exception_ptr(
                                    PostgrestError(401, QStringLiteral("PGRST301"), {}, {}, {})),
                                hook);
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure, ApiFailure::unauthorized(401));
        }
    }

    void storageErrors_data()
    {
        // StorageError carries its status as text, so the table also covers text that is no
        // number: empty and "abc" both become status 0 and connection_error.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("401") << "401"
                             << "unauthorized" << 401;
        QTest::newRow("403") << "403"
                             << "unauthorized" << 403;
        QTest::newRow("404") << "404"
                             << "document_not_found" << 404;
        QTest::newRow("413") << "413"
                             << "file_too_large" << 413;
        QTest::newRow("415") << "415"
                             << "unsupported_file" << 415;
        QTest::newRow("502") << "502"
                             << "provider_unavailable" << 502;
        QTest::newRow("no status") << ""
                                   << "connection_error" << 0;
        QTest::newRow("not a number") << "abc"
                                      << "connection_error" << 0;
        QTest::newRow("418") << "418"
                             << "generic_error" << 418;
    }
    void storageErrors()
    {
        QFETCH(QString, status);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        QCOMPARE(translated(std::make_exception_ptr(StorageError(status))),
                 ApiFailure(expected, expectedStatus));
    }

    void functionErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedStatus");
        const int http = int(FunctionsError::Kind::Http);
        const int relay = int(FunctionsError::Kind::Relay);
        QTest::newRow("fetch") << int(FunctionsError::Kind::Fetch) << 0 << QByteArray() << "connection_error"
                               << 0;
        // When the body's "error" member holds text, that text becomes the failure's code and the
        // HTTP status stays beside it.
        QTest::newRow("named code") << http << 410 << QByteArray(R"({"error":"upload_expired"})")
                                    << "upload_expired" << 410;
        // An empty name counts as no name: the mapping falls back to the status, and 400 alone is
        // generic_error.
        QTest::newRow("empty code") << http << 400 << QByteArray(R"({"error":""})") << "generic_error" << 400;
        QTest::newRow("relay") << relay << 502 << QByteArray() << "provider_unavailable" << 502;
        // A named code also beats the kind: relay with 502 is provider_unavailable in the row
        // above, but "busy" once the body says so.
        QTest::newRow("relay with code")
            << relay << 502 << QByteArray(R"({"error":"busy"})") << "busy" << 502;
        QTest::newRow("401") << http << 401 << QByteArray() << "unauthorized" << 401;
        QTest::newRow("429") << http << 429 << QByteArray() << "rate_limited" << 429;
        QTest::newRow("404") << http << 404 << QByteArray(R"({"message":"x"})") << "generic_error" << 404;
        QTest::newRow("500") << http << 500 << QByteArray() << "provider_unavailable" << 500;
    }
    void functionErrors()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        // An empty body is passed as JSON null, because json::parse() throws on empty text and the
        // row would fail before the mapping ran.
        const nlohmann::json parsed = body.isEmpty() ? nlohmann::json(nullptr)
                                                     : nlohmann::json::parse(body.toStdString());
        const FunctionsError error(FunctionsError::Kind(kind), status, parsed);
        QCOMPARE(translated(std::make_exception_ptr(error)), ApiFailure(expected, expectedStatus));
    }

    void otherFailuresAndProgrammingErrors()
    {
        QCOMPARE(translated(std::make_exception_ptr(TimeoutError(QStringLiteral("Funktion search")))),
                 ApiFailure::connectionError());
        QCOMPARE(translated(std::make_exception_ptr(TransportError(QStringLiteral("reset")))),
                 ApiFailure::connectionError());
        // An exception type the mapping does not know by name still ends as a connection error, so
        // it does not reach callers raw.
        QCOMPARE(translated(std::make_exception_ptr(std::runtime_error("x"))), ApiFailure::connectionError());
        // A failure that is already translated passes through unchanged, so wrapping a call twice
        // does no harm to its code or status.
        const ApiFailure own(QStringLiteral("conflict"), 409);
        QCOMPARE(translated(std::make_exception_ptr(own)), own);
        // Malformed or oversized answers are the server's fault, not the caller's.
        QCOMPARE(translated(std::make_exception_ptr(TypeError(QStringLiteral("t")))),
                 ApiFailure::genericError(200));
        // This error knows the HTTP status and keeps its 201, whereas the TypeError above is given
        // 200.
        QCOMPARE(translated(std::make_exception_ptr(InvalidResponseError(201, QStringLiteral("not JSON")))),
                 ApiFailure::genericError(201));
        QCOMPARE(translated(std::make_exception_ptr(ResponseTooLargeError(1024))),
                 ApiFailure(QStringLiteral("response_too_large"), 0));
        // A bad argument is a mistake in the calling code, so it keeps its own type; turned into
        // an ApiFailure it would look like a server problem.
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 rethrowAsApiFailure(std::make_exception_ptr(
                                     ArgumentError(QStringLiteral("id"), QStringLiteral("leer")))));
    }
};

// Builds a main() with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(BackendSupabaseFailuresTest)
#include "tst_backend_supabase_failures.moc"
