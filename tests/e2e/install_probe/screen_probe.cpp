// Preloaded into the installed program by tst_e2e_install: prints the text of each label the
// program paints, once, so that the test sees which screen came up without a hook in the program.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSet>

#include <cstdio>

namespace {

class ScreenProbe final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto *label = qobject_cast<const QLabel *>(watched);
        if (!label)
            return false;
        const QString text = label->text().simplified();
        if (text.isEmpty() || seen.contains(text))
            return false;
        seen.insert(text);
        std::printf("painted: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return false;
    }

private:
    QSet<QString> seen;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new ScreenProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
