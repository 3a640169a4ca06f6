#pragma once

#include "models/deadline.h"
#include "services/deadlines/deadline_controller.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DeadlineSheet;
class MessageHost;
class OvraSheet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ProgressRing;
class TapArea;

// What the sheet shows under the fields of a saved deadline.
using DeadlineSheetActionsBuilder = std::function<QWidget *(DeadlineSheet &sheet, const Deadline &deadline)>;

// How a deadline sheet ended.
enum class DeadlineSheetEnd {
    closed, // without a save
    saved,
    notADeadline, // the person said the suggestion is no deadline
};

// The sheet where a deadline is entered or changed by hand. It closes with the confirmation
// text (a QString) after a save, with DeadlineSheetEnd::notADeadline when the person said a
// suggestion is none (offered with offerNotADeadline), without a result otherwise.
class DeadlineSheet : public LocalizedView
{
    Q_OBJECT
public:
    DeadlineSheet(OvraSheet &sheet, DeadlineEnv env, DeadlineSheetSubject subject,
                  DeadlineSheetActionsBuilder actions, bool offerNotADeadline, QWidget *parent = nullptr);
    ~DeadlineSheet() override;

    bool isSaving() const { return saving; }
    OvraSheet &ovraSheet() const { return *host; }
    const DeadlineEnv &environment() const { return env; }
    // Closes the sheet without a result.
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render() override;
    void startSave();
    QCoro::Task<void> save();
    QCoro::Task<void> chooseDate();

    OvraSheet *host;
    DeadlineEnv env;
    DeadlineSheetSubject subject;
    DeadlineSheetActionsBuilder actions;
    bool offerNotADeadline = false;

    std::optional<QDate> date;
    bool remind = true;
    bool saving = false;
    bool picking = false;
    std::optional<QString> dateError;
    std::optional<QString> noteError;
    std::optional<QString> saveError;

    QLabel *title = nullptr;
    QLabel *source = nullptr;
    QWidget *quoteBlock = nullptr;
    TapArea *dateRow = nullptr;
    QLabel *dateTitle = nullptr;
    QLabel *dateSubtitle = nullptr;
    QLabel *dateErrorLabel = nullptr;
    QLabel *noteLabel = nullptr;
    QLineEdit *note = nullptr;
    QLabel *noteErrorLabel = nullptr;
    QCheckBox *remindSwitch = nullptr;
    QLabel *remindSubtitle = nullptr;
    QWidget *webHint = nullptr;
    QPushButton *notADeadline = nullptr;
    QWidget *footnote = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *saveButton = nullptr;
    ProgressRing *saveRing = nullptr;
    QLabel *saveErrorLabel = nullptr;
};

// Opens the deadline sheet over context, shows its confirmation in the nearest message host and
// answers how it ended.
QCoro::Task<DeadlineSheetEnd> showDeadlineSheet(QWidget *context, DeadlineSheetActionsBuilder actions,
                                                std::optional<DeadlineDraft> draft, DeadlineEnv env,
                                                std::optional<Deadline> existing = std::nullopt,
                                                bool offerNotADeadline = false);

// The same with the export and delete actions under a saved deadline.
QCoro::Task<DeadlineSheetEnd> showDeadlineSheetWithActions(QWidget *context, DeadlineDraft draft,
                                                           DeadlineEnv env,
                                                           std::optional<Deadline> existing = std::nullopt,
                                                           bool offerNotADeadline = false);

// Starts showDeadlineSheetWithActions without awaiting it; its failures go to env's reporter.
void startDeadlineSheetWithActions(QWidget *context, DeadlineDraft draft, DeadlineEnv env,
                                   std::optional<Deadline> existing = std::nullopt);

// The most recent deletion message, while it is shown.
struct DeadlineDeleteHint
{
    QPointer<MessageHost> host;
    QString deadlineId;
    quint64 serial = 0;
};

std::optional<DeadlineDeleteHint> &deadlineDeleteHint();

// Closes the deletion message on host after the next frame when it is still the one shown.
void closeDeadlineDeleteHint(MessageHost *host);
