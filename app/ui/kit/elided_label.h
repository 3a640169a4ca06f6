#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// A label that shows at most a number of lines and ends the last one with an ellipsis.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return fullText; }
    // Left to right whatever the layout direction (quoted German text).
    void setForcedLeftToRight(bool on);
    // Its lines stand at the layout's start edge even when their text reads the other way.
    void setAlignedToLayout(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The lines shown at a width, the last one cut with an ellipsis when the text goes on.
    QStringList shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Qt::LayoutDirection direction() const;
    QString laidOutText() const;
    // The direction the text itself runs in (its first strong letter, isolate marks aside): a
    // German file name cut in an Arabic dialog ends in its ellipsis on the right.
    Qt::LayoutDirection textDirection() const;

    QString fullText;
    int maxLines;
    bool leftToRight = false;
    bool alignedToLayout = false;
};
