#include "ui/deadlines/deadline_widgets.h"

#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_kind_label.h"
#include "ui/kit/deadline_icons.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/chevron.h"
#include "ui/kit/controls.h"
#include "ui/kit/launch.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/text_helpers.h"
#include "ui/kit/theme.h"

#include <QAccessible>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int appearMs = 180;

QLabel *iconLabel(DeadlineIcon icon, const QColor &color, int size, QWidget *parent,
                  bool mirrored = false)
{
    auto *label = new QLabel(parent);
    label->setPixmap(deadlinePixmap(icon, color, size, mirrored));
    label->setFixedSize(size, size);
    label->setAccessibleName(QString());
    return label;
}

// The yellow bar that marks a quotation.
QWidget *quoteBar(QWidget *parent, int width = 4)
{
    auto *bar = new QWidget(parent);
    bar->setFixedWidth(width);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(bar, width < 4 ? "quoteBarThin" : "quoteBar");
    return bar;
}

} // namespace

bool deadlineReducedMotion()
{
    return PlatformPrefs::current().reducedMotion();
}

QVBoxLayout *deadlineSheetColumn(QWidget *content, const QString &titleId, const OvraTextStyle &style,
                                 QLabel *&title)
{
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, OvraSpace::l);
    column->setSpacing(OvraSpace::m);
    title = kit::heading(QString(), style, OvraColors::ink, content);
    identified(titleId, title);
    column->addWidget(title);
    return column;
}

TapArea *deadlineFieldRow(const QString &id, DeadlineIcon icon, QLabel *&title, QLabel *&subtitle,
                          bool editIcon, QWidget *parent)
{
    auto *row = new TapArea(parent);
    identified(id, row);
    row->setMinimumHeight(56);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(OvraSpace::xs, OvraSpace::s, OvraSpace::xs, OvraSpace::s);
    layout->setSpacing(OvraSpace::l);
    layout->addWidget(iconLabel(icon, OvraColors::brand, 24, row));
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xxs);
    title = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, row);
    subtitle = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, row);
    column->addWidget(title);
    column->addWidget(subtitle);
    layout->addLayout(column, 1);
    if (editIcon)
        layout->addWidget(iconLabel(DeadlineIcon::edit, OvraColors::muted, 20, row));
    return row;
}

void setDeadlineField(TapArea *row, QLabel *title, QLabel *subtitle, const QString &titleText,
                      const QString &subtitleText, bool enabled)
{
    title->setText(titleText);
    subtitle->setText(subtitleText);
    row->setEnabled(enabled);
    row->setAccessibleName(titleText + QStringLiteral(", ") + subtitleText);
}

void addDeadlineSheetButtons(QVBoxLayout *column, QPushButton *close, QPushButton *primary,
                             int spacing)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(spacing);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(primary);
    column->addLayout(buttons);
}

DeadlineListPage::DeadlineListPage(DeadlineEnv env, QWidget *parent)
    : QWidget(parent), env(std::move(env))
{
}

void DeadlineListPage::showDeleteError()
{
    if (!env.controller)
        return;
    if (const std::optional<QString> code = env.controller->takeDeleteError()) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            hint(errorMessage(*l, *code), std::nullopt);
    }
}

QCoro::Task<bool> DeadlineListPage::changeDoneShown(Deadline deadline, bool done)
{
    if (toggling.contains(deadline.id) || !env.controller)
        co_return false;
    toggling.insert(deadline.id);
    refresh();
    QPointer<DeadlineListPage> self(this);
    auto pending = changeDone(env, deadline.id, done);
    const DoneChange change = co_await std::move(pending);
    if (!self)
        co_return false;
    toggling.remove(deadline.id);
    refresh();
    if (change.failed) {
        hint(doneChangeErrorText(AppLocalizations::of(this), deadline.kind, change), std::nullopt);
        co_return false;
    }
    co_return true;
}

void DeadlineListPage::leaveStore(QPointer<DeadlineController> store)
{
    if (!env.controller || !store)
        return;
    disconnect(env.controller, nullptr, this, nullptr);
    if (env.controller->hasWaitingDeletes())
        closeDeadlineDeleteHint(messenger);
    kit::launch(nullptr, [](QPointer<DeadlineController> target, DeadlineEnv shared) -> QCoro::Task<void> {
        try {
            if (target)
                co_await target->flushDeletes();
        } catch (...) {
            shared.report(std::current_exception());
        }
    }(store, env));
}

void DeadlineListPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
    if (event->type() == QEvent::ParentChange)
        messenger = MessageHost::of(this);
    QWidget::changeEvent(event);
}

void DeadlineListPage::showEvent(QShowEvent *event)
{
    messenger = MessageHost::of(this);
    refresh();
    QWidget::showEvent(event);
}

QWidget *deadlineNotePanel(const QString &text, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("deadline-note-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // Mist alone is all but the page's colour: the theme's line border shows the panel on the
    // page and in a white sheet alike.
    kit::setSurfaceStyle(panel, "notePanel");
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(OvraSpace::m, OvraSpace::s + 2, OvraSpace::m, OvraSpace::s + 2);
    layout->addWidget(kit::label(text, OvraType::bodySmall(), OvraColors::muted, panel));
    return panel;
}

QLabel *liveErrorLabel(QWidget *parent)
{
    QLabel *label = kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger, parent);
    label->hide();
    return label;
}

void setLiveText(QLabel *label, const std::optional<QString> &text)
{
    const QString shown = text.value_or(QString());
    const bool changed = label->text() != shown || label->isHidden() == bool(text);
    label->setText(shown);
    label->setVisible(text.has_value());
    if (changed && text) {
        QAccessibleEvent event(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// --- ElidedLabel ---

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), fullText(text), maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == fullText)
        return;
    fullText = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setForcedLeftToRight(bool on)
{
    leftToRight = on;
    update();
}

Qt::LayoutDirection ElidedLabel::direction() const
{
    return leftToRight ? Qt::LeftToRight : layoutDirection();
}

QStringList ElidedLabel::shownLines(int width) const
{
    QStringList lines;
    if (fullText.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(fullText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction());
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font());
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = fullText.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << fullText.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    const int count = std::max<qsizetype>(1, shownLines(width).size());
    return count * scriptLineSpacing(font(), layoutDirection());
}

QSize ElidedLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(fullText);
    const int width = std::min(natural, 480);
    return QSize(width, heightForWidth(std::max(width, 1)));
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(40, scriptLineSpacing(font(), layoutDirection()));
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int step = scriptLineSpacing(font(), layoutDirection());
    int y = 0;
    // Absolute: the painter of a right-to-left widget would mirror it once more.
    const Qt::Alignment align = Qt::AlignAbsolute | (direction() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    for (const QString &line : shownLines(width())) {
        QTextOption option(align);
        option.setTextDirection(direction());
        // The lines are broken already: wrapped again, a line a fraction too wide for the
        // rectangle would move its last word below it, where the rectangle clips it away.
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRectF(0, y, width(), step), line, option);
        y += step;
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// --- TapArea ---

TapArea::TapArea(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapArea::paintEvent(QPaintEvent *)
{
    if (!hovered && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor overlay = OvraColors::tint;
    overlay.setAlphaF(hasFocus() ? 0.5 : 0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlay);
    painter.drawRoundedRect(rect(), OvraRadius::small, OvraRadius::small);
}

void TapArea::enterEvent(QEnterEvent *)
{
    hovered = true;
    update();
}

void TapArea::leaveEvent(QEvent *)
{
    hovered = false;
    update();
}

// --- quotes ---

DeadlineQuoteBlock::DeadlineQuoteBlock(const QString &quote, const QString &heading, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("deadline-quote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::m);
    row->addWidget(quoteBar(this));
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xs);
    if (!heading.isEmpty())
        column->addWidget(kit::label(heading, OvraType::labelMedium(), OvraColors::muted, this));
    QLabel *text = kit::label(display(quote), OvraType::bodyLarge(), OvraColors::ink, this);
    text->setObjectName(QStringLiteral("deadline-quote-text"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    row->addLayout(column, 1);
}

QuoteSnippet::QuoteSnippet(const QString &quote, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::s + 2);
    // Laid out left to right: the bar stays at the start of the German text.
    setLayoutDirection(Qt::LeftToRight);
    row->addWidget(quoteBar(this, 3));
    auto *text = new ElidedLabel(DeadlineQuoteBlock::display(quote), 3, this);
    text->setObjectName(QStringLiteral("quote-snippet-text"));
    text->setForcedLeftToRight(true);
    OvraType::bodyMedium().applyTo(text);
    kit::setTextColor(text, OvraColors::muted);
    row->addWidget(text, 1);
    setAccessibleName(text->text());
    setFocusPolicy(Qt::NoFocus);
}

DeadlineQuotation::DeadlineQuotation(const QString &quote, QWidget *parent)
    : LocalizedView(false, parent), quote(quote)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::xs);
    period = kit::label(QString(), OvraType::titleMedium(), OvraColors::ink, this);
    period->setObjectName(QStringLiteral("deadline-quotation-period"));
    column->addWidget(period);
    QLabel *text = kit::label(quote, OvraType::bodyMedium(), OvraColors::ink, this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    render();
}

void DeadlineQuotation::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    const std::optional<QString> label = l ? relativeDeadlineLabel(*l, quote) : std::nullopt;
    period->setText(label.value_or(QString()));
    period->setVisible(label.has_value());
}

// --- DeadlineRow ---

DeadlineRow::DeadlineRow(const Deadline &deadline, const QDateTime &now, Tick tick, Tap tap,
                         bool showDocument, bool busy, bool offline, QWidget *parent)
    : LocalizedView(true, parent), current(deadline), now(now), tick(std::move(tick)), tap(std::move(tap)),
      showDocument(showDocument), busy(busy), offline(offline)
{
    setObjectName(QStringLiteral("row-") + deadline.id);
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::xs);

    leading = new QStackedWidget(this);
    leading->setFixedSize(OvraSpace::target, OvraSpace::target);
    box = kit::checkBox(QString(), leading);
    box->setObjectName(QStringLiteral("deadline-") + deadline.id);
    // The 22-pixel box centred in its 48-pixel target, whichever edge it starts from.
    kit::setSurfaceStyle(box, "targetBox");
    connect(box, &QCheckBox::clicked, this, [this](bool checked) {
        if (this->tick)
            this->tick(current, checked);
    });
    ring = new ProgressRing(QString(), 20, leading);
    leading->addWidget(box);
    leading->addWidget(ring);
    row->addWidget(leading, 0, Qt::AlignTop);

    area = new TapArea(this);
    area->setObjectName(QStringLiteral("row-open-") + deadline.id);
    auto *texts = new QHBoxLayout(area);
    texts->setContentsMargins(OvraSpace::xs, OvraSpace::s, OvraSpace::xs, OvraSpace::s);
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xxs);
    dateLine = kit::label(QString(), OvraType::bodySmall(), OvraColors::ink, area);
    labelLine = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, area);
    documentLine = new ElidedLabel(QString(), 2, area);
    OvraType::bodySmall().applyTo(documentLine);
    kit::setTextColor(documentLine, OvraColors::muted);
    column->addWidget(dateLine);
    column->addWidget(labelLine);
    column->addWidget(documentLine);
    texts->addLayout(column, 1);
    chevron = kit::chevron(OvraColors::muted, 20, area);
    texts->addWidget(chevron, 0, Qt::AlignVCenter);
    connect(area, &TapArea::tapped, this, [this] {
        if (this->tap)
            this->tap(current);
    });
    row->addWidget(area, 1);
    render();
}

void DeadlineRow::update(const Deadline &deadline, const QDateTime &at, bool isBusy, bool isOffline)
{
    current = deadline;
    now = at;
    busy = isBusy;
    offline = isOffline;
    render();
}

void DeadlineRow::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    leading->setCurrentWidget(busy ? static_cast<QWidget *>(ring) : box);
    ring->setLabel(l->loading());
    box->setChecked(current.isDone());
    box->setEnabled(!offline);
    box->setAccessibleName(l->deadlineMarkDone());
    const QColor text = current.isDone() ? OvraColors::muted : OvraColors::ink;
    // Lines start at the row's leading edge whatever script their text begins with.
    for (QLabel *line : {dateLine, labelLine})
        kit::alignToLayout(line);
    dateLine->setText(deadlineRowDateLine(*l, current, now));
    kit::setTextColor(dateLine, text);
    labelLine->setText(deadlineRowLabelLine(*l, current));
    kit::setTextColor(labelLine, text);
    const std::optional<QString> document =
        showDocument ? deadlineRowDocumentLine(*l, current) : std::nullopt;
    documentLine->setText(document.value_or(QString()));
    documentLine->setVisible(document.has_value());
    area->setAccessibleName(dateLine->text() + QStringLiteral(", ") + labelLine->text()
                            + (document ? QStringLiteral(", ") + *document : QString()));
}

// --- DeadlineLineView ---

DeadlineLineView::DeadlineLineView(OpenDocument openDocument, std::function<void()> openDeadlines,
                                   QWidget *parent)
    : LocalizedView(true, parent), openDocument(std::move(openDocument)), openDeadlines(std::move(openDeadlines))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    fade = new QWidget(this);
    fade->setObjectName(QStringLiteral("deadline-line-fade"));
    auto *fadeLayout = new QVBoxLayout(fade);
    fadeLayout->setContentsMargins(0, 0, 0, 0);
    card = new TapArea(fade);
    card->setObjectName(QStringLiteral("deadline-line"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(card, "lineCard");
    card->setMinimumHeight(56);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(OvraSpace::m, OvraSpace::s, OvraSpace::m, OvraSpace::s);
    row->setSpacing(OvraSpace::m);
    QWidget *marker = quoteBar(card);
    marker->setObjectName(QStringLiteral("deadline-line-marker"));
    row->addWidget(marker);
    icon = new QLabel(card);
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xxs);
    OvraTextStyle heavy = OvraType::labelMedium();
    heavy.weight = QFont::Black;
    title = kit::label(QString(), heavy, OvraColors::muted, card);
    detail = new ElidedLabel(QString(), 3, card);
    OvraType::bodyMedium().applyTo(detail);
    kit::setTextColor(detail, OvraColors::ink);
    column->addWidget(title);
    column->addWidget(detail);
    row->addLayout(column, 1);
    arrow = kit::chevron(OvraColors::muted, 20, card);
    arrow->setObjectName(QStringLiteral("deadline-line-arrow"));
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    fadeLayout->addWidget(card);
    outer->addWidget(fade);
    connect(card, &TapArea::tapped, this, [this] {
        if (current.deadline && this->openDocument)
            this->openDocument(*current.deadline);
        else if (this->openDeadlines)
            this->openDeadlines();
    });

    appear = new QVariantAnimation(this);
    appear->setDuration(appearMs);
    appear->setEasingCurve(QEasingCurve::OutCubic);
    appear->setStartValue(0.0);
    appear->setEndValue(1.0);
    connect(appear, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setAppear(value.toReal()); });
    auto *effect = new QGraphicsOpacityEffect(fade);
    fade->setGraphicsEffect(effect);
    setAppear(0);
}

void DeadlineLineView::setAppear(qreal value)
{
    appearValue = value;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(fade->graphicsEffect())) {
        effect->setOpacity(value);
        effect->setEnabled(value < 1.0);
    }
    // The card's height is only asked for midway: a hidden line lays nothing out.
    int maximum = 0;
    if (value >= 1.0)
        maximum = QWIDGETSIZE_MAX;
    else if (value > 0)
        maximum = int(fade->sizeHint().height() * value);
    setMaximumHeight(maximum);
    setVisible(value > 0);
}

void DeadlineLineView::setLine(const DeadlineLine &line, const QDateTime &at)
{
    const bool wasHidden = current.state == DeadlineLineState::hidden;
    const bool first = !hasLine;
    hasLine = true;
    current = line;
    now = at;
    render();
    const bool hidden = line.state == DeadlineLineState::hidden;
    if (hidden) {
        appear->stop();
        setAppear(0);
    } else if (first || deadlineReducedMotion()) {
        appear->stop();
        setAppear(1);
    } else if (wasHidden) {
        appear->stop();
        appear->start();
    }
}

void DeadlineLineView::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    const bool overdue = current.state == DeadlineLineState::overdue;
    const DeadlineLineTexts texts = deadlineLineTexts(*l, current, now);
    title->setText(texts.title);
    kit::setTextColor(title, overdue ? OvraColors::amberInk : OvraColors::muted);
    detail->setText(texts.detail.value_or(QString()));
    detail->setVisible(texts.detail.has_value());
    icon->setPixmap(deadlinePixmap(overdue ? DeadlineIcon::clock : DeadlineIcon::calendar,
                                   overdue ? OvraColors::amberInk : OvraColors::muted, 22));
    card->setAccessibleName(texts.detail ? texts.title + QStringLiteral(", ") + *texts.detail
                                         : texts.title);
}

// --- DeadlineSuggestionCard ---

DeadlineSuggestionCard::DeadlineSuggestionCard(const DeadlineSuggestion &s, const QDateTime &now,
                                               std::function<void()> remember,
                                               std::function<void()> change,
                                               std::optional<QString> reminderHint, bool busy,
                                               std::optional<QString> error, QWidget *parent)
    : QWidget(parent)
{
    const QString base = QStringLiteral("suggestion-") + QString::number(s.number);
    setObjectName(base);
    setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(this, "card");
    const AppLocalizations *found = AppLocalizations::maybeOf(parent);
    std::unique_ptr<AppLocalizations> fallback;
    if (!found)
        fallback = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations &l = found ? *found : *fallback;
    const bool appointment = s.kind == DeadlineKind::appointment;
    const bool past = suggestionIsPast(s, now);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
    column->setSpacing(OvraSpace::s);
    column->addWidget(kit::label(appointment ? l.appointmentFound() : l.suggestionFound(),
                                 OvraType::labelMedium(), OvraColors::muted, this));
    QLabel *date = kit::label(suggestionDateLabel(l, s, now), OvraType::headlineSmall(),
                              OvraColors::ink, this);
    date->setObjectName(base + QStringLiteral("-date"));
    column->addWidget(date);
    if (const std::optional<QString> detail = suggestionDetailLabel(l, s, now))
        column->addWidget(kit::label(*detail, OvraType::bodyMedium(), OvraColors::ink, this));
    if (!s.date)
        column->addWidget(kit::label(l.suggestionChooseDate(), OvraType::bodyMedium(),
                                     OvraColors::muted, this));
    if (past) {
        auto *note = new QWidget(this);
        note->setObjectName(base + QStringLiteral("-past"));
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(OvraSpace::s);
        row->addWidget(iconLabel(DeadlineIcon::clock, OvraColors::amberInk, 18, note), 0, Qt::AlignTop);
        row->addWidget(kit::label(l.suggestionPast(), OvraType::bodyMedium(), OvraColors::amberInk, note), 1);
        column->addWidget(note);
    }
    column->addWidget(new QuoteSnippet(s.quote, this));

    const QString rememberText = appointment ? l.appointmentRemember() : l.suggestionRemember();
    QPushButton *rememberButton = past ? kit::outlinedButton(busy ? QString() : rememberText, this)
                                       : kit::filledButton(busy ? QString() : rememberText, this);
    rememberButton->setObjectName(base + QStringLiteral("-remember"));
    rememberButton->setEnabled(!busy);
    if (busy) {
        rememberButton->setAccessibleName(l.loading());
        auto *ringLayout = new QHBoxLayout(rememberButton);
        ringLayout->setContentsMargins(0, 0, 0, 0);
        ringLayout->addWidget(new ProgressRing(l.loading(), 20, rememberButton), 0, Qt::AlignCenter);
    }
    connect(rememberButton, &QPushButton::clicked, this, [remember] {
        if (remember)
            remember();
    });
    column->addWidget(rememberButton);
    if (reminderHint) {
        QLabel *hint = kit::label(*reminderHint, OvraType::bodySmall(), OvraColors::muted, this);
        hint->setObjectName(base + QStringLiteral("-hint"));
        column->addWidget(hint);
    }
    if (s.date) {
        QPushButton *changeButton = kit::outlinedButton(l.suggestionChange(), this);
        changeButton->setObjectName(base + QStringLiteral("-change"));
        changeButton->setEnabled(!busy);
        connect(changeButton, &QPushButton::clicked, this, [change] {
            if (change)
                change();
        });
        column->addWidget(changeButton);
    }
    if (error) {
        QLabel *errorLabel = liveErrorLabel(this);
        errorLabel->setObjectName(base + QStringLiteral("-error"));
        column->addWidget(errorLabel);
        setLiveText(errorLabel, error);
    }
}

QString DeadlineSuggestionCard::identifierBase() const
{
    return objectName();
}

// --- ExplanationDeadlineRow ---

ExplanationDeadlineRow::ExplanationDeadlineRow(const QString &quote, const OvraDocument &document,
                                               DeadlineEnv env, int index, QWidget *parent)
    : LocalizedView(false, parent), quote(quote), document(document), env(std::move(env)), index(index)
{
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::s);
    sideBySide = new QWidget(this);
    quotation = new DeadlineQuotation(quote, sideBySide);
    actionBox = new QWidget(sideBySide);
    auto *actionLayout = new QVBoxLayout(actionBox);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sideBySide);
    error = liveErrorLabel(this);
    column->addWidget(error);
    auto *grid = new QBoxLayout(QBoxLayout::LeftToRight, sideBySide);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(OvraSpace::m);
    grid->addWidget(quotation, 1);
    grid->addWidget(actionBox, 0, Qt::AlignTop);
    if (this->env.controller)
        connect(this->env.controller, &DeadlineController::changed, this, [this] { render(); });
    render();
}

void ExplanationDeadlineRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool nowNarrow = width() < 360;
    if (nowNarrow != narrow) {
        narrow = nowNarrow;
        if (auto *grid = qobject_cast<QBoxLayout *>(sideBySide->layout()))
            grid->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

void ExplanationDeadlineRow::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l || !env.controller)
        return;
    const DeadlineController &store = *env.controller;
    const std::optional<QDate> date = explanationQuoteDate(quote);
    bool saved = false;
    if (date) {
        for (const Deadline &d : store.deadlinesFor(document.id))
            saved = saved || (!d.isDone() && d.dueDate == *date);
    }
    const bool loading = store.loading() && store.allDeadlines().isEmpty();
    const std::optional<QString> code = store.loading() ? std::nullopt : store.errorCode();

    QLayout *actions = actionBox->layout();
    while (QLayoutItem *item = actions->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (saved) {
        auto *chip = new QWidget(actionBox);
        chip->setObjectName(QStringLiteral("explanation-deadline-saved-") + QString::number(index));
        chip->setAttribute(Qt::WA_StyledBackground, true);
        kit::setSurfaceStyle(chip, "savedChip");
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(OvraSpace::s, OvraSpace::xs, OvraSpace::m, OvraSpace::xs);
        row->addWidget(iconLabel(DeadlineIcon::check, OvraColors::brand, 18, chip));
        row->addWidget(kit::label(l->suggestionRemembered(), OvraType::labelLarge(), OvraColors::ink, chip));
        actions->addWidget(chip);
    } else {
        QPushButton *button = kit::filledButton(loading ? QString() : l->suggestionRemember(), actionBox);
        button->setObjectName(QStringLiteral("explanation-deadline-") + QString::number(index));
        button->setEnabled(!loading);
        if (loading) {
            button->setAccessibleName(l->loading());
            auto *ringLayout = new QHBoxLayout(button);
            ringLayout->setContentsMargins(0, 0, 0, 0);
            ringLayout->addWidget(new ProgressRing(l->loading(), 20, button), 0, Qt::AlignCenter);
        }
        connect(button, &QPushButton::clicked, this, [this] { open(); });
        actions->addWidget(button);
    }
    setLiveText(error, code ? std::optional<QString>(errorMessage(*l, *code)) : std::nullopt);
}

void ExplanationDeadlineRow::open()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    startDeadlineSheetWithActions(this, explanationDraft(*l, document.id, quote), env);
}
