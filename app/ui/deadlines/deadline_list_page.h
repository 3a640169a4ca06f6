#pragma once

#include "models/deadline.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/kit/message_host.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class DeadlineController;

// The base of the deadline lists that follow the store (the overview, a document's section): they
// refresh on a change of language or direction and when shown, and know the message host they
// sit under for the deletion offer.
class DeadlineListPage : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit DeadlineListPage(DeadlineEnv env, QWidget *parent = nullptr);

protected:
    // Empty here: it may come while the subclass is already gone.
    virtual void refresh() {}
    // Shows a message in the page's message host.
    virtual void hint(const QString &text, QAction *action) = 0;
    // Says why the store's last deletion failed, once.
    void showDeleteError();
    // Marks the deadline done or open while its row shows busy, and says why when that failed.
    // Whether it changed: false also when a change of it is under way or the page went meanwhile.
    QCoro::Task<bool> changeDoneShown(Deadline deadline, bool done);
    // For the subclass's destructor: stops following the store, closes the offer to undo a
    // waiting deletion and sends the deletions now. Nothing without the store.
    void leaveStore(QPointer<DeadlineController> store);
    void retext() override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    DeadlineEnv env;
    QPointer<MessageHost> messenger;
    QSet<QString> toggling; // the deadlines whose done change is under way
};
