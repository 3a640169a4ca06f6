// What the notifications of the application state say they changed, over the fake backend: every
// part whose state an operation changed must be named by a notification after the change, so
// that a screen listening to that part never misses an update.
#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/uploads/upload_queue.h"

using namespace std::chrono_literals;
using stand_in::await;
using Change = AppController::Change;
using Changes = AppController::Changes;

namespace {

CapturedFile letter()
{
    return CapturedFile(QByteArray("%PDF-1.4 letter"), QStringLiteral("letter.pdf"),
                        QStringLiteral("application/pdf"));
}

// What the screens can read of each part.
struct Snapshot
{
    QVariantList session;
    std::optional<OvraUser> user;
    std::optional<QString> accountError;
    QList<OvraDocument> documents;
    QStringList library;
    QVariantList counts;
    QVariantList uploads;
    std::optional<FiledCard> filedCard;
    QList<Deadline> deadlines;
    QString locale;

    explicit Snapshot(const AppController &app)
        : user(app.user()), accountError(app.accountError()), documents(app.documents()),
          filedCard(app.filedCard()), deadlines(app.deadlines().allDeadlines()), locale(app.locale())
    {
        session = {app.initialized(),
                   app.onboarded(),
                   app.isDemo(),
                   app.busy(),
                   app.pagePreviewsEnabled(),
                   app.localExplanationProcessing(),
                   app.emailVerificationEnabled(),
                   app.deadlinesActive(),
                   app.lastDeletion().has_value()};
        for (const LocalDraft &draft : app.drafts())
            library << draft.id;
        library << QString::number(app.loading()) << app.loadError().value_or(QString()) << app.query()
                << app.category().value_or(QStringLiteral("-"))
                << (app.folder() ? app.folder()->id : QString())
                << app.nextCursor().value_or(QStringLiteral("-")) << QString::number(app.searchIncomplete());
        counts = {int(app.countStatus())};
        // The sample workspace counts its documents: that follows the library.
        if (!app.isDemo())
            for (auto it = app.categoryCounts().cbegin(); it != app.categoryCounts().cend(); ++it)
                counts << it.key() << it.value();
        for (const OvraDocument &document : app.uploadQueue().reading())
            uploads << document.id;
        uploads << app.uploadQueue().waitingForSlots() << app.filedCards().readingCount();
    }

    // The parts in which this snapshot differs from an earlier one.
    Changes changedSince(const Snapshot &before) const
    {
        Changes parts;
        parts.setFlag(Change::session, session != before.session);
        parts.setFlag(Change::account, user != before.user || accountError != before.accountError);
        parts.setFlag(Change::library, documents != before.documents || library != before.library);
        parts.setFlag(Change::counts, counts != before.counts);
        parts.setFlag(Change::uploads, uploads != before.uploads);
        parts.setFlag(Change::filedCards, filedCard != before.filedCard);
        parts.setFlag(Change::deadlines, deadlines != before.deadlines);
        parts.setFlag(Change::locale, locale != before.locale);
        return parts;
    }
};

QString names(Changes parts)
{
    static const QList<std::pair<Change, const char *>> all{{Change::session, "session"},
                                                            {Change::account, "account"},
                                                            {Change::library, "library"},
                                                            {Change::counts, "counts"},
                                                            {Change::uploads, "uploads"},
                                                            {Change::filedCards, "filedCards"},
                                                            {Change::deadlines, "deadlines"},
                                                            {Change::locale, "locale"}};
    if (parts == Changes(Change::all))
        return QStringLiteral("all");
    QStringList named;
    for (const auto &[part, name] : all)
        if (parts.testFlag(part))
            named << QString::fromLatin1(name);
    return named.join(u'|');
}

// Listens to the controller while an operation runs: what its notifications said together, and
// the state of each part as the last notification naming it left it. A notification may come in
// the middle of a change (the deadlines reset while a sign-out clears the workspace); what
// counts is that no part ends the operation other than its last notification showed it.
class Listener
{
public:
    explicit Listener(AppController &app) : app(app)
    {
        for (const Change part : parts())
            announced.emplace(part, Snapshot(app));
        connection =
            QObject::connect(&app, &AppController::changedParts, &app, [this](Changes what) { heard(what); });
        plain = QObject::connect(&app, &AppController::changed, &app, [this] { ++plainCount; });
    }
    ~Listener()
    {
        QObject::disconnect(connection);
        QObject::disconnect(plain);
    }

    static QList<Change> parts()
    {
        return {Change::session,    Change::account,   Change::library, Change::counts, Change::uploads,
                Change::filedCards, Change::deadlines, Change::locale};
    }

    // The parts whose state now differs from what their last notification showed.
    Changes unannounced() const
    {
        const Snapshot now(app);
        Changes stale;
        for (const auto &[part, snapshot] : announced)
            stale.setFlag(part, now.changedSince(snapshot).testFlag(part));
        return stale;
    }

    Changes said;
    QStringList unspecific;
    int count = 0;
    int plainCount = 0;

private:
    void heard(Changes what)
    {
        ++count;
        said |= what;
        if (what == Changes(Change::all))
            unspecific << QString::number(count);
        const Snapshot now(app);
        for (auto &[part, snapshot] : announced)
            if (what.testFlag(part))
                snapshot = now;
    }

    AppController &app;
    std::map<Change, Snapshot> announced;
    QMetaObject::Connection connection;
    QMetaObject::Connection plain;
};

enum class Start { fresh, signedOut, signedIn, signedInWithDocument, inSample, signedOutInSample };

} // namespace

Q_DECLARE_METATYPE(Start)

class TestAppControllerChanges : public QObject
{
    Q_OBJECT

private slots:
    void eachOperationNamesWhatItChanged_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<unsigned>("expected");
        const Changes cleared = Change::session | Change::account | Change::library | Change::counts
                                | Change::uploads | Change::filedCards | Change::deadlines;
        const auto row = [](const char *name, Start start, const char *operation, Changes expected) {
            QTest::newRow(name) << start << QString::fromLatin1(operation) << unsigned(expected.toInt());
        };
        row("start without a session", Start::fresh, "initialize",
            Change::session | Change::locale | Change::account);
        row("start with a restored session", Start::fresh, "restore",
            Change::session | Change::locale | Change::account | Change::library | Change::uploads
                | Change::counts | Change::deadlines);
        row("onboarding completed", Start::signedOut, "onboard", Change::session);
        row("sign-in with a code", Start::signedOut, "signIn", cleared);
        row("sign-out", Start::signedIn, "signOut", cleared);
        row("entering the sample workspace", Start::signedOut, "enterDemo", cleared);
        row("leaving the sample workspace, signed out", Start::signedOutInSample, "leaveDemo",
            cleared | Change::locale);
        row("leaving the sample workspace, signed in", Start::inSample, "leaveDemo", cleared);
        row("language", Start::signedIn, "locale", Change::locale);
        row("library reload", Start::signedIn, "reload",
            Change::library | Change::uploads | Change::account | Change::counts);
        row("library load failure", Start::signedIn, "failedSearch", Change::library | Change::uploads);
        row("category filter", Start::signedIn, "filter", Change::library | Change::uploads);
        row("counts failure", Start::signedIn, "failedCounts",
            Change::library | Change::uploads | Change::account | Change::counts);
        row("category of a document changed", Start::signedInWithDocument, "recategorise",
            Change::library | Change::filedCards | Change::counts);
        row("an upload", Start::signedIn, "upload",
            Change::library | Change::uploads | Change::filedCards | Change::account | Change::counts);
        row("an upload filed", Start::signedIn, "poll",
            Change::library | Change::uploads | Change::filedCards | Change::counts);
        row("filed card dismissed", Start::signedIn, "dismissCard",
            Change::library | Change::uploads | Change::filedCards);
        row("deadline remembered", Start::signedInWithDocument, "rememberDeadline", Change::deadlines);
        row("account refreshed", Start::signedIn, "refreshAccount", Change::account);
        row("document deleted", Start::signedInWithDocument, "deleteDocument",
            Change::library | Change::uploads | Change::filedCards | Change::deadlines | Change::counts);
    }

    void eachOperationNamesWhatItChanged()
    {
        QFETCH(Start, start);
        QFETCH(QString, operation);
        QFETCH(unsigned, expected);
        ControllerFixture f;
        AppController &app = *f.controller;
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
                document = f.backend->addDocument(user.id,
                                                  makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
                await(app.reload());
            }
            if (start == Start::inSample)
                app.enterDemo();
            break;
        }
        std::optional<OvraDocument> upload;
        if (operation == QStringLiteral("poll") || operation == QStringLiteral("dismissCard")) {
            upload = await(app.import(letter()));
            QVERIFY(upload);
            f.backend->fileDocument(upload->id);
        }
        if (operation == QStringLiteral("dismissCard")) {
            for (int i = 0; i < 20 && !app.filedCard(); ++i) {
                f.clock.advance(500ms);
                QCoreApplication::processEvents();
            }
            QVERIFY(app.filedCard());
        }
        if (operation == QStringLiteral("restore")) {
            user = f.backend->addUser(QStringLiteral("ada@example.org"));
            f.holdRestorableSession(user.id);
            f.backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        }
        if (operation == QStringLiteral("signIn"))
            f.backend->addUser(QStringLiteral("ada@example.org"));
        if (operation == QStringLiteral("failedSearch"))
            f.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("provider_unavailable"), 503);
        if (operation == QStringLiteral("failedCounts"))
            f.backend->next(QStringLiteral("categoryCounts"))
                .fail(QStringLiteral("provider_unavailable"), 503);
        if (operation == QStringLiteral("refreshAccount"))
            f.backend->account(user.id)->user.termsVersion = QStringLiteral("customer-2026-11-27.1");
        QCoreApplication::processEvents();

        Listener listener(app);
        if (operation == QStringLiteral("initialize") || operation == QStringLiteral("restore"))
            await(app.initialize());
        else if (operation == QStringLiteral("onboard"))
            await(app.completeOnboarding());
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
        else if (operation == QStringLiteral("reload") || operation == QStringLiteral("failedCounts"))
            await(app.reload());
        else if (operation == QStringLiteral("failedSearch"))
            await(app.search(QStringLiteral("Miete")));
        else if (operation == QStringLiteral("filter"))
            await(app.setLibraryFilters(QStringLiteral("finance"), QString()));
        else if (operation == QStringLiteral("recategorise"))
            await(app.update(document, {.category = QStringLiteral("tax")}));
        else if (operation == QStringLiteral("upload"))
            QVERIFY(await(app.import(letter())));
        else if (operation == QStringLiteral("poll")) {
            for (int i = 0; i < 20 && !app.filedCard(); ++i) {
                f.clock.advance(500ms);
                QCoreApplication::processEvents();
            }
            QVERIFY(app.filedCard());
        } else if (operation == QStringLiteral("dismissCard"))
            app.dismissFiledCard();
        else if (operation == QStringLiteral("rememberDeadline")) {
            DeadlineDraft draft;
            draft.documentId = document.id;
            draft.dueDate = QDate(2026, 12, 30);
            await(app.deadlineRemember().rememberDraft(draft, false));
        } else if (operation == QStringLiteral("refreshAccount"))
            QVERIFY(await(app.refreshAccount()));
        else if (operation == QStringLiteral("deleteDocument"))
            await(app.deleteDocument(document));
        else
            QFAIL("unknown operation");
        // Work the operation started without awaiting it (counts, deadlines) ends too.
        QTest::qWait(0);
        f.clock.advance(10ms);
        QCoreApplication::processEvents();

        QVERIFY(listener.count > 0);
        QCOMPARE(listener.plainCount, listener.count);
        QCOMPARE(names(listener.unannounced()), QString());
        QVERIFY2(listener.unspecific.isEmpty(),
                 qPrintable(QStringLiteral("notifications saying all: ") + listener.unspecific.join(u',')));
        QCOMPARE(names(listener.said), names(Changes::fromInt(expected)));
        if (operation == QStringLiteral("failedSearch"))
            QCOMPARE(app.loadError(), std::optional<QString>(QStringLiteral("provider_unavailable")));
        if (operation == QStringLiteral("failedCounts"))
            QCOMPARE(app.countStatus(), CountStatus::unknown);
    }
};

QTEST_MAIN(TestAppControllerChanges)
#include "tst_app_controller_changes.moc"
