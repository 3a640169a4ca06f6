// The block of rows rebuilt on a new signature, and the view that renders on language changes.
#include "ui/kit/localization_scope.h"
#include "ui/kit/localized_view.h"
#include "ui/kit/rows_block.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

class CountingView final : public LocalizedView
{
public:
    using LocalizedView::LocalizedView;
    int renders = 0;

protected:
    void render() override { ++renders; }
};

} // namespace

class TestKitRowsBlock : public QObject
{
    Q_OBJECT

private slots:
    void rowsAreReplacedOnlyForANewSignature()
    {
        QWidget block;
        auto *column = new QVBoxLayout(&block);
        auto *rows = new QVBoxLayout;
        column->addLayout(rows);
        RowsBlock shown;
        shown.attach(&block, rows);
        block.show();

        QVERIFY(shown.replace({"a"}));
        QPointer<QLabel> first = new QLabel("a", &block);
        rows->addWidget(first);
        // A nested row layout goes with the rows.
        auto *pair = new QHBoxLayout;
        QPointer<QLabel> nested = new QLabel("a2", &block);
        pair->addWidget(nested);
        rows->addLayout(pair);

        QVERIFY(!shown.replace({"a"}));
        QCOMPARE(rows->count(), 2);

        QVERIFY(shown.replace({"b"}));
        QCOMPARE(rows->count(), 0);
        // Gone from sight at once, deleted with the next turn of the event loop.
        QVERIFY(first && !first->isVisible());
        QVERIFY(nested && !nested->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(!nested);

        // Forgotten (a new language): the same signature builds again.
        QVERIFY(!shown.replace({"b"}));
        shown.forget();
        QVERIFY(shown.replace({"b"}));
        // An empty list is a signature of its own.
        QVERIFY(shown.replace({}));
        QVERIFY(!shown.replace({}));
    }

    void viewRendersOnLanguageAndOptionallyDirection_data()
    {
        QTest::addColumn<bool>("followsDirection");
        QTest::newRow("language only") << false;
        QTest::newRow("language and direction") << true;
    }

    void viewRendersOnLanguageAndOptionallyDirection()
    {
        QFETCH(bool, followsDirection);
        CountingView view(followsDirection);
        // As in the program, the view lies in a scope, whose switch of language it follows.
        LocalizationScope *scope = LocalizationScope::install(&view, QStringLiteral("de"));
        scope->setLocale(QStringLiteral("en"));
        QCOMPARE(view.renders, 1);
        view.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(view.renders, followsDirection ? 2 : 1);
    }
};

QTEST_MAIN(TestKitRowsBlock)
#include "tst_kit_rows_block.moc"
