// Gallery states of the deadline screens on their own: the overview and a document's deadlines
// with its suggestion cards. The sheets open over the document screen (states_document.cpp).
#include "gallery.h"

#include "app/ui/deadlines/deadline_screen_fixture.h"
#include "ui/deadlines/deadline_overview.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/kit/message_host.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A fixed day instead of the system clock, so the sample dates come out the same on each run. Rows
// with a written-out date have to be kept in step by hand: 2026-12-04 is overdue because it lies
// six days before this.
const QDate today(2026, 12, 10);

// The sample objects outlive every page that refers to them: the screens send their waiting
// deletions when they go, so they are kept to the end of the run.
DeadlineObjects &sampleFor(GalleryContext &context, QWidget *)
{
    // Each call makes a new set that no widget owns, so the rows of one state do not turn up in
    // another.
    return *new DeadlineObjects(context.language());
}

Deadline sample(const QString &id, QDate due, const QString &label, const QString &title,
                const QString &category, bool done = false, bool remind = true)
{
    // The document's identifier follows from the deadline's: "a" belongs to "doc-a". A state that
    // needs another document has to overwrite documentId afterwards.
    Deadline d = makeDeadline(id, QStringLiteral("doc-") + id, due);
    d.label = label;
    d.documentTitle = title;
    d.documentCategory = category;
    d.remind = remind;
    // The day of completion depends on today and not on due: 2026-12-08. Row "e", due on
    // 2026-12-07, was therefore finished a day late.
    if (done)
        d.doneAt = Instant::fromUtc(today.addDays(-2), 10);
    return d;
}

QWidget *pageWith(GalleryContext &context)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    MessageHost::install(page);
    Q_UNUSED(context);
    return page;
}

// Two passages for the two suggestion cards: a payment with a written date, and a period of 14
// days counted from delivery, which names no calendar day.
const QString letter =
    QStringLiteral("Stadtwerke Neustadt\n\nBitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.01.2027 auf "
                   "unser Konto.\nSie können innerhalb von 14 Tagen nach Zustellung Widerspruch einlegen.\n");

} // namespace

GALLERY_STATE(
    "deadlines-overview",
    "the deadlines overview alone (no main screen around it): overdue, next 7 days, later and done opened")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    // Counted from today, "a" is overdue, "b" (today) and "c" (2026-12-13) fall in the next seven
    // days, "d" (2027-01-19) comes later and "e" is done.
    objects.backend.rows = {
        sample("a", QDate(2026, 12, 4), QStringLiteral("Miete überweisen"),
               QStringLiteral("Mietvertrag Neustadt"), QStringLiteral("housing")),
        sample("b", today, QStringLiteral("Zählerstand melden"), QStringLiteral("Stadtwerke Neustadt"),
               QStringLiteral("finance")),
        sample("c", today.addDays(3), QStringLiteral("Widerspruch einlegen"),
               QStringLiteral("Bescheid der Krankenkasse"), QStringLiteral("health"), false, false),
        sample("d", today.addDays(40), QStringLiteral("Steuererklärung abgeben"), QString(),
               QStringLiteral("authorities")),
        sample("e", today.addDays(-3), QStringLiteral("Versicherung kündigen"),
               QStringLiteral("Kfz-Versicherung"), QStringLiteral("insurance"), true),
    };
    // The rows have to be in the backend before this, and the overview is built after it, so that
    // it starts from loaded deadlines.
    objects.load();
    auto *overview = new DeadlineOverview(objects.env(), page);
    page->layout()->addWidget(overview);
    context.afterShown([overview] {
        if (auto *done = overview->findChild<QPushButton *>(QStringLiteral("deadlines-done")))
            done->click();
    });
    return page;
}

GALLERY_STATE("deadlines-overview-empty",
              "the deadlines overview alone (no main screen around it) with nothing saved")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    objects.load();
    page->layout()->addWidget(new DeadlineOverview(objects.env(), page));
    return page;
}

GALLERY_STATE("deadline-document-section",
              "a letter's deadlines section alone: a saved deadline and two suggestion cards")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    Deadline saved = sample("a", QDate(2026, 12, 18), QStringLiteral("Zählerstand melden"), QString(),
                            QStringLiteral("finance"));
    // Replaces the "doc-a" that sample() set. Without it the saved deadline would belong to
    // another document than the one below.
    saved.documentId = QStringLiteral("doc-1");
    objects.backend.rows = {saved};
    objects.load();
    OvraDocument document;
    document.id = QStringLiteral("doc-1");
    document.text = letter;
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new DocumentDeadlinesSection(document, objects.env(), inner));
    // The stretch takes up the spare height, so the section stays at the top of the page.
    layout->addStretch(1);
    scroll->setWidget(inner);
    page->layout()->addWidget(scroll);
    return page;
}
