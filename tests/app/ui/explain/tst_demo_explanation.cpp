/*
 * Checks the look-up of ready-made explanations by document id and language in a JSON asset, which
 * nests them under documents, the id, explanations and the language. DemoExplanations gets its
 * bytes from a reader function, so the tests choose the source: sourceAsset reads the file in the
 * source tree, and CountingReader serves fixed bytes and counts the reads. The tests pin down that
 * a well-formed asset is held after one read, that a faulty one is read anew at the next look-up,
 * and that callers get a copy.
 */
#include "ui/explain/demo_explanation.h"

#include "l10n/app_localizations.h"
#include "models/document.h"
#include "support/test_data.h"

#include <QFile>
#include <QtTest>

namespace {

std::optional<QByteArray> sourceAsset()
{
    QFile file(testDataPath(QStringLiteral("../../")) + DemoExplanations::assetPath);
    // A file that can't be opened gives no value, the same case as the "asset missing" row below.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A reader over fixed bytes that counts its reads.
struct CountingReader
{
    std::optional<QByteArray> bytes;
    int reads = 0;
    // The function keeps a pointer to this object, so the object has to outlive the
    // DemoExplanations using it and stay in place. In return, a later change of bytes is seen by
    // the next read.
    DemoExplanations::Reader reader()
    {
        return [this] {
            ++reads;
            return bytes;
        };
    }
};

// A null value fails at is_array, so a key that is absent and read with a null default is reported
// as a failed check instead of throwing.
bool isListOfTexts(const nlohmann::json &value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const nlohmann::json &item) {
               return item.is_string() && !item.get<std::string>().empty();
           });
}

} // namespace

class DemoExplanationTest : public QObject
{
    Q_OBJECT

private slots:
    void everySampleDocumentInEveryLanguage();
    void bundledAssetMatchesTheSource();
    void faults_data();
    void faults();
    void unknownDocumentKeepsTheHeldObject();
    void answersACopy();
};

void DemoExplanationTest::everySampleDocumentInEveryLanguage()
{
    DemoExplanations explanations(&sourceAsset);
    for (const OvraDocument &document : sampleDocuments()) {
        // Starts empty for each document and is filled when the loop reaches "en"; the languages
        // that follow are compared with it, which catches a summary left untranslated.
        QString english;
        for (const QString &language : AppLocalizations::supportedLocales()) {
            const QString where = document.id + u'/' + language;
            const std::optional<nlohmann::json> explanation = explanations.explanation(document.id, language);
            // A failed check leaves the test function, so the lines below can dereference the
            // value.
            QVERIFY2(explanation && explanation->is_object(), qPrintable(where));
            const auto summary = explanation->find("summary");
            QVERIFY2(summary != explanation->end() && summary->is_string(), qPrintable(where));
            // Counts UTF-8 bytes, not characters: an Arabic letter takes two, so 21 of them
            // already pass.
            QVERIFY2(summary->get<std::string>().size() > 40, qPrintable(where));
            QVERIFY2(isListOfTexts(explanation->value("actions", nlohmann::json())), qPrintable(where));
            const nlohmann::json quotes = explanation->value("deadline_quotes", nlohmann::json());
            QVERIFY2(isListOfTexts(quotes), qPrintable(where));
            // Quotes are passages of the letter itself, as the server quotes them.
            for (const nlohmann::json &quote : quotes)
                QVERIFY2(document.text.contains(QString::fromStdString(quote.get<std::string>())),
                         qPrintable(where));
            if (language == u"en")
                english = QString::fromStdString(summary->get<std::string>());
            else
                QVERIFY2(QString::fromStdString(summary->get<std::string>()) != english, qPrintable(where));
        }
    }
    // An unsupported language gives no value, even for a known document; there is no fallback to
    // another language.
    QVERIFY(!explanations.explanation(QStringLiteral("sample-city"), QStringLiteral("fr")));
}

void DemoExplanationTest::bundledAssetMatchesTheSource()
{
    // Goes through the free function and its own asset, while the object below reads the source
    // file, so a stale copy shows up as a difference.
    const std::optional<nlohmann::json> bundled =
        demoExplanation(QStringLiteral("sample-energy"), QStringLiteral("ar"));
    DemoExplanations fromSource(&sourceAsset);
    QVERIFY(bundled);
    // Compares parsed values, so spacing and the order of keys do not matter.
    QCOMPARE(*bundled, *fromSource.explanation(QStringLiteral("sample-energy"), QStringLiteral("ar")));
}

void DemoExplanationTest::faults_data()
{
    QTest::addColumn<std::optional<QByteArray>>("asset");
    // A typed empty value, since the row has to match the column's type exactly.
    const std::optional<QByteArray> none;
    QTest::newRow("asset missing") << none;
    QTest::newRow("not JSON") << std::optional<QByteArray>("{\"documents\":");
    // From here on the rows are valid JSON whose shape is wrong one level deeper at a time, down
    // to the explanation itself, which has to be an object.
    QTest::newRow("not an object") << std::optional<QByteArray>("[1, 2]");
    QTest::newRow("documents is a list") << std::optional<QByteArray>(R"({"documents": []})");
    QTest::newRow("no documents") << std::optional<QByteArray>(R"({"docs": {}})");
    QTest::newRow("entry is a text") << std::optional<QByteArray>(R"({"documents": {"d": "x"}})");
    QTest::newRow("explanations is a list")
        << std::optional<QByteArray>(R"({"documents": {"d": {"explanations": []}}})");
    QTest::newRow("explanation is a text")
        << std::optional<QByteArray>(R"({"documents": {"d": {"explanations": {"en": "x"}}}})");
}

void DemoExplanationTest::faults()
{
    QFETCH(std::optional<QByteArray>, asset);
    CountingReader source{asset};
    DemoExplanations explanations(source.reader());
    // Asks for the same id and language the rows use, so the look-up gets as far as the broken
    // level.
    QVERIFY(!explanations.explanation(QStringLiteral("d"), QStringLiteral("en")));
    // A faulty asset is not kept, which is what lets the same object recover further down.
    QVERIFY(!explanations.holdsDocuments());
    QVERIFY(!explanations.explanation(QStringLiteral("d"), QStringLiteral("en")));
    QCOMPARE(source.reads, 2); // read again after every fault

    // Once the asset is fixed, the next look-up finds the explanation.
    source.bytes = R"({"documents": {"d": {"explanations": {"en": {"summary": "s"}}}}})";
    // The object is the one that failed twice before: no restart or reset is needed.
    QCOMPARE(explanations.explanation(QStringLiteral("d"), QStringLiteral("en")),
             std::optional<nlohmann::json>(nlohmann::json{{"summary", "s"}}));
}

void DemoExplanationTest::unknownDocumentKeepsTheHeldObject()
{
    CountingReader source{R"({"documents": {"d": {"explanations": {"en": {"summary": "s"}}}}})"};
    DemoExplanations explanations(source.reader());
    // An unknown id, and below it an unknown language of a known id, are plain misses and not
    // faults. The parsed asset stays held, so three look-ups cost one read.
    QVERIFY(!explanations.explanation(QStringLiteral("other"), QStringLiteral("en")));
    QVERIFY(!explanations.explanation(QStringLiteral("d"), QStringLiteral("de")));
    QVERIFY(explanations.explanation(QStringLiteral("d"), QStringLiteral("en")));
    QVERIFY(explanations.holdsDocuments());
    QCOMPARE(source.reads, 1);
}

void DemoExplanationTest::answersACopy()
{
    CountingReader source{R"({"documents": {"d": {"explanations": {"en": {"summary": "s"}}}}})"};
    DemoExplanations explanations(source.reader());
    // Changed below through the returned value; if it shared data with the held object, the second
    // look-up would answer "changed".
    std::optional<nlohmann::json> first = explanations.explanation(QStringLiteral("d"), QStringLiteral("en"));
    (*first)["summary"] = "changed";
    QVERIFY(explanations.explanation(QStringLiteral("d"), QStringLiteral("en"))->at("summary") == "s");
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(DemoExplanationTest)
#include "tst_demo_explanation.moc"
