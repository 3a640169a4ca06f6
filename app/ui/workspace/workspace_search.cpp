#include "ui/workspace/workspace_search.h"

#include "app_controller.h"
#include "ui/kit/launch.h"
#include "platform/async/background_task.h"

#include <QPointer>

WorkspaceSearch::WorkspaceSearch(AppController &controller, Clock &clock, QObject *parent)
    : QObject(parent), m_controller(controller), m_clock(clock), m_text(controller.query())
{
}

WorkspaceSearch::~WorkspaceSearch()
{
    cancel();
}

void WorkspaceSearch::cancel()
{
    if (m_timer) {
        m_clock.cancelTimer(m_timer);
        m_timer = 0;
    }
}

void WorkspaceSearch::startSearch(const QString &text)
{
    // Failures of a search land in the controller's load error, which the header shows.
    kit::launch(qobject_cast<QWidget *>(parent()), m_controller.search(text), m_controller.errorReporter());
}

void WorkspaceSearch::onSearch(const QString &text)
{
    m_text = text;
    cancel();
    QPointer<WorkspaceSearch> self(this);
    m_timer = m_clock.startTimer(debounce, [self, text] {
        if (!self)
            return;
        self->m_timer = 0;
        self->startSearch(text);
        emit self->changed();
    });
    emit changed();
}

void WorkspaceSearch::submitSearch(const QString &text)
{
    m_text = text;
    cancel();
    startSearch(text);
    emit changed();
}

void WorkspaceSearch::clear()
{
    cancel();
    m_text.clear();
    emit textReset();
    emit changed();
    startSearch(QString());
}

bool WorkspaceSearch::closeSearch()
{
    cancel();
    const bool held = !m_text.isEmpty();
    m_text.clear();
    emit textReset();
    emit changed();
    if (held)
        startSearch(QString());
    return held;
}

QCoro::Task<void> WorkspaceSearch::resetSearch()
{
    cancel();
    m_text.clear();
    emit textReset();
    emit changed();
    co_await m_controller.setLibraryFilters(std::nullopt, QString(), true);
}
