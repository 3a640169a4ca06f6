#pragma once

#include <QMargins>
#include <QWidget>

// The white card that content sits on: a thin line border, a slight shadow, the content
// clipped to the rounded outline and set in by the padding.
class Surface : public QWidget
{
    Q_OBJECT
public:
    explicit Surface(QWidget *child = nullptr, QMargins padding = QMargins(16, 16, 16, 16),
                     QWidget *parent = nullptr);
    void setChild(QWidget *child);
    QWidget *child() const { return content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *content = nullptr;
};
