/*
 * Lays out one account row and keeps its look in step with its texts, state and width. The
 * constructor makes two labels for the value, one beside the title and one below it; setTexts()
 * fills both and relayout() shows at most one, as accountRowStacked() decides. setActive()
 * switches the row on and off, looks after the keyboard focus and calls restyle() for the colours.
 * A resize measures again, while a change of direction only redraws the icons.
 */
#include "ui/account/account_row.h"

#include "l10n/app_localizations.h"
#include "ui/account/account_rules.h"
#include "ui/kit/chevron.h"
#include "ui/kit/elided_line.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

double textScale()
{
    return PlatformPrefs::current().textScale();
}

// Plain text keeps markup characters in a text from being read as formatting. The label lets the
// mouse through, so that a click on the text reaches the button beneath.
QLabel *rowLabel(const OvraTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.scaledFont(textScale()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

ElidedLine *valueLabel(QWidget *parent)
{
    auto *label = new ElidedLine(parent);
    label->setFont(OvraType::bodyLarge().scaledFont(textScale()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setTextColor(label, OvraColors::muted);
    return label;
}

} // namespace

AccountRow::AccountRow(const QString &id, std::optional<AccountIcon> icon, AccountRowKind kind, bool danger,
                       QWidget *parent)
    : TintedButton(parent), iconKind(icon), kind(kind), danger(danger)
{
    identified(id, this);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(OvraSpace::l, OvraSpace::s, OvraSpace::l, OvraSpace::s);
    row->setSpacing(0);
    if (icon) {
        iconTile = new QLabel(this);
        iconTile->setFixedSize(32, 32);
        iconTile->setAlignment(Qt::AlignCenter);
        iconTile->setAttribute(Qt::WA_TransparentForMouseEvents);
        kit::setSurfaceStyle(iconTile, "iconTile");
        row->addWidget(iconTile, 0, Qt::AlignVCenter);
        row->addSpacing(OvraSpace::l);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    titleLabel = rowLabel(OvraType::bodyLarge(), this);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    subtitleLabel = rowLabel(OvraType::bodyMedium(), this);
    subtitleLabel->setWordWrap(true);
    kit::setTextColor(subtitleLabel, OvraColors::muted);
    // Subtitle and values start hidden and take no room until setTexts() supplies them.
    subtitleLabel->hide();
    texts->addWidget(subtitleLabel);
    stackedValue = valueLabel(this);
    identified(id + QStringLiteral("-value-below"), stackedValue);
    stackedValue->hide();
    texts->addWidget(stackedValue);
    row->addLayout(texts, 1);
    sideValue = valueLabel(this);
    identified(id + QStringLiteral("-value"), sideValue);
    sideValue->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    sideValue->hide();
    row->addSpacing(OvraSpace::s);
    row->addWidget(sideValue, 0, Qt::AlignVCenter);
    // The mark of an external row is an empty label here and gets its picture in restyle(); an
    // inApp row gets a chevron, and a plain row leaves trailing null.
    if (kind == AccountRowKind::external) {
        trailing = new QLabel(this);
        trailing->setFixedSize(24, 24);
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (kind != AccountRowKind::plain) {
        trailing = kit::chevron(OvraColors::muted, 24, this);
    }
    if (trailing) {
        row->addSpacing(OvraSpace::s);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // Matches active, which starts as false; the owner has to call setActive(true) before the row
    // can be clicked.
    setEnabled(false);
    restyle();
}

QString AccountRow::title() const
{
    return titleLabel->text();
}

void AccountRow::setTexts(const QString &title, const std::optional<QString> &subtitle,
                          const std::optional<QString> &value)
{
    titleLabel->setText(title);
    setText(title);
    setAccessibleName(title);
    subtitleLabel->setText(subtitle.value_or(QString()));
    // A subtitle that is present but empty still counts as shown, whereas relayout() treats an
    // empty value as none.
    subtitleLabel->setVisible(subtitle.has_value());
    valueText = value;
    sideValue->setFullText(value.value_or(QString()));
    stackedValue->setFullText(value.value_or(QString()));
    QString description;
    if (value)
        description = *value;
    // For an external row the hint that a browser opens replaces the value in the spoken
    // description; without localizations the value stays.
    if (kind == AccountRowKind::external) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            description = l->opensInBrowser();
    }
    setAccessibleDescription(description);
    // Title and value both enter the measure, so the place of the value has to be decided again
    // after each change of text.
    relayout();
}

void AccountRow::setActive(bool on)
{
    active = on;
    // Disabled while its action runs: a focused row would hand the focus on to the next enabled
    // control (the next row, whose Enter starts another action). It waits on the row's card and
    // comes back.
    QWidget *holder = parentWidget();
    // Asks the window for its focus widget and not hasFocus(), which would be false while the
    // window is inactive. isEnabled() limits this to the step from on to off, so a repeated
    // setActive(false) doesn't take the focus again.
    if (!on && isEnabled() && holder && window()->focusWidget() == this) {
        focusWaiting = true;
        holder->setFocus(Qt::OtherFocusReason);
    }
    setEnabled(active);
    if (on && focusWaiting) {
        focusWaiting = false;
        // The focus returns only if it still rests on the card; if the user has moved on
        // meanwhile, it stays where they put it.
        if (holder && window()->focusWidget() == holder)
            setFocus(Qt::OtherFocusReason);
    }
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    restyle();
}

void AccountRow::restyle()
{
    // Being inactive outranks danger: a disabled deletion row gets the disabled title colour, not
    // the danger colour.
    const QColor color = !active ? OvraColors::disabledInk : danger ? OvraColors::danger : OvraColors::ink;
    kit::setTextColor(titleLabel, color);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (iconTile && iconKind)
        iconTile->setPixmap(accountPixmap(*iconKind, danger ? OvraColors::danger : OvraColors::ink, 20, rtl));
    if (auto *mark = qobject_cast<QLabel *>(trailing))
        mark->setPixmap(accountPixmap(AccountIcon::openInNew, OvraColors::muted, 24, rtl));
}

void AccountRow::relayout()
{
    AccountRowMeasure measure;
    measure.rowWidth = width();
    measure.textScale = textScale();
    // An empty value is treated like a missing one, so neither value label is shown for it.
    measure.hasValue = valueText.has_value() && !valueText->isEmpty();
    measure.hasIcon = iconKind.has_value();
    measure.hasTrailingIcon = kind != AccountRowKind::plain;
    const QFontMetricsF titleMetrics(titleLabel->font());
    // The widest single word decides, not the whole title, because the title can wrap between
    // words.
    for (const QString &word : accountTitleWords(titleLabel->text()))
        measure.widestWord = std::max(measure.widestWord, titleMetrics.horizontalAdvance(word));
    measure.valueWidth = QFontMetricsF(sideValue->font()).horizontalAdvance(valueText.value_or(QString()));
    isStacked = accountRowStacked(measure);
    stackedValue->setVisible(measure.hasValue && isStacked);
    sideValue->setVisible(measure.hasValue && !isStacked);
    if (measure.hasValue && !isStacked) {
        // The side value gets at most 40 percent of the row. In a row 400 wide the limit is 160: a
        // value of 90.2 gets a minimum of 91, while one of 250 is held at 160 and cut.
        const int limit = std::max(0, int(0.4 * width()));
        sideValue->setMaximumWidth(limit);
        sideValue->setMinimumWidth(std::min(limit, int(std::ceil(measure.valueWidth))));
    }
}

void AccountRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

void AccountRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The icons are drawn for one direction, so they have to be made again; the measured widths
    // don't depend on it.
    if (event->type() == QEvent::LayoutDirectionChange)
        restyle();
}
