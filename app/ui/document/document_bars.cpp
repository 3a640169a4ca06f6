/*
 * Builds the bars around a document page: a top bar with title and menu, a bottom row of tools,
 * notice pills, a title that shrinks to fit, and a band that slides its child in and out. The bars
 * get their content through setters and answer with signals or with commands on a DocumentActions
 * pointer, which may be null. The bar title, the toolbar and the document title recompute their
 * text size when PlatformPrefsSignals reports a change, while a notice takes its size once, when
 * it is built.
 */
#include "ui/document/document_bars.h"

#include "platform/async/background_task.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/launch.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/chevron.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/menu.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/document_kit/document_actions.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

// The first character with a strong direction decides, so a title that begins with Latin letters
// counts as left to right even if Arabic words follow, and one of digits alone does too.
bool rightToLeft(const QString &text)
{
    return text.isRightToLeft();
}

// The title button: one line with an ellipsis, in the direction of its own text.
class TitleButton : public QAbstractButton
{
public:
    explicit TitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(OvraSpace::target);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        applyTextScale();
        connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this,
                [this] { applyTextScale(); });
    }
    // The screen's text scale, limited to 1.15.
    void applyTextScale()
    {
        QFont f = OvraType::titleMedium().font();
        // A scale of 1.0 gives 16 px; 1.15 and anything above it give 18 px, since 18.4 is
        // rounded.
        f.setPixelSize(int(std::round(16 * std::min(1.15, PlatformPrefs::current().textScale()))));
        if (font() != f) {
            setFont(f);
            update();
        }
    }
    // Neither hint looks at the text, so a long title cannot push the bar wider; it is elided in
    // paintEvent() instead.
    QSize sizeHint() const override { return {120, OvraSpace::target}; }
    QSize minimumSizeHint() const override { return {24, OvraSpace::target}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor overlay = OvraColors::tint;
            overlay.setAlphaF(0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(overlay);
            p.drawRoundedRect(rect(), OvraRadius::small, OvraRadius::small);
        }
        if (hasFocus())
            kit::paintFocusRing(p, QRectF(rect()), OvraRadius::small);
        const QRect inner = rect().adjusted(OvraSpace::s, 0, -OvraSpace::s, 0);
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, inner.width());
        QTextOption option(Qt::AlignCenter);
        // The direction comes from the whole title, not the elided piece, and not from the layout
        // direction of the screen.
        option.setTextDirection(rightToLeft(text()) ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        p.setPen(OvraColors::ink);
        p.setFont(font());
        p.drawText(QRectF(inner), shown, option);
    }
    // The hover overlay is read from underMouse() while painting, so entering and leaving must
    // each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

// The mirroring is baked into the icon here, so a button whose icon depends on the direction needs
// a new icon when the direction changes.
QToolButton *barIconButton(DocumentIcon icon, bool mirrored, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(documentIcon(icon, OvraColors::ink, 24, mirrored));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(OvraSpace::target, OvraSpace::target);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// ---- FramedBand

FramedBand::FramedBand(Edge edge, QWidget *parent) : QWidget(parent), edge(edge)
{
    // This tells Qt not to clear the background first, so paintEvent() has to cover the whole
    // rectangle; without its white fill, stale pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramedBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The line lies inside the band, on its first or last pixel row, so the layouts on top of it
    // must leave that row free.
    const int y = edge == Edge::top ? 0 : height() - 1;
    p.fillRect(QRect(0, y, width(), 1), OvraColors::line);
}

// ---- DocumentTopBar

DocumentTopBar::DocumentTopBar(QWidget *parent) : FramedBand(Edge::bottom, parent)
{
    setMinimumHeight(56);
    auto *layout = new QHBoxLayout(this);
    // The extra pixel at the bottom keeps the buttons off the line that FramedBand paints there.
    layout->setContentsMargins(OvraSpace::xs, OvraSpace::xs, OvraSpace::xs, OvraSpace::xs + 1);
    layout->setSpacing(0);
    back = identified(QStringLiteral("document-back"), barIconButton(DocumentIcon::back, false, this));
    connect(back, &QToolButton::clicked, this, &DocumentTopBar::backRequested);
    layout->addWidget(back);
    titleButton = identified(QStringLiteral("document-bar-title-button"), new TitleButton(this));
    connect(titleButton, &QAbstractButton::clicked, this, &DocumentTopBar::titleRequested);
    layout->addWidget(titleButton, 1);
    more = identified(QStringLiteral("document-more"), barIconButton(DocumentIcon::more, false, this));
    connect(more, &QToolButton::clicked, this, &DocumentTopBar::openMenu);
    layout->addWidget(more);
    // A placeholder as large as the menu button; setEntries() shows exactly one of the two.
    moreSpace = new QWidget(this);
    moreSpace->setFixedSize(OvraSpace::target, OvraSpace::target);
    layout->addWidget(moreSpace);
    moreSpace->hide();
    back->setIcon(
        documentIcon(DocumentIcon::back, OvraColors::ink, 24, layoutDirection() == Qt::RightToLeft));
}

void DocumentTopBar::changeEvent(QEvent *event)
{
    // The back arrow is a ready-made picture, so it is built again for the new direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        back->setIcon(
            documentIcon(DocumentIcon::back, OvraColors::ink, 24, layoutDirection() == Qt::RightToLeft));
    FramedBand::changeEvent(event);
}

void DocumentTopBar::setTitle(const QString &title, const QString &hint)
{
    titleButton->setText(title);
    titleButton->setAccessibleName(title);
    titleButton->setAccessibleDescription(hint);
    titleButton->setToolTip(title);
    titleButton->update();
}

void DocumentTopBar::setEntries(DocumentActions *actions, QList<DocumentAction> entries,
                                const QString &moreLabel)
{
    commands = actions;
    // An empty list hides the menu button altogether. The entries are only stored here and turned
    // into a menu on each opening, so a later call takes effect at the next click.
    menuEntries = std::move(entries);
    more->setToolTip(moreLabel);
    more->setAccessibleName(moreLabel);
    more->setVisible(!menuEntries.isEmpty());
    // Without a menu the space stays, so the title stays centred.
    moreSpace->setVisible(menuEntries.isEmpty());
}

// The parent owns the returned menu. Without commands the menu is still valid, only empty.
QMenu *DocumentTopBar::buildMenu(QWidget *parent) const
{
    auto *menu = new OvraMenu(parent);
    menu->setObjectName(QStringLiteral("document-menu"));
    if (commands)
        commands->fill(menu, menuEntries);
    return menu;
}

void DocumentTopBar::openMenu()
{
    QMenu *menu = buildMenu(this);
    // Each opening builds a new menu, so the old one must go when it closes; otherwise they would
    // pile up as children of the bar.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The anchor is the lower end corner of the button: bottom right when reading left to right,
    // bottom left otherwise.
    const QPoint at =
        more->mapToGlobal(QPoint(layoutDirection() == Qt::RightToLeft ? 0 : more->width(), more->height()));
    // The chosen entry's action runs its command itself.
    auto show = [](QMenu *menu, QPoint at) -> QCoro::Task<void> { co_await awaitMenu(menu, at); };
    // The menu and the point are passed as arguments, not captured, because the coroutine keeps
    // its parameters while the lambda object is gone once this function returns.
    kit::launch(this, show(menu, at));
}

// ---- DocumentTool

DocumentTool::DocumentTool(DocumentToolSpec toolSpec, DocumentIcon icon, QColor color, bool wrap,
                           QWidget *parent)
    : QAbstractButton(parent), icon(icon), color(std::move(color)), wrap(wrap)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The ring must exist before setSpec() runs, as that sets its label and visibility.
    ring = new ProgressRing(QString(), 22, this);
    ring->hide();
    setSpec(toolSpec);
}

// Painting, the size hint and the toolbar's measuring all take their font from here, so they agree
// on the rounding: factor 1.3 gives 15.6 and thus 16 px. The lower bound of 1 is there because Qt
// rejects a pixel size of zero.
QFont DocumentTool::labelFont(double factor)
{
    QFont f = OvraType::labelMedium().font();
    f.setWeight(QFont::DemiBold);
    f.setPixelSize(std::max(1, int(std::round(12 * factor))));
    return f;
}

// Replaces the whole state of the tool, so the toolbar can reuse a widget when only labels, badges
// or the busy and enabled flags change. The semantic label, if given, replaces the visible one for
// screen readers only.
void DocumentTool::setSpec(const DocumentToolSpec &toolSpec)
{
    current = toolSpec;
    setObjectName(toolSpec.id);
    setText(toolSpec.label);
    setEnabled(toolSpec.enabled);
    setAccessibleName(toolSpec.semanticLabel.isEmpty() ? toolSpec.label : toolSpec.semanticLabel);
    // The ring has a name only while it is busy, so an idle one carries no stale label.
    ring->setLabel(toolSpec.busy ? toolSpec.label : QString());
    ring->setVisible(toolSpec.busy);
    updateGeometry();
    update();
}

// An empty factor means that no common size was set: paintEvent() then fits this label on its own,
// and sizeHint() reckons with 1.0.
void DocumentTool::setLabelScale(std::optional<double> factor)
{
    if (scale == factor)
        return;
    scale = factor;
    updateGeometry();
    update();
}

QSize DocumentTool::sizeHint() const
{
    const QFont f = labelFont(scale.value_or(1.0));
    const int lines = wrap ? 2 : 1;
    // Arabic and Persian letters reach further below the line than Latin ones ("ی").
    const double line = std::max<double>(QFontMetricsF(f).height(), scriptLineSpacing(f, layoutDirection()));
    // The sum is 4 px above the icon, 28 px for the icon, the label lines and 4 px below. With a
    // line of 15 px a wrapping tool asks for 66 px and a single-line one for 51 px.
    return {48, int(std::ceil(4 + 28 + line * lines + 4))};
}

QSize DocumentTool::minimumSizeHint() const
{
    return {48, 48};
}

void DocumentTool::enterEvent(QEnterEvent *)
{
    hovered = true;
    update();
}

void DocumentTool::leaveEvent(QEvent *)
{
    hovered = false;
    update();
}

void DocumentTool::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (hovered || isDown())) {
        QColor overlay = OvraColors::tint;
        overlay.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(rect(), OvraRadius::control, OvraRadius::control);
    }
    if (hasFocus())
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::control);
    const QColor tone = isEnabled() ? color : OvraColors::disabledInk;
    const QRect iconArea(0, 4, width(), 28);
    const QRect iconRect(iconArea.center().x() - 11, iconArea.center().y() - 11, 24, 24);
    // The ring is a child widget and does not move with the painted icon, so it is centred anew
    // for the current width.
    ring->setGeometry(iconArea.center().x() - 10, iconArea.center().y() - 10, 22, 22);
    // A busy tool shows the ring in place of its icon, and the Explain tool paints no icon at all,
    // only its label.
    if (!current.busy && current.kind != DocumentAction::explain)
        p.drawPixmap(iconRect, documentPixmap(icon, tone, 24));
    if (current.badge) {
        // Over the icon's top end corner: 2 px above it, 4 px beyond its end edge.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int x = rtl ? iconRect.left() - 4 - 10 + 6 : iconRect.right() + 4 - 6;
        QRectF disc(x, iconRect.top() - 2, 10, 10);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(*current.badge);
        p.drawEllipse(disc);
    }
    // These numbers match sizeHint(): the icon area ends at y 31, so at a height of 66 px the
    // label starts at 32 and has 30 px, just enough for two lines of 15 px.
    const QRect labelRect(2, iconArea.bottom() + 1, width() - 4, height() - iconArea.bottom() - 5);
    p.setPen(tone);
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(layoutDirection());
    if (scale) {
        const QFont f = labelFont(*scale);
        p.setFont(f);
        const QFontMetricsF m(f);
        if (wrap) {
            // At most two lines, the second ending in an ellipsis.
            option.setWrapMode(QTextOption::WordWrap);
            QTextLayout layout(current.label, f);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            // QTextLayout only finds the line breaks here; the pieces are collected and drawn as
            // one text below. A short label ends the loop after one line.
            for (int i = 0; i < 2; ++i) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(labelRect.width());
                const bool last = i == 1;
                // The last line takes everything left of the label, not just what fits, so that
                // elidedText() sees the overflow and adds the ellipsis. With the piece that fits
                // alone, the end of a long label would vanish without a sign.
                QString piece = last ? current.label.mid(line.textStart())
                                     : current.label.mid(line.textStart(), line.textLength());
                lines << m.elidedText(piece.trimmed(), Qt::ElideRight, labelRect.width());
            }
            layout.endLayout();
            // The breaks are now newlines in the text, so wrapping is turned off to keep a third
            // line from appearing.
            option.setWrapMode(QTextOption::NoWrap);
            p.drawText(QRectF(labelRect), lines.join(QLatin1Char('\n')), option);
        } else {
            option.setWrapMode(QTextOption::NoWrap);
            // Clipped at the sides only: a letter's tail may use the space below.
            p.setClipRect(labelRect.adjusted(0, 0, 0, height() - labelRect.bottom()));
            p.drawText(QRectF(labelRect), current.label, option);
        }
    } else {
        // Without a shared scale the label fits itself, in at most two lines.
        QFont f = labelFont(1.0);
        const double factor = fitTextScale(current.label, f, labelRect.width(), 1.0, 1.0);
        f = labelFont(factor);
        p.setFont(f);
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(labelRect), current.label, option);
    }
}

// ---- DocumentToolbar

DocumentToolbar::DocumentToolbar(QWidget *parent) : FramedBand(Edge::top, parent)
{
    setMinimumHeight(56);
    auto *outer = new QHBoxLayout(this);
    // Here the extra pixel is at the top, where this band has its line.
    outer->setContentsMargins(OvraSpace::xs, OvraSpace::xs + 1, OvraSpace::xs, OvraSpace::xs);
    row = new QWidget(this);
    row->setMaximumWidth(640);
    rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this,
            &DocumentToolbar::rescale);
    // Centred, at most 640 px wide.
    outer->addStretch(1);
    // The stretch of 1000 against 1 on each side gives the row nearly all the width until it
    // reaches its maximum of 640 px; beyond that the two side stretches share the rest equally.
    outer->addWidget(row, 1000, Qt::AlignTop);
    outer->addStretch(1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

namespace {

// An action without a glyph of its own falls back to the info icon.
DocumentIcon toolIcon(DocumentAction kind)
{
    return documentActionLook(kind).glyph.value_or(DocumentIcon::info);
}

} // namespace

// Passes the enabled flags on to the commands, then brings the row in line with the specs. The
// tools are rebuilt only if the kinds or their order differ; otherwise the existing widgets are
// updated, so a focused tool keeps its focus through a change of state.
void DocumentToolbar::setTools(const QList<DocumentToolSpec> &specs, DocumentActions *actions)
{
    commands = actions;
    if (commands)
        for (const DocumentToolSpec &toolSpec : specs)
            commands->setEnabled(toolSpec.kind, toolSpec.enabled);
    // The size is compared first, so the loop never reads past the end of toolList.
    bool same = specs.size() == toolList.size();
    for (qsizetype i = 0; same && i < specs.size(); ++i)
        same = toolList[i]->toolSpec().kind == specs[i].kind;
    if (!same) {
        // A deleted widget leaves its layout by itself, so rowLayout needs no clearing, but
        // toolList does, as it would keep dangling pointers.
        qDeleteAll(toolList);
        toolList.clear();
        for (const DocumentToolSpec &toolSpec : specs) {
            const bool explain = toolSpec.kind == DocumentAction::explain;
            auto *tool = new DocumentTool(toolSpec, toolIcon(toolSpec.kind),
                                          explain ? OvraColors::brand : OvraColors::ink, explain, row);
            // The Explain tool takes the focus in its place in the row (the floating button
            // over it shows the focus): Enter or Space on it explains.
            const DocumentAction kind = toolSpec.kind;
            // Only the kind is captured. The commands are read at the time of the click, so a
            // reused tool triggers the object given in the latest setTools() call.
            connect(tool, &QAbstractButton::clicked, this, [this, kind] {
                if (commands)
                    commands->trigger(kind);
            });
            rowLayout->addWidget(tool, 1, Qt::AlignTop);
            toolList.append(tool);
        }
    } else {
        for (qsizetype i = 0; i < specs.size(); ++i)
            toolList[i]->setSpec(specs[i]);
    }
    // Needed on both paths: new labels can change the common scale, and new tools have none yet.
    rescale();
}

// Returns the first tool of that kind, or null if the row has none, so callers have to check.
DocumentTool *DocumentToolbar::tool(DocumentAction kind) const
{
    for (DocumentTool *t : toolList)
        if (t->toolSpec().kind == kind)
            return t;
    return nullptr;
}

// Null as long as the specs contain no Explain tool. The widget can be deleted by a later
// setTools(), so it should be fetched again after one.
QWidget *DocumentToolbar::explainFocus() const
{
    return tool(DocumentAction::explain);
}

void DocumentToolbar::resizeEvent(QResizeEvent *event)
{
    FramedBand::resizeEvent(event);
    rescale();
}

// Finds one text scale for the whole row, so that the labels do not differ in size from tool to
// tool. It runs after every change of the tools, the width or the text preferences.
void DocumentToolbar::rescale()
{
    QStringList labels;
    QSet<QString> wrapping;
    for (DocumentTool *t : toolList) {
        labels << t->toolSpec().label;
        // Only the Explain label may break into two lines, which matches the wrap flag its tool
        // gets in setTools().
        if (t->toolSpec().kind == DocumentAction::explain)
            wrapping.insert(t->toolSpec().label);
    }
    // The width is worked out from the bar and not read from the row, whose own geometry may still
    // be the old one at this point. Margins and the limit of 640 px mirror the constructor.
    const double width = std::min(640, std::max(0, this->width() - 2 * OvraSpace::xs));
    // A text scale of 2.0 starts the search at 1.3, a scale of 1.1 at 1.1.
    const double start = std::min(1.3, PlatformPrefs::current().textScale());
    const std::optional<double> factor =
        width > 0
            ? sharedLabelScale(labels, wrapping, start, width,
                               [](const QString &word, double f) {
                                   // Words are measured in the very font that the tool paints
                                   // with, so its rounding to whole pixels is part of the result.
                                   return QFontMetricsF(DocumentTool::labelFont(f)).horizontalAdvance(word);
                               })
            : std::nullopt;
    // If there is no width yet, or no common scale was found, the tools receive an empty factor
    // and each fits its own label.
    for (DocumentTool *t : toolList)
        t->setLabelScale(factor);
}

// ---- DocumentNoticeView

DocumentNoticeView::DocumentNoticeView(const DocumentNoticeSpec &noticeSpec, QWidget *parent)
    : QWidget(parent), current(noticeSpec)
{
    setObjectName(noticeSpec.key);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OvraColors::canvas);
    setPalette(pal);
    setMinimumHeight(48);
    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(OvraSpace::l, OvraSpace::s, OvraSpace::l, OvraSpace::s);
    pill = new QWidget(this);
    pill->setMinimumHeight(32);
    // Clicks on the pill and its children pass through to the notice itself, whose
    // mouseReleaseEvent() handles the tap.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(pill);
    // The end margin is smaller when a chevron closes the row.
    row->setContentsMargins(OvraSpace::m, OvraSpace::xs, tappable() ? OvraSpace::s : OvraSpace::l,
                            OvraSpace::xs);
    row->setSpacing(OvraSpace::s);
    // The tone colours only the icon; the text stays in ink, and tones other than danger and
    // warning give a muted icon.
    const QColor accent = noticeSpec.tone == DocumentNoticeTone::danger    ? OvraColors::danger
                          : noticeSpec.tone == DocumentNoticeTone::warning ? OvraColors::amberInk
                                                                           : OvraColors::muted;
    if (noticeSpec.icon == DocumentNoticeIcon::busy) {
        row->addWidget(new ProgressRing(QString(), 16, pill));
    } else {
        auto *mark = new QLabel(pill);
        // Also the result for any icon without a case of its own below.
        DocumentIcon icon = DocumentIcon::info;
        switch (noticeSpec.icon) {
        case DocumentNoticeIcon::error:
            icon = DocumentIcon::error;
            break;
        case DocumentNoticeIcon::event:
            icon = DocumentIcon::event;
            break;
        case DocumentNoticeIcon::copy:
            icon = DocumentIcon::copy;
            break;
        case DocumentNoticeIcon::clip:
            icon = DocumentIcon::clip;
            break;
        case DocumentNoticeIcon::search:
            icon = DocumentIcon::search;
            break;
        case DocumentNoticeIcon::people:
            icon = DocumentIcon::people;
            break;
        default:
            break;
        }
        mark->setPixmap(documentPixmap(icon, accent, 16));
        mark->setFixedSize(16, 16);
        row->addWidget(mark);
    }
    text = new ElidedLabel(noticeSpec.text, 1, pill);
    text->setObjectName(QStringLiteral("document-notice-text"));
    QFont f = OvraType::labelMedium().font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    // The text grows with the preferences up to 1.3, where 15.6 is rounded to 16 px.
    f.setPixelSize(int(std::round(12 * std::min(1.3, PlatformPrefs::current().textScale()))));
    text->setFont(f);
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, OvraColors::ink);
    text->setPalette(tp);
    // The tooltip keeps the full text within reach when the label is elided.
    text->setToolTip(noticeSpec.text);
    // Short notices are never cut; long ones elide once the pill meets the band's margins.
    text->setMinimumWidth(std::min(QFontMetrics(f).horizontalAdvance(noticeSpec.text) + 16, 240));
    // Centred in the pill: the label is one line high, the pill at least 32 px.
    row->addWidget(text, 1, Qt::AlignVCenter);
    // Only a notice that can be tapped takes the focus, so the Tab key passes over purely
    // informative ones.
    if (tappable()) {
        auto *chevron = kit::chevron(OvraColors::muted, 16, pill);
        chevron->setObjectName(QStringLiteral("document-notice-chevron"));
        row->addWidget(chevron);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    band->addStretch(1);
    band->addWidget(pill, 0);
    band->addStretch(1);
    // The pill may shrink below its size hint but not grow past it, which leaves the spare width
    // to the stretches beside it.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAccessibleName(noticeSpec.text);
    // Busy and danger notices raise an alert for screen readers as soon as they are built; the
    // others raise none here.
    if (noticeSpec.icon == DocumentNoticeIcon::busy || noticeSpec.tone == DocumentNoticeTone::danger) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

// The pill's outline is painted here, on the parent, from the geometry of the child. The half
// pixel of inset puts a pen of 1 px on whole pixels, and a radius of half the height makes the
// ends fully round.
void DocumentNoticeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), OvraColors::canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pill->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? OvraColors::focus : OvraColors::line, hasFocus() ? 2 : 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// The tap counts on release and only inside the notice, so dragging off before letting go cancels
// it.
void DocumentNoticeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (tappable() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void DocumentNoticeView::keyPressEvent(QKeyEvent *event)
{
    if (tappable()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space)) {
        if (!event->isAutoRepeat()) // a held key taps once
            emit tapped();
        // Repeats of a held key are swallowed here as well, so they do not travel on to the parent
        // widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- DocumentTitleText

DocumentTitleText::DocumentTitleText(const QString &title, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("document-title-text"));
    markAsHeading(this);
    // QLabel would otherwise guess the format and could render a title that looks like markup as
    // rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, OvraColors::ink);
    setPalette(pal);
    setTitle(title);
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this, &DocumentTitleText::fit);
}

// AlignAbsolute keeps Qt from swapping left and right on its own, so the side is chosen by hand
// from the layout direction at the time of the call.
void DocumentTitleText::setTitle(const QString &title)
{
    // At the start edge of the screen, whatever the direction of the title's own text.
    setAlignment(Qt::AlignAbsolute | Qt::AlignTop
                 | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    setText(title);
    fit();
}

void DocumentTitleText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

// Measures the widest piece that cannot be broken at the normal size and lets titleFitFactor()
// choose a smaller or equal step for the label's width. Runs on each new title, resize and change
// of preferences.
void DocumentTitleText::fit()
{
    const OvraTextStyle style = OvraType::headlineMedium();
    // A text scale of zero or less is treated as 1.0.
    const double base = PlatformPrefs::current().textScale() > 0 ? PlatformPrefs::current().textScale() : 1.0;
    QFont f = style.font();
    f.setPixelSize(std::max(1, int(std::round(style.size * base))));
    // Splits at white space and behind a hyphen, which stays with its piece: "Miet-Vertrag neu"
    // gives "Miet-", "Vertrag" and "neu", the places where the label may break a line.
    static const QRegularExpression breaks(QStringLiteral("[ \\t\\n]+|(?<=-)"));
    double widest = 0;
    const QFontMetricsF m(f);
    for (const QString &piece : text().split(breaks, Qt::SkipEmptyParts))
        widest = std::max(widest, m.horizontalAdvance(piece));
    // The normal scale stays in force while the label has no width or if no fitting factor is
    // returned.
    double factor = base;
    if (width() > 0)
        if (const std::optional<double> fitted = titleFitFactor(widest, width(), base))
            factor = *fitted;
    currentFactor = factor;
    // Rounded down, unlike the size used for measuring, so the text does not end up larger than
    // the fit: a size of 28 with factor 0.95 is 26.6 and becomes 26 px, not 27.
    f.setPixelSize(std::max(1, int(std::floor(style.size * factor))));
    // An unchanged font is not set again, which spares a new layout on each resize.
    if (font() != f)
        setFont(f);
}

// ---- CollapseBand

CollapseBand::CollapseBand(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), content(child), alignment(alignment), animation(new QVariantAnimation(this))
{
    // The band becomes the child's parent and so its owner; the child must not be null, since it
    // is used right away.
    content->setParent(this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        heightFactor = v.toDouble();
        apply();
    });
    // The fixed vertical policy makes the surrounding layout take the height from sizeHint(),
    // which already contains the factor.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bars change their content (notices come and go): follow their height.
    content->installEventFilter(this);
    apply();
}

bool CollapseBand::eventFilter(QObject *watched, QEvent *event)
{
    // The zero timer puts the measuring off until the child has handled the request itself; as the
    // band is the timer's context, nothing runs once it is destroyed.
    if (watched == content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &CollapseBand::apply);
    return QWidget::eventFilter(watched, event);
}

// The height of the child when fully open, whatever the factor. A child with a hint of 40 and a
// minimum height of 48 counts as 48.
int CollapseBand::fullHeight() const
{
    const int hfw = content->hasHeightForWidth() ? content->heightForWidth(width()) : -1;
    const int hint = hfw > 0 ? hfw : content->sizeHint().height();
    return std::max(hint, content->minimumHeight());
}

QSize CollapseBand::sizeHint() const
{
    const int full = fullHeight();
    return {content->sizeHint().width(), int(std::round(full * heightFactor))};
}

// The width may shrink to nothing, but the height is held at the current share, so a tight layout
// cannot squeeze the band further.
QSize CollapseBand::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void CollapseBand::setShown(bool visible)
{
    // A repeated call is dropped only when idle; during a run it starts the animation again from
    // the current factor towards the same goal.
    if (visible == wanted && animation->state() != QAbstractAnimation::Running)
        return;
    wanted = visible;
    // Stopped before the factor is set, or a running animation would overwrite the value of the
    // reduced motion branch.
    animation->stop();
    const double target = visible ? 1.0 : 0.0;
    if (PlatformPrefs::current().reducedMotion()) {
        heightFactor = target;
        apply();
        return;
    }
    animation->setStartValue(heightFactor);
    animation->setEndValue(target);
    animation->start();
}

void CollapseBand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    apply();
}

// Turns the factor into geometry and can be called at any time. The child keeps its full height
// and is cut off by the band, so its content is not laid out anew for each step of the animation.
void CollapseBand::apply()
{
    const int full = fullHeight();
    const int h = int(std::round(full * heightFactor));
    // This can resize the band and so enter apply() again through resizeEvent(); the height is the
    // same on that second pass, which ends the chain.
    setFixedHeight(h);
    // With a full height of 56 and factor 0.25 the band is 14 px high. Aligned to the bottom, the
    // child sits at y -42 and shows its lowest 14 px; otherwise it sits at 0 and shows its top.
    const int y = (alignment & Qt::AlignBottom) ? h - full : 0;
    content->setGeometry(0, y, width(), full);
    // Hidden bars take no clicks, no focus and are not announced.
    const bool gone = !wanted;
    setAttribute(Qt::WA_TransparentForMouseEvents, gone);
    // The child stays visible while it slides out and is hidden only at factor 0; when opening, it
    // is visible from the first step.
    content->setVisible(!(gone && heightFactor <= 0.0));
    if (gone && content->isAncestorOf(QApplication::focusWidget()))
        content->clearFocus();
}
