/*
 * Checks the values that a backend hands to its callers: the two sides of a duplicate pair, the
 * mark on an incomplete search page, and failures. The tests build their values in memory and
 * share no state, so they need no server and can run in any order. The mark gets the closest look,
 * since it belongs to one list object: a move carries it along and a copy drops it.
 */
#include "models/errors.h"
#include "services/backend/api_failure.h"
#include "services/backend/backend_results.h"

#include <QTest>

namespace {

// The two sides differ in id, name and day, so a mix-up of the sides shows in the id alone.
DuplicatePair pair()
{
    return {{QStringLiteral("new"), QStringLiteral("Brief (2)"), Instant::fromUtc(QDate(2026, 12, 2))},
            {QStringLiteral("old"), QStringLiteral("Brief"), Instant::fromUtc(QDate(2026, 12, 1))}};
}

DocumentList twoDocuments()
{
    OvraDocument a;
    a.id = QStringLiteral("a");
    OvraDocument b;
    b.id = QStringLiteral("b");
    return {a, b};
}

} // namespace

class TestBackendResults : public QObject
{
    Q_OBJECT
private slots:
    void otherSide_data()
    {
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("otherId");
        QTest::newRow("shown duplicate") << "new"
                                         << "old";
        QTest::newRow("shown original") << "old"
                                        << "new";
    }
    void otherSide()
    {
        QFETCH(QString, shownId);
        QFETCH(QString, otherId);
        QCOMPARE(pair().other(shownId).id, otherId);
        QVERIFY(pair().contains(shownId));
    }

    void foreignIdIsRefused()
    {
        QVERIFY(!pair().contains(QStringLiteral("third")));
        // The null id takes the same way as an unknown one: it names neither side, so it is
        // refused instead of matching by accident.
        for (const QString &id : {QStringLiteral("third"), QString()}) {
            try {
                pair().other(id);
                QFAIL("no error");
            } catch (const ArgumentError &e) {
                // The error carries the parameter's name apart from the message, so both are
                // compared.
                QCOMPARE(e.name(), QStringLiteral("shownId"));
                QCOMPARE(e.message(), QStringLiteral("gehört nicht zum Paar"));
            }
        }
    }

    void incompleteSearchMark()
    {
        DocumentList plain = twoDocuments();
        QVERIFY(!isIncompleteSearchPage(plain));

        DocumentList marked = twoDocuments();
        markIncompleteSearchPage(marked);
        QVERIFY(isIncompleteSearchPage(marked));

        // A copy of the list is another list: unmarked, whichever way it is made.
        const DocumentList copied(marked);
        QVERIFY(!isIncompleteSearchPage(copied));
        // The target has a mark of its own before the assignment. The check below thus shows that
        // assigning clears an old mark, as well as not bringing over the one of the source.
        DocumentList assigned = twoDocuments();
        markIncompleteSearchPage(assigned);
        assigned = marked;
        QVERIFY(!isIncompleteSearchPage(assigned));
        QCOMPARE(assigned.size(), 2);
        QVERIFY(isIncompleteSearchPage(marked));

        // The page a backend hands back keeps the mark on its way to the caller.
        DocumentPage page{std::move(marked), std::nullopt};
        QVERIFY(isIncompleteSearchPage(page.documents));
        // Moving the page moves its list, and the mark with it. The next page is made from a const
        // one, which can only be copied, so its list holds the two documents without the mark.
        const DocumentPage received = std::move(page);
        QVERIFY(isIncompleteSearchPage(received.documents));
        const DocumentPage copiedPage = received;
        QVERIFY(!isIncompleteSearchPage(copiedPage.documents));
        QCOMPARE(copiedPage.documents.size(), 2);
    }

    void failures()
    {
        QCOMPARE(ApiFailure::unauthorized(), ApiFailure(QStringLiteral("unauthorized"), 401));
        // A status of 0 replaces the default of 401 that the line above shows.
        QCOMPARE(ApiFailure::unauthorized(0).status(), 0);
        QVERIFY(ApiFailure::connectionError() == ApiFailure(QStringLiteral("connection_error"), 0));
        QVERIFY(!(ApiFailure::genericError() == ApiFailure::genericError(400)));
        try {
            // Caught as std::exception below, so a handler that knows nothing of ApiFailure still
            // gets the code and the status from what().
            throw ApiFailure(QStringLiteral("folder_limit"), 409);
        } catch (const std::exception &e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("ApiFailure(folder_limit, 409)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendResults)
#include "tst_backend_results.moc"
