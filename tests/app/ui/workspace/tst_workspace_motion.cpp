// The main screen's reload command and the motions of its frame, tiles and filed card; every
// filed document of a batch reachable through its card.
#include "app/ui/workspace/screen_fixture.h"

#include "services/backend/api_failure.h"
#include "support/animation_time.h"
#include "support/test_data.h"
#include "ui/document/document_detail_screen.h"
#include "ui/kit/cross_fade.h"
#include "ui/kit/grow_fade.h"
#include "ui/kit/type_tokens.h"
#include "ui/workspace/filed_card_flow.h"
#include "ui/workspace/filed_card_view.h"
#include "ui/workspace/add_button.h"
#include "ui/workspace/home_frame.h"
#include "ui/workspace/tab_target.h"
#include "ui/workspace/area_tile_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

CapturedFile plainLetter(const QString &name)
{
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return CapturedFile(bytes, name, QStringLiteral("application/pdf"));
}

bool listed(const AppController &controller, const QString &id)
{
    for (const OvraDocument &d : controller.library().documents())
        if (d.id == id)
            return true;
    return false;
}

// The visible filed card's document identifier, empty without one.
QString shownCard(const ScreenFixture &f)
{
    for (FiledCardView *card : f.window.findChildren<FiledCardView *>())
        if (card->isVisibleTo(&f.window) && !card->flow().closing())
            return card->flow().document().id;
    return {};
}

// Moves the fake time on until the card of a filed upload shows.
bool waitForCard(ScreenFixture &f)
{
    for (int i = 0; i < 60 && shownCard(f).isEmpty(); ++i) {
        f.app.clock.advance(std::chrono::milliseconds(500));
        QTest::qWait(10);
    }
    return !shownCard(f).isEmpty();
}

// Where ink lies in a line drawn into the image: the opacity of the strongest pixel of a column.
int columnInk(const QImage &image, int x)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

class TestWorkspaceMotion : public QObject
{
    Q_OBJECT
public:
    explicit TestWorkspaceMotion(QString lang) : language(std::move(lang)) {}

private slots:
    // F5, Ctrl+R and the screen's menu reload the library as the refresh gesture does: a
    // document another device added shows up, and a failing load shows the header's error.
    void reloadByKeysAndMenu()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Miete"));
        QAction *reload = f.screen->reloadAction();
        QVERIFY(reload);
        QCOMPARE(reload->text(), f.texts().reload());

        OvraDocument other;
        other.title = QStringLiteral("Strom");
        other.status = QStringLiteral("ready");
        const OvraDocument byKey = f.app.backend->addDocument(f.user.id, other);
        QCoreApplication::processEvents();
        QVERIFY(!listed(*f.app.controller, byKey.id));
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTRY_VERIFY(listed(*f.app.controller, byKey.id));

        other.title = QStringLiteral("Gas");
        const OvraDocument byCtrlR = f.app.backend->addDocument(f.user.id, other);
        QTest::keyClick(&f.window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(listed(*f.app.controller, byCtrlR.id));

        // The menu of the list's free space holds the same command.
        other.title = QStringLiteral("Wasser");
        const OvraDocument byMenu = f.app.backend->addDocument(f.user.id, other);
        QWidget *canvas = f.find(QStringLiteral("document-canvas"));
        QVERIFY(canvas);
        const QPoint free(canvas->width() / 2, canvas->height() - 20);
        QContextMenuEvent right(QContextMenuEvent::Mouse, free, canvas->mapToGlobal(free));
        QCoreApplication::sendEvent(canvas, &right);
        QMenu *menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("workspace-menu"));
        QCOMPARE(menu->actions(), QList<QAction *>{reload});
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(reload).center());
        QTRY_VERIFY(listed(*f.app.controller, byMenu.id));

        // Its failure is the load's: the header tells it, nothing else pops up.
        f.app.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("connection_error"), 0);
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTRY_COMPARE(f.app.controller->library().loadError(),
                     std::optional<QString>(QStringLiteral("connection_error")));
        QTRY_VERIFY(f.find(QStringLiteral("header-error"))
                    && f.find(QStringLiteral("header-error"))->isVisible());

        // Under a sheet of another page the keys rest.
        const int loads = int(f.app.backend->callsOf(QStringLiteral("listDocuments")).size());
        f.navigator->pushPage(new QWidget);
        QCoreApplication::processEvents();
        QTest::keyClick(&f.window, Qt::Key_F5);
        QCoreApplication::processEvents();
        QCOMPARE(int(f.app.backend->callsOf(QStringLiteral("listDocuments")).size()), loads);
    }

    // "Keep" pressed by the keyboard: the focus goes on into the card's deadline part, and it
    // wears the keyboard's ring there although Enter on a button never reaches the widgets.
    void keptByTheKeyboardTheFocusGoesOnWithItsRing()
    {
        ScreenFixture f(language);
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter(QStringLiteral("a.pdf"))));
        QVERIFY(up);
        const DuplicatePair pair{{up->id, QStringLiteral("Brief"), up->createdAt},
                                 {QStringLiteral("orig"), QStringLiteral("Original"), up->createdAt}};
        f.app.backend->next(QStringLiteral("duplicatePair")).answer(std::optional<DuplicatePair>(pair));
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Brief"));
        QVERIFY(waitForCard(f));
        QPushButton *keep = nullptr;
        QTRY_VERIFY((keep = f.find<QPushButton>(QStringLiteral("duplicate-keep"))) && keep->isVisible());
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The last input before the keys was the mouse.
        QTest::mouseClick(f.find(QStringLiteral("filed-card")), Qt::LeftButton, {}, QPoint(2, 2));
        keep->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keep, Qt::Key_Return);
        QTRY_VERIFY(f.app.backend->count(QStringLiteral("keepDuplicate")) == 1);
        auto *add = f.find<QPushButton>(QStringLiteral("filed-card-add"));
        QVERIFY(add);
        QTRY_COMPARE(QApplication::focusWidget(), add);
        QVERIFY(add->isVisible());
        QCOMPARE(add->property("keyboardFocus"), QVariant(true));
    }

    // A batch of three: the newest card first, "and 2 more documents" under it, and closing a
    // card brings the next until every document had its card.
    void everyFiledDocumentOfABatchGetsItsCard()
    {
        ScreenFixture f(language);
        QStringList ids;
        for (const QString &name :
             {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}) {
            const std::optional<OvraDocument> up =
                stand_in::await(f.app.controller->uploads().import(plainLetter(name)));
            QVERIFY(up);
            ids << up->id;
        }
        for (const QString &id : ids)
            f.app.backend->fileDocument(id, QStringLiteral("finance"), QStringLiteral("Brief ") + id);
        QVERIFY(waitForCard(f));
        // All three are read before the card shows the last one polled.
        QTRY_COMPARE(f.app.controller->uploads().filedCards().readingCount(), 0);
        QTRY_COMPARE(f.app.controller->uploads().filedCards().waitingCount(), 2);
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("filed-card-more"))->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("filed-card-more"))->text(), f.texts().readingMore(2));

        QStringList seen;
        for (int turn = 0; turn < 3; ++turn) {
            QTRY_VERIFY(!shownCard(f).isEmpty());
            const QString id = shownCard(f);
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen << id;
            QVERIFY(f.find<QPushButton>(QStringLiteral("filed-card-title"))->text().contains(id));
            QTest::mouseClick(f.find<QToolButton>(QStringLiteral("filed-card-close")), Qt::LeftButton);
            QTRY_VERIFY(shownCard(f) != id);
        }
        seen.sort();
        ids.sort();
        QCOMPARE(seen, ids);
        QTRY_VERIFY(!f.app.controller->uploads().filedCard());
    }

    // More than one suggestion: "1 more suggestion in the document" opens the document with its
    // deadline sheet, where both are offered.
    void moreSuggestionsLeadToTheDocument()
    {
        ScreenFixture f(language);
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter(QStringLiteral("r.pdf"))));
        QVERIFY(up);
        f.app.backend->row(up->id)->document.text =
            QStringLiteral("Bitte zahlen Sie den Betrag bis zum 14.12.2026. Widerspruch ist bis zum "
                           "20.12.2026 möglich.");
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung"));
        QVERIFY(waitForCard(f));
        QPushButton *more = nullptr;
        QTRY_VERIFY((more = f.find<QPushButton>(QStringLiteral("filed-card-more-suggestions")))
                    && more->isVisible());
        QCOMPARE(more->text(), f.texts().suggestionMoreInDocument(1));
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(f.find<DocumentDetailScreen>(QStringLiteral("document-detail"))
                    && f.find(QStringLiteral("document-detail"))->isVisible());
        QWidget *section = nullptr;
        QTRY_VERIFY((section = f.find(QStringLiteral("document-deadlines-content"))) && section->isVisible());
        // Both dates are offered there.
        auto offered = [&] {
            int count = 0;
            for (QWidget *w : f.window.findChildren<QWidget *>())
                if (w->isVisible() && w->objectName().startsWith(u"suggestion-")
                    && w->objectName().endsWith(u"-remember"))
                    ++count;
            return count;
        };
        QTRY_COMPARE(offered(), 2);
    }

    // The card grows in over 240 ms, closes over 180 ms and cross-fades to its result; under
    // reduced motion all of it is at once.
    void filedCardMoves()
    {
        ScreenFixture f(language);
        AnimationTime time;
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter(QStringLiteral("m.pdf"))));
        QVERIFY(up);
        f.app.backend->row(up->id)->document.text = QStringLiteral("Bitte zahlen Sie bis zum 14.12.2026.");
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung"));
        FiledCardView *card = nullptr;
        for (int i = 0; i < 60 && !card; ++i) {
            f.app.clock.advance(std::chrono::milliseconds(500));
            QTest::qWait(10);
            card = f.window.findChild<FiledCardView *>(QStringLiteral("filed-card-") + up->id);
        }
        QVERIFY(card);
        kit::GrowFade *fade = card->fade();
        QCOMPARE(fade->objectName(), QStringLiteral("filed-card-fade"));
        QCOMPARE(fade->duration(), FiledCardView::entranceMs);
        QVERIFY(fade->running());
        QVERIFY(fade->value() < 1.0);
        time.advance(120);
        QVERIFY(fade->value() > 0.0 && fade->value() < 1.0);
        QVERIFY(fade->height() < card->findChild<QWidget *>(QStringLiteral("filed-card"))->height());
        time.advance(130);
        QVERIFY(!fade->running());
        QCOMPARE(fade->value(), 1.0);

        // Saving the suggestion cross-fades to the result.
        QTRY_VERIFY(f.find(QStringLiteral("suggestion-1-remember"))
                    && f.find(QStringLiteral("suggestion-1-remember"))->isVisible());
        QTest::mouseClick(f.find(QStringLiteral("suggestion-1-remember")), Qt::LeftButton);
        QTRY_VERIFY(card->flow().result());
        kit::CrossFade *bodies = card->bodies();
        QCOMPARE(bodies->shownChild()->objectName(), QStringLiteral("filed-card-result"));
        QVERIFY(bodies->running());
        QVERIFY(bodies->fadingPicture());
        QVERIFY(bodies->shownOpacity() < 0.5);
        time.advance(FiledCardView::crossFadeMs + 10);
        QVERIFY(!bodies->running());
        QVERIFY(!bodies->fadingPicture());
        QCOMPARE(bodies->shownOpacity(), 1.0);

        // Closing: the card shrinks and fades for 180 ms, then the card is dismissed.
        QTest::mouseClick(card->findChild<QToolButton *>(QStringLiteral("filed-card-result-close")),
                          Qt::LeftButton);
        QVERIFY(fade->running());
        QCOMPARE(fade->duration(), FiledCardView::exitMs);
        QVERIFY(f.app.controller->uploads().filedCard());
        time.advance(90);
        QVERIFY(fade->value() > 0.0 && fade->value() < 1.0);
        QVERIFY(f.app.controller->uploads().filedCard());
        time.advance(100);
        QTRY_VERIFY(!f.app.controller->uploads().filedCard());
    }

    void filedCardUnderReducedMotion()
    {
        ScreenFixture f(language); // asks for reduced motion
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter(QStringLiteral("m.pdf"))));
        QVERIFY(up);
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung"));
        QVERIFY(waitForCard(f));
        auto *card = f.window.findChild<FiledCardView *>(QStringLiteral("filed-card-") + up->id);
        QVERIFY(!card->fade()->running());
        QCOMPARE(card->fade()->value(), 1.0);
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("filed-card-close")), Qt::LeftButton);
        // Dismissed at once.
        QVERIFY(!f.app.controller->uploads().filedCard());
    }

    // The add button scales to nothing over 120 ms and back; out of reach at once.
    void addButtonScales()
    {
        ScreenFixture f(language);
        AnimationTime time;
        AddButton *add = f.screen->frame()->addButton();
        QCOMPARE(add->scale(), 1.0);
        f.screen->setKeyboardOpen(true);
        QCOMPARE(add->focusPolicy(), Qt::NoFocus);
        QVERIFY(add->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(add->scaling()->duration(), AddButton::scaleMs);
        QCOMPARE(add->scaling()->easingCurve().type(), QEasingCurve::InCubic);
        time.advance(60);
        QVERIFY(add->scale() > 0.0 && add->scale() < 1.0);
        time.advance(70);
        QCOMPARE(add->scale(), 0.0);
        QVERIFY(!add->isVisible());
        f.screen->setKeyboardOpen(false);
        QVERIFY(add->isVisible());
        QCOMPARE(add->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(add->scaling()->easingCurve().type(), QEasingCurve::OutCubic);
        time.advance(130);
        QCOMPARE(add->scale(), 1.0);
    }

    // A tile's selection changes its look over 120 ms.
    void tileSelectionMoves()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Miete"), QStringLiteral("housing"));
        AnimationTime time;
        AreaTileView *housing = nullptr;
        QTRY_VERIFY((housing = f.find<AreaTileView>(QStringLiteral("area-housing"))) && housing->isVisible());
        auto *all = f.find<AreaTileView>(QStringLiteral("area-all"));
        QCOMPARE(housing->selection(), 0.0);
        QCOMPARE(all->selection(), 1.0);
        QTest::mouseClick(housing, Qt::LeftButton);
        QTRY_VERIFY(housing->tile().selected);
        housing = f.find<AreaTileView>(QStringLiteral("area-housing"));
        QCOMPARE(housing->selectionChange()->duration(), AreaTileView::selectionMs);
        QVERIFY(housing->selection() < 1.0);
        time.advance(60);
        QVERIFY(housing->selection() > 0.0 && housing->selection() < 1.0);
        time.advance(70);
        QCOMPARE(housing->selection(), 1.0);
        QCOMPARE(f.find<AreaTileView>(QStringLiteral("area-all"))->selection(), 0.0);
    }

    // A tab label too long for its target starts at the start edge and fades out at the end,
    // with no ellipsis; a short one is drawn whole and centred.
    void tabLabelFades()
    {
        const QFont font = OvraType::labelMedium().font();
        const QString text = QStringLiteral("Dokumentenverwaltung und Fristen");
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QImage image(80, 20, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                paintFadingLine(p, image.rect(), text, font, Qt::black, direction);
            }
            const bool rtl = direction == Qt::RightToLeft;
            const int startEdge = rtl ? image.width() - 2 : 1;
            const int endEdge = rtl ? 0 : image.width() - 1;
            const int nearEnd = rtl ? 4 : image.width() - 5;
            // Ink from the start edge; none at the very end, little just before it.
            int inkAtStart = 0;
            for (int dx = 0; dx < 6; ++dx)
                inkAtStart = std::max(inkAtStart, columnInk(image, rtl ? startEdge - dx : startEdge + dx));
            QVERIFY(inkAtStart > 200);
            QVERIFY(columnInk(image, endEdge) < 40);
            QVERIFY(columnInk(image, nearEnd) < 160);
        }
        // The ellipsis is not drawn: the picture matches the text itself, cut off.
        QImage shortLine(200, 20, QImage::Format_ARGB32_Premultiplied);
        shortLine.fill(Qt::transparent);
        {
            QPainter p(&shortLine);
            paintFadingLine(p, shortLine.rect(), QStringLiteral("Fristen"), font, Qt::black, Qt::LeftToRight);
        }
        QCOMPARE(columnInk(shortLine, 1), 0);
        QVERIFY(columnInk(shortLine, 100) > 0 || columnInk(shortLine, 99) > 0
                || columnInk(shortLine, 101) > 0);
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestWorkspaceMotion(language); });
}

#include "tst_workspace_motion.moc"
