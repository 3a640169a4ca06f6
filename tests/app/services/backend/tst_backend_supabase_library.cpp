#include "models/calendar_day.h"
#include "services/backend/supabase_backend.h"
#include "support/stand_in/signed_in_backend.h"

#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::failureOf;
using stand_in::Reply;
using stand_in::StandInServer;

namespace {

// The ids differ only in their last digit, so they sort A, B, C, D. The tie between C and D in
// duplicatesOfADeletedOriginalPickTheEarliest depends on that order, and the id check in
// duplicatePair needs them in plain UUID form.
const QString docA = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a");
const QString docB = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b");
const QString docC = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000c");
const QString docD = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000d");

// Without the last two arguments the row is an original: duplicate_of becomes JSON null and
// duplicate_kept is false. The file name is fixed because duplicatePairs expects it in place of a
// blank title.
json documentRow(const QString &user, const QString &id, const char *title, const char *createdAt,
                 json duplicateOf = nullptr, bool kept = false)
{
    return json{{"id", id.toStdString()},  {"user_id", user.toStdString()},
                {"title", title},          {"original_name", "scan.pdf"},
                {"category", "finance"},   {"status", "ready"},
                {"created_at", createdAt}, {"duplicate_of", duplicateOf},
                {"duplicate_kept", kept},  {"version", 1}};
}

// The number n fixes both sort keys. It is padded to four digits so that ids sort as text in the
// order of n, and the due date is 1 January 2027 plus n % 40 days. So n = 7 gives dl-0007 due
// 2027-01-08, while n = 1 and n = 41 both fall on 2027-01-02 and only the id can order them.
json deadlineRow(const QString &user, int n, const QString &document)
{
    return json{{"id", QStringLiteral("dl-%1").arg(n, 4, 10, QLatin1Char('0')).toStdString()},
                {"user_id", user.toStdString()},
                {"document_id", document.toStdString()},
                {"due_date", QDate(2027, 1, 1).addDays(n % 40).toString(Qt::ISODate).toStdString()},
                {"label", ""},
                {"kind", "payment"},
                {"source", "manual"},
                {"quote", ""},
                {"page", nullptr},
                {"remind", true},
                {"done_at", nullptr},
                {"created_at", "2026-12-01T08:00:00Z"}};
}

// These values reappear literally in the request body that deadlineIsCreatedFromTheNewDeadline
// expects, so a change here needs the same change there.
NewDeadline newDeadline(const QString &document)
{
    NewDeadline deadline;
    deadline.documentId = document;
    deadline.dueDate = QDate(2027, 3, 5);
    deadline.kind = DeadlineKind::objection;
    deadline.label = QStringLiteral("Widerspruch");
    deadline.source = DeadlineSource::suggestion;
    deadline.quote = QStringLiteral("innerhalb eines Monats");
    deadline.page = 2;
    deadline.remind = false;
    return deadline;
}

} // namespace

// QTest data columns hold their values as QVariant, which needs the type registered. The macro
// must stand at global scope and before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(DeadlineUpdate)

class BackendSupabaseLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Takes one folder through insert, list, rename and delete. The steps build on each other: the
    // id from the first save is used by the later ones.
    void foldersAreListedSavedAndDeleted()
    {
        stand_in::SignedInBackend s;
        // Another user's folder sits at index 0. It must not be counted in the lists below, and
        // the last check of this test reads it back unchanged.
        s.server.table(QStringLiteral("folders"))
            .push_back(json{{"id", "theirs"},
                            {"user_id", "someone-else"},
                            {"name", "Fremd"},
                            {"auto_category", nullptr}});
        // The first argument becomes auto_category. The second is the folder id: empty inserts a
        // new folder, set updates the one with that id.
        const DocumentFolder steuer = await(s.backend->saveFolder(QStringLiteral("finance"), std::nullopt,
                                                                  QStringLiteral("Steuer"), std::nullopt));
        await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Auto"), std::nullopt));
        // first() is this insert only because signing in leaves no recorded request. The
        // comparison covers the whole object, so an additional field would fail it, while key
        // order plays no part.
        QVERIFY(
            s.server.requests().first().json()
            == json({{"user_id", s.userId.toStdString()}, {"name", "Steuer"}, {"auto_category", "finance"}}));
        QCOMPARE(steuer.autoCategory, std::optional<QString>(QStringLiteral("finance")));

        QList<DocumentFolder> folders = await(s.backend->listFolders(std::nullopt));
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].name, QStringLiteral("Steuer")); // by name, descending
        QCOMPARE(folders[1].name, QStringLiteral("Auto"));
        // The names alone would not prove the sort, since Steuer was also inserted before Auto.
        // Checking the query shows that the order is asked of the server.
        QCOMPARE(s.server.requests().last().queryValue(QStringLiteral("order")),
                 std::optional<QString>(QStringLiteral("name.desc.nullslast")));

        // An update sends no user_id, and it sends auto_category as an explicit null, so leaving
        // the category out of a rename clears the earlier "finance".
        const DocumentFolder renamed =
            await(s.backend->saveFolder(std::nullopt, steuer.id, QStringLiteral("Steuern"), std::nullopt));
        // The inner parentheses are needed because QCOMPARE is a macro and would otherwise split
        // its arguments at the commas inside the braces.
        QCOMPARE(renamed, (DocumentFolder{steuer.id, QStringLiteral("Steuern"), std::nullopt}));
        QVERIFY(s.server.requests().last().json() == json({{"name", "Steuern"}, {"auto_category", nullptr}}));

        await(s.backend->deleteFolder(steuer.id, std::nullopt));
        QCOMPARE(await(s.backend->listFolders(std::nullopt)).size(), 1);
        const ApiFailure notFound(QStringLiteral("folder_not_found"), 404);
        // Deleting a folder twice is a failure, in contrast to deleteDeadline, which accepts a row
        // that is already gone.
        QCOMPARE(failureOf([&] { await(s.backend->deleteFolder(steuer.id, std::nullopt)); }), notFound);
        // A folder of another user answers exactly like one that does not exist.
        QCOMPARE(failureOf([&] {
                     await(s.backend->saveFolder(std::nullopt, QStringLiteral("theirs"),
                                                 QStringLiteral("Meins"), std::nullopt));
                 }),
                 notFound);
        QVERIFY(s.server.table(QStringLiteral("folders"))[0]["name"] == "Fremd");
    }

    void foldersMeetTheServersConstraints()
    {
        stand_in::SignedInBackend s;
        // Names are unique per user, not across the table, because the key pairs user_id with
        // name.
        s.server.addUniqueKey(QStringLiteral("folders"), {QStringLiteral("user_id"), QStringLiteral("name")});
        // The limit of two lets both saves below succeed and makes a third insert fail. The text
        // is the one the backend turns into folder_limit.
        s.server.setRowLimit(QStringLiteral("folders"), 2, QStringLiteral("folder_limit_exceeded"));
        const DocumentFolder first =
            await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Miete"), std::nullopt));
        const ApiFailure taken(QStringLiteral("folder_name_taken"), 409);
        // Only one row exists at this point, so the limit cannot be what refuses the insert.
        QCOMPARE(failureOf([&] {
                     await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Miete"),
                                                 std::nullopt));
                 }),
                 taken);
        const DocumentFolder second =
            await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Arzt"), std::nullopt));
        // Renaming onto a taken name breaks the same key as inserting it. The table is already
        // full here, but an update adds no row, so the name alone is at fault.
        QCOMPARE(failureOf([&] {
                     await(s.backend->saveFolder(std::nullopt, second.id, QStringLiteral("Miete"),
                                                 std::nullopt));
                 }),
                 taken);
        // The name is new, which leaves the row limit as the only reason to refuse.
        QCOMPARE(failureOf([&] {
                     await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Drittes"),
                                                 std::nullopt));
                 }),
                 ApiFailure(QStringLiteral("folder_limit"), 409));
        // The three refused writes must leave neither an additional row nor a missing one.
        QCOMPARE(await(s.backend->listFolders(std::nullopt)).size(), 2);
        Q_UNUSED(first);
    }

    // The database hooks of folder and deadline writes, then the general mapping.
    void writeRefusals_data()
    {
        // The first column picks the table and so the set of rules to apply. expectedStatus is the
        // status held by the ApiFailure, which need not be the HTTP status: some rows below expect
        // 0 or the database code instead.
        QTest::addColumn<bool>("deadline");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("dbCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("folder unique") << false << 409 << "23505"
                                       << "duplicate key"
                                       << "folder_name_taken" << 409;
        // The unique violation counts even when its code appears only in the message, under the
        // general code P0001 of a raised exception.
        QTest::newRow("folder unique in message") << false << 400 << "P0001"
                                                  << "raised 23505"
                                                  << "folder_name_taken" << 409;
        QTest::newRow("folder limit") << false << 400 << "P0001"
                                      << "folder_limit_exceeded"
                                      << "folder_limit" << 409;
        // Folders have no rule of their own for a policy refusal, so the general mapping applies
        // and the status is the database code 42501, not the HTTP 403.
        QTest::newRow("folder policy") << false << 403 << "42501"
                                       << "row-level security"
                                       << "provider_unavailable" << 42501;
        // An error that no rule covers ends as generic_error with status 0; the HTTP 400 is not
        // carried over.
        QTest::newRow("folder other") << false << 400 << "PGRST204"
                                      << "column"
                                      << "generic_error" << 0;
        QTest::newRow("deadline unique") << true << 409 << "23505"
                                         << "duplicate key"
                                         << "deadline_exists" << 409;
        QTest::newRow("deadline limit") << true << 400 << "P0001"
                                        << "deadline_limit_exceeded"
                                        << "deadline_limit" << 409;
        // The same 42501 means something else for deadlines: the policy refuses a deadline on a
        // document the user does not own, so the document is reported as not found.
        QTest::newRow("deadline policy") << true << 403 << "42501"
                                         << "row-level security"
                                         << "document_not_found" << 404;
        QTest::newRow("deadline policy in message") << true << 400 << "P0001"
                                                    << "denied (42501)"
                                                    << "document_not_found" << 404;
        // Limit texts are matched per table. The folder text on a deadline write is not taken for
        // a deadline limit and falls through to the general mapping.
        QTest::newRow("deadline folder limit text") << true << 400 << "P0001"
                                                    << "folder_limit_exceeded"
                                                    << "generic_error" << 0;
        QTest::newRow("deadline jwt") << true << 401 << "PGRST301"
                                      << "JWT expired"
                                      << "unauthorized" << 401;
    }
    void writeRefusals()
    {
        QFETCH(bool, deadline);
        QFETCH(int, httpStatus);
        QFETCH(QString, dbCode);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        stand_in::SignedInBackend s;
        const QString table = deadline ? QStringLiteral("document_deadlines") : QStringLiteral("folders");
        // The scripted reply decides the outcome of the POST, so no constraints and no documents
        // row for docA have to be set up.
        s.server.scriptFault("POST", QStringLiteral("/rest/v1/") + table,
                             Fault{StandInServer::databaseError(httpStatus, dbCode, message), 0, false});
        const ApiFailure failure = failureOf([&] {
            if (deadline)
                await(s.backend->createDeadline(newDeadline(docA), std::nullopt));
            else
                await(s.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("X"), std::nullopt));
        });
        QCOMPARE(failure, ApiFailure(expected, expectedStatus));
    }

    // A page shorter than 200 rows ends the reading. With 199 rows one request is enough; with
    // exactly 200 the full page leaves the end open, so a second, empty page is read; 401 rows
    // take 200 + 200 + 1, hence three requests. An empty table still costs one.
    void deadlinesAreReadInPagesOf200_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("requests");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("199") << 199 << 1;
        QTest::newRow("exactly 200") << 200 << 2;
        QTest::newRow("401") << 401 << 3;
    }
    void deadlinesAreReadInPagesOf200()
    {
        QFETCH(int, rows);
        QFETCH(int, requests);
        stand_in::SignedInBackend s;
        s.server.table(QStringLiteral("documents"))
            .push_back(documentRow(s.userId, docA, "Mahnung", "2026-12-01T08:00:00Z"));
        json &table = s.server.table(QStringLiteral("document_deadlines"));
        // Rows go in from the highest number down, so the stored order is not the expected one and
        // the result has to be sorted.
        for (int n = rows; n > 0; --n)
            table.push_back(deadlineRow(s.userId, n, docA));
        // This row belongs to another user, so the size check below fails if it slips into the
        // answer.
        table.push_back(deadlineRow(QStringLiteral("someone-else"), 9999, docB));

        const QList<Deadline> deadlines = await(s.backend->listDeadlines(std::nullopt));
        QCOMPARE(deadlines.size(), rows);
        // The strict comparison does two things: it checks the order by date and then id, and it
        // rules out a row that turns up twice, for instance on both sides of a page boundary.
        for (int i = 1; i < deadlines.size(); ++i) {
            const Deadline &a = deadlines[i - 1];
            const Deadline &b = deadlines[i];
            QVERIFY(a.dueDate < b.dueDate || (a.dueDate == b.dueDate && a.id < b.id));
        }
        // first() needs a list that is not empty. Title and category are not part of a deadline
        // row; they come from the documents row joined by the select checked below.
        if (rows > 0) {
            QCOMPARE(deadlines.first().documentTitle, QStringLiteral("Mahnung"));
            QCOMPARE(deadlines.first().documentCategory, QStringLiteral("finance"));
        }
        const QList<stand_in::RecordedRequest> sent =
            s.server.requestsTo("GET", QStringLiteral("/rest/v1/document_deadlines"));
        QCOMPARE(sent.size(), requests);
        for (int i = 0; i < sent.size(); ++i) {
            // The expected offsets are 0, 200 and 400. The first page must name its offset too,
            // since a missing parameter would not equal "0".
            QCOMPARE(sent[i].queryValue(QStringLiteral("offset")),
                     std::optional<QString>(QString::number(200 * i)));
            QCOMPARE(sent[i].queryValue(QStringLiteral("limit")),
                     std::optional<QString>(QStringLiteral("200")));
            // The id as second key makes the order total. Up to 401 rows share 40 dates here, and
            // with the date alone the server could order equal rows differently per request, so
            // paging by offset might skip or repeat some.
            QCOMPARE(sent[i].queryValue(QStringLiteral("order")),
                     std::optional<QString>(QStringLiteral("due_date.asc.nullslast,id.asc.nullslast")));
            QVERIFY(sent[i]
                        .queryValue(QStringLiteral("select"))
                        ->endsWith(QLatin1String(",created_at,documents(title,category)")));
        }
    }

    void deadlineIsCreatedFromTheNewDeadline()
    {
        stand_in::SignedInBackend s;
        s.server.table(QStringLiteral("documents"))
            .push_back(documentRow(s.userId, docA, "Bescheid", "2026-12-01T08:00:00Z"));
        const Deadline created = await(s.backend->createDeadline(newDeadline(docA), std::nullopt));
        const json sent =
            s.server.requestsTo("POST", QStringLiteral("/rest/v1/document_deadlines")).first().json();
        // The body is compared as a whole, so it must carry the user id and must not carry id,
        // created_at or done_at.
        QVERIFY(sent
                == json({{"user_id", s.userId.toStdString()},
                         {"document_id", docA.toStdString()},
                         {"due_date", "2027-03-05"},
                         {"label", "Widerspruch"},
                         {"kind", "objection"},
                         {"source", "suggestion"},
                         {"quote", "innerhalb eines Monats"},
                         {"page", 2},
                         {"remind", false}}));
        QCOMPARE(created.dueDate, QDate(2027, 3, 5));
        QCOMPARE(created.kind, DeadlineKind::objection);
        QCOMPARE(created.page, std::optional<qint64>(2));
        // The request holds only the document id, so the title shows that the answer is joined
        // with the documents row seeded above.
        QCOMPARE(created.documentTitle, QStringLiteral("Bescheid"));

        NewDeadline withoutPage = newDeadline(docA);
        withoutPage.page.reset();
        await(s.backend->createDeadline(withoutPage, std::nullopt));
        QVERIFY(s.server.requests().last().json()["page"].is_null());
    }

    void deadlineOnAnUnreachableDocumentIsNotFound()
    {
        stand_in::SignedInBackend s;
        s.server.table(QStringLiteral("documents"))
            .push_back(documentRow(QStringLiteral("someone-else"), docB, "Fremd", "2026-12-01T08:00:00Z"));
        // The row-level policy: a deadline only on a document of the same user.
        s.server.addRowCheck(QStringLiteral("document_deadlines"),
                             [&s](const json &row, const QString &user) -> std::optional<Reply> {
                                 // Runs for a row about to be written: nullopt lets it through, a
                                 // Reply refuses it. Here docB exists but has another user_id, so
                                 // the loop finds no match and ends in the refusal.
                                 for (const json &document : s.server.table(QStringLiteral("documents"))) {
                                     if (document["id"] == row["document_id"]
                                         && document["user_id"] == user.toStdString())
                                         return std::nullopt;
                                 }
                                 return StandInServer::
                                     databaseError(403, QStringLiteral("42501"),
                                                   QStringLiteral(
                                                       "new row violates row-level security policy"));
                             });
        QCOMPARE(failureOf([&] { await(s.backend->createDeadline(newDeadline(docB), std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
        // The refused insert must not leave a row behind.
        QVERIFY(s.server.table(QStringLiteral("document_deadlines")).empty());
    }

    void deadlineUpdates_data()
    {
        QTest::addColumn<DeadlineUpdate>("update");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body"); // JSON; empty for none
        // The fields of an update are optional, and one left unset is missing from the body. For
        // done there are three cases: unset leaves done_at alone, true writes the current time,
        // false writes null.
        DeadlineUpdate nothing;
        DeadlineUpdate done;
        done.done = true;
        DeadlineUpdate reopened;
        reopened.done = false;
        DeadlineUpdate all;
        all.dueDate = QDate(2027, 2, 1);
        all.label = QStringLiteral("Zahlen");
        all.remind = false;
        all.done = true;
        // With no field set there is nothing to write, so the backend only reads the row and
        // answers with it.
        QTest::newRow("nothing only reads") << nothing << QByteArray("GET") << QByteArray();
        QTest::newRow("done now") << done << QByteArray("PATCH")
                                  << QByteArray(R"({"done_at":"2026-12-15T10:30:00.000Z"})");
        QTest::newRow("reopened") << reopened << QByteArray("PATCH") << QByteArray(R"({"done_at":null})");
        QTest::newRow("all four")
            << all << QByteArray("PATCH")
            << QByteArray(
                   R"({"due_date":"2027-02-01","label":"Zahlen","remind":false,"done_at":"2026-12-15T10:30:00.000Z"})");
    }
    void deadlineUpdates()
    {
        QFETCH(DeadlineUpdate, update);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        stand_in::SignedInBackend s;
        // Fixes the clock of the backend. The done_at of 10:30 on 15 December 2026 in the expected
        // bodies comes from here, and without it the comparison would depend on the time of the
        // run.
        s.backend->now = [] { return Instant::fromUtc(QDate(2026, 12, 15), 10, 30); };
        json row = deadlineRow(s.userId, 7, docA);
        // The deadline starts as done, so reopening it has something to clear, and the case
        // without changes has a value to keep.
        row["done_at"] = "2026-12-10T09:00:00Z";
        s.server.table(QStringLiteral("document_deadlines")).push_back(row);

        const Deadline answered =
            await(s.backend->updateDeadline(QStringLiteral("dl-0007"), std::nullopt, update));
        QCOMPARE(answered.id, QStringLiteral("dl-0007"));
        // Taken before the second updateDeadline call below, which records requests of its own.
        const stand_in::RecordedRequest sent = s.server.requests().last();
        QCOMPARE(sent.method, method);
        if (!body.isEmpty())
            QVERIFY(sent.json() == json::parse(body.toStdString()));
        const json stored = s.server.table(QStringLiteral("document_deadlines"))[0];
        // The answer must agree with what the table now holds, whichever way the update went.
        QCOMPARE(answered.doneAt.has_value(), !stored["done_at"].is_null());
        // An unset optional is not equal to one holding false, so this applies to the reopened
        // case alone.
        if (update.done == std::optional<bool>(false))
            QVERIFY(!answered.doneAt);

        // Each update is repeated on an unknown id. Even the one that only reads must fail with
        // 404 and not return an empty deadline.
        QCOMPARE(failureOf(
                     [&] { await(s.backend->updateDeadline(QStringLiteral("gone"), std::nullopt, update)); }),
                 ApiFailure(QStringLiteral("deadline_not_found"), 404));
    }

    void deletingAGoneDeadlineIsNoFailure()
    {
        stand_in::SignedInBackend s;
        s.server.table(QStringLiteral("document_deadlines")).push_back(deadlineRow(s.userId, 1, docA));
        await(s.backend->deleteDeadline(QStringLiteral("dl-0001"), std::nullopt));
        QVERIFY(s.server.table(QStringLiteral("document_deadlines")).empty());
        // The row is already gone, yet the call must end without an ApiFailure. The count of two
        // below shows that the request is still sent and not skipped.
        await(s.backend->deleteDeadline(QStringLiteral("dl-0001"), std::nullopt));
        QCOMPARE(s.server.requestsTo("DELETE", QStringLiteral("/rest/v1/document_deadlines")).size(), 2);
    }

    void duplicatePairs_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("pair");
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<QString>("original");
        // A (original) <- B (duplicate), A <- C (kept duplicate, later), D alone.
        QTest::newRow("duplicate with its original") << docB << true << docB << docA;
        // C was created on 1 December at 09:00 and B on 2 December at 08:00, so C is the earlier
        // one. It is marked as kept and therefore passed over, which leaves B.
        QTest::newRow("original with its earliest unkept duplicate") << docA << true << docB << docA;
        // Once a duplicate is kept, its link to the original no longer makes a pair. Only rows
        // pointing at C would count, and there are none.
        QTest::newRow("kept duplicate looks only at its own duplicates")
            << docC << false << QString() << QString();
        QTest::newRow("a document alone") << docD << false << QString() << QString();
    }
    void duplicatePairs()
    {
        QFETCH(QString, shown);
        QFETCH(bool, pair);
        QFETCH(QString, duplicate);
        QFETCH(QString, original);
        stand_in::SignedInBackend s;
        json &rows = s.server.table(QStringLiteral("documents"));
        rows.push_back(documentRow(s.userId, docA, "Vertrag", "2026-12-01T08:00:00Z"));
        // The title consists of two spaces, which must be treated like no title at all.
        rows.push_back(documentRow(s.userId, docB, "  ", "2026-12-02T08:00:00Z", docA.toStdString()));
        rows.push_back(
            documentRow(s.userId, docC, "Vertrag", "2026-12-01T09:00:00Z", docA.toStdString(), true));
        rows.push_back(documentRow(s.userId, docD, "Allein", "2026-12-03T08:00:00Z"));
        // The document is built from its stored row, so duplicateOf and the kept flag match what
        // the server holds.
        OvraDocument document;
        for (const json &row : rows) {
            if (row["id"] == shown.toStdString())
                document = documentFromRow(row);
        }

        const std::optional<DuplicatePair> found = await(s.backend->duplicatePair(document, std::nullopt));
        QCOMPARE(found.has_value(), pair);
        // Both cases that find a pair find the same one, B as duplicate of A, so the fixed name
        // and time below suit either.
        if (pair) {
            QCOMPARE(found->duplicate.id, duplicate);
            QCOMPARE(found->original.id, original);
            const DuplicateSide &b = found->duplicate;
            QCOMPARE(b.name, QStringLiteral("scan.pdf")); // a blank title shows the file name
            QCOMPARE(b.createdAt, Instant::fromUtc(QDate(2026, 12, 2), 8));
            QCOMPARE(found->original.name, QStringLiteral("Vertrag"));
        }
        const stand_in::RecordedRequest sent = s.server.requests().last();
        // A document with an original asks for that original and for its own duplicates in a
        // single request. Showing B sends id.eq with A and duplicate_of.eq with B, joined by "or";
        // the kept C takes this path as well. A and D have no original and need only the simple
        // duplicate_of filter.
        if (document.duplicateOf)
            QCOMPARE(sent.queryValue(QStringLiteral("or")),
                     std::optional<QString>(QStringLiteral("(id.eq.\"%1\",duplicate_of.eq.\"%2\")")
                                                .arg(*document.duplicateOf, shown)));
        else
            QCOMPARE(sent.queryValue(QStringLiteral("duplicate_of")),
                     std::optional<QString>(QStringLiteral("eq.") + shown));
    }

    void duplicatesOfADeletedOriginalPickTheEarliest()
    {
        stand_in::SignedInBackend s;
        json &rows = s.server.table(QStringLiteral("documents"));
        // B points at A, which is gone; C and D point at B, created at the same instant.
        rows.push_back(documentRow(s.userId, docB, "Brief", "2026-12-02T08:00:00Z", docA.toStdString()));
        // D is stored before C although both have the same creation time. Picking the first stored
        // row would give D; the expected C comes from the smaller id.
        rows.push_back(documentRow(s.userId, docD, "Brief", "2026-12-04T08:00:00Z", docB.toStdString()));
        rows.push_back(documentRow(s.userId, docC, "Brief", "2026-12-04T08:00:00Z", docB.toStdString()));
        const std::optional<DuplicatePair> found =
            await(s.backend->duplicatePair(documentFromRow(rows[0]), std::nullopt));
        QVERIFY(found);
        // With A gone, B cannot be shown as a duplicate of it, so B takes the role of the original
        // for the rows that point at it.
        QCOMPARE(found->original.id, docB);
        QCOMPARE(found->duplicate.id, docC);
    }

    void orListTakesOnlyServerIdentifiers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("duplicateOf");
        // Placed between the quotes of the filter, this value would close them early and add a
        // condition of its own: id.eq."x",id.neq."0".
        QTest::newRow("quoted filter in the original") << docB << QStringLiteral("x\",id.neq.\"0");
        QTest::newRow("list syntax in the document") << QStringLiteral("a),id.neq.(b") << docA;
        // Braces around an otherwise valid id are refused too, so only the plain form reaches the
        // filter.
        QTest::newRow("identifier with braces") << docB << QStringLiteral("{") + docA + QStringLiteral("}");
    }
    void orListTakesOnlyServerIdentifiers()
    {
        QFETCH(QString, id);
        QFETCH(QString, duplicateOf);
        stand_in::SignedInBackend s;
        OvraDocument document;
        // Both fields are set because the "or" filter is built only for a document that has an
        // original, and it contains both ids.
        document.id = id;
        document.duplicateOf = duplicateOf;
        QCOMPARE(failureOf([&] { await(s.backend->duplicatePair(document, std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
        // The ids are checked before anything is sent, so the failure does not come from the
        // server.
        QVERIFY(s.server.requests().isEmpty());
    }

    void keepDuplicateMarksTheRow()
    {
        stand_in::SignedInBackend s;
        s.server.table(QStringLiteral("documents"))
            .push_back(documentRow(s.userId, docB, "Brief", "2026-12-02T08:00:00Z", docA.toStdString()));
        await(s.backend->keepDuplicate(docB, std::nullopt));
        QVERIFY(s.server.table(QStringLiteral("documents"))[0]["duplicate_kept"] == true);
        // Marking a row that does not exist is a failure, unlike deleting a deadline that is gone:
        // here the wanted state was not reached.
        QCOMPARE(failureOf([&] { await(s.backend->keepDuplicate(docC, std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
    }
};

// Starts the tests with a QCoreApplication and no GUI. The moc file has to be included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(BackendSupabaseLibraryTest)
#include "tst_backend_supabase_library.moc"
