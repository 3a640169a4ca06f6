#pragma once

#include <QWidget>

// A widget whose texts come from the language in scope: it renders them anew when the language
// changes, and with followsDirection also when the layout direction does.
class LocalizedView : public QWidget
{
    Q_OBJECT
public:
    explicit LocalizedView(bool followsDirection, QWidget *parent = nullptr)
        : QWidget(parent), followsDirection(followsDirection)
    {
    }

protected:
    // Sets what depends on the language (and direction).
    virtual void render() {}
    void changeEvent(QEvent *event) override;

private:
    bool followsDirection;
};
