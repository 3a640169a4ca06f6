#pragma once

#include "models/deadline.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/kit/localized_view.h"

#include <QDateTime>

class ChevronMark;
class ElidedLabel;
class QLabel;
class QVariantAnimation;
class TapArea;

// The one-line card in the head of the document list naming the next or first overdue deadline.
class DeadlineLineView : public LocalizedView
{
    Q_OBJECT
public:
    explicit DeadlineLineView(QWidget *parent = nullptr);

    void setLine(const DeadlineLine &line, const QDateTime &now);
    const DeadlineLine &line() const { return current; }

signals:
    // A tap on a line naming a deadline; on one without, deadlinesRequested.
    void openDocumentRequested(const Deadline &deadline);
    void deadlinesRequested();

private:
    void render() override;
    void setAppear(qreal value);

    DeadlineLine current;
    QDateTime now;
    TapArea *card = nullptr;
    QLabel *icon = nullptr;
    QLabel *title = nullptr;
    ElidedLabel *detail = nullptr;
    ChevronMark *arrow = nullptr;
    QWidget *fade = nullptr;
    QVariantAnimation *appear = nullptr;
    bool hasLine = false;
    qreal appearValue = 0;
};
