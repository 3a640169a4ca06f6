#pragma once

#include "models/deadline.h"
#include "models/document.h"

#include <QString>
#include <QStringList>

class AppLocalizations;

// Pure functions that turn codes and records into visible text. They never fail: an input
// outside their tables gives a fallback text.

// The seven category keys, in their order.
const QStringList &categoryKeys();

// Text of a right-to-left language with every run of left-to-right words (with the digits and
// ASCII marks inside or before it) wrapped in isolate marks, so that a list such as "PDF، Word"
// keeps the language's order and its punctuation; left-to-right text comes back unchanged.
QString isolatedRuns(const QString &text, Qt::LayoutDirection direction);

// The sentence for an error code of ApiFailure, CaptureException or DraftStoreException; any
// unknown code gives genericError. searching: the failure came from a search.
QString errorMessage(const AppLocalizations &l, const QString &code, bool searching = false);

QString categoryLabel(const AppLocalizations &l, const QString &key);

// The stored title; an unchanged sample document shows its kind's title in the language.
QString documentTitle(const AppLocalizations &l, const OvraDocument &document);
// documentTitle with a no-break space before every " ·", so a line never breaks before the dot.
QString displayTitle(const AppLocalizations &l, const OvraDocument &document);
// The recognised text; for a sample document without its "ERFUNDENES BEISPIEL" line and the
// blank line after it.
QString shownDocumentText(const OvraDocument &document);

QString searchSourceLabel(const AppLocalizations &l, const DocumentSearchMatch &match);
// Why the document could not be read (list rows, information sheet).
QString readFailedText(const AppLocalizations &l, const OvraDocument &document);
// The body of the card for an unreadable document.
QString unreadableBodyText(const AppLocalizations &l, const OvraDocument &document);
// A short name of the original file's kind ("Word", "Image (WebP)"); empty for an unknown or
// empty MIME type.
QString originalKindLabel(const AppLocalizations &l, const QString &mimeType);

QString deadlineSourceLabel(const AppLocalizations &l, DeadlineSource source);
