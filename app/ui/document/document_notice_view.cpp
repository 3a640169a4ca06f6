/*
 * Shows one notice as a rounded pill holding an icon or progress ring, a line of text and, when it
 * can be tapped, a chevron. The constructor builds the children once from the spec, and paintEvent
 * draws the pill's shape around the geometry the layout gave it, beneath those children. Mouse and
 * keyboard both end in the signal tapped, guarded by the tap value of the spec copied at
 * construction. That copy is not changed afterwards, so a different notice needs a new view.
 */
#include "ui/document/document_notice_view.h"

#include "ui/domain/document_icons.h"
#include "ui/kit/chevron.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/live_region.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"

#include <QAccessible>
#include <QColor>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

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
    // Mouse events pass through the pill and its children to this widget, so mouseReleaseEvent
    // sees them all and the whole band, not just the pill, is the tap target.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(OvraSpace::m, OvraSpace::xs, tappable() ? OvraSpace::s : OvraSpace::l,
                            OvraSpace::xs);
    row->setSpacing(OvraSpace::s);
    const QColor accent = noticeSpec.tone == DocumentNoticeTone::danger    ? OvraColors::danger
                          : noticeSpec.tone == DocumentNoticeTone::warning ? OvraColors::amberInk
                                                                           : OvraColors::muted;
    if (noticeSpec.icon == DocumentNoticeIcon::busy) {
        row->addWidget(new ProgressRing(QString(), 16, pill));
    } else {
        auto *mark = new QLabel(pill);
        // The starting value serves the info kind, which has no case of its own below.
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
    // The text scale counts up to 1.3 only, to keep the line small enough for the pill: 1.2 gives
    // 14.4, rounded to 14 px, while 1.3 and above give 15.6, rounded to 16 px.
    f.setPixelSize(int(std::round(12 * std::min(1.3, PlatformPrefs::current().textScale()))));
    text->setFont(f);
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, OvraColors::ink);
    text->setPalette(tp);
    text->setToolTip(noticeSpec.text);
    // Short notices are never cut; long ones elide once the pill meets the band's margins.
    text->setMinimumWidth(std::min(QFontMetrics(f).horizontalAdvance(noticeSpec.text) + 16, 240));
    // Centred in the pill: the label is one line high, the pill at least 32 px.
    row->addWidget(text, 1, Qt::AlignVCenter);
    // Without a tap action the widget keeps Qt's default of taking no focus, so the Tab key passes
    // it by.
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
    // Maximum makes the size hint the upper limit, so the pill hugs its content and the stretches
    // centre it. It may still shrink, which is when the label elides.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAccessibleName(noticeSpec.text);
    // Must follow setAccessibleName, so that the name is in place when the announcement is made.
    // Other notices are not announced on appearing.
    if (noticeSpec.icon == DocumentNoticeIcon::busy || noticeSpec.tone == DocumentNoticeTone::danger) {
        kit::announce(this);
    }
}

void DocumentNoticeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), OvraColors::canvas);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px stroke on whole pixels within the pill's bounds. A radius
    // of half the height rounds the ends fully: a 32 px pill gives 31 and 15.5.
    const QRectF r = QRectF(pill->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OvraColors::line, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (kit::hasKeyboardFocus(this)) {
        // The ring lies 4 px outside the pill, so it has to be painted on this widget; the pill
        // would clip it.
        const QRectF ring = QRectF(pill->geometry()).adjusted(-4, -4, 4, 4);
        kit::paintFocusRing(p, ring, ring.height() / 2);
    }
}

void DocumentNoticeView::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending the mouse to the widget that was pressed, so the position check lets a user
    // drag away to cancel.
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
        // Repeats are swallowed too, so a held key does not reach the parent. Other keys, and any
        // key on a notice without a tap action, go to the base class.
        return;
    }
    QWidget::keyPressEvent(event);
}
