#include "ui/kit/localization_scope.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QtGlobal>

#include <functional>

namespace {

// Qt's own texts (file and print dialogs, standard buttons) follow the language last chosen:
// one translator for the whole program, replaced on a change. English, and a language Qt has no
// translation for, get none, so Qt's English shows.
void useQtTranslations(const QString &language)
{
    auto *app = QCoreApplication::instance();
    static QPointer<QTranslator> current;
    static QString loaded;
    if (!app || loaded == language)
        return;
    loaded = language;
    auto next = std::make_unique<QTranslator>();
    const bool found = language != QLatin1String("en")
                       && next->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    delete current; // takes itself out of the application
    if (found) {
        // Qt would turn the whole application right to left with its Arabic texts; here the
        // scopes give each window its direction, so the application's stays as it is.
        if (qGuiApp)
            QGuiApplication::setLayoutDirection(QGuiApplication::layoutDirection());
        next->setParent(app);
        QCoreApplication::installTranslator(next.get());
        current = next.release();
    }
}

// Installing or removing a translator makes Qt post LanguageChange to every window, on top of
// the scope's own (and to windows of other scopes whose language did not change). The scope
// tells its widgets itself, at once, so Qt's copies are dropped: each widget gets one per switch.
class QtLanguageEvents : public QObject
{
public:
    static void install()
    {
        static QPointer<QtLanguageEvents> filter;
        auto *app = QCoreApplication::instance();
        if (filter || !app)
            return;
        filter = new QtLanguageEvents(app);
        app->installEventFilter(filter);
    }
    static void deliver(const std::function<void()> &send)
    {
        ++delivering;
        send();
        --delivering;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::LanguageChange && delivering == 0
               && (watched->isWidgetType() || watched->isWindowType());
    }

private:
    using QObject::QObject;
    static inline int delivering = 0;
};

} // namespace

LocalizationScope *LocalizationScope::install(QWidget *root, const QString &locale)
{
    Q_ASSERT(root);
    LocalizationScope *scope = root->findChild<LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly);
    if (scope) {
        scope->setLocale(locale);
        return scope;
    }
    // Look the language up before the scope exists, so a failure leaves root untouched.
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(locale);
    scope = new LocalizationScope(root);
    scope->current = texts.get();
    scope->loadedTexts.push_back(std::move(texts));
    root->setLayoutDirection(layoutDirectionFor(scope->current->localeName()));
    QtLanguageEvents::install();
    useQtTranslations(scope->current->localeName());
    scope->directWindow();
    // The window a root view lies in is one of the program's own: it wears the theme.
    OvraTheme::dressWindowOf(root);
    return scope;
}

LocalizationScope *LocalizationScope::nearest(const QWidget *w)
{
    const QWidget *outermost = nullptr;
    for (; w; w = w->parentWidget()) {
        if (auto *scope = w->findChild<LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
        outermost = w;
    }
    // Dialogs and menus are windows parented to the program's window, which holds the root view
    // and its scope below it: that scope is theirs too.
    if (LocalizationScope *scope = outermost ? outermost->findChild<LocalizationScope *>() : nullptr)
        return scope;
    // Qt's own dialogs have no parent: theirs is the scope of the widget they lie over.
    auto *dialog = qobject_cast<const QDialog *>(outermost);
    const QWidget *over = dialog ? dialogOwner(dialog) : nullptr;
    return over && over != outermost ? nearest(over) : nullptr;
}

LocalizationScope::LocalizationScope(QWidget *root) : QObject(root)
{
    root->installEventFilter(this);
}

bool LocalizationScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::ParentChange)
        directWindow();
    return false;
}

void LocalizationScope::directWindow()
{
    auto *root = static_cast<QWidget *>(parent());
    QWidget *window = root->window();
    // Only a window whose language is this scope's: one that holds other scopes keeps its own.
    if (window != root && nearest(window) == this)
        window->setLayoutDirection(direction());
}

LocalizationScope::~LocalizationScope() = default;

QString LocalizationScope::locale() const
{
    return current->localeName();
}

AppLocalizations &LocalizationScope::localizations() const
{
    return *current;
}

void LocalizationScope::setLocale(const QString &locale)
{
    const QString lang = canonicalLanguageCode(locale);
    if (lang == current->localeName())
        return;
    AppLocalizations *next = nullptr;
    for (const auto &loaded : loadedTexts) {
        if (loaded->localeName() == lang)
            next = loaded.get();
    }
    if (!next) {
        loadedTexts.push_back(lookupAppLocalizations(locale));
        next = loadedTexts.back().get();
    }
    current = next;
    useQtTranslations(lang);
    // The direction comes first, the LanguageChange after it: a widget that follows both takes
    // its texts once, on the latter.
    struct Switch
    {
        bool &on;
        explicit Switch(bool &on) : on(on) { on = true; }
        ~Switch() { on = false; }
    } switching(languageComing);
    // The scope is a child of its root, so the root outlives it.
    auto *root = static_cast<QWidget *>(parent());
    const Qt::LayoutDirection direction = layoutDirectionFor(lang);
    root->setLayoutDirection(direction);
    directWindow();
    emit changed();
    // Screens that follow the language through Qt's own event get it too, and so do the open
    // dialogs and menus of this scope, which sit outside the root's tree. A widget hands the
    // event on to its children itself, so only the outermost of these windows get it from here:
    // each widget then sees it once.
    QList<QWidget *> windows{root};
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == root || top->isAncestorOf(root) || nearest(top) != this)
            continue;
        top->setLayoutDirection(direction);
        windows << top;
    }
    const auto insideAnother = [&windows](const QWidget *w) {
        for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (windows.contains(up))
                return true;
        return false;
    };
    QList<QPointer<QWidget>> receivers;
    for (QWidget *w : std::as_const(windows))
        if (!insideAnother(w))
            receivers << w;
    QtLanguageEvents::deliver([&receivers] {
        QEvent change(QEvent::LanguageChange);
        for (const QPointer<QWidget> &widget : std::as_const(receivers))
            if (widget)
                QCoreApplication::sendEvent(widget, &change);
    });
}

bool LocalizationScope::bringsLanguageChange(const QWidget *w) const
{
    if (!languageComing)
        return false;
    // The receivers of setLocale: the root's tree, and the windows of this scope outside it.
    auto *root = static_cast<const QWidget *>(parent());
    const QWidget *top = w->window();
    return w == root || root->isAncestorOf(w)
           || (top != root && !top->isAncestorOf(root) && nearest(top) == this);
}

Qt::LayoutDirection LocalizationScope::direction() const
{
    return layoutDirectionFor(current->localeName());
}

void LocalizationScope::adopt(QWidget *window)
{
    if (!window)
        return;
    if (LocalizationScope *scope = nearest(window))
        window->setLayoutDirection(scope->direction());
    else
        qWarning("LocalizationScope::adopt: no language for the window %s", qPrintable(window->objectName()));
}

LanguageFollower::LanguageFollower(QWidget *widget, std::function<void(const AppLocalizations &)> apply,
                                   RetextOn also)
    : QObject(widget), widget(widget), apply(std::move(apply)), also(int(also)),
      scope(LocalizationScope::nearest(widget))
{
    widget->installEventFilter(this);
}

void LanguageFollower::applyInScope()
{
    scope = LocalizationScope::nearest(widget);
    if (scope)
        apply(scope->localizations());
}

void LanguageFollower::enterScope()
{
    if (LocalizationScope::nearest(widget) != scope)
        applyInScope();
}

bool LanguageFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != widget)
        return false;
    switch (event->type()) {
    case QEvent::LanguageChange:
        applyInScope();
        break;
    case QEvent::LayoutDirectionChange:
        if (on(RetextOn::direction)) {
            LocalizationScope *nearest = LocalizationScope::nearest(widget);
            if (!nearest || !nearest->bringsLanguageChange(widget))
                applyInScope();
        }
        break;
    // A widget built before it joined its window gets its texts when it is placed, or, when
    // only an ancestor was, when it is shown.
    case QEvent::ParentChange:
    case QEvent::Show:
        if (on(RetextOn::scope))
            enterScope();
        break;
    default:
        break;
    }
    return false;
}

LanguageFollower *
LocalizationScope::follow(QWidget *widget, std::function<void(const AppLocalizations &)> apply, RetextOn also)
{
    if (!widget || !apply)
        return nullptr;
    auto *follower = new LanguageFollower(widget, std::move(apply), also);
    follower->applyInScope();
    return follower;
}

AppLocalizations *AppLocalizations::maybeOf(const QWidget *w)
{
    LocalizationScope *scope = LocalizationScope::nearest(w);
    return scope ? &scope->localizations() : nullptr;
}

AppLocalizations &AppLocalizations::of(const QWidget *w)
{
    if (AppLocalizations *texts = maybeOf(w))
        return *texts;
    // Both root views install a scope, so a widget without one is a programming error: the
    // tests fail on this warning, a person sees English rather than a blank or a crash.
    qWarning("AppLocalizations::of: no LocalizationScope above the widget %s",
             w ? qPrintable(w->objectName()) : "(none)");
    static const std::unique_ptr<AppLocalizations> fallback = lookupAppLocalizations(QStringLiteral("en"));
    return *fallback;
}
