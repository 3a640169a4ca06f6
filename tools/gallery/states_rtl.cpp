// States that show the kit's right-to-left rules on their own, in the state's language: texts
// from people and letters among the interface's words.
#include "gallery.h"

#include "l10n/app_localizations.h"
#include "ui/kit/action_row.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A column of kit parts whose texts come from the language and from a sample letter.
class DirectionSample : public QWidget
{
public:
    DirectionSample()
    {
        setObjectName(QStringLiteral("gallery-direction"));
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("#gallery-direction { background: #F5F6F8; }"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
        // Centred by stretches, not by an alignment: an aligned widget is asked for its height at
        // the whole row's width, and the text buttons would be laid out for a line they do not get.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *column = new QWidget(this);
        column->setFixedWidth(440);
        row->addWidget(column);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch();
        auto *layout = new QVBoxLayout(column);
        layout->setSpacing(OvraSpace::s);
        title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, column);
        layout->addWidget(title);
        letterTitle = kit::label(QStringLiteral("Stromrechnung Dezember 2026"), OvraType::titleMedium(),
                                 OvraColors::ink, column);
        layout->addWidget(letterTitle);
        quote = kit::label(QStringLiteral("Bitte zahlen Sie den Betrag bis zum 07.01.2027."),
                           OvraType::bodyMedium(), OvraColors::ink, column);
        layout->addWidget(quote);
        address = kit::label(QStringLiteral("mara.beispiel@example.org"), OvraType::titleMedium(),
                             OvraColors::ink, column);
        layout->addWidget(address);
        line = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, column);
        layout->addWidget(line);
        counter = kit::label(QStringLiteral("27/180"), OvraType::bodySmall(), OvraColors::muted, column);
        counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        layout->addWidget(counter);
        auto *actions = new ActionRow(column);
        resend = kit::textButton(QString());
        change = kit::textButton(QString());
        actions->addButton(resend);
        actions->addButton(change);
        layout->addWidget(actions);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        const AppLocalizations &l = AppLocalizations::of(this);
        title->setText(l.calendarDeadlineAction());
        line->setText(kit::isolate(QStringLiteral("Widerspruch einlegen")) + QStringLiteral(" · ")
                      + l.deadlineRemindOff());
        resend->setText(l.authResendCode());
        change->setText(l.authChangeEmail());
    }

private:
    QLabel *title;
    QLabel *letterTitle;
    QLabel *quote;
    QLabel *address;
    QLabel *line;
    QLabel *counter;
    QPushButton *resend;
    QPushButton *change;
};

} // namespace

GALLERY_STATE("kit-direction",
              "a letter's title, a quote, an address, a mixed line, a counter and a row of text buttons")
{
    return new DirectionSample;
}
