#include "ui/kit/controls.h"

#include "ui/kit/tokens.h"
#include "ui/type_tokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QRadioButton>
#include <QStyle>

namespace kit {

namespace {

template <typename Control>
Control *marked(Control *control, const char *kind)
{
    control->setProperty(controlProperty, QString::fromLatin1(kind));
    control->setCursor(Qt::PointingHandCursor);
    return control;
}

// The style sheet places the switch's knob by a visual edge: a right-to-left switch gets the
// property "mirrored" so that on still points to its far end.
class SwitchDirection : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Polish) {
            auto *widget = static_cast<QWidget *>(watched);
            const bool mirrored = widget->layoutDirection() == Qt::RightToLeft;
            if (widget->property("mirrored").toBool() != mirrored) {
                widget->setProperty("mirrored", mirrored);
                widget->style()->unpolish(widget);
                widget->style()->polish(widget);
            }
        }
        return false;
    }
};

} // namespace

QComboBox *dropDown(QWidget *parent)
{
    auto *made = marked(new QComboBox(parent), "dropDown");
    made->setMinimumHeight(OvraSpace::target);
    OvraType::bodyLarge().applyTo(made);
    return made;
}

QCheckBox *checkBox(const QString &text, QWidget *parent)
{
    return marked(new QCheckBox(text, parent), "checkBox");
}

QRadioButton *radioButton(const QString &text, QWidget *parent)
{
    return marked(new QRadioButton(text, parent), "radio");
}

QCheckBox *switchButton(const QString &text, QWidget *parent)
{
    auto *made = marked(new QCheckBox(text, parent), "switch");
    made->installEventFilter(new SwitchDirection(made));
    return made;
}

} // namespace kit
