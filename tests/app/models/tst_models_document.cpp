/*
 * Checks how server JSON becomes the app's document, folder and user records, and how a document
 * then derives its share name, its status answers and changed copies. Most JSON comes from a small
 * valid row with members appended, so a test shows only what it varies. Qt Test runs the private
 * slots, and a slot with a `_data` partner runs once per row of that table. A table of document
 * fields is tied at compile time to the record's field count, and two slots compare it with the
 * column table in both directions. Other slots separate members whose wrong type throws from those
 * that quietly fall back to a default.
 */
#include "models/document.h"
#include "models/document_columns.h"
#include "models/errors.h"
#include "models/folder.h"
#include "models/user.h"

#include <QTest>

#include <algorithm>
#include <iterator>

using nlohmann::json;

namespace {

// Throws nlohmann's own parse error on broken JSON text, which is neither of the errors the tests
// expect. Text passed here must therefore be valid JSON, even in the cases that test malformed
// records.
json parsed(const QByteArray &text)
{
    return json::parse(text.toStdString());
}

// A minimal server row plus the given members.
json row(const QByteArray &members = {})
{
    // The object is left open on purpose: `members` must be bare `"key": value` pairs, without a
    // leading comma or outer braces, and the closing brace is added last. `row(R"("version": 2)")`
    // thus gives an object of four members.
    QByteArray text = R"({"id": "d1", "title": "Mietvertrag", "created_at": "2026-11-18T10:00:00Z")";
    if (!members.isEmpty())
        text += ", " + members;
    return parsed(text + "}");
}

// An aggregate's field count: the most initialisers T{...} takes.
struct AnyField
{
    // Converts to whatever type a field has, so it can stand in for any initialiser. It is
    // declared without a body because it is used only inside a `requires` check, which is never
    // evaluated.
    template<class T>
    operator T() const;
};
// Tries one more initialiser at a time until `T{...}` no longer compiles, then returns how many
// were accepted. For a struct of two fields, one and two initialisers are accepted and three are
// not, so the result is 2. T has to be an aggregate; with a constructor of its own, the count
// would follow the constructor's parameters instead.
template<class T, class... Fields>
constexpr std::size_t fieldCount()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

using FieldDiffers = bool (*)(const OvraDocument &, const OvraDocument &);

// Every field of the record: the JSON key it is read from (none for sampleKind), a value other
// than its default, and whether the key is a column of the document row (models/document_columns.h)
// rather than a member only some answers carry.
struct FieldRow
{
    // The key is empty for a field that is not read from JSON; the test uses that to skip the
    // reading step.
    const char *key;
    // JSON source text, not the plain value: strings carry their own quotes, as in `"d9"` with
    // quotes, while numbers and booleans stand bare.
    const char *value;
    // The expected answer to whether the key is found in `documentColumns`, so it must be false
    // for an empty key.
    bool column;
    const char *field;
    // Compares this one member of two documents, so a change elsewhere in the record cannot make
    // the check pass.
    FieldDiffers differs;
};
// Fills the last two members of a FieldRow from one name: the name as text and a lambda comparing
// that member. The lambda captures nothing, which is what lets it convert to the plain function
// pointer.
#define FIELD(member)                                                                                        \
#member, [](const OvraDocument &a, const OvraDocument &b) { return a.member != b.member; }
// A value must differ from what `row()` alone produces, not just from the type's default. That is
// why id is `d9` against `d1`, and needs_review is false, since a missing one reads as true.
const FieldRow fieldRows[] = {
    {"id", R"("d9")", true, FIELD(id)},
    {"title", R"("Police")", true, FIELD(title)},
    {"category", R"("insurance")", true, FIELD(category)},
    {"status", R"("ready")", true, FIELD(status)},
    {"text", R"("Seite 1")", true, FIELD(text)},
    {"original_name", R"("police.pdf")", true, FIELD(originalName)},
    {"download_name", R"("police 2.pdf")", false, FIELD(downloadName)},
    {"mime_type", R"("image/png")", true, FIELD(mimeType)},
    {"original_mime", R"("application/msword")", true, FIELD(originalMime)},
    {"source_name", R"("police.doc")", true, FIELD(sourceName)},
    {"source_truncated", "true", true, FIELD(sourceTruncated)},
    {"read_error", R"("pages")", true, FIELD(readError)},
    {"created_at", R"("2026-12-01T08:00:00Z")", true, FIELD(createdAt)},
    {"size_bytes", "5", true, FIELD(sizeBytes)},
    {"page_count", "3", true, FIELD(pageCount)},
    {"version", "4", true, FIELD(version)},
    {"needs_review", "false", true, FIELD(needsReview)},
    {"access", R"("shared")", false, FIELD(shared)},
    {"", "", false, FIELD(sampleKind)},
    {"folder_id", R"("f1")", true, FIELD(folderId)},
    {"search_match", R"({"source": "title", "excerpt": "Police"})", false, FIELD(searchMatch)},
    {"duplicate_of", R"("d1")", true, FIELD(duplicateOf)},
    {"duplicate_kind", R"("exact")", true, FIELD(duplicateKind)},
    {"duplicate_kept", "true", true, FIELD(duplicateKept)},
    {"pages_unread", "2", true, FIELD(pagesUnread)},
};
#undef FIELD
// Breaks the build when a field is added to the record but not here. Only the numbers are
// compared, 25 on both sides, so which member a row names still has to be kept right by hand.
static_assert(std::size(fieldRows) == fieldCount<OvraDocument>(),
              "a new field of OvraDocument needs its row in fieldRows and, when the document row "
              "carries it, its column in models/document_columns.h");

} // namespace

// Makes the function pointer type known to Qt's meta-type system so that it can be a column of
// test data. The macro specialises a Qt template and therefore has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(FieldDiffers)

class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    // Pins what a reader gets when the server sends only id, title and created_at. These three are
    // the required members; everything else compared here is a default.
    void defaults()
    {
        const OvraDocument doc = OvraDocument::fromJson(row());
        QCOMPARE(doc.id, QStringLiteral("d1"));
        QCOMPARE(doc.title, QStringLiteral("Mietvertrag"));
        QCOMPARE(doc.createdAt, Instant::fromUtc(QDate(2026, 11, 18), 10));
        QCOMPARE(doc.category, QStringLiteral("other"));
        QCOMPARE(doc.status, QStringLiteral("inbox"));
        QCOMPARE(doc.text, QString());
        QCOMPARE(doc.originalName, QString());
        QCOMPARE(doc.downloadName, QString());
        // A missing type reads as PDF rather than as empty.
        QCOMPARE(doc.mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(doc.sizeBytes, 0);
        // Counts and versions start at 1, whereas the size and the number of unread pages start at
        // 0.
        QCOMPARE(doc.pageCount, 1);
        QCOMPARE(doc.version, 1);
        // The one boolean whose default is true: a document counts as needing review until the
        // server says otherwise.
        QCOMPARE(doc.needsReview, true);
        QCOMPARE(doc.shared, false);
        QCOMPARE(doc.sourceTruncated, false);
        QCOMPARE(doc.duplicateOf, std::nullopt);
        QCOMPARE(doc.duplicateKind, std::nullopt);
        QCOMPARE(doc.duplicateKept, false);
        QCOMPARE(doc.pagesUnread, 0);
        QCOMPARE(doc.originalMime, std::nullopt);
        QCOMPARE(doc.sourceName, std::nullopt);
        QCOMPARE(doc.readError, std::nullopt);
        QCOMPARE(doc.folderId, std::nullopt);
        QVERIFY(!doc.searchMatch);
        QCOMPARE(doc.sampleKind, std::nullopt);

        // null counts as missing for optional members
        const OvraDocument nulls = OvraDocument::fromJson(
            row(R"("category": null, "size_bytes": null, "needs_review": null, "folder_id": null)"));
        QCOMPARE(nulls.category, QStringLiteral("other"));
        QCOMPARE(nulls.sizeBytes, 0);
        // A null must lead to the member's own default, here true, and not to false as an empty
        // boolean would.
        QCOMPARE(nulls.needsReview, true);
        QCOMPARE(nulls.folderId, std::nullopt);
    }

    void fullRow()
    {
        // Sets the optional members together, mostly to values other than their defaults, so that
        // one member's reading cannot disturb another's unnoticed.
        const OvraDocument doc = OvraDocument::fromJson(parsed(R"({
            "id": "d2", "title": "Police", "category": "insurance", "status": "ready",
            "text": "Seite 1\fSeite 2", "original_name": "police.docx", "download_name": "police.pdf",
            "mime_type": "application/pdf",
            "original_mime": "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
            "source_name": "Police 2026.docx", "source_truncated": true, "read_error": "pages",
            "created_at": "2026-11-18T10:05:03.123456+01:00", "size_bytes": 9007199254740993,
            "page_count": 2, "version": 7, "needs_review": false, "access": "shared",
            "folder_id": "f1", "duplicate_of": "d1", "duplicate_kind": "exact",
            "duplicate_kept": true, "pages_unread": 1,
            "search_match": {"source": "text", "excerpt": "Beitrag", "page": 2}})"));
        QCOMPARE(doc.category, QStringLiteral("insurance"));
        QCOMPARE(doc.status, QStringLiteral("ready"));
        // Pages are separated by a form feed. In the raw literal above, `\f` is a JSON escape
        // decoded by the parser; here it is a C++ escape for the same character.
        QCOMPARE(doc.text, QStringLiteral("Seite 1\fSeite 2"));
        QCOMPARE(doc.downloadName, QStringLiteral("police.pdf"));
        QCOMPARE(doc.sourceName, QStringLiteral("Police 2026.docx"));
        QVERIFY(doc.sourceTruncated);
        QCOMPARE(doc.readError, QStringLiteral("pages"));
        // The offset is turned into UTC and the microseconds survive: 10:05:03.123456 at +01:00
        // becomes 09:05:03.123456Z.
        QCOMPARE(doc.createdAt.toIso8601(), QStringLiteral("2026-11-18T09:05:03.123456Z"));
        // The number is 2^53 + 1; a detour through double would give 9007199254740992 and fail
        // here.
        QCOMPARE(doc.sizeBytes, Q_INT64_C(9007199254740993)); // beyond a double's exact range
        QCOMPARE(doc.pageCount, 2);
        QCOMPARE(doc.version, 7);
        QVERIFY(!doc.needsReview);
        QVERIFY(doc.shared);
        QCOMPARE(doc.folderId, QStringLiteral("f1"));
        QCOMPARE(doc.duplicateOf, QStringLiteral("d1"));
        QCOMPARE(doc.duplicateKind, QStringLiteral("exact"));
        QVERIFY(doc.duplicateKept);
        QCOMPARE(doc.pagesUnread, 1);
        // Has to come before the next line: a failed QVERIFY leaves the function, so an empty
        // match is not dereferenced.
        QVERIFY(doc.searchMatch);
        QCOMPARE(doc.searchMatch->page, 2);
    }

    // Each field is read from its key, and each key of the row is a column of the table: a field
    // whose column the selects left out would silently keep its default.
    void everyFieldHasItsColumn_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("column");
        QTest::addColumn<FieldDiffers>("differs");
        // The member's name becomes the row name, so a failure report points straight to the field
        // concerned.
        for (const FieldRow &field : fieldRows)
            QTest::newRow(field.field)
                << QByteArray(field.key) << QByteArray(field.value) << field.column << field.differs;
    }
    void everyFieldHasItsColumn()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, column);
        QFETCH(FieldDiffers, differs);
        // Looks the key up in the column table. The empty key of sampleKind is expected to match
        // no column.
        const bool inTable = std::ranges::any_of(documentColumns, [&](const DocumentColumn &c) {
            return c.name == key.toStdString();
        });
        // Works both ways: it fails when a stored field has no column, and also when a member such
        // as `access` or `download_name`, marked here as no column, turns up in the table.
        QCOMPARE(inTable, column);
        // sampleKind has no JSON key, so there is nothing to set and read back; its lookup in the
        // column table is still checked above.
        if (key.isEmpty())
            return;
        json changed = row();
        // Assigning by key replaces id, title or created_at, which the base row already holds, and
        // adds the member otherwise. Appending text through `row(members)` would instead repeat
        // such a key.
        changed[key.toStdString()] = parsed(value);
        // Proves that the reader takes the field from this key. With `size_bytes` set to 5,
        // sizeBytes is 5 against 0 in the plain row; a misspelt key would leave both at 0.
        QVERIFY(differs(OvraDocument::fromJson(changed), OvraDocument::fromJson(row())));
    }

    // No column of the table is left unread.
    void columnTableHasNothingElse()
    {
        // The counterpart of the test above, which starts from the fields: this one starts from
        // the table and so finds a column that no field row claims.
        QStringList columns;
        for (const FieldRow &field : fieldRows) {
            if (field.column)
                columns << QString::fromLatin1(field.key);
        }
        QStringList table;
        for (const DocumentColumn &column : documentColumns)
            table << QString::fromStdString(std::string(column.name));
        // Both lists are sorted, so the order of the columns does not matter. A column listed
        // twice still fails, because the lists then differ in length.
        table.sort();
        columns.sort();
        QCOMPARE(table, columns);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The line between the two errors: a required member that is missing or of the wrong JSON
        // type is a type error, while a string that cannot be read as a date-time is a format
        // error.
        QTest::addColumn<bool>("formatError"); // else a type error

        QTest::newRow("not an object") << QByteArray(R"(["d1"])") << false;
        QTest::newRow("id missing") << QByteArray(R"({"title": "t", "created_at": "2026-11-18T10:00:00Z"})")
                                    << false;
        QTest::newRow("id a number") << QByteArray(
            R"({"id": 5, "title": "t", "created_at": "2026-11-18T10:00:00Z"})")
                                     << false;
        // Null is accepted for optional members, but for a required one it counts as the wrong
        // type.
        QTest::newRow("title null") << QByteArray(
            R"({"id": "d", "title": null, "created_at": "2026-11-18T10:00:00Z"})")
                                    << false;
        QTest::newRow("created_at missing") << QByteArray(R"({"id": "d", "title": "t"})") << false;
        // A number is not taken as a timestamp; only text is considered for created_at.
        QTest::newRow("created_at a number")
            << QByteArray(R"({"id": "d", "title": "t", "created_at": 1763460000})") << false;
        QTest::newRow("created_at not a date-time")
            << QByteArray(R"({"id": "d", "title": "t", "created_at": "gestern"})") << true;
        // The text has the right shape but 30 February does not exist. It has to be rejected, not
        // carried over into March.
        QTest::newRow("created_at impossible day")
            << QByteArray(R"({"id": "d", "title": "t", "created_at": "2026-02-30T10:00:00Z"})") << true;
    }
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, formatError);
        if (formatError)
            QVERIFY_THROWS_EXCEPTION(FormatError, OvraDocument::fromJson(parsed(text)));
        else
            QVERIFY_THROWS_EXCEPTION(TypeError, OvraDocument::fromJson(parsed(text)));
    }

    // Members listed here are optional but strict: they may be absent, yet a value of the wrong
    // type throws instead of giving the default. The tolerant ones have their own table below.
    void mistypedMembers_data()
    {
        QTest::addColumn<QByteArray>("member");
        // A whole number written with a fraction is still refused, because the JSON parser stores
        // 1024.0 as floating point and not as an integer.
        QTest::newRow("size with fraction") << QByteArray(R"("size_bytes": 1024.0)");
        QTest::newRow("size as text") << QByteArray(R"("size_bytes": "1024")");
        // 2^64 - 1 fits an unsigned 64-bit integer, so the parser accepts it as an integer, but it
        // exceeds the signed range of sizeBytes. It must throw and not wrap round to -1.
        QTest::newRow("size beyond 64 bits") << QByteArray(R"("size_bytes": 18446744073709551615)");
        QTest::newRow("page count with fraction") << QByteArray(R"("page_count": 1.5)");
        QTest::newRow("version as text") << QByteArray(R"("version": "2")");
        QTest::newRow("category a number") << QByteArray(R"("category": 5)");
        QTest::newRow("status an object") << QByteArray(R"("status": {})");
        QTest::newRow("text a list") << QByteArray(R"("text": [])");
        QTest::newRow("original mime a bool") << QByteArray(R"("original_mime": true)");
        QTest::newRow("download name a number") << QByteArray(R"("download_name": 3)");
        QTest::newRow("original name a number") << QByteArray(R"("original_name": 3)");
        QTest::newRow("needs review as text") << QByteArray(R"("needs_review": "yes")");
        // Numbers are not converted to booleans, so 1 does not stand for true.
        QTest::newRow("duplicate kept as 1") << QByteArray(R"("duplicate_kept": 1)");
        QTest::newRow("folder id a number") << QByteArray(R"("folder_id": 12)");
        QTest::newRow("read error a number") << QByteArray(R"("read_error": 1)");
    }
    void mistypedMembers()
    {
        QFETCH(QByteArray, member);
        QVERIFY_THROWS_EXCEPTION(TypeError, OvraDocument::fromJson(row(member)));
    }

    // For these members a wrong type must not cost the whole document: the reader falls back to 0,
    // false or no match and does not throw.
    void tolerantMembers_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<qint64>("pagesUnread");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("sourceTruncated");

        QTest::newRow("integer unread") << QByteArray(R"("pages_unread": 3)") << qint64(3) << false << false;
        // Not rounded or converted to 3: anything but a JSON integer counts as 0 unread pages.
        QTest::newRow("unread with fraction")
            << QByteArray(R"("pages_unread": 3.0)") << qint64(0) << false << false;
        QTest::newRow("unread as text")
            << QByteArray(R"("pages_unread": "3")") << qint64(0) << false << false;
        QTest::newRow("unread a list") << QByteArray(R"("pages_unread": [3])") << qint64(0) << false << false;
        QTest::newRow("access shared") << QByteArray(R"("access": "shared")") << qint64(0) << true << false;
        // Only the text `shared` sets the flag; other text, or another type as in the next row,
        // leaves it false.
        QTest::newRow("access private")
            << QByteArray(R"("access": "private")") << qint64(0) << false << false;
        QTest::newRow("access a number") << QByteArray(R"("access": 1)") << qint64(0) << false << false;
        QTest::newRow("truncated true")
            << QByteArray(R"("source_truncated": true)") << qint64(0) << false << true;
        // Only a real JSON true counts. Text and numbers that look true give false, without the
        // error that `duplicate_kept` raises for the same input.
        QTest::newRow("truncated as text")
            << QByteArray(R"("source_truncated": "true")") << qint64(0) << false << false;
        QTest::newRow("truncated as 1")
            << QByteArray(R"("source_truncated": 1)") << qint64(0) << false << false;
        QTest::newRow("search match garbage")
            << QByteArray(R"("search_match": "Beitrag")") << qint64(0) << false << false;
    }
    void tolerantMembers()
    {
        QFETCH(QByteArray, members);
        QFETCH(qint64, pagesUnread);
        QFETCH(bool, shared);
        QFETCH(bool, sourceTruncated);
        const OvraDocument doc = OvraDocument::fromJson(row(members));
        QCOMPARE(doc.pagesUnread, pagesUnread);
        QCOMPARE(doc.shared, shared);
        QCOMPARE(doc.sourceTruncated, sourceTruncated);
        // Holds for all rows: most carry no match, and the one that does carries plain text where
        // an object is needed.
        QVERIFY(!doc.searchMatch);
    }

    void downloadName_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("downloadName");
        QTest::newRow("own name") << QByteArray(
            R"("download_name": "brief.pdf", "original_name": "scan.jpg")")
                                  << "brief.pdf";
        QTest::newRow("null falls back to original")
            << QByteArray(R"("download_name": null, "original_name": "scan.jpg")") << "scan.jpg";
        QTest::newRow("missing falls back to original")
            << QByteArray(R"("original_name": "scan.jpg")") << "scan.jpg";
        // The fallback depends on the member being absent or null, not on its being empty. An
        // empty download name stays empty here, and `shareName()` deals with it later.
        QTest::newRow("empty download name is kept")
            << QByteArray(R"("download_name": "", "original_name": "scan.jpg")") << "";
        QTest::newRow("neither") << QByteArray() << "";
    }
    void downloadName()
    {
        QFETCH(QByteArray, members);
        QFETCH(QString, downloadName);
        QCOMPARE(OvraDocument::fromJson(row(members)).downloadName, downloadName);
    }

    void searchMatch_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        // The enum is passed as an int. In rows without a match the 0 is only a filler and is not
        // compared, as the test returns first.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<qint64>("page"); // 0: none

        QTest::newRow("text with page") << QByteArray(R"({"source": "text", "excerpt": "Miete", "page": 3})")
                                        << true << int(SearchMatchSource::text) << "Miete" << qint64(3);
        // Blankness decides whether there is a match at all, but the spaces around real text are
        // kept: ` Miete ` stays seven characters long.
        QTest::newRow("excerpt kept untrimmed")
            << QByteArray(R"({"source": "text", "excerpt": " Miete "})") << true
            << int(SearchMatchSource::text) << " Miete " << qint64(0);
        // An excerpt of spaces alone drops the whole match, even with a valid source and page.
        QTest::newRow("blank excerpt") << QByteArray(R"({"source": "text", "excerpt": "   ", "page": 3})")
                                       << false << 0 << "" << qint64(0);
        QTest::newRow("empty excerpt")
            << QByteArray(R"({"source": "title", "excerpt": ""})") << false << 0 << "" << qint64(0);
        QTest::newRow("excerpt a number")
            << QByteArray(R"({"source": "title", "excerpt": 4})") << false << 0 << "" << qint64(0);
        // An unusable page costs only the page, not the match. Pages count from 1, so 0 is treated
        // like a missing one.
        QTest::newRow("page 0 dropped") << QByteArray(R"({"source": "text", "excerpt": "Miete", "page": 0})")
                                        << true << int(SearchMatchSource::text) << "Miete" << qint64(0);
        QTest::newRow("page with fraction dropped")
            << QByteArray(R"({"source": "text", "excerpt": "Miete", "page": 2.0})") << true
            << int(SearchMatchSource::text) << "Miete" << qint64(0);
        QTest::newRow("page as text dropped")
            << QByteArray(R"({"source": "text", "excerpt": "Miete", "page": "2"})") << true
            << int(SearchMatchSource::text) << "Miete" << qint64(0);
        // A page is kept only for a match in the text; for a title the valid page 2 is ignored.
        QTest::newRow("title never has a page")
            << QByteArray(R"({"source": "title", "excerpt": "Miete", "page": 2})") << true
            << int(SearchMatchSource::title) << "Miete" << qint64(0);
        QTest::newRow("original name")
            << QByteArray(R"({"source": "original_name", "excerpt": "scan.pdf"})") << true
            << int(SearchMatchSource::originalName) << "scan.pdf" << qint64(0);
        // The server's spelling is `original_name`. The enum's own spelling is not accepted, and
        // the next row shows that case matters too.
        QTest::newRow("unknown source")
            << QByteArray(R"({"source": "originalName", "excerpt": "x"})") << false << 0 << "" << qint64(0);
        QTest::newRow("source in other case")
            << QByteArray(R"({"source": "Text", "excerpt": "x"})") << false << 0 << "" << qint64(0);
        QTest::newRow("not an object") << QByteArray(R"(["text", "x"])") << false << 0 << "" << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << 0 << "" << qint64(0);
    }
    void searchMatch()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(int, source);
        QFETCH(QString, excerpt);
        QFETCH(qint64, page);
        const std::optional<DocumentSearchMatch> match = DocumentSearchMatch::fromJson(parsed(value));
        QCOMPARE(match.has_value(), present);
        // Without a match there is nothing further to compare, and the lines below dereference it.
        if (!present)
            return;
        QCOMPARE(int(match->source), source);
        QCOMPARE(match->excerpt, excerpt);
        // Turns the table's 0 back into an empty optional, since a page that was read is never 0
        // in these rows.
        QCOMPARE(match->page, page ? std::optional<qint64>(page) : std::nullopt);
        // The document reader takes the same match.
        QCOMPARE(OvraDocument::fromJson(row("\"search_match\": " + value)).searchMatch, match);
    }

    void shareName_data()
    {
        QTest::addColumn<QString>("downloadName");
        QTest::addColumn<QString>("originalName");
        // A dash marks an unset optional because the empty string is itself a case to test, as in
        // the row with an empty source name.
        QTest::addColumn<QString>("originalMime"); // "-": not converted
        QTest::addColumn<QString>("sourceName"); // "-": none
        QTest::addColumn<QString>("shareName");

        const QString word =
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        QTest::newRow("stored as uploaded") << "brief.pdf"
                                            << "scan.pdf"
                                            << "-"
                                            << "-"
                                            << "brief.pdf";
        // `shareName()` has a fallback of its own: an empty download name gives way to the
        // original name.
        QTest::newRow("no download name") << ""
                                          << "scan.jpg"
                                          << "-"
                                          << "-"
                                          << "scan.jpg";
        // An original type means that the stored PDF was made from another format, so the name
        // must carry that format's extension, not `.pdf`.
        QTest::newRow("converted word") << "Vertrag.pdf"
                                        << "Vertrag.docx" << word << "-"
                                        << "Vertrag.docx";
        // A known source name wins over a name derived from the download name.
        QTest::newRow("converted word with source name") << "Vertrag.pdf"
                                                         << "Vertrag.docx" << word << "Vertrag final.docx"
                                                         << "Vertrag final.docx";
        // An empty source name counts as none. With the original name empty as well, the result
        // can only come from the download name: `Vertrag.pdf` loses `.pdf` and gains `.docx`.
        QTest::newRow("empty source name") << "Vertrag.pdf"
                                           << "" << word << ""
                                           << "Vertrag.docx";
        // A point at the very start does not begin an extension, as removing it would leave no
        // name. The whole `.pdf` is kept and `.docx` is added.
        QTest::newRow("only a point and extension") << ".pdf"
                                                    << "" << word << "-"
                                                    << ".pdf.docx";
        // Only the part after the last point is replaced, so the year stays in the name.
        QTest::newRow("last point counts") << "Miete.2026.pdf"
                                           << "" << word << "-"
                                           << "Miete.2026.docx";
        QTest::newRow("no point") << "Vertrag"
                                  << "" << word << "-"
                                  << "Vertrag.docx";
        QTest::newRow("legacy word") << "alt.pdf"
                                     << ""
                                     << "application/msword"
                                     << "-"
                                     << "alt.doc";
        QTest::newRow("markdown") << "notiz.pdf"
                                  << ""
                                  << "text/markdown"
                                  << "-"
                                  << "notiz.md";
        // Without a known extension for the original type, the download name is left as it is,
        // `.pdf` included.
        QTest::newRow("unknown original type") << "x.pdf"
                                               << ""
                                               << "application/zip"
                                               << "-"
                                               << "x.pdf";
    }
    void shareName()
    {
        QFETCH(QString, downloadName);
        QFETCH(QString, originalName);
        QFETCH(QString, originalMime);
        QFETCH(QString, sourceName);
        QFETCH(QString, shareName);
        // Built directly, not through `fromJson`, whose own fallback would fill an empty download
        // name before `shareName()` saw it.
        OvraDocument doc;
        doc.downloadName = downloadName;
        doc.originalName = originalName;
        if (originalMime != u"-")
            doc.originalMime = originalMime;
        if (sourceName != u"-")
            doc.sourceName = sourceName;
        QCOMPARE(doc.shareName(), shareName);
    }

    void status()
    {
        OvraDocument doc;
        for (const char *status : {"uploading", "processing"}) {
            doc.status = QString::fromLatin1(status);
            QVERIFY(doc.isProcessing());
            QVERIFY(!doc.isFailed());
        }
        // The comparison is exact, so `Processing` with a capital letter is not a running state.
        for (const char *status : {"ready", "inbox", "filed", "Processing"}) {
            doc.status = QString::fromLatin1(status);
            QVERIFY(!doc.isProcessing());
            QVERIFY(!doc.isFailed());
        }
        doc.status = QStringLiteral("failed");
        QVERIFY(doc.isFailed());
    }

    void copyWith()
    {
        const OvraDocument sample = sampleDocuments().at(1);
        // Without arguments the copy equals its source, which the comparisons below build on.
        QCOMPARE(sample.copyWith(), sample);

        // Designated initialisers must follow the order in which the members are declared, so
        // these cannot be rearranged freely.
        const OvraDocument changed = sample.copyWith(
            {.category = QStringLiteral("finance"), .duplicateKept = true, .title = QStringLiteral("Strom")});
        QCOMPARE(changed.category, QStringLiteral("finance"));
        QCOMPARE(changed.title, QStringLiteral("Strom"));
        QVERIFY(changed.duplicateKept);
        // Puts the three changed members back and compares whole records, so an accidental change
        // to any other compared field shows up without naming it.
        OvraDocument restored = changed;
        restored.category = sample.category;
        restored.title = sample.title;
        restored.duplicateKept = sample.duplicateKept;
        QCOMPARE(restored, sample); // nothing else moved, sample kind and version included

        // Members that are not passed must keep the source's value and not be reset to a default.
        const OvraDocument titled = sample.copyWith({.title = QStringLiteral("Strom")});
        QCOMPARE(titled.category, sample.category);
        QCOMPARE(titled.duplicateKept, sample.duplicateKept);
    }

    void samples()
    {
        const QList<OvraDocument> docs = sampleDocuments();
        // Guards the loop below: the expected lists hold four entries each, and a different number
        // of samples stops the test before an index runs past them.
        QCOMPARE(docs.size(), 4);
        // This and the following lists are parallel: entry i of each describes sample i, so a new
        // or moved sample needs the same change in all of them.
        const QStringList ids{"sample-city", "sample-energy", "sample-insurance", "sample-work"};
        const QStringList kinds{"authority", "invoice", "insurance", "work"};
        const QStringList titles{"Schreiben der Stadtverwaltung", "Zahlungserinnerung · Strom",
                                 "Hausratversicherung · 2026", "Arbeitsvertrag"};
        const QStringList categories{"authorities", "housing", "insurance", "work"};
        const QStringList statuses{"inbox", "inbox", "filed", "filed"};
        const QList<QDate> days{QDate(2026, 11, 18), QDate(2026, 11, 17), QDate(2026, 11, 12),
                                QDate(2026, 11, 10)};
        for (int i = 0; i < docs.size(); ++i) {
            const OvraDocument &doc = docs.at(i);
            QCOMPARE(doc.id, ids.at(i));
            QCOMPARE(doc.sampleKind, kinds.at(i));
            QCOMPARE(doc.title, titles.at(i));
            QCOMPARE(doc.category, categories.at(i));
            QCOMPARE(doc.status, statuses.at(i));
            QCOMPARE(doc.createdAt, Instant::fromUtc(days.at(i)));
            // The sample texts must announce themselves as invented from their first words.
            QVERIFY(doc.text.startsWith(QStringLiteral("ERFUNDENES BEISPIEL")));
            QVERIFY(!doc.text.endsWith(QLatin1Char('\n')));
            QCOMPARE(doc.mimeType, QStringLiteral("application/pdf"));
            QCOMPARE(doc.needsReview, true);
            QCOMPARE(doc.originalName, QString());
            QCOMPARE(doc.downloadName, QString());
        }
        QCOMPARE(docs.at(2).text,
                 QStringLiteral("ERFUNDENES BEISPIEL\n\nBeispiel Versicherung\nVertragsübersicht "
                                "Hausrat\nVersicherungsjahr 2026\n\nDieses Dokument zeigt die Suche "
                                "und Ablage in Vorlind. Es besteht kein Versicherungsvertrag."));
        QVERIFY(docs.at(0).text.contains(QStringLiteral(
            "Meldebescheinigung. Bitte reichen Sie diese bis zum 12. Dezember 2026 ein.\n\n")));
        QVERIFY(docs.at(1).text.contains(QStringLiteral("\nAbrechnungszeitraum: 01.10.2026 – 31.10.2026\n")));
        // 15 line breaks and no trailing one mean 16 lines, blank ones included, so a lost
        // paragraph break is noticed.
        QCOMPARE(docs.at(1).text.count(QLatin1Char('\n')), 15);
    }

    void folder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("autoCategory"); // "-": none
        QTest::newRow("with rule") << QByteArray(R"({"id": "f", "name": "Bank", "auto_category": "finance"})")
                                   << true << "finance";
        QTest::newRow("rule null") << QByteArray(R"({"id": "f", "name": "Bank", "auto_category": null})")
                                   << true << "-";
        QTest::newRow("name missing") << QByteArray(R"({"id": "f"})") << false << "";
        QTest::newRow("id a number") << QByteArray(R"({"id": 1, "name": "Bank"})") << false << "";
        // The rule is optional but strict: null means no rule, while a number rejects the folder.
        QTest::newRow("rule a number")
            << QByteArray(R"({"id": "f", "name": "Bank", "auto_category": 2})") << false << "";
    }
    void folder()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QString, autoCategory);
        // Invalid rows end here, so their empty autoCategory is only a filler and does not mean an
        // empty rule.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(TypeError, DocumentFolder::fromJson(parsed(text)));
            return;
        }
        const DocumentFolder folder = DocumentFolder::fromJson(parsed(text));
        QCOMPARE(folder.name, QStringLiteral("Bank"));
        QCOMPARE(folder.autoCategory,
                 autoCategory == u"-" ? std::nullopt : std::optional<QString>(autoCategory));
    }

    void user()
    {
        const OvraUser user = OvraUser::fromJson(
            parsed(R"({"id": "u1", "email": "a@example.org", "locale": "de", "terms_version": "t1"})"));
        QCOMPARE(user.id, QStringLiteral("u1"));
        QCOMPARE(user.email, QStringLiteral("a@example.org"));
        QCOMPARE(user.termsVersion, std::nullopt);
        QCOMPARE(user.healthConsentVersion, std::nullopt);
        QCOMPARE(user.aiConsentVersion, std::nullopt);
        // A locale of the wrong type rejects the user, although id and email are fine.
        QVERIFY_THROWS_EXCEPTION(TypeError,
                                 OvraUser::fromJson(parsed(R"({"id": "u1", "email": "a", "locale": 1})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, OvraUser::fromJson(parsed(R"({"id": "u1"})")));
    }
};

// Runs the tests with a core application only, so no display is needed. The `.moc` include after
// it is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_models_document.moc"
