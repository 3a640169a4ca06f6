#pragma once

#include <QWidget>

// A widget whose texts come from the language in scope: it renders them anew when the language
// changes, with followsDirection also when the layout direction does, and with rendersWhenShown
// each time it is shown.
class LocalizedView : public QWidget
{
    Q_OBJECT
public:
    explicit LocalizedView(bool followsDirection, QWidget *parent = nullptr)
        : LocalizedView(followsDirection, false, parent)
    {
    }
    LocalizedView(bool followsDirection, bool rendersWhenShown, QWidget *parent)
        : QWidget(parent), followsDirection(followsDirection), rendersWhenShown(rendersWhenShown)
    {
    }

protected:
    // Sets what depends on the language (and direction).
    virtual void render() {}
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool followsDirection;
    bool rendersWhenShown;
};
