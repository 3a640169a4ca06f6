#include "ui/kit/widgets.h"

#include "ui/kit/line_icon.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QStylePainter>
#include <QToolButton>

#include <optional>

namespace kit {

void setSurfaceStyle(QWidget *widget, const char *style)
{
    const QString value = QString::fromLatin1(style);
    if (widget->property("surfaceStyle").toString() == value)
        return;
    widget->setProperty("surfaceStyle", value);
    // A polished widget takes a changed property only when polished again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void transparentScroll(QScrollArea *scroll)
{
    setSurfaceStyle(scroll, "transparentScroll");
}

namespace {

// Watches the scroll bar's coming and going and the area's width and direction, and moves the
// extra margin of the content's layout to the side away from the bar.
class ScrollBarBalance : public QObject
{
public:
    ScrollBarBalance(QScrollArea *scroll, int columnWidth)
        : QObject(scroll), scroll(scroll), column(columnWidth)
    {
        scroll->installEventFilter(this);
        scroll->verticalScrollBar()->installEventFilter(this);
        scroll->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            balance();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void balance()
    {
        QWidget *content = scroll->widget();
        QLayout *layout = content ? content->layout() : nullptr;
        if (!layout)
            return;
        if (!own) {
            own = layout->contentsMargins();
            target = layout;
        } else if (target != layout) {
            return;
        }
        const QScrollBar *bar = scroll->verticalScrollBar();
        const int barWidth = bar->isVisibleTo(scroll) ? bar->width() : 0;
        QMargins wanted = *own;
        // Only while the column keeps its width: a column that fills the area stays as wide as it can.
        const int room = scroll->viewport()->width() - own->left() - own->right();
        if (barWidth > 0 && room - barWidth >= column) {
            if (scroll->layoutDirection() == Qt::RightToLeft)
                wanted.setRight(wanted.right() + barWidth);
            else
                wanted.setLeft(wanted.left() + barWidth);
        }
        if (layout->contentsMargins() != wanted)
            layout->setContentsMargins(wanted);
    }

    QScrollArea *scroll;
    int column;
    std::optional<QMargins> own;
    QPointer<QLayout> target;
};

} // namespace

void centreBesideScrollBar(QScrollArea *scroll, int columnWidth)
{
    new ScrollBarBalance(scroll, columnWidth);
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, OvraColors::line);
    line->setPalette(palette);
    return line;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    // A disabled button's children keep greying out with it.
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    widget->setPalette(palette);
}

namespace {

bool paintPlainText(QLabel *label, Qt::LayoutDirection direction);
const QString edgeKeeperName = QStringLiteral("kit-edge-keeper");

// The edge of a layout direction: absolute, as a label would otherwise read a left or right
// edge by the direction of its text.
Qt::Alignment edgeOf(bool trailing, Qt::LayoutDirection direction)
{
    const bool right = (direction == Qt::RightToLeft) != trailing;
    return Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft);
}

// Makes a kit label's leading or trailing alignment mean the edge of its layout direction rather
// than of its text: an Arabic screen's German title, e-mail address or "12/80" counter sits
// where the screen's own words do, while the text keeps its own direction. Settled before every
// paint and on a change of direction, so alignments set at any time count. A label given a
// centre or an absolute edge of its own keeps it (unless that is the edge it already had: the
// two cannot be told apart, use a plain QLabel for a fixed edge).
class EdgeKeeper : public QObject
{
public:
    explicit EdgeKeeper(QLabel *label) : QObject(label)
    {
        setObjectName(edgeKeeperName);
        label->installEventFilter(this);
    }

    static EdgeKeeper *of(QLabel *label)
    {
        if (auto *keeper = label->findChild<QObject *>(edgeKeeperName, Qt::FindDirectChildrenOnly))
            return static_cast<EdgeKeeper *>(keeper);
        return new EdgeKeeper(label);
    }

    void settle(QLabel *label)
    {
        const Qt::Alignment now = label->alignment();
        const Qt::Alignment horizontal = now & Qt::AlignHorizontal_Mask;
        if (!(now & Qt::AlignAbsolute)
            && (horizontal == Qt::AlignLeading || horizontal == Qt::AlignTrailing)) {
            edge = horizontal == Qt::AlignTrailing ? Edge::trailing : Edge::leading;
        } else if (edge == Edge::none || horizontal != applied) {
            edge = Edge::none; // an alignment of the screen's own
            return;
        }
        applied = edgeOf(edge == Edge::trailing, label->layoutDirection());
        if (horizontal != applied)
            label->setAlignment(applied | (now & Qt::AlignVertical_Mask));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::LayoutDirectionChange || type == QEvent::Show)
            settle(static_cast<QLabel *>(watched));
        if (type != QEvent::Paint)
            return false;
        auto *label = static_cast<QLabel *>(watched);
        return paintPlainText(label, paragraphDirection(label->text(), label->layoutDirection()));
    }

private:
    enum class Edge { none, leading, trailing };
    Edge edge = Edge::none;
    Qt::Alignment applied;
};

// QLabel reads a plain text's base direction from its first letter only, so an interface sentence
// that begins with a Latin name lays out left to right in Persian. And Qt's painter aligns a wrapped
// right-to-left line to the right as though the spaces it broke after stood at the line's left end,
// yet draws nothing there: every such line stops a space short of the right edge, and one that fills
// the width runs past the left edge and is cut. A label's plain text in either case is laid out and
// painted here, broken into lines as QLabel measures it, each line placed by the width it inks.
// Labels that lay text out themselves (rich or selectable text, subclasses, mnemonics) are left
// to QLabel, as are texts with tabs or justified ones, which it draws right.
struct FramePainter : QFrame
{
    using QFrame::drawFrame;
};

bool paintPlainText(QLabel *label, Qt::LayoutDirection direction)
{
    const QString text = label->text();
    if (text.isEmpty() || label->metaObject() != &QLabel::staticMetaObject
        || label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)) || label->buddy()
        || (label->textInteractionFlags()
            & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        || (label->alignment() & Qt::AlignJustify) || text.contains(u'\t') || text.contains(QChar(0x9c)))
        return false;
    const bool ownDirection = direction == (text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    if (ownDirection && !(label->wordWrap() && direction == Qt::RightToLeft))
        return false;
    QPainter painter(label);
    (label->*(&FramePainter::drawFrame))(&painter);
    const int margin = label->margin();
    QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int align = QStyle::visualAlignment(direction, label->alignment());
    if (const int indent = label->indent(); indent > 0) {
        area.adjust(align & Qt::AlignLeft ? indent : 0, align & Qt::AlignTop ? indent : 0,
                    align & Qt::AlignRight ? -indent : 0, align & Qt::AlignBottom ? -indent : 0);
    }

    // Broken as QPainter::drawText breaks it, which is what QLabel measures its height by.
    QString shown = text;
    shown.replace(u'\r', u' ').replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, label->font());
    QTextOption textOption;
    textOption.setTextDirection(direction);
    layout.setTextOption(textOption);
    const qreal lineWidth = label->wordWrap() ? qMax(0, area.width()) : qreal(0x01000000);
    const qreal leading = QFontMetricsF(label->font()).leading();
    qreal height = -leading;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.horizontalAdvance());
    }
    layout.endLayout();

    const qreal top = area.y()
                      + (align & Qt::AlignBottom    ? area.height() - height
                         : align & Qt::AlignVCenter ? (area.height() - height) / 2
                                                    : 0);
    if (widest > area.width() || height > area.height())
        painter.setClipRect(area, Qt::IntersectClip);
    const auto draw = [&](QPointF shift) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The advance leaves out the spaces the line broke after, wherever they would stand.
            const qreal room = area.width() - line.horizontalAdvance();
            const qreal x = align & Qt::AlignRight ? room : align & Qt::AlignHCenter ? room / 2 : 0;
            line.draw(&painter, QPointF(area.x() + x, top) + shift);
        }
    };
    QStyleOption option;
    option.initFrom(label);
    if (!label->isEnabled() && label->style()->styleHint(QStyle::SH_EtchDisabledText, &option, label)) {
        painter.setPen(option.palette.light().color());
        draw(QPointF(1, 1));
    }
    painter.setPen(QPen(option.palette.brush(label->foregroundRole()), painter.pen().widthF()));
    draw(QPointF());
    return true;
}

// Labels made without the kit keep the direction QLabel gives their text; only their wrapped
// right-to-left lines are placed here. Kit labels are painted by their EdgeKeeper, which sees the
// paint after this filter and settles the alignment first.
class WrappedLinePainter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched->metaObject() != &QLabel::staticMetaObject)
            return false;
        auto *label = static_cast<QLabel *>(watched);
        if (!label->wordWrap() || label->findChild<QObject *>(edgeKeeperName, Qt::FindDirectChildrenOnly))
            return false;
        return paintPlainText(label, label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

// Draws a button's icon again for its new layout direction.
class DirectionalIcon : public QObject
{
public:
    DirectionalIcon(QAbstractButton *button, std::function<QIcon(bool)> make)
        : QObject(button), make(std::move(make))
    {
        button->installEventFilter(this);
        apply(button);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            apply(static_cast<QAbstractButton *>(watched));
        return false;
    }

private:
    void apply(QAbstractButton *button)
    {
        button->setIcon(make(button->layoutDirection() == Qt::RightToLeft));
    }
    std::function<QIcon(bool)> make;
};

} // namespace

void keepWrappedLinesFlush(QApplication &application)
{
    const QString name = QStringLiteral("kit-wrapped-line-painter");
    if (!application.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) {
        auto *painter = new WrappedLinePainter(&application);
        painter->setObjectName(name);
        application.installEventFilter(painter);
    }
}

void setDirectionalIcon(QAbstractButton *button, std::function<QIcon(bool rightToLeft)> make)
{
    const QString name = QStringLiteral("kit-directional-icon");
    delete button->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    (new DirectionalIcon(button, std::move(make)))->setObjectName(name);
}

QString isolate(const QString &text)
{
    // First strong isolate ... pop directional isolate.
    return QChar(0x2068) + text + QChar(0x2069);
}

Qt::LayoutDirection paragraphDirection(QStringView text, Qt::LayoutDirection layout)
{
    bool leftToRight = false;
    bool rightToLeft = false;
    int isolates = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x2066 && c <= 0x2068) {
            ++isolates;
        } else if (c == 0x2069) {
            isolates = qMax(0, isolates - 1);
        } else if (isolates == 0) {
            const QChar::Direction d = QChar::direction(c);
            leftToRight = leftToRight || d == QChar::DirL;
            rightToLeft = rightToLeft || d == QChar::DirR || d == QChar::DirAL;
        }
    }
    const bool ownLetters = layout == Qt::RightToLeft ? rightToLeft : leftToRight;
    const bool otherLetters = layout == Qt::RightToLeft ? leftToRight : rightToLeft;
    if (ownLetters || !otherLetters)
        return layout;
    return layout == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
}

QLabel *label(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    auto *made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    EdgeKeeper::of(made)->settle(made);
    made->setText(text);
    style.applyTo(made);
    setTextColor(made, color);
    return made;
}

void alignToLayout(QLabel *label, Qt::Alignment vertical)
{
    label->setAlignment(Qt::AlignLeading | vertical);
    EdgeKeeper::of(label)->settle(label);
}

QLabel *heading(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    QLabel *made = label(text, style, color, parent);
    markAsHeading(made);
    return made;
}

namespace {

struct ButtonOption : QPushButton
{
    using QPushButton::initStyleOption;
};

// A QPushButton lays its text out in the application's direction rather than its own, so an
// Arabic "… Vorlind …" reads its words in left-to-right order; and with an icon the style leaves
// right to left a pixel or two less between icon and text than left to right. A kit button
// paints its face itself: the frame by the style, its text in paragraphDirection and, with an
// icon, the icon and the text as the style places them left to right, mirrored as one.
class ButtonFace : public QObject
{
public:
    explicit ButtonFace(QPushButton *button) : QObject(button) { button->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *button = static_cast<QPushButton *>(watched);
        QStyleOptionButton option;
        (button->*(&ButtonOption::initStyleOption))(&option);
        if (option.text.isEmpty() || (option.features & QStyleOptionButton::HasMenu))
            return false;
        QStylePainter painter(button);
        const Qt::LayoutDirection direction = paragraphDirection(option.text, option.direction);
        if (direction != painter.layoutDirection()) {
            // Right-to-left or left-to-right isolate ... pop directional isolate: the whole text
            // reads in its direction whatever the painter's.
            option.text = QChar(direction == Qt::RightToLeft ? 0x2067 : 0x2066) + option.text + QChar(0x2069);
        }
        if (option.icon.isNull()) {
            painter.drawControl(QStyle::CE_PushButton, option);
            return true;
        }
        QStyleOptionButton frame = option;
        frame.text.clear();
        frame.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, frame);

        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const bool enabled = option.state & QStyle::State_Enabled;
        QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        if (enabled && (option.state & QStyle::State_HasFocus))
            mode = QIcon::Active;
        const QIcon::State state = option.state & QStyle::State_On ? QIcon::On : QIcon::Off;
        const QSize iconSize = option.icon.actualSize(option.iconSize, mode, state);
        int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
        if (!button->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, button))
            flags |= Qt::TextHideMnemonic;
        const int textWidth = option.fontMetrics.boundingRect(option.rect, flags, option.text).width();
        // Where the style puts them left to right: centred as if 4 pixels apart (the room the size
        // hint keeps), the text 2 pixels after the icon.
        const int gap = 2;
        const int start = contents.x() + (contents.width() - iconSize.width() - 4 - textWidth) / 2;
        const QRect iconRect(start, contents.y() + (contents.height() - iconSize.height()) / 2,
                             iconSize.width(), iconSize.height());
        const QRect textRect(QPoint(iconRect.right() + 1 + gap, contents.top()), contents.bottomRight());
        option.icon.paint(&painter, QStyle::visualRect(option.direction, contents, iconRect), Qt::AlignCenter,
                          mode, state);
        const bool rightToLeft = option.direction == Qt::RightToLeft;
        flags |= Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        button->style()->drawItemText(&painter, QStyle::visualRect(option.direction, contents, textRect),
                                      flags, option.palette, enabled, option.text, QPalette::ButtonText);
        return true;
    }
};

QPushButton *button(const QString &text, const char *kind, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    new ButtonFace(made);
    if (kind)
        made->setProperty("buttonStyle", QString::fromLatin1(kind));
    made->setMinimumHeight(OvraSpace::target);
    made->setCursor(Qt::PointingHandCursor);
    OvraType::labelLarge().applyTo(made);
    return made;
}

} // namespace

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    return button(text, nullptr, parent);
}

QPushButton *outlinedButton(const QString &text, QWidget *parent)
{
    return button(text, "outlined", parent);
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    return button(text, "text", parent);
}

QPushButton *dangerButton(const QString &text, QWidget *parent)
{
    return button(text, "danger", parent);
}

QPushButton *dangerTextButton(const QString &text, QWidget *parent)
{
    return button(text, "dangerText", parent);
}

QToolButton *iconButton(const QIcon &icon, const QString &tooltip, QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setIcon(icon);
    made->setIconSize(QSize(24, 24));
    made->setFixedSize(OvraSpace::target, OvraSpace::target);
    made->setToolTip(tooltip);
    made->setAccessibleName(tooltip);
    made->setAutoRaise(true);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

QToolButton *closeButton(const QString &label, QWidget *parent)
{
    const QPixmap cross = paintLineIcon(OvraColors::ink, 24, false, [](QPainter &p) {
        drawLines(p, {{6, 6, 18, 18}, {18, 6, 6, 18}});
    });
    return iconButton(QIcon(cross), label, parent);
}

void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

} // namespace kit
