#include "models/errors.h"
#include "services/backend/supabase_backend.h"
#include "support/stand_in/signed_in_backend.h"

#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::failureOf;
using stand_in::RecordedRequest;
using stand_in::Reply;

namespace {

// C of the consent rules: the build's customer terms version in these tests.
const std::string current = stand_in::testTermsVersion.toStdString();

// Builds one consent record. A null time or locale leaves its key out altogether, which is how the
// rows below express missing evidence; an empty string stays in the record as a present but empty
// value.
json termsEntry(const std::string &version, json at, json locale)
{
    json entry{{"version", version}};
    if (!at.is_null())
        entry["at"] = at;
    if (!locale.is_null())
        entry["locale"] = locale;
    return entry;
}

// Wraps a record as the metadata map {"consents": {"terms": entry}}, the nesting the backend reads
// and writes.
json withTerms(json entry)
{
    return json{{"consents", {{"terms", std::move(entry)}}}};
}

// Replaces the whole metadata map on the server without a request, so the client's own copy of the
// user does not learn of it until the backend fetches the user again.
void setMetadata(stand_in::SignedInBackend &s, const json &metadata)
{
    s.server.user(s.userId)["user_metadata"] = metadata;
}

// Returns a copy, so a value taken before a later write does not change with it.
json metadataOf(stand_in::SignedInBackend &s)
{
    return s.server.user(s.userId)["user_metadata"];
}

} // namespace

// QtTest runs a slot ending in _data first and then the slot of the same name once per row. No
// state passes between rows or tests, because the backend and its server are locals of each test
// body.
class BackendSupabaseConsentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which terms acceptance counts, read fresh from the server and through the account read.
    void termsConsentRules_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QString>("found"); // empty: no terms acceptance counts
        // Rows carry the metadata as dumped JSON text because QByteArray is a type QtTest columns
        // know without registration; the test parses it back.
        auto add = [](const char *name, const json &metadata, const std::string &found) {
            QTest::newRow(name) << QByteArray::fromStdString(metadata.dump())
                                << QString::fromStdString(found);
        };
        const std::string at = "2026-12-01T10:00:00Z";
        // The build's own version counts only with evidence, meaning a readable time and a locale
        // that is not empty. The next three rows vary one part at a time.
        add("current without evidence", withTerms(termsEntry(current, nullptr, nullptr)), "");
        add("current with time and locale", withTerms(termsEntry(current, at, "de")), current);
        add("current with an unreadable time", withTerms(termsEntry(current, "gestern", "de")), "");
        add("current with an empty locale", withTerms(termsEntry(current, at, "")), "");
        // A version after the current one is held to the same evidence as the current one, and the
        // version found is the one accepted, not the build's.
        add("later with evidence", withTerms(termsEntry("customer-2027-01-15.1", at, "en")),
            "customer-2027-01-15.1");
        // Appending "2" gives a longer string that starts with the current version. It has no
        // evidence and must not count, so it may be treated neither as equal to an earlier version
        // nor as earlier itself.
        add("current as a prefix counts as later", withTerms(termsEntry(current + "2", nullptr, nullptr)),
            "");
        // Versions before the current one count without time or locale. The pilot versions in the
        // next row are treated the same way, although their prefix differs.
        add("earlier without evidence", withTerms(termsEntry("customer-2025-03-01.4", nullptr, nullptr)),
            "customer-2025-03-01.4");
        add("pilot terms without evidence", withTerms(termsEntry("pilot-2026-11-19.3", nullptr, nullptr)),
            "pilot-2026-11-19.3");
        add("empty version", withTerms(termsEntry("", at, "de")), "");
        // The older top-level key holds a bare version and has no room for a time or locale. It
        // can therefore vouch for earlier and pilot versions but never for the current one.
        add("older key equal to current", json{{"terms_version", current}}, "");
        add("older key earlier", json{{"terms_version", "customer-2025-03-01.4"}}, "customer-2025-03-01.4");
        add("older key of the pilot", json{{"terms_version", "pilot-2026-11-19.3"}}, "pilot-2026-11-19.3");
        // Both places are filled: the record under "consents" fails for lack of evidence, so the
        // older key is still consulted and its pilot version is the answer.
        json both = withTerms(termsEntry(current, nullptr, nullptr));
        both["terms_version"] = "pilot-2026-11-19.3";
        add("uncounted entry falls back to the older key", both, "pilot-2026-11-19.3");
        // A string where a map is expected must read as no consent rather than raise an error.
        add("consents not a map", json{{"consents", "terms"}}, "");
        add("nothing", json::object(), "");
    }
    void termsConsentRules()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(QString, found);
        stand_in::SignedInBackend s;
        setMetadata(s, json::parse(metadata.toStdString()));

        const ConsentSnapshot snapshot = await(s.backend->freshConsents(std::nullopt));
        // The snapshot says only whether an acceptance counts; which version it was is checked
        // through the account read below.
        QCOMPARE(snapshot.terms, !found.isEmpty());
        QCOMPARE(snapshot.ai, std::nullopt);
        // Counted before the account read, so the single fetch belongs to freshConsents alone and
        // proves that it did not answer from the cached user.
        QCOMPARE(s.server.requestsTo("GET", QStringLiteral("/auth/v1/user")).size(), 1);

        // The account read judges the client's copy of the user, which the fresh read updated.
        const OvraUser account = await(s.backend->readAccount(std::nullopt));
        QCOMPARE(account.termsVersion, found.isEmpty() ? std::nullopt : std::optional<QString>(found));
    }

    // Health comes from the metadata and AI from the table, yet one snapshot carries both. No
    // terms record is set, hence the false at the end of the expected value.
    void healthAndAiVersions()
    {
        stand_in::SignedInBackend s;
        setMetadata(s, json{{"consents",
                             {{"health",
                               {{"version", "health-2026-1"},
                                {"at", "2026-12-01T10:00:00Z"},
                                {"locale", "de"}}}}}});
        // A reference into the server's own table, so the later changes to rows[1] take effect
        // there without another call.
        json &rows = s.server.table(QStringLiteral("ai_consents"));
        const std::string user = s.userId.toStdString();
        rows.push_back(json{{"id", 1}, {"user_id", user}, {"version", "ai-1"}, {"ended_at", nullptr}});
        rows.push_back(json{{"id", 2}, {"user_id", user}, {"version", "ai-2"}, {"ended_at", nullptr}});
        // Another user's row with the highest id. If the lookup did not filter by user, the answer
        // would be ai-9 instead of ai-2.
        rows.push_back(
            json{{"id", 9}, {"user_id", "someone-else"}, {"version", "ai-9"}, {"ended_at", nullptr}});
        // Rows 1 and 2 are both open for this user; the later one wins, giving ai-2.
        ConsentSnapshot snapshot = await(s.backend->freshConsents(std::nullopt));
        QCOMPARE(snapshot, (ConsentSnapshot{QStringLiteral("ai-2"), QStringLiteral("health-2026-1"), false}));

        rows[1]["ended_at"] = "2026-12-05T10:00:00Z"; // the latest row ended: nothing in force
        // Row 1 with ai-1 is still open here, yet the answer is empty: an ended latest row must
        // not let an older one come back into force.
        QCOMPARE(await(s.backend->freshConsents(std::nullopt)).ai, std::nullopt);

        // An unreadable table is no consent, not a failure.
        s.server.scriptFault("GET", QStringLiteral("/rest/v1/ai_consents"),
                             Fault{Reply::json(500, json{{"code", "XX000"}, {"message", "down"}}), 0, false});
        // Reopens ai-2 so that the failed read is the one thing left that can explain an empty
        // answer. Without this the check would pass on the ended row as well.
        rows[1]["ended_at"] = nullptr;
        QCOMPARE(await(s.backend->freshConsents(std::nullopt)).ai, std::nullopt);
    }

    // The AI consent is given and withdrawn by calling server procedures, not by writing the
    // user's metadata, and the test holds the backend to the exact arguments of both calls.
    void aiConsentGoesThroughTheProcedures()
    {
        stand_in::SignedInBackend s;
        QList<json> given;
        int withdrawn = 0;
        s.server.setProcedure(QStringLiteral("give_ai_consent"),
                              [&given](const RecordedRequest &request, const QString &) {
                                  given.append(request.json());
                                  return Reply{204, {}, {}};
                              });
        s.server.setProcedure(QStringLiteral("withdraw_ai_consent"),
                              [&withdrawn](const RecordedRequest &request, const QString &) {
                                  // The comparison adds 1 only when the body is an empty object,
                                  // so a call with unexpected arguments leaves the count at 0 and
                                  // fails the check below.
                                  withdrawn += request.json() == json::object();
                                  return Reply{204, {}, {}};
                              });
        await(s.backend->recordConsent(QStringLiteral("ai"), QStringLiteral("uk"), std::nullopt,
                                       QStringLiteral("ai-3")));
        // Checked before first() is used, since taking the first element of an empty list is not
        // allowed.
        QCOMPARE(given.size(), 1);
        QVERIFY(given.first() == json({{"p_version", "ai-3"}, {"p_locale", "uk"}}));
        await(s.backend->withdrawConsent(QStringLiteral("health"),
                                         std::nullopt)); // any valid kind withdraws the AI consent
        QCOMPARE(withdrawn, 1);
        // A PUT to the user would mean the AI consent had also been written into the metadata.
        QVERIFY(s.server.requestsTo("PUT", QStringLiteral("/auth/v1/user")).isEmpty());
    }

    void recordingTheTermsOrHealth_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("writes");
        const json counted = withTerms(termsEntry(current, "2026-12-01T10:00:00Z", "de"));
        // Besides the older key this holds an unrelated setting, as does the map below, to show
        // that the backend leaves foreign keys alone.
        json olderCounted{{"terms_version", "pilot-2026-11-19.3"}, {"theme", "dark"}};
        // The terms record lacks evidence and so must be replaced, while the health record next to
        // it has to survive the write.
        json uncounted = withTerms(termsEntry(current, nullptr, nullptr));
        uncounted["theme"] = "dark";
        uncounted["consents"]["health"] =
            json{{"version", "h-1"}, {"at", "2026-11-01T10:00:00Z"}, {"locale", "de"}};
        QTest::newRow("terms counted: nothing written")
            << "terms" << QByteArray::fromStdString(counted.dump()) << false;
        QTest::newRow("older key counted: nothing written")
            << "terms" << QByteArray::fromStdString(olderCounted.dump()) << false;
        QTest::newRow("terms without evidence is written")
            << "terms" << QByteArray::fromStdString(uncounted.dump()) << true;
        QTest::newRow("no metadata yet") << "terms" << QByteArray("{}") << true;
        // Counted terms do not stop a health record from being written, and the terms entry must
        // come through unchanged.
        QTest::newRow("health replaces its record")
            << "health" << QByteArray::fromStdString(counted.dump()) << true;
    }
    // Recording is a read, a decision and, if needed, a write of the user. Terms that already
    // count end it after the read, which keeps the earlier evidence instead of stamping a new time
    // over it.
    void recordingTheTermsOrHealth()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, before);
        QFETCH(bool, writes);
        stand_in::SignedInBackend s;
        // Fixes the backend's clock so that the written time can be compared exactly: 09:45:30 UTC
        // becomes "2026-12-15T09:45:30.000Z", with milliseconds.
        s.backend->now = [] { return Instant::fromUtc(QDate(2026, 12, 15), 9, 45, 30); };
        const json metadata = json::parse(before.toStdString());
        setMetadata(s, metadata);
        await(s.backend->recordConsent(kind, QStringLiteral("de"), std::nullopt, stand_in::testTermsVersion));

        QCOMPARE(s.server.requestsTo("GET", QStringLiteral("/auth/v1/user")).size(),
                 1); // fetched, not the cached copy
        // Rows that must not write are checked on the request itself, since a PUT of identical
        // metadata would leave no trace in the stored map.
        QCOMPARE(s.server.requestsTo("PUT", QStringLiteral("/auth/v1/user")).size(), writes ? 1 : 0);
        const json after = metadataOf(s);
        if (!writes) {
            QVERIFY(after == metadata);
            return;
        }
        // The version is the one passed to recordConsent, for the health row too, and the time
        // comes from the fixed clock.
        const json record{{"version", current}, {"at", "2026-12-15T09:45:30.000Z"}, {"locale", "de"}};
        QVERIFY(after["consents"][kind.toStdString()] == record);
        for (auto it = metadata.begin(); it != metadata.end(); ++it) {
            // The consents map is expected to differ as a whole, so it is left out here and
            // compared record by record below.
            if (it.key() != "consents")
                QVERIFY(after[it.key()] == it.value()); // other metadata stays
        }
        // The row with empty metadata has no such key, and reading a missing key from a const json
        // object is undefined, so the check has to come first.
        if (metadata.contains("consents")) {
            for (auto it = metadata["consents"].begin(); it != metadata["consents"].end(); ++it) {
                if (it.key() != kind.toStdString())
                    QVERIFY(after["consents"][it.key()] == it.value()); // other records stay
            }
        }
    }

    // Two records started together each read the metadata, add their entry and write the map back.
    // If both read before either wrote, the second write would drop the first one's entry.
    void recordsMadeAtOnceDoNotOverwriteEachOther()
    {
        stand_in::SignedInBackend s;
        setMetadata(s, json{{"theme", "dark"}});
        // Slow reads: without one write after the other both would read the empty map.
        s.server.scriptFault("GET", QStringLiteral("/auth/v1/user"), Fault{std::nullopt, 150, false}, 2);
        // The kind is taken by value because the coroutine outlives the call and a reference to
        // the temporary string would dangle. The server is captured by reference through this
        // lambda object, which must therefore live until both tasks have finished.
        auto record = [&s](QString kind) -> QCoro::Task<void> {
            co_await s.backend->recordConsent(kind, QStringLiteral("de"), std::nullopt,
                                              stand_in::testTermsVersion);
        };
        // A QCoro task starts running when it is called, so both records are under way before the
        // first await below.
        QCoro::Task<void> terms = record(QStringLiteral("terms"));
        QCoro::Task<void> health = record(QStringLiteral("health"));
        await(std::move(terms));
        await(std::move(health));
        const json consents = metadataOf(s)["consents"];
        QVERIFY(consents.contains("terms"));
        QVERIFY(consents.contains("health"));
        // The setting that was there first must outlast both writes.
        QVERIFY(metadataOf(s)["theme"] == "dark");
    }

    // The expected name and message are those of the ArgumentError. The ai row shows that the
    // locale is required even for the kind that goes through a procedure.
    void recordRefusalsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown kind") << "marketing"
                                      << "de"
                                      << "v1"
                                      << "kind"
                                      << "unbekannte Einwilligung";
        QTest::newRow("missing locale") << "terms"
                                        << ""
                                        << "v1"
                                        << "locale"
                                        << "fehlt im Nachweis";
        QTest::newRow("missing locale of ai") << "ai"
                                              << ""
                                              << "v1"
                                              << "locale"
                                              << "fehlt im Nachweis";
        QTest::newRow("missing version") << "health"
                                         << "de"
                                         << ""
                                         << "version"
                                         << "fehlt im Nachweis";
    }
    void recordRefusalsBeforeAnyRequest()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        QFETCH(QString, version);
        QFETCH(QString, name);
        QFETCH(QString, message);
        stand_in::SignedInBackend s;
        try {
            await(s.backend->recordConsent(kind, locale, std::nullopt, version));
            // Reached only if nothing was thrown; it fails the row and leaves the test.
            QFAIL("recorded");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.name(), name);
            QCOMPARE(error.message(), message);
        }
        // Arguments are checked before any traffic, so a refused record can have changed nothing
        // on the server.
        QVERIFY(s.server.requests().isEmpty());
        // Withdrawing accepts any known kind, but an unknown one is refused just as early.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, await(s.backend->withdrawConsent(QStringLiteral("marketing"),
                                                                                 std::nullopt)));
        QVERIFY(s.server.requests().isEmpty());
    }

    // The stamp is the first value present in the order updated time, created time, identifier. An
    // empty column means the server reports no such value.
    void avatarStamps_data()
    {
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QString>("stamp"); // "-": none
        QTest::newRow("no photo") << false << ""
                                  << ""
                                  << ""
                                  << "-";
        QTest::newRow("changed") << true << "obj-1"
                                 << "2026-12-01T10:00:00Z"
                                 << "2026-12-02T10:00:00Z"
                                 << "2026-12-02T10:00:00Z";
        QTest::newRow("created only") << true << "obj-1"
                                      << "2026-12-01T10:00:00Z"
                                      << ""
                                      << "2026-12-01T10:00:00Z";
        QTest::newRow("no times: the identifier") << true << "obj-1"
                                                  << ""
                                                  << ""
                                                  << "obj-1";
        // A photo without any of the three still has a stamp, the empty string, which must stay
        // distinct from the missing stamp of a user without a photo.
        QTest::newRow("nothing at all") << true << ""
                                        << ""
                                        << ""
                                        << "";
    }
    void avatarStamps()
    {
        QFETCH(bool, photo);
        QFETCH(QString, id);
        QFETCH(QString, createdAt);
        QFETCH(QString, updatedAt);
        QFETCH(QString, stamp);
        stand_in::SignedInBackend s;
        // Turns an empty column into an absent value, so that the server leaves the field unset
        // instead of sending an empty string.
        auto given = [](const QString &value) {
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        // Two decoys: a longer name that begins with the photo's name, and the same file name in
        // another user's folder. In the "no photo" row either one would produce a stamp if the
        // lookup matched loosely.
        s.server.putObject(QStringLiteral("avatars"), s.userId + QStringLiteral("/avatar.jpg.bak"), "old");
        s.server.putObject(QStringLiteral("avatars"), QStringLiteral("someone-else/avatar.jpg"), "theirs");
        if (photo) {
            const QString path = s.userId + QStringLiteral("/avatar.jpg");
            s.server.putObject(QStringLiteral("avatars"), path, "jpeg", QStringLiteral("image/jpeg"));
            s.server.setObjectStamps(QStringLiteral("avatars"), path, given(id), given(createdAt),
                                     given(updatedAt));
        }
        const std::optional<QString> answered = await(s.backend->profilePhotoStamp(std::nullopt));
        // The dash stands for no stamp because the empty string is itself an expected answer.
        QCOMPARE(answered, stamp == QLatin1String("-") ? std::nullopt : std::optional<QString>(stamp));
    }

    // Takes one photo through save, replace, load and delete; the steps build on each other, so
    // their order matters.
    void photoIsSavedLoadedAndDeleted()
    {
        stand_in::SignedInBackend s;
        const QString path = s.userId + QStringLiteral("/avatar.jpg");
        // The clock value returns as the "t" query value of the load, in whole microseconds:
        // 1'765'000'000'123'456 becomes "1765000000123456".
        s.backend->now = [] { return Instant::fromMicrosecondsSinceEpoch(1'765'000'000'123'456); };
        await(s.backend->saveProfilePhoto("first", std::nullopt));
        // The leading bytes are not valid UTF-8, so a detour through text anywhere on the way
        // would alter the photo and fail the comparison.
        await(s.backend->saveProfilePhoto("\xff\xd8 second", std::nullopt)); // replaces
        QCOMPARE(s.server.object(QStringLiteral("avatars"), path),
                 std::optional<QByteArray>("\xff\xd8 second"));
        // Takes the last upload, the one that replaced the first photo. It too is a POST, and
        // Supabase storage overwrites an existing object that way only with x-upsert set to true.
        const RecordedRequest upload =
            s.server.requestsTo("POST", QStringLiteral("/storage/v1/object/avatars/")).last();
        QCOMPARE(upload.header("Content-Type"), QByteArray("image/jpeg"));
        QCOMPARE(upload.header("Cache-Control"), QByteArray("max-age=0"));
        QCOMPARE(upload.header("x-upsert"), QByteArray("true"));

        QCOMPARE(await(s.backend->loadProfilePhoto(std::nullopt)), QByteArray("\xff\xd8 second"));
        // A query value that changes with the clock gives later loads a different URL, so a cache
        // keyed by URL does not answer with a replaced photo.
        QCOMPARE(s.server.requests().last().queryValue(QStringLiteral("t")),
                 std::optional<QString>(QStringLiteral("1765000000123456")));

        await(s.backend->deleteProfilePhoto(std::nullopt));
        QCOMPARE(s.server.object(QStringLiteral("avatars"), path), std::nullopt);
        // After the delete, loading is a failure with 404, whereas asking for the stamp is an
        // ordinary question whose answer is none.
        QCOMPARE(failureOf([&] { await(s.backend->loadProfilePhoto(std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
        QCOMPARE(await(s.backend->profilePhotoStamp(std::nullopt)), std::nullopt);
    }

    // Passes a session identifier that is not the live one. The other tests pass nullopt, which
    // names no particular session.
    void everyOperationNeedsTheLiveSession()
    {
        stand_in::SignedInBackend s;
        const std::optional<QString> stale = QStringLiteral("s-000000000000000000000000");
        const ApiFailure refused = ApiFailure::unauthorized(401);
        QCOMPARE(failureOf([&] { await(s.backend->freshConsents(stale)); }), refused);
        // Kind, locale and version are all acceptable here, so the refusal can only come from the
        // session.
        QCOMPARE(failureOf([&] {
                     await(s.backend->recordConsent(QStringLiteral("terms"), QStringLiteral("de"), stale,
                                                    QStringLiteral("v")));
                 }),
                 refused);
        QCOMPARE(failureOf([&] { await(s.backend->profilePhotoStamp(stale)); }), refused);
        QCOMPARE(failureOf([&] { await(s.backend->listDeadlines(stale)); }), refused);
        QCOMPARE(failureOf([&] { await(s.backend->keepDuplicate(QStringLiteral("x"), stale)); }), refused);
        // The 401 is raised by the client itself: a stale caller must not reach the server under
        // the session that is signed in now.
        QVERIFY(s.server.requests().isEmpty());
    }
};

// Runs the tests with a core application and no GUI. The moc output is included afterwards because
// the Q_OBJECT class is defined in this source file and must be complete before it.
QTEST_GUILESS_MAIN(BackendSupabaseConsentsTest)
#include "tst_backend_supabase_consents.moc"
