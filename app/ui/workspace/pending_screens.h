#pragma once

// Stand-ins for pieces that other parts of the application build: the deadline views, the
// sample-workspace sheet. Each goes when its real
// counterpart lands; callers already use the final names.

#include "models/deadline.h"
#include "models/document.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_reminders.h"
#include "services/deadlines/deadline_suggestions.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class AppLocalizations;
class DeadlineRemember;
class DismissedSuggestions;

class QLabel;

// Kept in a namespace of their own so they never collide with the real pieces as those land.
namespace workspace_pending {

// --- deadline views ---

enum class DeadlineLineState { hidden, next, nextAppointment, overdue };
enum class DeadlineLoad { loading, loaded, failed };

struct DeadlineLine
{
    DeadlineLineState state = DeadlineLineState::hidden;
    std::optional<Deadline> deadline;
    std::optional<qint64> days;

    static DeadlineLine hiddenLine() { return {}; }
    bool operator==(const DeadlineLine &) const = default;
};

struct DeadlineEnv
{
    DeadlineController *controller = nullptr;
    DeadlineRemember *remember = nullptr;
    DismissedSuggestions *dismissed = nullptr;
    bool remindersSupported = false;
    std::function<QDateTime()> clock;

    static DeadlineEnv of(AppController &controller);
};

// The deadline line of the list header: a card naming the next or first overdue deadline.
class DeadlineLineView : public QWidget
{
    Q_OBJECT
public:
    DeadlineLineView(std::function<void(const Deadline &)> onOpen, std::function<void()> onDeadlines,
                     QWidget *parent = nullptr);
    void setLine(const AppLocalizations &l, const DeadlineLine &line, const QDateTime &now);

private:
    class QLabel *text = nullptr;
    std::function<void(const Deadline &)> openDeadline;
    std::function<void()> openDeadlines;
    DeadlineLine current;
};

// The Deadlines tab.
class DeadlineOverview : public QWidget
{
    Q_OBJECT
public:
    DeadlineOverview(DeadlineEnv env, std::function<void(const Deadline &)> onOpen,
                     QWidget *parent = nullptr);
};

// One suggestion of the deadline finder with its save and change buttons.
class DeadlineSuggestionCard : public QWidget
{
    Q_OBJECT
public:
    DeadlineSuggestionCard(const AppLocalizations &l, const DeadlineSuggestion &suggestion,
                           std::function<void()> onRemember, std::function<void()> onChange,
                           std::optional<QString> hint, bool busy, std::optional<QString> error,
                           QWidget *parent = nullptr);
};

std::optional<QString> reminderHintFor(const AppLocalizations &l, const DeadlineEnv &env,
                                       std::optional<QDate> date);
QString rememberedMessage(const AppLocalizations &l, RememberOutcome outcome, QDate due,
                          const QDateTime &now);
// Opens the deadline sheet; true when a deadline was saved in it.
QCoro::Task<bool> showDeadlineSheetWithActions(QWidget *context, DeadlineDraft draft, DeadlineEnv env,
                                               std::function<void()> onNotADeadline);

// --- sample workspace ---

// Offers to leave the sample workspace; true when the user chose to.
QCoro::Task<bool> showDemoSheet(QWidget *context);

} // namespace workspace_pending

