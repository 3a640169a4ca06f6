#pragma once

#include <QLayout>
#include <QList>

// A row that wraps: its items stand side by side, centred, as many to a line as fit, and the rest
// go on to the next line instead of running off a narrow window. Mirrored in right to left.
class WrapRowLayout : public QLayout
{
public:
    explicit WrapRowLayout(QWidget *parent = nullptr, int spacing = 0);
    ~WrapRowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in the rectangle (or only measures); answers the height it took.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items;
    int gap;
};
