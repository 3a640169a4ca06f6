#pragma once

#include "models/deadline.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/deadlines/deadline_list_page.h"
#include "ui/deadlines/deadline_row.h"
#include "ui/kit/message_host.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class DeadlineReveal;
class DeadlineRow;

class ProgressRing;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The Deadlines tab: every saved deadline grouped into overdue, next 7 days and later, with a
// collapsible section of done ones. Rebuilds its rows in place whenever the store changes.
class DeadlineOverview : public DeadlineListPage
{
    Q_OBJECT
public:
    static QString hintSeenKey(); // "deadlines_done_hint_seen"

    explicit DeadlineOverview(DeadlineEnv env, QWidget *parent = nullptr);
    ~DeadlineOverview() override;

    void refresh() override;
    std::optional<bool> hintSeen() const { return doneHintSeen; }

signals:
    // A row was tapped: its document is to open.
    void openDocumentRequested(const Deadline &deadline);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct RowItem
    {
        DeadlineReveal *reveal = nullptr;
        DeadlineRow *row = nullptr;
        QPushButton *reopen = nullptr;
        QString deadlineId;
    };

    // The deadline whose row had the focus when it was ticked or reopened.
    std::optional<QString> focusFollows;

    void build();
    RowItem &rowFor(DeadlineSection section, const Deadline &deadline, bool offline);
    // follow: the focus goes with the row to its new section, also when it is not in the row now
    // (the undo of the message bar, which took the focus with it).
    void startToggle(const Deadline &deadline, bool done, bool follow = false);
    QCoro::Task<void> toggle(Deadline deadline, bool done);
    void hint(const QString &text, QAction *action) override;
    void readHintSeen();
    void markHintSeen();

    RevealKeys revealKeys;
    std::optional<bool> doneHintSeen;
    bool doneOpen = false;

    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *columnLayout = nullptr;
    QLabel *title = nullptr;
    QWidget *webHint = nullptr;
    QLabel *errorLabel = nullptr;
    QPushButton *retry = nullptr;
    ProgressRing *loading = nullptr;
    QWidget *list = nullptr;
    QVBoxLayout *listLayout = nullptr;
    QLabel *allDone = nullptr;
    QLabel *doneHint = nullptr;
    QMap<DeadlineSection, QWidget *> headers;
    QPushButton *doneHeader = nullptr;
    DeadlineReveal *doneBody = nullptr;
    QVBoxLayout *doneLayout = nullptr;
    QWidget *empty = nullptr;
    QLabel *emptyTitle = nullptr;
    QLabel *emptyBody = nullptr;
    QHash<QString, RowItem> rows; // by row key
};
