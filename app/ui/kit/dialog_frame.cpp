#include "ui/kit/dialog_frame.h"

#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

QHBoxLayout *frameConfirmDialog(QDialog *dialog, QWidget *opener, const QString &title, QWidget *body)
{
    dialog->setModal(true);
    if (opener)
        dialog->setLayoutDirection(opener->layoutDirection());
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(OvraSpace::sheetInset, 24, OvraSpace::sheetInset, 16);
    column->setSpacing(16);
    QLabel *heading = kit::heading(title, OvraType::headlineSmall(), OvraColors::ink, dialog);
    heading->setObjectName(QStringLiteral("dialog-frame-heading"));
    column->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    column->addLayout(actions);
    dialog->setMinimumWidth(440);
    dialog->setMaximumWidth(560);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    return actions;
}

QLabel *frameHeading(QDialog *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("dialog-frame-heading"), Qt::FindDirectChildrenOnly);
}

namespace {

// Refits the dialog when a change of language or of its content (a stage, an error line) asks
// for a new layout: with its scrolling areas fixed to their height, the areas alone would
// otherwise scroll the new text.
class DialogFitter : public QObject
{
public:
    explicit DialogFitter(QDialog *dialog) : QObject(dialog), dialog(dialog), dialogObject(dialog) {}

    void watch(QWidget *content)
    {
        if (content && !watched.contains(content)) {
            watched << content;
            content->installEventFilter(this);
        }
    }

    void fitSoon()
    {
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, this, [this] {
            pending = false;
            if (dialog)
                kit::fitDialogToText(dialog);
        });
    }

protected:
    bool eventFilter(QObject *watchedObject, QEvent *event) override
    {
        // The dialog's own layout requests come from the fitting itself. Compared as an object:
        // events still come while ~QWidget runs, when it is no QDialog any more.
        const bool content = watchedObject != dialogObject;
        if ((content && event->type() == QEvent::LayoutRequest) || event->type() == QEvent::LanguageChange)
            fitSoon();
        return QObject::eventFilter(watchedObject, event);
    }

private:
    QPointer<QDialog> dialog;
    const QObject *dialogObject;
    QList<QPointer<QWidget>> watched;
    bool pending = false;
};

// The scrolling areas of the dialog that lie in no other one.
QList<QScrollArea *> outerScrollAreas(QDialog *dialog)
{
    QList<QScrollArea *> areas;
    for (QScrollArea *area : dialog->findChildren<QScrollArea *>()) {
        if (!area->widget() || !area->widgetResizable())
            continue;
        bool inner = false;
        for (QWidget *w = area->parentWidget(); w && w != dialog; w = w->parentWidget())
            inner = inner || qobject_cast<QScrollArea *>(w);
        if (!inner)
            areas << area;
    }
    return areas;
}

} // namespace

namespace kit {

void fitDialogToText(QDialog *dialog)
{
    QLayout *outer = dialog ? dialog->layout() : nullptr;
    if (!outer)
        return;
    // Found by its name: the class has no meta-object of its own to be found by.
    static const QString fitterName = QStringLiteral("kit-dialog-fitter");
    auto *fitter =
        static_cast<DialogFitter *>(dialog->findChild<QObject *>(fitterName, Qt::FindDirectChildrenOnly));
    if (!fitter) {
        fitter = new DialogFitter(dialog);
        fitter->setObjectName(fitterName);
        dialog->installEventFilter(fitter);
    }
    dialog->ensurePolished();
    const QWidget *over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QSize room(560, 720);
    if (over)
        room = over->size() - QSize(2 * OvraSpace::xl, 2 * OvraSpace::xl);
    else if (const QScreen *screen = dialog->screen())
        room = screen->availableSize() - QSize(2 * OvraSpace::xl, 2 * OvraSpace::xl);
    room = room.expandedTo(QSize(240, 160));
    // As wide as the window allows up to the dialog's maximum, so that long lines wrap less.
    // A dialog that names no maximum is as wide as the framed ones.
    const int widest = dialog->maximumWidth() < QWIDGETSIZE_MAX ? dialog->maximumWidth() : 560;
    const int width =
        std::min(std::clamp(room.width(), std::min(dialog->minimumWidth(), widest), widest), room.width());
    if (dialog->minimumWidth() > width)
        dialog->setMinimumWidth(width);
    const QList<QScrollArea *> areas = outerScrollAreas(dialog);
    for (QScrollArea *area : areas)
        fitter->watch(area->widget());
    // The areas' widths at the dialog's width, then each as high as its content at that width.
    outer->invalidate();
    dialog->resize(width, std::max(dialog->height(), 1));
    outer->activate();
    QList<int> wanted;
    for (QScrollArea *area : areas) {
        QWidget *content = area->widget();
        const int inner = std::max(1, area->contentsRect().width());
        const int height = content->hasHeightForWidth() ? content->heightForWidth(inner)
                                                        : content->sizeHint().height();
        wanted << std::max({height, content->minimumSizeHint().height(), 0});
    }
    for (int i = 0; i < areas.size(); ++i)
        areas[i]->setFixedHeight(wanted[i]);
    const auto total = [&] {
        outer->invalidate();
        return outer->hasHeightForWidth() ? outer->totalHeightForWidth(width)
                                          : outer->totalSizeHint().height();
    };
    // Only what the window has no room for scrolls, the tallest area first.
    int excess = total() - room.height();
    while (excess > 0) {
        const auto tallest = std::max_element(wanted.begin(), wanted.end());
        if (tallest == wanted.end() || *tallest <= OvraSpace::target)
            break;
        const int give = std::min(excess, *tallest - OvraSpace::target);
        *tallest -= give;
        excess -= give;
        areas[int(tallest - wanted.begin())]->setFixedHeight(*tallest);
    }
    dialog->resize(width, std::min(total(), room.height()));
    // A scroll bar shown for an earlier text keeps itself: Qt measures the content at the
    // narrower width beside the bar, which then needs the bar. Measured again without it.
    for (QScrollArea *area : areas) {
        const Qt::ScrollBarPolicy policy = area->verticalScrollBarPolicy();
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(policy);
    }
}

} // namespace kit
