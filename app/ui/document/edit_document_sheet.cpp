/*
 * Lets the user change a document's title and category and passes both to the onSave callback. The
 * state lies in three members, invalid, isSaving and failure, which save() changes and render()
 * turns into messages and enabled buttons, so each change must be followed by render(). A
 * successful save and the close button both end in closeRequested; the sheet does not close
 * itself. A change of language goes through retext(), which renews the fixed texts and then
 * renders.
 */
#include "ui/document/edit_document_sheet.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/controls.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// ---- EditDocumentSheet

EditDocumentSheet::EditDocumentSheet(QString title, QString categoryKey, Save onSave, QWidget *parent)
    : LocalizedWidget(parent), onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("document-edit-sheet"));
    const AppLocalizations &l = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetRowPad, OvraSpace::l, OvraSpace::sheetRowPad, OvraSpace::l);
    column->setSpacing(0);
    heading = kit::heading(l.editDocument(), OvraType::headlineMedium(), OvraColors::ink, this);
    column->addWidget(heading);
    column->addSpacing(OvraSpace::xl);
    nameCaption = kit::label(l.titleLabel(), OvraType::bodySmall(), OvraColors::muted, this);
    column->addWidget(nameCaption);
    name = identified(QStringLiteral("document-title"), new QLineEdit(this));
    // Set before the text, because the line edit cuts what it is given to this length.
    name->setMaxLength(maxLength);
    name->setText(title);
    name->setAccessibleName(l.titleLabel());
    name->setMinimumHeight(OvraSpace::target);
    column->addWidget(name);
    auto *under = new QHBoxLayout;
    nameError = kit::label(QString(), OvraType::bodySmall(), OvraColors::danger, this);
    nameError->setObjectName(QStringLiteral("document-title-error"));
    nameError->hide();
    kit::bindFieldError(name, nameError);
    under->addWidget(nameError, 1);
    counter = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted, this);
    counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    under->addWidget(counter);
    column->addLayout(under);
    column->addSpacing(OvraSpace::l);
    categoryCaption = kit::label(l.category(), OvraType::bodySmall(), OvraColors::muted, this);
    column->addWidget(categoryCaption);
    category = identified(QStringLiteral("document-category"), kit::dropDown(this));
    category->setAccessibleName(l.category());
    category->setMinimumHeight(OvraSpace::target);
    // The key travels as the item's data: save() reads it back from there, and retranslate() uses
    // it to find the label in the new language.
    for (const QString &key : categoryKeys())
        category->addItem(categoryLabel(l, key), key);
    // A key that is not in the list gives -1, which would leave the box without a choice; it
    // becomes 0, the first category.
    category->setCurrentIndex(std::max(0, int(categoryKeys().indexOf(categoryKey))));
    column->addWidget(category);
    failureLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger, this);
    failureLabel->setObjectName(QStringLiteral("document-edit-error"));
    kit::makeLiveRegion(failureLabel);
    failureLabel->hide();
    column->addSpacing(OvraSpace::l);
    column->addWidget(failureLabel);
    column->addSpacing(OvraSpace::xl);
    saveButton = identified(QStringLiteral("document-file"), kit::filledButton(l.saveChanges(), this));
    // Closed as the other sheets close: a text button before the main one, at the end edge.
    closeButton = identified(QStringLiteral("document-edit-close"), kit::textButton(l.close(), this));
    connect(closeButton, &QPushButton::clicked, this, &EditDocumentSheet::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(OvraSpace::s);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);
    QPointer<EditDocumentSheet> self(this);
    connect(saveButton, &QPushButton::clicked, this, [this] { kit::launch(this, save()); });
    // Connected only after the name has been filled and all widgets exist, since render() uses the
    // labels and buttons made further up.
    connect(name, &QLineEdit::textChanged, this, [this] { render(); });
    // Enter goes through the button, so it does nothing while a save has the button disabled.
    connect(name, &QLineEdit::returnPressed, saveButton, &QPushButton::click);
    render();
}

void EditDocumentSheet::retext()
{
    retranslate(AppLocalizations::of(this));
    // The counter, the required-field message and the failure text are made in render(), so they
    // need it to change language too.
    render();
}

void EditDocumentSheet::retranslate(const AppLocalizations &l)
{
    heading->setText(l.editDocument());
    nameCaption->setText(l.titleLabel());
    name->setAccessibleName(l.titleLabel());
    categoryCaption->setText(l.category());
    category->setAccessibleName(l.category());
    // Only the labels change; the items, their keys and the current choice stay.
    for (int i = 0; i < category->count(); ++i)
        category->setItemText(i, categoryLabel(l, category->itemData(i).toString()));
    saveButton->setText(l.saveChanges());
    closeButton->setText(l.close());
}

void EditDocumentSheet::render()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // Counts the text as typed, spaces included, as the length limit does: " Tax " counts as 5,
    // though save() passes on 3 characters.
    counter->setText(lengthCounter(l.localeName(), int(name->text().size()), maxLength));
    nameError->setText(l.requiredField());
    // Nothing here clears invalid once a save has set it, so the message goes as soon as something
    // is typed and returns if the field is emptied again.
    nameError->setVisible(invalid && name->text().trimmed().isEmpty());
    // The failure is kept as a code and worded here, so an open message follows a change of
    // language.
    failureLabel->setText(failure ? errorMessage(l, *failure) : QString());
    failureLabel->setVisible(failure.has_value());
    saveButton->setEnabled(!isSaving);
    closeButton->setEnabled(!isSaving);
}

QCoro::Task<void> EditDocumentSheet::save()
{
    if (isSaving)
        co_return;
    // A title of spaces alone counts as empty, and onSave is not called.
    if (name->text().trimmed().isEmpty()) {
        invalid = true;
        render();
        co_return;
    }
    isSaving = true;
    // Cleared before render(), so the message of an earlier attempt disappears while the new one
    // runs.
    failure.reset();
    render();
    std::exception_ptr other;
    bool saved = false;
    try {
        QCoro::Task<void> saving =
            forOwner(this, onSave(name->text().trimmed(), category->currentData().toString()));
        co_await std::move(saving);
        saved = true;
    } catch (const OwnerGone &) {
        // Leaves at once: the code after the handlers uses members and widgets, which must not be
        // touched when the owner is gone.
        throw;
    } catch (const ApiFailure &f) {
        // An expected failure ends here: the sheet stays open with the message and the buttons
        // work again, so the user can retry.
        failure = f.code();
    } catch (...) {
        // Held back instead of thrown on from here, so that isSaving is reset and the buttons are
        // enabled first; otherwise the sheet would stay locked.
        other = std::current_exception();
    }
    isSaving = false;
    render();
    // Comes after the last use of a member, since a receiver may dispose of the sheet; only the
    // local exception is read afterwards.
    if (saved)
        emit closeRequested();
    if (other)
        std::rethrow_exception(other);
}
