#pragma once

#include "ui/kit/localized_view.h"

#include <QWidget>

class QLabel;
class QPushButton;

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
