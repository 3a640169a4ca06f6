#pragma once

#include <QWidget>

// A white band with a thin line along one edge: the frame of the top bar and the toolbar.
class FramedBand : public QWidget
{
    Q_OBJECT
public:
    enum class Edge { top, bottom };
    explicit FramedBand(Edge edge, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edge edge;
};
