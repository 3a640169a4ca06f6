#pragma once

#include "ui/workspace/workspace_rules.h"

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

// An overview tile's height, and its width for a short label: the row scrolls by it.
inline constexpr int areaTileWidth = 132;
inline constexpr int areaTileHeight = 92;

// One overview tile: a coloured square with its icon, the count and the label.
class AreaTileView : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AreaTileView(QWidget *parent = nullptr);
    void setTile(const AppLocalizations &l, const QString &language, const AreaTile &tile);
    const AreaTile &tile() const { return shown; }
    QSize sizeHint() const override;
    // How selected the tile looks, 0 to 1: a change of selection moves it over selectionMs.
    qreal selection() const { return selectedLook; }
    QVariantAnimation *selectionChange() const { return selecting; }

    static constexpr int selectionMs = 120;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AreaTile shown;
    QString label;
    QString count;
    qreal selectedLook = 0.0;
    QVariantAnimation *selecting = nullptr;
};
