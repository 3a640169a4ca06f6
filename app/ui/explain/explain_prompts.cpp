#include "ui/explain/explain_prompts.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/elements.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Asks before a local explanation; accepts only through "Explain".
class ExplainDialog : public QDialog
{
public:
    explicit ExplainDialog(QWidget *parent) : QDialog(parent)
    {
        identified(QStringLiteral("explain-dialog"), this);
        const AppLocalizations *l = AppLocalizations::maybeOf(parent);
        auto *content = new QWidget;
        auto *contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(0, 0, 0, 0);
        contentColumn->setSpacing(0);
        contentColumn->addWidget(
            identified(QStringLiteral("explain-consent-text"),
                       kit::label(l ? l->explainBody() + QStringLiteral("\n\n") + l->localExplanationPrivacy()
                                    : QString(),
                                  OvraType::bodyMedium(), OvraColors::ink)));
        contentColumn->addWidget(identified(QStringLiteral("explain-ai-notice"),
                                            new NoticeFootnote(l ? l->aiDisclaimer() : QString(), 16)));
        QHBoxLayout *actions = frameConfirmDialog(this, parent, l ? l->explain() : QString(), content);
        auto *cancel =
            identified(QStringLiteral("explain-cancel"), kit::textButton(l ? l->cancel() : QString(), this));
        auto *confirm = identified(QStringLiteral("document-explain-confirm"),
                                   kit::filledButton(l ? l->explain() : QString(), this));
        actions->addWidget(cancel);
        actions->addWidget(confirm);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
};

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
        if (!picture->isValid())
            return;
        const QSizeF natural = picture->defaultSize().isEmpty() ? QSizeF(48, 48)
                                                                : QSizeF(picture->defaultSize());
        const QSizeF size(48, 48 * natural.height() / natural.width());
        picture->render(&painter,
                        QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    QSvgRenderer *picture;
};

// The sparkle of the Explain button, drawn in a 24 by 24 box.
QPainterPath sparkle()
{
    QPainterPath path;
    auto star = [&path](QPointF centre, double radius, double waist) {
        path.moveTo(centre.x(), centre.y() - radius);
        path.lineTo(centre.x() + waist, centre.y() - waist);
        path.lineTo(centre.x() + radius, centre.y());
        path.lineTo(centre.x() + waist, centre.y() + waist);
        path.lineTo(centre.x(), centre.y() + radius);
        path.lineTo(centre.x() - waist, centre.y() + waist);
        path.lineTo(centre.x() - radius, centre.y());
        path.lineTo(centre.x() - waist, centre.y() - waist);
        path.closeSubpath();
    };
    star(QPointF(9.5, 11), 7, 1.9);
    star(QPointF(18, 5), 3, 0.9);
    star(QPointF(18, 17), 3, 0.9);
    return path;
}

} // namespace

// ---- confirmExplain

QCoro::Task<bool> askLocalExplanation(QWidget *context)
{
    if (!context)
        co_return false;
    QPointer<ExplainDialog> dialog = new ExplainDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<int> result = co_await awaitDialog(dialog);
    co_return result &&*result == QDialog::Accepted;
}

QCoro::Task<bool> confirmExplain(QWidget *context, AppController &app)
{
    const QPointer<QWidget> screen(context);
    if (app.session().localExplanationProcessing())
        co_return co_await askLocalExplanation(screen);
    const bool consented = co_await ensureAiConsent(screen, app);
    co_return consented &&screen;
}

// ---- ExplainButton

ExplainButton::ExplainButton(bool active, bool done, QWidget *focusSource, QWidget *parent)
    : QWidget(parent), isActive(active), isDone(done)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    baseFill = isActive ? OvraColors::brand : OvraColors::disabledFill;
    colour = new QVariantAnimation(this);
    colour->setDuration(200);
    connect(colour, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        baseFill = value.value<QColor>();
        update();
    });
    setFocusSource(focusSource);
}

QSize ExplainButton::sizeHint() const
{
    return QSize(diameter + 2 * margin, diameter + 2 * margin);
}

QRect ExplainButton::circle() const
{
    return QRect(margin, margin, diameter, diameter);
}

void ExplainButton::setActive(bool active)
{
    const bool was = isActive;
    isActive = active;
    if (was != isActive)
        animateColour();
}

void ExplainButton::setDone(bool done)
{
    isDone = done;
    update();
}

void ExplainButton::setFocusSource(QWidget *focusSource)
{
    if (focusOrigin)
        focusOrigin->removeEventFilter(this);
    focusOrigin = focusSource;
    if (focusOrigin)
        focusOrigin->installEventFilter(this);
    update();
}

bool ExplainButton::focused() const
{
    return focusOrigin && focusOrigin->hasFocus();
}

void ExplainButton::animateColour()
{
    const QColor target = isActive ? OvraColors::brand : OvraColors::disabledFill;
    colour->stop();
    if (PlatformPrefs::current().reducedMotion()) {
        baseFill = target;
        update();
        return;
    }
    colour->setStartValue(baseFill);
    colour->setEndValue(target);
    colour->start();
}

bool ExplainButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == focusOrigin && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ExplainButton::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
    update();
}

void ExplainButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool activate = pressed && event->button() == Qt::LeftButton
                          && rect().contains(event->position().toPoint());
    pressed = false;
    update();
    if (activate && isActive)
        emit activated();
}

void ExplainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = QRectF(circle());
    const bool focus = focused();

    // Behind the whole button: a white disc 3 px outside, with a border in the text colour when
    // the focus is on the caller's focus widget.
    painter.setPen(focus ? QPen(OvraColors::ink, 2) : Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(c.adjusted(-3, -3, 3, 3));

    // Elevation 3: a soft shadow in the text colour at 25 %.
    painter.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        QColor shadow = OvraColors::ink;
        shadow.setAlphaF(0.25 / 3);
        painter.setBrush(shadow);
        painter.drawEllipse(c.translated(0, i * 0.8).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
    }
    QColor fill = baseFill;
    if (pressed && isActive)
        fill = OvraColors::brandDeep;
    painter.setBrush(fill);
    painter.drawEllipse(c);

    // The sparkle, 26 px.
    painter.save();
    painter.translate(c.center() - QPointF(13, 13));
    painter.scale(26.0 / 24.0, 26.0 / 24.0);
    painter.fillPath(sparkle(), isActive ? QColor(Qt::white) : OvraColors::disabledInk);
    painter.restore();

    if (focus) {
        painter.setPen(QPen(OvraColors::amber, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c.adjusted(1.5, 1.5, -1.5, -1.5));
    }

    if (isDone) {
        // The done badge at the top end corner: 6 above and 8 beyond the circle.
        const double size = 19;
        const double x = isRightToLeft() ? c.left() - 8 : c.right() + 8 - size;
        const QRectF badge(x, c.top() - 6, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(badge);
        QPen tick(OvraColors::brand, 2.2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        const QPointF o = badge.center();
        QPainterPath check;
        check.moveTo(o + QPointF(-4.5, 0.2));
        check.lineTo(o + QPointF(-1.4, 3.2));
        check.lineTo(o + QPointF(4.6, -3.4));
        painter.drawPath(check);
    }
}

// ---- ExplainButtonLocation

QPointF ExplainButtonLocation::offset() const
{
    const double x = (scaffoldWidth - buttonSize.width()) / 2;
    double y = contentBottom + 36 - 2 - buttonSize.height();
    if (messageBarHeight > 0)
        y = std::min(y, contentBottom - messageBarHeight - buttonSize.height() - 16);
    return QPointF(x, y);
}

// ---- ExplainCallout

ExplainCallout::ExplainCallout(QString label, bool startEnabled, bool hideBody, QWidget *parent)
    : LocalizedWidget(parent), labelText(std::move(label)), startOn(startEnabled), bodyHidden(hideBody)
{
    retextAlsoOn(RetextOn::parent);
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
    bodyLabel->parentWidget()->setVisible(!bodyHidden);
    start->setText(labelText);
    start->setEnabled(startOn);
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this)) {
        titleLabel->setText(l->explainCalloutTitle());
        bodyLabel->setText(l->explainCalloutBody());
    }
}

void ExplainCallout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render();
}

void ExplainCallout::retext()
{
    render();
}
