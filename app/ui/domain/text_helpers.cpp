/*
 * Maps codes, keys and records to localized text, taking the language from the AppLocalizations
 * passed to each call. Error codes go through a table of functions and then through direction
 * handling, while the other lookups compare keys directly and end in a fallback. The static tables
 * are built on first use and hold no translated text, so a change of language needs no rebuild.
 * Sample documents get special treatment as long as their stored data still matches the built-in
 * data.
 */
#include "ui/domain/text_helpers.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "l10n/number_format.h"
#include "models/file_formats.h"
#include "models/upload_limits.h"

#include <QHash>

namespace {

// Limits the messages name; they match the server's and the capture's limits.
constexpr int maxFolders = 200;
// Follows the upload limit by itself, while the folder limit above is a literal that has to be
// changed by hand.
constexpr int maxPages = upload_limits::maxPdfPages;

using Text = QString (*)(const AppLocalizations &);

// Maps a code to a function rather than to a sentence, so the text is fetched in the language of
// the call. The lambdas capture nothing, which is what lets them convert to the plain function
// pointer type.
const QHash<QString, Text> &errorTexts()
{
    static const QHash<QString, Text> table = [] {
        QHash<QString, Text> t;
        // Files several codes under one sentence. insert replaces an existing entry, so a code
        // listed twice would keep the later sentence.
        auto add = [&t](std::initializer_list<const char *> codes, Text text) {
            for (const char *code : codes)
                t.insert(QString::fromLatin1(code), text);
        };
        using L = const AppLocalizations &;
        add({"connection_error"}, [](L l) { return l.connectionError(); });
        add({"invalid_credentials"}, [](L l) { return l.invalidCredentials(); });
        add({"pilot_invite_required"}, [](L l) { return l.pilotInviteRequired(); });
        add({"pilot_terms_required"}, [](L l) { return l.pilotRegistrationNotice(); });
        add({"customer_terms_required"}, [](L l) { return l.acceptCustomerTerms(); });
        add({"registration_unavailable"}, [](L l) { return l.registrationUnavailable(); });
        add({"file_too_large"}, [](L l) { return l.fileTooLarge(); });
        add({"heif_conversion_failed"}, [](L l) { return l.heifConversionFailed(); });
        add({"heif_unsupported_here"}, [](L l) { return l.heifUnsupportedHere(); });
        add({"unsupported_file", "unsupported_file_type", "empty_file", "invalid_object", "invalid_mime",
             "invalid_name", "invalid_size"},
            [](L l) { return l.unsupportedFile(); });
        add({"macro_file"}, [](L l) { return l.macroFileRejected(); });
        add({"storage_full"}, [](L l) { return l.draftQueueFull(); });
        // A local failure, told as one: without a keyring no file can be kept encrypted.
        add({"secure_store_unavailable"}, [](L l) { return l.secureStoreUnavailable(); });
        add({"rate_limited"}, [](L l) { return l.rateLimited(); });
        add({"too_many_open_uploads"}, [](L l) { return l.uploadWaitingForSlots(); });
        add({"reauth_required"}, [](L l) { return l.reauthRequired(); });
        add({"unauthorized", "account_not_found"}, [](L l) { return l.sessionExpired(); });
        // The failing service makes no difference to the user here; errorMessage makes one
        // exception for search_unavailable during a search.
        add({"provider_unavailable", "archive_capacity", "storage_unavailable", "auth_unavailable",
             "account_delete_failed", "search_unavailable"},
            [](L l) { return l.serviceUnavailable(); });
        add({"invalid_verification_code"}, [](L l) { return l.authInvalidCode(); });
        add({"captcha_failed"}, [](L l) { return l.authCheckFailed(); });
        add({"invalid_email"}, [](L l) { return l.invalidEmail(); });
        add({"document_not_found"}, [](L l) { return l.documentNotFound(); });
        add({"document_not_ready"}, [](L l) { return l.documentNotReady(); });
        add({"document_too_long"}, [](L l) { return l.documentTooLong(); });
        add({"document_empty"}, [](L l) { return l.documentEmpty(); });
        add({"duplicate_request"}, [](L l) { return l.duplicateRequest(); });
        add({"invalid_provider_response"}, [](L l) { return l.invalidProviderResponse(); });
        add({"export_too_large"}, [](L l) { return l.exportTooLarge(); });
        add({"folder_name_taken"}, [](L l) { return l.folderNameTaken(); });
        add({"folder_rule_taken"}, [](L l) { return l.folderRuleTaken(); });
        // The number is filled in when the sentence is requested, before errorMessage applies the
        // direction handling.
        add({"folder_limit"}, [](L l) { return l.folderLimit(maxFolders); });
        add({"folder_not_found"}, [](L l) { return l.folderNotFound(); });
        add({"conflict"}, [](L l) { return l.versionConflict(); });
        add({"scan_unavailable"}, [](L l) { return l.scanUnavailable(); });
        add({"too_many_pages"}, [](L l) { return l.tooManyPages(maxPages); });
        add({"scan_failed"}, [](L l) { return l.scanFailed(); });
        add({"clipboard_empty"}, [](L l) { return l.pasteNothingFound(); });
        add({"pick_failed"}, [](L l) { return l.pickFailed(); });
        add({"draft_unreadable"}, [](L l) { return l.draftUnreadable(); });
        add({"permission_denied"}, [](L l) { return l.cameraPermission(); });
        add({"photos_denied"}, [](L l) { return l.photosPermission(); });
        add({"protected_pdf"}, [](L l) { return l.protectedPdf(); });
        add({"protected_office"}, [](L l) { return l.documentFailedProtected(); });
        add({"batch_too_large"}, [](L l) { return l.batchTooLarge(); });
        add({"deadline_exists"}, [](L l) { return l.deadlineAlreadySaved(); });
        add({"deadline_limit"}, [](L l) { return l.deadlineLimitReached(); });
        add({"deadline_not_found"}, [](L l) { return l.deadlineGone(); });
        return t;
    }();
    return table;
}

// Identifier of each built-in sample document to its built-in title.
const QHash<QString, QString> &sampleTitles()
{
    // Keeps the titles as they were at the first call; documentTitle compares against them to
    // notice a renamed sample.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const OvraDocument &doc : sampleDocuments())
            t.insert(doc.id, doc.title);
        return t;
    }();
    return table;
}

} // namespace

const QStringList &categoryKeys()
{
    // Each key except "other" has its own branch in categoryLabel. A key added here without a
    // branch there would be shown as the "other" category.
    static const QStringList keys{QStringLiteral("housing"),   QStringLiteral("finance"),
                                  QStringLiteral("insurance"), QStringLiteral("health"),
                                  QStringLiteral("work"),      QStringLiteral("authorities"),
                                  QStringLiteral("other")};
    return keys;
}

// Scans from left to right, copying other characters one by one and taking each left-to-right run
// as a whole. Call it once per text: a second pass would put another pair of marks inside the
// first.
QString isolatedRuns(const QString &text, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return text;
    // Tests the Unicode direction class, so accented Latin, Greek or Cyrillic letters count as
    // well as ASCII ones.
    const auto strongLeft = [](QChar c) { return c.direction() == QChar::DirL; };
    const auto digit = [](QChar c) { return c.direction() == QChar::DirEN; };
    // Inside a run: ASCII spaces and marks between its words ("Power Point", "A-4", "1.5 MB").
    const auto joins = [](QChar c) { return c.unicode() < 0x80 && !c.isLetterOrNumber(); };
    QString out;
    // Each wrapped run adds two marks, so the spare 8 covers four runs; more runs merely make the
    // string grow.
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!strongLeft(text[i]) && !digit(text[i])) {
            out += text[i++];
            continue;
        }
        // The run: up to its last left-to-right letter or digit before anything else.
        qsizetype end = i;
        bool hasLetter = false;
        // j looks ahead across joining marks, but end moves only on a letter or digit, so trailing
        // marks stay outside the run. In "PDF, " followed by Hebrew, end stops at 3 and the comma
        // and space are copied outside the isolate. In "1.5 MB" the run starts at the digit and
        // reaches the B, so all six characters are wrapped together.
        for (qsizetype j = i; j < text.size(); ++j) {
            const QChar c = text[j];
            if (strongLeft(c) || digit(c)) {
                hasLetter = hasLetter || strongLeft(c);
                end = j + 1;
            } else if (!joins(c)) {
                break;
            }
        }
        if (hasLetter) {
            // U+2068 opens an isolate that takes its direction from its first strong letter, and
            // U+2069 closes it. The two must stay paired, or the rest of the paragraph falls
            // inside the isolate. A run of digits alone, such as "200", gets no marks.
            out += QChar(0x2068) + text.mid(i, end - i) + QChar(0x2069);
        } else {
            out += text.mid(i, end - i);
        }
        // end is at least i + 1, because the character at i is itself a letter or digit, so the
        // loop moves forward.
        i = end;
    }
    return out;
}

QString errorMessage(const AppLocalizations &l, const QString &code, bool searching)
{
    // Every return passes through this, so a sentence with a Latin word or a file type in it reads
    // correctly in a right-to-left language too.
    const auto inDirection = [&l](const QString &text) {
        return isolatedRuns(text, layoutDirectionFor(l.localeName()));
    };
    // Has to come before the table, which maps the same code to the general service message.
    if (searching && code == u"search_unavailable")
        return inDirection(l.searchTooBroad());
    // value() gives a null pointer for a code not in the table, and an empty code normally takes
    // that way too; the condition then fails and the generic sentence follows.
    if (const Text text = errorTexts().value(code))
        return inDirection(text(l));
    return inDirection(l.genericError());
}

QString categoryLabel(const AppLocalizations &l, const QString &key)
{
    if (key == u"housing")
        return l.categoryHousing();
    if (key == u"finance")
        return l.categoryFinance();
    if (key == u"insurance")
        return l.categoryInsurance();
    if (key == u"health")
        return l.categoryHealth();
    if (key == u"work")
        return l.categoryWork();
    if (key == u"authorities")
        return l.categoryAuthorities();
    // Serves both the key "other" and any key not matched above.
    return l.categoryOther();
}

QString documentTitle(const AppLocalizations &l, const OvraDocument &document)
{
    const auto sample = sampleTitles().constFind(document.id);
    // The stored title wins unless the id is a built-in one, the title is still the built-in title
    // and a kind is set. The end check must come first, since the iterator is dereferenced right
    // after it. A renamed sample therefore keeps the user's name in every language.
    if (sample == sampleTitles().constEnd() || *sample != document.title || !document.sampleKind)
        return document.title;
    const QString &kind = *document.sampleKind;
    if (kind == u"authority")
        return l.sampleAuthorityTitle();
    if (kind == u"invoice")
        return l.sampleInvoiceTitle();
    if (kind == u"insurance")
        return l.sampleInsuranceTitle();
    if (kind == u"work")
        return l.sampleWorkTitle();
    return document.title;
}

QString displayTitle(const AppLocalizations &l, const OvraDocument &document)
{
    QString title = documentTitle(l, document);
    // Swaps one space for U+00A0 and leaves the space after the dot alone, so a line can still
    // break there.
    title.replace(QStringLiteral(" \u00B7"), QStringLiteral("\u00A0\u00B7"));
    return title;
}

QString shownDocumentText(const OvraDocument &document)
{
    if (!document.sampleKind)
        return document.text;
    // Splitting an empty text still gives one empty element, so first() below has something to
    // read.
    QStringList lines = document.text.split(QLatin1Char('\n'));
    // A sample whose first line is not the marker is returned whole, with no line removed.
    if (!lines.first().startsWith(QStringLiteral("ERFUNDENES BEISPIEL")))
        return document.text;
    lines.removeFirst();
    // At most one blank line goes, and one holding only spaces counts as blank: the marker, an
    // empty line and "Hallo" become "Hallo". The emptiness check covers a text made of the marker
    // alone.
    if (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString searchSourceLabel(const AppLocalizations &l, const DocumentSearchMatch &match)
{
    switch (match.source) {
    case SearchMatchSource::originalName:
        return l.searchSourceFilename();
    case SearchMatchSource::title:
        return l.searchSourceTitle();
    case SearchMatchSource::text:
        // Only a text match can name a page, written in the locale's number format; without a page
        // the plain label is used.
        if (match.page)
            return l.searchTextPage(formatDecimal(l.localeName(), *match.page));
        return l.recognizedText();
    }
    return l.recognizedText();
}

QString readFailedText(const AppLocalizations &l, const OvraDocument &document)
{
    // A missing error becomes an empty string, which matches no branch and ends in the general
    // sentence.
    const QString error = document.readError.value_or(QString());
    if (error == u"macros")
        return l.macroFileRejected();
    if (error == u"protected_pdf")
        return l.documentFailedProtected();
    if (error == u"pages")
        return l.documentReadFailedPages(maxPages);
    if (error == u"convert")
        return l.documentFailedConvert();
    return l.documentReadFailed();
}

QString unreadableBodyText(const AppLocalizations &l, const OvraDocument &document)
{
    // Knows the same codes as readFailedText; the two differ only in the sentence for "pages" and
    // in the fallback, so a new code needs a branch in both.
    const QString error = document.readError.value_or(QString());
    if (error == u"protected_pdf")
        return l.documentFailedProtected();
    if (error == u"macros")
        return l.macroFileRejected();
    if (error == u"pages")
        return l.tooManyPages(maxPages);
    if (error == u"convert")
        return l.documentFailedConvert();
    return l.unreadableBody();
}

QString originalKindLabel(const AppLocalizations &l, const QString &mimeType)
{
    const std::optional<FileFormat> format = FileFormats::byMime(mimeType);
    if (!format)
        return QString();
    const std::optional<QString> &label = format->label();
    const QString upperExtension = format->extension().toUpper();
    switch (format->family()) {
    case FileFamily::text:
        // Text works without a label, but an image always gets parentheses: with no label, an
        // extension "png" would give "(PNG)" after the image word. Other families show the label
        // or extension alone.
        return label ? l.fileKindText() + QStringLiteral(" (") + *label + QLatin1Char(')') : l.fileKindText();
    case FileFamily::image:
        return l.fileKindImage() + QStringLiteral(" (") + label.value_or(upperExtension) + QLatin1Char(')');
    default:
        return label.value_or(upperExtension);
    }
}

QString deadlineSourceLabel(const AppLocalizations &l, DeadlineSource source)
{
    switch (source) {
    case DeadlineSource::suggestion:
        return l.deadlineSourceSuggestion();
    case DeadlineSource::explanation:
        return l.deadlineSourceExplanation();
    case DeadlineSource::manual:
        return l.deadlineSourceManual();
    }
    // A value outside the enumerators is treated as entered by hand.
    return l.deadlineSourceManual();
}
