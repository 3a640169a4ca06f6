/*
 * Fills the information sheet from the document model and builds it anew when the model reports a
 * change in the values it watches. refresh() joins those values into a signature, returns if it
 * equals the last one, and otherwise empties the column and lays the sections out again from top
 * to bottom. Sections that have nothing to show are left out. Taps start tasks on the screen,
 * which owns the model. The last signature and the open state of the text section are kept across
 * rebuilds.
 */
#include "ui/document/info_body.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/number_format.h"
#include "ui/document/document_title_text.h"
#include "ui/document/document_detail_parts.h"
#include "ui/document/document_rules.h"
#include "ui/document/info_row.h"
#include "ui/kit/chevron.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/surface.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tap_area.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/duplicate_hint.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

DocumentDetailScreen::InfoBody::InfoBody(DocumentDetailScreen &screen, QWidget *parent)
    : QWidget(parent), screen(screen)
{
    setObjectName(QStringLiteral("document-info-body"));
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(screen.state, &DocumentDetailModel::changed, this, &InfoBody::refresh);
    // The first call always builds: the signature joins 13 parts with 12 separators, so it cannot
    // equal the empty string that built starts with.
    refresh();
}

void DocumentDetailScreen::InfoBody::refresh()
{
    const AppLocalizations &l = AppLocalizations::of(&screen);
    const DocumentDetailModel &m = *screen.state;
    const OvraDocument &d = m.document();
    // Rebuilt only when what it shows differs, so the duplicate hint and the text section
    // keep their state between unrelated changes.
    const QString signature = QStringList{d.id,
                                          QString::number(d.version),
                                          d.title,
                                          d.category,
                                          d.status,
                                          d.folderId.value_or(QString()),
                                          QString::number(m.folders() ? m.folders()->size() : -1),
                                          m.pair() ? m.pair()->duplicate.id : QString(),
                                          QString::number(m.loading()),
                                          QString::number(m.firstPageFailed()),
                                          QString::number(d.pagesUnread),
                                          QString::number(m.shownMatch().has_value()),
                                          l.localeName()}
                                  .join(QLatin1Char('\x1f'));
    // The separator keeps neighbouring values apart: title "ab" with category "c" differs from "a"
    // with "bc". A folder list that has not come counts as -1 and an empty one as 0, so its
    // arrival is a change too.
    if (signature == built)
        return;
    built = signature;
    document_detail::clearLayout(column);

    auto *title = new DocumentTitleText(displayTitle(l, d), this);
    column->addWidget(title);
    column->addSpacing(OvraSpace::s);

    const QString meta = categoryLabel(l, d.category) + QStringLiteral(" · ")
                         + formatLocalDay(l.localeName(), d.createdAt.toDateTime(), DateSkeleton::yMMMd);
    // While editing is locked the line is a plain label, with no pencil and nothing to tap.
    if (m.editLocked()) {
        column->addWidget(kit::label(meta, OvraType::bodyMedium(), OvraColors::muted, this));
    } else {
        auto *metaButton = identified(QStringLiteral("document-meta"), new TapArea(this));
        metaButton->setMinimumHeight(OvraSpace::target);
        // A screen reader hears what the tap does, not the category and date that the button
        // shows.
        metaButton->setAccessibleName(l.editDocument());
        auto *metaRow = new QHBoxLayout(metaButton);
        // The room after the pencil is a spacer, not a margin: a layout mirrors its items in right
        // to left, never its margins, and the text has to start at the edge of the rest.
        metaRow->setContentsMargins(0, 0, 0, 0);
        metaRow->setSpacing(OvraSpace::xs);
        QLabel *metaText = kit::label(meta, OvraType::bodyMedium(), OvraColors::muted, metaButton);
        // An unwrapped label asks for the width of its whole line, so the button stays as wide as
        // text and pencil together.
        metaText->setWordWrap(false);
        metaRow->addWidget(metaText);
        auto *pencil = new QLabel(metaButton);
        pencil->setPixmap(documentPixmap(DocumentIcon::pencil, OvraColors::muted, 16));
        metaRow->addWidget(pencil);
        metaRow->addSpacing(OvraSpace::xs);
        connect(metaButton, &TapArea::tapped, &screen, [s = &screen] { s->start(s->edit()); });
        column->addWidget(metaButton, 0, Qt::AlignLeading);
    }
    if (m.pair() && !d.shared) {
        DocumentDetailScreen *owner = &screen;
        QPointer<DocumentDetailScreen> guard(owner);
        DuplicateHint::Actions actions;
        // A copy, because the actions may run after the model has dropped its pair.
        const DuplicatePair pair = *m.pair();
        // The actions belong to the hint and may be called late, so they reach the screen through
        // a guarded pointer. This lambda is no coroutine itself: it reads guard and pair during
        // the call and hands on the task it gets.
        actions.keep = [guard, pair]() -> QCoro::Task<void> {
            // With the screen gone the caller still needs a task to await, so it gets one that
            // ends at once. The inner lambda captures nothing on purpose: captures live in the
            // lambda object, a temporary here, and not in the coroutine's frame.
            if (!guard)
                return []() -> QCoro::Task<void> { co_return; }();
            return guard->controller.keepDuplicate(pair);
        };
        actions.remove = [guard, pair]() -> QCoro::Task<bool> {
            // The same for removal, with false as the result because nothing was deleted.
            if (!guard)
                return []() -> QCoro::Task<bool> { co_return false; }();
            return guard->deleteDuplicate(pair);
        };
        auto *hint = new DuplicateHint(d.id, pair, std::move(actions), DuplicatePlacement::detail,
                                       DuplicateKeptStyle::snackBar, screen.controller.clock(), this);
        // The handler uses the screen alone, as receiver and as capture, so it does not depend on
        // this body while the sheets close.
        connect(hint, &DuplicateHint::done, owner, [owner] {
            owner->state->clearPair();
            owner->closeSheets();
            owner->focusExplainLater();
        });
        hint->setObjectName(QStringLiteral("duplicate-hint-") + d.id);
        column->addSpacing(OvraSpace::s);
        column->addWidget(hint);
    }
    if (d.shared) {
        column->addSpacing(OvraSpace::xs);
        column->addWidget(kit::label(l.shareReadOnly(), OvraType::bodyMedium(), OvraColors::muted, this));
    }
    if (d.isProcessing()) {
        column->addSpacing(OvraSpace::l);
        auto *row = new QHBoxLayout;
        row->addWidget(new ProgressRing(l.loading(), 16, this), 0, Qt::AlignTop);
        row->addSpacing(OvraSpace::s);
        // The text takes all the room beside the ring, which stays at the top when the text runs
        // over several lines.
        row->addWidget(document_detail::liveLabel(l.uploading(), OvraType::bodyMedium(), OvraColors::ink,
                                                  this),
                       1);
        column->addLayout(row);
    }
    if (d.isFailed()) {
        column->addSpacing(OvraSpace::l);
        column->addWidget(document_detail::liveLabel(readFailedText(l, d), OvraType::bodyMedium(),
                                                     OvraColors::danger, this));
    }
    // The count is held back while the document loads. With 2 unread pages the box is absent
    // during loading and appears when it ends, since the loading flag is part of the signature and
    // forces a rebuild.
    if (d.pagesUnread > 0 && !m.loading()) {
        column->addSpacing(OvraSpace::l);
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("pages-unread"));
        kit::setSurfaceStyle(box, "pagesUnread");
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
        auto *icon = new QLabel(box);
        icon->setPixmap(documentPixmap(DocumentIcon::info, OvraColors::amberInk, 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(OvraSpace::s);
        row->addWidget(kit::label(l.pagesUnread(int(d.pagesUnread)), OvraType::bodyLarge(), OvraColors::ink,
                                  box),
                       1);
        column->addWidget(box);
    }
    if (const std::optional<DocumentSearchMatch> match = m.shownMatch()) {
        column->addSpacing(OvraSpace::xl);
        auto *inner = new QWidget;
        auto *matchColumn = new QVBoxLayout(inner);
        matchColumn->setContentsMargins(0, 0, 0, 0);
        matchColumn->setSpacing(0);
        matchColumn->addWidget(
            kit::heading(l.searchMatchTitle(), OvraType::titleLarge(), OvraColors::ink, inner));
        matchColumn->addSpacing(OvraSpace::xs);
        matchColumn->addWidget(
            kit::label(searchSourceLabel(l, *match), OvraType::bodyMedium(), OvraColors::muted, inner));
        // The note on the unknown page is for matches in the text only: a match from another
        // source shows none, even without a page, and neither does the sample document.
        if (match->source == SearchMatchSource::text && !match->page && !m.isSample())
            matchColumn->addWidget(
                kit::label(l.searchPageUnknown(), OvraType::bodyMedium(), OvraColors::muted, inner));
        matchColumn->addSpacing(OvraSpace::s);
        QLabel *excerpt = kit::label(match->excerpt, OvraType::bodyMedium(), OvraColors::ink, inner);
        excerpt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        matchColumn->addWidget(excerpt);
        auto *surface = identified(QStringLiteral("document-search-match"),
                                   new Surface(inner, QMargins(16, 16, 16, 16), this));
        column->addWidget(surface);
    }

    // The rows are collected first, because which of them exist depends on the document and the
    // dividers go only between those that do.
    QList<InfoRow *> rows;
    // No folder name means no folder row. This is the one row that can be tapped; the rest only
    // state facts.
    if (const std::optional<QString> folder =
            documentFolderName(l, d, screen.controller.session().isDemo(), m.folders())) {
        auto *row = new InfoRow(QStringLiteral("document-folder"), true, this);
        connect(row, &TapArea::tapped, &screen, [s = &screen] { s->start(s->moveToFolder()); });
        row->setTexts(l.infoFolder(), *folder);
        rows << row;
    }
    if (!d.originalName.isEmpty()) {
        auto *row = new InfoRow(QStringLiteral("document-info-name"), false, this);
        row->setTexts(l.searchSourceFilename(), d.originalName);
        rows << row;
    }
    // A size of 0 is treated as not known and gives no row, as do an empty file name and a page
    // count of 0.
    if (d.sizeBytes > 0) {
        auto *row = new InfoRow(QStringLiteral("document-info-size"), false, this);
        row->setTexts(l.infoSize(), documentSizeLabel(l, d.sizeBytes));
        rows << row;
    }
    if (!m.isSample() && d.pageCount > 0) {
        auto *row = new InfoRow(QStringLiteral("document-info-pages"), false, this);
        row->setTexts(l.infoPages(), formatDecimal(l.localeName(), d.pageCount));
        rows << row;
    }
    if (!rows.isEmpty()) {
        column->addSpacing(OvraSpace::xl);
        // A divider goes before each row but the first, so 3 rows get 2 dividers, and a single row
        // gets none.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(this);
                divider->setFrameShape(QFrame::HLine);
                kit::setSurfaceStyle(divider, "lineRule");
                column->addWidget(divider);
            }
            column->addWidget(rows[i]);
        }
    }
    // The sample and a document still being processed have no text section at all.
    if (!m.isSample() && !d.isProcessing()) {
        // Without a first page to look at, the text opens by itself, but not while a load is still
        // running.
        const bool expanded = m.firstPageFailed() && !m.loading();
        auto *toggle = identified(QStringLiteral("document-recognized-text"), new QToolButton(this));
        toggle->setText(l.recognizedText());
        toggle->setCheckable(true);
        // This happens before the toggled handler is connected, so opening by itself is not stored
        // in textOpen as the person's choice. If a new load starts after a failed first page, the
        // rebuild closes the section again unless the person had opened it.
        toggle->setChecked(expanded || textOpen);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        kit::setSectionChevron(toggle, toggle->isChecked());
        toggle->setAutoRaise(true);
        toggle->setMinimumHeight(OvraSpace::target);
        OvraType::titleMedium().applyTo(toggle);
        column->addSpacing(OvraSpace::s);
        column->addWidget(toggle, 0, Qt::AlignLeading);
        const QString text = shownDocumentText(d);
        QLabel *body = kit::label(text.isEmpty() ? l.emptyRecognizedText() : text, OvraType::bodyMedium(),
                                  OvraColors::ink, this);
        body->setObjectName(QStringLiteral("document-recognized-text-body"));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The handler has not seen the first state, so the visibility is set by hand here, like
        // the chevron above.
        body->setVisible(toggle->isChecked());
        column->addWidget(body);
        column->addSpacing(OvraSpace::l);
        // textOpen is not part of the signature: a toggle changes the widgets in place, and the
        // next rebuild reads the stored value.
        connect(toggle, &QToolButton::toggled, this, [this, body, toggle](bool on) {
            textOpen = on;
            kit::setSectionChevron(toggle, on);
            body->setVisible(on);
        });
    }
    // Takes the spare height, so that the sections stay together at the top.
    column->addStretch();
}
