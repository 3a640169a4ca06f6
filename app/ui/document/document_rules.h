#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "models/folder.h"
#include "ui/document_kit/document_actions.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class AppLocalizations;

// The rules of the document screen that need no window: what it shows, which entries, tools
// and notices it offers, the labels of its information sheet and the keys of its explanations.

// ---- what the screen shows

enum class DocumentView { sharedStatus, gone, document };
enum class ReaderAreaView { error, skeleton, reader, sample };

struct DocumentViewFacts
{
    bool shared = false;
    bool sample = false;
    bool processing = false;
    bool loading = false;
    bool loadedOnce = false;
    bool fresh = false;
    bool accessLost = false;
    std::optional<QString> error;
};

// No load runs, the document is not shared, and the last load found it gone.
bool documentIsGone(const DocumentViewFacts &facts);
DocumentView documentView(const DocumentViewFacts &facts);
ReaderAreaView readerAreaView(const DocumentViewFacts &facts);

// A result is used only while the screen is shown and the backend session is the one the
// work started in.
bool sessionHolds(bool mounted, const std::optional<QString> &started, const std::optional<QString> &now);

// The library's status of the shown document when it asks for a reload: it differs from the
// shown document's and from the one that caused the last reload; none while a load runs.
std::optional<QString> statusToReload(const QList<OvraDocument> &listed, const OvraDocument &shown,
                                      const std::optional<QString> &lastListStatus, bool loading);

// Whether the search match the screen was opened with still applies to the shown document.
bool matchStillShown(const std::optional<DocumentSearchMatch> &match, const OvraDocument &opened,
                     const OvraDocument &shown);

// The reader's page count (at least 1, and 1 without page previews) and its first page.
int readerPageCount(const OvraDocument &document, bool pagePreviews);
int readerInitialPage(const std::optional<DocumentSearchMatch> &match, bool pagePreviews, int pageCount);

// ---- top bar, toolbar and notices

// The top bar's menu entries in their order: move, saveCopy, print, edit, remove.
QList<DocumentAction> documentMenuItems(const OvraDocument &document, bool demo, bool printable);

// The deadlines of the document the screen counts: undone, in the store's order; none unless
// deadlines are on for it and it is neither being read nor failed.
QList<Deadline> dueDeadlinesOf(const QList<Deadline> &ofDocument, bool deadlinesOn,
                               const OvraDocument &document);
bool anyOverdue(const QList<Deadline> &due, const QDateTime &now);

struct DocumentToolFacts
{
    bool shared = false;
    bool processing = false;
    bool failed = false;
    bool loading = false;
    bool deadlinesOn = false; // saved deadlines are available for this document
    QList<Deadline> due;
    bool explainEnabled = false;
    bool explaining = false;
    bool explanationShown = false;
    bool sharing = false;
    bool deleting = false;
};

// A tool runs its command: deadlines, info, explain, share or remove.
struct DocumentToolSpec
{
    DocumentAction kind = DocumentAction::info;
    QString id;
    QString label;
    QString semanticLabel;
    bool enabled = true;
    std::optional<QColor> badge;
    bool busy = false; // a progress ring instead of the icon
};

QList<DocumentToolSpec> documentTools(const AppLocalizations &l, const DocumentToolFacts &facts,
                                      const QDateTime &now);

enum class DocumentNoticeTone { calm, warning, danger };
enum class DocumentNoticeIcon { busy, error, event, copy, clip, info, search, people };
enum class DocumentNoticeTap { none, info, deadlines };

struct DocumentNoticeSpec
{
    QString key;
    QString text;
    DocumentNoticeTone tone = DocumentNoticeTone::calm;
    DocumentNoticeIcon icon = DocumentNoticeIcon::info;
    DocumentNoticeTap tap = DocumentNoticeTap::none;
    bool operator==(const DocumentNoticeSpec &) const = default;
};

struct DocumentNoticeFacts
{
    OvraDocument document;
    bool loading = false;
    bool hasPair = false;
    std::optional<DocumentSearchMatch> match; // only when it is still shown
    QList<Deadline> due;
    QString language = QStringLiteral("en");
};

// Whole calendar days from today to the day (negative once it has passed).
qint64 calendarDaysUntil(QDate day, const QDateTime &now);
// The notice about the nearest due deadline, when it is at most 7 days away or overdue.
std::optional<DocumentNoticeSpec> deadlineNotice(const AppLocalizations &l, const QList<Deadline> &due,
                                                 const QDateTime &now, const QString &language);
// Every notice that applies, in their fixed order (before cutting).
QList<DocumentNoticeSpec> documentNoticeCandidates(const AppLocalizations &l,
                                                   const DocumentNoticeFacts &facts, const QDateTime &now);
// The first two, or only the first when the text scale is above 1.6.
QList<DocumentNoticeSpec> cutNotices(QList<DocumentNoticeSpec> candidates, double textScale);

// ---- label scale, skeleton, sample sheet

// Width of a word laid out on one line at a text-scale factor.
using WordWidth = std::function<double(const QString &word, double factor)>;

// The one text-scale factor the toolbar's labels share so that every label (or, for a label in
// wrapping, every word of it) fits its slot: none without labels or a usable width.
std::optional<double> sharedLabelScale(const QStringList &labels, const QSet<QString> &wrapping,
                                       double startFactor, double width, const WordWidth &measure);

// The white page of the placeholder while loading: the width less 16, at most 760, at least 1,
// and 1.4142 times as high.
QSizeF skeletonPageSize(double availableWidth);
// Inner space of the sample sheet's card for a screen width.
int sampleSheetPadding(double screenWidth);

// The factor that makes the widest piece of a title fit the width; none when it fits already.
std::optional<double> titleFitFactor(double widest, double width, double currentFactor);

// ---- information sheet

// "999 B", "1.5 KB", "117.7 MB", in the language's number format.
QString documentSizeLabel(const AppLocalizations &l, qint64 bytes);
// The folder row's value; none when the row is not shown.
std::optional<QString> documentFolderName(const AppLocalizations &l, const OvraDocument &document, bool demo,
                                          const std::optional<QList<DocumentFolder>> &folders);
// The title to write from the edit sheet: the stored title when the shown one was not changed.
QString titleToWrite(const AppLocalizations &l, const OvraDocument &document, const QString &entered);

// ---- explanations

// "id|version|language": the scope an explanation is shown for.
QString explanationScope(const OvraDocument &document, const QString &language);
// "id-version-language": the part of an attempt key that names the request.
QString explanationRequestScope(const OvraDocument &document, const QString &language);
// The request scope, "-" and the 16 random bytes in lower-case hexadecimal.
QString makeAttemptKey(const QString &requestScope, const QByteArray &random16);
// A fresh key from the platform's secure random generator.
QString newAttemptKey(const QString &requestScope);

// Whether a failed request keeps its attempt key for the next start.
bool keepsAttemptKey(const QString &code, int status, bool codeBackend);
// Whether a "duplicate_request" is asked again once with a fresh key.
bool retriesWithFreshKey(const QString &code, bool codeBackend, bool reusedKey);

struct ExplanationSlots
{
    std::optional<nlohmann::json> received;
    std::optional<QString> receivedScope;
    std::optional<nlohmann::json> stored;
    std::optional<QString> storedScope;
};
// The received explanation for the scope in force, else the stored one, else none.
std::optional<nlohmann::json> shownExplanation(const ExplanationSlots &held, const QString &scopeNow);
