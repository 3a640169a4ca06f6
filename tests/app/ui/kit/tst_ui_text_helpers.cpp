/*
 * Checks how error codes, enum values, MIME types and document fields become the text a user
 * reads. Expected wording is mostly spelled out here, so a reworded translation fails just like a
 * wrong mapping. Table-driven cases pair a _data slot, which fills named columns row by row, with
 * a slot of the same name that QtTest runs once per row. English is looked up once and shared by
 * the cases; Persian and German are loaded where number formatting matters. Documents are built in
 * memory with just the fields a case needs, or taken by position from sampleDocuments().
 */
#include "l10n/app_localizations.h"
#include "ui/domain/text_helpers.h"

#include <QTest>

namespace {

// The returned reference stays valid for the whole run because the static inside owns the object.
const AppLocalizations &english()
{
    // Built on the first call and kept until the program ends. A plain local here would be
    // destroyed on return and leave callers with a dangling reference.
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// Without a sampleKind the document stands for one from the server; with one it claims to be a
// sample. Fields other than these three keep their defaults.
OvraDocument documentTitled(const QString &id, const QString &title,
                            std::optional<QString> sampleKind = std::nullopt)
{
    OvraDocument doc;
    doc.id = id;
    doc.title = title;
    doc.sampleKind = sampleKind;
    return doc;
}

// A null readError leaves the field at its default, which stands for a failure without a stated
// reason. That differs from storing some string, even an empty one.
OvraDocument failedWith(const char *readError)
{
    OvraDocument doc;
    doc.status = QStringLiteral("failed");
    if (readError)
        doc.readError = QString::fromLatin1(readError);
    return doc;
}

} // namespace

// QtTest finds the tests through the private slots, so a helper placed among them would be run as
// a test too. Values streamed into a row must follow its addColumn calls in order and type,
// because they are matched by position.
class TestTextHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds a code, whether the failure came up during a search, and the exact English
    // sentence. Codes that share a sentence have their own rows, so moving a single code to
    // another message shows up under that code's name.
    void errorMessages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("text");

        // These four sentences serve several codes each. Naming them once makes plain which codes
        // are meant to read the same.
        const QString unsupported = QStringLiteral(
            "Vorlind can't read this format. Supported: PDF, Word, Excel, PowerPoint, text, CSV and "
            "images (JPEG, PNG, WebP, TIFF, GIF, HEIC).");
        const QString unavailable =
            QStringLiteral("This service is temporarily unavailable. Please try again later.");
        const QString expired = QStringLiteral("Your session has expired. Please sign in again.");
        const QString generic = QStringLiteral("That did not work. Please try again.");
        // The row name is built from the code plus a suffix for searches, which keeps two rows for
        // one code apart in the output: "search_unavailable searching" and "search_unavailable".
        // The flag defaults to false, so rows that leave it out describe failures outside a
        // search.
        auto row = [](const char *code, const QString &text, bool searching = false) {
            QTest::addRow("%s%s", code, searching ? " searching" : "")
                << QString::fromLatin1(code) << searching << text;
        };
        row("connection_error", "We could not connect. Please try again.");
        row("invalid_credentials", "Email or password is incorrect.");
        row("pilot_invite_required", "You need an invitation to access the pilot.");
        row("pilot_terms_required",
            "By creating your free pilot account, you accept the pilot terms. Our privacy notice "
            "explains how we process your data. Legal pages are currently in German.");
        row("customer_terms_required", "I am at least 18 years old and agree to the Terms of Use.");
        row("registration_unavailable",
            "Registration is not available yet. You can explore the sample workspace.");
        row("file_too_large", "This file is too large. Choose a file up to 15 MB.");
        row("heif_conversion_failed",
            "This HEIC or HEIF photo could not be opened in the browser. Import a JPEG, PNG or PDF file.");
        row("heif_unsupported_here",
            "This HEIC or HEIF photo can't be converted on this device. Save it as JPEG or PNG (for "
            "example on an iPhone or Mac) and add it then.");
        // Seven ways a file can be unusable end in the same list of supported formats. A file with
        // macros is not among them: its row below expects advice on saving it differently.
        for (const char *code : {"unsupported_file", "unsupported_file_type", "empty_file", "invalid_object",
                                 "invalid_mime", "invalid_name", "invalid_size"})
            row(code, unsupported);
        row("macro_file", "For security reasons we don't accept files with macros. Save the file "
                          "without macros, for example as .xlsx or .docx, and try again.");
        row("storage_full", "The waiting queue on this device is full. Upload or remove waiting "
                            "captures to continue.");
        // A local failure says what is missing on this machine, never that a service is down.
        row("secure_store_unavailable",
            "Files can't be kept encrypted on this device because the system's key storage is not "
            "available. Start a desktop keyring that provides the Secret Service (for example GNOME "
            "Keyring or KWallet), then try again.");
        row("rate_limited", "Too many attempts. Please wait and try again.");
        row("too_many_open_uploads", "Waiting for a free slot. It continues automatically as soon "
                                     "as a document has been read.");
        row("reauth_required", "The confirmation is too old. Request a new code and enter it right away.");
        row("unauthorized", expired);
        row("account_not_found", expired);
        // The flag decides this code's text. During a search the user is asked to narrow the
        // query; outside one, the next row expects the general notice that the service is
        // unavailable.
        row("search_unavailable", "This search is too broad. Please be more specific.", true);
        row("search_unavailable", unavailable);
        for (const char *code : {"provider_unavailable", "archive_capacity", "storage_unavailable",
                                 "auth_unavailable", "account_delete_failed"})
            row(code, unavailable);
        // Searching does not change this code: it gives the same sentence as its row without the
        // flag. The narrower-query advice therefore must not be given for every failure that
        // happens during a search.
        row("provider_unavailable", unavailable, true);
        row("invalid_verification_code",
            "The code is incorrect or has expired. Check it or request a new one.");
        row("captcha_failed", "The security check failed. Please try again.");
        row("invalid_email", "Enter a valid email address.");
        row("document_not_found", "This document no longer exists.");
        row("document_not_ready", "This document is still being read. Please try again in a moment.");
        row("document_too_long", "This document is too long to explain.");
        row("document_empty", "No text was recognised in this document, so there is nothing to explain.");
        row("duplicate_request", "This explanation is already being created. Wait a moment and try again.");
        // The expected text comes from the localisation itself, so this row pins which message the
        // code selects but not its wording.
        row("invalid_provider_response", english().invalidProviderResponse());
        row("export_too_large", "Your account is too large to export in one step. Export "
                                "documents one by one or contact support.");
        row("folder_name_taken", "A folder already has this name.");
        row("folder_rule_taken", "Another folder already handles this category.");
        row("folder_limit", "You can create up to 200 folders.");
        row("folder_not_found", "This folder was removed.");
        row("conflict", "This document changed on another device. Reload before saving.");
        row("scan_unavailable", "On this device, add a file such as a PDF, Word document or photo.");
        row("too_many_pages", "That is too many pages. A document can have at most 15 pages. "
                              "Split it into several documents.");
        row("scan_failed", "The scan did not work. Please try again.");
        row("clipboard_empty",
            QStringLiteral("The clipboard has no file or image. Copy one, then tap “Paste” again."));
        row("pick_failed", "The file could not be opened. Please choose it again.");
        row("draft_unreadable", "A waiting capture on this device can no longer be read. Remove it "
                                "and add the document again.");
        row("permission_denied",
            "Allow camera access in your device settings to take a photo of a document.");
        row("photos_denied", "Allow access to your photos in your device settings to add photos.");
        row("protected_pdf",
            "This PDF is protected by a password. Save it without a password and try again.");
        row("protected_office",
            "This file is password-protected. Save it without a password and add it again.");
        row("batch_too_large", "That is too many files at once. Add the rest in a second step.");
        row("deadline_exists", "Already saved.");
        // The limit appears with English digit grouping, 2,000 rather than 2000.
        row("deadline_limit", "You have 2,000 deadlines. Delete completed ones to continue.");
        row("deadline_not_found", "This deadline no longer exists.");
        // From here on the rows cover the fallback: the generic code itself, an empty code, and
        // codes without a message of their own.
        row("generic_error", generic);
        row("", generic);
        // Codes are matched by exact case. The lower-case "unauthorized" above gives the
        // expired-session text, while this spelling falls through to the generic one.
        row("Unauthorized", generic);
        row("something_new", generic, true);
    }
    // Goes through errorMessage alone, so a row can fail either because the code selects another
    // message or because the English wording changed.
    void errorMessages()
    {
        QFETCH(QString, code);
        QFETCH(bool, searching);
        QFETCH(QString, text);
        QCOMPARE(errorMessage(english(), code, searching), text);
    }

    // Latin names inside right-to-left text keep the sentence's order and punctuation: each run
    // of left-to-right words is isolated, the separators between runs stay outside.
    void isolatedRunsInRightToLeftText_data()
    {
        // The layout direction is stored as an int in the table and cast back to
        // Qt::LayoutDirection in the test slot.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("isolated");
        // Wraps a run in U+2068 (first strong isolate) and U+2069 (pop directional isolate). Both
        // are invisible, so a failing comparison can print two strings that look alike;
        // iso(u"PDF") is five characters long, not three.
        const auto iso = [](const char16_t *run) {
            return QChar(0x2068) + QString::fromUtf16(run) + QChar(0x2069);
        };
        // Three names separated by an Arabic comma and a blank give three isolates. The commas,
        // the blanks after them and the final full stop stay outside, where they take the
        // direction of the sentence.
        QTest::newRow("list of formats") << QStringLiteral("الصيغ: PDF، Word، Excel.") << int(Qt::RightToLeft)
                                         << QStringLiteral("الصيغ: ") + iso(u"PDF") + u'،' + u' '
                                                + iso(u"Word") + u'،' + u' ' + iso(u"Excel") + u'.';
        // The blank between two Latin words belongs to the run, while the blanks towards the
        // Arabic words do not. Isolating each word separately would let the right-to-left sentence
        // show them in swapped order.
        QTest::newRow("words joined by a blank are one run")
            << QStringLiteral("برنامج Power Point الآن") << int(Qt::RightToLeft)
            << QStringLiteral("برنامج ") + iso(u"Power Point") + QStringLiteral(" الآن");
        // Digits join the run when a Latin word follows them, which keeps 15 in front of MB.
        // Compare the next row, where the same number stands before an Arabic word and gets no
        // isolate.
        QTest::newRow("a number before its unit")
            << QStringLiteral("حتى 15 MB فقط") << int(Qt::RightToLeft)
            << QStringLiteral("حتى ") + iso(u"15 MB") + QStringLiteral(" فقط");
        QTest::newRow("a number alone")
            << QStringLiteral("حتى 15 ميغابايت") << int(Qt::RightToLeft) << QStringLiteral("حتى 15 ميغابايت");
        // The brackets enclose the list as a whole, so they belong to the right-to-left text
        // around the runs. The opening one stands before the first isolate and the closing one
        // after the last.
        QTest::newRow("brackets stay outside") << QStringLiteral("(JPEG، PNG)") << int(Qt::RightToLeft)
                                               << u'(' + iso(u"JPEG") + u'،' + u' ' + iso(u"PNG") + u')';
        // The text does contain Latin runs; it is the direction argument that keeps them from
        // being wrapped.
        QTest::newRow("left to right unchanged")
            << QStringLiteral("Supported: PDF, Word") << int(Qt::LeftToRight)
            << QStringLiteral("Supported: PDF, Word");
    }

    void isolatedRunsInRightToLeftText()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(QString, isolated);
        QCOMPARE(isolatedRuns(text, Qt::LayoutDirection(direction)), isolated);
    }

    // Numbers placed into messages must use the digits and grouping of the language. The Persian
    // checks look for the number only, so the rest of the sentence can be reworded freely.
    void numbersInMessagesFollowTheLanguage()
    {
        const auto persian = lookupAppLocalizations(QStringLiteral("fa"));
        QVERIFY(errorMessage(*persian, QStringLiteral("folder_limit")).contains(u"۲۰۰"));
        QVERIFY(errorMessage(*persian, QStringLiteral("too_many_pages")).contains(u"۱۵"));

        // The third member is the page. The same match is labelled in Persian and English first
        // and is then given a larger page for German.
        DocumentSearchMatch match{SearchMatchSource::text, QStringLiteral("Miete"), 12};
        QVERIFY(searchSourceLabel(*persian, match).contains(u"۱۲"));
        QCOMPARE(searchSourceLabel(english(), match), QStringLiteral("Recognised text · page 12"));
        // Four digits are needed to see grouping at all: German writes 1.234, whereas page 12
        // would look the same with or without it.
        match.page = 1234;
        const auto german = lookupAppLocalizations(QStringLiteral("de"));
        QVERIFY(searchSourceLabel(*german, match).contains(u"1.234"));
    }

    void searchSources()
    {
        // No page is given here, so the label ends after the source name. With page 12 the same
        // source reads "Recognised text · page 12" in the test above.
        QCOMPARE(searchSourceLabel(english(), {SearchMatchSource::text, QStringLiteral("x")}),
                 QStringLiteral("Recognised text"));
        QCOMPARE(searchSourceLabel(english(), {SearchMatchSource::title, QStringLiteral("x")}),
                 QStringLiteral("Document title"));
        QCOMPARE(searchSourceLabel(english(), {SearchMatchSource::originalName, QStringLiteral("x")}),
                 QStringLiteral("Filename"));
    }

    void categories()
    {
        // Pins the number of keys separately from the number of labels. Eight keys with two
        // sharing a label would still leave seven distinct labels, so the later check alone would
        // miss an added key.
        QCOMPARE(categoryKeys().size(), 7);
        QStringList labels;
        for (const QString &key : categoryKeys())
            labels.append(categoryLabel(english(), key));
        // Drops repeated labels, so the size falls below the number of keys as soon as two keys
        // read the same.
        labels.removeDuplicates();
        QCOMPARE(labels.size(), 7); // every key has its own label
        QCOMPARE(categoryLabel(english(), QStringLiteral("housing")), QStringLiteral("Home"));
        // Keys are matched by exact case: "housing" is Home, but "Housing" counts as unknown and
        // falls back to Other, as does the null string below.
        QCOMPARE(categoryLabel(english(), QStringLiteral("Housing")), QStringLiteral("Other"));
        QCOMPARE(categoryLabel(english(), QString()), QStringLiteral("Other"));
    }

    // Each row carries two expectations: the title from documentTitle, and the form from
    // displayTitle, in which the blank before a middle dot becomes a no-break space (U+00A0). A
    // line can then not wrap so that it starts with the dot.
    void titles_data()
    {
        QTest::addColumn<OvraDocument>("document");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("display");

        // The rows pick samples by position: 0 city, 1 energy, 2 insurance, 3 work. Reordering
        // sampleDocuments() breaks these rows, and also shownSampleText, which reads position 3.
        const QList<OvraDocument> samples = sampleDocuments();
        QTest::newRow("sample city") << samples.at(0) << "Letter from the city council"
                                     << "Letter from the city council";
        QTest::newRow("sample energy") << samples.at(1) << "Payment reminder · electricity"
                                       << QStringLiteral("Payment reminder\u00A0· electricity");
        QTest::newRow("sample insurance")
            << samples.at(2) << "Home insurance · 2026" << QStringLiteral("Home insurance\u00A0· 2026");
        QTest::newRow("sample work") << samples.at(3) << "Employment contract"
                                     << "Employment contract";
        // A new title on a sample wins over the localised one: the same document reads "Payment
        // reminder · electricity" until it is renamed.
        QTest::newRow("renamed sample")
            << samples.at(1).copyWith({.title = QStringLiteral("Strom · Mahnung")}) << "Strom · Mahnung"
            << QStringLiteral("Strom\u00A0· Mahnung");
        // Without a sampleKind the title is shown as stored, even though it is the German for what
        // the work sample shows as "Employment contract". A user's own document must not have its
        // title translated.
        QTest::newRow("server document with a sample title")
            << documentTitled(QStringLiteral("d1"), QStringLiteral("Arbeitsvertrag")) << "Arbeitsvertrag"
            << "Arbeitsvertrag";
        // Neither an id that looks like a sample's nor the mere presence of a kind is enough: with
        // a kind that is not recognised, the stored title stays.
        QTest::newRow("sample id with an unknown kind")
            << documentTitled(QStringLiteral("sample-work"), QStringLiteral("Arbeitsvertrag"),
                              QStringLiteral("payslip"))
            << "Arbeitsvertrag"
            << "Arbeitsvertrag";
        QTest::newRow("two separators")
            << documentTitled(QStringLiteral("d2"), QStringLiteral("Miete · 2026 · Januar"))
            << "Miete · 2026 · Januar" << QStringLiteral("Miete\u00A0· 2026\u00A0· Januar");
        // Only an existing blank is replaced; none is inserted. The first dot follows A directly
        // and stays as it is, while the blank before the second dot changes even though no blank
        // follows that dot.
        QTest::newRow("dot without blank before")
            << documentTitled(QStringLiteral("d3"), QStringLiteral("A·B ·C")) << "A·B ·C"
            << QStringLiteral("A·B\u00A0·C");
        QTest::newRow("empty title") << documentTitled(QStringLiteral("d4"), QString()) << ""
                                     << "";
    }
    void titles()
    {
        QFETCH(OvraDocument, document);
        QFETCH(QString, title);
        QFETCH(QString, display);
        QCOMPARE(documentTitle(english(), document), title);
        QCOMPARE(displayTitle(english(), document), display);
    }

    // A sample's text can open with a marker line, which is left out when the text is shown. The
    // rows fix how much goes with it: the whole first line and at most one blank line after it.
    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("shown");
        // The same opening line in a document without a sampleKind is the user's own content and
        // must stay.
        QTest::newRow("server document keeps the marker")
            << "ERFUNDENES BEISPIEL\n\nText" << false << "ERFUNDENES BEISPIEL\n\nText";
        // The marker line goes as a whole, including what follows the marker words. The later
        // blank line between Stadt and Gruß stays, so paragraphs survive.
        QTest::newRow("marker and blank line go")
            << "ERFUNDENES BEISPIEL — X\n\nStadt\n\nGruß" << true << "Stadt\n\nGruß";
        // A line holding nothing but spaces counts as blank and goes too.
        QTest::newRow("blank line of spaces goes") << "ERFUNDENES BEISPIEL\n   \nStadt" << true << "Stadt";
        // With no blank line straight after the marker, just the marker line goes. The blank line
        // further down must not be taken in its place.
        QTest::newRow("no blank line after marker")
            << "ERFUNDENES BEISPIEL\nStadt\n\nGruß" << true << "Stadt\n\nGruß";
        QTest::newRow("marker only") << "ERFUNDENES BEISPIEL" << true << "";
        // The marker counts on the first line only; further down it is ordinary text.
        QTest::newRow("marker not first")
            << "Stadt\nERFUNDENES BEISPIEL" << true << "Stadt\nERFUNDENES BEISPIEL";
        QTest::newRow("empty") << "" << true << "";
    }
    void shownText()
    {
        QFETCH(QString, text);
        QFETCH(bool, sample);
        QFETCH(QString, shown);
        OvraDocument doc;
        doc.text = text;
        // Setting a kind is what makes the document a sample here; otherwise the field stays
        // unset, as in a server document.
        if (sample)
            doc.sampleKind = QStringLiteral("work");
        QCOMPARE(shownDocumentText(doc), shown);
    }

    void shownSampleText()
    {
        // Runs the rule on a real sample instead of a made-up text. The result stays German
        // although the title of this sample is localised, since shownDocumentText takes no
        // localisation.
        QCOMPARE(shownDocumentText(sampleDocuments().at(3)),
                 QStringLiteral("Beispielunternehmen\nVertragsunterlagen\n\nDiese Datei enthält keine "
                                "echten Vertragsdaten. Sie dient ausschließlich zur Demonstration der "
                                "Kategorie Arbeit."));
    }

    // One failed document is described in two places, and the columns hold the text of each:
    // listText from readFailedText, cardText from unreadableBodyText. Known reasons may share a
    // sentence, while the fallback differs between the two.
    void readFailures_data()
    {
        QTest::addColumn<QString>("readError"); // "-": none
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QString>("cardText");
        const QString macros = QStringLiteral(
            "For security reasons we don't accept files with macros. Save the file without macros, "
            "for example as .xlsx or .docx, and try again.");
        const QString protectedFile =
            QStringLiteral("This file is password-protected. Save it without a password and add it again.");
        const QString convert =
            QStringLiteral("We couldn't convert this file. Save it as a PDF and try again.");
        const QString failed =
            QStringLiteral("This document could not be read. You can delete it and add it again.");
        const QString unreadable = QStringLiteral("Please try again. For a photo, good light helps. "
                                                  "Lay the document flat and capture all of it.");
        QTest::newRow("macros") << "macros" << macros << macros;
        // As a read error this code gives the general text for protected files. The same string
        // passed to errorMessage gives the sentence that speaks of a PDF, so the two mappings are
        // separate.
        QTest::newRow("protected") << "protected_pdf" << protectedFile << protectedFile;
        // The list text tells the user to delete the document and add its parts again; the card
        // uses the same sentence as the too_many_pages error.
        QTest::newRow("pages")
            << "pages"
            << "This PDF has more than 15 pages and could not be read. Delete it, split it into "
               "several documents and add them one by one."
            << "That is too many pages. A document can have at most 15 pages. Split it into several "
               "documents.";
        QTest::newRow("convert") << "convert" << convert << convert;
        // A reason without a text of its own is treated like a missing one, so both rows expect
        // the same pair of fallbacks.
        QTest::newRow("unknown") << "ocr_timeout" << failed << unreadable;
        QTest::newRow("none") << "-" << failed << unreadable;
    }
    void readFailures()
    {
        QFETCH(QString, readError);
        QFETCH(QString, listText);
        QFETCH(QString, cardText);
        OvraDocument doc = failedWith(nullptr);
        // The dash leaves readError unset, so the "none" row tests a missing reason rather than an
        // empty or unknown one.
        if (readError != u"-")
            doc.readError = readError;
        QCOMPARE(readFailedText(english(), doc), listText);
        QCOMPARE(unreadableBodyText(english(), doc), cardText);
    }

    // An empty label means the type has no name to show, as for a zip archive or an empty type.
    // Callers have to cope with an empty string.
    void originalKinds_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain text") << "text/plain"
                                    << "Text file";
        QTest::newRow("markdown") << "text/markdown"
                                  << "Text file (Markdown)";
        QTest::newRow("webp") << "image/webp"
                              << "Image (WebP)";
        QTest::newRow("tiff") << "image/tiff"
                              << "Image (TIFF)";
        QTest::newRow("pdf") << "application/pdf"
                             << "PDF";
        QTest::newRow("jpeg") << "image/jpeg"
                              << "JPG";
        QTest::newRow("png") << "image/png"
                             << "PNG";
        // Office types are labelled by program name, here for the newer XML format and in the next
        // row for the older binary one.
        QTest::newRow("word") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << "Word";
        QTest::newRow("legacy excel") << "application/vnd.ms-excel"
                                      << "Excel";
        QTest::newRow("csv") << "text/csv"
                             << "CSV";
        QTest::newRow("opendocument slides") << "application/vnd.oasis.opendocument.presentation"
                                             << "OpenDocument";
        QTest::newRow("unknown") << "application/zip"
                                 << "";
        // The comparison respects case: application/pdf gives PDF, but this spelling gives no
        // label.
        QTest::newRow("other case") << "Application/PDF"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void originalKinds()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, label);
        QCOMPARE(originalKindLabel(english(), mimeType), label);
    }

    void deadlineSources()
    {
        QCOMPARE(deadlineSourceLabel(english(), DeadlineSource::suggestion),
                 QStringLiteral("Suggested from the document"));
        QCOMPARE(deadlineSourceLabel(english(), DeadlineSource::explanation),
                 QStringLiteral("From the explanation"));
        QCOMPARE(deadlineSourceLabel(english(), DeadlineSource::manual), QStringLiteral("Added by hand"));
    }
};

// Runs under a QCoreApplication, so the tests need no display. A test that creates widgets cannot
// be added here without switching to QTEST_MAIN.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_ui_text_helpers.moc"
