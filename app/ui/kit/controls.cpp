#include "ui/kit/controls.h"

#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kit {

namespace {

template<typename Control>
Control *marked(Control *control, const char *kind)
{
    control->setProperty(controlProperty, QString::fromLatin1(kind));
    control->setCursor(Qt::PointingHandCursor);
    return control;
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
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
                repolish(widget);
            }
        }
        return false;
    }
};

// Follows a field's message labels: each shown or hidden, and painted again after each change of
// its text. The field is in error while any of them shows a text.
class FieldErrorWatcher : public QObject
{
public:
    explicit FieldErrorWatcher(QWidget *field) : QObject(field), field(field)
    {
        setObjectName(QString::fromLatin1(name));
    }

    static constexpr const char *name = "ovra-field-error-watcher";

    void watch(QLabel *message)
    {
        messages.append(message);
        message->installEventFilter(this);
        sync();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Paint)
            sync();
        return false;
    }

private:
    void sync()
    {
        bool error = false;
        for (const QPointer<QLabel> &message : std::as_const(messages))
            error = error
                    || (message && message->isVisibleTo(message->window()) && !message->text().isEmpty());
        setFieldError(field, error);
    }

    QWidget *field;
    QList<QPointer<QLabel>> messages;
};

// Puts a left-to-right field's text at the start edge of the layout around it. The field's own
// direction is fixed, so it hears of no change: the widget around it does.
class FieldEdge : public QObject
{
public:
    explicit FieldEdge(QLineEdit *field) : QObject(field), field(field)
    {
        field->installEventFilter(this);
        watch(field->parentWidget());
        settle();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == field && type == QEvent::ParentChange)
            watch(field->parentWidget());
        if (type == QEvent::LayoutDirectionChange || type == QEvent::ParentChange || type == QEvent::Show)
            settle();
        return false;
    }

private:
    void watch(QWidget *around)
    {
        if (around == watched)
            return;
        if (watched)
            watched->removeEventFilter(this);
        watched = around;
        if (around)
            around->installEventFilter(this);
    }

    void settle()
    {
        const bool rightToLeft = watched && watched->layoutDirection() == Qt::RightToLeft;
        const Qt::Alignment wanted = Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                                     | (field->alignment() & Qt::AlignVertical_Mask);
        if (field->alignment() != wanted)
            field->setAlignment(wanted);
    }

    QLineEdit *field;
    QPointer<QWidget> watched;
};

} // namespace

void bindFieldError(QWidget *field, QLabel *message)
{
    auto *watcher = static_cast<FieldErrorWatcher *>(
        field->findChild<QObject *>(QString::fromLatin1(FieldErrorWatcher::name),
                                    Qt::FindDirectChildrenOnly));
    if (!watcher)
        watcher = new FieldErrorWatcher(field);
    watcher->watch(message);
}

namespace {

// The style sheet writes a drop-down's choice at the left whatever the direction; this one
// writes it at the start edge, beside which the arrow stands at the other end.
class DropDown : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.textAlignment = Qt::AlignAbsolute | Qt::AlignVCenter
                               | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

void setFieldError(QWidget *field, bool error)
{
    const QString state = error ? QStringLiteral("error") : QString();
    if (field->property("fieldState").toString() == state)
        return;
    field->setProperty("fieldState", state);
    repolish(field);
}

QComboBox *dropDown(QWidget *parent)
{
    auto *made = marked(static_cast<QComboBox *>(new DropDown(parent)), "dropDown");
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

void leftToRightField(QLineEdit *field)
{
    field->setLayoutDirection(Qt::LeftToRight);
    new FieldEdge(field);
}

} // namespace kit
