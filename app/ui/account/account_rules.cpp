/*
 * Holds the account screen's decisions that need no widget: where a row's value stands, which help
 * links exist and what a deletion code looks like. Each function works from its arguments and the
 * build settings alone.
 */
#include "ui/account/account_rules.h"

#include "services/product_config.h"

#include <QRegularExpression>

#include <algorithm>

bool accountRowStacked(const AccountRowMeasure &m)
{
    if (!m.hasValue || m.textScale <= 1.2)
        return false;
    // A row 360 wide with icon and trailing mark has 112 fixed. A value of 200 reserves 144, which
    // leaves 360 - 112 - 8 - 144 = 96, so a word 100 wide stacks the value. The fixed sizes must
    // follow AccountRow's layout.
    const double reserve = std::min(m.valueWidth, 0.4 * m.rowWidth);
    const double fixed = 32.0 + (m.hasIcon ? 48.0 : 0.0) + (m.hasTrailingIcon ? 32.0 : 0.0);
    return m.widestWord > m.rowWidth - fixed - 8.0 - reserve;
}

QStringList accountTitleWords(const QString &title)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return title.split(blanks, Qt::SkipEmptyParts);
}

QList<AccountHelpRow> accountHelpRows(const std::optional<QString> &termsVersion,
                                      const BuildSettings &settings)
{
    QList<AccountHelpRow> rows;
    // The help page stands for the whole site: if it has no address, no row is offered.
    if (!ProductConfig::page(QStringLiteral("hilfe/"), settings))
        return rows;
    auto add = [&rows](AccountHelpLink link, const QString &path) {
        QString id = path;
        // "datenschutz/kunden/" becomes "legal-datenschutzkunden".
        id.remove(QLatin1Char('/'));
        rows.append({link, path, QStringLiteral("legal-") + id});
    };
    add(AccountHelpLink::help, QStringLiteral("hilfe/"));
    if (const std::optional<QString> terms = ProductConfig::accountTermsPath(termsVersion, settings))
        add(AccountHelpLink::terms, *terms);
    add(AccountHelpLink::privacy, QStringLiteral("datenschutz/kunden/"));
    add(AccountHelpLink::imprint, QStringLiteral("impressum/"));
    return rows;
}

bool isDeletionCode(const QString &normalizedCode)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{6,10}$"));
    return shape.match(normalizedCode).hasMatch();
}
