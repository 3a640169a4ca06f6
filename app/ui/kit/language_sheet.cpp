/*
 * Offers the interface languages as a drop-down field and as a sheet of rows, both filled from
 * languageChoices() and both passing the chosen code to the controller through chooseLanguage.
 * What counts as current comes from the controller's locale in its canonical form. The field reads
 * it again whenever it is shown or its texts are renewed. The sheet reads it once on opening, so
 * its tick stays put while its heading follows a language switch.
 */
#include "ui/kit/language_sheet.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_codes.h"
#include "ui/kit/sheet_choice_row.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/controls.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// Built on the first call and kept for the rest of the program, so the reference stays valid. The
// codes have to match what canonicalLanguageCode gives, because the field and the sheet find the
// current entry by comparing whole strings.
const QList<LanguageChoice> &languageChoices()
{
    static const QList<LanguageChoice> choices = {
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ro"), QStringLiteral("Română")},
        {QStringLiteral("hu"), QStringLiteral("Magyar")},
        {QStringLiteral("bg"), QStringLiteral("Български")},
        {QStringLiteral("fa"), QStringLiteral("فارسی")},
    };
    return choices;
}

QString currentLanguageCode(const AppController &controller)
{
    return canonicalLanguageCode(controller.locale());
}

// Compares the whole code, so it expects the short form used in the list: "ar" is true, "ar-EG" is
// false. A new right-to-left language in the list needs its code here too, or its name is laid out
// left to right.
bool isRightToLeftLanguage(const QString &code)
{
    return code == QLatin1String("ar") || code == QLatin1String("fa");
}

namespace {

// Hands the choice to the controller without waiting; it keeps the language on this device
// even when the account cannot be updated.
void chooseLanguage(AppController &controller, const QString &code)
{
    // setLocale keeps failures of the account update to itself; anything else is unexpected.
    kit::launch(nullptr, controller.setLocale(code), controller.errorReporter());
}

// One row of the sheet: the name, written in its own direction, and a tick on the current one.
class LanguageRow : public SheetChoiceRow
{
public:
    // interface is the direction of the surrounding screen, which can differ from that of the
    // name.
    LanguageRow(const LanguageChoice &choice, bool current, Qt::LayoutDirection interface, QWidget *parent)
        : SheetChoiceRow(choice.name, parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        QLabel *name = kit::label(choice.name, OvraType::bodyLarge(), OvraColors::ink, this);
        name->setObjectName(QStringLiteral("language-name"));
        // The mouse goes through the label to the row, which is the button that reports the click.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        const bool rtl = isRightToLeftLanguage(choice.code);
        // This orders the text itself. A label set right to left would also swap AlignLeft and
        // AlignRight, which AlignAbsolute prevents: the Arabic name in a German interface reads
        // right to left but sits at the left edge.
        name->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Aligned to the interface's start edge, whatever the name's own direction.
        name->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                           | (interface == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        row->addWidget(name, 1);
        auto *tick = new QLabel(this);
        tick->setObjectName(QStringLiteral("language-check"));
        tick->setFixedSize(24, 24);
        tick->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (current)
            tick->setPixmap(kit::iconPixmap(KitIcon::check, OvraColors::brand, 24));
        // A hidden tick takes no room in the layout, so on the other rows the name stretches to
        // the end.
        tick->setVisible(current);
        row->addWidget(tick);
    }
};

} // namespace

// controller is kept by reference and has to outlive the picker. The field may be built before it
// lies under a localization scope; its caption then stays empty until a later refresh finds one.
LanguagePicker::LanguagePicker(AppController &controller, QWidget *parent)
    : LocalizedWidget(parent), controller(controller)
{
    retextAlsoOn(RetextOn::scope);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::xs);
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(OvraSpace::s);
    auto *icon = new QLabel(this);
    icon->setPixmap(kit::iconPixmap(KitIcon::language, OvraColors::muted, 20));
    labelRow->addWidget(icon);
    caption = kit::label(QString(), OvraType::labelLarge(), OvraColors::muted, this);
    labelRow->addWidget(caption, 1);
    column->addLayout(labelRow);
    combo = kit::dropDown(this);
    identified(QStringLiteral("language-picker"), combo);
    combo->setMinimumHeight(OvraSpace::target);
    for (const LanguageChoice &choice : languageChoices()) {
        // The code is stored under Qt::UserRole, where findData and itemData look by default;
        // identifierRole is the next role, so the two do not overwrite each other.
        combo->addItem(choice.name, choice.code);
        // count() - 1 is the item just added: after the first one, "de", the count is 1 and index
        // 0 gets "language-de".
        combo->setItemData(int(combo->count()) - 1, QStringLiteral("language-") + choice.code,
                           identifierRole);
        if (isRightToLeftLanguage(choice.code))
            combo->setItemData(int(combo->count()) - 1, int(Qt::AlignRight | Qt::AlignVCenter),
                               Qt::TextAlignmentRole);
    }
    caption->setBuddy(combo);
    column->addWidget(combo);
    // activated comes only from a person's choice, not from setCurrentIndex, so refresh cannot
    // lead back into choose.
    connect(combo, &QComboBox::activated, this, &LanguagePicker::choose);
    refresh();
}

// Can run at any time after the constructor has made the caption and the field. Without a scope
// the texts stay as they are, but the selection still follows the controller.
void LanguagePicker::refresh()
{
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this)) {
        caption->setText(l->language());
        combo->setAccessibleName(l->language());
    }
    // A language outside the list gives -1, and setting that index leaves the field with nothing
    // selected.
    const int index = combo->findData(currentLanguageCode(controller));
    if (index != combo->currentIndex()) {
        // Silences currentIndexChanged for anyone connected to field(): this step only mirrors the
        // controller and is no choice.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(index);
    }
}

// An index without an item, such as -1, yields an empty code and changes nothing.
void LanguagePicker::choose(int index)
{
    const QString code = combo->itemData(index).toString();
    if (code.isEmpty())
        return;
    chooseLanguage(controller, code);
}

// The language may have changed, or the scope come within reach, while the field was hidden.
void LanguagePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void LanguagePicker::retext()
{
    refresh();
}

// context and controller are used only up to the await. What the rows need later is copied or held
// in a QPointer, since either object may be gone by the time of a tap.
QCoro::Task<void> showLanguageSheet(QWidget *context, AppController &controller)
{
    if (!context)
        co_return;
    const AppLocalizations *texts = AppLocalizations::maybeOf(context);
    const QString title = texts ? texts->language() : QStringLiteral("Sprache");
    const QString current = currentLanguageCode(controller);
    // Taken once for all rows: their alignment keeps the direction the screen had when the sheet
    // was opened.
    const Qt::LayoutDirection direction = context->layoutDirection();
    QPointer<AppController> target(&controller);
    OvraSheet::Builder builder = [title, current, direction, target](OvraSheet &sheet) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("language-sheet"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QLabel *heading = kit::heading(title, OvraType::titleLarge(), OvraColors::ink, content);
        heading->setContentsMargins(OvraSpace::l, 0, OvraSpace::l, OvraSpace::s);
        column->addWidget(heading);
        // follow sets the heading at once if the sheet has a scope, and again on each language
        // change; otherwise title stands. The follower belongs to the sheet and may outlast the
        // heading, hence the guarded pointer.
        LocalizationScope::follow(&sheet, [label = QPointer<QLabel>(heading)](const AppLocalizations &l) {
            if (label)
                label->setText(l.language());
        });
        for (const LanguageChoice &choice : languageChoices()) {
            const bool selected = choice.code == current;
            auto *row = new LanguageRow(choice, selected, direction, content);
            identified(QStringLiteral("language-") + choice.code, row, selected);
            // The sheet opens on the language in use, in view, not on the list's first.
            if (selected)
                kit::markInitialFocus(row);
            QPointer<OvraSheet> owner(&sheet);
            const QString code = choice.code;
            // The connection ends with content. The choice is handed over first and owner tested
            // only afterwards, so a sheet that went away during the switch is not touched. A tap
            // on the ticked row takes the same path.
            QObject::connect(row, &QAbstractButton::clicked, content, [owner, target, code] {
                if (target)
                    chooseLanguage(*target, code);
                if (owner)
                    owner->finish();
            });
            column->addWidget(row);
        }
        return content;
    };
    // The result is dropped, because the tapped row has already passed on its choice.
    QCoro::Task<QVariant> showing = showOvraSheetResult(context, std::move(builder));
    co_await std::move(showing);
}
