/*
 * Checks the deadline model from JSON row to grouped list. Calendar days are parsed and written
 * strictly, rows are read with defaults for what is absent and errors for what is malformed, and
 * written rows must read back as equal values. Later tests cover comparing and copying, then
 * sorting deadlines into four sections relative to a given time, and the badge count. Small
 * helpers build the rows and deadlines, so that a test spells out just the members it is about.
 */
#include "models/deadline.h"
#include "models/errors.h"

#include <QTest>

using nlohmann::json;

namespace {

// Malformed text makes the library throw its own parse error, which is neither FormatError nor
// TypeError, so the tests must pass valid JSON.
json parsed(const QByteArray &text)
{
    return json::parse(text.toStdString());
}

// Gives a row with just the four members that reading needs, plus the given ones. For example
// "page": 2.9 becomes a fifth member of the object. The members are written as JSON text without
// braces or a leading comma.
json row(const QByteArray &members = {})
{
    // The text stops before the closing brace, which is added at the end, so that further members
    // can still be appended.
    QByteArray text = R"({"id": "k1", "document_id": "d1", "due_date": "2026-12-12",
                          "created_at": "2026-11-20T08:00:00Z")";
    if (!members.isEmpty())
        text += ", " + members;
    return parsed(text + "}");
}

// Fields not set here keep the defaults of the type. The fixed creation time makes two deadlines
// with the same id and day equal.
Deadline deadline(const QString &id, QDate due, Instant created = Instant::fromUtc(QDate(2026, 11, 1)),
                  std::optional<Instant> doneAt = std::nullopt)
{
    Deadline d;
    d.id = id;
    d.documentId = QStringLiteral("d1");
    d.dueDate = due;
    d.createdAt = created;
    d.doneAt = doneAt;
    return d;
}

// Reduces a group to its ids, so that an order can be compared as a list of short strings.
QStringList ids(const QList<Deadline> &deadlines)
{
    QStringList result;
    for (const Deadline &d : deadlines)
        result.append(d.id);
    return result;
}

} // namespace

// QTest runs each private slot as a test, except those ending in _data, which supply the rows for
// the slot of the same name.
class TestDeadline : public QObject
{
    Q_OBJECT
private slots:
    // An empty error marks a text that parses. The two messages tell apart a text of the wrong
    // shape and a well shaped one that names no existing day.
    void parseDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("error");

        QTest::newRow("plain") << "2026-12-12" << QDate(2026, 12, 12) << "";
        QTest::newRow("leap day of a leap year") << "2028-02-29" << QDate(2028, 2, 29) << "";
        QTest::newRow("date-time keeps its day") << "2026-12-12T23:30:00Z" << QDate(2026, 12, 12) << "";
        // 00:30 at +05:00 is 19:30 on 11 December in UTC. The 12th is expected, so the written day
        // is taken without any conversion of zones.
        QTest::newRow("date-time with offset keeps its day")
            << "2026-12-12T00:30:00+05:00" << QDate(2026, 12, 12) << "";
        // From here to day 00 the shape is right, but the calendar has no such day; it must not
        // roll over to 1 March.
        QTest::newRow("leap day of a common year") << "2027-02-29" << QDate() << "Ungültiger Kalendertag";
        QTest::newRow("30 February") << "2026-02-30" << QDate() << "Ungültiger Kalendertag";
        QTest::newRow("31 April") << "2026-04-31" << QDate() << "Ungültiger Kalendertag";
        QTest::newRow("month 00") << "2026-00-10" << QDate() << "Ungültiger Kalendertag";
        QTest::newRow("month 13") << "2026-13-01" << QDate() << "Ungültiger Kalendertag";
        QTest::newRow("day 00") << "2026-12-00" << QDate() << "Ungültiger Kalendertag";
        // From here on the shape itself is wrong: month and day need two digits, and the order is
        // year, month, day.
        QTest::newRow("one-digit month") << "2026-1-05" << QDate() << "Kein Kalendertag";
        QTest::newRow("one-digit day") << "2026-01-5" << QDate() << "Kein Kalendertag";
        QTest::newRow("German form") << "12.12.2026" << QDate() << "Kein Kalendertag";
        // Blanks are not trimmed before the check.
        QTest::newRow("leading blank") << " 2026-12-12" << QDate() << "Kein Kalendertag";
        QTest::newRow("empty") << "" << QDate() << "Kein Kalendertag";
        // These are Arabic-Indic digits. They count as digits in Unicode, but only ASCII ones are
        // accepted.
        QTest::newRow("other digits") << "٢٠٢٦-١٢-١٢" << QDate() << "Kein Kalendertag";
    }
    void parseDay()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        QFETCH(QString, error);
        if (error.isEmpty()) {
            QCOMPARE(::parseCalendarDay(text), day);
            // Writing the day and parsing it again must give the same day, also when the text
            // first held a time.
            QCOMPARE(::parseCalendarDay(formatCalendarDay(day)), day);
            return;
        }
        try {
            ::parseCalendarDay(text);
            // Reached when the call returns normally; without it a text that is wrongly accepted
            // would pass the test.
            QFAIL("no error");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), error);
            // The error carries the complete input, including the leading blank of that row.
            QCOMPARE(e.source(), text);
        }
    }

    void formatDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        // Years below 1000 are padded to four digits, as the parser insists on a fixed width.
        QTest::newRow("year 987") << QDate(987, 3, 5) << "0987-03-05";
        QTest::newRow("plain") << QDate(2026, 12, 31) << "2026-12-31";
        QTest::newRow("year 5") << QDate(5, 1, 9) << "0005-01-09";
    }
    void formatDay()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(::formatCalendarDay(day), text);
    }

    void calendarDayUsesTheOwnZone()
    {
        // 23:30 at UTC-5 is already the next day in UTC; the day shown is the zone's own.
        const QDateTime west(QDate(2026, 12, 12), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
        QCOMPARE(calendarDay(west), QDate(2026, 12, 12));
        // 23:30 at UTC-5 is 04:30 on the 13th in UTC, so the same moment gives another day once
        // converted.
        QCOMPARE(calendarDay(west.toUTC()), QDate(2026, 12, 13));

        const Deadline due = deadline(QStringLiteral("a"), QDate(2026, 12, 13));
        // Whole calendar days are counted, not hours: from the 12th to the 13th is 1, though
        // midnight is just 30 minutes away. Seen in UTC it is the 13th already, which gives 0.
        QCOMPARE(daysUntil(due, west), 1);
        QCOMPARE(daysUntil(due, west.toUTC()), 0);
        // Days past the due date are negative: 13 minus 20 is -7.
        QCOMPARE(daysUntil(due, QDateTime(QDate(2026, 12, 20), QTime(8, 0), Qt::UTC)), -7);
    }

    void fromJson()
    {
        // The row has each member set to something other than its default, so a member that is not
        // read shows up as a difference.
        const Deadline d = Deadline::fromJson(parsed(R"({
            "id": "k1", "document_id": "d1", "user_id": "u1", "due_date": "2026-12-12",
            "label": "Miete", "kind": "payment", "source": "suggestion", "quote": "bis zum 12.12.",
            "page": 2, "remind": false, "done_at": "2026-12-01T09:30:00.000001+01:00",
            "created_at": "2026-11-20T08:00:00Z", "document_title": "Brief",
            "document_category": "housing", "documents": {"title": "Anderer", "category": "work"}})"));
        QCOMPARE(d.id, QStringLiteral("k1"));
        QCOMPARE(d.documentId, QStringLiteral("d1"));
        QCOMPARE(d.userId, QStringLiteral("u1"));
        QCOMPARE(d.dueDate, QDate(2026, 12, 12));
        QCOMPARE(d.label, QStringLiteral("Miete"));
        QCOMPARE(d.kind, DeadlineKind::payment);
        QCOMPARE(d.source, DeadlineSource::suggestion);
        QCOMPARE(d.quote, QStringLiteral("bis zum 12.12."));
        QCOMPARE(d.page, 2);
        QCOMPARE(d.remind, false);
        // 09:30 at +01:00 is written as 08:30 in UTC, and the single microsecond must not be lost.
        QCOMPARE(d.doneAt->toIso8601(), QStringLiteral("2026-12-01T08:30:00.000001Z"));
        QCOMPARE(d.createdAt, Instant::fromUtc(QDate(2026, 11, 20), 8));
        // The row also embeds a document with another title and category. The members at the top
        // level win over it.
        QCOMPARE(d.documentTitle, QStringLiteral("Brief"));
        QCOMPARE(d.documentCategory, QStringLiteral("housing"));
    }

    void fromJsonDefaults_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("done");
        QTest::addColumn<qint64>("page"); // -1: none
        // The enums travel as int, which spares them a meta type declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");

        const int other = int(DeadlineKind::other);
        const int manual = int(DeadlineSource::manual);
        QTest::newRow("bare row") << QByteArray() << false << qint64(-1) << other << manual << ""
                                  << "other";
        QTest::newRow("empty done_at is open")
            << QByteArray(R"("done_at": "")") << false << qint64(-1) << other << manual << ""
            << "other";
        // A done_at that is not a string counts as absent, whereas a created_at of the wrong type
        // is an error in the failure rows below.
        QTest::newRow("numeric done_at is open")
            << QByteArray(R"("done_at": 1764000000)") << false << qint64(-1) << other << manual << ""
            << "other";
        // The fraction is cut off, not rounded: 2.9 gives 2.
        QTest::newRow("page with fraction is cut")
            << QByteArray(R"("page": 2.9)") << false << qint64(2) << other << manual << ""
            << "other";
        // Unknown strings fall back to other and manual instead of failing. Keys are
        // case-sensitive, so "Manual" is unknown and gives manual just through the fallback.
        QTest::newRow("unknown kind and source") << QByteArray(R"("kind": "deadline", "source": "Manual")")
                                                 << false << qint64(-1) << other << manual << ""
                                                 << "other";
        QTest::newRow("explanation appointment")
            << QByteArray(R"("kind": "appointment", "source": "explanation")") << false << qint64(-1)
            << int(DeadlineKind::appointment) << int(DeadlineSource::explanation) << ""
            << "other";
        // Without title and category at the top level, those of the embedded object are used.
        QTest::newRow("embedded document")
            << QByteArray(R"("documents": {"title": "Bescheid", "category": "authorities"})") << false
            << qint64(-1) << other << manual << "Bescheid"
            << "authorities";
        // Only an object is looked into; a list is passed over without an error, so the title in
        // it is not used.
        QTest::newRow("embedded list is ignored") << QByteArray(R"("documents": [{"title": "Bescheid"}])")
                                                  << false << qint64(-1) << other << manual << ""
                                                  << "other";
        QTest::newRow("done") << QByteArray(R"("done_at": "2026-12-01T09:30:00Z")") << true << qint64(-1)
                              << other << manual << ""
                              << "other";
    }
    void fromJsonDefaults()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, done);
        QFETCH(qint64, page);
        QFETCH(int, kind);
        QFETCH(int, source);
        QFETCH(QString, title);
        QFETCH(QString, category);
        const Deadline d = Deadline::fromJson(row(members));
        QCOMPARE(d.isDone(), done);
        // Translates the -1 of the table, which cannot be a page, into an absent value.
        QCOMPARE(d.page, page < 0 ? std::nullopt : std::optional<qint64>(page));
        QCOMPARE(int(d.kind), kind);
        QCOMPARE(int(d.source), source);
        QCOMPARE(d.documentTitle, title);
        QCOMPARE(d.documentCategory, category);
        // Only the bare row has no members, so the defaults not in the table are checked there. An
        // absent label or quote reads as empty text, while an absent user id stays without a
        // value.
        if (members.isEmpty()) {
            QCOMPARE(d.label, QString());
            QCOMPARE(d.quote, QString());
            QCOMPARE(d.remind, true);
            QCOMPARE(d.userId, std::nullopt);
        }
    }

    void fromJsonFailures_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("formatMessage"); // empty: a type error

        // Missing, empty and non-string created_at share one message, because none of them offers
        // a text to parse.
        QTest::newRow("created_at missing")
            << QByteArray(R"({"id": "k", "document_id": "d", "due_date": "2026-12-12"})")
            << "created_at fehlt";
        QTest::newRow("created_at empty")
            << QByteArray(R"({"id": "k", "document_id": "d", "due_date": "2026-12-12", "created_at": ""})")
            << "created_at fehlt";
        QTest::newRow("created_at a number")
            << QByteArray(R"({"id": "k", "document_id": "d", "due_date": "2026-12-12", "created_at": 5})")
            << "created_at fehlt";
        // Here there is a text, but it is no time, so the message is that of the time parser.
        QTest::newRow("created_at malformed") << QByteArray(
            R"({"id": "k", "document_id": "d", "due_date": "2026-12-12", "created_at": "bald"})")
                                              << "Ungültiger Zeitpunkt";
        // The leniency for done_at ends at a text that is not empty: it must be a valid time, or
        // else a finished deadline would silently appear open.
        QTest::newRow("done_at malformed")
            << QByteArray(R"({"id": "k", "document_id": "d", "due_date": "2026-12-12",
                              "created_at": "2026-11-20T08:00:00Z", "done_at": "gestern"})")
            << "Ungültiger Zeitpunkt";
        // The calendar check of parseDay applies to rows as well, and its message reaches the
        // caller unchanged.
        QTest::newRow("due date impossible")
            << QByteArray(R"({"id": "k", "document_id": "d", "due_date": "2027-02-29",
                              "created_at": "2026-11-20T08:00:00Z"})")
            << "Ungültiger Kalendertag";
        // A missing due date is a type error, unlike a missing created_at, which has a message of
        // its own.
        QTest::newRow("due date missing")
            << QByteArray(R"({"id": "k", "document_id": "d", "created_at": "2026-11-20T08:00:00Z"})") << "";
        QTest::newRow("document id a number")
            << QByteArray(R"({"id": "k", "document_id": 4, "due_date": "2026-12-12",
                              "created_at": "2026-11-20T08:00:00Z"})")
            << "";
    }
    void fromJsonFailures()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, formatMessage);
        if (formatMessage.isEmpty()) {
            // Fails both when nothing is thrown and when the exception is of another type, so a
            // FormatError does not pass here.
            QVERIFY_THROWS_EXCEPTION(TypeError, Deadline::fromJson(parsed(text)));
            return;
        }
        try {
            Deadline::fromJson(parsed(text));
            QFAIL("no error");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), formatMessage);
        }
    }

    // These members may be left out, but once present they must have the right JSON type. Nothing
    // is converted, so "2" is no page and "true" is no boolean.
    void mistypedMembers_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("page as text") << QByteArray(R"("page": "2")");
        QTest::newRow("remind as text") << QByteArray(R"("remind": "true")");
        QTest::newRow("label a number") << QByteArray(R"("label": 3)");
        // A string that names no kind falls back to other; a number does not get that far.
        QTest::newRow("kind a number") << QByteArray(R"("kind": 0)");
        QTest::newRow("user id a number") << QByteArray(R"("user_id": 7)");
        // The type check also covers members inside the embedded document.
        QTest::newRow("embedded title a number") << QByteArray(R"("documents": {"title": 1})");
        QTest::newRow("document category a list") << QByteArray(R"("document_category": [])");
    }
    void mistypedMembers()
    {
        QFETCH(QByteArray, member);
        QVERIFY_THROWS_EXCEPTION(TypeError, Deadline::fromJson(row(member)));
    }

    void toJson()
    {
        // The early year shows the padding of the due date, and the six decimals show that
        // microseconds are written in full.
        Deadline d = deadline(QStringLiteral("k1"), QDate(987, 3, 5),
                              Instant::fromUtc(QDate(2026, 11, 20), 8, 0, 0, 123456));
        d.label = QStringLiteral("Miete");
        d.kind = DeadlineKind::submitDocuments;
        d.source = DeadlineSource::explanation;
        d.documentTitle = QStringLiteral("Brief");
        // The whole text is compared, so the order of members is part of what is checked. Without
        // a value, user_id is left out altogether, while page and done_at are written as null.
        QCOMPARE(QString::fromStdString(d.toJson().dump()),
                 QStringLiteral(
                     R"({"id":"k1","document_id":"d1","document_title":"Brief",)"
                     R"("document_category":"other","due_date":"0987-03-05","label":"Miete",)"
                     R"("kind":"submit_documents","source":"explanation","quote":"","page":null,)"
                     R"("remind":true,"done_at":null,"created_at":"2026-11-20T08:00:00.123456Z"})"));

        d.userId = QStringLiteral("u1");
        d.page = 4;
        d.doneAt = Instant::fromUtc(QDate(2026, 12, 1), 9, 30);
        // The ordered type keeps members in the order of insertion, which the position checks
        // below rely on; the plain json type sorts them by key. The variable hides the type alias,
        // yet json::parse further down still works, as a name before :: is looked up among types
        // and namespaces only.
        const nlohmann::ordered_json json = d.toJson();
        QCOMPARE(json.begin().key(), std::string("id"));
        // Once set, user_id stands third, after id and document_id.
        QCOMPARE(std::next(json.begin(), 2).key(), std::string("user_id"));
        QVERIFY(json["page"] == 4);
        // A time without a fraction gets three decimals, not the six used for microseconds.
        QVERIFY(json["done_at"] == "2026-12-01T09:30:00.000Z");

        // What toJson writes reads back as the same deadline.
        QCOMPARE(Deadline::fromJson(json::parse(json.dump())), d);
    }

    void equalityUsesInstants()
    {
        // 10:30 at +01:00 and the 09:30 in UTC of the next row are the same moment, so the offset
        // written must not count.
        const Deadline a = Deadline::fromJson(row(R"("done_at": "2026-12-01T10:30:00+01:00")"));
        json shifted = row(R"("done_at": "2026-12-01T09:30:00Z")");
        // 10:00 at +02:00 is the 08:00 in UTC that the first row holds.
        shifted["created_at"] = "2026-11-20T10:00:00+02:00";
        const Deadline b = Deadline::fromJson(shifted);
        QCOMPARE(a, b);
        // Equal deadlines need equal hashes, or QSet and QHash would treat them as different.
        QCOMPARE(qHash(a), qHash(b));

        QVERIFY(a != a.copyWith({.clearDoneAt = true}));
        Deadline later = a;
        // A single microsecond is enough to make two deadlines unequal.
        later.createdAt = later.createdAt.addMicroseconds(1);
        QVERIFY(a != later);
    }

    void copyWithDone()
    {
        const Deadline open = deadline(QStringLiteral("a"), QDate(2026, 12, 12));
        const Instant now = Instant::fromUtc(QDate(2026, 12, 2), 7);
        const Deadline done = open.copyWith({.doneAt = now});
        QCOMPARE(done.doneAt, now);
        // Leaving doneAt out means keeping it, so reopening a deadline needs a flag of its own.
        QCOMPARE(done.copyWith({.clearDoneAt = true}), open);
        QCOMPARE(done.copyWith({}), done);
    }

    // The last word depends on doneAt alone: "offen" without a value, "erledigt" with one.
    void textForm()
    {
        Deadline d = deadline(QStringLiteral("k1"), QDate(2026, 12, 12));
        d.kind = DeadlineKind::objection;
        QCOMPARE(d.toString(), QStringLiteral("Deadline(k1 2026-12-12 objection offen)"));
        d.doneAt = Instant::fromUtc(QDate(2026, 12, 2));
        QCOMPARE(d.toString(), QStringLiteral("Deadline(k1 2026-12-12 objection erledigt)"));
    }

    void sources()
    {
        QCOMPARE(deadlineSourceKey(DeadlineSource::suggestion), QStringLiteral("suggestion"));
        QCOMPARE(deadlineSourceFromKey(QStringLiteral("explanation")), DeadlineSource::explanation);
        QCOMPARE(deadlineSourceFromKey(QStringLiteral("manual")), DeadlineSource::manual);
        // The lookup gives no value for an unknown key and leaves the choice of a default to its
        // caller, as the reading of rows shows.
        QCOMPARE(deadlineSourceFromKey(QStringLiteral("Manual")), std::nullopt);
        QCOMPARE(deadlineSectionKey(DeadlineSection::next7Days), QStringLiteral("next_7_days"));
    }

    // The rows sit on both sides of each limit: today and day 7 still belong to the near section,
    // day 8 is the first later one. Being done outweighs the date in either direction.
    void sections_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("section");
        QTest::newRow("yesterday") << -1 << false << int(DeadlineSection::overdue);
        QTest::newRow("today") << 0 << false << int(DeadlineSection::next7Days);
        QTest::newRow("in 7 days") << 7 << false << int(DeadlineSection::next7Days);
        QTest::newRow("in 8 days") << 8 << false << int(DeadlineSection::later);
        QTest::newRow("done and overdue") << -30 << true << int(DeadlineSection::done);
        QTest::newRow("done and later") << 30 << true << int(DeadlineSection::done);
    }
    void sections()
    {
        QFETCH(int, daysAhead);
        QFETCH(bool, done);
        QFETCH(int, section);
        // Late evening: the day is the one the clock shows, not the next UTC day.
        const QDateTime now(QDate(2026, 12, 10), QTime(23, 50), Qt::OffsetFromUTC, -3600 * 3);
        std::optional<Instant> doneAt;
        if (done)
            doneAt = Instant::fromUtc(QDate(2026, 12, 1));
        // At UTC-3 the time is 23:50 on the 10th, which is 02:50 on the 11th in UTC. Counting by
        // the UTC day would move the row for today to overdue and the one for 8 days to the near
        // section.
        const Deadline d = deadline(QStringLiteral("a"), QDate(2026, 12, 10).addDays(daysAhead),
                                    Instant::fromUtc(QDate(2026, 11, 1)), doneAt);
        const DeadlineGroups groups = groupDeadlines({d}, now);
        const QList<std::pair<DeadlineSection, QList<Deadline>>> all = groups.sections();
        QCOMPARE(all.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // The sections come in the order of the enum values 0 to 3, and empty ones are listed
            // too, so renumbering the enum changes this order.
            QCOMPARE(int(all.at(i).first), i);
            QCOMPARE(all.at(i).second.size(), i == section ? 1 : 0);
            QCOMPARE(groups[DeadlineSection(i)].size(), i == section ? 1 : 0);
        }
    }

    // The list is shuffled on purpose, and several entries share a due date, so that the result
    // depends on the tie-breakers.
    void ordering()
    {
        const QDateTime now(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC);
        const Instant early = Instant::fromUtc(QDate(2026, 11, 1));
        const Instant late = Instant::fromUtc(QDate(2026, 11, 2));
        const QList<Deadline> list{
            deadline("b", QDate(2026, 12, 12), early),
            deadline("z", QDate(2026, 12, 11), late),
            deadline("c", QDate(2026, 12, 12), late),
            deadline("a", QDate(2026, 12, 12), early),
            deadline("d2", QDate(2026, 12, 5), early, Instant::fromUtc(QDate(2026, 12, 2))),
            deadline("d3", QDate(2026, 12, 5), early, Instant::fromUtc(QDate(2026, 12, 3))),
            deadline("d1", QDate(2026, 12, 5), early, Instant::fromUtc(QDate(2026, 12, 3))),
            deadline("o2", QDate(2026, 12, 1), early),
            deadline("o1", QDate(2026, 11, 30), late),
            deadline("l", QDate(2027, 1, 1), early),
        };
        const DeadlineGroups groups = groupDeadlines(list, now);
        // Open deadlines go by due date first: o1 is due on 30 November and comes before o2,
        // though it was created later.
        QCOMPARE(ids(groups[DeadlineSection::overdue]), QStringList({"o1", "o2"}));
        // z is due a day before the others. Of those due on the 12th, a and b were created earlier
        // than c, and the id decides between a and b.
        QCOMPARE(ids(groups[DeadlineSection::next7Days]), QStringList({"z", "a", "b", "c"}));
        QCOMPARE(ids(groups[DeadlineSection::later]), QStringList({"l"}));
        // Done deadlines run the other way, the latest finished first: d1 and d3 on 3 December,
        // then d2 on the 2nd. The equal pair falls back to the id.
        QCOMPARE(ids(groups[DeadlineSection::done]), QStringList({"d1", "d3", "d2"}));
        // Two overdue plus four in the next seven days make 6; later and done ones are not
        // counted.
        QCOMPARE(groups.badgeCount(), 6);
    }

    void badgeCountWithoutNearDeadlines()
    {
        const QDateTime now(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC);
        // One deadline is 20 days ahead and the other is done, so neither adds to the badge.
        const QList<Deadline> list{
            deadline("l", QDate(2026, 12, 30)),
            deadline("d", QDate(2026, 12, 9), Instant(), Instant::fromUtc(QDate(2026, 12, 9))),
        };
        QCOMPARE(groupDeadlines(list, now).badgeCount(), 0);
        QCOMPARE(groupDeadlines({}, now).badgeCount(), 0);
        // An empty list still yields all four sections, so a caller can rely on their number.
        QCOMPARE(groupDeadlines({}, now).sections().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestDeadline)
#include "tst_models_deadline.moc"
