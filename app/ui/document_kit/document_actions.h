#pragma once

#include "ui/domain/document_icons.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class AppLocalizations;
class LanguageFollower;
class QAction;
class QIcon;
class QMenu;
class QWidget;

// Everything a person can do with a document: the list row's menu, the document screen's
// menu, its toolbar and its shortcut all offer these. Each screen runs them in one slot, a
// switch without a default, so a command without its case does not build.
enum class DocumentAction {
    open,
    share,
    print,
    saveCopy,
    move,
    rename,
    edit,
    remove,
    info,
    deadlines,
    explain
};

inline constexpr std::array everyDocumentAction{
    DocumentAction::open, DocumentAction::share,     DocumentAction::print,   DocumentAction::saveCopy,
    DocumentAction::move, DocumentAction::rename,    DocumentAction::edit,    DocumentAction::remove,
    DocumentAction::info, DocumentAction::deadlines, DocumentAction::explain,
};

// What a command looks like wherever it is offered.
struct DocumentActionLook
{
    // Its part of the identifiers: "row-menu-" + key, "document-" + key.
    QString key;
    // Its glyph; none for open, which takes the kit's open icon.
    std::optional<DocumentIcon> glyph;
    // The glyph points, so it turns round in right-to-left layouts.
    bool mirrors = false;
    // Written in the danger colour, after a divider in menus.
    bool destructive = false;
    // The standard key that runs it, UnknownKey for none (a key sequence needs the GUI up): a
    // screen shortcut (installShortcuts), not the action's own.
    QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
};

DocumentActionLook documentActionLook(DocumentAction action);
QString documentActionLabel(const AppLocalizations &l, DocumentAction action);
// The menu icon: 20 px, in the text colour or, destructive, in the danger colour.
QIcon documentActionIcon(DocumentAction action, Qt::LayoutDirection direction);
// A screen's commands: one QAction per command, named prefix + key, with the text and icon of
// context's language and direction (kept current) and its enabled state. Every surface of the
// screen shows or runs these same actions: menus hold them, tool buttons take them as their
// default action (the action's iconText is the tool's label), shortcuts trigger them. Each
// action's triggered() comes out as triggered(command), which the screen connects to its one
// slot.
class DocumentActions : public QObject
{
    Q_OBJECT
public:
    DocumentActions(QWidget *context, const QString &prefix, QObject *parent);
    ~DocumentActions() override;

    QAction *action(DocumentAction command) const;
    // Runs the command as its action does; nothing while it is disabled.
    void trigger(DocumentAction command);
    void setEnabled(DocumentAction command, bool enabled);
    // Adds the commands' actions to the menu in their order; destructive ones come last,
    // after a divider when others come before them.
    void fill(QMenu *menu, const QList<DocumentAction> &commands) const;
    // The commands' keys on the screen, under the kit's rules for screen shortcuts; each
    // triggers its action, and nothing while the action is disabled.
    void installShortcuts(QWidget *screen);

signals:
    void triggered(DocumentAction command);

private:
    void retranslate();

    QPointer<QWidget> context;
    // On the context, which may outlive the actions.
    QPointer<LanguageFollower> follower;
    std::array<QAction *, everyDocumentAction.size()> actions{};
};
