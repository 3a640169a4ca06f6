#pragma once

#include "ui/kit/tap_area.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// One row of facts in the information sheet: label over value, with a chevron when it does
// something (tappable: it then tells tapped).
class InfoRow : public TapArea
{
    Q_OBJECT
public:
    InfoRow(const QString &id, bool tappable, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &value);
    QLabel *valueLabel() const { return value; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The keyboard's ring lies outside the row (its texts run to its edges), on the nearest
    // ancestor with room for it.
    void placeRing();
    bool tappable;
    QPointer<QWidget> ring;
    QLabel *label = nullptr;
    QLabel *value = nullptr;
};
