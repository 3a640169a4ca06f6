#include "services/backend/supabase_backend.h"
#include "services/clock.h"
#include "services/files/document_file_output.h"
#include "support/peak_memory.h"
#include "support/stand_in/signed_in_backend.h"

#include <QtTest/QTest>

#include <memory>

using nlohmann::json;
using stand_in::Fault;
using stand_in::Reply;
using stand_in::SignedInBackend;
using namespace std::chrono_literals;

namespace {

// Builds arrays inside arrays with nothing in them: nested(2) is "[[]]". The text is valid JSON of
// exactly the given depth and 2 * depth bytes long, so 100000 levels cost just 200000 bytes and
// fail for their depth, not their size.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Wraps a complete reply labelled as JSON, whatever the body holds. A test that needs a false
// length or none sets that on the returned Fault afterwards.
Fault answer(int status, QByteArray body)
{
    return Fault::answer(Reply{status, std::move(body), {{"Content-Type", "application/json"}}});
}

// What a call became: nothing yet, success, or the failure's code and status.
struct Outcome
{
    // Set last by runCall(), on success and on failure alike, so a test that sees it true can read
    // the other members.
    bool done = false;
    bool succeeded = false;
    QString code;
    // Stays -1 while the call runs, after a success, and when something other than an ApiFailure
    // was thrown; 0 is a real value here, used for connection_error.
    int status = -1;
};

// One kind of call, the request it sends that the fault hits, and the server state it needs.
struct Kind
{
    QByteArray method;
    // A prefix and not a whole path, since an object's name or a query follows it. The same pair
    // serves to script the fault and later to prove that a request met it.
    QString pathPrefix;
};

// Collects the parts of a streamed export. An error in the middle leaves through co_await and the
// parts gathered so far are dropped, so the caller never sees half an export as a result. The
// backend is a plain pointer and must outlive the coroutine.
QCoro::Task<QList<ExportPart>> drainParts(SupabaseBackend *backend)
{
    QList<ExportPart> parts;
    QCoro::AsyncGenerator<ExportPart> stream = backend->exportAccountParts();
    // Both begin() and ++it have to be awaited, because each may have to wait for the server
    // before the next part exists.
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        parts.append(*it);
        co_await ++it;
    }
    co_return parts;
}

// Runs the backend call that belongs to a kind and writes its end into the outcome, so no
// exception derived from std::exception leaves the coroutine. Strings and the shared pointer are
// taken by value because the coroutine goes on after the caller's statement is over. A new kind
// needs a branch here and one in kindOf(), whose last line takes every unknown name for a refresh.
QCoro::Task<void> runCall(SupabaseBackend *backend, QString kind, QString documentId,
                          std::shared_ptr<Outcome> outcome)
{
    try {
        if (kind == QStringLiteral("table")) {
            co_await backend->listFolders(std::nullopt);
        } else if (kind == QStringLiteral("rpc")) {
            co_await backend->withdrawConsent(QStringLiteral("ai"), std::nullopt);
        } else if (kind == QStringLiteral("storage")) {
            co_await backend->originalFile(documentId, std::nullopt);
        } else if (kind == QStringLiteral("source")) {
            // The third argument selects the uploaded source in place of the original; both are
            // fetched under the same storage prefix.
            co_await backend->originalFile(documentId, std::nullopt, true);
        } else if (kind == QStringLiteral("page")) {
            co_await backend->pagePreview(documentId, 1);
        } else if (kind == QStringLiteral("function")) {
            co_await backend->listDocuments(DocumentQuery{}, std::nullopt);
        } else if (kind == QStringLiteral("auth")) {
            co_await backend->freshConsents(std::nullopt);
        } else if (kind == QStringLiteral("metadata write")) {
            co_await backend->recordConsent(QStringLiteral("health"), QStringLiteral("de"), std::nullopt,
                                            QStringLiteral("health-2026-01"));
        } else if (kind == QStringLiteral("sign-in code")) {
            co_await backend->requestSignInCode(QStringLiteral("bert@example.org"), QStringLiteral("de"));
        } else if (kind == QStringLiteral("refresh")) {
            // The same call as for "table". What makes it a refresh is the expired token set up by
            // the test, and the fault then sits on the token request.
            co_await backend->listFolders(std::nullopt);
        } else if (kind == QStringLiteral("export")) {
            co_await backend->exportAccount();
        } else if (kind == QStringLiteral("parted export")) {
            co_await drainParts(backend);
        }
        // Reached when nothing was thrown. The results themselves are discarded, because these
        // rows ask just whether the call failed and how.
        outcome->succeeded = true;
    } catch (const ApiFailure &failure) {
        outcome->code = failure.code();
        outcome->status = failure.status();
    } catch (const std::exception &other) {
        // An untranslated exception gets a code no row expects, so the comparison fails and prints
        // the text of what escaped.
        outcome->code = QStringLiteral("escaped: ") + QString::fromUtf8(other.what());
    }
    outcome->done = true;
}

// Names the request on which a fault strikes by default. Some faults aim at a later request of the
// same call, and hostileAnswersFail() then replaces the target.
Kind kindOf(const QString &kind)
{
    // Both exports read the folders among their requests, so the default fault hits them there,
    // before any file is involved.
    if (kind == QStringLiteral("table") || kind == QStringLiteral("export")
        || kind == QStringLiteral("parted export"))
        return {"GET", QStringLiteral("/rest/v1/folders")};
    if (kind == QStringLiteral("rpc"))
        return {"POST", QStringLiteral("/rest/v1/rpc/withdraw_ai_consent")};
    // The three share one prefix, so a fault set here cannot tell an original from a page or a
    // source; each of these calls is run on its own.
    if (kind == QStringLiteral("storage") || kind == QStringLiteral("page") || kind == QStringLiteral("source"))
        return {"GET", QStringLiteral("/storage/v1/object/documents/")};
    if (kind == QStringLiteral("function"))
        return {"POST", QStringLiteral("/functions/v1/search")};
    // Recording a consent also reads the user, and the fault is placed on that GET, not on the
    // write.
    if (kind == QStringLiteral("auth") || kind == QStringLiteral("metadata write"))
        return {"GET", QStringLiteral("/auth/v1/user")};
    if (kind == QStringLiteral("sign-in code"))
        return {"POST", QStringLiteral("/auth/v1/otp")};
    return {"POST", QStringLiteral("/auth/v1/token")}; // refresh
}

} // namespace

// Every test creates its own SignedInBackend, so rows, objects and scripted faults of one test or
// table row do not carry over to the next.
class BackendSupabaseFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of call against a server that cuts its answer short, nests it absurdly deep,
    // stays silent, sends more than the call can take, fails, or sends rows of the wrong shape:
    // the caller gets the failure named, never a success built from what arrived.
    void hostileAnswersFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");

        // These seven run through the same set of faults; page, source and the exports get rows of
        // their own further down, where just some faults apply.
        const QStringList kinds{QStringLiteral("table"),   QStringLiteral("rpc"),
                                QStringLiteral("storage"), QStringLiteral("function"),
                                QStringLiteral("auth"),    QStringLiteral("sign-in code"),
                                QStringLiteral("refresh")};
        for (const QString &kind : kinds) {
            // newRow() takes the name as a C string, hence the conversion from QString; the kind
            // in front keeps the names distinct across the loop.
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ": closed mid-body") << kind << "cut"
                                                   << "connection_error" << 0;
            // Storage is left out because a download returns the bytes as they are: deeply nested
            // JSON would simply be the file's content. The malformed row is skipped for the same
            // reason.
            if (kind != QStringLiteral("storage"))
                QTest::newRow(k + ": nested 100000 deep") << kind << "deep"
                                                          << "generic_error" << 200;
            QTest::newRow(k + ": silent") << kind << "silent"
                                          << "connection_error" << 0;
            // Status 0 although the server answered 200: the failure is the client's own refusal,
            // not something the server reported.
            QTest::newRow(k + ": over its bound") << kind << "huge"
                                                  << "response_too_large" << 0;
            QTest::newRow(k + ": 503") << kind << "503"
                                       << "provider_unavailable" << 503;
            if (kind != QStringLiteral("storage"))
                QTest::newRow(k + ": malformed") << kind << "malformed"
                                                 << "generic_error" << 200;
        }
        QTest::newRow("page image over its bound") << "page"
                                                   << "huge"
                                                   << "response_too_large" << 0;
        // Without a Content-Length the bound holds while the body arrives.
        QTest::newRow("table: over its bound, unannounced") << "table"
                                                            << "huge unannounced"
                                                            << "response_too_large" << 0;
        QTest::newRow("page image over its bound, unannounced") << "page"
                                                                << "huge unannounced"
                                                                << "response_too_large" << 0;
        QTest::newRow("page image closed mid-body") << "page"
                                                    << "cut"
                                                    << "connection_error" << 0;
        QTest::newRow("user metadata nested deep") << "auth"
                                                   << "deep metadata"
                                                   << "generic_error" << 200;
        QTest::newRow("metadata writer, nested deep") << "metadata write"
                                                      << "deep metadata"
                                                      << "generic_error" << 200;
        QTest::newRow("export: original closed mid-body") << "export"
                                                          << "cut original"
                                                          << "connection_error" << 0;
        // The exports report export_too_large where a single download says response_too_large, so
        // the caller can tell that the whole archive is the problem.
        QTest::newRow("export: original over its bound") << "export"
                                                         << "huge original"
                                                         << "export_too_large" << 0;
        QTest::newRow("parted export: original over its bound") << "parted export"
                                                                << "huge original"
                                                                << "export_too_large" << 0;
        QTest::newRow("export: documents nested deep") << "export"
                                                       << "deep documents"
                                                       << "generic_error" << 200;
        QTest::newRow("parted export: documents nested deep") << "parted export"
                                                              << "deep documents"
                                                              << "generic_error" << 200;
        // "cut" keeps the default target, so this row breaks the export at its folders; the rows
        // with "original" in the fault break it at a file.
        QTest::newRow("parted export: folders closed mid-body") << "parted export"
                                                                << "cut"
                                                                << "connection_error" << 0;
        // Compressed answers are whole or nothing, and never inflate past what the call takes.
        for (const QString &kind :
             {QStringLiteral("storage"), QStringLiteral("page"), QStringLiteral("table")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ": gzip stream cut in half") << kind << "gzip cut"
                                                           << "connection_error" << 0;
            QTest::newRow(k + ": gzip stream damaged") << kind << "gzip corrupt"
                                                       << "connection_error" << 0;
            // The inflated size would exceed the bound, yet the expected code is connection_error
            // and not response_too_large: the answer fails as a broken transfer.
            QTest::newRow(k + ": gzip bomb") << kind << "gzip bomb"
                                             << "connection_error" << 0;
        }
        QTest::newRow("export: original's gzip stream cut in half") << "export"
                                                                    << "gzip cut original"
                                                                    << "connection_error" << 0;
        QTest::newRow("parted export: original's gzip stream cut in half") << "parted export"
                                                                           << "gzip cut original"
                                                                           << "connection_error" << 0;
        // Any coding the request did not ask for is no answer: its bytes are not the file.
        for (const QString &kind :
             {QStringLiteral("storage"), QStringLiteral("page"), QStringLiteral("table")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ": deflate body") << kind << "deflate"
                                                << "connection_error" << 0;
            QTest::newRow(k + ": br body") << kind << "br"
                                           << "connection_error" << 0;
        }
        // An error is read only up to its own small bound: past it the status alone says what
        // failed, and a code the body names past the bound is not read.
        QTest::newRow("storage: 500 with an error body of 29 MiB") << "storage"
                                                                    << "error body"
                                                                    << "provider_unavailable" << 500;
        QTest::newRow("storage: 500 with an error body of 29 MiB, unannounced") << "storage"
                                                                                 << "error body unannounced"
                                                                                 << "provider_unavailable"
                                                                                 << 500;
        QTest::newRow("page image: 500 with an error body of 29 MiB") << "page"
                                                                       << "error body"
                                                                       << "provider_unavailable" << 500;
        QTest::newRow("table: 500 with an error body of 1 MiB") << "table"
                                                                 << "error body"
                                                                 << "provider_unavailable" << 500;
        QTest::newRow("function: 400 whose error code lies in 1 MiB") << "function"
                                                                       << "error body 400"
                                                                       << "generic_error" << 400;
        QTest::newRow("function: 400 whose error code lies in 1 MiB, unannounced") << "function"
                                                                                    << "error body 400 unannounced"
                                                                                    << "generic_error" << 400;
        // Nothing empty is ever stored: an empty success is not the file.
        QTest::newRow("storage: empty success") << "storage"
                                                << "empty"
                                                << "connection_error" << 0;
        QTest::newRow("source file: empty success") << "source"
                                                    << "empty"
                                                    << "connection_error" << 0;
        QTest::newRow("page image: empty success") << "page"
                                                   << "empty"
                                                   << "connection_error" << 0;
        // A byte now and then keeps no transfer alive for ever; the next try gets the file.
        QTest::newRow("storage: dripping") << "storage"
                                           << "drip"
                                           << "connection_error" << 0;
        QTest::newRow("page image dripping") << "page"
                                             << "drip"
                                             << "connection_error" << 0;
        QTest::newRow("parted export: original dripping") << "parted export"
                                                          << "drip original"
                                                          << "connection_error" << 0;
    }

    void hostileAnswersFail()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(int, status);

        // Time for the client moves when the test calls advance(), so half a minute of silence or
        // half an hour of dripping takes no real time. It is shared because the closures below
        // keep it too.
        auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc());
        // Gives the client both its time and its timers from the manual clock. They have to come
        // from the same source: with real timers, advancing the clock would not fire a timeout.
        const auto configure = [clock](platform::supabase::ClientOptions &options) {
            options.clock = [clock] { return clock->now().toSecsSinceEpoch(); };
            options.startTimer = [clock](std::chrono::milliseconds delay, std::function<void()> callback) {
                const Clock::TimerId id = clock->startTimer(delay, std::move(callback));
                // The client gets back a function that cancels the timer. It holds the clock
                // itself, so it can still be called after this lambda has returned.
                return std::function<void()>([clock, id] { clock->cancelTimer(id); });
            };
        };
        SignedInBackend s(QStringLiteral("anna@example.org"), stand_in::testTermsVersion, configure);

        // Enough state that every normal answer has a body worth cutting.
        const std::string user = s.userId.toStdString();
        // One short row might fit into the 200 bytes after which "cut" closes the connection;
        // twenty rows make a body well beyond that.
        for (int i = 0; i < 20; ++i)
            s.server.table(QStringLiteral("folders"))
                .push_back(json{{"id", "f" + std::to_string(i)},
                                {"user_id", user},
                                {"name", "Ordner " + std::to_string(i)},
                                {"auto_category", nullptr}});
        const QString documentId = QStringLiteral("d1");
        // The recorded size equals the 60000 bytes of the objects stored below, so an export fails
        // for the scripted fault and not for a length that disagrees.
        s.server.table(QStringLiteral("documents"))
            .push_back(json{{"id", "d1"},
                            {"user_id", user},
                            {"title", "Brief"},
                            {"status", "ready"},
                            {"created_at", "2026-11-02T10:00:00Z"},
                            {"original_name", "Brief.pdf"},
                            {"mime_type", "application/pdf"},
                            {"size_bytes", 60000},
                            {"version", 1}});
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/original"),
                           QByteArray(60000, 'p'), QStringLiteral("application/pdf"));
        // The page's file name carries the number 1, the page that runCall() asks for.
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/page-1.jpg"),
                           QByteArray(60000, 'j'), QStringLiteral("image/jpeg"));
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/source"),
                           QByteArray(60000, 's'), QStringLiteral("application/msword"));
        // The padding of 4000 characters makes this answer long enough to be cut at 200 bytes;
        // without it the reply might arrive whole.
        s.server.setProcedure(QStringLiteral("withdraw_ai_consent"), [](const stand_in::RecordedRequest &,
                                                                        const QString &) {
            return Reply::json(json{{"withdrawn", true}, {"padding", std::string(4000, 'x')}});
        });
        // Thirty rows for the same reason: the search answer must be longer than the point at
        // which it is cut.
        s.server.setFunction(QStringLiteral("search"),
                             [documentId](const stand_in::RecordedRequest &, const QString &) {
                                 json rows = json::array();
                                 for (int i = 0; i < 30; ++i)
                                     rows.push_back(json{{"id", "d" + std::to_string(i)},
                                                         {"title", "Brief"},
                                                         {"status", "ready"},
                                                         {"created_at", "2026-11-02T10:00:00Z"},
                                                         {"version", 1}});
                                 return Reply::json(json{{"documents", rows}, {"next_cursor", nullptr}});
                             });
        if (kind == QStringLiteral("refresh")) {
            // The token has run out on both sides: the call must refresh it first.
            clock->advance(2h);
            s.server.expireAccessTokens();
        }

        // Starts as the kind's usual request; faults meant for a file or the documents table move
        // it, and the checks at the end use the moved target.
        Kind target = kindOf(kind);
        Fault scripted;
        if (fault == QStringLiteral("cut")) {
            scripted = Fault::cutShort(200);
        } else if (fault == QStringLiteral("deep")) {
            scripted = answer(200, nested(100'000));
        } else if (fault == QStringLiteral("deep metadata")) {
            // A user object with the right id and email whose nesting sits in the consents alone,
            // so depth is the one thing wrong with it.
            scripted = answer(200, R"({"id":")" + QByteArray::fromStdString(user)
                                       + R"(","email":"anna@example.org","user_metadata":{"consents":)"
                                       + nested(100'000) + "}}");
        } else if (fault == QStringLiteral("silent")) {
            scripted.silent = true;
        } else if (fault == QStringLiteral("huge")) {
            // Sends 1000 bytes but announces 1 << 30, which is 1 GiB. The refusal has to come from
            // the announced length, and the test need not produce that much data.
            scripted = answer(200, QByteArray(1000, ' '));
            scripted.announcedLength = qint64(1) << 30;
        } else if (fault == QStringLiteral("huge unannounced")) {
            // 9 MiB is one more than the 8 MiB a page image may have. With no length announced,
            // the client can notice the excess only by counting what arrives.
            scripted = answer(200, QByteArray(9 * 1024 * 1024, ' '));
            scripted.unannounced = true;
        } else if (fault == QStringLiteral("503")) {
            scripted = answer(503, R"({"message":"down","code":"503"})");
        } else if (fault == QStringLiteral("malformed")) {
            // The wrong shape depends on the reader: rows with numbers and arrays where strings
            // belong for tables and search, and JSON that breaks off for calls that read a single
            // object.
            if (kind == QStringLiteral("table") || kind == QStringLiteral("refresh"))
                scripted = answer(200, R"([{"id":5,"name":["x"]}])");
            else if (kind == QStringLiteral("function"))
                scripted = answer(200, R"({"documents":[{"id":5,"title":7}]})");
            else
                scripted = answer(200, "{\"half\": ");
            if (kind == QStringLiteral("refresh"))
                target = {"POST", QStringLiteral("/auth/v1/token")};
        } else if (fault == QStringLiteral("cut original")) {
            // Moves the fault from the folders to the file download. 30000 of the 60000 bytes
            // arrive, so the export has half a file in hand when the connection closes.
            target = {"GET", QStringLiteral("/storage/v1/object/documents/")};
            scripted = Fault::cutShort(30000);
        } else if (fault == QStringLiteral("huge original")) {
            target = {"GET", QStringLiteral("/storage/v1/object/documents/")};
            // A body of 1000 bytes is enough, as the announced length below makes it too large.
            // Both lengths are computed in qint64 because 3 << 30 does not fit into a 32-bit int.
            scripted = answer(200, QByteArray(1000, 'p'));
            // Beyond the single archive's limit, and for the parts, beyond what one part takes
            // from a server whatever its rows say.
            scripted.announcedLength = kind == QStringLiteral("parted export") ? qint64(3) << 30
                                                                               : qint64(600) << 20;
        } else if (fault == QStringLiteral("deep documents")) {
            // The row has a plausible id, and the depth hides in a column called extra; the answer
            // has to be refused although nobody asked for that column.
            target = {"GET", QStringLiteral("/rest/v1/documents")};
            scripted = answer(200, "[{\"id\":\"d1\",\"extra\":" + nested(100'000) + "}]");
        }
        // Replaces the array chosen above for a malformed refresh with a token object that ends
        // after its first key. It has to stand after that block, since the last assignment counts.
        if (kind == QStringLiteral("refresh") && fault == QStringLiteral("malformed"))
            scripted = answer(200, "{\"access_token\": ");
        const bool storageKind = kind == QStringLiteral("storage") || kind == QStringLiteral("page");
        // Half of the compressed stream, not of the file: 60000 equal bytes shrink to very little,
        // so cutting at 30000 would be past the end and cut nothing.
        const qint64 halfStream = stand_in::gzipOf(QByteArray(60000, 'p')).size() / 2;
        // Matches both "gzip cut" and "gzip cut original". File downloads are cut at the half
        // computed above, the table's JSON answer after 60 bytes.
        if (fault.startsWith(QStringLiteral("gzip cut"))) {
            scripted =
                Fault::gzipCut(storageKind || fault.endsWith(QStringLiteral("original")) ? halfStream : 60);
            if (fault.endsWith(QStringLiteral("original")))
                target = {"GET", QStringLiteral("/storage/v1/object/documents/")};
        } else if (fault == QStringLiteral("gzip corrupt")) {
            // The ordinary answer is kept and just its coding is damaged, so the file behind it is
            // the one that would otherwise be delivered.
            scripted.gzip = true;
            scripted.gzipCorrupt = true;
        } else if (fault == QStringLiteral("gzip bomb")) {
            // 64 << 20 is 64 MiB once inflated, more than twice the 30 MiB allowed for an
            // original, while the compressed stream on the wire stays small.
            scripted = Fault::gzipBomb(qint64(64) << 20, storageKind ? "image/jpeg" : "application/json");
        } else if (fault.startsWith(QStringLiteral("drip"))) {
            // For a dripping original the target moves to the storage path, as with the other
            // faults on an exported file.
            scripted = Fault::drip(1);
            if (fault.endsWith(QStringLiteral("original")))
                target = {"GET", QStringLiteral("/storage/v1/object/documents/")};
        }
        if (fault == QStringLiteral("deflate") || fault == QStringLiteral("br")) {
            // The name of the fault is also the name of the coding, so a further row needs no
            // branch of its own beyond the condition above.
            scripted = Fault::encoded(fault.toUtf8());
        } else if (fault.startsWith(QStringLiteral("error body"))) {
            // 29 MiB stays just under the 30 MiB an original may have, so for that call the
            // download bound would let the body through and the smaller bound for errors has to
            // act.
            const qint64 size = storageKind ? qint64(29) << 20 : qint64(1) << 20;
            // The status is read from the fault's name: 400 if it says so, otherwise 500. The last
            // argument is false for "unannounced", where the size is not given beforehand.
            scripted = Fault::errorBody(fault.contains(QStringLiteral("400")) ? 400 : 500, size,
                                        !fault.endsWith(QStringLiteral("unannounced")));
        } else if (fault == QStringLiteral("empty")) {
            scripted = Fault::emptyBody(kind == QStringLiteral("page") ? "image/jpeg" : "application/pdf");
        }
        const bool dripping = fault.startsWith(QStringLiteral("drip"));
        // One use for a dripping fault, so that the second attempt at the end meets a healthy
        // server. The others are set for 100 uses, so a call that repeats its request runs into
        // the same fault again.
        s.server.scriptFault(target.method, target.pathPrefix, scripted, dripping ? 1 : 100);
        // Forgets what the setup has already requested. Otherwise the check that the fault was hit
        // could be satisfied by an earlier request to the same path.
        s.server.clearRequests();

        auto outcome = std::make_shared<Outcome>();
        // The task starts running at once and is kept in a local so that it lives until the end of
        // the test. It goes on whenever a QTRY macro below lets the event loop turn.
        QCoro::Task<void> call = runCall(s.backend.get(), kind, documentId, outcome);
        if (fault == QStringLiteral("silent")) {
            // The clock may move only after the request has reached the server; advanced earlier,
            // it could run out before the client is waiting for this answer. A call that ends too
            // soon also ends the wait.
            QTRY_VERIFY_WITH_TIMEOUT(!s.server.requestsTo(target.method, target.pathPrefix).isEmpty()
                                         || outcome->done,
                                     10000);
            // With the clock standing still a silent server must not end the call. If it has ended
            // here, something other than the timeout did it.
            QVERIFY2(!outcome->done, qPrintable(outcome->code));
            // One second past the 30 seconds a transfer may go without a byte.
            clock->advance(31s);
        }
        if (dripping) {
            QTRY_VERIFY_WITH_TIMEOUT(!s.server.requestsTo(target.method, target.pathPrefix).isEmpty()
                                         || outcome->done,
                                     10000);
            // The head is through, the body trickles in.
            const std::shared_ptr<Fault::DripProgress> progress = scripted.dripProgress;
            // written counts the head as well, so more than head + 2 means at least three bytes of
            // the body are out. From then on the client is reading a body and no longer waiting
            // for an answer to begin.
            QTRY_VERIFY_WITH_TIMEOUT((progress->head > 0 && progress->written > progress->head + 2)
                                         || outcome->done,
                                     10000);
            // Never 30 s without a byte, for 29 minutes: between two steps of the clock a few
            // more bytes have gone out.
            for (int step = 0; step < 60 && !outcome->done; ++step) {
                // 29 s stays below the 30 s idle limit, so no single step can end the call for
                // silence. Sixty steps make 1740 s, which is 29 minutes, and some limit on the
                // whole transfer must have struck by then.
                clock->advance(29s);
                const qint64 before = progress->written;
                // Waits for three fresh bytes before the next step. Without it two steps could
                // follow each other with nothing in between, and 58 s of silence would end the
                // call for the wrong reason.
                QTRY_VERIFY_WITH_TIMEOUT(progress->written >= before + 3 || outcome->done, 10000);
            }
            QVERIFY2(outcome->done, "a dripping answer kept the call waiting for half an hour");
        }
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
        // connection_error can have many causes, so a matching code alone proves little. This
        // makes sure the request that the fault was scripted for was really sent.
        QVERIFY2(!s.server.requestsTo(target.method, target.pathPrefix).isEmpty(), "the fault was never hit");
        // Checked before the code, because after a success the code is empty and the comparison
        // would hide what went wrong.
        QVERIFY2(!outcome->succeeded, "a failed answer was taken as success");
        QCOMPARE(outcome->code, code);
        QCOMPARE(outcome->status, status);
        if (dripping) {
            // The same call on the same backend once more. The single fault is used up, so it must
            // succeed, which shows that the aborted transfer left nothing behind that blocks the
            // next one.
            auto again = std::make_shared<Outcome>();
            QCoro::Task<void> retry = runCall(s.backend.get(), kind, documentId, again);
            QTRY_VERIFY_WITH_TIMEOUT(again->done, 10000);
            QVERIFY2(again->succeeded, qPrintable(again->code));
        }
    }

    // A download of exactly its bound arrives whole; one byte more is refused.
    void downloadBounds_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        // The bounds are written out here rather than taken from the client, so changing a limit
        // there makes a row fail. 8 MiB is 8388608 bytes, and the refused row asks for 8388609.
        const qint64 page = 8 * 1024 * 1024;
        const qint64 upload = 15 * 1024 * 1024;
        QTest::newRow("page image of exactly 8 MiB") << "page-1.jpg" << page << true;
        QTest::newRow("page image one byte past") << "page-1.jpg" << page + 1 << false;
        // An original may be twice the size of an upload, 2 * 15 = 30 MiB, whereas the source is
        // held to the 15 MiB itself.
        QTest::newRow("original of exactly 30 MiB") << "original" << 2 * upload << true;
        QTest::newRow("original one byte past") << "original" << 2 * upload + 1 << false;
        QTest::newRow("source of exactly 15 MiB") << "source" << upload << true;
        QTest::newRow("source one byte past") << "source" << upload + 1 << false;
    }

    void downloadBounds()
    {
        QFETCH(QString, object);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        // The record says 60000 bytes whatever is stored. The direct downloads below still succeed
        // up to their bound, so they do not compare the length with the record; that happens in
        // loadShareFile() and loadPrintFile().
        s.server.table(QStringLiteral("documents"))
            .push_back(json{{"id", "d1"},
                            {"user_id", user},
                            {"title", "Brief"},
                            {"status", "ready"},
                            {"created_at", "2026-11-02T10:00:00Z"},
                            {"original_name", "Brief.pdf"},
                            {"mime_type", "application/pdf"},
                            {"size_bytes", 60000},
                            {"version", 1}});
        const QByteArray bytes(size, 'j');
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/") + object, bytes,
                           QStringLiteral("application/octet-stream"));
        // Picks the call by the object's name. Both branches return the file's bytes, so one
        // lambda serves the accepted and the refused rows.
        const auto fetch = [&] {
            if (object == "page-1.jpg")
                return stand_in::await(s.backend->pagePreview(QStringLiteral("d1"), 1));
            return stand_in::await(
                s.backend->originalFile(QStringLiteral("d1"), std::nullopt, object == "source"));
        };
        if (taken) {
            QVERIFY(fetch() == bytes);
        } else {
            // Status 0 again marks a refusal by the client. If the call succeeded, failureOf()
            // would give "no failure" with -1 and the comparison would show that.
            QCOMPARE(failureOf([&] { fetch(); }), ApiFailure(QStringLiteral("response_too_large"), 0));
        }
    }

    // Servers and their proxies compress whatever the request accepts. The client asks for plain
    // answers, so it gets the bytes as stored, in every coding a server might pick.
    void compressionIsNeverAskedFor_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::newRow("gzip") << QByteArray("gzip");
        QTest::newRow("deflate") << QByteArray("deflate");
        QTest::newRow("br") << QByteArray("br");
    }

    void compressionIsNeverAskedFor()
    {
        QFETCH(QByteArray, coding);
        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        // A name of 3000 equal letters gives the JSON answer something to compress and is easy to
        // compare afterwards.
        s.server.table(QStringLiteral("folders"))
            .push_back(json{{"id", "f1"}, {"user_id", user}, {"name", std::string(3000, 'o')}});
        const QByteArray original(60000, 'p');
        const QByteArray page(60000, 'j');
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/original"), original,
                           QStringLiteral("application/pdf"));
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/page-1.jpg"), page,
                           QStringLiteral("image/jpeg"));
        Fault negotiated = Fault::encoded(coding);
        // The server encodes only if the request accepts the coding. A client that offered gzip
        // would get gzip here, and the comparisons below would fail.
        negotiated.encodeWhenAccepted = true;
        // The prefix "/" begins the path of all three calls below, and 100 uses are more than they
        // need, so none of them escapes the fault.
        s.server.scriptFault("", QString("/"), negotiated, 100);

        QByteArray fetched;
        // failureOf() gives "no failure" with -1 when nothing was thrown. Comparing with that pair
        // prints the real code and status if the download fails.
        QCOMPARE(failureOf([&] { fetched = stand_in::await(s.backend->originalFile(QStringLiteral("d1"), std::nullopt)); }),
                 ApiFailure(QStringLiteral("no failure"), -1));
        QVERIFY(fetched == original);
        QCOMPARE(failureOf([&] { fetched = stand_in::await(s.backend->pagePreview(QStringLiteral("d1"), 1)); }),
                 ApiFailure(QStringLiteral("no failure"), -1));
        QVERIFY(fetched == page);
        // The third call parses its answer instead of handing it on, so an encoded body would show
        // up here as a failure or as a wrong name.
        QList<DocumentFolder> folders;
        QCOMPARE(failureOf([&] { folders = stand_in::await(s.backend->listFolders(std::nullopt)); }),
                 ApiFailure(QStringLiteral("no failure"), -1));
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.first().name, QString(3000, u'o'));
    }

    // A HEAD answer has no body, so the coding it names (that of the body a GET would get) takes
    // nothing from it: the counts stand.
    void countsStandWhenTheHeadNamesACoding()
    {
        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        // A reference into the server's own table, so the rows added through it are there when the
        // backend asks.
        json &rows = s.server.table(QStringLiteral("documents"));
        rows.push_back(json{{"id", "1"}, {"user_id", user}, {"category", "finance"}, {"status", "ready"}});
        rows.push_back(json{{"id", "2"}, {"user_id", user}, {"category", "finance"}, {"status", "ready"}});
        rows.push_back(json{{"id", "3"}, {"user_id", user}, {"category", "health"}, {"status", "filed"}});
        // Eight uses match the eight HEAD requests counted below, so every one of them gets a head
        // that names gzip.
        s.server.scriptFault("HEAD", QStringLiteral("/rest/v1/documents"), Fault::encoded("gzip"), 8);
        CategoryCounts counts;
        QCOMPARE(failureOf([&] { counts = stand_in::await(s.backend->categoryCounts(std::nullopt)); }),
                 ApiFailure(QStringLiteral("no failure"), -1));
        // One categoryCounts() sends eight HEAD requests. If that number changes, the uses
        // scripted above have to change with it, or some answers come without the coding.
        QCOMPARE(s.server.requestsTo("HEAD", QStringLiteral("/rest/v1/documents")).size(), 8);
        // The row with status "filed" counts as well: two for finance and one for health make
        // three.
        QCOMPARE(counts.total, 3);
        // The whole map is compared, so a category without documents must be absent and not
        // present with 0.
        QCOMPARE(counts.byCategory,
                 (QMap<QString, qint64>{{QStringLiteral("finance"), 2}, {QStringLiteral("health"), 1}}));
    }

    // A hostile server answers an error with a body just short of what the download may take:
    // the client reads no more of it than its error bound, so the call's memory at its peak is
    // that bound and a small constant, not the body several times over.
    void anErrorBodyTakesNoMoreMemoryThanItsBound_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("announced");
        // Each size is cast to qint64 before the shift, since the column holds qint64 and QtTest
        // expects the streamed type to match it.
        QTest::newRow("original file, 29 MiB") << "original" << (qint64(29) << 20) << true;
        QTest::newRow("original file, 29 MiB, unannounced") << "original" << (qint64(29) << 20) << false;
        QTest::newRow("export file, 120 MiB") << "export" << (qint64(120) << 20) << true;
    }

    void anErrorBodyTakesNoMoreMemoryThanItsBound()
    {
        QFETCH(QString, call);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, announced);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps freed blocks aside: resident memory says nothing here");
#endif
        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        // The recorded 1000 bytes agree with the object stored below, so in the export the
        // scripted error is what fails, not a difference in length.
        s.server.table(QStringLiteral("documents"))
            .push_back(json{{"id", "d1"},
                            {"user_id", user},
                            {"title", "Brief"},
                            {"status", "ready"},
                            {"created_at", "2026-11-02T10:00:00Z"},
                            {"original_name", "Brief.pdf"},
                            {"mime_type", "application/pdf"},
                            {"size_bytes", 1000},
                            {"version", 1}});
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/original"),
                           QByteArray(1000, 'p'), QStringLiteral("application/pdf"));
        // Once first, so that the connection and TLS are set up before the peak is taken.
        QVERIFY(stand_in::await(s.backend->originalFile(QStringLiteral("d1"), std::nullopt)).size() == 1000);

        // Scripted after the first download, which had to succeed; in the other order the warm-up
        // itself would get the error.
        s.server.scriptFault("GET", QStringLiteral("/storage/v1/object/documents/"),
                             Fault::errorBody(500, bodyBytes, announced));
        // The high-water mark covers the whole life of the process, earlier tests included. Unless
        // it can be reset the number says nothing about this call, so the test is skipped, not
        // failed.
        if (!peak_memory::resetPeak())
            QSKIP("no /proc/self/clear_refs: the peak cannot be taken");
        // Resident memory now, read after the reset and right before the call, is the level from
        // which growth is counted.
        const qint64 before = peak_memory::statusBytes("VmRSS");
        const ApiFailure failure = failureOf([&] {
            if (call == QStringLiteral("export"))
                stand_in::await(s.backend->exportAccount());
            else
                stand_in::await(s.backend->originalFile(QStringLiteral("d1"), std::nullopt));
        });
        // VmHWM is the highest resident size since the reset, so it also catches memory that was
        // taken and given back before the call returned.
        const qint64 peak = peak_memory::statusBytes("VmHWM");
        QCOMPARE(failure, ApiFailure(QStringLiteral("provider_unavailable"), 500));
        // The difference means something only if both values were really read; a zero on either
        // side would make the growth far too large or negative.
        QVERIFY(before > 0 && peak > 0);
        // Read from the client's default limits, so the allowance follows if that bound is
        // changed.
        const qint64 errorBound = platform::supabase::TransferLimits{}.maxErrorBodyBytes;
        const qint64 grown = peak - before;
        // The 4 MiB on top leave room for whatever else the call allocates. The message gives
        // growth in MiB and the bound in KiB, so a failing run shows how far off it was.
        QVERIFY2(grown <= errorBound + 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew by %1 MiB for an error bound of %2 KiB")
                                .arg(double(grown) / 1048576.0, 0, 'f', 1)
                                .arg(errorBound / 1024)));
    }

    // What is shared or saved is the uploaded file, whose length the record gives: an answer of
    // another length is not that file. The printed PDF of a converted upload has its own length.
    void aFileOfAnotherLengthThanItsRecordIsNoFile_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("failure"); // empty: the file arrives
        // The record below always says 60000 bytes; this column is the length actually stored,
        // here equal and in the next two rows one byte off on either side.
        QTest::newRow("share, as recorded") << "share" << false << qint64(60000) << QString();
        QTest::newRow("share, a byte short") << "share" << false << qint64(59999) << "connection_error/0";
        QTest::newRow("share, a byte more") << "share" << false << qint64(60001) << "connection_error/0";
        // For a converted upload the recorded length belongs to the source, so 30000 stored bytes
        // are refused when it is shared.
        QTest::newRow("share a converted upload's source, short") << "share" << true << qint64(30000)
                                                                  << "connection_error/0";
        QTest::newRow("print, a byte short") << "print" << false << qint64(59999) << "connection_error/0";
        // The same 30000 bytes are accepted here: printing takes the PDF made from the upload, and
        // the record holds no length for that one.
        QTest::newRow("print a converted upload's PDF") << "print" << true << qint64(30000) << QString();
    }

    void aFileOfAnotherLengthThanItsRecordIsNoFile()
    {
        QFETCH(QString, use);
        QFETCH(bool, converted);
        QFETCH(qint64, stored);
        QFETCH(QString, failure);
        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        json row{{"id", "d1"},
                 {"user_id", user},
                 {"title", "Brief"},
                 {"status", "ready"},
                 {"created_at", "2026-11-02T10:00:00Z"},
                 {"original_name", "Brief.pdf"},
                 {"mime_type", "application/pdf"},
                 {"size_bytes", 60000},
                 {"version", 1}};
        // These two columns make the record one of a converted upload: the type and name of the
        // file as it was sent, beside the PDF named above.
        if (converted) {
            row["original_mime"] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
            row["source_name"] = "Brief.docx";
        }
        s.server.table(QStringLiteral("documents")).push_back(row);
        const QString base = s.userId + QStringLiteral("/d1/");
        const QByteArray bytes(stored, 'p');
        // The file as uploaded, and for a converted one the PDF made from it.
        s.server.putObject(QStringLiteral("documents"), base + (converted ? QStringLiteral("source")
                                                                          : QStringLiteral("original")),
                           bytes);
        // Only printing a converted document needs the second object. Sharing one has to manage
        // with the source, and would fail if it asked for the original.
        if (converted && use == QStringLiteral("print"))
            s.server.putObject(QStringLiteral("documents"), base + QStringLiteral("original"), bytes);
        // Reads the record through the backend instead of building it by hand, so the length the
        // loaders compare with has come the same way as in use.
        const OvraDocument document = stand_in::await(s.backend->readDocument(QStringLiteral("d1"), std::nullopt));
        DocumentFile file;
        const ApiFailure got = failureOf([&] {
            // Both loaders get the same record and return the same type; which object they fetch
            // and whether its length matters is what the rows tell apart.
            file = stand_in::await(use == QStringLiteral("share") ? loadShareFile(*s.backend, document)
                                                                  : loadPrintFile(*s.backend, document));
        });
        if (failure.isEmpty()) {
            QCOMPARE(got, ApiFailure(QStringLiteral("no failure"), -1));
            QVERIFY(file.bytes == bytes);
        } else {
            // Code and status are joined into one text, such as "connection_error/0", so that a
            // single column can hold the expected failure and an empty one can mean success.
            QCOMPARE(QStringLiteral("%1/%2").arg(got.code()).arg(got.status()), failure);
        }
    }

    // Nesting up to the bound is ordinary JSON; beyond it the text is refused, not parsed.
    void nestingBound()
    {
        using platform::supabase::maxJsonDepth;
        using platform::supabase::parseJsonBounded;
        const json within = parseJsonBounded(nested(maxJsonDepth));
        QVERIFY(within.is_array());
        // One level too many gives a null value and no exception, so callers have to check for
        // null before they use the result.
        QVERIFY(parseJsonBounded(nested(maxJsonDepth + 1)).is_null());
        // The enclosing object is a level too: maxJsonDepth arrays inside it make maxJsonDepth +
        // 1, which is refused. With one array fewer, as in the next line, the text is exactly at
        // the bound.
        QVERIFY(parseJsonBounded(R"({"a":)" + nested(maxJsonDepth) + "}").is_null());
        QVERIFY(parseJsonBounded(R"({"a":)" + nested(maxJsonDepth - 1) + "}").is_object());
        // Two million bytes of brackets must come back as null like any other text that is too
        // deep, and must not exhaust the stack on the way.
        QVERIFY(parseJsonBounded(nested(1'000'000)).is_null());
    }
};

// The application object made here provides the event loop on which the coroutines, the sockets
// and the QTRY macros depend; no GUI is needed.
QTEST_GUILESS_MAIN(BackendSupabaseFaultsTest)
#include "tst_backend_supabase_faults.moc"
