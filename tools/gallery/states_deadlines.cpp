// Gallery states of the deadline screens: the overview, the deadline sheet, the document
// calendar sheet and a document's deadlines with a suggestion card.
#include "gallery.h"

#include "app/ui/deadlines/deadline_screen_fixture.h"
#include "ui/deadlines/deadline_overview.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/document_calendar_sheet.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/kit/message_host.h"
#include "ui/kit/ovra_sheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QDate today(2026, 12, 10);

// The sample objects outlive every page that refers to them: the screens send their waiting
// deletions when they go, so they are kept to the end of the run.
DeadlineObjects &sampleFor(GalleryContext &context, QWidget *)
{
    return *new DeadlineObjects(context.language());
}

Deadline sample(const QString &id, QDate due, const QString &label, const QString &title,
                const QString &category, bool done = false, bool remind = true)
{
    Deadline d = makeDeadline(id, QStringLiteral("doc-") + id, due);
    d.label = label;
    d.documentTitle = title;
    d.documentCategory = category;
    d.remind = remind;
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

const QString letter = QStringLiteral(
    "Stadtwerke Neustadt\n\nBitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.01.2027 auf "
    "unser Konto.\nSie können innerhalb von 14 Tagen nach Zustellung Widerspruch einlegen.\n");

} // namespace

GALLERY_STATE("deadlines-overview", "the deadlines overview alone (no main screen around it): overdue, next 7 days, later and done opened")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    objects.backend.rows = {
        sample("a", QDate(2026, 12, 4), QStringLiteral("Miete überweisen"), QStringLiteral("Mietvertrag Neustadt"), QStringLiteral("housing")),
        sample("b", today, QStringLiteral("Zählerstand melden"), QStringLiteral("Stadtwerke Neustadt"), QStringLiteral("finance")),
        sample("c", today.addDays(3), QStringLiteral("Widerspruch einlegen"), QStringLiteral("Bescheid der Krankenkasse"), QStringLiteral("health"), false, false),
        sample("d", today.addDays(40), QStringLiteral("Steuererklärung abgeben"), QString(), QStringLiteral("authorities")),
        sample("e", today.addDays(-3), QStringLiteral("Versicherung kündigen"), QStringLiteral("Kfz-Versicherung"), QStringLiteral("insurance"), true),
    };
    objects.load();
    auto *overview = new DeadlineOverview(objects.env(), {}, page);
    page->layout()->addWidget(overview);
    context.afterShown([overview] {
        if (auto *done = overview->findChild<QPushButton *>(QStringLiteral("deadlines-done")))
            done->click();
    });
    return page;
}

GALLERY_STATE("deadlines-overview-empty", "the deadlines overview alone (no main screen around it) with nothing saved")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    objects.load();
    page->layout()->addWidget(new DeadlineOverview(objects.env(), {}, page));
    return page;
}

GALLERY_STATE("deadline-sheet-new", "the deadline sheet for a suggestion from a letter, over a blank page")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    objects.load();
    DeadlineDraft draft;
    draft.documentId = QStringLiteral("doc-1");
    draft.kind = DeadlineKind::payment;
    draft.label = QStringLiteral("Betrag überweisen");
    draft.source = DeadlineSource::suggestion;
    draft.dueDate = QDate(2027, 1, 7);
    draft.page = 1;
    draft.quote = QStringLiteral("Bitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.01.2027 auf unser Konto.");
    const DeadlineEnv env = objects.env();
    context.afterShown([page, draft, env] {
        startDeadlineSheetWithActions(page, draft, env, std::nullopt, [] {});
    });
    return page;
}

GALLERY_STATE("deadline-sheet-edit-error", "the deadline sheet of a saved deadline saved with an empty note, over a blank page: its note in error")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    const Deadline saved = sample("a", QDate(2026, 12, 18), QStringLiteral("Miete überweisen"),
                                  QStringLiteral("Mietvertrag"), QStringLiteral("housing"));
    objects.backend.rows = {saved};
    objects.load();
    const DeadlineEnv env = objects.env();
    const DeadlineDraft draft{saved.documentId, saved.kind, saved.label, saved.source,
                              saved.dueDate, saved.page, saved.quote};
    QWidget *window = context.window();
    context.afterShown([page, draft, env, saved] {
        startDeadlineSheetWithActions(page, draft, env, saved);
    });
    context.afterShown([window] {
        for (OvraSheet *sheet : window->findChildren<OvraSheet *>()) {
            if (auto *note = sheet->findChild<QLineEdit *>(QStringLiteral("deadline-note")))
                note->clear();
            if (auto *save = sheet->findChild<QPushButton *>(QStringLiteral("deadline-save")))
                save->click();
        }
    });
    return page;
}

GALLERY_STATE("deadline-calendar-sheet", "the calendar sheet of a letter with two dated passages, the second chosen, over a blank page")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    OvraDocument document;
    document.id = QStringLiteral("doc-1");
    document.title = QStringLiteral("Stadtwerke Neustadt");
    document.pageCount = 2;
    document.text = QStringLiteral("Bitte zahlen Sie den Betrag bis zum 07.01.2027.\fGegen diesen "
                                   "Bescheid können Sie bis zum 20.01.2027 Widerspruch einlegen.\n");
    const DeadlineEnv env = objects.env();
    QWidget *window = context.window();
    context.afterShown([page, document, env] {
        showDocumentDeadlineSheet(page, document, nullptr,
                                  [] { return std::optional<QString>(QStringLiteral("s-1")); }, env);
    });
    context.afterShown([window] {
        for (OvraSheet *sheet : window->findChildren<OvraSheet *>()) {
            if (auto *passage = sheet->findChild<QAbstractButton *>(QStringLiteral("calendar-passage-1")))
                passage->click();
        }
    });
    return page;
}

GALLERY_STATE("deadline-document-section", "a letter's deadlines section alone: a saved deadline and two suggestion cards")
{
    QWidget *page = pageWith(context);
    DeadlineObjects &objects = sampleFor(context, page);
    Deadline saved = sample("a", QDate(2026, 12, 18), QStringLiteral("Zählerstand melden"),
                            QString(), QStringLiteral("finance"));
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
    layout->addStretch(1);
    scroll->setWidget(inner);
    page->layout()->addWidget(scroll);
    return page;
}
