#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AppLocalizations;
class LanguageFollower;

// What a widget's texts are set anew on besides a switch of language, which always does.
enum class RetextOn {
    language = 0,
    // A change of layout direction (mirrored icons), other than the one a switch brings: the
    // switch's event follows that one and finds the new direction.
    direction = 1,
    // Its coming into another scope, placed or shown: a widget built before it joined its window
    // gets its texts there.
    scope = 2,
    directionAndScope = direction | scope,
};

// The texts of one widget subtree. The root views install one; AppLocalizations::of(widget)
// finds the nearest scope above a widget. A change of language emits changed() and sends each
// widget of the scope one LanguageChange, on which follow() sets its texts. The scope also sets
// the root's layout direction, so the subtree mirrors for right-to-left languages. Qt's own
// texts (its file and print dialogs, standard buttons) take the language that a scope was
// installed with or switched to last.
class LocalizationScope : public QObject
{
    Q_OBJECT
public:
    // The scope of root, made when it has none yet, set to the locale's language. Throws
    // LocalizationError for an unsupported locale (root then keeps whatever it had).
    static LocalizationScope *install(QWidget *root, const QString &locale);
    // The scope on w itself or on its nearest ancestor that has one, else the one inside w's
    // outermost ancestor (the program's window, for a dialog or menu), else for one of Qt's own
    // dialogs (holdSystemDialog) the scope of the widget it lies over; nullptr when none has.
    static LocalizationScope *nearest(const QWidget *w);
    // Gives a dialog or menu, a window of its own, the direction of its scope's language.
    static void adopt(QWidget *window);
    // The one way a widget follows the language: apply gets the widget's texts now when it is in
    // a scope, once per switch of language, and on what also names, by default whenever the
    // widget comes into another scope. LocalizedWidget classes follow through it, and so do
    // plain widgets a builder makes (a dialog, sheet or label that sets its texts once) and a
    // screen's commands. The follower lives on the widget and goes with it.
    static LanguageFollower *follow(QWidget *widget, std::function<void(const AppLocalizations &)> apply,
                                    RetextOn also = RetextOn::scope);

    ~LocalizationScope() override;

    // The language code of the current texts ("de").
    QString locale() const;
    // Stays valid for the life of the scope, also after a change of language.
    AppLocalizations &localizations() const;

    Qt::LayoutDirection direction() const;

    // Switches to the locale's language; changed() follows only when the language differs,
    // and then every widget of the scope, open dialogs and menus included, gets LanguageChange
    // once: the scope sends it to its root and its own windows, Qt hands it on to their children.
    // Throws LocalizationError for an unsupported locale and keeps the current language.
    void setLocale(const QString &locale);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LanguageFollower;

    explicit LocalizationScope(QWidget *root);
    // Whether w gets a LanguageChange from the switch of language now under way.
    bool bringsLanguageChange(const QWidget *w) const;
    // The window that holds the root (the program's window) takes its direction too: dialogs
    // made with that window as parent copy its direction while they are built.
    void directWindow();

    // Every language this scope has shown; earlier ones are kept so that references handed
    // out before a change never dangle.
    std::vector<std::unique_ptr<AppLocalizations>> loadedTexts;
    AppLocalizations *current = nullptr;
    // While setLocale turns the directions and sends its LanguageChange.
    bool languageComing = false;
};

// Decides when a widget's texts are set, for LocalizationScope::follow: an event filter on the
// widget, its child. It acts on the LanguageChange the scope sends once per switch (Qt hands it
// on to every child) and never on the scope's changed() as well, or each switch would set the
// texts twice. Texts come only from a scope: without one nothing is set.
class LanguageFollower : public QObject
{
public:
    // Follows widget from the scope it is in now, whose texts it is taken to have already (see
    // applyInScope); apply is called only later.
    LanguageFollower(QWidget *widget, std::function<void(const AppLocalizations &)> apply,
                     RetextOn also = RetextOn::language);

    // Sets the texts on what on names as well, besides what was named before.
    void retextAlsoOn(RetextOn on) { also |= int(on); }
    // Calls apply now when the widget is in a scope.
    void applyInScope();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool on(RetextOn what) const { return also & int(what); }
    // Calls apply when the widget has come into another scope than the one it had.
    void enterScope();

    QWidget *widget;
    std::function<void(const AppLocalizations &)> apply;
    int also;
    QPointer<LocalizationScope> scope;
};
