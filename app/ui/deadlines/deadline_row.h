/*
 * A list row widget that holds its own copy of a deadline, the time it is judged against and the
 * busy and offline flags. render() is the hook it overrides from LocalizedView, and a tick or tap
 * leaves the row as a signal with the deadline.
 */
#pragma once

#include "models/deadline.h"
#include "ui/kit/localized_view.h"

#include <QDateTime>

#include <functional>

class ChevronMark;
class ElidedLabel;
class ProgressRing;
class QCheckBox;
class QLabel;
class QStackedWidget;
class TapArea;

// One saved deadline with its tick box, in the document section and the overview.
class DeadlineRow : public LocalizedView
{
    Q_OBJECT
public:
    DeadlineRow(const Deadline &deadline, const QDateTime &now, bool showDocument, bool busy, bool offline,
                QWidget *parent = nullptr);

    // Hides QWidget::update() by name, so a plain repaint request on a row has to be written
    // QWidget::update(). It takes no new showDocument value.
    void update(const Deadline &deadline, const QDateTime &now, bool busy, bool offline);
    // The reference points into the row, so copy it if it must outlive the row.
    const Deadline &deadline() const { return current; }

signals:
    void ticked(const Deadline &deadline, bool done);
    void tapped(const Deadline &deadline);

private:
    void render() override;

    Deadline current;
    QDateTime now;
    bool showDocument;
    bool busy;
    bool offline;
    QStackedWidget *leading = nullptr;
    QCheckBox *box = nullptr;
    ProgressRing *ring = nullptr;
    QLabel *dateLine = nullptr;
    QLabel *labelLine = nullptr;
    ElidedLabel *documentLine = nullptr;
    ChevronMark *chevron = nullptr;
    TapArea *area = nullptr;
};
