#pragma once

#include <QCoroTask>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

// The widgets inside panel that Tab reaches, in focus order: a sheet keeps the focus among them.
QList<QWidget *> sheetFocusChain(const QWidget *panel);
// What a sheet opened from context lies over: the root view that holds the texts and the layout
// direction (it fills the window), else the window itself.
QWidget *sheetHostFor(QWidget *context);
// Shows the sheet on top and registers it with the navigator of context, so a reset closes it.
void showSheetOver(QWidget *context, QWidget *sheet, std::function<void()> close);

// The application's modal bottom sheet: lies over the whole window on a scrim, with a drag
// handle, at most 520 logical pixels wide. Clicking the scrim or pressing Escape closes it
// without a result.
class OvraSheet : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(OvraSheet &sheet)>;

    static constexpr int maxWidth = 520;

    // window: the top-level widget the sheet covers. footer may be empty.
    OvraSheet(QWidget *window, const Builder &builder, const Builder &footer);
    ~OvraSheet() override;

    // Closes the sheet with the result (an invalid QVariant: no result). Later calls do nothing.
    void finish(const QVariant &result = QVariant());
    template <typename T> void finishWith(const T &result) { finish(QVariant::fromValue(result)); }

    QWidget *panel() const { return panelWidget; }
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void finished(const QVariant &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Tab and Shift+Tab cycle through the panel only: focus never reaches the page under the
    // scrim.
    bool focusNextPrevChild(bool next) override;

private:
    void relayout();
    int keyboardHeight() const;
    QList<QWidget *> focusChain() const;
    bool isTopSheet() const;
    void keepFocus(QWidget *now);

    QWidget *panelWidget = nullptr;
    QWidget *handle = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *contentPad = nullptr;
    QWidget *divider = nullptr;
    QWidget *footerPad = nullptr;
    bool done = false;
};

// Opens the sheet over context's window and waits for its result without a nested event loop.
// Gives an invalid QVariant when the sheet closes without a result or goes away with its window.
// The sheet registers with the navigator of context, so a reset closes it.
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
