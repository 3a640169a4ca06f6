/*
 * Holds a screen's document commands as one shared set of QActions. documentActionLook is the
 * table of keys, glyphs and flags the rest reads: the constructor names the actions from it, fill
 * sorts a menu by it and installShortcuts takes the keys from it. Whichever surface starts a
 * command, it goes through the same action and comes out as triggered(command). Texts and icons
 * are set by retranslate, once at construction and again whenever the language follower calls.
 */
#include "ui/document_kit/document_actions.h"

#include "l10n/app_localizations.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

// This compares counts: explain is the last enumerator, with value 10, and the array has 11
// entries. A command added after explain has to take its place here, or the check no longer covers
// it.
static_assert(std::size_t(DocumentAction::explain) + 1 == everyDocumentAction.size(),
              "everyDocumentAction lists every command");

// The values stand in the order key, glyph, mirrors, destructive, shortcut. A key need not match
// its enumerator: saveCopy uses "save" and remove uses "delete", and object names are built from
// the key.
DocumentActionLook documentActionLook(DocumentAction action)
{
    switch (action) {
    case DocumentAction::open:
        return {QStringLiteral("open"), std::nullopt, true, false, QKeySequence::UnknownKey};
    case DocumentAction::share:
        return {QStringLiteral("share"), DocumentIcon::share, false, false, QKeySequence::UnknownKey};
    case DocumentAction::print:
        return {QStringLiteral("print"), DocumentIcon::printer, false, false, QKeySequence::Print};
    case DocumentAction::saveCopy:
        return {QStringLiteral("save"), DocumentIcon::folderCopy, false, false, QKeySequence::UnknownKey};
    case DocumentAction::move:
        return {QStringLiteral("move"), DocumentIcon::folderMove, true, false, QKeySequence::UnknownKey};
    case DocumentAction::rename:
        return {QStringLiteral("rename"), DocumentIcon::pencil, true, false, QKeySequence::UnknownKey};
    case DocumentAction::edit:
        return {QStringLiteral("edit"), DocumentIcon::pencil, true, false, QKeySequence::UnknownKey};
    case DocumentAction::remove:
        return {QStringLiteral("delete"), DocumentIcon::dustbin, false, true, QKeySequence::UnknownKey};
    case DocumentAction::info:
        return {QStringLiteral("info"), DocumentIcon::info, false, false, QKeySequence::UnknownKey};
    case DocumentAction::deadlines:
        return {QStringLiteral("deadlines"), DocumentIcon::calendarCheck, false, false,
                QKeySequence::UnknownKey};
    case DocumentAction::explain:
        return {QStringLiteral("explain"), DocumentIcon::info, false, false, QKeySequence::UnknownKey};
    }
    // The switch has no default, so the compiler can warn about a command without a case; a value
    // outside the enum would be undefined behaviour here.
    Q_UNREACHABLE();
}

QString documentActionLabel(const AppLocalizations &l, DocumentAction action)
{
    switch (action) {
    case DocumentAction::open:
        return l.contextOpen();
    case DocumentAction::share:
        // The share command takes its words from the download text, while its key stays "share".
        return l.download();
    case DocumentAction::print:
        return l.printDocument();
    case DocumentAction::saveCopy:
        return l.saveInFolder();
    case DocumentAction::move:
        return l.moveToFolder();
    case DocumentAction::rename:
        return l.contextRename();
    case DocumentAction::edit:
        return l.editDocument();
    case DocumentAction::remove:
        return l.deleteAction();
    case DocumentAction::info:
        return l.documentInfo();
    case DocumentAction::deadlines:
        return l.deadlinesTab();
    case DocumentAction::explain:
        return l.explain();
    }
    Q_UNREACHABLE();
}

QIcon documentActionIcon(DocumentAction action, Qt::LayoutDirection direction)
{
    const DocumentActionLook look = documentActionLook(action);
    // Both conditions are needed: a glyph that does not point, such as the printer, looks the same
    // in either direction.
    const bool mirrored = look.mirrors && direction == Qt::RightToLeft;
    const QColor ink = look.destructive ? OvraColors::danger : OvraColors::ink;
    if (!look.glyph)
        return kit::icon(KitIcon::open, ink, OvraMenu::iconSize, mirrored);
    return documentIcon(*look.glyph, ink, OvraMenu::iconSize, mirrored);
}

DocumentActions::DocumentActions(QWidget *context, const QString &prefix, QObject *parent)
    : QObject(parent), context(context)
{
    for (const DocumentAction command : everyDocumentAction) {
        const DocumentActionLook look = documentActionLook(command);
        auto *action = new QAction(this);
        action->setObjectName(prefix + look.key);
        if (look.destructive)
            OvraMenu::markDestructive(action);
        connect(action, &QAction::triggered, this, [this, command] { emit triggered(command); });
        // The enum value is the index, which lets action() look a command up directly; it also
        // means that the enumerators must run from 0 without gaps.
        actions[std::size_t(command)] = action;
    }
    // This comes after the loop because it goes through all the actions. If no localizations can
    // be found yet, the icons are set and the texts stay empty until the follower calls.
    retranslate();
    // A screen is built before it joins its window: its texts come when it is placed or shown.
    if (context)
        follower = new LanguageFollower(
            context, [this](const AppLocalizations &) { retranslate(); }, RetextOn::directionAndScope);
}

DocumentActions::~DocumentActions()
{
    // The follower's callback captures this, so it must not outlive the object. If the context has
    // already destroyed it, the guarded pointer is null and the delete does nothing.
    delete follower;
}

QAction *DocumentActions::action(DocumentAction command) const
{
    return actions[std::size_t(command)];
}

void DocumentActions::trigger(DocumentAction command)
{
    if (QAction *a = action(command); a->isEnabled())
        a->trigger();
}

// Menus and tool buttons hold this same action, so one call greys the command out in all of them.
void DocumentActions::setEnabled(DocumentAction command, bool enabled)
{
    action(command)->setEnabled(enabled);
}

// The list is walked twice, plain commands first and destructive ones second, each time in the
// caller's order. For remove, open, share the menu gets open, share, a separator, remove; for
// remove alone it gets no separator.
void DocumentActions::fill(QMenu *menu, const QList<DocumentAction> &commands) const
{
    bool anyPlain = false;
    for (const DocumentAction command : commands)
        anyPlain = anyPlain || !documentActionLook(command).destructive;
    bool divided = false;
    for (const bool destructive : {false, true}) {
        for (const DocumentAction command : commands) {
            if (documentActionLook(command).destructive != destructive)
                continue;
            if (destructive && anyPlain && !divided) {
                menu->addSeparator();
                divided = true;
            }
            menu->addAction(action(command));
        }
    }
}

void DocumentActions::installShortcuts(QWidget *screen)
{
    for (const DocumentAction command : everyDocumentAction) {
        const QKeySequence::StandardKey keys = documentActionLook(command).shortcut;
        // At present print is the one command with a standard key.
        if (keys == QKeySequence::UnknownKey)
            continue;
        // The shortcut sits on the screen, which may outlive these actions; the guarded pointer
        // makes a key pressed after that do nothing.
        QPointer<DocumentActions> self(this);
        QShortcut *shortcut = kit::screenShortcut(screen, {QKeySequence(keys)}, [self, command] {
            if (self)
                self->trigger(command);
        });
        // With the prefix "document-", the print shortcut is named "document-print-keys".
        shortcut->setObjectName(action(command)->objectName() + QStringLiteral("-keys"));
    }
}

void DocumentActions::retranslate()
{
    // context is a guarded pointer, so once the widget is gone the texts stay as they are and the
    // icons are drawn for left to right.
    const AppLocalizations *l = context ? AppLocalizations::maybeOf(context) : nullptr;
    const Qt::LayoutDirection direction = context ? context->layoutDirection() : Qt::LeftToRight;
    for (const DocumentAction command : everyDocumentAction) {
        QAction *a = action(command);
        if (l)
            a->setText(documentActionLabel(*l, command));
        a->setIcon(documentActionIcon(command, direction));
    }
}
