#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

class AppController;
class QLabel;
class QPushButton;
class QSvgRenderer;
class QVariantAnimation;

// The check before every explanation: with a backend that explains on its own servers a plain
// confirmation; otherwise the AI consent must be in place (asked for when it is not). True when
// the explanation may start.
QCoro::Task<bool> confirmExplain(QWidget *context, AppController &app);

// The confirmation of a local explanation ("explain-dialog"); true only for "Explain".
QCoro::Task<bool> askLocalExplanation(QWidget *context);

// The round Explain button that floats over the document's bottom bar. It takes no keyboard
// focus of its own: it reflects the focus of the caller's focus widget, which also carries the
// accessible name.
class ExplainButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int diameter = 52;
    // Room around the circle for the done badge and the focus ring.
    static constexpr int margin = 9;

    // active: it tells activated when pressed; else it shows disabled.
    ExplainButton(bool active, bool done, QWidget *focusSource, QWidget *parent = nullptr);

    void setActive(bool active);
    void setDone(bool done);
    void setFocusSource(QWidget *focusSource);
    bool isEnabledLook() const { return isActive; }
    bool done() const { return isDone; }
    bool focused() const;
    // The circle inside the widget.
    QRect circle() const;
    QSize sizeHint() const override;

signals:
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateColour();

    bool isActive = false;
    bool isDone = false;
    bool pressed = false;
    QPointer<QWidget> focusOrigin;
    QColor baseFill;
    QVariantAnimation *colour;
};

// Where the Explain button floats (the top-left of its circle, in the screen's coordinates):
// centred, its lower edge 34 px below the content's bottom edge, over the bottom bar; above a
// message bar when one is shown.
struct ExplainButtonLocation
{
    double contentBottom = 0;
    double scaffoldWidth = 0;
    QSizeF buttonSize{ExplainButton::diameter, ExplainButton::diameter};
    double messageBarHeight = 0; // 0: no bar shown

    QPointF offset() const;
};

// The card that invites the first explanation ("document-explain-callout"): the robot head, the
// question and, unless hideBody, a line and the start button ("document-explain-start").
class ExplainCallout : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    static constexpr double maxTextScale = 1.3;

    // startEnabled: its start button is enabled and tells startRequested.
    ExplainCallout(QString label, bool startEnabled, bool hideBody, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setStartEnabled(bool enabled);
    void setHideBody(bool hideBody);
    QPushButton *startButton() const { return start; }
    QLabel *title() const { return titleLabel; }
    QLabel *body() const { return bodyLabel; }

signals:
    void startRequested();

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QString labelText;
    bool startOn;
    bool bodyHidden;
    QLabel *titleLabel;
    QLabel *bodyLabel;
    QPushButton *start;
};
