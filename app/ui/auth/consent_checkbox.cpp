/*
 * Joins a check box and a label into one click target. Clicks arrive by two ways: the event filter
 * takes releases on the label, mouseReleaseEvent those on the rest of the row, and either one
 * toggles the box. The box alone holds the value, and its toggled signal is forwarded as the row's
 * own.
 */
#include "ui/auth/consent_checkbox.h"

#include "ui/kit/controls.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

ConsentCheckbox::ConsentCheckbox(const QString &id, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, OvraSpace::xs, 0, OvraSpace::xs);
    layout->setSpacing(OvraSpace::m);
    box = identified(id, kit::checkBox(QString(), this));
    box->setCursor(Qt::PointingHandCursor);
    layout->addWidget(box, 0, Qt::AlignTop);
    text = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, this);
    text->installEventFilter(this);
    text->setCursor(Qt::PointingHandCursor);
    layout->addWidget(text, 1);
    connect(box, &QCheckBox::toggled, this, &ConsentCheckbox::toggled);
}

void ConsentCheckbox::setLabel(const QString &label)
{
    text->setText(label);
    box->setAccessibleName(label);
}

void ConsentCheckbox::setValue(bool value)
{
    // Blocking the box also silences the row, since the row's toggled is only forwarded from it.
    const QSignalBlocker blocker(box);
    box->setChecked(value);
}

bool ConsentCheckbox::value() const
{
    return box->isChecked();
}

void ConsentCheckbox::setChangeable(bool changeable)
{
    box->setEnabled(changeable);
    text->setEnabled(changeable);
}

void ConsentCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && box->isEnabled() && rect().contains(event->pos()))
        box->toggle();
    QWidget::mouseReleaseEvent(event);
}

bool ConsentCheckbox::eventFilter(QObject *watched, QEvent *event)
{
    // The label's release is consumed even on a disabled row or for another button, so one click
    // is handled in one place.
    if (watched == text && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && box->isEnabled())
            box->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
