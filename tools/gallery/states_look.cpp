// The look guard: with VORLIND_LOOK_GUARD set, the gallery reports every icon taken from the
// platform's style or icon theme and every choice control the theme does not draw, one
// "look: ..." line on standard output before the file of the state that shows it.
#include "ui/kit/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QSet>
#include <QStyleFactory>

#include <cstdio>

namespace {

QString describe(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *at = widget; at && parts.size() < 4; at = at->parentWidget())
        parts.prepend(QString::fromLatin1(at->metaObject()->className())
                      + (at->objectName().isEmpty() ? QString() : u'#' + at->objectName()));
    return parts.join(QStringLiteral(" > "));
}

void report(const QString &message)
{
    static QSet<QString> told;
    if (told.contains(message))
        return;
    told.insert(message);
    std::fprintf(stdout, "look: %s\n", qPrintable(message));
    std::fflush(stdout);
}

// Every stock icon passes through the style, whoever asks for it (a screen or Qt itself).
class StockIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        report(QStringLiteral("stock icon %1%2")
                   .arg(int(icon))
                   .arg(widget ? u' ' + describe(widget) : QString()));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

class LookWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!styled) {
            styled = true;
            const QString base = QApplication::style()->name();
            QApplication::setStyle(new StockIconStyle(QStyleFactory::create(base)));
        }
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool choice = qobject_cast<QComboBox *>(widget) || qobject_cast<QCheckBox *>(widget)
                            || qobject_cast<QRadioButton *>(widget);
        if (choice && widget->property(kit::controlProperty).toString().isEmpty())
            report(QStringLiteral("unthemed control ") + describe(widget));
        if (auto *button = qobject_cast<QAbstractButton *>(widget);
            button && !button->icon().name().isEmpty())
            report(QStringLiteral("theme icon %1 %2").arg(button->icon().name(), describe(widget)));
        return false;
    }

private:
    bool styled = false;
};

void installLookGuard()
{
    if (qEnvironmentVariableIsEmpty("VORLIND_LOOK_GUARD")
        || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QCoreApplication::instance()->installEventFilter(new LookWatcher(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installLookGuard)
