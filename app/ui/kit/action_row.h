#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Actions side by side from the leading edge while they fit in the width, one under the other
// (at the leading edge) once they do not, so that no button is squeezed below its text: a row of
// text buttons whose labels run long in some languages.
class ActionRow : public QWidget
{
    Q_OBJECT
public:
    explicit ActionRow(QWidget *parent = nullptr);
    void addButton(QWidget *action);
    // Whether the actions stand side by side at this width.
    bool fitsInLine(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> shown() const;
    void arrange();

    QList<QPointer<QWidget>> actions;
    int spacing = 8;
};
