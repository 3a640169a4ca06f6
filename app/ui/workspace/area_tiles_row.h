#pragma once

#include "ui/workspace/area_tile_view.h"
#include "ui/workspace/workspace_rules.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The heading and the sideways-scrolling row of tiles (no scroll bar shows).
class AreaTilesRow : public QWidget
{
    Q_OBJECT
public:
    explicit AreaTilesRow(QWidget *parent = nullptr);
    void setTiles(const AppLocalizations &l, const QString &language, const QList<AreaTile> &tiles);
    QList<AreaTileView *> tileViews() const { return views; }

signals:
    // A category's tile, or none for every document.
    void chosen(const std::optional<QString> &category);
    void foldersRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void bringIntoView(QWidget *tile);
    // Shows the arrows beside the ends where more tiles lie out of sight, and the fades over them.
    void placeArrows();
    void ensureArrows();
    void scrollBy(int pixels);
    // A finger drawn along the row moves it (touch arrives as the mouse events Qt makes of it);
    // a swipe is no tap. True when the event is used up.
    bool followSwipe(QObject *watched, QEvent *event);

    QLabel *heading = nullptr;
    QScrollArea *scroll = nullptr;
    QHBoxLayout *row = nullptr;
    QHBoxLayout *line = nullptr; // the arrows and the row between them
    QList<AreaTileView *> views;
    QToolButton *back = nullptr;
    QToolButton *onwards = nullptr;
    // Over the row's ends where tiles continue out of sight, the tiles fade into the page.
    QWidget *leftFade = nullptr;
    QWidget *rightFade = nullptr;
    bool atEnd = false;
    std::optional<QPointF> swipeFrom;
    int swipeStart = 0;
    bool swiping = false;
};
