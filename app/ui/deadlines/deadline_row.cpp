/*
 * Shows one deadline from a copy it holds: update() replaces the copy and its flags, and render()
 * derives the widgets from them. User input changes nothing in the copy; it goes out as ticked or
 * tapped with the current deadline, and the owner answers with another update().
 */
#include "ui/deadlines/deadline_row.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/kit/chevron.h"
#include "ui/kit/controls.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tap_area.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

DeadlineRow::DeadlineRow(const Deadline &deadline, const QDateTime &now, bool showDocument, bool busy,
                         bool offline, QWidget *parent)
    : LocalizedView(true, parent), current(deadline), now(now), showDocument(showDocument), busy(busy),
      offline(offline)
{
    setObjectName(QStringLiteral("row-") + deadline.id);
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OvraSpace::xs);

    // The stack has a fixed size, so swapping the checkbox for the busy ring does not shift the
    // texts.
    leading = new QStackedWidget(this);
    leading->setFixedSize(OvraSpace::target, OvraSpace::target);
    box = kit::checkBox(QString(), leading);
    box->setObjectName(QStringLiteral("deadline-") + deadline.id);
    // The 22-pixel box centred in its 48-pixel target, whichever edge it starts from.
    kit::setSurfaceStyle(box, "targetBox");
    // Uses clicked, which setChecked() in render() does not emit; toggled would report those
    // updates as ticks by the user. checked is the wanted state, while current still holds the old
    // one.
    connect(box, &QCheckBox::clicked, this, [this](bool checked) { emit ticked(current, checked); });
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
    connect(area, &TapArea::tapped, this, [this] { emit tapped(current); });
    row->addWidget(area, 1);
    // Last, as render() writes to the widgets made above.
    render();
}

// Meant for the same deadline as before: the object names made from its id in the constructor are
// not renewed. DeadlineOverview keeps to this by finding its rows by a key with the id.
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
    // Without localizations the row keeps what it showed, which is empty texts right after
    // construction.
    if (!l)
        return;
    // The cast gives both branches one type, as the two pointer classes have no common one the
    // compiler would pick.
    leading->setCurrentWidget(busy ? static_cast<QWidget *>(ring) : box);
    ring->setLabel(l->loading());
    // Goes by the stored deadline, so a tick whose change failed is taken back at the next render.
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
    const std::optional<QString> document = showDocument ? deadlineRowDocumentLine(*l, current)
                                                         : std::nullopt;
    documentLine->setText(document.value_or(QString()));
    documentLine->setVisible(document.has_value());
    // Reads the two lines back, so it has to come after their setText() calls. The parts are
    // joined by commas, with the document as a third part when it is shown.
    area->setAccessibleName(dateLine->text() + QStringLiteral(", ") + labelLine->text()
                            + (document ? QStringLiteral(", ") + *document : QString()));
}
