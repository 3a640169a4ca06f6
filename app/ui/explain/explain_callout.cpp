/*
 * Builds the invitation card from fixed child widgets and keeps its changing state in three
 * fields: the button's label, whether it may start, and whether the lower part is hidden. The
 * constructor creates the labels and the button without text, and render() then copies the fields
 * and the translated texts into them. The setters, retext() and showEvent() all end in render(),
 * so a new piece of state belongs there too. A press leaves the card as startRequested; the card
 * starts nothing itself.
 */
#include "ui/explain/explain_callout.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPointF>
#include <QPushButton>
#include <QSizeF>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The robot head of the callout: a light blue disc with the AI head picture.
class RobotHead : public QWidget
{
public:
    explicit RobotHead(QWidget *parent)
        : QWidget(parent),
          picture(new QSvgRenderer(QStringLiteral(":/assets/brand/vorlind-ai-kopf.svg"), this))
    {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OvraColors::tint);
        painter.drawEllipse(rect());
        // An unreadable picture leaves just the disc.
        if (!picture->isValid())
            return;
        // An empty default size would make the division below divide by zero, so a square stands
        // in for it.
        const QSizeF natural = picture->defaultSize().isEmpty() ? QSizeF(48, 48)
                                                                : QSizeF(picture->defaultSize());
        // The width is fixed at 48 and the height follows the picture's proportions: a natural
        // size of 24 x 30 gives 48 x 60, drawn at (12, 6) in the 72 px square.
        const QSizeF size(48, 48 * natural.height() / natural.width());
        picture->render(&painter,
                        QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    QSvgRenderer *picture;
};

} // namespace

// ---- ExplainCallout

ExplainCallout::ExplainCallout(QString label, bool startEnabled, bool hideBody, QWidget *parent)
    : LocalizedWidget(parent), labelText(std::move(label)), startOn(startEnabled), bodyHidden(hideBody)
{
    retextAlsoOn(RetextOn::scope);
    identified(QStringLiteral("document-explain-callout"), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(0);
    auto *head = new RobotHead(this);
    head->setAccessibleName(QString());
    column->addWidget(head, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    // Texts grow with the system's text size only up to 130 %.
    const double scale = std::min(PlatformPrefs::current().textScale(), maxTextScale);
    OvraTextStyle titleStyle = OvraType::titleLarge();
    // The cap works upwards only: a system scale of 1.5 gives 1.3 here, while 0.9 stays 0.9.
    titleStyle.size *= scale;
    titleLabel = kit::heading(QString(), titleStyle, OvraColors::ink, this);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);

    auto *bodyBox = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(bodyBox);
    bodyColumn->setContentsMargins(0, 4, 0, 0);
    bodyColumn->setSpacing(16);
    OvraTextStyle bodyStyle = OvraType::bodyMedium();
    bodyStyle.size *= scale;
    bodyLabel = kit::label(QString(), bodyStyle, OvraColors::muted, bodyBox);
    bodyLabel->setAlignment(Qt::AlignCenter);
    bodyColumn->addWidget(bodyLabel);
    start = identified(QStringLiteral("document-explain-start"), kit::filledButton(QString(), bodyBox));
    start->setIcon(kit::icon(KitIcon::sparkle, Qt::white, 18));
    start->setIconSize(QSize(18, 18));
    OvraTextStyle buttonStyle = OvraType::labelLarge();
    buttonStyle.size *= scale;
    buttonStyle.applyTo(start);
    bodyColumn->addWidget(start, 0, Qt::AlignHCenter);
    column->addWidget(bodyBox);
    // The sheet opens on what it is for, not on its drag handle.
    kit::markInitialFocus(start);
    connect(start, &QPushButton::clicked, this, [this] {
        if (startOn)
            emit startRequested();
    });
    render();
}

void ExplainCallout::setLabel(const QString &label)
{
    labelText = label;
    render();
}

void ExplainCallout::setStartEnabled(bool enabled)
{
    startOn = enabled;
    render();
}

void ExplainCallout::setHideBody(bool hideBody)
{
    bodyHidden = hideBody;
    render();
}

void ExplainCallout::render()
{
    // Hiding the box takes the line, the button and their spacing away together; the head and the
    // title stay.
    bodyLabel->parentWidget()->setVisible(!bodyHidden);
    start->setText(labelText);
    start->setEnabled(startOn);
    // The button's label comes from the caller and is set in any case. Without localizations the
    // title and the line keep the text they had.
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this)) {
        titleLabel->setText(l->explainCalloutTitle());
        bodyLabel->setText(l->explainCalloutBody());
    }
}

void ExplainCallout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A lookup of the localizations that found nothing during construction gets another chance
    // here.
    render();
}

void ExplainCallout::retext()
{
    render();
}
