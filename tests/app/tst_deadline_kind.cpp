/*
 * Checks that the listed deadline kinds and their string keys convert into each other, and that
 * strings outside the exact key set give no kind.
 */
#include "models/deadline_kind.h"

#include <QTest>

class TestDeadlineKind : public QObject
{
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::newRow("payment") << "payment" << int(DeadlineKind::payment);
        QTest::newRow("objection") << "objection" << int(DeadlineKind::objection);
        // The key differs from the enumerator's spelling here, so it can't be derived from the C++
        // name.
        QTest::newRow("submit") << "submit_documents" << int(DeadlineKind::submitDocuments);
        QTest::newRow("appointment") << "appointment" << int(DeadlineKind::appointment);
        QTest::newRow("reply") << "reply" << int(DeadlineKind::reply);
        QTest::newRow("other") << "other" << int(DeadlineKind::other);
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(int, kind);
        QCOMPARE(deadlineKindKey(DeadlineKind(kind)), key);
        QCOMPARE(deadlineKindFromKey(key), std::optional<DeadlineKind>(DeadlineKind(kind)));
    }
    void unknownKeys()
    {
        // Matching is exact and case-sensitive, and an empty string gives nullopt instead of
        // falling back to other.
        QCOMPARE(deadlineKindFromKey("submitDocuments"), std::nullopt);
        QCOMPARE(deadlineKindFromKey("Payment"), std::nullopt);
        QCOMPARE(deadlineKindFromKey(""), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDeadlineKind)
#include "tst_deadline_kind.moc"
