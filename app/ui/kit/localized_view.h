#pragma once

#include <QEvent>
#include <QWidget>

// What a localized widget sets its texts anew on, besides a change of language.
enum class RetextOn {
    language = 0,
    direction = 1, // a change of layout direction
    parent = 2, // a new parent: a widget built before it joined its scope finds the texts then
    directionAndParent = direction | parent,
};

// The one way a widget follows the language: Base (QWidget or any of its subclasses) with
// retext() called once per switch of language (the scope sends one LanguageChange to each
// window, and Qt hands it on to every child), and on what RetextOn names.
template<typename Base>
class LocalizedWidget : public Base
{
public:
    using Base::Base;

protected:
    // Sets what depends on the language.
    virtual void retext() {}
    void retextAlsoOn(RetextOn on) { also = int(on); }

    void changeEvent(QEvent *event) override
    {
        Base::changeEvent(event);
        const QEvent::Type type = event->type();
        if (type == QEvent::LanguageChange
            || (type == QEvent::LayoutDirectionChange && (also & int(RetextOn::direction)))
            || (type == QEvent::ParentChange && (also & int(RetextOn::parent))))
            retext();
    }

private:
    int also = 0;
};

// A widget whose texts come from the language in scope: it renders them anew when the language
// changes, with followsDirection also when the layout direction does, and with rendersWhenShown
// each time it is shown.
class LocalizedView : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit LocalizedView(bool followsDirection, QWidget *parent = nullptr)
        : LocalizedView(followsDirection, false, parent)
    {
    }
    LocalizedView(bool followsDirection, bool rendersWhenShown, QWidget *parent)
        : LocalizedWidget<QWidget>(parent), rendersWhenShown(rendersWhenShown)
    {
        if (followsDirection)
            retextAlsoOn(RetextOn::direction);
    }

protected:
    // Sets what depends on the language (and direction).
    virtual void render() {}
    void retext() override { render(); }
    void showEvent(QShowEvent *event) override;

private:
    bool rendersWhenShown;
};
