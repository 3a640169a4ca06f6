#include "ui/kit/controls.h"

#include "ui/kit/tokens.h"
#include "ui/type_tokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace kit {

namespace {

template <typename Control>
Control *marked(Control *control, const char *kind)
{
    control->setProperty(controlProperty, QString::fromLatin1(kind));
    control->setCursor(Qt::PointingHandCursor);
    return control;
}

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
    return marked(new QCheckBox(text, parent), "switch");
}

} // namespace kit
