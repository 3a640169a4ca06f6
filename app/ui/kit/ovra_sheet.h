#pragma once

#include <QColor>
#include <QPointer>
#include <QCoroTask>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

// The widgets inside panel that Tab reaches, in focus order: a sheet keeps the focus among them.
QList<QWidget *> sheetFocusChain(const QWidget *panel);
// What a sheet opened from context lies over: the root view that holds the texts and the layout
// direction when it is in context's window (it fills the window), else that window itself (a
// dialog's).
QWidget *sheetHostFor(QWidget *context);
// Shows the sheet on top and registers it with the navigator of context, so a reset closes it.
void showSheetOver(QWidget *context, QWidget *sheet);

// The application's modal bottom sheet: lies over the whole window on a scrim, with a drag
// handle, at most 520 logical pixels wide. Clicking the scrim or pressing Escape closes it
// without a result. While it is open, keyboard focus stays in its panel.
class OvraSheet : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(OvraSheet &sheet)>;

    static constexpr int maxWidth = 520;
    // A sheet as tall as its content stops this far below the window's top.
    static constexpr int topGap = 48;

    // How a sheet lies over the window.
    struct Options
    {
        int maxWidth = OvraSheet::maxWidth;
        QColor scrim = QColor(0, 0, 0, 0x52);
        // The share of the window's height the panel takes (at least minHeight); none: as tall
        // as its content, up to the window.
        std::optional<qreal> heightShare;
        int minHeight = 0;
    };

    // window: the top-level widget the sheet covers. footer may be empty.
    OvraSheet(QWidget *window, const Builder &builder, const Builder &footer);
    ~OvraSheet() override;

    // Closes the sheet with the result (an invalid QVariant: no result). Later calls do nothing.
    void finish(const QVariant &result = QVariant());
    template<typename T>
    void finishWith(const T &result)
    {
        finish(QVariant::fromValue(result));
    }

    QWidget *panel() const { return panelWidget; }
    // The control that had the focus when the sheet opened: it gets it back when the sheet
    // closes, while it is still shown.
    void setOpener(QWidget *control) { opener = control; }
    QScrollArea *scrollArea() const { return scroll; }

    // The share of the window's height the panel takes, for a sheet made with heightShare.
    qreal heightShare() const { return options.heightShare.value_or(0); }
    void setHeightShare(qreal share);

signals:
    void finished(const QVariant &result);

protected:
    // A sheet that fills its empty panel itself.
    OvraSheet(QWidget *window, Options options);
    void setScrollArea(QScrollArea *area) { scroll = area; }
    bool isDone() const { return done; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Tab and Shift+Tab cycle through the panel only: focus never reaches the page under the
    // scrim.
    bool focusNextPrevChild(bool next) override;

private:
    void buildFrame(const Builder &builder, const Builder &footer);
    void relayout();
    int panelHeight() const;
    int keyboardHeight() const;
    bool isTopSheet() const;
    void keepFocus(QWidget *now);
    // Puts the focus back into the sheet when it went nowhere while the sheet is on top.
    void regainFocus();

    Options options;
    QWidget *panelWidget = nullptr;
    QWidget *handle = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *contentPad = nullptr;
    QWidget *divider = nullptr;
    QWidget *footerPad = nullptr;
    QPointer<QWidget> opener;
    bool done = false;
};

// Shows sheet (made over sheetHostFor(context)) and waits for its result without a nested event
// loop. Gives an invalid QVariant when the sheet closes without a result or goes away with its
// window. The sheet registers with the navigator of context, so a reset closes it.
QCoro::Task<QVariant> showSheetResult(QWidget *context, OvraSheet *sheet);

// Opens the application's sheet over context's window and waits for its result, as
// showSheetResult does.
QCoro::Task<QVariant> showOvraSheetResult(QWidget *context, OvraSheet::Builder builder,
                                          OvraSheet::Builder footer = {});

template<typename T>
QCoro::Task<std::optional<T>> showOvraSheet(QWidget *context, OvraSheet::Builder builder,
                                            OvraSheet::Builder footer = {})
{
    QCoro::Task<QVariant> showing = showOvraSheetResult(context, std::move(builder), std::move(footer));
    const QVariant result = co_await std::move(showing);
    // Only a result of exactly this type counts: a string is no answer to a yes-or-no sheet.
    if (!result.isValid() || result.metaType() != QMetaType::fromType<T>())
        co_return std::nullopt;
    co_return result.value<T>();
}
