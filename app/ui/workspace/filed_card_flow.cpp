#include "ui/workspace/filed_card_flow.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_kind_label.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "platform/async/background_task.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/text_helpers.h"

FiledCardFlow::FiledCardFlow(AppController &controller, DeadlineEnv env, OvraDocument document,
                             Hooks hooks, QObject *parent)
    : QObject(parent), m_controller(controller), m_env(env), m_document(std::move(document)),
      m_hooks(std::move(hooks))
{
    if (m_env.controller) {
        m_seenDeadlines = m_env.controller->allDeadlines();
        m_deadlineListener = connect(m_env.controller, &DeadlineController::changed, this,
                                     &FiledCardFlow::onDeadlinesChanged);
    }
}

FiledCardFlow::~FiledCardFlow() = default;

void FiledCardFlow::startDetached(QCoro::Task<void> task)
{
    startInBackground(std::move(task), m_hooks.reportError);
}

bool FiledCardFlow::showsDeadlinePart() const
{
    return m_suggestions && m_pairLoaded && (!m_pair || m_hintDone);
}

void FiledCardFlow::start()
{
    startDetached(reload());
    startDetached(loadPair());
}

void FiledCardFlow::setDocument(const OvraDocument &document)
{
    const bool other = document.id != m_document.id;
    m_document = document;
    if (!other) {
        emit changed();
        return;
    }
    m_result.reset();
    m_errorText.reset();
    m_suggestions.reset();
    m_pair.reset();
    m_pairLoaded = false;
    m_hintDone = false;
    emit changed();
    start();
}

QCoro::Task<void> FiledCardFlow::reload()
{
    QPointer<FiledCardFlow> self(this);
    const int generation = ++m_reloadGeneration;
    QList<DeadlineSuggestion> found;
    if (m_hooks.suggestions)
        found = co_await m_hooks.suggestions(m_document, m_hooks.now());
    else if (m_env.remember)
        found = m_env.remember->suggestionsFor(m_document, m_hooks.now());
    if (!self || generation != m_reloadGeneration)
        co_return;
    m_suggestions = found;
    emit changed();
}

QCoro::Task<void> FiledCardFlow::loadPair()
{
    QPointer<FiledCardFlow> self(this);
    const int generation = ++m_pairGeneration;
    std::optional<DuplicatePair> pair;
    try {
        pair = co_await m_controller.duplicatePair(m_document);
    } catch (...) {
        pair.reset(); // the pair is optional: no hint
    }
    if (!self || generation != m_pairGeneration)
        co_return;
    m_pair = pair;
    m_pairLoaded = true;
    emit changed();
}

void FiledCardFlow::onDeadlinesChanged()
{
    const QList<Deadline> &now = m_env.controller->allDeadlines();
    if (now == m_seenDeadlines)
        return;
    m_seenDeadlines = now;
    if (!m_result && !m_remembering)
        startDetached(reload());
}

int FiledCardFlow::ownCount() const
{
    if (!m_env.controller)
        return 0;
    return int(m_env.controller->deadlinesFor(m_document.id).size());
}

DeadlineDraft FiledCardFlow::draftFor(const DeadlineSuggestion &suggestion) const
{
    return suggestionDraft(m_hooks.texts(), m_document.id, suggestion);
}

DeadlineDraft FiledCardFlow::newDraft() const
{
    return manualDraft(m_hooks.texts(), m_document.id);
}

QCoro::Task<void> FiledCardFlow::remember(DeadlineSuggestion suggestion)
{
    if (m_remembering || m_result)
        co_return;
    if (!suggestion.date) {
        co_await openSheet(draftFor(suggestion), suggestion);
        co_return;
    }
    QPointer<FiledCardFlow> self(this);
    m_remembering = true;
    m_errorText.reset();
    emit changed();
    try {
        const RememberOutcome outcome = co_await m_env.remember->remember(m_document, suggestion);
        if (!self)
            co_return;
        m_remembering = false;
        m_result = rememberedMessage(m_hooks.texts(), outcome, *suggestion.date, m_hooks.now());
        emit changed();
    } catch (const ApiFailure &failure) {
        if (!self)
            co_return;
        m_remembering = false;
        m_errorText = errorMessage(m_hooks.texts(), failure.code());
        emit changed();
        if (failure.code() == QLatin1String("deadline_exists") && m_env.controller)
            startInBackground(m_env.controller->load(), m_hooks.reportError);
    } catch (...) {
        if (self) {
            m_remembering = false;
            emit changed();
        }
        throw;
    }
}

QCoro::Task<void> FiledCardFlow::openSheet(DeadlineDraft draft,
                                           std::optional<DeadlineSuggestion> suggestion)
{
    QPointer<FiledCardFlow> self(this);
    const int before = ownCount();
    std::function<void()> notADeadline;
    if (suggestion) {
        const DeadlineSuggestion chosen = *suggestion;
        notADeadline = [self, chosen] {
            if (self)
                self->startDetached(self->dismissSuggestion(chosen));
        };
    }
    if (m_hooks.openSheet)
        co_await m_hooks.openSheet(draft, notADeadline);
    if (!self)
        co_return;
    if (ownCount() > before)
        close();
}

QCoro::Task<void> FiledCardFlow::dismissSuggestion(DeadlineSuggestion suggestion)
{
    QPointer<FiledCardFlow> self(this);
    const QString id = m_document.id;
    const QString quote = suggestion.quote;
    const bool hidden = m_env.dismissed && m_env.dismissed->dismiss(id, quote);
    if (!self)
        co_return;
    if (!hidden) {
        m_errorText = m_hooks.texts().genericError();
        emit changed();
        co_return;
    }
    m_errorText.reset();
    startDetached(reload());
    if (m_hooks.snack) {
        DismissedSuggestions *dismissed = m_env.dismissed;
        m_hooks.snack(m_hooks.texts().suggestionDismissed(), m_hooks.texts().deadlineUndo(),
                      [self, dismissed, id, quote] {
                          dismissed->undo(id, quote);
                          if (self)
                              self->startDetached(self->reload());
                      });
    }
}

QCoro::Task<bool> FiledCardFlow::deleteDuplicate(DuplicatePair pair)
{
    QPointer<FiledCardFlow> self(this);
    const bool own = pair.duplicate.id == m_document.id;
    bool done = false;
    if (m_hooks.confirmDeleteDuplicate)
        done = co_await m_hooks.confirmDeleteDuplicate(pair);
    if (!self)
        co_return done;
    if (done && own) {
        if (m_hooks.focusAdd)
            m_hooks.focusAdd();
        if (m_hooks.onClose)
            m_hooks.onClose();
    }
    co_return done;
}

void FiledCardFlow::afterHint()
{
    m_hintDone = true;
    emit changed();
    emit hintSettled();
}

void FiledCardFlow::close()
{
    if (m_closing)
        return;
    m_closing = true;
    QPointer<FiledCardFlow> self(this);
    if (m_hooks.animateOut)
        m_hooks.animateOut([self] {
            if (self)
                self->finish();
        });
    else
        finish();
}

void FiledCardFlow::finish()
{
    if (m_hooks.focusAdd)
        m_hooks.focusAdd();
    if (m_hooks.onClose)
        m_hooks.onClose();
}

void FiledCardFlow::goToDeadlines()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_hooks.onDeadlines)
        m_hooks.onDeadlines();
    if (m_hooks.onClose)
        m_hooks.onClose();
}
