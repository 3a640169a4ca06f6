/*
 * Checks how polled upload statuses become result cards: which card is on show, which wait behind
 * it, and how many uploads are still being read. The rows hold small scripts of steps, which the
 * test loops split and play against a new tracker, so most new cases need only a row. An upload
 * has to be noted before a poll about it counts, and a poll that finds it finished ends the
 * tracking. One table looks at the state after the last step; another dismisses card after card to
 * reveal the whole order. The pause between polls is checked apart from the tracker.
 */
#include "services/uploads/filed_card.h"

#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

// The title repeats the id on purpose: everyCardComesInTurn recognises a renamed document by a
// title that differs from its id.
OvraDocument document(const QString &id, const QString &status)
{
    OvraDocument doc;
    doc.id = id;
    doc.status = status;
    doc.title = id;
    return doc;
}

// Gives "a:ready" or "a:failed", and an empty string when there is no card. The ending comes from
// the card's own flag, not from the document's status, so ":ready" means no more than not failed.
QString describe(const std::optional<FiledCard> &card)
{
    if (!card)
        return {};
    return card->document.id + (card->failed ? QStringLiteral(":failed") : QStringLiteral(":ready"));
}

} // namespace

class TestFiledCard : public QObject
{
    Q_OBJECT

private slots:
    void tracker_data();
    void tracker();
    void replaceKeepsFlag();
    void everyCardComesInTurn_data();
    void everyCardComesInTurn();
    void pollDelays_data();
    void pollDelays();
};

// Steps: "note:<id>", "poll:<id>:<status>", "dismiss", "forget:<id>", "clear".
void TestFiledCard::tracker_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("lastAnswer"); // what the last poll answered
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("readingCount");

    QTest::newRow("ready upload shows its card") << QStringList{"note:a", "poll:a:ready"} << "a:ready"
                                                 << "a:ready" << 0;
    QTest::newRow("failed upload shows a failed card") << QStringList{"note:a", "poll:a:failed"} << "a:failed"
                                                       << "a:failed" << 0;
    // This status is not final: the poll answers nothing and the upload still counts as being
    // read.
    QTest::newRow("still being read stays tracked") << QStringList{"note:a", "poll:a:processing"} << ""
                                                    << "" << 1;
    QTest::newRow("untracked document makes no card") << QStringList{"poll:a:ready"} << ""
                                                      << "" << 0;
    // A status that is neither ready nor failed can still end the reading, so the count drops to 0
    // although no card appears.
    QTest::newRow("other outcome untracks without a card") << QStringList{"note:a", "poll:a:inbox"} << ""
                                                           << "" << 0;
    // The poll for b answers nothing because its card does not come on show, yet b is no longer
    // tracked. That its card waits behind a is checked in everyCardComesInTurn.
    QTest::newRow("a ready card is not pushed out by a failure")
        << QStringList{"note:a", "note:b", "poll:a:ready", "poll:b:failed"} << ""
        << "a:ready" << 0;
    QTest::newRow("a newer failure replaces a failed card")
        << QStringList{"note:a", "note:b", "poll:a:failed", "poll:b:failed"} << "b:failed"
        << "b:failed" << 0;
    QTest::newRow("a ready upload replaces a failed card")
        << QStringList{"note:a", "note:b", "poll:a:failed", "poll:b:ready"} << "b:ready"
        << "b:ready" << 0;
    QTest::newRow("a second ready replaces the first")
        << QStringList{"note:a", "note:b", "poll:a:ready", "poll:b:ready"} << "b:ready"
        << "b:ready" << 0;
    // The last answer stays "a:ready" because dismissing is no poll. The count of 1 is b, which
    // was noted but not polled.
    QTest::newRow("dismissing keeps the tracked uploads")
        << QStringList{"note:a", "note:b", "poll:a:ready", "dismiss"} << "a:ready"
        << "" << 1;
    QTest::newRow("dismiss, then a second ready shows")
        << QStringList{"note:a", "note:b", "poll:a:ready", "dismiss", "poll:b:ready"} << "b:ready"
        << "b:ready" << 0;
    // The first poll ended the tracking, so a late second reply cannot bring a dismissed card
    // back.
    QTest::newRow("a polled upload is untracked: a second poll makes nothing")
        << QStringList{"note:a", "poll:a:ready", "dismiss", "poll:a:ready"} << ""
        << "" << 0;
    QTest::newRow("forgetting the shown document hides its card")
        << QStringList{"note:a", "poll:a:ready", "forget:a"} << "a:ready"
        << "" << 0;
    QTest::newRow("forgetting another document keeps the card")
        << QStringList{"note:a", "note:b", "poll:a:ready", "forget:b"} << "a:ready"
        << "a:ready" << 0;
    QTest::newRow("forgotten upload makes no card") << QStringList{"note:a", "forget:a", "poll:a:ready"} << ""
                                                    << "" << 0;
    QTest::newRow("clear drops card and uploads")
        << QStringList{"note:a", "note:b", "poll:a:ready", "clear"} << "a:ready"
        << "" << 0;
}

void TestFiledCard::tracker()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, lastAnswer);
    QFETCH(QString, card);
    QFETCH(int, readingCount);

    FiledCardTracker tracker;
    // Only poll steps write this, so after a dismiss, forget or clear it still holds what the last
    // poll gave.
    QString answer;
    for (const QString &step : steps) {
        // "poll:a:ready" gives three parts. They are read by index, so an id must not contain a
        // colon and a step has to carry each part that its kind uses.
        const QStringList parts = step.split(u':');
        if (parts[0] == u"note") {
            tracker.noteUpload(parts[1]);
            QVERIFY(tracker.tracks(parts[1]));
        } else if (parts[0] == u"poll") {
            answer = describe(tracker.onPolled(document(parts[1], parts[2])));
        } else if (parts[0] == u"dismiss") {
            tracker.dismiss();
        } else if (parts[0] == u"forget") {
            tracker.forget(parts[1]);
            QVERIFY(!tracker.tracks(parts[1]));
        } else if (parts[0] == u"clear") {
            tracker.clear();
        } else {
            // A misspelt step ends the test here; otherwise it would be skipped and the row might
            // pass without testing what it says.
            QFAIL(qPrintable(step));
        }
    }
    QCOMPARE(answer, lastAnswer);
    QCOMPARE(describe(tracker.card()), card);
    QCOMPARE(tracker.readingCount(), readingCount);
}

// After the steps, the card on show and each one that dismissing it brings, in turn.
void TestFiledCard::everyCardComesInTurn_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("inTurn");

    // Cards that are pushed out wait like a stack: a gives way to b and b to c, so dismissing
    // brings back b, then a.
    QTest::newRow("a batch of three: the newest first, then the others")
        << QStringList{"note:a", "note:b", "note:c", "poll:a:ready", "poll:b:ready", "poll:c:ready"}
        << QStringList{"c:ready", "b:ready", "a:ready"};
    // Ready goes before newer: b was polled after a, but its failure is shown only when both ready
    // cards are gone.
    QTest::newRow("a failure waits behind the ready cards")
        << QStringList{"note:a", "note:b", "note:c", "poll:a:ready", "poll:b:failed", "poll:c:ready"}
        << QStringList{"c:ready", "a:ready", "b:failed"};
    QTest::newRow("a failed card given way to a ready one comes back")
        << QStringList{"note:a", "note:b", "poll:a:failed", "poll:b:ready"}
        << QStringList{"b:ready", "a:failed"};
    QTest::newRow("a forgotten document's waiting card goes")
        << QStringList{"note:a",       "note:b",       "note:c",  "poll:a:ready",
                       "poll:b:ready", "poll:c:ready", "forget:b"}
        << QStringList{"c:ready", "a:ready"};
    // Forgetting acts like dismissing when the document is the one on show: the waiting card moves
    // up, so the place is empty only if none waits.
    QTest::newRow("forgetting the card on show brings the next")
        << QStringList{"note:a", "note:b", "poll:a:ready", "poll:b:ready", "forget:b"}
        << QStringList{"a:ready"};
    // The ending ":renamed" is added by the loop below from the card's title. It shows that the
    // replacement reached a card that was still waiting.
    QTest::newRow("a renamed waiting document keeps its card")
        << QStringList{"note:a", "note:b", "poll:a:ready", "poll:b:ready", "rename:a"}
        << QStringList{"b:ready", "a:ready:renamed"};
    QTest::newRow("clear drops the waiting cards")
        << QStringList{"note:a", "note:b", "poll:a:ready", "poll:b:ready", "clear"} << QStringList{};
}

void TestFiledCard::everyCardComesInTurn()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, inTurn);

    FiledCardTracker tracker;
    for (const QString &step : steps) {
        const QStringList parts = step.split(u':');
        if (parts[0] == u"note") {
            tracker.noteUpload(parts[1]);
        } else if (parts[0] == u"poll") {
            tracker.onPolled(document(parts[1], parts[2]));
        } else if (parts[0] == u"forget") {
            tracker.forget(parts[1]);
        } else if (parts[0] == u"rename") {
            OvraDocument renamed = document(parts[1], QStringLiteral("ready"));
            renamed.title = QStringLiteral("renamed");
            tracker.replace(renamed);
        } else if (parts[0] == u"clear") {
            tracker.clear();
        } else {
            QFAIL(qPrintable(step));
        }
    }
    QStringList seen;
    // The guard ends the loop if dismissing should fail to move on; ten is above the longest row,
    // which has three cards.
    for (int guard = 0; tracker.card() && guard < 10; ++guard) {
        QString shown = describe(tracker.card());
        if (tracker.card()->document.title != tracker.card()->document.id)
            shown += u':' + tracker.card()->document.title;
        seen << shown;
        // The card on show is already in seen and does not count as waiting. With three cards the
        // count runs 2, 1, 0, so the line above has to come first.
        QCOMPARE(tracker.waitingCount(), int(inTurn.size() - seen.size()));
        tracker.dismiss();
    }
    // The loop also stops when cards run out, so the full list is compared at the end; for the row
    // with "clear" this is the only check made.
    QCOMPARE(seen, inTurn);
}

void TestFiledCard::replaceKeepsFlag()
{
    FiledCardTracker tracker;
    tracker.noteUpload("a");
    tracker.onPolled(document("a", "failed"));

    OvraDocument other = document("b", "ready");
    // The card on show belongs to a, so a document with another id must neither take its place nor
    // change it.
    tracker.replace(other);
    QCOMPARE(tracker.card()->document.id, QString("a"));

    OvraDocument renamed = document("a", "failed");
    renamed.title = "Renamed";
    renamed.duplicateKept = true;
    tracker.replace(renamed);
    QVERIFY(tracker.card()->failed);
    // The whole document is compared, so the new title and the duplicateKept mark must both have
    // arrived, not just the id.
    QCOMPARE(tracker.card()->document, renamed);
}

void TestFiledCard::pollDelays_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("seconds");
    // Attempts count from zero: the first wait is 2 seconds, attempt 6 reaches 30, and it stays
    // there. The loop below runs to 8, the length of this array, so the two change together.
    const int expected[] = {2, 3, 5, 8, 13, 20, 30, 30};
    for (int n = 0; n < 8; ++n)
        QTest::addRow("%d", n) << n << expected[n];
    // An attempt number far beyond the steps must still give the longest wait.
    QTest::newRow("far on") << 500 << 30;
}

void TestFiledCard::pollDelays()
{
    QFETCH(int, attempt);
    QFETCH(int, seconds);
    // QCOMPARE wants the same type on both sides, so the seconds are converted: 13 becomes 13000
    // milliseconds.
    QCOMPARE(statusPollDelay(attempt), std::chrono::milliseconds(std::chrono::seconds(seconds)));
}

QTEST_GUILESS_MAIN(TestFiledCard)
#include "tst_uploads_filed_card.moc"
