#include "support/api_failure_of.h"
#include "models/errors.h"
#include "services/backend/api_client.h"
#include "services/backend/optional_backends.h"
#include "services/backend/rest_backend.h"
#include "services/backend/rest_backend_factory.h"
#include "support/stand_in/await.h"
#include "support/stand_in/rest_stand_in_server.h"

#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::RecordedRequest;
using stand_in::Reply;

namespace {

// Compares JSON as text, which QCOMPARE can print on a mismatch. nlohmann::json keeps object keys
// sorted, so the order in which an expected object is written does not matter, while a missing key
// and a key holding null still differ.
QByteArray dumped(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// Wraps a JSON answer as a Fault, so that scriptFault can put it in place of the server's own
// reply to one method and path.
Fault answer(int status, const json &body)
{
    Fault fault;
    fault.reply = Reply::json(status, body);
    return fault;
}

// Holds just an id, a title and a fixed category. Tests that look at other fields, such as the
// version, rely on what the server fills in.
json documentRecord(const QString &id, const QString &title)
{
    return json{{"id", id.toStdString()}, {"title", title.toStdString()}, {"category", "finance"}};
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data supplies the rows for
// the slot of the same name, and init and cleanup run around each row, not once per function.
class BackendRestTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the backend, so that even without cleanup the members would be destroyed
    // client first and server last.
    std::unique_ptr<stand_in::RestStandInServer> server;
    std::unique_ptr<RestBackend> backend;
    // Set by signIn alone. The same test object serves all functions while the server is replaced,
    // so a test that skips signIn must not use these two: they may still name an account of an
    // earlier server.
    QString userId;
    QString token;

    // Creates the account and its token on the server itself instead of calling login, which keeps
    // the request list empty. The password given here is the one that account deletion has to
    // repeat later.
    void signIn()
    {
        userId = server->createUser(QStringLiteral("anna@example.org"), QStringLiteral("geheim"));
        token = server->issueToken(userId);
        // From here on calls such as readAccount can pass std::nullopt as their token and still be
        // authorized; uploadDocument is an exception, as its test shows.
        backend->adoptSession(token);
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<stand_in::RestStandInServer>();
        ApiClientOptions options;
        options.baseUrl = server->url().toString();
        options.extraCaCertificates = server->caPem();
        backend = std::make_unique<RestBackend>(std::make_unique<ApiClient>(options));
    }
    void cleanup()
    {
        // The client goes first, in the reverse order of init, so it never outlives the server it
        // is connected to.
        backend.reset();
        server.reset();
    }

    // The casts start from the base pointer and ask for the run-time type, so they compile whether
    // or not RestBackend implements an interface. Deriving RestBackend from one of these seven
    // makes this test fail and calls for a change here.
    void offersNoOptionalInterface()
    {
        VorlindBackend *base = backend.get();
        QVERIFY(!dynamic_cast<PasswordlessBackend *>(base));
        QVERIFY(!dynamic_cast<CategoryCountBackend *>(base));
        QVERIFY(!dynamic_cast<DuplicateBackend *>(base));
        QVERIFY(!dynamic_cast<DeadlineBackend *>(base));
        QVERIFY(!dynamic_cast<ProfilePhotoBackend *>(base));
        QVERIFY(!dynamic_cast<PartedExportBackend *>(base));
        QVERIFY(!dynamic_cast<ConsentBackend *>(base));
    }

    // Only the JSON boolean true switches a capability on. The string "true" and the number 1 both
    // come out as false instead of being converted or causing a failure; deadlines_enabled is sent
    // as a real true, yet the expected value still ends in false.
    void capabilitiesAreAnonymousAndOnlyTrueCounts()
    {
        // Without an adopted token the missing Authorization header checked below would prove
        // nothing.
        signIn();
        server->capabilities = json{{"registration_enabled", true},
                                    {"local_explanation_processing", "true"},
                                    {"page_previews_enabled", 1},
                                    {"email_verification_enabled", true},
                                    {"deadlines_enabled", true}};
        const BackendCapabilities capabilities = await(backend->capabilities());
        QCOMPARE(capabilities, (BackendCapabilities{true, false, false, true, false}));
        // QList::value returns a default-constructed record when the index is out of range, so
        // looking up a request that was not sent does not read past the list.
        QVERIFY(server->requests().value(0).header("Authorization").isEmpty());
    }

    // Walks one account through its life: code, registration, reset, login. The blanks around some
    // addresses are intended; the code lookup and the results use the bare address, so the test
    // fails if a blank survives the trip.
    void signUpWithACodeThenResetAndSignIn()
    {
        // The challenge identifies this code request. Registration needs it together with the code
        // that the server issued for the same address.
        const QString challenge =
            await(backend->requestEmailCode(QStringLiteral("  neu@example.org "), QStringLiteral("tr"),
                                            EmailCodePurpose::registerAccount));
        const QString code = server->lastCode(QStringLiteral("neu@example.org")).value();
        const SignInResult registered =
            await(backend->registerVerified(challenge, code, QStringLiteral(" neu@example.org"),
                                            QStringLiteral("tr"), QStringLiteral("pw1"),
                                            QStringLiteral("customer-2026-11-27.1")));
        QCOMPARE(registered.user.email, QStringLiteral("neu@example.org"));
        QVERIFY(server->tokenValid(registered.sessionId));
        QCOMPARE(server->userTermsVersion(registered.user.id),
                 std::optional<QString>(QStringLiteral("customer-2026-11-27.1")));
        // The enumerator registerAccount travels as the word "register", so renaming the
        // enumerator must not change the wire value.
        QCOMPARE(dumped(server->requestsTo("POST", QStringLiteral("/auth/email-codes"))
                            .value(0)
                            .json()["purpose"]),
                 dumped(json("register")));

        // A reset needs a challenge and a code of its own. The challenge from registration is not
        // used again.
        const QString resetChallenge =
            await(backend->requestEmailCode(QStringLiteral("neu@example.org"), QStringLiteral("tr"),
                                            EmailCodePurpose::reset));
        await(backend->resetPassword(resetChallenge,
                                     server->lastCode(QStringLiteral("neu@example.org")).value(),
                                     QStringLiteral("neu@example.org"), QStringLiteral("pw2")));
        // The old password has to stop working, which shows that the reset replaced it and did not
        // merely add a second one.
        QCOMPARE(failureOf([&] {
                     await(backend->login(QStringLiteral("neu@example.org"), QStringLiteral("pw1")));
                 }),
                 ApiFailure(QStringLiteral("invalid_credentials"), 401));
        const SignInResult again =
            await(backend->login(QStringLiteral("neu@example.org "), QStringLiteral("pw2")));
        // The same user id means that the reset kept the account instead of creating a new one
        // under the address.
        QCOMPARE(again.user.id, registered.user.id);

        // Every sign-in call is anonymous, even with a session adopted meanwhile.
        backend->adoptSession(again.sessionId);
        await(backend->login(QStringLiteral("neu@example.org"), QStringLiteral("pw2")));
        for (const RecordedRequest &request : server->requestsTo({}, QStringLiteral("/auth/")))
            QVERIFY2(request.header("Authorization").isEmpty(), request.path.toUtf8());
    }

    // The first body is compared as a whole, so a terms_version key sent as null would fail the
    // test just as a wrong value would. The second call adds the version and only that key is
    // looked at.
    void registerSendsTheTermsVersionOnlyWhenGiven()
    {
        await(backend->registerAccount(QStringLiteral("a@example.org"), QStringLiteral("de"),
                                       QStringLiteral("pw"), std::nullopt));
        await(backend->registerAccount(QStringLiteral("b@example.org"), QStringLiteral("de"),
                                       QStringLiteral("pw"), QStringLiteral("customer-2026-11-27.1")));
        const QList<RecordedRequest> sent = server->requestsTo("POST", QStringLiteral("/auth/register"));
        QCOMPARE(dumped(sent.value(0).json()),
                 dumped(json({{"email", "a@example.org"}, {"password", "pw"}, {"locale", "de"}})));
        QCOMPARE(dumped(sent.value(1).json()["terms_version"]), dumped(json("customer-2026-11-27.1")));
        // The address of the first call is used again, and the server's refusal arrives with its
        // own code and status.
        QCOMPARE(failureOf([&] {
                     await(backend->registerAccount(QStringLiteral("a@example.org"), QStringLiteral("de"),
                                                    QStringLiteral("pw"), std::nullopt));
                 }),
                 ApiFailure(QStringLiteral("email_taken"), 409));
    }

    // An answer of the wrong shape is the server's fault: it reaches the caller as an ApiFailure
    // with the success status, never as a parse error the screens do not expect.
    void malformedAnswersFailAsApiFailure_data()
    {
        // Method and path name the endpoint whose answer is replaced, body is that answer, and
        // call selects the backend method in the test below. Each body is valid JSON that is wrong
        // only in shape, so parsing it in the test itself does not throw.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("call");

        QTest::newRow("sign-in without token")
            << QByteArray("POST") << QStringLiteral("/auth/login")
            << QByteArray(R"({"user":{"id":"u","email":"e"}})") << QStringLiteral("login");
        QTest::newRow("folders without data") << QByteArray("GET") << QStringLiteral("/folders")
                                              << QByteArray("{}") << QStringLiteral("folders");
        QTest::newRow("folder row of the wrong shape")
            << QByteArray("GET") << QStringLiteral("/folders") << QByteArray(R"({"data":[{"id":5}]})")
            << QStringLiteral("folders");
        // An empty list alone does not count as an empty page: the pagination object has to be
        // there too.
        QTest::newRow("documents without pagination")
            << QByteArray("GET") << QStringLiteral("/documents") << QByteArray(R"({"data":[]})")
            << QStringLiteral("documents");
        QTest::newRow("document row of the wrong shape")
            << QByteArray("GET") << QStringLiteral("/documents")
            << QByteArray(R"({"data":[{"id":5,"title":[]}],"pagination":{}})") << QStringLiteral("documents");
        QTest::newRow("account as a list")
            << QByteArray("GET") << QStringLiteral("/me") << QByteArray("[]") << QStringLiteral("account");
        QTest::newRow("code challenge missing") << QByteArray("POST") << QStringLiteral("/auth/email-codes")
                                                << QByteArray("{}") << QStringLiteral("code");
        // A top-level value that is not an object is a failure. This differs from a wrongly typed
        // single capability, which just reads as false.
        QTest::newRow("capabilities as text") << QByteArray("GET") << QStringLiteral("/capabilities")
                                              << QByteArray(R"("yes")") << QStringLiteral("capabilities");
    }

    void malformedAnswersFailAsApiFailure()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, call);

        // The folder, document and account calls below pass std::nullopt as their token and depend
        // on the adopted session. Only the login and capabilities rows run without one.
        if (call != QStringLiteral("login") && call != QStringLiteral("capabilities"))
            signIn();
        // Scripted after signIn and before the call. The status is 200 on purpose, so that only
        // the shape of the body can cause the failure.
        server->scriptFault(method, path, answer(200, json::parse(body.toStdString())));
        const ApiFailure failure = failureOf([&] {
            // A new row with a new call name needs its own branch here, because the final else
            // sends every other name to capabilities.
            if (call == QStringLiteral("login"))
                await(backend->login(QStringLiteral("e"), QStringLiteral("p")));
            else if (call == QStringLiteral("folders"))
                await(backend->listFolders(std::nullopt));
            else if (call == QStringLiteral("documents"))
                await(backend->listDocuments(DocumentQuery{}, std::nullopt));
            else if (call == QStringLiteral("account"))
                await(backend->readAccount(std::nullopt));
            else if (call == QStringLiteral("code"))
                await(backend->requestEmailCode(QStringLiteral("a@example.org"), QStringLiteral("de"),
                                                EmailCodePurpose::registerAccount));
            else
                await(backend->capabilities());
        });
        // All rows share one expectation: the general code together with the status of the HTTP
        // answer, 200.
        QCOMPARE(failure, ApiFailure(QStringLiteral("generic_error"), 200));
    }

    void accountReadLanguageExportAndRevoke()
    {
        signIn();
        QCOMPARE(await(backend->readAccount(std::nullopt)).email, QStringLiteral("anna@example.org"));
        // The returned account shows that the answer was read, and the locale on the server in the
        // next check shows that the change was stored.
        QCOMPARE(await(backend->setLanguage(QStringLiteral("uk"), std::nullopt)).id, userId);
        QCOMPARE(server->userLocale(userId), QStringLiteral("uk"));
        QCOMPARE(await(backend->exportAccount()), server->exportArchive);

        // Revoking takes the token as an argument and sends that token as the bearer of its own
        // DELETE request. The server then no longer accepts it, so the read further down ends with
        // 401.
        await(backend->revokeSession(token));
        QVERIFY(!server->tokenValid(token));
        QCOMPARE(server->requestsTo("DELETE", QStringLiteral("/auth/session")).value(0).bearer(), token);
        QCOMPARE(failureOf([&] { await(backend->readAccount(std::nullopt)); }),
                 ApiFailure::unauthorized(401));
    }

    // The deletion answer of the server -> the result (empty code) or the failure.
    void deletionResults_data()
    {
        QTest::addColumn<QByteArray>("answerJson"); // empty: 204 without a body
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("code");
        // Sixteen digits with lower-case letters followed by sixteen with upper-case ones, so the
        // accepted row covers the length of 32 and both letter cases.
        const QByteArray hex32 = "0123456789abcdef0123456789ABCDEF";
        QTest::newRow("empty: finished") << QByteArray() << false << QString() << QString();
        QTest::newRow("pending with reference")
            << QByteArray(R"({"status":"pending","reference":")" + hex32 + R"("})") << true
            << QString::fromLatin1(hex32) << QString();
        // A reference that is not exactly 32 hexadecimal digits is dropped, but the deletion still
        // counts as pending. Losing the reference must not turn an accepted deletion into an
        // error.
        QTest::newRow("31 digits") << QByteArray(R"({"status":"pending","reference":")" + hex32.left(31)
                                                 + R"("})")
                                   << true << QString() << QString();
        QTest::newRow("33 digits") << QByteArray(R"({"status":"pending","reference":")" + hex32 + R"(0"})")
                                   << true << QString() << QString();
        // The length is right at 32 characters, and only the final g is outside the hexadecimal
        // range, so this row tests the character check alone.
        QTest::newRow("not hexadecimal")
            << QByteArray(R"({"status":"pending","reference":"0123456789abcdef0123456789abcdeg"})") << true
            << QString() << QString();
        // In the raw string the backslash and n form a JSON escape, which parsing turns into a
        // real line break, making 33 characters. A regular expression that ends in a plain dollar
        // sign would accept this value, because it also matches before a final line break.
        QTest::newRow("trailing newline")
            << QByteArray(R"({"status":"pending","reference":")" + hex32 + R"(\n"})") << true << QString()
            << QString();
        QTest::newRow("reference a number")
            << QByteArray(R"({"status":"pending","reference":12})") << true << QString() << QString();
        QTest::newRow("pending without reference")
            << QByteArray(R"({"status":"pending"})") << true << QString() << QString();
        // With a body present, only the status "pending" is understood. Another status is a
        // failure and is not read as finished.
        QTest::newRow("other status")
            << QByteArray(R"({"status":"done"})") << false << QString() << QStringLiteral("generic_error");
        QTest::newRow("empty object")
            << QByteArray("{}") << false << QString() << QStringLiteral("generic_error");
        QTest::newRow("list") << QByteArray("[]") << false << QString() << QStringLiteral("generic_error");
    }
    // Each row runs twice, for a document and for the account, so both deletions have to read the
    // server's answer in the same way.
    void deletionResults()
    {
        QFETCH(QByteArray, answerJson);
        QFETCH(bool, pending);
        QFETCH(QString, reference);
        QFETCH(QString, code);
        signIn();
        server->addDocument(userId, documentRecord(QStringLiteral("d1"), QStringLiteral("Brief")));
        // The first row leaves the server's setting untouched and so gets the 204 without a body.
        if (!answerJson.isEmpty())
            server->deletionAnswer = json::parse(answerJson.toStdString());
        // The document goes first, since both calls use the session of the account that the second
        // one deletes.
        for (const bool account : {false, true}) {
            auto remove = [&] {
                return account ? await(backend->deleteAccount(QStringLiteral("geheim"), std::nullopt))
                               : await(backend->deleteDocument(QStringLiteral("d1"), std::nullopt));
            };
            // Here the failure carries status 0, unlike the malformed answers tested earlier,
            // which keep their 200. Code that tells failures apart by status has to allow for
            // both.
            if (!code.isEmpty()) {
                QCOMPARE(failureOf([&] { remove(); }), ApiFailure(code, 0));
                continue;
            }
            const DeletionResult result = remove();
            QCOMPARE(result.pending, pending);
            // An empty reference column stands for no reference at all, so an empty string in the
            // result would not match.
            QCOMPARE(result.reference, reference.isEmpty() ? std::nullopt : std::optional(reference));
        }
        // Checked for the failing rows as well, because they continue the loop and do not leave
        // the function. The password travels in the body of the DELETE request.
        QCOMPARE(dumped(server->requestsTo("DELETE", QStringLiteral("/account")).value(0).json()),
                 dumped(json({{"password", "geheim"}})));
    }

    // The refusal is a 403 with its own code, which keeps a mistyped password distinct from the
    // 401 of a session that has ended.
    void wrongPasswordRefusesAccountDeletion()
    {
        signIn();
        QCOMPARE(failureOf([&] { await(backend->deleteAccount(QStringLiteral("falsch"), std::nullopt)); }),
                 ApiFailure(QStringLiteral("invalid_password"), 403));
    }

    // With 150 documents and a limit of 100, the first page holds 100 and gives the cursor "100";
    // the second holds the remaining 50, ends with d149 and has no cursor.
    void listSendsTheFilterInOrderAndPages()
    {
        signIn();
        for (int i = 0; i < 150; ++i)
            server->addDocument(userId, documentRecord(QStringLiteral("d%1").arg(i),
                                                       QStringLiteral("Rechnung %1").arg(i)));
        // Belongs to a different account. If it leaked into the list, the second page would hold
        // 51 documents.
        server->addDocument(server->createUser(QStringLiteral("other@example.org"), QStringLiteral("x")),
                            documentRecord(QStringLiteral("foreign"), QStringLiteral("Rechnung")));

        const DocumentPage first = await(backend->listDocuments({}, std::nullopt));
        QCOMPARE(first.documents.size(), 100);
        QCOMPARE(first.nextCursor, std::optional<QString>(QStringLiteral("100")));
        DocumentQuery next;
        next.cursor = first.nextCursor;
        const DocumentPage second = await(backend->listDocuments(next, std::nullopt));
        QCOMPARE(second.documents.size(), 50);
        QCOMPARE(second.documents.last().id, QStringLiteral("d149"));
        // A missing cursor is how a caller learns that this was the last page.
        QCOMPARE(second.nextCursor, std::nullopt);

        // The plus sign and the blank in the search text test the query encoding: a plus sent as
        // it is would commonly be decoded as a blank, and the comparison below would fail. The
        // slash in the folder id must come back unchanged too.
        DocumentQuery filtered;
        filtered.query = QStringLiteral("Rechnung 1+");
        filtered.category = QStringLiteral("finance");
        filtered.folderId = QStringLiteral("f/1");
        filtered.cursor = QStringLiteral("0");
        await(backend->listDocuments(filtered, std::nullopt));
        const QList<RecordedRequest> sent = server->requestsTo("GET", QStringLiteral("/documents"));
        // Filters that are not set are left out of the query entirely, not sent with empty values.
        QCOMPARE(sent.value(0).query,
                 (QList<std::pair<QString, QString>>{{QStringLiteral("limit"), QStringLiteral("100")}}));
        // The pairs are compared as a list, so their order counts as well as their content. Index
        // 2 is the filtered call, after the two page reads.
        const QList<std::pair<QString, QString>> all{{QStringLiteral("limit"), QStringLiteral("100")},
                                                     {QStringLiteral("query"), QStringLiteral("Rechnung 1+")},
                                                     {QStringLiteral("category"), QStringLiteral("finance")},
                                                     {QStringLiteral("folder_id"), QStringLiteral("f/1")},
                                                     {QStringLiteral("cursor"), QStringLiteral("0")}};
        QCOMPARE(sent.value(2).query, all);
    }

    // Identifiers stay one path segment whatever they hold.
    void identifiersArePercentEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("slash") << QStringLiteral("a/b") << QByteArray("a%2Fb");
        QTest::newRow("query and fragment") << QStringLiteral("x?y=1#z") << QByteArray("x%3Fy%3D1%23z");
        // Text that already looks encoded is encoded once more: its percent sign becomes %25, so
        // 50%25 turns into 50%2525 and decodes back to the original id.
        QTest::newRow("percent") << QStringLiteral("50%25") << QByteArray("50%2525");
        // The umlaut is encoded as its two UTF-8 bytes, C3 and A4, and the blank as %20, since a
        // plus sign does not mean a blank in a path.
        QTest::newRow("blank and umlaut") << QStringLiteral("Mär z") << QByteArray("M%C3%A4r%20z");
        // The dots stay as they are, but the encoded slash keeps them inside a longer segment, so
        // they cannot act as a step up to the account path.
        QTest::newRow("dot segment inside") << QStringLiteral("../account") << QByteArray("..%2Faccount");
        QTest::newRow("plain") << QStringLiteral("d-1_x.y~") << QByteArray("d-1_x.y~");
    }
    // Sends the same id through every kind of path that holds one. Changing, adding or reordering
    // a backend call here means changing the list of expected paths in the same way.
    void identifiersArePercentEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, encoded);
        signIn();
        server->addDocument(userId, documentRecord(id, QStringLiteral("Brief")), QByteArray("original"));
        server->addFolder(userId, QStringLiteral("Alt"), std::nullopt, id);
        const QByteArray documentPath = "/api/documents/" + encoded;

        QCOMPARE(await(backend->readDocument(id, std::nullopt)).id, id);
        DocumentUpdate update;
        update.title = QStringLiteral("Neu");
        QCOMPARE(await(backend->updateDocument(id, update, std::nullopt)).title, QStringLiteral("Neu"));
        QCOMPARE(await(backend->originalFile(id, std::nullopt)), QByteArray("original"));
        // Page 1 is fetched from the document's plain preview path, and page 3 from a path that
        // contains the page number. Both forms appear in the list below.
        QCOMPARE(await(backend->pagePreview(id, 1)), "JPEG " + id.toUtf8() + " page 1");
        QCOMPARE(await(backend->pagePreview(id, 3)), "JPEG " + id.toUtf8() + " page 3");
        QCOMPARE(dumped(await(backend->explainDocument(id, QStringLiteral("k"), QStringLiteral("de"),
                                                       std::nullopt))["summary"]),
                 dumped(json("Zusammenfassung (de)")));
        // The second argument is the folder's id. With an id the call changes that folder, and
        // without one it creates a new folder.
        QCOMPARE(await(backend->saveFolder(std::nullopt, id, QStringLiteral("Umbenannt"), std::nullopt)).name,
                 QStringLiteral("Umbenannt"));
        await(backend->deleteFolder(id, std::nullopt));
        QVERIFY(!server->folder(id));
        // The default result means neither pending nor with a reference: the server finished the
        // deletion at once. The deletions come last because the earlier calls need the records.
        QCOMPARE(await(backend->deleteDocument(id, std::nullopt)), DeletionResult{});
        QVERIFY(!server->document(id));

        // One entry for each backend call above, in call order. The raw path is compared because,
        // once decoded, an encoded slash would look just like a separator.
        const QList<QByteArray> paths{documentPath,
                                      documentPath,
                                      documentPath + "/file",
                                      documentPath + "/preview",
                                      documentPath + "/pages/3/preview",
                                      documentPath + "/explanations",
                                      "/api/folders/" + encoded,
                                      "/api/folders/" + encoded,
                                      documentPath};
        QCOMPARE(server->requests().size(), paths.size());
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(server->requests().value(i).rawPath, paths[i]);
    }

    void identifiersThatCannotBeASegmentAreRefused_data()
    {
        // Percent-encoding cannot rescue these three. An empty id leaves no segment, and dots are
        // unreserved characters, so a segment of one or two dots would be resolved away and the
        // request would reach a different path.
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    // The refusal is an ArgumentError, not an ApiFailure, because the caller passed a bad value
    // and no server was asked. The count at the end shows that nothing was sent, which matters
    // most for the deletions.
    void identifiersThatCannotBeASegmentAreRefused()
    {
        QFETCH(QString, id);
        signIn();
        QVERIFY_THROWS_EXCEPTION(ArgumentError, await(backend->readDocument(id, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, await(backend->deleteDocument(id, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, await(backend->pagePreview(id, 2)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, await(backend->deleteFolder(id, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 await(backend->saveFolder(std::nullopt, id, QStringLiteral("x"),
                                                           std::nullopt)));
        QCOMPARE(server->requests().size(), 0);
    }

    // Each update carries the version it was based on. The server raises the version with a change
    // and refuses an update based on an older one.
    void updateSendsWhatChangesAndGuardsTheVersion()
    {
        signIn();
        server->addDocument(userId, documentRecord(QStringLiteral("d1"), QStringLiteral("Brief")));
        DocumentUpdate rename;
        rename.title = QStringLiteral("Mietvertrag");
        rename.version = 1;
        const OvraDocument renamed =
            await(backend->updateDocument(QStringLiteral("d1"), rename, std::nullopt));
        QCOMPARE(renamed.version, 2);

        // Setting changeFolder without a folder id takes the document out of its folder and sends
        // folder_id as null. The rename above leaves the flag unset, and its body has no folder_id
        // key at all, so the server can tell the two cases apart.
        DocumentUpdate move;
        move.changeFolder = true;
        move.category = QStringLiteral("housing");
        move.version = 2;
        await(backend->updateDocument(QStringLiteral("d1"), move, std::nullopt));
        // The rename still names version 1, which the two accepted updates have left behind, so it
        // ends in a conflict and does not overwrite the move.
        QCOMPARE(failureOf(
                     [&] { await(backend->updateDocument(QStringLiteral("d1"), rename, std::nullopt)); }),
                 ApiFailure(QStringLiteral("conflict"), 409));

        const QList<RecordedRequest> sent = server->requestsTo("PATCH", QStringLiteral("/documents/d1"));
        QCOMPARE(dumped(sent.value(0).json()), dumped(json({{"title", "Mietvertrag"}, {"version", 1}})));
        QCOMPARE(dumped(sent.value(1).json()),
                 dumped(json({{"category", "housing"}, {"folder_id", nullptr}, {"version", 2}})));
    }

    void uploadAnswersTheProvisionalRecord()
    {
        signIn();
        const CapturedFile file(QByteArray("%PDF-1.4\nxx"), QStringLiteral("Brief.pdf"),
                                QStringLiteral("application/pdf"));
        // The token is passed explicitly, which an upload needs even while a session is adopted.
        const OvraDocument first = await(backend->uploadDocument(file, QStringLiteral("idem-1"), token));
        QCOMPARE(first.status, QStringLiteral("processing"));
        QCOMPARE(first.originalName, QStringLiteral("Brief.pdf"));
        // The size is that of the bytes handed over: 8 for the marker, 1 for the line break and 2
        // more, 11 in all.
        QCOMPARE(first.sizeBytes, file.bytes().size());
        // The same key again: the server answers the same document.
        QCOMPARE(await(backend->uploadDocument(file, QStringLiteral("idem-1"), token)).id, first.id);
        // Without a token the adopted one is not used: the server refuses.
        QCOMPARE(failureOf(
                     [&] { await(backend->uploadDocument(file, QStringLiteral("idem-2"), std::nullopt)); }),
                 ApiFailure::unauthorized(401));
    }

    void downloadsUseTheAdoptedToken()
    {
        signIn();
        server->addDocument(userId, documentRecord(QStringLiteral("d1"), QStringLiteral("Brief")),
                            QByteArray("bytes"));
        // A different token is handed in here, yet the recorded bearer is the adopted one. This is
        // the opposite of an upload, which uses only the token it is given.
        QCOMPARE(await(backend->originalFile(QStringLiteral("d1"), QStringLiteral("tok-other"), true)),
                 QByteArray("bytes"));
        QCOMPARE(server->requests().value(0).bearer(), token);
        QCOMPARE(failureOf([&] { await(backend->originalFile(QStringLiteral("missing"), std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
    }

    void explanationSendsItsKeyAndLocale()
    {
        signIn();
        server->addDocument(userId, documentRecord(QStringLiteral("d1"), QStringLiteral("Brief")));
        const json explanation =
            await(backend->explainDocument(QStringLiteral("d1"), QStringLiteral("idem-9"),
                                           QStringLiteral("fa"), std::nullopt));
        QCOMPARE(dumped(explanation["actions"]), dumped(json::array({"Zahlen"})));
        const RecordedRequest sent = server->requests().value(0);
        // The idempotency key travels as a header, while the body holds nothing but the locale.
        QCOMPARE(sent.header("Idempotency-Key"), QByteArray("idem-9"));
        QCOMPARE(dumped(sent.json()), dumped(json({{"locale", "fa"}})));
        // Looking up a stored explanation yields nothing, and reporting a client error sends
        // nothing. The request count therefore stays at 1, from explainDocument alone.
        QVERIFY(
            !await(backend->storedExplanation(QStringLiteral("d1"), QStringLiteral("fa"), std::nullopt, 1)));
        await(backend->reportClientError(ClientErrorReport{}));
        QCOMPARE(server->requests().size(), 1);
    }

    // The names are added in an order that is not alphabetical, so sorting them in the client
    // would break the checks on positions 0 to 2.
    void foldersInServerOrderWithTheirHooks()
    {
        signIn();
        server->addFolder(userId, QStringLiteral("Zuhause"), QStringLiteral("housing"));
        server->addFolder(userId, QStringLiteral("Arbeit"));
        const DocumentFolder created =
            await(backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Bank"), std::nullopt));
        // A missing category is sent as an explicit null, unlike the terms version at
        // registration, which is left out.
        QCOMPARE(dumped(server->requestsTo("POST", QStringLiteral("/folders")).value(0).json()),
                 dumped(json({{"name", "Bank"}, {"auto_category", nullptr}})));

        const QList<DocumentFolder> folders = await(backend->listFolders(std::nullopt));
        QCOMPARE(folders.size(), 3);
        // The server assigned this id, so it is taken from the answer; the comparison is about the
        // name and the category.
        QCOMPARE(folders[0],
                 (DocumentFolder{folders[0].id, QStringLiteral("Zuhause"), QStringLiteral("housing")}));
        QCOMPARE(folders[1].name, QStringLiteral("Arbeit"));
        QCOMPARE(folders[2], created);

        QCOMPARE(failureOf([&] {
                     await(backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Arbeit"),
                                               std::nullopt));
                 }),
                 ApiFailure(QStringLiteral("folder_name_taken"), 409));
        // Changes the name and the category in one call, and the id has to stay the same.
        const DocumentFolder renamed = await(backend->saveFolder(QStringLiteral("finance"), created.id,
                                                                 QStringLiteral("Konto"), std::nullopt));
        QCOMPARE(renamed, (DocumentFolder{created.id, QStringLiteral("Konto"), QStringLiteral("finance")}));
        QCOMPARE(failureOf([&] { await(backend->deleteFolder(QStringLiteral("gone"), std::nullopt)); }),
                 ApiFailure(QStringLiteral("folder_not_found"), 404));
    }

    // The session is still valid on the server, so the failure comes from the disposed client
    // alone. It looks like a lost connection to the caller, and no request goes out.
    void disposeEndsTheClient()
    {
        signIn();
        backend->dispose();
        QCOMPARE(failureOf([&] { await(backend->readAccount(std::nullopt)); }),
                 ApiFailure::connectionError());
        QCOMPARE(server->requests().size(), 0);
    }

    void factoryBuildsOverTheWebSiteApi()
    {
        BuildSettings settings;
        // The trailing slash is added on purpose: the base address must come out the same as the
        // server's own, without a doubled slash before the api segment.
        settings.websiteUrl = server->origin().toString() + QLatin1Char('/');
        QCOMPARE(restApiBaseUrl(settings), server->url().toString());
        server->capabilities = json{{"page_previews_enabled", true}};
        const std::shared_ptr<VorlindBackend> built = createRestBackend(settings, {}, server->caPem());
        // The factory returns the base type, so the cast is what shows which backend was built.
        QVERIFY(dynamic_cast<RestBackend *>(built.get()));
        QVERIFY(await(built->capabilities()).pagePreviewsEnabled);
        QCOMPARE(server->requests().value(0).rawPath, QByteArray("/api/capabilities"));

        // The same host and port with plain http fail as a connection error. The count stays at 1,
        // from the first backend, so no capabilities request was recorded for this one.
        settings.websiteUrl = QStringLiteral("http://127.0.0.1:%1").arg(server->origin().port());
        const std::shared_ptr<VorlindBackend> plain = createRestBackend(settings, {}, server->caPem());
        QCOMPARE(failureOf([&] { await(plain->capabilities()); }), ApiFailure::connectionError());
        QCOMPARE(server->requests().size(), 1);
    }
};

// Provides a main function with an event loop but no GUI, which the network calls need. The moc
// output is included below because a class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(BackendRestTest)
#include "tst_backend_rest_backend.moc"
