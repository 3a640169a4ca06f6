#pragma once

#include "app_controller.h"
#include "platform/async/background_task.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/backend/api_failure.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "support/fake_backend.h"
#include "support/stand_in/await.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest/QTest>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Follows a task that the test does not await: whether it ended, its value or its ApiFailure.
// A run lives on its test's stack, but the task may end after the test: a sheet that goes with
// its window resumes its opener from the event loop later, by then in another test's frame. So
// follow() writes through `self`, which the run clears when it goes.
template<typename T>
struct Run
{
    bool done = false;
    std::optional<ApiFailure> failure;
    std::exception_ptr otherError;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::shared_ptr<Run *> self = std::make_shared<Run *>(this);

    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() { *self = nullptr; }
};

template<typename T>
QCoro::Task<void> follow(QCoro::Task<T> task, Run<T> *run)
{
    // Taken before the task first waits.
    const std::shared_ptr<Run<T> *> target = run->self;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (*target)
                (*target)->value = true;
        } else {
            T value = co_await std::move(task);
            if (*target)
                (*target)->value = std::move(value);
        }
    } catch (const ApiFailure &failure) {
        if (*target)
            (*target)->failure = failure;
    } catch (...) {
        if (*target)
            (*target)->otherError = std::current_exception();
    }
    if (*target)
        (*target)->done = true;
}

// "code/status" of the ApiFailure the call throws, or empty.
inline QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiFailure &failure) {
        return QStringLiteral("%1/%2").arg(failure.code()).arg(failure.status());
    }
    return {};
}

enum class BackendKind { code, rest };

// The application state over the fake server, in memory and virtual time.
struct ControllerFixture
{
    const int backgroundBefore = backgroundTasksRunning(); // left by earlier tests
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    MemoryPreferences preferences;
    std::shared_ptr<platform::MemorySecureStore> secureStore =
        std::make_shared<platform::MemorySecureStore>();
    std::shared_ptr<FakeBackend> backend;
    FakeCodeBackend *codeBackend = nullptr; // the same object when it is the code backend
    QList<std::exception_ptr> backgroundErrors;
    std::unique_ptr<AppController> controller;

    explicit ControllerFixture(BackendKind kind = BackendKind::code,
                               QString systemLanguage = QStringLiteral("de_DE"),
                               std::optional<QString> customerTermsVersion = std::nullopt)
    {
        if (kind == BackendKind::code) {
            useCodeBackend(std::make_shared<FakeCodeBackend>(clock));
        } else {
            backend = std::make_shared<FakeBackend>(clock);
        }
        makeController(std::move(systemLanguage), std::move(customerTermsVersion));
    }

    // Over a code backend of the test's own kind (one with further optional interfaces).
    using CodeBackendFactory = std::function<std::shared_ptr<FakeCodeBackend>(Clock &)>;
    explicit ControllerFixture(const CodeBackendFactory &makeCodeBackend,
                               QString systemLanguage = QStringLiteral("de_DE"))
    {
        useCodeBackend(makeCodeBackend(clock));
        makeController(std::move(systemLanguage), std::nullopt);
    }

    void useCodeBackend(std::shared_ptr<FakeCodeBackend> code)
    {
        codeBackend = code.get();
        backend = std::move(code);
        backend->capabilitiesValue.deadlinesEnabled = true;
        backend->capabilitiesValue.pagePreviewsEnabled = true;
    }

    void makeController(QString systemLanguage, std::optional<QString> customerTermsVersion)
    {
        AppControllerDeps deps;
        deps.backend = backend;
        deps.clock = &clock;
        deps.preferences = &preferences;
        deps.secureStore = secureStore;
        deps.applicationSupportDirectory = folder.path();
        deps.systemLanguage = std::move(systemLanguage);
        deps.customerTermsVersion = std::move(customerTermsVersion);
        deps.reportError = [this](std::exception_ptr error) { backgroundErrors << error; };
        controller = std::make_unique<AppController>(std::move(deps));
    }

    ~ControllerFixture()
    {
        // Waits and retries run out in virtual time; then the controller goes and the event loop
        // runs until the work it started (a reload, a draft-store turn on a worker thread) has
        // ended, so that a task left pending by the code under test fails the test.
        clock.advance(std::chrono::hours(1));
        controller.reset();
        clock.advance(std::chrono::hours(1));
        if (!QTest::qWaitFor([this] { return backgroundTasksRunning() <= backgroundBefore; }, 5000))
            QTest::qFail(qPrintable(QStringLiteral("%1 background task(s) still pending at the end")
                                        .arg(backgroundTasksRunning() - backgroundBefore)),
                         __FILE__, __LINE__);
    }

    // A session that a previous run left and that the start restores. The answer is scripted
    // so that the fake's own live session stays as it is.
    SignInResult holdRestorableSession(const QString &userId, FakeGate *gate = nullptr)
    {
        const SignInResult held = codeBackend->holdSession(userId);
        FakeStep &step = backend->next(QStringLiteral("restoreSession"));
        if (gate)
            step.waitFor(*gate);
        step.answer(std::optional<QString>(held.sessionId));
        return held;
    }

    // A user with a session restored at start (code backend) and the first page loaded.
    OvraUser startSignedIn(const QString &email = QStringLiteral("ada@example.org"))
    {
        const OvraUser user = backend->addUser(email);
        if (codeBackend) {
            holdRestorableSession(user.id);
        } else {
            const SignInResult session = backend->openSession(user.id);
            secureStore->entries.insert(QStringLiteral("ovra-session"), session.sessionId);
        }
        stand_in::await(controller->initialize());
        return user;
    }

    void signInWithCode(const QString &email)
    {
        if (!backend->accountByEmail(email))
            backend->addUser(email);
        stand_in::await(controller->signInWithCode(email, QStringLiteral("123456")));
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (const OvraDocument &document : controller->library().documents())
            ids << document.id;
        return ids;
    }
};

// Every notification of the given state objects, named "Class::signal", in the order the objects
// declare them.
class StateSignals
{
public:
    // Those of the application state and of the objects it owns.
    explicit StateSignals(AppController &app)
        : StateSignals({&app, &app.session(), &app.library(), &app.uploads()})
    {
    }
    explicit StateSignals(std::initializer_list<QObject *> objects)
    {
        for (QObject *object : objects) {
            const QMetaObject *meta = object->metaObject();
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() != QMetaMethod::Signal)
                    continue;
                names << QString::fromLatin1(meta->className()) + QStringLiteral("::")
                             + QString::fromLatin1(method.name());
                spies.push_back(std::make_unique<QSignalSpy>(object, method));
            }
        }
    }

    // The names of the signals emitted at least once.
    QStringList fired() const
    {
        QStringList result;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (spies[size_t(i)]->count() > 0)
                result << names[i];
        return result;
    }
    int total() const
    {
        int sum = 0;
        for (const auto &spy : spies)
            sum += int(spy->count());
        return sum;
    }
    void clear()
    {
        for (const auto &spy : spies)
            spy->clear();
    }

private:
    QStringList names;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};
