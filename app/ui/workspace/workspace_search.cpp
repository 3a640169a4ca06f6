/*
 * Holds the search field's text and turns edits into library searches. Typing restarts one timer,
 * while submitting or clearing drops it and searches at once. The text and timer are updated
 * before changed() is emitted, so listeners read the new state.
 */
#include "ui/workspace/workspace_search.h"

#include "app_controller.h"
#include "ui/kit/launch.h"
#include "platform/async/background_task.h"

#include <QPointer>

WorkspaceSearch::WorkspaceSearch(AppController &controller, Clock &clock, QObject *parent)
    : QObject(parent), appController(controller), debounceClock(clock),
      fieldText(controller.library().query())
{
}

WorkspaceSearch::~WorkspaceSearch()
{
    // The waiting callback captures this, so it is cancelled before the object goes.
    cancel();
}

void WorkspaceSearch::cancel()
{
    if (timer) {
        debounceClock.cancelTimer(timer);
        timer = 0;
    }
}

void WorkspaceSearch::startSearch(const QString &text)
{
    // Failures of a search land in the controller's load error, which the header shows.
    kit::launch(qobject_cast<QWidget *>(parent()), appController.library().search(text),
                appController.errorReporter());
}

void WorkspaceSearch::onSearch(const QString &text)
{
    fieldText = text;
    cancel();
    // Typing "a" and, 100 ms later, "ab" sends one search, for "ab", 280 ms after the second key.
    timer = debounceClock.startTimer(debounce, this, [this, text] {
        // Zeroed first, so pending() is already false when changed() is emitted.
        timer = 0;
        startSearch(text);
        emit changed();
    });
    emit changed();
}

void WorkspaceSearch::submitSearch(const QString &text)
{
    fieldText = text;
    cancel();
    startSearch(text);
    emit changed();
}

void WorkspaceSearch::clear()
{
    cancel();
    fieldText.clear();
    emit textReset();
    emit changed();
    startSearch(QString());
}

bool WorkspaceSearch::closeSearch()
{
    cancel();
    // Read before the text is cleared; an already empty field sends no search.
    const bool held = !fieldText.isEmpty();
    fieldText.clear();
    emit textReset();
    emit changed();
    if (held)
        startSearch(QString());
    return held;
}

QCoro::Task<void> WorkspaceSearch::resetSearch()
{
    cancel();
    fieldText.clear();
    emit textReset();
    emit changed();
    co_await appController.library().setFilters(std::nullopt, QString(), true);
}
