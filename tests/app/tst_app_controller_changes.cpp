// Which signals of the application state each operation emits, over the fake backend: every
// part whose state an operation changed must be announced by its signal after the change, so
// that a screen listening to that part never misses an update.
#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/uploads/upload_queue.h"

using namespace std::chrono_literals;
using stand_in::await;

namespace {

// The signal is a template argument, so each instantiation is an ordinary function of one common
// type, which PartSignal::connect can point to although the signals belong to different classes.
// The slot takes no arguments, so whatever a signal carries is dropped. The controller is the
// context object: the connection ends with it at the latest.
template<auto signal>
QMetaObject::Connection onController(AppController &app, std::function<void()> slot)
{
    return QObject::connect(&app, signal, &app, std::move(slot));
}

// The sender is the uploads object, while the controller stays the context; the two templates
// below do the same for the session and the library.
template<auto signal>
QMetaObject::Connection onUploads(AppController &app, std::function<void()> slot)
{
    return QObject::connect(&app.uploads(), signal, &app, std::move(slot));
}

template<auto signal>
QMetaObject::Connection onSession(AppController &app, std::function<void()> slot)
{
    return QObject::connect(&app.session(), signal, &app, std::move(slot));
}

template<auto signal>
QMetaObject::Connection onLibrary(AppController &app, std::function<void()> slot)
{
    return QObject::connect(&app.library(), signal, &app, std::move(slot));
}

// The signal of each part, in the order StateSignals lists them: the controller's, the
// session's, the library's, the uploads'.
struct PartSignal
{
    QString part;
    QString name;
    QMetaObject::Connection (*connect)(AppController &, std::function<void()>);
};

// The position in this list ties the parts together: changedSince() reads its comparison for a
// part at the same index, and the expected lists of the rows are built in this order. A new part
// needs an entry here, a field in Snapshot and a comparison at the same place.
const QList<PartSignal> &partSignals()
{
    static const QList<PartSignal>
        all{{QStringLiteral("deadlines"), QStringLiteral("AppController::deadlinesChanged"),
             &onController<&AppController::deadlinesChanged>},
            {QStringLiteral("locale"), QStringLiteral("AppController::localeChanged"),
             &onController<&AppController::localeChanged>},
            {QStringLiteral("start"), QStringLiteral("AccountSession::startChanged"),
             &onSession<&AccountSession::startChanged>},
            {QStringLiteral("onboarded"), QStringLiteral("AccountSession::onboardedChanged"),
             &onSession<&AccountSession::onboardedChanged>},
            {QStringLiteral("demo"), QStringLiteral("AccountSession::demoChanged"),
             &onSession<&AccountSession::demoChanged>},
            {QStringLiteral("session"), QStringLiteral("AccountSession::sessionChanged"),
             &onSession<&AccountSession::sessionChanged>},
            {QStringLiteral("capabilities"), QStringLiteral("AccountSession::capabilitiesChanged"),
             &onSession<&AccountSession::capabilitiesChanged>},
            {QStringLiteral("deletion"), QStringLiteral("AccountSession::deletionChanged"),
             &onSession<&AccountSession::deletionChanged>},
            {QStringLiteral("account"), QStringLiteral("AccountSession::accountChanged"),
             &onSession<&AccountSession::accountChanged>},
            {QStringLiteral("consentSaving"), QStringLiteral("AccountSession::consentSavingChanged"),
             &onSession<&AccountSession::consentSavingChanged>},
            {QStringLiteral("library"), QStringLiteral("DocumentLibrary::changed"),
             &onLibrary<&DocumentLibrary::changed>},
            {QStringLiteral("counts"), QStringLiteral("DocumentLibrary::countsChanged"),
             &onLibrary<&DocumentLibrary::countsChanged>},
            {QStringLiteral("uploads"), QStringLiteral("Uploads::changed"), &onUploads<&Uploads::changed>},
            {QStringLiteral("filedCard"), QStringLiteral("Uploads::filedCardChanged"),
             &onUploads<&Uploads::filedCardChanged>}};
    return all;
}

CapturedFile letter()
{
    return CapturedFile(QByteArray("%PDF-1.4 letter"), QStringLiteral("letter.pdf"),
                        QStringLiteral("application/pdf"));
}

// What the screens can read of each part.
struct Snapshot
{
    QVariantList start;
    bool onboarded = false;
    bool demo = false;
    std::optional<SessionKey> session;
    QVariantList capabilities;
    std::optional<DeletionResult> deletion;
    // The user and the error of reading the account form one part: a change of either calls for
    // accountChanged.
    std::optional<OvraUser> user;
    std::optional<QString> accountError;
    bool savingConsents = false;
    QList<OvraDocument> documents;
    QStringList library;
    QVariantList counts;
    QVariantList uploads;
    std::optional<FiledCard> filedCard;
    QList<Deadline> deadlines;
    QString locale;

    explicit Snapshot(const AppController &app)
        : onboarded(app.session().onboarded()), demo(app.session().isDemo()),
          session(app.session().activeSession()), deletion(app.session().lastDeletion()),
          user(app.session().user()), accountError(app.session().accountError()),
          savingConsents(app.session().savingConsents()),
          documents(app.library().documents()), filedCard(app.uploads().filedCard()),
          deadlines(app.deadlines().allDeadlines()), locale(app.locale())
    {
        // Both flags make up one part. A start that turns busy and back again ends equal to its
        // earlier snapshot, so only the list of fired signals can show that it ran.
        start = {app.session().initialized(), app.session().busy()};
        // Whether deadlines are active follows from these and the session.
        capabilities = {app.session().pagePreviewsEnabled(), app.session().localExplanationProcessing(),
                        app.session().emailVerificationEnabled(), app.session().deadlinesEnabled()};
        // Everything but the documents is flattened into strings, one per position. An unset
        // category or cursor becomes a dash, which keeps it apart from an empty one; a missing
        // load error and an empty one compare equal, and the folder counts by its id alone.
        library << QString::number(app.library().loading()) << app.library().loadError().value_or(QString())
                << app.library().query() << app.library().category().value_or(QStringLiteral("-"))
                << (app.library().folder() ? app.library().folder()->id : QString())
                << app.library().nextCursor().value_or(QStringLiteral("-"))
                << QString::number(app.library().searchIncomplete());
        counts = {int(app.library().countStatus())};
        // The sample workspace counts its documents: that follows the library.
        if (!app.session().isDemo())
            for (auto it = app.library().categoryCounts().cbegin();
                 it != app.library().categoryCounts().cend(); ++it)
                counts << it.key() << it.value();
        // Only the ids go into the list: a document that starts or stops being read changes it,
        // while another field of the same document doesn't. The queue's waiting state and the
        // reading count of the filed cards close the list.
        for (const OvraDocument &document : app.uploads().queue().reading())
            uploads << document.id;
        for (const LocalDraft &draft : app.uploads().drafts())
            uploads << draft.id;
        uploads << app.uploads().queue().waitingForSlots() << app.uploads().filedCards().readingCount();
    }

    // The signals of the parts in which this snapshot differs from an earlier one.
    QStringList changedSince(const Snapshot &before) const
    {
        // One comparison per part, in the order of partSignals(). The loop below pairs them by
        // index, so an entry moved here would blame the wrong signal, and one left out would make
        // the loop read past the array.
        const bool differs[] = {deadlines != before.deadlines,
                                locale != before.locale,
                                start != before.start,
                                onboarded != before.onboarded,
                                demo != before.demo,
                                session != before.session,
                                capabilities != before.capabilities,
                                deletion != before.deletion,
                                user != before.user || accountError != before.accountError,
                                savingConsents != before.savingConsents,
                                documents != before.documents || library != before.library,
                                counts != before.counts,
                                uploads != before.uploads,
                                filedCard != before.filedCard};
        QStringList parts;
        for (qsizetype i = 0; i < partSignals().size(); ++i)
            if (differs[i])
                parts << partSignals()[i].name;
        return parts;
    }
};

// Listens to the controller while an operation runs: the state of each part as its last signal
// left it. A signal may come in the middle of a change (the deadlines reset while a sign-out
// clears the workspace); what counts is that no part ends the operation other than its last
// signal showed it.
class Listener
{
public:
    // Takes the state before the operation as the baseline of each part, so a part whose signal
    // stays silent is compared with where it began. It has to be built after the preparation, or
    // the changes made there would count as the operation's.
    explicit Listener(AppController &app) : app(app)
    {
        for (const PartSignal &part : partSignals()) {
            // Each part keeps a whole snapshot of its own, though unannounced() looks only at that
            // part in it. With an entry made here for every part, the later at() always finds one.
            announced.emplace(part.name, Snapshot(app));
            connections << part.connect(app, [this, name = part.name] {
                announced.insert_or_assign(name, Snapshot(this->app));
            });
        }
    }
    // The slots capture this while their context is the controller, which outlives the listener in
    // the test; without disconnecting, a later signal would write into a destroyed object.
    ~Listener()
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
    }

    // The parts whose state now differs from what their last signal showed.
    QStringList unannounced() const
    {
        // Suppose the uploads signal fires with a draft present and the draft then goes without a
        // second signal: the stored snapshot has its id, the new one doesn't, and Uploads::changed
        // is listed. A value that changes silently and returns to what was last shown isn't
        // listed.
        const Snapshot now(app);
        QStringList stale;
        for (const PartSignal &part : partSignals())
            if (now.changedSince(announced.at(part.name)).contains(part.name))
                stale << part.name;
        return stale;
    }

private:
    AppController &app;
    std::map<QString, Snapshot> announced;
    QList<QMetaObject::Connection> connections;
};

// How far the controller has come before the operation: fresh hasn't run initialize(), signedOut
// has run it without a user, and the two sample states enter the sample workspace on top of a
// signed-out or signed-in start.
enum class Start { fresh, signedOut, signedIn, signedInWithDocument, inSample, signedOutInSample };

} // namespace

Q_DECLARE_METATYPE(Start)

class TestAppControllerChanges : public QObject
{
    Q_OBJECT

private slots:
    void eachOperationAnnouncesWhatItChanged_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // The parts by name, such as "session account": the signals expected, in declaration order.
        const auto row = [](const char *name, Start start, const char *operation, const char *parts) {
            // The order of the words doesn't matter: "library uploads counts" gives
            // DocumentLibrary::changed, DocumentLibrary::countsChanged, Uploads::changed, since
            // the loop follows partSignals().
            const QStringList words = QString::fromLatin1(parts).split(u' ', Qt::SkipEmptyParts);
            QStringList expected;
            for (const PartSignal &part : partSignals())
                if (words.contains(part.part))
                    expected << part.name;
            // A misspelt part finds no signal and a repeated one finds a single signal, so in both
            // cases the sizes differ and a debug build stops here instead of expecting too little.
            Q_ASSERT(expected.size() == words.size());
            QTest::newRow(name) << start << QString::fromLatin1(operation) << expected;
        };
        // What clearing the workspace changes, besides the session.
#define WORKSPACE " library counts uploads filedCard deadlines"
        row("start without a session", Start::fresh, "initialize", "start capabilities locale");
        row("start with a restored session", Start::fresh, "restore",
            "start onboarded session capabilities account locale library uploads counts deadlines");
        row("onboarding completed", Start::signedOut, "onboard", "onboarded");
        // The macro is a string literal with a leading space, which the compiler joins to the
        // words before it: here seven parts, from session to deadlines. Without the space, account
        // and library would run together and match nothing.
        row("sign-in with a code", Start::signedOut, "signIn", "session account" WORKSPACE);
        row("sign-out", Start::signedIn, "signOut", "session account" WORKSPACE);
        row("account deleted, the deletion pending", Start::signedIn, "deleteAccount",
            "deletion session account" WORKSPACE);
        row("entering the sample workspace", Start::signedOut, "enterDemo", "demo" WORKSPACE);
        // The start runs again: it is busy meanwhile, and onboarding counts as done.
        row("leaving the sample workspace, signed out", Start::signedOutInSample, "leaveDemo",
            "start onboarded demo locale" WORKSPACE);
        // Signed in, leaving expects the session to be announced, but neither start, onboarded nor
        // locale as in the signed-out row above.
        row("leaving the sample workspace, signed in", Start::inSample, "leaveDemo", "demo session" WORKSPACE);
#undef WORKSPACE
        row("language", Start::signedIn, "locale", "locale");
        // The account read again is the same: nothing of it to tell.
        row("library reload", Start::signedIn, "reload", "library uploads counts");
        row("account read failure", Start::signedIn, "failedAccount", "library uploads account counts");
        row("library load failure", Start::signedIn, "failedSearch", "library uploads");
        row("category filter", Start::signedIn, "filter", "library uploads");
        row("counts failure", Start::signedIn, "failedCounts", "library uploads counts");
        row("category of a document changed", Start::signedInWithDocument, "recategorise",
            "library filedCard counts");
        row("an upload", Start::signedIn, "upload", "library uploads filedCard counts");
        row("an upload filed", Start::signedIn, "poll", "library uploads filedCard counts");
        row("filed card dismissed", Start::signedIn, "dismissCard", "library uploads filedCard");
        row("deadline remembered", Start::signedInWithDocument, "rememberDeadline", "deadlines");
        row("account refreshed", Start::signedIn, "refreshAccount", "account");
        // The operation only sets the saving flag on the session; no sign-in runs.
        row("a sign-in saving consents", Start::signedOut, "savingConsents", "consentSaving");
        row("document deleted", Start::signedInWithDocument, "deleteDocument",
            "library uploads filedCard deadlines counts");
    }

    void eachOperationAnnouncesWhatItChanged()
    {
        QFETCH(Start, start);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        ControllerFixture f;
        AppController &app = *f.controller;
        // These stay empty unless the start fills them: the operations that use the document are
        // paired with signedInWithDocument, and refreshAccount, which needs the user's id, with
        // signedIn.
        OvraUser user;
        OvraDocument document;
        switch (start) {
        case Start::fresh:
            break;
        case Start::signedOut:
        case Start::signedOutInSample:
            await(app.initialize());
            if (start == Start::signedOutInSample)
                app.enterDemo();
            break;
        case Start::signedIn:
        case Start::signedInWithDocument:
        case Start::inSample:
            user = f.startSignedIn();
            if (start == Start::signedInWithDocument) {
                // The document goes straight into the backend after the sign-in, so the reload is
                // what brings it into the library before listening begins.
                document = f.backend->addDocument(user.id,
                                                  makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
                await(app.reload());
            }
            if (start == Start::inSample)
                app.enterDemo();
            break;
        }
        // For these two operations the document is imported and filed on the backend beforehand.
        // The controller learns the result only by polling, so in the poll row the filed card
        // appears while the listener is attached.
        std::optional<OvraDocument> upload;
        if (operation == QStringLiteral("poll") || operation == QStringLiteral("dismissCard")) {
            upload = await(app.uploads().import(letter()));
            QVERIFY(upload);
            f.backend->fileDocument(upload->id);
        }
        if (operation == QStringLiteral("dismissCard")) {
            // Advances the test clock in steps of half a second and runs the queued work after
            // each, until the card appears. At most 20 steps make 10 seconds of virtual time;
            // after that the check fails the row rather than looping on.
            for (int i = 0; i < 20 && !app.uploads().filedCard(); ++i) {
                f.clock.advance(500ms);
                QCoreApplication::processEvents();
            }
            QVERIFY(app.uploads().filedCard());
        }
        if (operation == QStringLiteral("restore")) {
            // Set up while the controller is still fresh, so that initialize() below finds a
            // session to restore and a document to load.
            user = f.backend->addUser(QStringLiteral("ada@example.org"));
            f.holdRestorableSession(user.id);
            f.backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        }
        if (operation == QStringLiteral("signIn"))
            f.backend->addUser(QStringLiteral("ada@example.org"));
        // Failures are prepared only now, with the start state reached, so that the requests of
        // the set-up don't use them up.
        if (operation == QStringLiteral("failedSearch"))
            f.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("provider_unavailable"), 503);
        if (operation == QStringLiteral("failedCounts"))
            f.backend->next(QStringLiteral("categoryCounts"))
                .fail(QStringLiteral("provider_unavailable"), 503);
        if (operation == QStringLiteral("failedAccount"))
            f.backend->next(QStringLiteral("readAccount")).fail(QStringLiteral("provider_unavailable"), 503);
        if (operation == QStringLiteral("deleteAccount"))
            f.backend->next(QStringLiteral("deleteAccount"))
                .answer(DeletionResult{true, std::optional<QString>(QString(32, u'a'))});
        // Gives the refresh something new to read; an account equal to the one held would announce
        // nothing, and the row expects accountChanged.
        if (operation == QStringLiteral("refreshAccount"))
            f.backend->account(user.id)->user.termsVersion = QStringLiteral("customer-2026-11-27.1");
        // Delivers what the preparation left in the event queue, so that its signals aren't taken
        // for the operation's.
        QCoreApplication::processEvents();

        Listener listener(app);
        StateSignals fired(app);
        if (operation == QStringLiteral("initialize") || operation == QStringLiteral("restore"))
            await(app.initialize());
        else if (operation == QStringLiteral("onboard"))
            await(app.session().completeOnboarding());
        else if (operation == QStringLiteral("signIn"))
            await(app.signInWithCode(QStringLiteral("ada@example.org"), QStringLiteral("123456")));
        else if (operation == QStringLiteral("signOut"))
            await(app.signOut());
        else if (operation == QStringLiteral("enterDemo"))
            app.enterDemo();
        else if (operation == QStringLiteral("leaveDemo"))
            await(app.leaveDemo());
        else if (operation == QStringLiteral("locale"))
            await(app.setLocale(QStringLiteral("tr")));
        else if (operation == QStringLiteral("reload") || operation == QStringLiteral("failedCounts")
                 || operation == QStringLiteral("failedAccount"))
            await(app.reload());
        else if (operation == QStringLiteral("failedSearch"))
            await(app.library().search(QStringLiteral("Miete")));
        else if (operation == QStringLiteral("filter"))
            await(app.library().setFilters(QStringLiteral("finance"), QString()));
        else if (operation == QStringLiteral("recategorise"))
            await(app.update(document, {.category = QStringLiteral("tax")}));
        else if (operation == QStringLiteral("upload"))
            QVERIFY(await(app.uploads().import(letter())));
        else if (operation == QStringLiteral("poll")) {
            for (int i = 0; i < 20 && !app.uploads().filedCard(); ++i) {
                f.clock.advance(500ms);
                QCoreApplication::processEvents();
            }
            QVERIFY(app.uploads().filedCard());
        } else if (operation == QStringLiteral("dismissCard"))
            app.uploads().dismissFiledCard();
        else if (operation == QStringLiteral("rememberDeadline")) {
            DeadlineDraft draft;
            draft.documentId = document.id;
            draft.dueDate = QDate(2026, 12, 30);
            await(app.deadlineRemember().rememberDraft(draft, false));
        } else if (operation == QStringLiteral("refreshAccount"))
            QVERIFY(await(app.session().refreshAccount()));
        else if (operation == QStringLiteral("savingConsents"))
            app.session().setSavingConsents(true);
        else if (operation == QStringLiteral("deleteAccount"))
            await(app.deleteAccount(QStringLiteral("123456")));
        else if (operation == QStringLiteral("deleteDocument"))
            await(app.deleteDocument(document));
        else
            QFAIL("unknown operation");
        // Work the operation started without awaiting it (counts, deadlines) ends too.
        QTest::qWait(0);
        // The virtual clock moves only when told to, so timers due within 10 ms fire here, and the
        // event loop then runs what they queued. Without this, their signals would come after the
        // comparisons.
        f.clock.advance(10ms);
        QCoreApplication::processEvents();

        QCOMPARE(listener.unannounced(), QStringList());
        // A signal that fires without a net change of state is noticed only here, as is the
        // absence of one for a state that changed and changed back. Names and order must both
        // match.
        QCOMPARE(fired.fired(), expected);
        // The signals alone don't prove the failure: this row expects the same ones as the
        // category filter, and the failed counts the same as a plain reload. The error and the
        // status are therefore read as well.
        if (operation == QStringLiteral("failedSearch"))
            QCOMPARE(app.library().loadError(),
                     std::optional<QString>(QStringLiteral("provider_unavailable")));
        if (operation == QStringLiteral("failedCounts"))
            QCOMPARE(app.library().countStatus(), CountStatus::unknown);
        if (operation == QStringLiteral("failedAccount"))
            QCOMPARE(app.session().accountError(), std::optional<QString>(QStringLiteral("provider_unavailable")));
        if (operation == QStringLiteral("deleteAccount"))
            QVERIFY(app.session().lastDeletion() && app.session().lastDeletion()->pending);
    }
};

QTEST_MAIN(TestAppControllerChanges)
#include "tst_app_controller_changes.moc"
