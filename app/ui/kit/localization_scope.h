#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AppLocalizations;

// The texts of one widget subtree. The root views install one; AppLocalizations::of(widget)
// finds the nearest scope above a widget. A change of language emits changed(), on which
// screens rebuild their texts. The scope also sets the root's layout direction, so the subtree
// mirrors for right-to-left languages. Qt's own texts (its file and print dialogs, standard
// buttons) take the language that a scope was installed with or switched to last.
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
    // Calls apply with widget's texts now (or once it joins a scope) and once after each change
    // of language, for a widget that is no LocalizedWidget: a dialog, sheet or label that sets
    // its texts once (setLocale sends open ones QEvent::LanguageChange).
    static void follow(QWidget *widget, std::function<void(const AppLocalizations &)> apply);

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
    explicit LocalizationScope(QWidget *root);
    // The window that holds the root (the program's window) takes its direction too: dialogs
    // made with that window as parent copy its direction while they are built.
    void directWindow();

    // Every language this scope has shown; earlier ones are kept so that references handed
    // out before a change never dangle.
    std::vector<std::unique_ptr<AppLocalizations>> loadedTexts;
    AppLocalizations *current = nullptr;
};
