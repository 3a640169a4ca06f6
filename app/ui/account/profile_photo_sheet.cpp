/*
 * Fills a sheet with tappable rows and hands the picked value back to the awaiting caller. The
 * builder works on copied texts; a click on a row finishes the sheet with that row's choice, while
 * Cancel finishes it without one. The finished content follows the language in force and rewrites
 * its texts in place, so a switch does not rebuild the rows.
 */
#include "ui/account/profile_photo_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/domain/account_icons.h"
#include "ui/kit/sheet_choice_row.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One choice: icon and text, the whole row tappable.
class ChoiceRow : public SheetChoiceRow
{
public:
    // The text goes to three places: the base class, the accessible name and the visible label.
    // The danger flag colours icon and label alike.
    ChoiceRow(AccountIcon icon, const QString &text, bool danger, QWidget *parent)
        : SheetChoiceRow(text, parent)
    {
        setAccessibleName(text);
        const QColor color = danger ? OvraColors::danger : OvraColors::ink;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(OvraSpace::sheetRowPad, OvraSpace::s, OvraSpace::sheetRowPad, OvraSpace::s);
        row->setSpacing(OvraSpace::l);
        auto *glyph = new QLabel(this);
        glyph->setPixmap(accountPixmap(icon, color, 24));
        // Mouse events pass by the icon, and the label below, so the row itself handles a press
        // anywhere on it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph);
        label = kit::label(text, OvraType::bodyLarge(), color, this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
    }

    // Updates the same three places the constructor filled, so that the spoken and the visible
    // text stay the same.
    void retext(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        label->setText(text);
    }

private:
    QLabel *label = nullptr;
};

} // namespace

QCoro::Task<std::optional<ProfilePhotoChoice>> showProfilePhotoSheet(QWidget *context, bool offerCamera,
                                                                     bool hasPhoto)
{
    // A missing context, or one without localizations, gives the same empty result as a cancelled
    // sheet; the caller cannot tell them apart.
    if (!context)
        co_return std::nullopt;
    const AppLocalizations *l = AppLocalizations::maybeOf(context);
    if (!l)
        co_return std::nullopt;
    struct Texts
    {
        QString title, camera, choose, remove, cancel;
    };
    // Copied into plain strings so that the builder carries its own texts and needs no pointer to
    // the localizations when it runs.
    const Texts texts{l->profilePhotoTitle(), l->takePhoto(), l->profilePhotoChoose(),
                      l->profilePhotoRemove(), l->cancel()};
    OvraSheet::Builder builder = [texts, offerCamera, hasPhoto](OvraSheet &sheet) -> QWidget * {
        auto *content = identified(QStringLiteral("profile-photo-sheet"), new QWidget);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QLabel *title = kit::heading(texts.title, OvraType::titleLarge(), OvraColors::ink, content);
        title->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        column->addWidget(title);
        column->addSpacing(OvraSpace::s);
        // The handlers below can outlive this builder call, so they hold the sheet through a
        // QPointer and do nothing once it is gone.
        QPointer<OvraSheet> owner(&sheet);
        QList<QPointer<ChoiceRow>> rows;
        // Captures by reference because it is called only while the builder runs. The click
        // handler inside it stays connected longer, so it copies the owner and the choice.
        auto addRow = [&](const char *id, AccountIcon icon, const QString &text, bool danger,
                          ProfilePhotoChoice choice) {
            auto *row = identified(QString::fromLatin1(id), new ChoiceRow(icon, text, danger, content));
            // Only the rows really added are listed, in the order shown: from one row (gallery
            // alone) up to three.
            rows << row;
            // With content as the context object the connection ends when content is destroyed.
            QObject::connect(row, &QAbstractButton::clicked, content, [owner, choice] {
                if (owner)
                    owner->finishWith(choice);
            });
            column->addWidget(row);
        };
        if (offerCamera)
            addRow("profile-photo-camera", AccountIcon::camera, texts.camera, false,
                   ProfilePhotoChoice::camera);
        addRow("profile-photo-gallery", AccountIcon::photos, texts.choose, false,
               ProfilePhotoChoice::gallery);
        if (hasPhoto)
            addRow("profile-photo-remove", AccountIcon::remove, texts.remove, true,
                   ProfilePhotoChoice::remove);
        column->addSpacing(OvraSpace::s);
        QPushButton *cancel =
            identified(QStringLiteral("profile-photo-cancel"), kit::outlinedButton(texts.cancel, content));
        cancel->setMinimumHeight(OvraSpace::target);
        // Finishing without a value is what tells Cancel from a choice.
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner)
                owner->finish();
        });
        // The rows pad their own content; the button lines up with it at the sheet's inset.
        auto *cancelRow = new QHBoxLayout;
        cancelRow->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        cancelRow->addWidget(cancel);
        column->addLayout(cancelRow);
        // The same texts in the language chosen while the sheet is open.
        LocalizationScope::follow(&sheet, [title = QPointer<QLabel>(title), rows,
                                           cancel =
                                               QPointer<QPushButton>(cancel)](const AppLocalizations &now) {
            if (title)
                title->setText(now.profilePhotoTitle());
            for (const QPointer<ChoiceRow> &row : rows) {
                if (!row)
                    continue;
                // The object name picks the text, because positions shift: without the camera row,
                // the first row is the gallery. The names must match those passed to addRow, and a
                // name not tested here gets the remove text, so a new row needs its own case.
                const QString id = row->objectName();
                row->retext(id == u"profile-photo-camera"    ? now.takePhoto()
                            : id == u"profile-photo-gallery" ? now.profilePhotoChoose()
                                                             : now.profilePhotoRemove());
            }
            if (cancel)
                cancel->setText(now.cancel());
        });
        return content;
    };
    co_return co_await showOvraSheet<ProfilePhotoChoice>(context, std::move(builder));
}
