#pragma once

#include "ui/kit/localization_scope.h"

#include <QWidget>

// Base (QWidget or any of its subclasses) whose texts follow the language through
// LocalizationScope::follow: retext() is called once per switch of language and on what
// retextAlsoOn names. A widget sets its first texts in its constructor, or calls retextInScope()
// at its end to have them now and whenever it comes into another scope.
template<typename Base>
class LocalizedWidget : public Base
{
public:
    using Base::Base;
    // The follower goes first: the events of ~QWidget must not reach a retext() already gone.
    ~LocalizedWidget() override { delete follower; }

protected:
    // Sets what depends on the language.
    virtual void retext() {}
    void retextAlsoOn(RetextOn on) { follower->retextAlsoOn(on); }
    // Calls retext() now if the widget is in a scope, and again whenever it comes into another
    // one (placed or shown: a widget built apart from its window gets its texts there); called
    // at the end of the constructor, once the children retext() sets are there.
    void retextInScope()
    {
        follower->retextAlsoOn(RetextOn::scope);
        follower->applyInScope();
    }

private:
    // Made once Base is built, whichever of its constructors ran.
    LanguageFollower *const follower =
        new LanguageFollower(this, [this](const AppLocalizations &) { retext(); });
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
