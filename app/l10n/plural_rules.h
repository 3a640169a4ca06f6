#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

// Plural categories in their fixed order; messages list their forms in this order too.
enum class PluralCategory { zero, one, two, few, many, other };

// The CLDR cardinal category of the whole number n in the language (a two-letter code). A
// language without rules of its own puts every number in other.
PluralCategory pluralCategory(const QString &lang, qint64 n);

// The form a message shows for n, given the forms it provides in the language (other must be
// among them). Exact numbers come first: 0, 1 and 2 take the zero, one and two forms wherever
// the message has them, whatever the language's rule says; otherwise the category of n decides,
// falling back from two to few and from every category to other.
PluralCategory selectPluralForm(const QString &lang, qint64 n,
                                std::initializer_list<PluralCategory> available);
PluralCategory selectPluralForm(const QString &lang, qint64 n, const QList<PluralCategory> &available);
