#pragma once

#include "app_controller.h"
#include "models/deadline.h"
#include "services/capture/capture_service.h"
#include "ui/deadlines/deadline_labels.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class AppLocalizations;

// What an overview tile stands for, in this order.
enum class AreaKind { all, category, folders };

// One tile of the overview row.
struct AreaTile
{
    AreaKind kind = AreaKind::all;
    std::optional<QString> category;
    std::optional<qint64> count;
    bool selected = false;
    std::optional<QString> folderName;

    // For logs: "AreaTile(category, finance, 5, gewählt, null)".
    QString toString() const;
    bool operator==(const AreaTile &) const = default;
};

// The overview tiles for the list's filters and counts. folderName set means a folder filter is on.
QList<AreaTile> areaTiles(const std::optional<QString> &category, const QMap<QString, qint64> &counts,
                          const std::optional<QString> &folderName, bool showFolders, CountStatus status,
                          std::optional<qint64> total);

// The next-deadline line: hidden unless deadlines are active, the library holds documents and the
// deadlines are loaded; else the first overdue deadline, else the first open one still to come.
DeadlineLine deadlineLine(const QList<Deadline> &deadlines, bool hasDocuments, DeadlineLoad load, bool active,
                          const QDateTime &now);

// The number on the deadlines tab: the count below 100, "99+" from 100; empty below 1. In the
// language's digits.
QString badgeText(qint64 count, const QString &lang = QStringLiteral("en"));

// The navigation frame puts the tabs in a side rail from this width on, else in a bottom bar.
inline constexpr int sideRailMinWidth = 1000;
// The side rail's width.
inline constexpr int sideRailWidth = 208;
inline bool usesSideRail(int width)
{
    return width >= sideRailMinWidth;
}

// The bottom tab bar's label follows the user's text scale up to this factor.
inline constexpr double tabLabelMaxScale = 1.5;
// The scale the tab label is drawn at.
double tabLabelScale(double textScale);
// The bottom tab bar's height: 64 plus what the scaled label adds to one line of it.
int notchedTabBarHeight(double textScale);

// The page limit of a scanned document.
inline constexpr int scanPageLimit = 15;

// What a batch of files came to.
struct BatchTally
{
    int sources = 0;
    int rejectedGiven = 0; // refused before the batch
    int uploaded = 0;
    int queued = 0;
    CaptureRejections failures; // the given refusals first
    int scanDropped = 0;
};

// How the screen reports one batch.
struct BatchOutcome
{
    enum class Kind { report, failure, message, silent };
    Kind kind = Kind::silent;
    QString text; // message: the sentence; failure: the error sentence
    QString failureCode; // failure: the code
    int imported = 0; // report
    int total = 0; // report
    CaptureRejections failed; // report
    std::optional<QString> note; // report: the queued note
    std::optional<QString> pagesNote; // shown as a notice after the report or message
    bool clearsFilters = false; // at least one file was uploaded: the search and filters reset
};

BatchOutcome batchOutcome(const AppLocalizations &l, const BatchTally &tally, bool waitingForSlots,
                          bool deadlinesActive);

// The sample workspace's list: the documents of the category filter whose title, shown text and
// category name hold the search text (case-insensitive; an empty text matches all).
QList<OvraDocument> filterSampleDocuments(const AppLocalizations &l, const QList<OvraDocument> &documents,
                                          const std::optional<QString> &category, const QString &searchText);
// Whether that list holds the document.
bool sampleDocumentListed(const AppLocalizations &l, const OvraDocument &document,
                          const std::optional<QString> &category, const QString &searchText);

// The stand-in record of a document that is not in the loaded page (a deadline or reminder names
// it): status "inbox", created now, one page, needsReview.
OvraDocument placeholderDocument(const QString &id, const QString &title, const QString &category,
                                 const QDateTime &now);
