// The focus ring in the real window, measured in its pixels: every kind of control the keyboard
// reaches wears a ring with at least 3:1 against the ground around it and against the control
// itself (a filled button's blue too), on each of its four sides, on the light screens and on
// the navy band alike. A pale tint alone, a light ring on a light ground, a dark one on navy or
// a blue one on the brand's blue fails.
#include "support/contrast.h"
#include "e2e_support.h"
#include "ui/root/ovra_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPointer>
#include <QtTest/QTest>

#include <cmath>

namespace {

using contrast_ratio::contrast;

// How well the ring stands out where the control meets its ground: along the middle of each
// side, across a band from 3 px outside to 6 px inside the control, the strongest contrast of a
// pixel with focus against the same pixel without; and, the ring being one thing a person must
// tell apart from both, the strongest contrast of a pixel of that band with focus against the
// ground without it (3 px outside the control) and against the control's own colour without it
// (9 px inside). Answers the weakest side's share of points where all three reach 3:1, and the
// weakest contrast seen at a point.
struct RingMeasure
{
    double share = 1;
    double weakest = 100;
};

RingMeasure measureRing(const QImage &focused, const QImage &unfocused, const QRect &control)
{
    RingMeasure measure;
    const auto at = [](const QImage &image, QPoint p) {
        return image.rect().contains(p) ? std::optional<QRgb>(image.pixel(p)) : std::nullopt;
    };
    const auto bandAt = [&](QPoint edge, QPoint inward) {
        const std::optional<QRgb> ground = at(unfocused, edge - inward * 3);
        const std::optional<QRgb> own = at(unfocused, edge + inward * 9);
        double changed = 1, overGround = ground ? 1 : 100, overControl = own ? 1 : 100;
        for (int d = -3; d <= 6; ++d) {
            const QPoint p = edge + inward * d;
            if (!focused.rect().contains(p))
                continue;
            const QRgb ring = focused.pixel(p);
            changed = std::max(changed, contrast(ring, unfocused.pixel(p)));
            if (ground && d >= 0)
                overGround = std::max(overGround, contrast(ring, *ground));
            if (own && d >= 0)
                overControl = std::max(overControl, contrast(ring, *own));
        }
        return std::min({changed, overGround, overControl});
    };
    struct Side
    {
        QPoint from, to, inward;
    };
    const QRect r = control;
    const Side sides[] = {{r.topLeft(), r.topRight(), {0, 1}},
                          {r.bottomLeft(), r.bottomRight(), {0, -1}},
                          {r.topLeft(), r.bottomLeft(), {1, 0}},
                          {r.topRight(), r.bottomRight(), {-1, 0}}};
    for (const Side &side : sides) {
        int points = 0;
        int strong = 0;
        // The middle third: corners are round.
        for (double t = 0.35; t <= 0.65; t += 0.05) {
            const QPoint edge = side.from + (side.to - side.from) * t;
            const double c = bandAt(edge, side.inward);
            ++points;
            strong += c >= 3.0 ? 1 : 0;
            measure.weakest = std::min(measure.weakest, c);
        }
        measure.share = std::min(measure.share, double(strong) / points);
    }
    return measure;
}

} // namespace

class TestE2eFocusRing : public QObject, public E2eDriver
{
    Q_OBJECT

    int starts = 0;
    QStringList measured;

    void startProgram(bool onboarded, const QUrl &backend)
    {
        E2eDriver::startProgram(onboarded, QStringLiteral("customer-2026-11-27.1"), backend,
                                QStringLiteral("de"), QStringLiteral("ring-%1").arg(++starts));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The control (or a row of a list) focused by Tab against the window without that focus.
    // Measured until the ring shows or five seconds pass: a screen may still be moving the focus
    // as it settles.
    void checkRing(const QString &name, QWidget *control, QRect area = {})
    {
        QVERIFY2(control && control->isVisible(), qPrintable(name));
        if (area.isNull())
            area = control->rect();
        // The window the control lies in: the program's, or a dialog of its own.
        QWidget *top = control->window();
        const QRect inWindow(control->mapTo(top, area.topLeft()), area.size());
        RingMeasure ring;
        QImage with;
        const auto measure = [&] {
            control->clearFocus();
            top->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            const QImage without = top->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            with = top->grab().toImage();
            const qreal dpr = with.devicePixelRatio();
            const QRect scaled(QPoint(qRound(inWindow.x() * dpr), qRound(inWindow.y() * dpr)),
                               inWindow.size() * dpr);
            ring = measureRing(with, without, scaled);
            return control->hasFocus() && ring.share >= 0.9;
        };
        const bool shown = QTest::qWaitFor(measure, 5000);
        measured << QStringLiteral("%1: %2% of each side at 3:1, weakest %3:1")
                        .arg(name)
                        .arg(qRound(ring.share * 100))
                        .arg(ring.weakest, 0, 'f', 1);
        if (!shown) {
            with.save(
                QDir::current().filePath(QStringLiteral("e2e-focus-ring-%1.png").arg(control->objectName())));
            QFAIL(qPrintable(measured.last()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        startServer(100);
    }

    void cleanup()
    {
        for (const QString &line : std::as_const(measured))
            qInfo("%s", qPrintable(line));
        measured.clear();
        if (QTest::currentTestFailed())
            reportFailure("focus-ring");
    }

    void cleanupTestCase() { stopServer(); }

    // Signed in: the account screen's avatar, its rows and its AI switch row (the account rows
    // are the tinted buttons the sheets' choice rows are too). First: a later start in this
    // process does not get through the sign-in.
    void theAccountScreen()
    {
        startProgram(true, serverUrl);
        signIn(QStringLiteral("ring@example.org"));
        QVERIFY(click(QStringLiteral("nav-account")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-screen")), 10000);
        for (const char *id : {"account-avatar", "account-export", "account-ai-off"})
            checkRing(QString::fromLatin1(id), find(QString::fromLatin1(id)));
        // A filled button: the ring stands out on the brand's blue as on the dialog's white.
        QWidget *aiRow = find(QStringLiteral("account-ai-off"));
        QTest::mouseClick(aiRow, Qt::LeftButton, {}, aiRow->rect().center());
        QPointer<QWidget> turnOn;
        QTRY_VERIFY_WITH_TIMEOUT((turnOn = find(QStringLiteral("ai-consent-turn-on"))) && turnOn->isVisible(),
                                 10000);
        checkRing(QStringLiteral("\"Einverstanden\" (ai-consent-turn-on)"), turnOn);
        QTest::keyClick(turnOn, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("ai-consent-turn-on")), 10000);
        // The maker's signature at the screen's end takes the focus, and shows it.
        QWidget *signature = find(QStringLiteral("forged-by"));
        QVERIFY(signature);
        for (QWidget *w = signature->parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(signature, 0, 24);
                break;
            }
        checkRing(QStringLiteral("forged-by"), signature);
    }

    // The main screen of the sample workspace: the navy band's account button, the tabs, the
    // add button, the selected "All" tile, another tile and a row of the list.
    void theMainScreen()
    {
        // The process keeps its first client to the service: every start talks to the server.
        startProgram(false, serverUrl);
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("onboarding-demo")), 15000);
        find<QAbstractButton>(QStringLiteral("onboarding-demo"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
        QListView *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = find<QListView>(QStringLiteral("document-list")))
                                     && list->model()->rowCount() > 0,
                                 10000);
        // No key pressed yet: the screen handed its first action the focus, and nothing shows a
        // ring (the window looks the same with the focus taken away).
        QTest::qWait(200);
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        const QImage opened = window->grab().toImage();
        first->clearFocus();
        QCoreApplication::processEvents();
        const QImage none = window->grab().toImage();
        QVERIFY2(opened == none, qPrintable(QStringLiteral("a ring on %1 before any key").arg(first->objectName())));
        first->setFocus(Qt::OtherFocusReason);
        for (const char *id : {"nav-account", "nav-documents", "add-document", "area-all"})
            checkRing(QString::fromLatin1(id), find(QString::fromLatin1(id)));
        list->setCurrentIndex(list->model()->index(0, 0));
        checkRing(QStringLiteral("a row of the list"), list, list->visualRect(list->currentIndex()));
    }

    // The check box of the sign-up's consent step.
    void theConsentStep()
    {
        startProgram(true, serverUrl);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QVERIFY(type(QStringLiteral("auth-email"), QStringLiteral("ring-consent@example.org")));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("auth-terms")), 10000);
        // Its ring lies round the box itself, 5 px out, clear of the box's border.
        auto *terms = find<QCheckBox>(QStringLiteral("auth-terms"));
        QStyleOptionButton option;
        option.initFrom(terms);
        const QRect box = terms->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, terms);
        checkRing(QStringLiteral("the terms check box"), terms, box.adjusted(-5, -5, 5, 5));
        find<QCheckBox>(QStringLiteral("auth-terms"))->setChecked(true);
        checkRing(QStringLiteral("\"Code senden\" (auth-submit)"), find(QStringLiteral("auth-submit")));
    }
};

QTEST_MAIN(TestE2eFocusRing)
#include "tst_e2e_focus_ring.moc"
