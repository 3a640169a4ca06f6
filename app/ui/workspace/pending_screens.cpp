/*
 * Two minimal widgets fill the place of the document and account screens: the first keeps its
 * document and shows the title, the second is blank.
 */
#include "ui/workspace/pending_screens.h"

#include "app_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace workspace_pending {

DocumentDetailScreen::DocumentDetailScreen(AppController &, OvraDocument document,
                                           std::optional<DocumentSearchMatch>, QWidget *parent)
    : QWidget(parent), shown(std::move(document))
{
    setObjectName(QStringLiteral("document-detail"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(shown.title, this);
    // Plain text keeps a title that contains markup, such as <b>, from being rendered as rich
    // text.
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addStretch();
}

AccountScreen::AccountScreen(AppController &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("account-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
}

} // namespace workspace_pending
