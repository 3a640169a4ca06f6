#pragma once

#include <QString>

// The number in ASCII digits without grouping: 1234 is "1234".
QString formatPlain(qint64 n);

// The number without grouping in the language's digits: "1234" in English, German and Arabic,
// "۱۲۳۴" in Persian.
QString formatPlain(const QString &lang, qint64 n);

// The number in the language's decimal format "#,##0.###": thousands grouped with the
// language's separator and written in its digits (German "1.234", Persian "۱٬۲۳۴").
QString formatDecimal(const QString &lang, qint64 n);

// The number in the language's decimal format with at most maxFraction digits after the
// separator, trailing zeros dropped ("#,##0.#" for one digit): English "1.5", German "1,5",
// Persian "۱٫۵". Rounded half away from zero.
QString formatDecimalFraction(const QString &lang, double value, int maxFraction);
