/*
 * Builds the strip under an explanation, the notice above a centred Close button, and shows or
 * hides it as a whole. The texts are set once, when it is built; after that the model's changed
 * signal only switches the visibility.
 */
#include "ui/document/explain_footer.h"

#include "l10n/app_localizations.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DocumentDetailScreen::ExplainFooter::ExplainFooter(DocumentDetailScreen &screen, OvraSheet &sheet,
                                                   QWidget *parent)
    : QWidget(parent), screen(screen)
{
    const AppLocalizations &l = AppLocalizations::of(&screen);
    auto *column = new QVBoxLayout(this);
    // The sheet's footer slot already keeps its content at the sheets' side inset.
    column->setContentsMargins(0, OvraSpace::s, 0, OvraSpace::s);
    column->setSpacing(OvraSpace::xs);
    auto *note = new NoticeFootnote(l.aiDisclaimer(), 0, this);
    note->setObjectName(QStringLiteral("explanation-ai-notice"));
    column->addWidget(note);
    QPushButton *close = identified(QStringLiteral("explanation-close"), kit::textButton(l.close(), this));
    // The sheet is the receiver, so the connection ends with it and the captured pointer is not
    // used after it is gone.
    connect(close, &QPushButton::clicked, &sheet, [s = &sheet] { s->finish(); });
    column->addWidget(close, 0, Qt::AlignHCenter);
    connect(screen.state, &DocumentDetailModel::changed, this,
            [this] { setVisible(this->screen.state->explanationShown()); });
    // The signal reports later changes only, so the first state is set here.
    setVisible(screen.state->explanationShown());
}
