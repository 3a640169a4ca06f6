#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

// One checkbox row: the box at the leading side, aligned with the top of its wrapping label;
// a click anywhere on the row toggles it. The checkbox carries the identifier.
class ConsentCheckbox : public QWidget
{
    Q_OBJECT
public:
    ConsentCheckbox(const QString &id, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return box; }
    void setLabel(const QString &text);
    void setValue(bool value); // no signal
    bool value() const;
    // Without a change callback the row is disabled.
    void setChangeable(bool changeable);

signals:
    void toggled(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *box = nullptr;
    QLabel *text = nullptr;
};
