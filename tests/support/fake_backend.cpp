/*
 * An in-memory backend for tests: accounts, sessions, documents and folders live in containers
 * that a test fills and reads. Calls other than adoptSession() and dispose() build a FakeCall and
 * await enter(), which records it, takes the first queued step for that operation, checks the
 * session where one is needed, then waits or fails as scripted. After that the method returns the
 * scripted answer or works on the containers. FakeCodeBackend uses the same frame but holds one
 * live session and refuses the password calls. Steps have to be queued with next() before the
 * call, since enter() looks for them at its start.
 */
#include "support/fake_backend.h"

#include "services/clock.h"
#include "ui/document_kit/library_rules.h"

#include <QSet>

#include <algorithm>

namespace {

// The names next() accepts. They have to match the strings given to makeCall(), because enter()
// pairs a step with a call by comparing the two.
const QStringList restOperations = {
    QStringLiteral("adoptSession"),      QStringLiteral("revokeSession"),
    QStringLiteral("capabilities"),      QStringLiteral("login"),
    QStringLiteral("registerAccount"),   QStringLiteral("registerVerified"),
    QStringLiteral("requestEmailCode"),  QStringLiteral("resetPassword"),
    QStringLiteral("readAccount"),       QStringLiteral("setLanguage"),
    QStringLiteral("deleteAccount"),     QStringLiteral("exportAccount"),
    QStringLiteral("listDocuments"),     QStringLiteral("readDocument"),
    QStringLiteral("updateDocument"),    QStringLiteral("deleteDocument"),
    QStringLiteral("uploadDocument"),    QStringLiteral("originalFile"),
    QStringLiteral("pagePreview"),       QStringLiteral("explainDocument"),
    QStringLiteral("storedExplanation"), QStringLiteral("listFolders"),
    QStringLiteral("saveFolder"),        QStringLiteral("deleteFolder"),
    QStringLiteral("reportClientError"), QStringLiteral("dispose"),
};

// Accepted by FakeCodeBackend in addition to the names above.
const QStringList codeOperations = {
    QStringLiteral("restoreSession"),   QStringLiteral("requestSignInCode"),
    QStringLiteral("verifySignInCode"), QStringLiteral("requestReauthCode"),
    QStringLiteral("categoryCounts"),   QStringLiteral("duplicatePair"),
    QStringLiteral("keepDuplicate"),    QStringLiteral("listDeadlines"),
    QStringLiteral("createDeadline"),   QStringLiteral("updateDeadline"),
    QStringLiteral("deleteDeadline"),   QStringLiteral("recordConsent"),
    QStringLiteral("withdrawConsent"),  QStringLiteral("freshConsents"),
};

// categoryCounts() counts these by name; a document with another category goes into the total
// alone.
const QStringList categories = {
    QStringLiteral("housing"), QStringLiteral("finance"), QStringLiteral("insurance"),
    QStringLiteral("health"),  QStringLiteral("work"),    QStringLiteral("authorities"),
    QStringLiteral("other"),
};

ApiFailure unauthorized()
{
    return ApiFailure::unauthorized(401);
}

ApiFailure documentNotFound()
{
    return ApiFailure(QString(api_codes::documentNotFound), 404);
}

// Resumes from the clock's timer callback, so a ManualClock decides when.
struct ClockWait
{
    // A reference, so the clock has to outlive each call that is waiting on it.
    Clock &clock;
    std::chrono::milliseconds delay;
    // Even a delay of zero goes through the timer, so the call does not finish before the clock
    // has run its callback.
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The callback continues the coroutine directly, so the rest of the call runs inside the
        // clock's timer handling.
        clock.startTimer(delay, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

// Holds a call until the test opens the gate. A gate that is already open lets the call pass
// without suspending.
struct GateWait
{
    FakeGate *gate;
    bool await_ready() const { return gate->isOpen(); }
    void await_suspend(std::coroutine_handle<> handle) { gate->enqueue(handle); }
    void await_resume() const {}
};

// The title counts as missing when it is blank, so a title of spaces shows the original name.
QString shownName(const OvraDocument &document)
{
    const QString title = document.title.trimmed();
    return title.isEmpty() ? document.originalName : title;
}

DuplicateSide sideOf(const OvraDocument &document)
{
    return DuplicateSide{document.id, shownName(document), document.createdAt};
}

bool isBeingRead(const OvraDocument &document)
{
    return document.isProcessing();
}

// The hit of a search in one document: title, then text, then the original name.
std::optional<DocumentSearchMatch> searchHit(const OvraDocument &document, const QString &query)
{
    // As the service cuts it: whole words around the hit, "…" where the field goes on.
    const auto excerptOf = [&](const QString &field) {
        // Each branch below tests contains() with the same case rule first, so indexOf() finds a
        // position here and does not give -1.
        return searchExcerpt(field, field.indexOf(query, 0, Qt::CaseInsensitive), query.size());
    };
    // The first field that matches wins: a word found in both title and text is reported as a
    // title hit.
    if (document.title.contains(query, Qt::CaseInsensitive))
        return DocumentSearchMatch{SearchMatchSource::title, excerptOf(document.title), {}};
    if (document.text.contains(query, Qt::CaseInsensitive))
        return DocumentSearchMatch{SearchMatchSource::text, excerptOf(document.text), 1};
    if (document.originalName.contains(query, Qt::CaseInsensitive))
        return DocumentSearchMatch{SearchMatchSource::originalName, excerptOf(document.originalName), {}};
    // Tells listDocuments() to leave the document out of the result.
    return std::nullopt;
}

} // namespace

FakeGate::~FakeGate() = default;

void FakeGate::open()
{
    // A gate opens once; a second call neither emits the signal nor resumes anything.
    if (opened_)
        return;
    // Set before the waiters resume, so a resumed call that comes to this gate again passes
    // straight through.
    opened_ = true;
    emit opened();
    // The list is emptied before the loop, because resumed coroutines run right here and may reach
    // code that changes the waiters.
    const QList<std::coroutine_handle<>> resumed = std::exchange(waiters, {});
    for (std::coroutine_handle<> handle : resumed)
        handle.resume();
}

// How many calls the step serves. With 2, the first call lowers it to 1 and the second to 0, which
// removes the step. A count of zero or less is not counted down, so the step stays queued.
FakeStep &FakeStep::times(int count)
{
    remaining = count;
    return *this;
}

// The delay runs on the backend's clock and comes before the gate and the failure in enter().
FakeStep &FakeStep::after(std::chrono::milliseconds by)
{
    delay = by;
    return *this;
}

FakeStep &FakeStep::waitFor(FakeGate &waitGate)
{
    // The flag and the pointer are both needed: enter() waits when the step is gated and the
    // pointer is still set.
    gate = &waitGate;
    gated = true;
    return *this;
}

FakeStep &FakeStep::fail(ApiFailure failed)
{
    // Thrown by enter() after the delay and the gate, so a test can look at the waiting state
    // before the failure arrives.
    failure = std::move(failed);
    return *this;
}

FakeStep &FakeStep::fail(const QString &code, int status)
{
    return fail(ApiFailure(code, status));
}

// For exceptions other than ApiFailure: enter() runs the function after the waits, and what it
// throws leaves through the call. If it returns, enter() carries on.
FakeStep &FakeStep::raise(std::function<void()> make)
{
    thrower = std::move(make);
    return *this;
}

// Marks the step as answered without a value, dropping a value set earlier, which suits operations
// that return nothing.
FakeStep &FakeStep::succeed()
{
    answered.reset();
    hasAnswer = true;
    return *this;
}

// --- FakeBackend: set-up and records ---------------------------------------------------------

FakeBackend::FakeBackend(Clock &clock) : clock(clock)
{
    // An empty ZIP archive: the end-of-central-directory record alone.
    exportBytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
}

FakeBackend::~FakeBackend() = default;

// Virtual, so that a backend with more operations widens the set; next() asks it before it queues
// a step.
bool FakeBackend::knowsOperation(const QString &operation) const
{
    return restOperations.contains(operation);
}

// Queues a step and returns it for chaining, as in next("login").fail("invalid_credentials",
// 401).times(2). Steps for one operation are used in the order they were queued, while those for
// other operations do not hold them up.
FakeStep &FakeBackend::next(const QString &operation)
{
    // A misspelt name fails at set-up; otherwise the step would sit in the queue and the call
    // would run unscripted.
    if (!knowsOperation(operation))
        throw std::invalid_argument("FakeBackend: no operation " + operation.toStdString());
    // Shared ownership, because enter() removes a used-up step from the queue while the call it
    // serves may still be waiting on it.
    auto step = std::make_shared<FakeStep>();
    step->operation = operation;
    steps.append(step);
    return *step;
}

// Counts queued steps, not the calls they will serve: a step with times(3) counts as one. An empty
// name counts the steps of all operations.
int FakeBackend::pendingSteps(const QString &operation) const
{
    return int(std::count_if(steps.begin(), steps.end(), [&](const auto &step) {
        return operation.isEmpty() || step->operation == operation;
    }));
}

// Does not look for an existing account with this address; the register methods check that before
// they come here.
OvraUser FakeBackend::addUser(const QString &email, const QString &password)
{
    FakeAccount added;
    // One counter numbers users, sessions, documents, uploads and folders, so after user-1 the
    // next document may be doc-2 and its number is not used again.
    added.user.id = QStringLiteral("user-%1").arg(++lastId);
    added.user.email = email;
    added.password = password;
    accounts.append(added);
    return added.user;
}

// The pointer leads into the account list, so adding or removing accounts may invalidate it. Null
// when there is no such user.
FakeAccount *FakeBackend::account(const QString &userId)
{
    for (FakeAccount &candidate : accounts)
        if (candidate.user.id == userId)
            return &candidate;
    return nullptr;
}

FakeAccount *FakeBackend::accountByEmail(const QString &email)
{
    for (FakeAccount &candidate : accounts)
        if (candidate.user.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &candidate;
    return nullptr;
}

QString FakeBackend::newSessionToken()
{
    // The counter in hexadecimal, padded to 24 digits: number 26 gives "s-" followed by 22 zeros
    // and "1a".
    return QStringLiteral("s-%1").arg(++lastId, 24, 16, QLatin1Char('0'));
}

// Adds a session beside those the user already has. FakeCodeBackend::holdSession() clears the
// others before it calls this.
SignInResult FakeBackend::startSession(const QString &userId)
{
    const QString token = newSessionToken();
    sessions.insert(token, userId);
    return SignInResult{token, accountOf(userId).user};
}

SignInResult FakeBackend::openSession(const QString &userId)
{
    return startSession(userId);
}

bool FakeBackend::isValidSession(const QString &token) const
{
    return sessions.contains(token);
}

OvraDocument FakeBackend::addDocument(const QString &ownerId, OvraDocument document)
{
    // An id set by the test is kept, without a check that it is free; the lookups return the first
    // row that carries it.
    if (document.id.isEmpty())
        document.id = QStringLiteral("doc-%1").arg(++lastId);
    // A stored file as long as its record says, so that it arrives whole; a test that needs
    // particular bytes sets them (and the record's size with them, or none).
    const QByteArray bytes =
        document.sizeBytes > 0 ? QByteArray("%PDF-1.4\n").leftJustified(qsizetype(document.sizeBytes), ' ', true)
                               : QByteArray();
    // No idempotency key is stored, so an upload does not match a document added this way.
    rows.append(FakeDocumentRow{ownerId, document, bytes, std::nullopt});
    return document;
}

// Null when the id is unknown. The pointer leads into the row list and may not survive an added or
// removed row; document() returns a copy instead.
FakeDocumentRow *FakeBackend::row(const QString &documentId)
{
    for (FakeDocumentRow &candidate : rows)
        if (candidate.document.id == documentId)
            return &candidate;
    return nullptr;
}

std::optional<OvraDocument> FakeBackend::document(const QString &documentId) const
{
    for (const FakeDocumentRow &candidate : rows)
        if (candidate.document.id == documentId)
            return candidate.document;
    return std::nullopt;
}

// Acts on the rows directly, with no recorded call and no owner check; an unknown id changes
// nothing.
void FakeBackend::removeDocument(const QString &documentId)
{
    rows.removeIf([&](const FakeDocumentRow &row) { return row.document.id == documentId; });
}

// Plays the server's filing of a document that has been read: it becomes ready and its version
// rises, so an update that still carries the earlier version gets a conflict.
OvraDocument FakeBackend::fileDocument(const QString &documentId, const QString &category,
                                       const QString &title)
{
    FakeDocumentRow *filed = row(documentId);
    // A logic_error and not an ApiFailure, since an unknown id here is a mistake in the test and
    // not an answer of the server.
    if (!filed)
        throw std::logic_error("FakeBackend: no document " + documentId.toStdString());
    OvraDocument &document = filed->document;
    document.status = QStringLiteral("ready");
    document.category = category;
    // An empty title leaves the present one in place.
    if (!title.isEmpty())
        document.title = title;
    // A folder chosen earlier stays. Otherwise the owner's folder with this automatic category is
    // taken, the last added one if several match.
    if (!document.folderId)
        for (const FakeFolderRow &folder : std::as_const(folders))
            if (folder.ownerId == filed->ownerId && folder.folder.autoCategory == category)
                document.folderId = folder.folder.id;
    ++document.version;
    return document;
}

OvraDocument FakeBackend::failDocument(const QString &documentId, const QString &readError)
{
    FakeDocumentRow *failed = row(documentId);
    if (!failed)
        throw std::logic_error("FakeBackend: no document " + documentId.toStdString());
    failed->document.status = QStringLiteral("failed");
    failed->document.readError = readError;
    // The version rises as in fileDocument(), so an update prepared before the failure is refused.
    ++failed->document.version;
    return failed->document;
}

DocumentFolder FakeBackend::addFolder(const QString &ownerId, const QString &name,
                                      std::optional<QString> autoCategory)
{
    const DocumentFolder folder{QStringLiteral("folder-%1").arg(++lastId), name, std::move(autoCategory)};
    folders.append(FakeFolderRow{ownerId, folder});
    return folder;
}

// Counts recorded calls. As enter() records before it does anything else, failed and still waiting
// calls are included.
int FakeBackend::count(const QString &operation) const
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const FakeCall &call) { return call.operation == operation; }));
}

QList<FakeCall> FakeBackend::callsOf(const QString &operation) const
{
    QList<FakeCall> found;
    for (const FakeCall &call : calls)
        if (call.operation == operation)
            found.append(call);
    return found;
}

FakeCall FakeBackend::lastCall(const QString &operation) const
{
    // Searched from the end, so the most recent call is returned; with none recorded it throws,
    // which spares callers an empty result.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->operation == operation)
            return *it;
    throw std::logic_error("FakeBackend: no call of " + operation.toStdString());
}

// The reference points into the account list, so it must not be used after an account has been
// added or removed.
FakeAccount &FakeBackend::accountOf(const QString &userId)
{
    FakeAccount *found = account(userId);
    if (!found)
        throw unauthorized(); // the account was deleted under a live session
    return *found;
}

// A document of another user gives the same 404 as an unknown id, so the answer does not tell that
// it exists.
FakeDocumentRow &FakeBackend::ownedRow(const QString &userId, const QString &documentId)
{
    FakeDocumentRow *found = row(documentId);
    if (!found || found->ownerId != userId)
        throw documentNotFound();
    return *found;
}

// --- The frame of every call -----------------------------------------------------------------

FakeCall FakeBackend::makeCall(const QString &operation, std::optional<QString> token, QString argument) const
{
    FakeCall call;
    call.operation = operation;
    // The session the call acts for: the token passed in, or else the adopted one. Set before the
    // token is moved away on the next line. The call keeps both, so a test can tell an explicit
    // token from the adopted session.
    call.session = token ? token : adopted;
    call.token = std::move(token);
    call.argument = std::move(argument);
    return call;
}

// Turns a session into its user id and throws 401 for no session or an unknown one.
// FakeCodeBackend narrows this to its live session.
QString FakeBackend::resolve(const std::optional<QString> &session) const
{
    if (!session || !sessions.contains(*session))
        throw unauthorized();
    return sessions.value(*session);
}

void FakeBackend::recheck(const std::optional<QString> &, const QString &) const
{
    // The REST server judges a token when the request arrives.
}

// The common start of the calls. The FakeCall is taken by value, because this coroutine may
// suspend and needs its own copy afterwards. The order is fixed: record, take a step, check the
// session, delay, gate, failure, second check.
QCoro::Task<FakeBackend::Turn> FakeBackend::enter(FakeCall call, bool withSession)
{
    // Recorded before the first wait, so a test can see a call that is still held back.
    calls.append(call);
    Turn turn;
    // The first step queued for this operation is taken before any wait, so two overlapping calls
    // get two successive steps.
    const auto it = std::find_if(steps.begin(), steps.end(),
                                 [&](const auto &step) { return step->operation == call.operation; });
    if (it != steps.end()) {
        turn.step = *it;
        // A step leaves the queue with its last use; a count that is not positive skips the
        // countdown and keeps it there.
        if (turn.step->remaining > 0 && --turn.step->remaining == 0)
            steps.erase(it);
    }
    // Keeps the step alive through the waits below, as the queue may no longer hold it.
    const std::shared_ptr<FakeStep> step = turn.step;
    // True without a step, or with one that just shapes the call, such as a delay. A step that
    // replaces the behaviour skips both session checks, so the turn has no user id and the method
    // must not use it.
    const bool ownBehaviour = !step || !step->replacesBehaviour();
    // Judged before the delay, so a bad session fails at once.
    if (ownBehaviour && withSession)
        turn.userId = resolve(call.session);
    if (step && step->delay) {
        ClockWait wait{clock, *step->delay};
        co_await wait;
    }
    // Comes after the delay, so a step with both needs the clock to run and the gate to open.
    if (step && step->gated && step->gate) {
        GateWait wait{step->gate.data()};
        co_await wait;
    }
    // A copy is thrown, so a step that serves several calls can fail each of them.
    if (step && step->failure)
        throw *step->failure;
    if (step && step->thrower)
        step->thrower();
    // The session may have ended during the waits. The base class accepts that, FakeCodeBackend
    // refuses it.
    if (ownBehaviour && withSession)
        recheck(call.session, turn.userId);
    co_return turn;
}

// --- VorlindBackend --------------------------------------------------------------------------

void FakeBackend::adoptSession(std::optional<QString> sessionId)
{
    // Recorded directly and not through enter(), so this call is synchronous and queued steps do
    // not touch it. The token is not checked here; a later call that uses it is.
    calls.append(makeCall(QStringLiteral("adoptSession"), sessionId, sessionId.value_or(QString())));
    adopted = std::move(sessionId);
}

QCoro::Task<void> FakeBackend::revokeSession(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("revokeSession"), sessionToken);
    // No session check, so revoking an unknown token succeeds without effect.
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return;
    // The adopted token itself stays set, so later calls that rely on it get 401 from resolve().
    if (call.session)
        sessions.remove(*call.session);
}

QCoro::Task<BackendCapabilities> FakeBackend::capabilities()
{
    FakeCall call = makeCall(QStringLiteral("capabilities"), std::nullopt);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<BackendCapabilities>();
    const BackendCapabilities value = capabilitiesValue;
    co_return value;
}

QCoro::Task<SignInResult> FakeBackend::login(QString email, QString password)
{
    FakeCall call = makeCall(QStringLiteral("login"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<SignInResult>();
    const FakeAccount *found = accountByEmail(email);
    // An unknown address and a wrong password give the same error.
    if (!found || found->password != password)
        throw ApiFailure(QStringLiteral("invalid_credentials"), 401);
    co_return startSession(found->user.id);
}

QCoro::Task<SignInResult> FakeBackend::registerAccount(QString email, QString locale, QString password,
                                                       std::optional<QString> termsVersion)
{
    FakeCall call = makeCall(QStringLiteral("registerAccount"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<SignInResult>();
    // Checked before addUser(), which would add a second account with the same address.
    if (accountByEmail(email))
        throw ApiFailure(QStringLiteral("email_taken"), 409);
    const OvraUser added = addUser(email.trimmed(), password);
    // addUser() returns a copy of the user, so the stored account is looked up to set its further
    // fields.
    FakeAccount &created = accountOf(added.id);
    created.locale = locale;
    created.user.termsVersion = termsVersion;
    co_return startSession(added.id);
}

QCoro::Task<SignInResult> FakeBackend::registerVerified(QString challenge, QString code, QString email,
                                                        QString locale, QString password,
                                                        std::optional<QString> termsVersion)
{
    FakeCall call = makeCall(QStringLiteral("registerVerified"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<SignInResult>();
    // Any challenge that is not empty will do, as it is not compared with the one
    // requestEmailCode() gave out. The code is checked before the address, so a wrong code for a
    // taken address gives 400 and not 409.
    if (challenge.isEmpty() || code != QLatin1String("123456"))
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    if (accountByEmail(email))
        throw ApiFailure(QStringLiteral("email_taken"), 409);
    const OvraUser added = addUser(email.trimmed(), password);
    FakeAccount &created = accountOf(added.id);
    created.locale = locale;
    created.user.termsVersion = termsVersion;
    co_return startSession(added.id);
}

QCoro::Task<QString> FakeBackend::requestEmailCode(QString email, QString, EmailCodePurpose purpose)
{
    FakeCall call = makeCall(QStringLiteral("requestEmailCode"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<QString>();
    // Answers for unknown addresses too. The purpose and the trimmed address are part of the
    // challenge, so a test can see what it was requested for.
    co_return QStringLiteral("challenge-%1-%2").arg(emailCodePurposeName(purpose), email.trimmed());
}

QCoro::Task<void> FakeBackend::resetPassword(QString challenge, QString code, QString email, QString password)
{
    FakeCall call = makeCall(QStringLiteral("resetPassword"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return;
    FakeAccount *found = accountByEmail(email);
    // An unknown address is reported as a wrong code, so the caller cannot tell the two apart.
    if (!found || challenge.isEmpty() || code != QLatin1String("123456"))
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    found->password = password;
}

QCoro::Task<OvraUser> FakeBackend::readAccount(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("readAccount"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<OvraUser>();
    const OvraUser user = accountOf(turn.userId).user;
    co_return user;
}

QCoro::Task<OvraUser> FakeBackend::setLanguage(QString locale, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("setLanguage"), sessionToken, locale);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<OvraUser>();
    // May throw 401 although the session was accepted, when the account was deleted while its
    // session stayed in the table.
    FakeAccount &changed = accountOf(turn.userId);
    changed.locale = locale;
    const OvraUser user = changed.user;
    co_return user;
}

// Shared by both deleteAccount() methods once each has checked its own kind of confirmation.
DeletionResult FakeBackend::deleteAccountData(const QString &userId)
{
    const DeletionResult result = accountDeletion;
    // A pending deletion keeps the data in place, so the account can still be used and the
    // deletion asked for again.
    if (result.pending)
        return result;
    rows.removeIf([&](const FakeDocumentRow &row) { return row.ownerId == userId; });
    folders.removeIf([&](const FakeFolderRow &row) { return row.ownerId == userId; });
    // The sessions stay in the table; a later call that needs the account gets 401 from
    // accountOf().
    accounts.removeIf([&](const FakeAccount &row) { return row.user.id == userId; });
    return result;
}

QCoro::Task<DeletionResult> FakeBackend::deleteAccount(QString confirmation,
                                                       std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("deleteAccount"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<DeletionResult>();
    // The password confirms the deletion here; FakeCodeBackend asks for the account's code.
    if (accountOf(turn.userId).password != confirmation)
        throw ApiFailure(QStringLiteral("invalid_credentials"), 401);
    co_return deleteAccountData(turn.userId);
}

QCoro::Task<QByteArray> FakeBackend::exportAccount()
{
    FakeCall call = makeCall(QStringLiteral("exportAccount"), std::nullopt);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<QByteArray>();
    const QByteArray bytes = exportBytes;
    co_return bytes;
}

QCoro::Task<DocumentPage> FakeBackend::listDocuments(DocumentQuery query, std::optional<QString> sessionToken)
{
    // The cursor is recorded as the argument, so the call for a first page has an empty one.
    FakeCall call = makeCall(QStringLiteral("listDocuments"), sessionToken, query.cursor.value_or(QString()));
    call.query = query;
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<DocumentPage>();

    qsizetype offset = 0;
    if (query.cursor) {
        // A cursor has the form c<epoch>-<offset>. Changing cursorEpoch makes the cursors handed
        // out before it invalid.
        const QString prefix = QStringLiteral("c%1-").arg(cursorEpoch);
        bool ok = query.cursor->startsWith(prefix);
        if (ok)
            offset = query.cursor->mid(prefix.size()).toLongLong(&ok);
        // An offset of zero is refused as well, since the first page is asked for without a
        // cursor.
        if (!ok || offset <= 0)
            throw ApiFailure(QStringLiteral("invalid_cursor"), 400);
    }

    // Newest first; of equal instants the one stored later first.
    QList<OvraDocument> matching;
    const QString text = query.query.trimmed();
    // Walked from the newest row to the oldest, which the stable sort below relies on for
    // documents with equal instants.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->ownerId != turn.userId)
            continue;
        // A copy, so the search match set on it below does not stay in the stored row.
        OvraDocument document = it->document;
        if (query.category && document.category != *query.category)
            continue;
        if (query.folderId && document.folderId != query.folderId)
            continue;
        // A query of spaces is treated as no search.
        if (!text.isEmpty()) {
            document.searchMatch = searchHit(document, text);
            if (!document.searchMatch)
                continue;
        }
        matching.append(document);
    }
    // The sort has to be stable: it keeps the reversed order for equal instants, which puts the
    // row stored later first.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const OvraDocument &a, const OvraDocument &b) { return a.createdAt > b.createdAt; });
    // An offset equal to the number of matches passes and gives an empty page; one beyond it, as
    // after deletions, is an error.
    if (offset > matching.size())
        throw ApiFailure(QStringLiteral("invalid_cursor"), 400);

    DocumentPage page;
    page.documents = DocumentList(matching.mid(offset, pageSize));
    // With a pageSize of 20, epoch 3 and 45 matches, the pages carry c3-20, then c3-40, then no
    // cursor, since 60 is not below 45.
    if (offset + pageSize < matching.size())
        page.nextCursor = QStringLiteral("c%1-%2").arg(cursorEpoch).arg(offset + pageSize);
    if (incompleteSearch && !text.isEmpty())
        markIncompleteSearchPage(page.documents);
    co_return page;
}

QCoro::Task<OvraDocument> FakeBackend::readDocument(QString documentId, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("readDocument"), sessionToken, documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<OvraDocument>();
    const OvraDocument stored = ownedRow(turn.userId, documentId).document;
    co_return stored;
}

QCoro::Task<OvraDocument> FakeBackend::updateDocument(QString documentId, DocumentUpdate update,
                                                      std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("updateDocument"), sessionToken, documentId);
    call.update = update;
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<OvraDocument>();
    OvraDocument &document = ownedRow(turn.userId, documentId).document;
    // Guards against overwriting a newer state: if two callers both read version 3, the first
    // update makes it 4 and the second, still sending 3, gets 409.
    if (update.version != document.version)
        throw ApiFailure(QString(api_codes::conflict), 409);
    // Checked before any field is written, so a refused update leaves the document as it was. A
    // folder of another user counts as unknown.
    if (update.changeFolder && update.folderId) {
        const bool known = std::any_of(folders.cbegin(), folders.cend(), [&](const FakeFolderRow &row) {
            return row.ownerId == turn.userId && row.folder.id == *update.folderId;
        });
        if (!known)
            throw ApiFailure(QString(api_codes::folderNotFound), 404);
    }
    // Judged by which fields are sent, not by whether their values differ: sending the same title
    // again still raises the version.
    const bool changes = update.title || update.category || update.changeFolder;
    if (update.title)
        document.title = *update.title;
    if (update.category)
        document.category = *update.category;
    // A folder change without an id takes the document out of its folder, which is why the flag is
    // separate from the id.
    if (update.changeFolder)
        document.folderId = update.folderId;
    if (changes)
        ++document.version;
    const OvraDocument changed = document;
    co_return changed;
}

QCoro::Task<DeletionResult> FakeBackend::deleteDocument(QString documentId,
                                                        std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("deleteDocument"), sessionToken, documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<DeletionResult>();
    // Called for its exception; the row it returns is not needed.
    ownedRow(turn.userId, documentId); // not found fails
    const DeletionResult result = documentDeletion;
    // While the deletion is pending the document stays listed and readable.
    if (!result.pending)
        rows.removeIf([&](const FakeDocumentRow &row) { return row.document.id == documentId; });
    co_return result;
}

OvraDocument FakeBackend::storedUpload(const QString &userId, const CapturedFile &file,
                                       const QString &idempotencyKey)
{
    // A repeated key returns the document stored earlier, in its present state. This comes before
    // the other checks, so a retry succeeds even when the upload limit has been reached since.
    // Keys are compared within one user's documents.
    for (const FakeDocumentRow &stored : std::as_const(rows))
        if (stored.ownerId == userId && stored.idempotencyKey == idempotencyKey)
            return stored.document;
    if (file.bytes().isEmpty())
        throw ApiFailure(QString(api_codes::emptyFile), 0);
    if (openUploadLimit) {
        // Counts this user's documents still being processed. With a limit of 2 and two of them
        // open, the third upload gets 429; without a limit nothing is counted.
        const auto open = std::count_if(rows.cbegin(), rows.cend(), [&](const FakeDocumentRow &row) {
            return row.ownerId == userId && isBeingRead(row.document);
        });
        if (open >= *openUploadLimit)
            throw ApiFailure(QStringLiteral("too_many_open_uploads"), 429);
    }
    OvraDocument document;
    document.id = QStringLiteral("doc-%1").arg(++lastId);
    document.title = file.name();
    document.originalName = file.name();
    document.downloadName = file.name();
    // Set by the test, which thereby decides whether a new upload counts as open in the check
    // above.
    document.status = uploadStatus;
    document.mimeType = file.mimeType();
    // Taken from the backend's clock, so the order in listDocuments() follows the time the test
    // sets.
    document.createdAt = Instant::fromDateTime(clock.now());
    document.sizeBytes = file.bytes().size();
    rows.append(FakeDocumentRow{userId, document, file.bytes(), idempotencyKey});
    return document;
}

QCoro::Task<OvraDocument> FakeBackend::uploadDocument(CapturedFile file, QString idempotencyKey,
                                                      std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("uploadDocument"), sessionToken, idempotencyKey);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<OvraDocument>();
    co_return storedUpload(turn.userId, file, idempotencyKey);
}

QCoro::Task<QByteArray> FakeBackend::originalFile(QString documentId, std::optional<QString> sessionToken,
                                                  bool)
{
    // The unnamed flag has no effect here and is not recorded.
    FakeCall call = makeCall(QStringLiteral("originalFile"), sessionToken, documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<QByteArray>();
    const QByteArray bytes = ownedRow(turn.userId, documentId).bytes;
    co_return bytes;
}

QCoro::Task<QByteArray> FakeBackend::pagePreview(QString documentId, int page)
{
    FakeCall call = makeCall(QStringLiteral("pagePreview"), std::nullopt, documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<QByteArray>();
    const OvraDocument &document = ownedRow(turn.userId, documentId).document;
    // Pages count from 1, and one outside the document gives the same 404 as an unknown document.
    if (page < 1 || page > document.pageCount)
        throw documentNotFound();
    // The page number ends the bytes, so a test can tell which page it was given.
    co_return QByteArray("\xFF\xD8\xFF", 3) + QByteArray::number(page);
}

QCoro::Task<nlohmann::json> FakeBackend::explainDocument(QString documentId, QString idempotencyKey,
                                                         QString locale, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("explainDocument"), sessionToken, documentId);
    // The key is recorded for the test and not compared: a second call with it builds the
    // explanation again.
    call.idempotencyKey = idempotencyKey;
    call.locale = locale;
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<nlohmann::json>();
    const OvraDocument &document = ownedRow(turn.userId, documentId).document;
    const nlohmann::json explanation = {
        {"summary", QStringLiteral("About %1").arg(shownName(document)).toStdString()},
        {"actions", nlohmann::json::array()},
        {"deadline_quotes", nlohmann::json::array()},
    };
    // Stored under document, locale and version, for example "doc-4|de|3". Once the version rises
    // to 4, asking for the new version finds nothing until the document is explained again.
    explanations.insert(QStringLiteral("%1|%2|%3").arg(documentId, locale).arg(document.version),
                        explanation);
    co_return explanation;
}

QCoro::Task<std::optional<nlohmann::json>> FakeBackend::storedExplanation(QString documentId, QString locale,
                                                                          std::optional<QString> sessionToken,
                                                                          qint64 version)
{
    FakeCall call = makeCall(QStringLiteral("storedExplanation"), sessionToken, documentId);
    call.locale = locale;
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<std::optional<nlohmann::json>>();
    // An unknown document, or one of another user, is a 404; a document without an explanation
    // gives nullopt.
    ownedRow(turn.userId, documentId);
    // Uses the version the caller names, not the present one, and has to be built just as in
    // explainDocument().
    const QString key = QStringLiteral("%1|%2|%3").arg(documentId, locale).arg(version);
    if (!explanations.contains(key))
        co_return std::nullopt;
    co_return explanations.value(key);
}

QCoro::Task<QList<DocumentFolder>> FakeBackend::listFolders(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("listFolders"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<QList<DocumentFolder>>();
    QList<DocumentFolder> owned;
    for (const FakeFolderRow &row : std::as_const(folders))
        if (row.ownerId == turn.userId)
            owned.append(row.folder);
    // Sorted by name without regard to case. Equal names fall back to the id as text, where
    // folder-10 comes before folder-9.
    std::sort(owned.begin(), owned.end(), [](const DocumentFolder &a, const DocumentFolder &b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    co_return owned;
}

QCoro::Task<DocumentFolder> FakeBackend::saveFolder(std::optional<QString> autoCategory,
                                                    std::optional<QString> folderId, QString name,
                                                    std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("saveFolder"), sessionToken, folderId.value_or(name));
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<DocumentFolder>();
    FakeFolderRow *saved = nullptr;
    int owned = 0;
    // One pass counts the user's folders, finds the one to change and looks for a name clash. A
    // clash throws inside the loop, so it takes precedence over a folder that is not found and
    // over the limit.
    for (FakeFolderRow &row : folders) {
        if (row.ownerId != turn.userId)
            continue;
        ++owned;
        // The folder being saved is left out of the name check, so it can keep its name or change
        // just the letter case.
        if (folderId && row.folder.id == *folderId)
            saved = &row;
        else if (row.folder.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            throw ApiFailure(QString(api_codes::folderNameTaken), 409);
    }
    if (folderId && !saved)
        throw ApiFailure(QString(api_codes::folderNotFound), 404);
    if (!saved) {
        // The limit applies to new folders; renaming works even when it has been reached.
        if (folderLimit && owned >= *folderLimit)
            throw ApiFailure(QString(api_codes::folderLimit), 409);
        co_return addFolder(turn.userId, name.trimmed(), autoCategory);
    }
    saved->folder.name = name.trimmed();
    saved->folder.autoCategory = autoCategory;
    const DocumentFolder folder = saved->folder;
    co_return folder;
}

QCoro::Task<void> FakeBackend::deleteFolder(QString folderId, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("deleteFolder"), sessionToken, folderId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return;
    const qsizetype removed = folders.removeIf(
        [&](const FakeFolderRow &row) { return row.ownerId == turn.userId && row.folder.id == folderId; });
    // Covers an unknown id and a folder of another user alike.
    if (removed == 0)
        throw ApiFailure(QString(api_codes::folderNotFound), 404);
    // The documents outlive the folder and become unfiled; their versions do not change.
    for (FakeDocumentRow &row : rows)
        if (row.ownerId == turn.userId && row.document.folderId == folderId)
            row.document.folderId = std::nullopt;
}

QCoro::Task<void> FakeBackend::reportClientError(ClientErrorReport report)
{
    FakeCall call = makeCall(QStringLiteral("reportClientError"), std::nullopt, report.kind);
    // Needs no session, so errors can be reported before sign-in.
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return;
    reports.append(report);
}

void FakeBackend::dispose()
{
    calls.append(makeCall(QStringLiteral("dispose"), std::nullopt));
    // Sets a flag for the test to read; the methods here do not check it.
    disposed = true;
}

// --- FakeCodeBackend -------------------------------------------------------------------------

FakeCodeBackend::FakeCodeBackend(Clock &clock) : FakeBackend(clock)
{
    // These features are switched on from the start; a test can change capabilitiesValue before
    // the client asks for it.
    capabilitiesValue.registrationEnabled = true;
    capabilitiesValue.pagePreviewsEnabled = true;
    capabilitiesValue.deadlinesEnabled = true;
}

bool FakeCodeBackend::knowsOperation(const QString &operation) const
{
    return FakeBackend::knowsOperation(operation) || codeOperations.contains(operation);
}

// Accepts the live session alone. The base class then looks up its user, which still fails if the
// session is no longer in the table.
QString FakeCodeBackend::resolve(const std::optional<QString> &session) const
{
    if (!session || session != live)
        throw unauthorized();
    return FakeBackend::resolve(session);
}

void FakeCodeBackend::recheck(const std::optional<QString> &session, const QString &userId) const
{
    // Stops a call whose session ended, or was replaced by another, while the call was held back
    // by a delay or a gate.
    if (resolve(session) != userId)
        throw unauthorized();
}

SignInResult FakeCodeBackend::holdSession(const QString &userId)
{
    // One session at a time: signing in again makes the earlier token invalid, including for calls
    // still waiting, which recheck() then refuses.
    sessions.clear();
    const SignInResult result = startSession(userId);
    live = result.sessionId;
    return result;
}

QCoro::Task<void> FakeCodeBackend::revokeSession(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("revokeSession"), sessionToken);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return;
    // Only the live session ends; a stale token changes nothing.
    if (call.session != live)
        co_return;
    // Has to come before live is reset, as the comparison needs its old value. A different adopted
    // token is kept.
    if (adopted == live)
        adopted = std::nullopt;
    live = std::nullopt;
    sessions.clear();
}

QCoro::Task<SignInResult> FakeCodeBackend::login(QString email, QString)
{
    FakeCall call = makeCall(QStringLiteral("login"), std::nullopt, email);
    // The call is still recorded, and a step can delay it or make it fail in another way; a
    // scripted answer has no effect, as the refusal follows regardless.
    co_await enter(call, false);
    throw ApiFailure::registrationUnavailable(0);
}

QCoro::Task<SignInResult> FakeCodeBackend::registerAccount(QString email, QString, QString,
                                                           std::optional<QString>)
{
    FakeCall call = makeCall(QStringLiteral("registerAccount"), std::nullopt, email);
    co_await enter(call, false);
    throw ApiFailure::registrationUnavailable(0);
}

QCoro::Task<SignInResult> FakeCodeBackend::registerVerified(QString, QString, QString email, QString, QString,
                                                            std::optional<QString>)
{
    FakeCall call = makeCall(QStringLiteral("registerVerified"), std::nullopt, email);
    co_await enter(call, false);
    throw ApiFailure::registrationUnavailable(0);
}

QCoro::Task<QString> FakeCodeBackend::requestEmailCode(QString email, QString, EmailCodePurpose)
{
    FakeCall call = makeCall(QStringLiteral("requestEmailCode"), std::nullopt, email);
    co_await enter(call, false);
    throw ApiFailure::registrationUnavailable(0);
}

QCoro::Task<void> FakeCodeBackend::resetPassword(QString, QString, QString email, QString)
{
    FakeCall call = makeCall(QStringLiteral("resetPassword"), std::nullopt, email);
    co_await enter(call, false);
    throw ApiFailure::registrationUnavailable(0);
}

QCoro::Task<DeletionResult> FakeCodeBackend::deleteAccount(QString confirmation,
                                                           std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("deleteAccount"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<DeletionResult>();
    // Confirmed by the account's code, with spaces around the input ignored.
    if (accountOf(turn.userId).code != confirmation.trimmed())
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    co_return deleteAccountData(turn.userId);
}

QCoro::Task<std::optional<QString>> FakeCodeBackend::restoreSession()
{
    FakeCall call = makeCall(QStringLiteral("restoreSession"), std::nullopt);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<std::optional<QString>>();
    // Answers the live session, whether or not it was adopted; nullopt when nobody is signed in.
    const std::optional<QString> current = live;
    co_return current;
}

QCoro::Task<void> FakeCodeBackend::requestSignInCode(QString email, QString)
{
    FakeCall call = makeCall(QStringLiteral("requestSignInCode"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return;
    // The one check made on the address. An address without an account is accepted, and
    // verifySignInCode() deals with it.
    if (!email.contains(QLatin1Char('@')))
        throw ApiFailure(QString(api_codes::invalidEmail), 400);
}

QCoro::Task<SignInResult> FakeCodeBackend::verifySignInCode(QString code, QString email, QString languageCode)
{
    FakeCall call = makeCall(QStringLiteral("verifySignInCode"), std::nullopt, email);
    const Turn turn = co_await enter(call, false);
    if (turn.scripted())
        co_return turn.answer<SignInResult>();
    FakeAccount *found = accountByEmail(email);
    if (!found && createAccountsOnSignIn) {
        const OvraUser added = addUser(email.trimmed(), {});
        // Looked up again, since addUser() returns a copy of the user. The new account carries the
        // default code of FakeAccount, which the check below compares with.
        found = account(added.id);
    }
    if (!found || found->code != code.trimmed())
        throw ApiFailure(QString(api_codes::invalidVerificationCode), 400);
    found->locale = languageCode;
    // Ends the session held before, if there was one.
    co_return holdSession(found->user.id);
}

QCoro::Task<void> FakeCodeBackend::requestReauthCode(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("requestReauthCode"), sessionToken);
    // A valid session is all it takes; the code that deleteAccount() compares stays as it is.
    co_await enter(call, true);
}

QCoro::Task<CategoryCounts> FakeCodeBackend::categoryCounts(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("categoryCounts"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<CategoryCounts>();
    CategoryCounts counts;
    for (const FakeDocumentRow &row : std::as_const(rows)) {
        // Documents still uploading are left out of the total as well.
        if (row.ownerId != turn.userId || row.document.status == QLatin1String("uploading"))
            continue;
        ++counts.total;
        // The total can exceed the sum of the categories: one finance document and one without a
        // category give a total of 2 and a finance count of 1.
        if (categories.contains(row.document.category))
            ++counts.byCategory[row.document.category];
    }
    co_return counts;
}

QCoro::Task<std::optional<DuplicatePair>> FakeCodeBackend::duplicatePair(OvraDocument document,
                                                                         std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("duplicatePair"), sessionToken, document.id);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<std::optional<DuplicatePair>>();
    // The given document is itself a copy, so it goes on the duplicate's side. This reads the
    // caller's document, not the stored row. If the original is gone, the search goes on below for
    // copies of this document.
    if (document.duplicateOf && !document.duplicateKept)
        for (const FakeDocumentRow &row : std::as_const(rows))
            if (row.ownerId == turn.userId && row.document.id == *document.duplicateOf)
                co_return DuplicatePair{sideOf(document), sideOf(row.document)};
    QList<OvraDocument> copies;
    // The other direction: the given document may be the original. Copies the user decided to keep
    // no longer count.
    for (const FakeDocumentRow &row : std::as_const(rows))
        if (row.ownerId == turn.userId && row.document.duplicateOf == document.id
            && !row.document.duplicateKept)
            copies.append(row.document);
    if (copies.isEmpty())
        co_return std::nullopt;
    const auto earliest =
        std::min_element(copies.cbegin(), copies.cend(), [](const OvraDocument &a, const OvraDocument &b) {
            // Of several copies the earliest is offered, and of equal instants the one with the
            // smaller id, so the answer does not depend on the order of the rows.
            return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
        });
    co_return DuplicatePair{sideOf(*earliest), sideOf(document)};
}

QCoro::Task<void> FakeCodeBackend::keepDuplicate(QString documentId, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("keepDuplicate"), sessionToken, documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return;
    // From now on duplicatePair() passes over this copy. The document's version does not change.
    ownedRow(turn.userId, documentId).document.duplicateKept = true;
}

QCoro::Task<QList<Deadline>> FakeCodeBackend::listDeadlines(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("listDeadlines"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<QList<Deadline>>();
    // The deadlines live in their own table; enter() has already recorded the call and checked the
    // session by the time it is asked.
    QList<Deadline> listed = co_await deadlineTable.listDeadlines(sessionToken);
    co_return listed;
}

QCoro::Task<Deadline> FakeCodeBackend::createDeadline(NewDeadline deadline,
                                                      std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("createDeadline"), sessionToken, deadline.documentId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<Deadline>();
    Deadline created = co_await deadlineTable.createDeadline(deadline, sessionToken);
    co_return created;
}

QCoro::Task<Deadline> FakeCodeBackend::updateDeadline(QString deadlineId, std::optional<QString> sessionToken,
                                                      DeadlineUpdate update)
{
    FakeCall call = makeCall(QStringLiteral("updateDeadline"), sessionToken, deadlineId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<Deadline>();
    Deadline updated = co_await deadlineTable.updateDeadline(deadlineId, sessionToken, update);
    co_return updated;
}

QCoro::Task<void> FakeCodeBackend::deleteDeadline(QString deadlineId, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("deleteDeadline"), sessionToken, deadlineId);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return;
    co_await deadlineTable.deleteDeadline(deadlineId, sessionToken);
}

// A document for addDocument() with the usual fields filled in: the title "Rent" gives the file
// name "Rent.pdf". A test changes what it needs before adding it.
OvraDocument makeDocument(const QString &id, const QString &title, const QString &category, Instant createdAt)
{
    OvraDocument document;
    document.id = id;
    document.title = title;
    document.category = category;
    document.status = QStringLiteral("inbox");
    document.originalName = title + QStringLiteral(".pdf");
    document.downloadName = document.originalName;
    document.createdAt = createdAt;
    // addDocument() makes the stored file this long, so size and bytes agree.
    document.sizeBytes = 1024;
    return document;
}

QCoro::Task<void> FakeCodeBackend::recordConsent(QString kind, QString locale,
                                                 std::optional<QString> sessionToken, QString version)
{
    // The three values are joined into one argument, as in "terms|de|2", so a test can compare
    // them at once.
    FakeCall call = makeCall(QStringLiteral("recordConsent"), sessionToken,
                             kind + QLatin1Char('|') + locale + QLatin1Char('|') + version);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return;
    // Consents are kept on the stored user, so readAccount() and freshConsents() see the change at
    // once.
    OvraUser &user = accountOf(turn.userId).user;
    if (kind == QLatin1String("terms"))
        user.termsVersion = version;
    else if (kind == QLatin1String("health"))
        user.healthConsentVersion = version;
    else if (kind == QLatin1String("ai"))
        user.aiConsentVersion = version;
    else
        throw std::invalid_argument("FakeCodeBackend: unknown consent kind");
}

QCoro::Task<void> FakeCodeBackend::withdrawConsent(QString kind, std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("withdrawConsent"), sessionToken, kind);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return;
    OvraUser &user = accountOf(turn.userId).user;
    // Health and AI consent can be withdrawn; any other kind, terms included, changes nothing and
    // raises no error.
    if (kind == QLatin1String("health"))
        user.healthConsentVersion.reset();
    else if (kind == QLatin1String("ai"))
        user.aiConsentVersion.reset();
}

QCoro::Task<ConsentSnapshot> FakeCodeBackend::freshConsents(std::optional<QString> sessionToken)
{
    FakeCall call = makeCall(QStringLiteral("freshConsents"), sessionToken);
    const Turn turn = co_await enter(call, true);
    if (turn.scripted())
        co_return turn.answer<ConsentSnapshot>();
    const OvraUser &user = accountOf(turn.userId).user;
    ConsentSnapshot snapshot;
    snapshot.ai = user.aiConsentVersion;
    snapshot.health = user.healthConsentVersion;
    // Terms are reported as accepted or not, while the other two carry the accepted version.
    snapshot.terms = user.termsVersion.has_value();
    co_return snapshot;
}
