#pragma once

#include "models/document.h"
#include "ui/document_kit/document_actions.h"

#include <QString>
#include <QStringList>

#include <optional>

class AppLocalizations;

// The commands a document row's menu offers, in order: open, share, print, rename, move,
// remove. The sample workspace, its documents and documents being read offer only open; a
// document shared with the user is never renamed, moved or deleted.
QList<DocumentAction> contextMenuEntries(const OvraDocument &document, bool demo);

// The search hit of a sample document, which the server does not search: the title when it holds
// the query (any letter case), else the first line of the shown text that does.
std::optional<DocumentSearchMatch> demoMatch(const AppLocalizations &l, const OvraDocument &document,
                                             const QString &query);

// The longest document name the rename dialog takes.
inline constexpr int maxTitleLength = 180;
// The longest folder name.
inline constexpr int maxFolderNameLength = 80;

// The passage of text around a hit at at of length characters, with about context characters
// either side, cut at word boundaries and marked "…" where it is cut.
QString searchExcerpt(const QString &text, qsizetype at, qsizetype length, qsizetype context = 20);

// The counter under a name field with a limit: "12/180", in the language's digits.
QString lengthCounter(const QString &lang, int used, int limit);

// Wraps text from outside in the first-strong isolate marks, so a name in another script does not
// reorder the sentence around it.
QString isolated(const QString &text);
