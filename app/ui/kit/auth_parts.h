#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class AppLocalizations;
class ProgressRing;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Pieces that the sign-in, consent and onboarding pages share.
namespace auth_ui {

// The three colours that carry a meaning on these pages.
inline const QColor errorInk{0xA3, 0x2D, 0x36};
inline const QColor noticeInk{0x76, 0x48, 0x15};
inline const QColor mutedInk{0x53, 0x5C, 0x71};

// Widest column of these pages, in logical pixels.
inline constexpr int columnWidth = 440;

// A scrolling page whose content is a column of at most maxWidth, centred horizontally;
// vertically centred when centred is set, else at the top. The column's layout is returned
// through column.
QScrollArea *centredColumn(QWidget *parent, QVBoxLayout *&column, int maxWidth = columnWidth,
                           bool centred = true);

// A label for texts that appear and change while the page is shown (errors, notices): plain
// text, word wrap, hidden while empty, and announced to assistive technology on each change.
QLabel *liveLabel(const QColor &color, QWidget *parent = nullptr);
void setLiveText(QLabel *label, const QString &text);

// A main button that shows a small progress ring with "Loading…" instead of its label while
// busy.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setLoadingLabel(const QString &label);
    // Busy disables the button as well.
    void setBusy(bool busy);
    bool isBusy() const { return busyNow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    QString labelText;
    QString loadingText;
    bool busyNow = false;
    ProgressRing *ring = nullptr;
};

// The texts in force for the widget, or none before it sits under a localisation scope.
AppLocalizations *textsOf(const QWidget *widget);

// A brand picture of assets/brand (an SVG) at the given height, with rounded corners, hidden
// from assistive technology.
QWidget *brandPicture(const QString &fileName, int height, QWidget *parent = nullptr);

// The back arrow of the steps: a 48 by 48 target that mirrors in right-to-left languages.
QToolButton *backButton(QWidget *parent = nullptr);

} // namespace auth_ui
