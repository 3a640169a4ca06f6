/*
 * Builds a static page that lists the bad build settings in the user's language. The constructor
 * works in a fixed order: theme, language, localization scope, then the texts read from that
 * scope. Each text becomes one label in a centred column of limited width, and nothing is updated
 * afterwards.
 */
#include "ui/root/build_config_error_app.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "ui/kit/centred_column.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int maxColumnWidth = 560;

} // namespace

QString BuildConfigErrorApp::resolveLanguage(const QStringList &preferred)
{
    // The canonical code is returned, not the locale as given. If the first entry yields an empty
    // code and the second a supported one, the second wins; an empty list gives "en".
    for (const QString &locale : preferred) {
        const QString code = canonicalLanguageCode(locale);
        if (!code.isEmpty() && AppLocalizations::isSupported(code))
            return code;
    }
    return QStringLiteral("en");
}

BuildConfigErrorApp::BuildConfigErrorApp(QStringList problems, QWidget *parent)
    : QWidget(parent), problemList(std::move(problems))
{
    if (qApp)
        ovraTheme().apply(*qApp);
    languageCode = resolveLanguage(QLocale::system().uiLanguages());
    // Must come before the look-up below, which finds its texts through the scope attached to this
    // widget.
    LocalizationScope::install(this, languageCode);
    const AppLocalizations &texts = AppLocalizations::of(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    QVBoxLayout *column = kit::addCentredColumn(outer, maxColumnWidth, 12);
    QWidget *block = column->parentWidget();

    auto addLine = [&](const QString &id, const QString &text, const OvraTextStyle &style,
                       bool heading = false) {
        auto *label = new QLabel(block);
        // The explanation passes an empty id and so stays without an identifier.
        if (!id.isEmpty())
            identified(id, label);
        if (heading)
            markAsHeading(label);
        // Setting names are shown literally, never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        // Absolute, so the start edge holds also for left-to-right text in a right-to-left
        // language (texts not translated yet, setting names).
        label->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute
                            | Qt::AlignVCenter);
        style.applyTo(label);
        column->addWidget(label);
        return label;
    };
    addLine(QStringLiteral("build-config-error-title"), texts.buildConfigErrorTitle(),
            OvraType::headlineSmall(), true);
    addLine(QString(), texts.buildConfigErrorBody(), OvraType::bodyLarge());
    for (const QString &name : problemList)
        addLine(QStringLiteral("build-config-error-") + name, name, OvraType::bodyMedium());
    // Pairs with the stretch at the top, which keeps the block vertically centred.
    outer->addStretch();
}
