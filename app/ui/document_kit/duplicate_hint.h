#pragma once

#include "services/backend/backend_results.h"
#include "services/clock.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>

class ProgressRing;
class QLabel;
class QPushButton;
namespace kit {
class CrossFade;
class GrowFade;
} // namespace kit

enum class DuplicatePlacement { card, detail };
enum class DuplicateKeptStyle { inline_, snackBar };

// The note that a fresh upload duplicates an earlier one, with "Keep" and "Delete duplicate".
// The owner hands in both actions; the hint runs them, shows progress and errors, and goes away
// when settled (kept: inline for 4 seconds on the clock, or in a snack bar).
class DuplicateHint : public LocalizedWidget<QWidget>
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<QCoro::Task<void>()> keep;
        std::function<QCoro::Task<bool>()> remove; // true when deleted, false when cancelled
    };

    static constexpr std::chrono::milliseconds keptFor{4000};
    // The hint grows in and collapses, and the box and the kept line cross-fade, in this time.
    static constexpr int motionMs = 180;

    DuplicateHint(QString shownId, DuplicatePair pair, Actions actions, DuplicatePlacement placement,
                  DuplicateKeptStyle keptStyle, Clock &clock, QWidget *parent = nullptr);
    ~DuplicateHint() override;

    bool kept() const { return isKept; }
    bool ended() const { return isEnded; }
    std::optional<QString> errorText() const { return error; }

    QCoro::Task<void> keep();
    QCoro::Task<void> remove();

    kit::GrowFade *fade() const { return appear; }
    kit::CrossFade *bodies() const { return bodySwitch; }
    // The spinner of the running action's button (none while nothing runs).
    ProgressRing *spinner() const;

signals:
    // Settled: kept, or the duplicate deleted where the owner has to follow.
    void done();

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Action { keep, remove };
    void refresh();
    void failed(const QString &code, QPushButton *used);
    void end(bool tell);
    void refocusLater(QPushButton *button);
    void placeSpinner();

    QString shownId;
    DuplicatePair pair;
    Actions actions;
    DuplicatePlacement placement;
    DuplicateKeptStyle keptStyle;
    Clock &clock;
    bool isEnded = false;
    bool isKept = false;
    std::optional<Action> running;
    std::optional<QString> error;
    Clock::TimerId keptTimer = 0;
    bool started = false;

    kit::GrowFade *appear = nullptr;
    kit::CrossFade *bodySwitch = nullptr;
    ProgressRing *ring = nullptr;
    QFrame *box = nullptr;
    QLabel *text = nullptr;
    QPushButton *keepButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QLabel *errorLabel = nullptr;
    QLabel *keptLine = nullptr;
};
