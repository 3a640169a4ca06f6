#pragma once

#include "services/backend/api_failure.h"
#include "services/backend/backend_results.h"
#include "services/backend/optional_backends.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class FakeDeadlineGate;

// A deadline table in memory. Each call takes effect and picks its answer when it is made; with
// hold set, the answer waits until the test releases it, so tests can order answers freely.
class FakeDeadlineBackend final : public DeadlineBackend
{
public:
    struct Call
    {
        QString method; // "list", "create", "update", "delete"
        QString deadlineId;
        std::optional<QString> token;
        DeadlineUpdate update;
        NewDeadline created;
    };

    // A failure for a call, or none to answer normally.
    using Failure = std::function<std::optional<ApiFailure>(const Call &)>;

    QList<Deadline> rows;
    QList<Call> calls;
    Failure failure;
    bool hold = false;

    int count(const QString &method) const;
    int waiting() const;
    // Answers the held call with this position among the waiting ones (0 the oldest).
    void release(int index = 0);
    void releaseAll();

    QCoro::Task<QList<Deadline>> listDeadlines(std::optional<QString> sessionToken) override;
    QCoro::Task<Deadline> createDeadline(NewDeadline deadline, std::optional<QString> sessionToken) override;
    QCoro::Task<Deadline> updateDeadline(QString deadlineId, std::optional<QString> sessionToken,
                                         DeadlineUpdate update) override;
    QCoro::Task<void> deleteDeadline(QString deadlineId, std::optional<QString> sessionToken) override;

private:
    using Answer = std::variant<std::monostate, QList<Deadline>, Deadline>;
    QCoro::Task<Answer> answer(Call call);
    Answer perform(const Call &call);

    QList<std::shared_ptr<FakeDeadlineGate>> gates;
    int nextId = 1;
};

// A deadline row for tests.
Deadline makeDeadline(const QString &id, const QString &documentId, QDate dueDate,
                      DeadlineKind kind = DeadlineKind::payment, const QString &quote = {});
