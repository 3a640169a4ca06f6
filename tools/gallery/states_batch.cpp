// Gallery states of the main screen after a batch, its command menu and the duplicate hint at
// work.

#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "support/test_data.h"
#include "ui/kit/navigator.h"
#include "ui/document_kit/import_report_dialog.h"
#include "ui/domain/text_helpers.h"
#include "ui/root/ovra_app.h"
#include "ui/workspace/workspace_screen.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QPushButton>

namespace {

WorkspaceScreen *screenIn(GalleryContext &context)
{
    ControllerFixture &sample = context.sample();
    OvraApp *root = programRoot(sample);
    // A screen made here in place of the routed one, so that it can be given the sample's clock
    // and work with the same time as the fixture.
    auto *screen =
        new WorkspaceScreen(*sample.controller, nullptr, {}, root->navigator()->pageParent(), &sample.clock);
    // The old home is remembered first and deleted only after the new one is set, so the navigator
    // does not refer to a deleted widget in between.
    QWidget *routed = root->navigator()->home();
    root->navigator()->setHome(screen);
    delete routed;
    return screen;
}

QWidget *rootOf(WorkspaceScreen *screen)
{
    QWidget *w = screen;
    // Climbs until it meets the OvraApp, or stops at the topmost widget if there is none above the
    // screen.
    while (w->parentWidget() && !qobject_cast<OvraApp *>(w))
        w = w->parentWidget();
    return w;
}

CapturedFile letterFile(const QString &name)
{
    // The same PDF serves for each letter. Only the name differs; afterABatch() sets the texts and
    // titles afterwards.
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    file.open(QIODevice::ReadOnly);
    return CapturedFile(file.readAll(), name, QStringLiteral("application/pdf"));
}

OvraDocument storedLetter(ControllerFixture &sample, const QString &owner, const QString &title, int daysAgo)
{
    OvraDocument d;
    d.title = title;
    d.category = QStringLiteral("finance");
    d.status = QStringLiteral("ready");
    // Counted back from the sample's clock and not from today, so the date shown is the same on
    // whatever day the picture is taken.
    d.createdAt = Instant::fromDateTime(sample.clock.now().addDays(-daysAgo));
    // The backend's version is returned, and callers use its id, for example to mark a later
    // letter as a duplicate.
    return sample.backend->addDocument(owner, d);
}

// Three letters uploaded and filed at once; the last one read has two dates in its text.
QWidget *afterABatch(GalleryContext &context,
                     std::function<void(ControllerFixture &, const QStringList &)> more)
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    // An older letter, stored before the reload so that the controller already lists it when the
    // batch arrives.
    storedLetter(sample, user.id, QStringLiteral("Lohnsteuerbescheinigung"), 9);
    stand_in::await(sample.controller->reload());
    QStringList ids;
    // The uploads are awaited one after another, so ids keeps the order of the names. An upload
    // that returns no document adds no id.
    for (const QString &name : {QStringLiteral("Versicherung.pdf"), QStringLiteral("Finanzamt.pdf"),
                                QStringLiteral("Stadtwerke.pdf")})
        if (const std::optional<OvraDocument> up =
                stand_in::await(sample.controller->uploads().import(letterFile(name))))
            ids << up->id;
    const QStringList titles{QStringLiteral("Beitragsrechnung Hausrat"),
                             QStringLiteral("Steuerbescheid 2025"),
                             QStringLiteral("Rechnung Stadtwerke Dezember")};
    // titles is matched by position, so it needs at least as many entries as there are names
    // above. ids[0], from "Versicherung.pdf", becomes "Beitragsrechnung Hausrat".
    for (int i = 0; i < ids.size(); ++i) {
        // Each letter gets the same text with two dates, one for the payment and one for the
        // objection. It is set before fileDocument(), so the letter is filed with its text in
        // place.
        if (FakeDocumentRow *row = sample.backend->row(ids[i]))
            row->document.text =
                QStringLiteral("Bitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.01.2027. "
                               "Einen Widerspruch können Sie bis zum 20.01.2027 einlegen.");
        sample.backend->fileDocument(ids[i], QStringLiteral("finance"), titles[i]);
    }
    // Runs once the letters are filed and before the screen is built, so the screen meets these
    // changes from the start. The hooks below use ids.last(), which needs at least one successful
    // upload.
    if (more)
        more(sample, ids);
    QWidget *page = rootOf(screenIn(context));
    // Two rounds, as what the first one finishes can start further work, such as the next card.
    context.settle(std::chrono::seconds(3));
    context.settle(std::chrono::seconds(3));
    return page;
}

} // namespace

GALLERY_STATE("workspace-filed-batch",
              "the filed card after a batch of three letters: two more cards to come, and the letter's second "
              "suggestion offered in the document")
{
    return afterABatch(context, {});
}

GALLERY_STATE("workspace-command-menu", "the main screen's own menu (a right click on the list): reload")
{
    QWidget *page = afterABatch(context, {});
    context.afterShown([page, &context] {
        if (auto *canvas = page->findChild<QWidget *>(QStringLiteral("document-canvas"))) {
            // A third of the way across and 40 pixels above the lower edge: on a canvas of 900 by
            // 600 this is the point (300, 560). The event needs it in the canvas's coordinates and
            // in those of the screen.
            const QPoint at(canvas->width() / 3, canvas->height() - 40);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
            QCoreApplication::sendEvent(canvas, &event);
        }
        context.settle();
    });
    return page;
}

GALLERY_STATE("workspace-duplicate-keeping",
              "the duplicate hint of a filed upload while \"Keep\" runs: its progress ring before the label")
{
    // Static, because the held "Keep" request still refers to it long after this function has
    // returned.
    static FakeGate gate;
    QWidget *page = afterABatch(context, [](ControllerFixture &sample, const QStringList &ids) {
        // The hook is given only the ids, so the owner is read from the letter's row. The earlier
        // letter must belong to the same user to be listed beside it.
        const QString owner = sample.backend->row(ids.last()) ? sample.backend->row(ids.last())->ownerId
                                                              : QString();
        const OvraDocument earlier =
            storedLetter(sample, owner, QStringLiteral("Rechnung Stadtwerke Dezember"), 12);
        // The row is looked up again after the earlier letter was added, so no pointer to a row is
        // carried across a change to the backend's documents.
        if (FakeDocumentRow *row = sample.backend->row(ids.last()))
            row->document.duplicateOf = earlier.id;
        // Holds the answer, so the button clicked later stays in its running state.
        sample.backend->next(QStringLiteral("keepDuplicate")).waitFor(gate);
    });
    context.afterShown([page, &context] {
        // More than one card can contain a button of this name, and only one on show is clicked.
        for (QPushButton *keep : page->findChildren<QPushButton *>(QStringLiteral("duplicate-keep")))
            if (keep->isVisible())
                keep->click();
        context.settle();
    });
    return page;
}

GALLERY_STATE("workspace-duplicate-kept",
              "the duplicate hint of a filed upload after \"Keep\": the kept line")
{
    // Prepared like the state before but without a gate, so the request can finish.
    QWidget *page = afterABatch(context, [](ControllerFixture &sample, const QStringList &ids) {
        const QString owner = sample.backend->row(ids.last()) ? sample.backend->row(ids.last())->ownerId
                                                              : QString();
        const OvraDocument earlier =
            storedLetter(sample, owner, QStringLiteral("Rechnung Stadtwerke Dezember"), 12);
        if (FakeDocumentRow *row = sample.backend->row(ids.last()))
            row->document.duplicateOf = earlier.id;
    });
    context.afterShown([page, &context] {
        for (QPushButton *keep : page->findChildren<QPushButton *>(QStringLiteral("duplicate-keep")))
            if (keep->isVisible())
                keep->click();
        // The first round lets the request finish and the second lets the hint change to its kept
        // line.
        context.settle();
        context.settle();
    });
    return page;
}

GALLERY_STATE("workspace-import-report-long-names",
              "the report after a batch whose refused files have long names: each cut after two lines")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    stand_in::await(sample.controller->reload());
    WorkspaceScreen *screen = screenIn(context);
    QWidget *page = rootOf(screen);
    context.afterShown([screen, &context] {
        // Kept as a pointer so that the callback below can hold it by value: the report may ask
        // for a message after this function has returned, when a captured local reference would be
        // gone.
        const AppLocalizations *l = &AppLocalizations::of(screen);
        const QString longName = QStringLiteral(
            "Kontoauszug_Girokonto_Sparkasse_Neustadt_Januar_bis_Dezember_2026_vollständig_mit_allen_Anlagen_"
            "und_Belegen_für_die_Steuererklärung_Kopie_final_2.exe");
        // Called directly with made-up refusals, so no real files of these names or sizes are
        // needed. Each code is turned into its message by the callback. The report runs in the
        // background, so it is still open when the picture is taken.
        startInBackground(showImportReport(
                              screen, 1,
                              {{longName, QStringLiteral("unsupported_file")},
                               {QStringLiteral("Fotos Urlaub Ostsee Sommer 2026 alle Bilder in "
                                               "voller Auflösung zum Archivieren.zip"),
                                QStringLiteral("file_too_large")}},
                              std::nullopt, [l](const QString &code) { return errorMessage(*l, code); }, 3),
                          {});
        context.settle();
    });
    return page;
}
