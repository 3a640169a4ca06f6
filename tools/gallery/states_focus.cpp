// Gallery states of the keyboard focus: the kit's controls side by side, one of them focused by
// Tab, so that the ring shows next to the same control without it.
#include "gallery.h"
#include "l10n/app_localizations.h"
#include "ui/kit/line_icon.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page of controls, the focus put on the one named focused once the window shows.
QWidget *controls(GalleryContext &context, const QString &focused)
{
    const AppLocalizations &l = AppLocalizations::of(context.window());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    for (const QString &name :
         {QStringLiteral("filled"), QStringLiteral("outlined"), QStringLiteral("text")}) {
        auto *row = new QHBoxLayout;
        for (int i = 0; i < 2; ++i) {
            QPushButton *button = name == u"filled"     ? kit::filledButton(l.cancel(), page)
                                  : name == u"outlined" ? kit::outlinedButton(l.cancel(), page)
                                                        : kit::textButton(l.cancel(), page);
            button->setObjectName(i == 0 ? name : QString());
            row->addWidget(button);
        }
        row->addStretch();
        column->addLayout(row);
    }
    auto *icons = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        const QPixmap cross = paintLineIcon(OvraColors::ink, 24, false, [](QPainter &p) {
            drawLines(p, {{6, 6, 18, 18}, {18, 6, 6, 18}});
        });
        QToolButton *button = kit::iconButton(QIcon(cross), l.cancel(), page);
        button->setObjectName(i == 0 ? QStringLiteral("icon") : QString());
        icons->addWidget(button);
    }
    icons->addStretch();
    column->addLayout(icons);
    column->addStretch();
    QWidget *window = context.window();
    context.afterShown([window, page, focused] {
        QApplication::setActiveWindow(window);
        // The window gives its first control the focus as it becomes active; Tab brings it back.
        if (QWidget *first = QApplication::focusWidget())
            first->clearFocus();
        if (QWidget *target = page->findChild<QWidget *>(focused))
            target->setFocus(Qt::TabFocusReason);
    });
    return page;
}

} // namespace

GALLERY_STATE("focus-filled-button", "a filled button focused by Tab, beside one that is not")
{
    return controls(context, QStringLiteral("filled"));
}

GALLERY_STATE("focus-outlined-button", "an outlined button focused by Tab, beside one that is not")
{
    return controls(context, QStringLiteral("outlined"));
}

GALLERY_STATE("focus-text-button", "a text button focused by Tab, beside one that is not")
{
    return controls(context, QStringLiteral("text"));
}

GALLERY_STATE("focus-icon-button", "an icon button focused by Tab, beside one that is not")
{
    return controls(context, QStringLiteral("icon"));
}
