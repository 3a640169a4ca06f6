#include "ui/document/document_detail_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "services/backend/vorlind_backend.h"
#include "services/deadlines/deadline_controller.h"
#include "services/files/document_file_output.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_quotation.h"
#include "ui/deadlines/explanation_deadline_row.h"
#include "ui/kit/tap_area.h"
#include "ui/deadlines/document_calendar_sheet.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/document/document_bars.h"
#include "ui/document/document_sheets.h"
#include "ui/document/read_aloud_button.h"
#include "ui/document/reader/document_reader.h"
#include "ui/explain/demo_explanation.h"
#include "ui/explain/explain_prompts.h"
#include "ui/files/document_output.h"
#include "ui/kit/launch.h"
#include "ui/kit/chevron.h"
#include "ui/kit/elements.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "l10n/date_format.h"
#include "ui/library/document_dialogs.h"
#include "ui/library/document_folders.h"
#include "ui/library/duplicate_hint.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/text_helpers.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *liveLabel(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    QLabel *made = kit::label(text, style, color, parent);
    made->setAccessibleDescription(QStringLiteral("live"));
    return made;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

QString jsonText(const nlohmann::json &value, const char *member)
{
    const auto found = value.find(member);
    if (found == value.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

QStringList jsonTexts(const nlohmann::json &value, const char *member)
{
    QStringList out;
    const auto found = value.find(member);
    if (found == value.end() || !found->is_array())
        return out;
    for (const nlohmann::json &item : *found)
        if (item.is_string())
            out << QString::fromStdString(item.get<std::string>());
    return out;
}

// Deadline messages go to the open sheet's own message area.
DeadlineEnv screenDeadlineEnv(AppController &controller, const DocumentDetailScreen *screen)
{
    QPointer<const DocumentDetailScreen> guard(screen);
    return DeadlineEnv::of(controller).withMessenger([guard]() -> MessageHost * {
        return guard ? guard->sheetHost() : nullptr;
    });
}

} // namespace

// ---- the information sheet's body

class DocumentDetailScreen::InfoBody : public QWidget
{
public:
    InfoBody(DocumentDetailScreen &screen, QWidget *parent) : QWidget(parent), screen(screen)
    {
        setObjectName(QStringLiteral("document-info-body"));
        column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        connect(screen.state, &DocumentDetailModel::changed, this, &InfoBody::refresh);
        refresh();
    }

    void refresh()
    {
        const AppLocalizations &l = AppLocalizations::of(&screen);
        const DocumentDetailModel &m = *screen.state;
        const OvraDocument &d = m.document();
        // Rebuilt only when what it shows differs, so the duplicate hint and the text section
        // keep their state between unrelated changes.
        const QString signature = QStringList{
            d.id, QString::number(d.version), d.title, d.category, d.status, d.folderId.value_or(QString()),
            QString::number(m.folders() ? m.folders()->size() : -1), m.pair() ? m.pair()->duplicate.id : QString(),
            QString::number(m.loading()), QString::number(m.firstPageFailed()), QString::number(d.pagesUnread),
            QString::number(m.shownMatch().has_value()), l.localeName()}.join(QLatin1Char('\x1f'));
        if (signature == built)
            return;
        built = signature;
        clearLayout(column);

        auto *title = new DocumentTitleText(displayTitle(l, d), this);
        column->addWidget(title);
        column->addSpacing(OvraSpace::s);

        const QString meta = categoryLabel(l, d.category) + QStringLiteral(" · ")
                             + formatLocalDay(l.localeName(), d.createdAt.toDateTime(), DateSkeleton::yMMMd);
        if (m.editLocked()) {
            column->addWidget(kit::label(meta, OvraType::bodyMedium(), OvraColors::muted, this));
        } else {
            auto *metaButton = identified(QStringLiteral("document-meta"), new TapArea(this));
            metaButton->setMinimumHeight(OvraSpace::target);
            metaButton->setAccessibleName(l.editDocument());
            auto *metaRow = new QHBoxLayout(metaButton);
            metaRow->setContentsMargins(0, 0, OvraSpace::xs, 0);
            metaRow->setSpacing(OvraSpace::xs);
            QLabel *metaText = kit::label(meta, OvraType::bodyMedium(), OvraColors::muted, metaButton);
            metaText->setWordWrap(false);
            metaRow->addWidget(metaText);
            auto *pencil = new QLabel(metaButton);
            pencil->setPixmap(documentPixmap(DocumentIcon::pencil, OvraColors::muted, 16));
            metaRow->addWidget(pencil);
            connect(metaButton, &TapArea::tapped, &screen, [s = &screen] { s->start(s->edit()); });
            column->addWidget(metaButton, 0, Qt::AlignLeading);
        }
        if (m.pair() && !d.shared) {
            DocumentDetailScreen *owner = &screen;
            QPointer<DocumentDetailScreen> guard(owner);
            DuplicateHint::Actions actions;
            const DuplicatePair pair = *m.pair();
            actions.keep = [guard, pair]() -> QCoro::Task<void> {
                if (!guard)
                    return []() -> QCoro::Task<void> { co_return; }();
                return guard->controller.keepDuplicate(pair);
            };
            actions.remove = [guard, pair]() -> QCoro::Task<bool> {
                if (!guard)
                    return []() -> QCoro::Task<bool> { co_return false; }();
                return guard->deleteDuplicate(pair);
            };
            actions.done = [guard] {
                if (!guard)
                    return;
                guard->state->clearPair();
                guard->closeSheets();
                guard->focusExplainLater();
            };
            auto *hint = new DuplicateHint(d.id, pair, std::move(actions), DuplicatePlacement::detail,
                                           DuplicateKeptStyle::snackBar, screen.controller.clock(), this);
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
            row->addWidget(liveLabel(l.uploading(), OvraType::bodyMedium(), OvraColors::ink, this), 1);
            column->addLayout(row);
        }
        if (d.isFailed()) {
            column->addSpacing(OvraSpace::l);
            column->addWidget(liveLabel(readFailedText(l, d), OvraType::bodyMedium(), OvraColors::danger, this));
        }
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
            row->addWidget(kit::label(l.pagesUnread(int(d.pagesUnread)), OvraType::bodyLarge(), OvraColors::ink, box), 1);
            column->addWidget(box);
        }
        if (const std::optional<DocumentSearchMatch> match = m.shownMatch()) {
            column->addSpacing(OvraSpace::xl);
            auto *inner = new QWidget;
            auto *matchColumn = new QVBoxLayout(inner);
            matchColumn->setContentsMargins(0, 0, 0, 0);
            matchColumn->setSpacing(0);
            matchColumn->addWidget(kit::heading(l.searchMatchTitle(), OvraType::titleLarge(), OvraColors::ink, inner));
            matchColumn->addSpacing(OvraSpace::xs);
            matchColumn->addWidget(kit::label(searchSourceLabel(l, *match), OvraType::bodyMedium(), OvraColors::muted, inner));
            if (match->source == SearchMatchSource::text && !match->page && !m.isSample())
                matchColumn->addWidget(kit::label(l.searchPageUnknown(), OvraType::bodyMedium(), OvraColors::muted, inner));
            matchColumn->addSpacing(OvraSpace::s);
            QLabel *excerpt = kit::label(match->excerpt, OvraType::bodyMedium(), OvraColors::ink, inner);
            excerpt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            matchColumn->addWidget(excerpt);
            auto *surface = identified(QStringLiteral("document-search-match"), new Surface(inner, QMargins(16, 16, 16, 16), this));
            column->addWidget(surface);
        }

        QList<InfoRow *> rows;
        if (const std::optional<QString> folder = documentFolderName(l, d, screen.controller.isDemo(), m.folders())) {
            QPointer<DocumentDetailScreen> guard(&screen);
            auto *row = new InfoRow(QStringLiteral("document-folder"), [guard] {
                if (guard)
                    guard->start(guard->moveToFolder());
            }, this);
            row->setTexts(l.infoFolder(), *folder);
            rows << row;
        }
        if (!d.originalName.isEmpty()) {
            auto *row = new InfoRow(QStringLiteral("document-info-name"), {}, this);
            row->setTexts(l.searchSourceFilename(), d.originalName);
            rows << row;
        }
        if (d.sizeBytes > 0) {
            auto *row = new InfoRow(QStringLiteral("document-info-size"), {}, this);
            row->setTexts(l.infoSize(), documentSizeLabel(l, d.sizeBytes));
            rows << row;
        }
        if (!m.isSample() && d.pageCount > 0) {
            auto *row = new InfoRow(QStringLiteral("document-info-pages"), {}, this);
            row->setTexts(l.infoPages(), formatDecimal(l.localeName(), d.pageCount));
            rows << row;
        }
        if (!rows.isEmpty()) {
            column->addSpacing(OvraSpace::xl);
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
        if (!m.isSample() && !d.isProcessing()) {
            const bool expanded = m.firstPageFailed() && !m.loading();
            auto *toggle = identified(QStringLiteral("document-recognized-text"), new QToolButton(this));
            toggle->setText(l.recognizedText());
            toggle->setCheckable(true);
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
            body->setVisible(toggle->isChecked());
            column->addWidget(body);
            column->addSpacing(OvraSpace::l);
            connect(toggle, &QToolButton::toggled, this, [this, body, toggle](bool on) {
                textOpen = on;
                kit::setSectionChevron(toggle, on);
                body->setVisible(on);
            });
        }
        column->addStretch();
    }

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    QString built;
    bool textOpen = false;
};

// ---- the explanation sheet

class DocumentDetailScreen::ExplainBody : public QWidget
{
public:
    ExplainBody(DocumentDetailScreen &screen, QWidget *parent) : QWidget(parent), screen(screen)
    {
        setObjectName(QStringLiteral("document-explain-body"));
        column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        callout = new ExplainCallout(QString(), {}, false, this);
        column->addWidget(callout);
        view = new QWidget(this);
        viewLayout = new QVBoxLayout(view);
        viewLayout->setContentsMargins(0, OvraSpace::l, 0, 0);
        viewLayout->setSpacing(0);
        column->addWidget(view);
        column->addStretch();
        connect(screen.state, &DocumentDetailModel::changed, this, &ExplainBody::refresh);
        refresh();
    }

    void refresh()
    {
        const AppLocalizations &l = AppLocalizations::of(&screen);
        DocumentDetailModel &m = *screen.state;
        const std::optional<nlohmann::json> shown = m.shownExplanationNow();
        callout->setLabel(m.explaining() ? l.loading() : l.explain());
        QPointer<DocumentDetailScreen> guard(&screen);
        callout->setOnStart(m.canExplain() ? std::function<void()>([guard] {
            if (guard)
                guard->start(guard->explain());
        }) : std::function<void()>());
        callout->setHideBody(shown.has_value());
        const QString signature = shown ? QString::fromStdString(shown->dump()) + QString::number(m.sampleExplanationShown())
                                            + QString::number(m.deadlinesOn()) + l.localeName()
                                        : QString();
        if (signature == built)
            return;
        built = signature;
        clearLayout(viewLayout);
        view->setVisible(shown.has_value());
        if (!shown)
            return;
        if (m.sampleExplanationShown()) {
            auto *inner = new QWidget;
            auto *row = new QHBoxLayout(inner);
            row->setContentsMargins(0, 0, 0, 0);
            auto *icon = new QLabel(inner);
            icon->setPixmap(documentPixmap(DocumentIcon::info, OvraColors::muted, 18));
            row->addWidget(icon, 0, Qt::AlignTop);
            row->addSpacing(OvraSpace::s);
            row->addWidget(kit::label(l.demoExplanationNote(), OvraType::bodySmall(), OvraColors::ink, inner), 1);
            auto *note = identified(QStringLiteral("demo-explanation-note"), new Surface(inner, QMargins(16, 16, 16, 16), view));
            viewLayout->addWidget(note);
            viewLayout->addSpacing(OvraSpace::l);
        }
        const QString summary = jsonText(*shown, "summary");
        QLabel *summaryLabel = kit::label(summary, OvraType::bodyMedium(), OvraColors::ink, view);
        summaryLabel->setObjectName(QStringLiteral("explanation-summary"));
        summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        viewLayout->addWidget(summaryLabel);
        viewLayout->addWidget(new ReadAloudButton(summary, nullptr, view), 0, Qt::AlignLeading);
        const QStringList actions = jsonTexts(*shown, "actions");
        if (!actions.isEmpty()) {
            viewLayout->addSpacing(OvraSpace::xl);
            viewLayout->addWidget(kit::heading(l.actionsTitle(), OvraType::titleLarge(), OvraColors::ink, view));
            for (const QString &action : actions) {
                viewLayout->addSpacing(OvraSpace::s);
                viewLayout->addWidget(kit::label(QStringLiteral("• ") + action, OvraType::bodyMedium(), OvraColors::ink, view));
            }
        }
        viewLayout->addSpacing(OvraSpace::xl);
        viewLayout->addWidget(kit::heading(l.deadlineTitle(), OvraType::titleLarge(), OvraColors::ink, view));
        const QStringList quotes = jsonTexts(*shown, "deadline_quotes");
        if (quotes.isEmpty())
            viewLayout->addWidget(kit::label(l.noDeadline(), OvraType::bodyMedium(), OvraColors::ink, view));
        for (qsizetype i = 0; i < quotes.size(); ++i) {
            viewLayout->addSpacing(OvraSpace::s);
            if (m.deadlinesOn())
                viewLayout->addWidget(new ExplanationDeadlineRow(quotes[i], m.document(), screenDeadlineEnv(screen.controller, &screen), int(i), view));
            else
                viewLayout->addWidget(new DeadlineQuotation(quotes[i], view));
        }
    }

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    ExplainCallout *callout = nullptr;
    QWidget *view = nullptr;
    QVBoxLayout *viewLayout = nullptr;
    QString built;
};

class DocumentDetailScreen::ExplainFooter : public QWidget
{
public:
    ExplainFooter(DocumentDetailScreen &screen, OvraSheet &sheet, QWidget *parent) : QWidget(parent), screen(screen)
    {
        const AppLocalizations &l = AppLocalizations::of(&screen);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(OvraSpace::xl - OvraSpace::l, OvraSpace::s, OvraSpace::xl - OvraSpace::l, OvraSpace::s);
        column->setSpacing(OvraSpace::xs);
        auto *note = new NoticeFootnote(l.aiDisclaimer(), 0, this);
        note->setObjectName(QStringLiteral("explanation-ai-notice"));
        column->addWidget(note);
        QPushButton *close = identified(QStringLiteral("explanation-close"), kit::textButton(l.close(), this));
        QPointer<OvraSheet> guarded(&sheet);
        connect(close, &QPushButton::clicked, this, [guarded] {
            if (guarded)
                guarded->finish();
        });
        column->addWidget(close, 0, Qt::AlignHCenter);
        connect(screen.state, &DocumentDetailModel::changed, this, [this] { setVisible(this->screen.state->explanationShown()); });
        setVisible(screen.state->explanationShown());
    }

private:
    DocumentDetailScreen &screen;
};

// ---- the deadlines sheet

class DocumentDetailScreen::DeadlinesBody : public QWidget
{
public:
    DeadlinesBody(DocumentDetailScreen &screen, QWidget *parent) : QWidget(parent), screen(screen)
    {
        setObjectName(QStringLiteral("document-deadlines-body"));
        column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        connect(screen.state, &DocumentDetailModel::changed, this, &DeadlinesBody::refresh);
        refresh();
    }

    void refresh()
    {
        const DocumentDetailModel &m = *screen.state;
        const OvraDocument &d = m.document();
        const QString kind = d.isProcessing() || d.isFailed()          ? QStringLiteral("none")
                             : (!m.loading() || !d.text.isEmpty()) ? QStringLiteral("section")
                                                                   : QStringLiteral("loading");
        if (kind == shownKind && (kind != QStringLiteral("section") || !section || sectionFor == d.id)) {
            if (section)
                section->setDocument(d);
            return;
        }
        shownKind = kind;
        clearLayout(column);
        section = nullptr;
        if (kind == QStringLiteral("section")) {
            section = new DocumentDeadlinesSection(d, screenDeadlineEnv(screen.controller, &screen), this);
            section->setObjectName(QStringLiteral("deadlines-") + d.id);
            sectionFor = d.id;
            column->addWidget(section);
        } else if (kind == QStringLiteral("loading")) {
            column->addSpacing(OvraSpace::l);
            column->addWidget(new ProgressRing(AppLocalizations::of(&screen).loading(), 40, this), 0, Qt::AlignCenter);
            column->addSpacing(OvraSpace::l);
        }
    }

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    QString shownKind;
    QPointer<DocumentDeadlinesSection> section;
    QString sectionFor;
};

// ---- the screen

DocumentDetailScreen::DocumentDetailScreen(AppController &controller, OvraDocument document,
                                           std::optional<DocumentSearchMatch> match, QWidget *parent)
    : QWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("document-detail"));
    // The notices size their text by the text scale, and how many fit depends on it.
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this, [this] {
        notices.forget();
        renderNotices();
    });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OvraColors::canvas);
    setPalette(pal);

    DocumentDetailModel::Hooks hooks;
    QPointer<DocumentDetailScreen> guard(this);
    hooks.closeSheets = [guard] {
        if (guard)
            guard->closeSheets();
    };
    hooks.message = [guard](const QString &code) {
        if (!guard)
            return;
        const AppLocalizations &l = AppLocalizations::of(guard);
        guard->message(code.isEmpty() ? l.demoOnlyAction() : errorMessage(l, code));
    };
    hooks.confirmExplain = [guard]() -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return confirmExplain(guard, guard->controller);
    };
    hooks.ensureExplainSheet = [guard] {
        if (guard)
            guard->ensureExplainSheet();
    };
    hooks.sampleExplanation = [](const QString &id, const QString &language) { return demoExplanation(id, language); };
    state = new DocumentDetailModel(controller, std::move(document), std::move(match), std::move(hooks), this);

    pages = new QStackedLayout(this);
    statusPage = new QWidget(this);
    statusPage->setObjectName(QStringLiteral("document-status-page"));
    statusPage->setAutoFillBackground(true);
    QPalette white = statusPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    statusPage->setPalette(white);
    auto *statusColumn = new QVBoxLayout(statusPage);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto *statusBar = new FramedBand(FramedBand::Edge::bottom, statusPage);
    auto *statusRow = new QHBoxLayout(statusBar);
    statusRow->setContentsMargins(OvraSpace::xs, OvraSpace::xs, OvraSpace::l, OvraSpace::xs + 1);
    auto *statusBack = identified(QStringLiteral("document-status-back"), new QToolButton(statusBar));
    kit::setDirectionalIcon(statusBack, [](bool rtl) { return documentIcon(DocumentIcon::back, OvraColors::ink, 24, rtl); });
    statusBack->setFixedSize(OvraSpace::target, OvraSpace::target);
    statusBack->setAutoRaise(true);
    connect(statusBack, &QToolButton::clicked, this, &DocumentDetailScreen::closeScreen);
    statusRow->addWidget(statusBack);
    statusRow->addWidget(new OvraBrand(OvraColors::ink, statusBar), 0, Qt::AlignVCenter);
    statusRow->addStretch();
    statusBar->setMinimumHeight(56);
    statusColumn->addWidget(statusBar);
    statusBody = new QWidget(statusPage);
    new QVBoxLayout(statusBody);
    statusColumn->addWidget(statusBody, 1);
    pages->addWidget(statusPage);

    documentPage = new QWidget(this);
    auto *column = new QVBoxLayout(documentPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    topBar = new DocumentTopBar([guard] { if (guard) guard->closeScreen(); },
                                [guard] { if (guard) guard->start(guard->openInfo()); }, top);
    topBar->setObjectName(QStringLiteral("document-top-bar"));
    topColumn->addWidget(topBar);
    auto *noticeBox = new QWidget(top);
    noticeBox->setObjectName(QStringLiteral("document-notices"));
    auto *noticeLayout = new QVBoxLayout(noticeBox);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(0);
    notices.attach(noticeBox, noticeLayout);
    topColumn->addWidget(noticeBox);
    topBand = new CollapseBand(top, Qt::AlignTop, documentPage);
    column->addWidget(topBand);

    readerHolder = identified(QStringLiteral("document-original"), new QWidget(documentPage));
    readerStack = new QStackedLayout(readerHolder);
    errorView = new QWidget(readerHolder);
    errorView->setObjectName(QStringLiteral("document-error"));
    auto *errorColumn = new QVBoxLayout(errorView);
    errorColumn->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    errorColumn->addStretch();
    errorText = liveLabel(QString(), OvraType::bodyLarge(), OvraColors::danger, errorView);
    errorText->setObjectName(QStringLiteral("document-error-text"));
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    errorColumn->addSpacing(OvraSpace::s);
    QPushButton *retry = identified(QStringLiteral("document-retry"), kit::textButton(QString(), errorView));
    connect(retry, &QPushButton::clicked, this, [this] { start(state->load()); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    readerStack->addWidget(errorView);
    skeleton = new PageSkeleton([guard] { if (guard) guard->toggleBars(); }, readerHolder);
    readerStack->addWidget(skeleton);
    column->addWidget(readerHolder, 1);

    toolbar = new DocumentToolbar;
    toolbar->setObjectName(QStringLiteral("document-toolbar"));
    bottomBand = new CollapseBand(toolbar, Qt::AlignBottom, documentPage);
    column->addWidget(bottomBand);

    explainButton = identified(QStringLiteral("document-explain-button"),
                               new ExplainButton({}, false, nullptr, documentPage));
    documentPage->installEventFilter(this);
    pages->addWidget(documentPage);

    screenMessages = MessageHost::install(this, &controller.clock());
    installPrintShortcut(this, [guard] {
        if (guard)
            guard->start(guard->print());
    });
    // Escape leaves the screen as the back button does; an open sheet keeps Escape for itself.
    kit::screenShortcut(this, {QKeySequence(Qt::Key_Escape)}, [guard] {
        if (guard)
            guard->closeScreen();
    });

    connect(state, &DocumentDetailModel::changed, this, &DocumentDetailScreen::render);
    render();
    if (!state->isSample())
        start(state->load());
}

DocumentDetailScreen::~DocumentDetailScreen()
{
    // Deletions waiting in their undo window are sent now that nothing lists them.
    if (controller.deadlinesActive())
        kit::launch(nullptr, controller.deadlines().flushDeletes(), controller.errorReporter());
}

void DocumentDetailScreen::start(QCoro::Task<void> task)
{
    kit::launch(this, std::move(task), controller.errorReporter());
}

void DocumentDetailScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        readerKey.clear();
        statusKind.clear();
        notices.forget();
        render();
    }
    QWidget::changeEvent(event);
}

void DocumentDetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render();
    // The screen holds the keyboard focus, so Ctrl+P works without a click first.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

bool DocumentDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == documentPage && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, &DocumentDetailScreen::placeExplainButton);
    return QWidget::eventFilter(watched, event);
}

void DocumentDetailScreen::render()
{
    if (!AppLocalizations::maybeOf(this))
        return;
    const DocumentView view = documentView(state->viewFacts());
    if (view == DocumentView::document) {
        pages->setCurrentWidget(documentPage);
        renderDocument();
    } else {
        pages->setCurrentWidget(statusPage);
        renderStatus();
    }
}

void DocumentDetailScreen::renderStatus()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const DocumentViewFacts facts = state->viewFacts();
    const DocumentView view = documentView(facts);
    const QString kind = view == DocumentView::gone ? QStringLiteral("gone")
                         : facts.loading && !facts.accessLost ? QStringLiteral("loading")
                         : facts.accessLost ? QStringLiteral("lost")
                                            : QStringLiteral("error:") + facts.error.value_or(QString());
    if (kind == statusKind)
        return;
    statusKind = kind;
    QLayout *layout = statusBody->layout();
    clearLayout(layout);
    QPointer<DocumentDetailScreen> guard(this);
    if (view == DocumentView::gone) {
        const OvraDocument &d = state->document();
        const bool deadlines = controller.deadlinesActive();
        layout->addWidget(new DocumentGoneView(d.title.isEmpty() ? std::nullopt : std::optional(documentTitle(l, d)),
                                               deadlines, [guard, deadlines] {
            if (!guard)
                return;
            if (deadlines)
                guard->controller.setTab(2);
            guard->closeScreen();
        }, statusBody));
        return;
    }
    if (kind == QStringLiteral("loading")) {
        layout->addWidget(makeProgressPage(QStringLiteral("document-status-loading"), l.loading(), statusBody));
        return;
    }
    auto *box = new QWidget(statusBody);
    box->setObjectName(QStringLiteral("document-shared-status"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    QLabel *text = liveLabel(facts.accessLost ? l.shareDocumentUnavailable() : errorMessage(l, facts.error.value_or(QString())),
                             OvraType::bodyLarge(), OvraColors::ink, box);
    text->setObjectName(QStringLiteral("document-shared-status-text"));
    column->addWidget(text);
    QPushButton *button = identified(QStringLiteral("document-shared-status-action"),
                                     kit::textButton(facts.accessLost ? l.close() : l.retry(), box));
    const bool lost = facts.accessLost;
    connect(button, &QPushButton::clicked, this, [guard, lost] {
        if (!guard)
            return;
        if (lost)
            guard->closeScreen();
        else
            guard->start(guard->state->load());
    });
    column->addWidget(button, 0, Qt::AlignLeading);
    column->addStretch();
    layout->addWidget(box);
}

void DocumentDetailScreen::renderDocument()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    DocumentDetailModel &m = *state;
    const OvraDocument &d = m.document();
    QPointer<DocumentDetailScreen> guard(this);

    // Top bar and its menu.
    topBar->setTitle(displayTitle(l, d), l.documentInfo());
    QList<DocumentMenuEntry> entries;
    for (const DocumentMenuItem &item : documentMenuItems(d, controller.isDemo(), canPrint(d, controller.isDemo()))) {
        DocumentMenuEntry e;
        e.id = item.id;
        e.destructive = item.destructive;
        if (item.id == u"document-move") {
            e.icon = DocumentIcon::folderMove;
            e.label = l.moveToFolder();
            e.onSelected = [guard] { if (guard) guard->start(guard->moveToFolder()); };
        } else if (item.id == u"document-save") {
            e.icon = DocumentIcon::folderCopy;
            e.label = l.saveInFolder();
            e.onSelected = [guard] {
                if (guard)
                    guard->start(saveDocumentCopy(guard, guard->controller, guard->document()));
            };
        } else if (item.id == u"document-print") {
            e.icon = DocumentIcon::printer;
            e.label = l.printDocument();
            e.onSelected = [guard] { if (guard) guard->start(guard->print()); };
        } else if (item.id == u"document-edit") {
            e.icon = DocumentIcon::pencil;
            e.label = l.editDocument();
            e.onSelected = [guard] { if (guard) guard->start(guard->edit()); };
        } else {
            e.icon = DocumentIcon::dustbin;
            e.label = l.deleteAction();
            e.onSelected = [guard] { if (guard) guard->start(guard->remove()); };
        }
        entries.append(e);
    }
    topBar->setEntries(entries, l.moreActions());

    renderNotices();
    renderReaderArea();

    // Toolbar.
    DocumentToolFacts facts;
    facts.shared = d.shared;
    facts.processing = d.isProcessing();
    facts.failed = d.isFailed();
    facts.loading = m.loading();
    facts.deadlinesOn = m.deadlinesOn();
    facts.due = m.dueDeadlines();
    facts.explainEnabled = m.explainEnabled();
    facts.explaining = m.explaining();
    facts.explanationShown = m.explanationShown();
    facts.sharing = m.sharing();
    facts.deleting = m.deleting();
    toolbar->setTools(documentTools(l, facts, controller.clock().now().toLocalTime()), [guard](DocumentToolKind kind) {
        if (!guard)
            return;
        switch (kind) {
        case DocumentToolKind::deadlines: guard->start(guard->openDeadlines()); break;
        case DocumentToolKind::info: guard->start(guard->openInfo()); break;
        case DocumentToolKind::explain: guard->start(guard->openExplain()); break;
        case DocumentToolKind::share: guard->start(guard->download()); break;
        case DocumentToolKind::remove: guard->start(guard->remove()); break;
        }
    });

    // Bars: always shown under accessible navigation.
    const bool showBars = bars || PlatformPrefs::current().accessibleNavigation();
    topBand->setShown(showBars);
    bottomBand->setShown(showBars);

    // The floating Explain button.
    const bool floating = showBars && !d.shared;
    explainButton->setVisible(floating);
    explainButton->setOnPressed(m.explainEnabled() ? std::function<void()>([guard] {
        if (guard)
            guard->start(guard->openExplain());
    }) : std::function<void()>());
    explainButton->setDone(m.explainDone());
    explainButton->setFocusSource(toolbar->explainFocus());
    placeExplainButton();
}

void DocumentDetailScreen::renderNotices()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const DocumentDetailModel &m = *state;
    DocumentNoticeFacts facts;
    facts.document = m.document();
    facts.loading = m.loading();
    facts.hasPair = m.pair().has_value();
    facts.match = m.shownMatch();
    facts.due = m.dueDeadlines();
    facts.language = l.localeName();
    const QList<DocumentNoticeSpec> shown =
        cutNotices(documentNoticeCandidates(l, facts, controller.clock().now().toLocalTime()),
                   PlatformPrefs::current().textScale());
    QStringList signature;
    for (const DocumentNoticeSpec &n : shown)
        signature << n.key + QLatin1Char('|') + n.text;
    if (!notices.replace(signature))
        return;
    QPointer<DocumentDetailScreen> guard(this);
    for (const DocumentNoticeSpec &n : shown) {
        std::function<void()> tap;
        if (n.tap == DocumentNoticeTap::info)
            tap = [guard] { if (guard) guard->start(guard->openInfo()); };
        else if (n.tap == DocumentNoticeTap::deadlines)
            tap = [guard] { if (guard) guard->start(guard->openDeadlines()); };
        notices.rows()->addWidget(new DocumentNoticeView(n, tap, notices.block()));
    }
    topBand->updateGeometry();
}

void DocumentDetailScreen::renderReaderArea()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    DocumentDetailModel &m = *state;
    const OvraDocument &d = m.document();
    QPointer<DocumentDetailScreen> guard(this);
    switch (readerAreaView(m.viewFacts())) {
    case ReaderAreaView::error:
        errorText->setText(errorMessage(l, m.error().value_or(QString())));
        errorView->findChild<QPushButton *>(QStringLiteral("document-retry"))->setText(l.retry());
        readerStack->setCurrentWidget(errorView);
        return;
    case ReaderAreaView::skeleton:
        readerStack->setCurrentWidget(skeleton);
        return;
    case ReaderAreaView::sample:
        if (!sample) {
            sample = new SampleSheet(l.sampleLabel(), shownDocumentText(d), [guard] { if (guard) guard->toggleBars(); },
                                     readerHolder);
            readerStack->addWidget(sample);
        }
        sample->setTexts(l.sampleLabel(), shownDocumentText(d));
        readerStack->setCurrentWidget(sample);
        return;
    case ReaderAreaView::reader:
        break;
    }
    const bool previews = controller.pagePreviewsEnabled();
    const int n = readerPageCount(d, previews);
    const QString key = QStringLiteral("reader-%1-%2-%3").arg(d.id).arg(d.version).arg(n);
    if (key != readerKey || !reader) {
        readerKey = key;
        if (reader)
            reader->deleteLater();
        DocumentDetailModel *model = state;
        QPointer<DocumentDetailModel> modelGuard(model);
        auto loader = [modelGuard](int page) -> QCoro::Task<QByteArray> {
            if (!modelGuard)
                throw ApiFailure::unauthorized(0);
            return modelGuard->loadPage(page);
        };
        reader = new DocumentReader(n, loader, readerInitialPage(m.match(), previews, n),
                                    d.pageCount < 2 ? l.original() : l.originalFirstPage(),
                                    [guard] { if (guard) guard->toggleBars(); }, &controller.clock(), readerHolder);
        reader->setProperty("readerKey", key);
        readerStack->addWidget(reader);
    }
    readerStack->setCurrentWidget(reader);
    placeExplainButton();
}

void DocumentDetailScreen::placeExplainButton()
{
    if (!explainButton || !documentPage)
        return;
    const QSize size = explainButton->sizeHint();
    ExplainButtonLocation location;
    location.contentBottom = bottomBand->isVisible() ? bottomBand->geometry().top() : documentPage->height();
    location.scaffoldWidth = documentPage->width();
    if (screenMessages && screenMessages->isShowing() && screenMessages->bar())
        location.messageBarHeight = screenMessages->bar()->height();
    const QPointF circle = location.offset();
    explainButton->setGeometry(int(std::round(circle.x())) - ExplainButton::margin,
                               int(std::round(circle.y())) - ExplainButton::margin, size.width(), size.height());
    explainButton->raise();
    // The page pill stands above the floating button rather than under it.
    if (reader) {
        int clearance = 0;
        if (!explainButton->isHidden()) {
            const int readerBottom = reader->mapToGlobal(QPoint(0, reader->height())).y();
            const int buttonTop = explainButton->mapToGlobal(QPoint(0, 0)).y();
            clearance = std::max(0, readerBottom - buttonTop);
        }
        reader->setBottomClearance(clearance);
    }
}

MessageHost *DocumentDetailScreen::sheetHost() const
{
    return sheetMessenger.data();
}

void DocumentDetailScreen::toggleBars()
{
    bars = !bars;
    render();
}

void DocumentDetailScreen::message(const QString &text)
{
    if (sheetMessenger) {
        sheetMessenger->show(text);
        return;
    }
    if (screenMessages)
        screenMessages->show(text);
}

void DocumentDetailScreen::closeSheets()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->closeOverlays();
}

void DocumentDetailScreen::closeScreen()
{
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->contains(this)) {
        navigator->closeOverlays();
        navigator->popPage(this);
    }
}

void DocumentDetailScreen::focusExplainLater()
{
    QPointer<DocumentDetailScreen> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        if (QWidget *focus = guard->toolbar->explainFocus())
            focus->setFocus(Qt::OtherFocusReason);
    });
}

// ---- actions

QCoro::Task<void> DocumentDetailScreen::download()
{
    if (state->sharing())
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    if (state->isSample()) {
        message(l.demoOnlyAction());
        co_return;
    }
    QPointer<DocumentDetailScreen> self(this);
    const std::optional<QString> s = controller.backend().sessionId();
    state->setSharing(true);
    std::optional<ApiFailure> failure;
    bool other = false;
    const kit::ErrorReport report = controller.errorReporter();
    try {
        QCoro::Task<DocumentFile> loading = loadShareFile(controller.backend(), state->document());
        DocumentFile file = co_await std::move(loading);
        if (self && sessionHolds(true, s, controller.backend().sessionId())) {
            QCoro::Task<void> exporting = exportBytes(file.bytes, file.name, file.mimeType, this);
            co_await std::move(exporting);
        }
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (...) {
        other = true; // told below
        kit::reportUnexpected(std::current_exception(), report);
    }
    if (!self)
        co_return;
    if (failure && sessionHolds(true, s, controller.backend().sessionId())) {
        if (state->lostSharedAccess(failure->code()))
            state->invalidateSharedAccess();
        else
            message(errorMessage(AppLocalizations::of(this), failure->code()));
    } else if (other) {
        message(AppLocalizations::of(this).genericError());
    }
    state->setSharing(false);
}

QCoro::Task<void> DocumentDetailScreen::print()
{
    const OvraDocument d = state->document();
    if (!canPrint(d, controller.isDemo()))
        co_return;
    // printDocument holds the print guard: a second Ctrl+P while one runs does nothing.
    QCoro::Task<void> printing = printDocument(this, controller, d);
    co_await std::move(printing);
}

QCoro::Task<void> DocumentDetailScreen::moveToFolder()
{
    QPointer<DocumentDetailScreen> self(this);
    QCoro::Task<std::optional<OvraDocument>> picking = showDocumentFolders(this, controller, state->document());
    const std::optional<OvraDocument> moved = co_await std::move(picking);
    if (!self)
        co_return;
    if (moved)
        state->replaceDocument(*moved);
    QCoro::Task<void> loading = state->loadFolders();
    co_await std::move(loading);
}

namespace {

QCoro::Task<void> saveEdit(QPointer<DocumentDetailScreen> screen, AppController *controller, OvraDocument document,
                           QString title, QString category)
{
    if (!screen)
        co_return;
    const QString written = titleToWrite(AppLocalizations::of(screen), document, title);
    QCoro::Task<OvraDocument> updating = controller->update(document, category, false, std::nullopt, written);
    OvraDocument updated = co_await std::move(updating);
    if (screen)
        screen->model().replaceDocument(updated);
}

QCoro::Task<DeletionResult> runDelete(QPointer<DocumentDetailScreen> screen, AppController *controller,
                                      OvraDocument document)
{
    if (screen)
        screen->model().setDeleting(true);
    QCoro::Task<DeletionResult> deleting = controller->deleteDocument(document);
    co_return co_await std::move(deleting);
}

QCoro::Task<DeletionResult> runDeleteDuplicate(AppController *controller, DuplicatePair pair)
{
    QCoro::Task<DeletionResult> deleting = controller->deleteDuplicate(pair);
    co_return co_await std::move(deleting);
}

} // namespace

QCoro::Task<void> DocumentDetailScreen::edit()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const OvraDocument d = state->document();
    QPointer<DocumentDetailScreen> self(this);
    AppController *app = &controller;
    const QString title = documentTitle(l, d);
    QCoro::Task<QVariant> showing = showOvraSheetResult(this, [self, app, d, title](OvraSheet &sheet) -> QWidget * {
        QPointer<OvraSheet> guarded(&sheet);
        return new EditDocumentSheet(
            title, d.category,
            [self, app, d](QString newTitle, QString category) {
                return saveEdit(self, app, d, std::move(newTitle), std::move(category));
            },
            [guarded] {
                if (guarded)
                    guarded->finish();
            },
            &sheet);
    });
    co_await std::move(showing);
}

QCoro::Task<void> DocumentDetailScreen::remove()
{
    if (state->deleting())
        co_return;
    QPointer<DocumentDetailScreen> self(this);
    AppController *app = &controller;
    const OvraDocument d = state->document();
    std::optional<ApiFailure> failure;
    std::exception_ptr other;
    bool ok = false;
    try {
        QCoro::Task<bool> confirming = confirmAndDeleteDocument(this, [self, app, d] { return runDelete(self, app, d); });
        ok = co_await std::move(confirming);
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (...) {
        other = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        message(errorMessage(AppLocalizations::of(this), failure->code()));
    state->setDeleting(false);
    if (ok)
        closeScreen();
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<bool> DocumentDetailScreen::deleteDuplicate(DuplicatePair pair)
{
    QPointer<DocumentDetailScreen> self(this);
    const bool shownGoes = pair.duplicate.id == state->document().id;
    AppController *app = &controller;
    QCoro::Task<bool> confirming =
        confirmAndDeleteDocument(this, [app, pair] { return runDeleteDuplicate(app, pair); }, pair.duplicate);
    const bool ok = co_await std::move(confirming);
    if (ok && shownGoes && self)
        self->closeScreen();
    co_return ok;
}

QCoro::Task<void> DocumentDetailScreen::explain()
{
    QCoro::Task<void> explaining = state->explain();
    co_await std::move(explaining);
}

QCoro::Task<void> DocumentDetailScreen::openInfo()
{
    if (infoIsOpen)
        co_return;
    infoIsOpen = true;
    QPointer<DocumentDetailScreen> self(this);
    start(state->loadFolders());
    const AppLocalizations &l = AppLocalizations::of(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> showing = showReaderSheet(this, displayTitle(l, state->document()),
                                                    [self](OvraSheet &sheet) -> QWidget * {
                                                        return new InfoBody(*self, &sheet);
                                                    },
                                                    {}, false);
        co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        infoIsOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DocumentDetailScreen::showSheetWithMessages(QString label,
                                                            std::function<QWidget *(OvraSheet &)> body,
                                                            std::function<QWidget *(OvraSheet &)> footer)
{
    QPointer<DocumentDetailScreen> self(this);
    // The messenger belongs to the sheet that set it last; only that one clears it.
    const int owner = ++sheetGeneration;
    sheetOwner = owner;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> showing = showReaderSheet(this, std::move(label), std::move(body), std::move(footer), true,
                                                    [self, owner](MessageHost *host) {
                                                        if (self && self->sheetOwner == owner)
                                                            self->sheetMessenger = host;
                                                    });
        co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && sheetOwner == owner)
        sheetMessenger = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DocumentDetailScreen::openDeadlines()
{
    if (deadlinesIsOpen)
        co_return;
    QPointer<DocumentDetailScreen> self(this);
    const AppLocalizations &l = AppLocalizations::of(this);
    if (state->deadlinesOn()) {
        deadlinesIsOpen = true;
        QCoro::Task<void> showing = showSheetWithMessages(
            l.deadlinesTab(), [self](OvraSheet &sheet) -> QWidget * { return new DeadlinesBody(*self, &sheet); }, {});
        co_await std::move(showing);
        if (self)
            deadlinesIsOpen = false;
        co_return;
    }
    VorlindBackend *backend = &controller.backend();
    QCoro::Task<void> showing = showDocumentDeadlineSheet(
        this, state->document(), &controller.reminderService(), [backend] { return backend->sessionId(); },
        DeadlineEnv::of(controller));
    co_await std::move(showing);
}

QCoro::Task<void> DocumentDetailScreen::openExplain()
{
    if (explainIsOpen)
        co_return;
    explainIsOpen = true;
    QPointer<DocumentDetailScreen> self(this);
    const AppLocalizations &l = AppLocalizations::of(this);
    QCoro::Task<void> showing = showSheetWithMessages(
        l.explain(), [self](OvraSheet &sheet) -> QWidget * { return new ExplainBody(*self, &sheet); },
        [self](OvraSheet &sheet) -> QWidget * { return new ExplainFooter(*self, sheet, &sheet); });
    co_await std::move(showing);
    if (self)
        explainIsOpen = false;
}

void DocumentDetailScreen::ensureExplainSheet()
{
    if (!explainIsOpen)
        start(openExplain());
}
