#pragma once

#include "ui/kit/localization_scope.h"

#include <QEvent>
#include <QPointer>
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
    // Calls retext() now if the widget is in a scope, and again whenever it comes into another
    // one (placed or shown: a widget built apart from its window gets its texts there); called
    // at the end of the constructor, once the children retext() sets are there.
    void retextInScope()
    {
        followsScope = true;
        enterScope();
    }

    bool event(QEvent *event) override
    {
        if (followsScope && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            enterScope();
        return Base::event(event);
    }

    void changeEvent(QEvent *event) override
    {
        Base::changeEvent(event);
        const QEvent::Type type = event->type();
        if ((type == QEvent::LanguageChange && (!followsScope || LocalizationScope::nearest(this)))
            || (type == QEvent::LayoutDirectionChange && (also & int(RetextOn::direction)))
            || (type == QEvent::ParentChange && (also & int(RetextOn::parent))))
            retext();
    }

private:
    void enterScope()
    {
        LocalizationScope *nearest = LocalizationScope::nearest(this);
        if (nearest == scope)
            return;
        scope = nearest;
        if (scope)
            retext();
    }

    int also = 0;
    bool followsScope = false;
    QPointer<LocalizationScope> scope;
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
