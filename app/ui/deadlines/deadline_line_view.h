#pragma once

#include "models/deadline.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/kit/localized_view.h"

#include <QDateTime>

#include <functional>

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
    using OpenDocument = std::function<void(const Deadline &deadline)>;

    DeadlineLineView(OpenDocument openDocument, std::function<void()> openDeadlines,
                     QWidget *parent = nullptr);

    void setLine(const DeadlineLine &line, const QDateTime &now);
    const DeadlineLine &line() const { return current; }

private:
    void render() override;
    void setAppear(qreal value);

    OpenDocument openDocument;
    std::function<void()> openDeadlines;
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
