#pragma once

#include "ui/kit/type_tokens.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// The pieces a label may break between: split at runs of blanks, tabs and line feeds and after
// every hyphen (which stays with the word before it); empty pieces are left out.
QStringList fitTextPieces(const QString &text);

// The text scale at which the widest piece of text fits into width: the user's scale, limited
// to maxScale, or a smaller linear factor when a word would not fit. Never larger; no fitting
// when width is 2 or less or a piece measures nothing.
double fitTextScale(const QString &text, const QFont &font, double width, double userScale,
                    double maxScale = 1.4);

// A short label centred in at most two lines, its text shrunk so that no single word is broken
// (the document toolbar's labels in long languages); cut with an ellipsis when it still does
// not fit.
class FitText : public QWidget
{
    Q_OBJECT
public:
    explicit FitText(const QString &text = QString(), std::optional<OvraTextStyle> style = std::nullopt,
                     int maxLines = 2, Qt::Alignment textAlign = Qt::AlignHCenter, double maxScale = 1.4,
                     QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return label; }
    // The factor the text is drawn with at the current width.
    double scale() const;
    // The font the text is drawn with at the current width.
    QFont drawnFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont baseFont() const;
    QFont fontAt(double factor) const;
    QStringList lines(const QFont &font, double width) const;

    QString label;
    std::optional<OvraTextStyle> style;
    int maxLines;
    Qt::Alignment textAlign;
    double maxScale;
};
