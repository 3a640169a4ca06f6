#pragma once

#include "services/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class AppController;

// The main screen's search: a typed search waits 280 ms on the clock before it is sent, the
// search action sends at once, clearing and Escape cancel what waits. It holds the field's text;
// the screen mirrors it into its line edit.
class WorkspaceSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds debounce{280};

    WorkspaceSearch(AppController &controller, Clock &clock, QObject *parent = nullptr);
    ~WorkspaceSearch() override;

    const QString &text() const { return fieldText; }
    // The text trimmed.
    QString searchText() const { return fieldText.trimmed(); }
    bool pending() const { return timer != 0; }

    // Each change of the field.
    void onSearch(const QString &text);
    // The field's search action.
    void submitSearch(const QString &text);
    // The field's clear button.
    void clear();
    // Escape in the field; answers whether the field held text.
    bool closeSearch();
    // Clears the field and every filter.
    QCoro::Task<void> resetSearch();
    // Stops the pending search (the screen goes away).
    void cancel();

signals:
    // The text changed other than by typing (cleared); the field follows.
    void textReset();
    void changed();

private:
    void startSearch(const QString &text);

    AppController &appController;
    Clock &debounceClock;
    QString fieldText;
    Clock::TimerId timer = 0;
};
