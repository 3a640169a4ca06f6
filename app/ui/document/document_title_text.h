#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The information sheet's heading: shrinks so that its widest word fits the width.
class DocumentTitleText : public QLabel
{
    Q_OBJECT
public:
    explicit DocumentTitleText(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    double factor() const { return currentFactor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    double currentFactor = 1.0;
};
