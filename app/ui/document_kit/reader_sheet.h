#pragma once

#include "ui/document_kit/sheet_changes.h"
#include "ui/kit/ovra_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class MessageHost;
class QVBoxLayout;

// The draggable bottom sheet in which the document screen shows information, explanations and
// deadlines. It lies over the window on a navy barrier, at most 640 logical pixels wide, starts at
// half the height and is dragged by its handle between a quarter and 94 %, snapping to a quarter,
// a half or 94 %. Tapping the handle or the barrier, or pressing Escape, closes it; the scrim, the
// keys and the focus are the application sheet's.
class ReaderSheet : public OvraSheet
{
    Q_OBJECT
public:
    // Builds a part of the sheet; context is the sheet's page, which holds the texts.
    using Builder = std::function<QWidget *(QWidget *context)>;

    struct Options
    {
        Builder footer; // empty: no footer
        // The body sits in a message host of its own, so message bars raised from the sheet
        // appear inside it.
        bool ownMessenger = true;
    };

    static constexpr int maxWidth = 640;
    static constexpr qreal initialSize = 0.5;
    static constexpr qreal minSize = 0.25;
    static constexpr qreal maxSize = 0.94;
    static constexpr int handleHeight = 24;

    ReaderSheet(QWidget *window, Builder content, const QString &label, SheetChanges *changes,
                Options options);

    // The share of the available height the sheet takes.
    qreal sheetSize() const { return heightShare(); }
    void setSheetSize(qreal share);
    // The closest of a quarter, a half and 94 %.
    static qreal snapped(qreal share);

    // The sheet's own message host (only with ownMessenger), there before the body is built.
    MessageHost *messages() const { return ownHost; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    Builder content;
    Options options;
    QPointer<SheetChanges> changes;
    QWidget *page = nullptr; // the message host's page
    QWidget *handle = nullptr; // "reader-sheet-handle"
    QVBoxLayout *bodySlot = nullptr;
    QWidget *body = nullptr;
    // The divider and the footer's padding show only while the footer has something to show.
    void showFooter();
    QWidget *divider = nullptr;
    QWidget *footerPad = nullptr;
    QVBoxLayout *footerSlot = nullptr;
    QWidget *footerBody = nullptr;
    MessageHost *ownHost = nullptr;
    // Dragging the handle: where the press was and the size then; moved once past a few pixels.
    int pressY = 0;
    qreal pressSize = initialSize;
    bool pressed = false;
    bool dragged = false;
};

// Shows the sheet over context's window and completes when it is closed. changes may be null.
QCoro::Task<void> showReaderSheet(QWidget *context, ReaderSheet::Builder content, QString label,
                                  SheetChanges *changes, ReaderSheet::Options options = {});
