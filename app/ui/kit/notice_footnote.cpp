/*
 * Puts a single label in a column layout and keeps a pointer to it, so that the text can change
 * later without rebuilding the widget.
 */
#include "ui/kit/notice_footnote.h"

#include "l10n/app_localizations.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

// ---------------------------------------------------------------- NoticeFootnote

NoticeFootnote::NoticeFootnote(const QString &text, int top, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // A negative top counts as no space: -4 gives 0, while 16 stays 16.
    layout->setContentsMargins(0, qMax(0, top), 0, 0);
    textLabel = kit::label(text, OvraType::bodySmall(), OvraColors::muted, this);
    textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(textLabel);
}

void NoticeFootnote::setText(const QString &text)
{
    textLabel->setText(text);
}
