#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "services/deadlines/deadline_suggestions.h"
#include "services/deadlines/reminder_service.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/deadlines/deadline_list_page.h"
#include "ui/deadlines/deadline_row.h"
#include "ui/kit/message_host.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <utility>

class DeadlineRow;

class ProgressRing;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One document's deadlines: the saved ones with a tick box each, the finder's suggestions not
// yet saved or hidden, a reminder left from an earlier version, and a button to add one.
class DocumentDeadlinesSection : public DeadlineListPage
{
    Q_OBJECT
public:
    DocumentDeadlinesSection(OvraDocument document, DeadlineEnv env, QWidget *parent = nullptr);
    ~DocumentDeadlinesSection() override;

    // Reloads when the identifier or the recognised text differ.
    void setDocument(const OvraDocument &document);
    const QList<DeadlineSuggestion> &shownSuggestions() const { return suggestions; }
    int reloadGeneration() const { return generation.current(); }

signals:
    // A confirmation was sent to assistive technology as an announcement.
    void announced(const QString &text);

private:
    void build();
    void refresh() override;
    void reload();
    void storeChanged();
    void hint(const QString &text, QAction *action = nullptr) override;
    // The message bar, its text sent to assistive technology as an announcement.
    void announcedHint(const QString &text);
    void openSheet(const DeadlineDraft &draft, const std::optional<Deadline> &existing,
                   const std::optional<DeadlineSuggestion> &suggestion);
    QCoro::Task<void> runSheet(DeadlineDraft draft, std::optional<Deadline> existing,
                               std::optional<DeadlineSuggestion> suggestion);
    // After a sheet or a save: the focus goes to the row of a deadline that came in meanwhile,
    // or, when the control that had it went with its card, to the row opened or the add button.
    void placeFocusAfter(const QSet<QString> &rowsBefore, const QPointer<QWidget> &opener,
                         const std::optional<QString> &openedRow);
    QCoro::Task<void> toggle(Deadline deadline, bool done);
    QCoro::Task<void> remember(DeadlineSuggestion suggestion);
    void dismiss(const DeadlineSuggestion &suggestion);
    QCoro::Task<void> legacySave();

    OvraDocument document;
    bool loaded = false;
    QList<DeadlineSuggestion> suggestions;
    std::optional<DocumentReminder> legacy;
    std::optional<int> remembering;
    std::optional<std::pair<int, QString>> suggestionError;
    bool legacySaving = false;
    ReloadGeneration generation;
    // The store can go before the section when the whole window closes with the sheet open.
    QPointer<DeadlineController> store;
    QString contentKey;

    QWidget *body = nullptr;
    ProgressRing *loading = nullptr;
    QWidget *content = nullptr;
    QLabel *heading = nullptr;
    QWidget *block = nullptr;
    QVBoxLayout *blockLayout = nullptr;
    QLabel *errorLabel = nullptr;
    QPushButton *retry = nullptr;
    QLabel *emptyText = nullptr;
    QWidget *legacyBox = nullptr;
    QLabel *legacyText = nullptr;
    QPushButton *legacyButton = nullptr;
    QPushButton *addButton = nullptr;
    QHash<QString, DeadlineRow *> rows;
    QList<QWidget *> cards;
};
