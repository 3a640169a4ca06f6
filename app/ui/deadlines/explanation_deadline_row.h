/*
 * Declares a localized widget that keeps its own quote and document by value, next to the
 * environment and index, so render() can run again without asking the creator for them. The child
 * widget pointers start as null, meaning not built yet.
 */
#pragma once

#include "models/document.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/kit/localized_view.h"

#include <QString>

class QLabel;
class QVBoxLayout;

// One deadline quote of an explanation with the button that saves it.
class ExplanationDeadlineRow : public LocalizedView
{
    Q_OBJECT
public:
    ExplanationDeadlineRow(const QString &quote, const OvraDocument &document, DeadlineEnv env, int index,
                           QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render() override;
    void open();

    QString quote;
    OvraDocument document;
    DeadlineEnv env;
    int index;
    QWidget *actionBox = nullptr;
    QWidget *quotation = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *sideBySide = nullptr;
    QLabel *error = nullptr;
    bool narrow = false;
};
