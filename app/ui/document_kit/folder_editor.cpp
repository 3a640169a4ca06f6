/*
 * Builds a small form for naming a folder and tying it to a document category, for a new folder
 * and an existing one alike. The constructor creates the widgets with empty texts, fills them in
 * one localization callback, and wires the name field to the save button and the counter. Saving
 * stores the trimmed name and the category, then accepts; writing the folder to the library is
 * left to the caller.
 */
#include "ui/document_kit/folder_editor.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/controls.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FolderEditor::FolderEditor(std::optional<DocumentFolder> folder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("folder-editor"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    layout->setSpacing(OvraSpace::m);
    QLabel *heading = kit::heading(QString(), OvraType::headlineSmall());
    layout->addWidget(heading);
    QLabel *nameLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::muted);
    layout->addWidget(nameLabel);
    name = identified(QStringLiteral("folder-name"), new QLineEdit(this));
    // The limit is set before the text, so a longer stored name is cut to it here.
    name->setMaxLength(maxFolderNameLength);
    name->setText(folder ? folder->name : QString());
    layout->addWidget(name);
    counter = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted);
    counter->setAlignment(Qt::AlignTrailing);
    layout->addWidget(counter);
    QLabel *ruleLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::muted);
    layout->addWidget(ruleLabel);
    rule = identified(QStringLiteral("folder-rule"), kit::dropDown(this));
    // The empty key of item 0 means no rule. Its place is fixed: the texts and the fallback index
    // below both count on it.
    rule->addItem(QString(), QString());
    for (const QString &key : categoryKeys())
        rule->addItem(QString(), key);
    // findData gives -1 for a category that is not in the list; max turns that into 0, the no-rule
    // entry, instead of an empty selection.
    if (folder && folder->autoCategory)
        rule->setCurrentIndex(std::max(0, rule->findData(*folder->autoCategory)));
    layout->addWidget(rule);
    QLabel *ruleBody = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted);
    layout->addWidget(ruleBody);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = kit::textButton(QString());
    save = identified(QStringLiteral("folder-save"), kit::filledButton(QString()));
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    const bool editing = folder.has_value();
    LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
        setWindowTitle(editing ? l.editFolder() : l.createFolder());
        heading->setText(editing ? l.editFolder() : l.createFolder());
        nameLabel->setText(l.folderName());
        name->setAccessibleName(l.folderName());
        ruleLabel->setText(l.autoFolderCategory());
        rule->setAccessibleName(l.autoFolderCategory());
        rule->setItemText(0, l.noFolderRule());
        // Starts at 1 because item 0 has no category key.
        for (int i = 1; i < rule->count(); ++i)
            rule->setItemText(i, categoryLabel(l, rule->itemData(i).toString()));
        ruleBody->setText(l.folderRuleBody());
        cancel->setText(l.cancel());
        save->setText(l.saveChanges());
    });
    auto update = [this] {
        save->setEnabled(!name->text().trimmed().isEmpty());
        // Counts the text as typed, spaces included, as the field's limit does: "  Tax " shows 6
        // although only the 3 letters are saved.
        counter->setText(lengthCounter(AppLocalizations::of(this).localeName(), int(name->text().size()),
                                       maxFolderNameLength));
    };
    connect(name, &QLineEdit::textChanged, this, update);
    // The prefilled name was set before the connection, so the first state is computed by hand.
    update();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString trimmed = name->text().trimmed();
        if (trimmed.isEmpty())
            return;
        const QString category = rule->currentData().toString();
        // Stored before accept(), so result() is filled by the time the waiting caller resumes.
        chosen = FolderEdit{category.isEmpty() ? std::nullopt : std::optional<QString>(category), trimmed};
        accept();
    });
    // Enter in the name creates the folder as the button does, never the dialog's default Cancel.
    kit::submitWith(name, save);
    name->setFocus(Qt::OtherFocusReason);
}
