#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// A one-line label that cuts its text with an ellipsis to the width it gets; in all else (its
// alignment, colours and height) a plain-text QLabel.
class ElidedLine : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLine(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();
    QString full;
};
