#include "ui/kit/localization_scope.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"

#include <QtGlobal>

LocalizationScope *LocalizationScope::install(QWidget *root, const QString &locale)
{
    Q_ASSERT(root);
    LocalizationScope *scope = root->findChild<LocalizationScope *>(QString(),
                                                                    Qt::FindDirectChildrenOnly);
    if (scope) {
        scope->setLocale(locale);
        return scope;
    }
    // Look the language up before the scope exists, so a failure leaves root untouched.
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(locale);
    scope = new LocalizationScope(root);
    scope->m_current = texts.get();
    scope->m_loaded.push_back(std::move(texts));
    root->setLayoutDirection(layoutDirectionFor(scope->m_current->localeName()));
    return scope;
}

LocalizationScope *LocalizationScope::nearest(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *scope = w->findChild<LocalizationScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

LocalizationScope::LocalizationScope(QWidget *root) : QObject(root) {}

LocalizationScope::~LocalizationScope() = default;

QString LocalizationScope::locale() const
{
    return m_current->localeName();
}

AppLocalizations &LocalizationScope::localizations() const
{
    return *m_current;
}

void LocalizationScope::setLocale(const QString &locale)
{
    const QString lang = canonicalLanguageCode(locale);
    if (lang == m_current->localeName())
        return;
    AppLocalizations *next = nullptr;
    for (const auto &loaded : m_loaded) {
        if (loaded->localeName() == lang)
            next = loaded.get();
    }
    if (!next) {
        m_loaded.push_back(lookupAppLocalizations(locale));
        next = m_loaded.back().get();
    }
    m_current = next;
    // The scope is a child of its root, so the root outlives it.
    static_cast<QWidget *>(parent())->setLayoutDirection(layoutDirectionFor(lang));
    emit changed();
}

AppLocalizations *AppLocalizations::maybeOf(const QWidget *w)
{
    LocalizationScope *scope = LocalizationScope::nearest(w);
    return scope ? &scope->localizations() : nullptr;
}

AppLocalizations &AppLocalizations::of(const QWidget *w)
{
    AppLocalizations *texts = maybeOf(w);
    // Both root views install a scope, so a widget without one is a programming error.
    if (!texts)
        qFatal("AppLocalizations::of: no LocalizationScope above the widget");
    return *texts;
}
