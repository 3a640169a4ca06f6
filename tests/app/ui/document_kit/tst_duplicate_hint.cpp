// The duplicate hint's motions, its progress indicator, what assistive technology is told and
// its buttons in a narrow place.
#include "app/ui/workspace/screen_fixture.h"
#include "support/duplicate_pair.h"

#include "platform/async/shared_operation.h"
#include "services/backend/api_failure.h"
#include "support/animation_time.h"
#include "support/announcements.h"
#include "ui/kit/live_region.h"
#include "ui/kit/cross_fade.h"
#include "ui/kit/grow_fade.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/document_kit/duplicate_hint.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// Two times run side by side in these tests: AnimationTime moves the fades and f.app.clock moves
// the stay of the kept line. Advancing one leaves the other where it was, so a step on the wrong
// one changes nothing that the next check looks at.
class TestDuplicateHint : public QObject
{
    Q_OBJECT
public:
    explicit TestDuplicateHint(QString lang) : language(std::move(lang)) {}

private slots:
    // Grows in over 180 ms; kept inline, the box cross-fades to the kept line, which is
    // announced, stays 4 s on the clock and then collapses over 180 ms.
    void growsCrossFadesAndCollapses()
    {
        ScreenFixture f(language);
        AnimationTime time;
        Alerts alerts;
        int done = 0;
        DuplicateHint::Actions actions;
        actions.keep = []() -> QCoro::Task<void> { co_return; };
        actions.remove = []() -> QCoro::Task<bool> { co_return false; };
        auto *hint = new DuplicateHint(QStringLiteral("new"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                       f.screen);
        connect(hint, &DuplicateHint::done, [&done] { ++done; });
        hint->resize(600, 200);
        hint->show();
        kit::GrowFade *fade = hint->fade();
        QVERIFY(fade->running());
        QCOMPARE(fade->duration(), DuplicateHint::motionMs);
        // 90 ms is half of the 180 ms motion. The check asks only for a value strictly between the
        // ends, so it does not depend on the easing curve.
        time.advance(90);
        QVERIFY2(fade->value() > 0.0 && fade->value() < 1.0, qPrintable(QString::number(fade->value())));
        // 90 + 100 = 190 ms, ten past the end, so the value must now be exactly 1.
        time.advance(100);
        QCOMPARE(fade->value(), 1.0);

        QTest::mouseClick(hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep")), Qt::LeftButton);
        // Keep is a coroutine, so the click only starts it; the result is polled for instead of
        // being read straight after the click.
        QTRY_VERIFY(hint->kept());
        // done comes with the keeping itself, while the cross-fade still runs and long before the
        // hint has collapsed.
        QCOMPARE(done, 1);
        QCOMPARE(hint->bodies()->shownChild()->objectName(), QStringLiteral("duplicate-kept"));
        QVERIFY(hint->bodies()->running());
        QVERIFY(alerts.told().contains(QStringLiteral("duplicate-kept")));
        time.advance(DuplicateHint::motionMs + 10);
        QVERIFY(!hint->bodies()->running());

        // The stay is checked from both sides: after 3999 ms nothing moves yet, and one more
        // millisecond starts the collapse.
        f.app.clock.advance(std::chrono::milliseconds(3999));
        QVERIFY(!fade->running());
        f.app.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(fade->running());
        QCOMPARE(fade->duration(), DuplicateHint::motionMs);
        // ended() turns true only when the collapse is over, not when it starts; the hint is then
        // hidden as well.
        QVERIFY(!hint->ended());
        time.advance(90);
        QVERIFY(fade->value() > 0.0 && fade->value() < 1.0);
        time.advance(100);
        QVERIFY(hint->ended());
        QVERIFY(!hint->isVisible());
        // The hint hides but is still there for the test to delete. That happens before the
        // fixture, whose clock and screen it was given, goes out of scope.
        delete hint;
    }

    // While Keep runs its button shows a turning ring before the label; a failure is shown and
    // announced.
    void progressAndAnnouncedError()
    {
        ScreenFixture f(language);
        Alerts alerts;
        // Holds the keep action open, so the busy state lasts until the test has looked at it.
        // Without it the ring could be gone before the first check.
        OneShotLatch gate;
        bool fail = true;
        DuplicateHint::Actions actions;
        actions.keep = [&gate, &fail]() -> QCoro::Task<void> {
            // The coroutine waits on a copy kept in its own frame; opening gate further down
            // releases it, because copies of the latch share one state.
            OneShotLatch waiting = gate;
            co_await waiting;
            if (fail)
                throw ApiFailure(QStringLiteral("rate_limited"), 429);
        };
        actions.remove = []() -> QCoro::Task<bool> { co_return false; };
        auto *hint = new DuplicateHint(QStringLiteral("new"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::detail, DuplicateKeptStyle::snackBar, f.app.clock,
                                       f.screen);
        hint->resize(600, 200);
        hint->show();
        QVERIFY(!hint->spinner());
        auto *keep = hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep"));
        QTest::mouseClick(keep, Qt::LeftButton);
        QTRY_VERIFY(hint->spinner());
        ProgressRing *ring = hint->spinner();
        QVERIFY(ring->isVisible());
        // The ring carries the loading text for assistive technology, while the button keeps its
        // own label and is disabled.
        QCOMPARE(ring->accessibleName(), f.texts().loading());
        QCOMPARE(keep->text(), f.texts().duplicateKeep());
        QVERIFY(!keep->isEnabled());
        // The ring stands inside the button, before its label.
        const QRect inButton(keep->mapTo(ring->parentWidget(), QPoint(0, 0)), keep->size());
        // Both rectangles are in the coordinates of the ring's parent, so the check holds whether
        // or not that parent is the button itself.
        QVERIFY(inButton.contains(ring->geometry()));
        const int labelCentre = inButton.center().x();
        // The leading side is the left one, except in Arabic, where the ring must stand right of
        // the centre.
        QCOMPARE(ring->geometry().center().x() < labelCentre, language != u"ar");

        // Lets the waiting keep go on, which then throws; the error text must replace the ring.
        gate.open();
        QTRY_VERIFY(hint->errorText());
        QVERIFY(!hint->spinner());
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("duplicate-error")));
        delete hint;
    }

    // Side by side where they fit, each on a line of its own where they do not.
    void buttonsWrapWhenNarrow()
    {
        ScreenFixture f(language);
        DuplicateHint::Actions actions;
        actions.keep = []() -> QCoro::Task<void> { co_return; };
        actions.remove = []() -> QCoro::Task<bool> { co_return false; };
        auto *hint = new DuplicateHint(QStringLiteral("new"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                       f.screen);
        hint->show();
        auto *keep = hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep"));
        auto *remove = hint->findChild<QPushButton *>(QStringLiteral("duplicate-delete"));
        // heightForWidth() gives -1 for a widget whose height does not depend on its width; 300
        // then serves as the height.
        hint->resize(700, hint->heightForWidth(700) > 0 ? hint->heightForWidth(700) : 300);
        QTRY_COMPARE(keep->y(), remove->y());
        // Room for one and a half buttons. With widths of 120 and 100 this is 120 + 50 plus the
        // spacing, short of the 220 that both need side by side.
        const int narrow = keep->sizeHint().width() + remove->sizeHint().width() / 2 + 2 * OvraSpace::l + 2;
        hint->resize(narrow, 400);
        // The new size reaches the buttons through the layout, so the wrapped position is polled
        // for.
        QTRY_VERIFY(remove->y() >= keep->y() + keep->height());
        QVERIFY(remove->width() <= narrow);
        // Both start at the leading edge.
        const int keepStart = language == u"ar" ? keep->x() + keep->width() : keep->x();
        // In Arabic the starting edge is x + width. Comparing x alone would fail there for buttons
        // of different widths.
        const int removeStart = language == u"ar" ? remove->x() + remove->width() : remove->x();
        QCOMPARE(keepStart, removeStart);
        delete hint;
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestDuplicateHint(language); });
}

#include "tst_duplicate_hint.moc"
