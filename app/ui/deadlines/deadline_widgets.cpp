/*
 * Builds the Qt pieces that deadline sheets are assembled from: the titled column, tappable field
 * rows, the button row, note panels and live labels. Titles and field texts start empty, and the
 * builders hand the labels back through reference parameters. The caller keeps those pointers and
 * fills them later, with setDeadlineField for rows and setLiveText for messages, as often as its
 * state changes.
 */
#include "ui/deadlines/deadline_widgets.h"

#include "ui/kit/live_region.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tap_area.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *deadlineIconLabel(DeadlineIcon icon, const QColor &color, int size, QWidget *parent, bool mirrored)
{
    auto *label = new QLabel(parent);
    label->setPixmap(deadlinePixmap(icon, color, size, mirrored));
    // The fixed size keeps a layout from stretching the label beyond its icon.
    label->setFixedSize(size, size);
    label->setAccessibleName(QString());
    return label;
}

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
    // The title belongs to content, so the pointer handed back is valid only as long as that
    // widget lives.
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
    // A minimum rather than a fixed height, so that larger text can still make the row grow.
    row->setMinimumHeight(56);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(OvraSpace::xs, OvraSpace::s, OvraSpace::xs, OvraSpace::s);
    layout->setSpacing(OvraSpace::l);
    layout->addWidget(deadlineIconLabel(icon, OvraColors::brand, 24, row));
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xxs);
    title = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, row);
    subtitle = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, row);
    column->addWidget(title);
    column->addWidget(subtitle);
    // The stretch gives the texts all the spare width, which pushes the pencil to the trailing
    // end.
    layout->addLayout(column, 1);
    if (editIcon)
        layout->addWidget(deadlineIconLabel(DeadlineIcon::edit, OvraColors::muted, 20, row));
    return row;
}

void setDeadlineField(TapArea *row, QLabel *title, QLabel *subtitle, const QString &titleText,
                      const QString &subtitleText, bool enabled)
{
    title->setText(titleText);
    subtitle->setText(subtitleText);
    row->setEnabled(enabled);
    // The row is tapped as one, so it carries both texts in its name, for example "Date, 4 May".
    row->setAccessibleName(titleText + QStringLiteral(", ") + subtitleText);
}

void addDeadlineSheetButtons(QVBoxLayout *column, QPushButton *close, QPushButton *primary, int spacing)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(spacing);
    // The stretch comes first and takes the free width, so both buttons sit at the trailing end.
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(primary);
    column->addLayout(buttons);
}
QWidget *deadlineNotePanel(const QString &text, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("deadline-note-panel"));
    // Lets the styled background and border be painted on a plain QWidget.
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
    // Hidden from the start, so it takes no room in the layout until setLiveText gives it a text.
    label->hide();
    kit::makeLiveRegion(label);
    return label;
}

// Works on labels not built by liveErrorLabel as well, since it makes the label a live region
// itself. No text clears and hides the label; a text that is present but empty would still show
// it.
void setLiveText(QLabel *label, const std::optional<QString> &text)
{
    // The kit's live region tells it as it appears or changes.
    kit::makeLiveRegion(label);
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}
