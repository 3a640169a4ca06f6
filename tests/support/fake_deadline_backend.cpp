/*
 * Answers deadline calls from an in-memory table and can hold each answer back until a test
 * releases it. The four public operations pack their arguments into a Call and pass it to answer,
 * which logs it, lets perform work on the rows, and then waits at a gate if hold is set. The table
 * therefore changes before the wait, and a release delays only what the caller sees.
 */
#include "support/fake_deadline_backend.h"

#include <coroutine>

// Where a held answer waits; release resumes it directly.
class FakeDeadlineGate
{
public:
    std::coroutine_handle<> waiter;
};

namespace {

// Awaiters may be copied on the way in; the handle goes to the gate itself.
struct GateWait
{
    // Not owned: the shared pointer in the suspended answer coroutine keeps the gate alive.
    FakeDeadlineGate *gate;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiter = handle; }
    void await_resume() const {}
};

} // namespace

int FakeDeadlineBackend::count(const QString &method) const
{
    int n = 0;
    for (const Call &call : calls)
        n += call.method == method;
    return n;
}

int FakeDeadlineBackend::waiting() const
{
    return int(gates.size());
}

void FakeDeadlineBackend::release(int index)
{
    // The gate leaves the list before the resume, because the resumed code runs inside this call
    // and may look at waiting() or release others. The index must be below waiting().
    const std::shared_ptr<FakeDeadlineGate> gate = gates.takeAt(index);
    if (gate->waiter)
        gate->waiter.resume();
}

void FakeDeadlineBackend::releaseAll()
{
    // Checks the list afresh each round, so answers that become held during a resume are released
    // too.
    while (!gates.isEmpty())
        release(0);
}

FakeDeadlineBackend::Answer FakeDeadlineBackend::perform(const Call &call)
{
    // The hook comes before any change, so a failed call leaves the rows untouched.
    if (failure)
        if (const std::optional<ApiFailure> failed = failure(call))
            throw *failed;
    if (call.method == QLatin1String("list"))
        return rows;
    if (call.method == QLatin1String("create")) {
        Deadline row;
        row.id = QStringLiteral("created-%1").arg(nextId++);
        row.documentId = call.created.documentId;
        row.dueDate = call.created.dueDate;
        row.kind = call.created.kind;
        row.label = call.created.label;
        row.source = call.created.source;
        row.quote = call.created.quote;
        row.page = call.created.page;
        row.remind = call.created.remind;
        // nextId has already moved on here: if it was 4, the row is "created-4" with a time 5
        // seconds past the base, so later rows get later times.
        row.createdAt = Instant::fromUtc(QDate(2026, 12, 1)).addSeconds(nextId);
        rows << row;
        return row;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id != call.deadlineId)
            continue;
        if (call.method == QLatin1String("delete")) {
            rows.removeAt(i);
            return {};
        }
        Deadline &row = rows[i];
        // An unset done leaves doneAt alone; true stamps a fixed instant and false clears it.
        if (call.update.done)
            row.doneAt = *call.update.done ? std::optional(Instant::fromUtc(QDate(2026, 12, 2)))
                                           : std::nullopt;
        if (call.update.dueDate)
            row.dueDate = *call.update.dueDate;
        if (call.update.label)
            row.label = *call.update.label;
        if (call.update.remind)
            row.remind = *call.update.remind;
        return row;
    }
    throw ApiFailure(QStringLiteral("deadline_not_found"), 404);
}

QCoro::Task<FakeDeadlineBackend::Answer> FakeDeadlineBackend::answer(Call call)
{
    calls << call;
    // A failure is stored rather than thrown at once, since co_await is not allowed in a catch
    // handler and a held failure must also wait for its release.
    std::exception_ptr failed;
    Answer result;
    try {
        result = perform(call);
    } catch (...) {
        failed = std::current_exception();
    }
    if (hold) {
        auto gate = std::make_shared<FakeDeadlineGate>();
        gates << gate;
        co_await GateWait{gate.get()};
    }
    if (failed)
        std::rethrow_exception(failed);
    co_return result;
}

QCoro::Task<QList<Deadline>> FakeDeadlineBackend::listDeadlines(std::optional<QString> sessionToken)
{
    Call call{QStringLiteral("list"), {}, sessionToken, {}, {}};
    co_return std::get<QList<Deadline>>(co_await answer(call));
}

QCoro::Task<Deadline> FakeDeadlineBackend::createDeadline(NewDeadline deadline,
                                                          std::optional<QString> sessionToken)
{
    Call call{QStringLiteral("create"), {}, sessionToken, {}, deadline};
    co_return std::get<Deadline>(co_await answer(call));
}

QCoro::Task<Deadline> FakeDeadlineBackend::updateDeadline(QString deadlineId,
                                                          std::optional<QString> sessionToken,
                                                          DeadlineUpdate update)
{
    Call call{QStringLiteral("update"), deadlineId, sessionToken, update, {}};
    co_return std::get<Deadline>(co_await answer(call));
}

QCoro::Task<void> FakeDeadlineBackend::deleteDeadline(QString deadlineId, std::optional<QString> sessionToken)
{
    Call call{QStringLiteral("delete"), deadlineId, sessionToken, {}, {}};
    // The result is dropped, but awaiting it still passes a failure such as "deadline_not_found"
    // to the caller.
    co_await answer(call);
}

Deadline makeDeadline(const QString &id, const QString &documentId, QDate dueDate, DeadlineKind kind,
                      const QString &quote)
{
    Deadline row;
    row.id = id;
    row.documentId = documentId;
    row.dueDate = dueDate;
    row.kind = kind;
    // The label derives from the id, so "a" gives "Note a". The row is only returned, not added to
    // a table.
    row.label = QStringLiteral("Note ") + id;
    row.quote = quote;
    row.createdAt = Instant::fromUtc(QDate(2026, 11, 1));
    return row;
}
