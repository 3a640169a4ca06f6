#include "ui/document/document_toolbar.h"

#include "ui/document_kit/document_actions.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

DocumentIcon toolIcon(DocumentAction kind)
{
    return documentActionLook(kind).glyph.value_or(DocumentIcon::info);
}

} // namespace

// ---- DocumentToolbar

DocumentToolbar::DocumentToolbar(QWidget *parent) : FramedBand(Edge::top, parent)
{
    setMinimumHeight(56);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(OvraSpace::xs, OvraSpace::xs + 1, OvraSpace::xs, OvraSpace::xs);
    row = new QWidget(this);
    row->setMaximumWidth(640);
    rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this,
            &DocumentToolbar::rescale);
    // Centred, at most 640 px wide.
    outer->addStretch(1);
    outer->addWidget(row, 1000, Qt::AlignTop);
    outer->addStretch(1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DocumentToolbar::setTools(const QList<DocumentToolSpec> &specs, DocumentActions &actions)
{
    bool same = specs.size() == toolList.size();
    for (qsizetype i = 0; same && i < specs.size(); ++i)
        same = toolList[i]->toolSpec().kind == specs[i].kind
               && toolList[i]->defaultAction() == actions.action(specs[i].kind);
    if (same) {
        // A focused tool turned off while its work runs (share, with its save dialog) would hand
        // the focus on to the next tool (delete): the toolbar holds it, before the action turns
        // the tool off, and gives it back.
        QWidget *focus = window()->focusWidget();
        for (qsizetype i = 0; i < specs.size(); ++i) {
            if (toolList[i] == focus && toolList[i]->isEnabled() && !specs[i].enabled) {
                parkedTool = specs[i].kind;
                setFocus(Qt::OtherFocusReason);
            }
        }
    }
    // The tools show their commands' actions: what a tool says and whether it can be used is
    // set on the action, so the menu entry of the same command follows.
    for (const DocumentToolSpec &toolSpec : specs) {
        QAction *action = actions.action(toolSpec.kind);
        action->setIconText(toolSpec.label);
        action->setEnabled(toolSpec.enabled);
    }
    if (!same) {
        qDeleteAll(toolList);
        toolList.clear();
        for (const DocumentToolSpec &toolSpec : specs) {
            const bool explain = toolSpec.kind == DocumentAction::explain;
            // The Explain tool takes the focus in its place in the row (the floating button
            // over it shows the focus): Enter or Space on it explains.
            auto *tool = new DocumentTool(toolSpec, actions.action(toolSpec.kind), toolIcon(toolSpec.kind),
                                          explain ? OvraColors::brand : OvraColors::ink, explain, row);
            rowLayout->addWidget(tool, 1, Qt::AlignTop);
            toolList.append(tool);
        }
    } else {
        for (qsizetype i = 0; i < specs.size(); ++i)
            toolList[i]->setSpec(specs[i]);
    }
    if (parkedTool) {
        DocumentTool *back = tool(*parkedTool);
        if (window()->focusWidget() != this || !back) {
            parkedTool.reset(); // the person or the screen put the focus elsewhere meanwhile
        } else if (back->isEnabled()) {
            parkedTool.reset();
            back->setFocus(Qt::OtherFocusReason);
        }
    }
    rescale();
}

DocumentTool *DocumentToolbar::tool(DocumentAction kind) const
{
    for (DocumentTool *t : toolList)
        if (t->toolSpec().kind == kind)
            return t;
    return nullptr;
}

QWidget *DocumentToolbar::explainFocus() const
{
    return tool(DocumentAction::explain);
}

void DocumentToolbar::resizeEvent(QResizeEvent *event)
{
    FramedBand::resizeEvent(event);
    rescale();
}

void DocumentToolbar::rescale()
{
    QStringList labels;
    QSet<QString> wrapping;
    for (DocumentTool *t : toolList) {
        labels << t->text();
        if (t->toolSpec().kind == DocumentAction::explain)
            wrapping.insert(t->text());
    }
    const double width = std::min(640, std::max(0, this->width() - 2 * OvraSpace::xs));
    const double start = std::min(1.3, PlatformPrefs::current().textScale());
    const std::optional<double> factor =
        width > 0
            ? sharedLabelScale(labels, wrapping, start, width,
                               [](const QString &word, double f) {
                                   return QFontMetricsF(DocumentTool::labelFont(f)).horizontalAdvance(word);
                               })
            : std::nullopt;
    for (DocumentTool *t : toolList)
        t->setLabelScale(factor);
}
