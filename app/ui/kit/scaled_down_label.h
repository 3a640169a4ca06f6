#pragma once

#include "ui/kit/type_tokens.h"

#include <QLabel>
#include <QWidget>

// A one-line label (a heading) whose text is scaled down, never up, to fit its width instead of
// wrapping or widening its column in long languages. Otherwise an ordinary label: its text,
// style and accessibility are the label's.
class ScaledDownLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ScaledDownLabel(QWidget *parent = nullptr);

    // The factor the text is drawn with at the current width (1 when it fits).
    double scale() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A heading (marked so for assistive technology) in style and colour that is scaled down to fit
// its width.
ScaledDownLabel *scaledDownHeading(const OvraTextStyle &style, const QColor &color,
                                   QWidget *parent = nullptr);
