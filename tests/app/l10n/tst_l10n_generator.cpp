/*
 * Runs the catalogue generator as a separate process on small catalogues and judges it by exit
 * code, console output and the files it leaves. A catalogue is a map from relative path to file
 * content. The tests start from one that passes, and the refusal rows lay changed or added files
 * over it. The helper writes the map to a temporary directory, starts the process and gathers the
 * outcome in a plain struct for the tests to compare.
 */
#include "l10n/l10ngen_location.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Files = QMap<QString, QString>;
// Lets a whole set of files travel as one column of the refusal table.
Q_DECLARE_METATYPE(Files)

namespace {

// One message of each kind: a fixed text, a text with a string parameter and a plural. The
// "plural" member names the parameter whose value picks the form.
const char *const messages = R"({ "keys": [
  { "key": "title" },
  { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
  { "key": "files", "params": [ { "name": "count", "type": "int" } ], "plural": "count" }
] })";

// Placeholders count parameters from 1. The singular form may leave out {1} and spell the number
// itself, whereas a text without plural forms is refused when it drops a parameter.
const char *const english = R"({ "title": "Title", "greeting": "Hello {1}",
  "files": { "forms": { "one": "1 file", "other": "{1} files" } } })";
// Unlike the English file, this one puts "before" and "after" around the forms. The passing
// catalogue thus covers a plural with these members and one without them.
const char *const german = R"({ "title": "Titel", "greeting": "Hallo {1}",
  "files": { "before": "", "forms": { "one": "1 Datei", "other": "{1} Dateien" }, "after": "." } })";

// A complete catalogue file for a language other than English and German, with the plural
// forms that language expects.
QString completeFile(const QString &lang)
{
    // These sets have to agree with what the generator expects of each language, or the passing
    // catalogue is refused. English and German are not in the map and would get an empty list of
    // forms, so their files are written out by hand.
    static const QMap<QString, QStringList> forms{{"ar", {"one", "two", "few", "many", "other"}},
                                                  {"bg", {"one", "other"}},
                                                  {"fa", {"one", "other"}},
                                                  {"hu", {"one", "other"}},
                                                  {"pl", {"one", "few", "many", "other"}},
                                                  {"ro", {"one", "few", "other"}},
                                                  {"ru", {"one", "few", "many", "other"}},
                                                  {"tr", {"one", "other"}},
                                                  {"uk", {"one", "few", "many", "other"}}};
    QStringList parts;
    // The braces of {1} mean nothing to arg(), which replaces just %1 and %2. For "bg" the first
    // part becomes "one": "{1} bg".
    for (const QString &form : forms.value(lang))
        parts << QStringLiteral("\"%1\": \"{1} %2\"").arg(form, lang);
    // Both values go into a single arg() call, so text that was just inserted is not searched
    // again for markers. For "bg" the title is "T-bg" and the greeting "bg {1}".
    return QStringLiteral(R"({ "title": "T-%1", "greeting": "%1 {1}", "files": { "forms": { %2 } } })")
        .arg(lang, parts.join(QStringLiteral(", ")));
}

// A small catalogue that passes: every language has every key.
Files goodCatalogue()
{
    // The keys are paths relative to the temporary directory. A refusal row must use the same
    // spelling to replace a file instead of adding one.
    Files files;
    files["messages.json"] = messages;
    for (const char *lang : {"ar", "bg", "fa", "hu", "pl", "ro", "ru", "tr", "uk"})
        files[QStringLiteral("catalog/%1.json").arg(QLatin1String(lang))] = completeFile(QLatin1String(lang));
    files["catalog/en.json"] = english;
    files["catalog/de.json"] = german;
    return files;
}

// Outcome of one generator run. The exit code starts at -1, which neither test accepts, so a
// process that did not start, crashed or hung cannot pass for an accepted or a refused catalogue.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
    QStringList written;
};

// Writes the files, runs the generator on them and collects the result. The directory belongs to
// the caller and has to outlive this call; the result holds text and file names, no open handles.
Run generate(const QTemporaryDir &dir, const Files &files)
{
    // Opening a file for writing does not create its directory, so "catalog" has to exist before
    // the loop.
    QDir(dir.path()).mkpath(QStringLiteral("catalog"));
    // The file object ends with each pass, which flushes and closes it. The generator therefore
    // finds complete files when it starts.
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(dir.filePath(it.key()));
        // Stops the whole test program, because a result from an incomplete catalogue would say
        // nothing about the generator.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture %s", qPrintable(it.key()));
        file.write(it.value().toUtf8());
    }
    QProcess gen;
    // The arguments go over as a list without a shell, so spaces in the temporary path need no
    // quoting. The macro must expand to a string literal, as QStringLiteral takes nothing else.
    gen.start(QStringLiteral(L10NGEN_EXECUTABLE),
              {dir.filePath(QStringLiteral("messages.json")), dir.filePath(QStringLiteral("catalog")),
               dir.filePath(QStringLiteral("out"))});
    Run run;
    // Waits up to 30 seconds. A failed start, a timeout or a crash returns the untouched result
    // with -1 and empty output; a process still running is killed when its object goes out of
    // scope.
    if (!gen.waitForFinished(30000) || gen.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = gen.exitCode();
    run.out = QString::fromUtf8(gen.readAllStandardOutput());
    run.err = QString::fromUtf8(gen.readAllStandardError());
    // An output directory that was not created lists as empty, just like one without files. The
    // refusal test accepts both.
    run.written = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files);
    return run;
}

} // namespace

// Checks the generator from both sides: a complete catalogue must pass without warnings, and each
// broken variant must be refused with a message that points to the cause.
class TestGenerator : public QObject
{
    Q_OBJECT
private slots:
    void acceptsACompleteCatalogue()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run run = generate(dir, goodCatalogue());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Two common files plus a header and a source for each of the 11 languages: 2 + 22 = 24. A
        // new language has to raise the 11 and needs a file in the passing catalogue.
        QCOMPARE(run.written.size(), 2 + 2 * 11);
        QVERIFY(run.written.contains(QStringLiteral("app_localizations.h")));
        QVERIFY(run.written.contains(QStringLiteral("app_localizations_uk.cpp")));
        QVERIFY2(!run.out.contains(QStringLiteral("warning")), qPrintable(run.out));
    }

    // The first column holds files to replace or add, the second pieces of text that must appear
    // in the error output. A replaced file is replaced whole, so what it does not repeat is gone.
    void refusesBrokenCatalogues_data()
    {
        QTest::addColumn<Files>("changes");
        QTest::addColumn<QStringList>("mentions");

        QTest::newRow("English lacks a key") << Files{{"catalog/en.json", R"({ "title": "Title",
                      "files": { "forms": { "one": "1 file", "other": "{1} files" } } })"}}
                                             << QStringList{"en: greeting"};
        QTest::newRow("German lacks a key") << Files{{"catalog/de.json", R"({ "greeting": "Hallo {1}",
                      "files": { "forms": { "one": "1 Datei", "other": "{1} Dateien" } } })"}}
                                            << QStringList{"de: title"};
        // English, German and the other languages each have a row for a missing key, so leniency
        // towards one group would show up.
        QTest::newRow("another language lacks a key") << Files{{"catalog/tr.json", R"({ "title": "Başlık",
                      "files": { "forms": { "one": "1 dosya", "other": "{1} dosya" } } })"}}
                                                      << QStringList{"tr: greeting", "missing"};
        QTest::newRow("key not in the list") << Files{{"catalog/pl.json", R"({ "subtitle": "Podtytuł" })"}}
                                             << QStringList{"pl: subtitle", "not listed"};
        // This file also lacks the title and the greeting. The generator must still report the
        // wrong forms, so it may not stop at the first problem of a file.
        QTest::newRow("too few plural forms")
            << Files{{"catalog/ru.json", R"({ "files": { "forms": { "one": "{1} файл",
                      "other": "{1} файла" } } })"}}
            << QStringList{"ru: files", "one, few, many, other expected, found one, other"};
        // "few" is a real plural form, but English does not use it. The next row has a word that
        // is no plural form in any language.
        QTest::newRow("a form the language lacks")
            << Files{{"catalog/en.json", R"({ "title": "Title", "greeting": "Hello {1}",
                      "files": { "forms": { "one": "1 file", "few": "{1} files",
                      "other": "{1} files" } } })"}}
            << QStringList{"en: files", "found one, few, other"};
        QTest::newRow("not a plural form")
            << Files{{"catalog/de.json", R"({ "title": "Titel", "greeting": "Hallo {1}",
                      "files": { "forms": { "one": "1 Datei", "several": "{1} Dateien",
                      "other": "{1} Dateien" } } })"}}
            << QStringList{"de: files", "several"};
        // The greeting has one parameter, so {1} is the highest placeholder it may use. The two
        // rows after this one try the same with a text that has no parameters and inside a single
        // plural form.
        QTest::newRow("placeholder beyond the parameters")
            << Files{{"catalog/de.json", R"({ "title": "Titel", "greeting": "Hallo {2}",
                      "files": { "forms": { "one": "1 Datei", "other": "{1} Dateien" } } })"}}
            << QStringList{"de: greeting", "{2}"};
        QTest::newRow("placeholder in a fixed text")
            << Files{{"catalog/uk.json", R"({ "title": "Назва {1}" })"}} << QStringList{"uk: title", "{1}"};
        QTest::newRow("placeholder in a plural form")
            << Files{{"catalog/ru.json", R"({ "files": { "forms": { "one": "{1} файл",
                      "few": "{1} файла", "many": "{3} файлов", "other": "{1} файла" } } })"}}
            << QStringList{"ru: files", "{3}"};
        // The message must give both the number and the name of the lost parameter.
        QTest::newRow("translation drops a parameter")
            << Files{{"catalog/tr.json", R"({ "greeting": "Merhaba" })"}}
            << QStringList{"tr: greeting", "{1} (name)"};
        // A text without a plural may not be an object with forms; the row below tests the
        // reverse, a plural given as a bare string.
        QTest::newRow("fixed text given as an object")
            << Files{{"catalog/ar.json", R"({ "title": { "forms": { "other": "عنوان" } } })"}}
            << QStringList{"ar: title"};
        QTest::newRow("plural given as a string")
            << Files{{"catalog/de.json", R"({ "title": "Titel", "greeting": "Hallo {1}",
                      "files": "{1} Dateien" })"}}
            << QStringList{"de: files"};
        // A usual JSON reader such as QJsonDocument keeps just one of two equal keys, so the
        // repetition has to be noticed in the text of the file itself. The expected message starts
        // with the file name, not the language code.
        QTest::newRow("key given twice")
            << Files{{"catalog/de.json", R"({ "title": "Titel", "title": "Überschrift",
                      "greeting": "Hallo {1}",
                      "files": { "forms": { "one": "1 Datei", "other": "{1} Dateien" } } })"}}
            << QStringList{"de.json: title"};
        // Here the list changes and the Russian file stays as it was. With "forms" Russian expects
        // "other" alone, so its four correct forms are now too many.
        QTest::newRow("forms of one language replaced")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count", "forms": { "ru": ["other"] } } ] })"}}
            << QStringList{"ru: files", "other expected, found one, few, many, other"};
        // "zero" is added to a language's own forms instead of replacing them. English then
        // expects zero, one and other, while its file still has one and other.
        QTest::newRow("forms added for every other language")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count", "addForms": { "*": ["zero"], "de": [] } } ] })"}}
            << QStringList{"en: files", "zero, one, other expected", "ru: files"};
        // A plural form is picked by a number, so naming a string parameter has to fail.
        QTest::newRow("plural names no int parameter")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ],
                        "plural": "name" },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count" } ] })"}}
            << QStringList{"greeting", "plural"};
        QTest::newRow("unknown parameter type") << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "double" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count" } ] })"}}
                                                << QStringList{"greeting", "type"};
        // Keys become method names of the generated class, and "delete" is a C++ keyword.
        QTest::newRow("key is no member name")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" }, { "key": "delete" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count" } ] })"}}
            << QStringList{"delete"};
        // An unknown member must be an error. If it were ignored, a typing mistake would silently
        // switch off the number setting.
        QTest::newRow("mistyped member in the list")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count", "localNumbers": "all" } ] })"}}
            << QStringList{"files", "localNumbers"};
        // A valid code stands next to the unknown one, and the message has to name the unknown
        // one.
        QTest::newRow("numbers grouped in an unknown language")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count", "localeNumbers": ["de", "xx"] } ] })"}}
            << QStringList{"files", "localeNumbers", "xx"};
        QTest::newRow("numbers grouped in a word that is no list")
            << Files{{"messages.json", R"({ "keys": [ { "key": "title" },
                      { "key": "greeting", "params": [ { "name": "name", "type": "String" } ] },
                      { "key": "files", "params": [ { "name": "count", "type": "int" } ],
                        "plural": "count", "localeNumbers": "some" } ] })"}}
            << QStringList{"files", "localeNumbers"};
        // Adds a file and replaces none. Its content is valid JSON, so the language code in the
        // file name is the reason for the refusal.
        QTest::newRow("file of an unknown language")
            << Files{{"catalog/xx.json", "{}"}} << QStringList{"xx.json"};
        // JSON allows no comma before the closing brace.
        QTest::newRow("broken JSON") << Files{{"catalog/hu.json", R"({ "title": "Cím", })"}}
                                     << QStringList{"hu.json"};
    }
    void refusesBrokenCatalogues()
    {
        QFETCH(Files, changes);
        QFETCH(QStringList, mentions);
        // Each row starts from a fresh passing catalogue, so the row's own change is the sole
        // cause of a refusal. Assigning by key replaces a file that exists and adds one that does
        // not, such as catalog/xx.json.
        Files files = goodCatalogue();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            files[it.key()] = it.value();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run run = generate(dir, files);
        // Exactly 1 is the code of an orderly refusal. Accepting any value but 0 would also let
        // through the -1 of a crash or timeout.
        QCOMPARE(run.exitCode, 1);
        // The pieces may stand anywhere in the output and next to other errors. On failure the
        // whole error output is printed, since the missing piece alone would not explain much.
        for (const QString &m : mentions)
            QVERIFY2(run.err.contains(m), qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(m, run.err)));
        // A refused catalogue leaves nothing behind that the build could pick up.
        QCOMPARE(run.written, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_l10n_generator.moc"
