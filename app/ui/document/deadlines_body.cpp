/*
 * Shows the deadline section, a loading ring or nothing, depending on the state of the screen's
 * document. The model's changed signal drives refresh(), which picks one of three kinds and
 * rebuilds the column only when the kind or the document has changed.
 */
#include "ui/document/deadlines_body.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/document/document_detail_parts.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QVBoxLayout>

DocumentDetailScreen::DeadlinesBody::DeadlinesBody(DocumentDetailScreen &screen, QWidget *parent)
    : QWidget(parent), screen(screen)
{
    setObjectName(QStringLiteral("document-deadlines-body"));
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(screen.state, &DocumentDetailModel::changed, this, &DeadlinesBody::refresh);
    refresh();
}

void DocumentDetailScreen::DeadlinesBody::refresh()
{
    const DocumentDetailModel &m = *screen.state;
    const OvraDocument &d = m.document();
    // Processing and failed documents come first, so they show nothing even if text exists. Text
    // that is already there brings up the section while the model is still loading.
    const QString kind = d.isProcessing() || d.isFailed()      ? QStringLiteral("none")
                         : (!m.loading() || !d.text.isEmpty()) ? QStringLiteral("section")
                                                               : QStringLiteral("loading");
    // The same kind for the same document updates the section in place, which keeps its widget;
    // another document id forces a rebuild.
    if (kind == shownKind && (kind != QStringLiteral("section") || !section || sectionFor == d.id)) {
        if (section)
            section->setDocument(d);
        return;
    }
    shownKind = kind;
    document_detail::clearLayout(column);
    section = nullptr;
    if (kind == QStringLiteral("section")) {
        section = new DocumentDeadlinesSection(d,
                                               document_detail::screenDeadlineEnv(screen.controller, &screen),
                                               this);
        section->setObjectName(QStringLiteral("deadlines-") + d.id);
        // Remembered so that the next refresh can tell a changed document from a new one.
        sectionFor = d.id;
        column->addWidget(section);
    } else if (kind == QStringLiteral("loading")) {
        column->addSpacing(OvraSpace::l);
        column->addWidget(new ProgressRing(AppLocalizations::of(&screen).loading(), 40, this), 0,
                          Qt::AlignCenter);
        column->addSpacing(OvraSpace::l);
    }
}
