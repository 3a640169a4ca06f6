// The shared elements: legal links, the maker's signature, the brand mark, the notice dialog.
#include "support/stand_in/await.h"
#include "ui/kit/forged_by_signature.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/notice_dialog.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/widgets.h"
#include "ui/kit/type_tokens.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QFontDatabase>
#include <QLayout>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

// Keeps the addresses it is asked for and then answers as the test has set it. Recording comes
// before the throw, so a failed attempt is listed too. The test shares the pointer and can change
// answer and throws between two clicks.
class RecordingOpener final : public LinkOpener
{
public:
    bool open(const QUrl &address) override
    {
        opened << address;
        if (throws)
            throw std::runtime_error("no browser");
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
    bool throws = false;
};

// The last field turns up again in the object name of the first legal link, so changing it here
// also changes the list in legalLinksOpenTheWebsitePages.
BuildSettings withWebsite(const QString &website)
{
    return BuildSettings{QStringLiteral("https://project.example"), QStringLiteral("key"), website,
                         QStringLiteral("customer-2026-11-27.1")};
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data feeds rows to the test of the
// same name.
class TestKitElements : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row, so that an opener installed by one does not stay in
    // place for the next.
    void cleanup() { LinkOpener::install(nullptr); }

    void legalLinksOpenTheWebsitePages()
    {
        auto opener = std::make_shared<RecordingOpener>();
        LinkOpener::install(opener);
        QWidget page;
        LocalizationScope::install(&page, "de");
        MessageHost *host = MessageHost::install(&page);
        auto *links = new LegalLinks(withWebsite("https://www.vorlind.example/"), &page);
        // Each name is "legal-" and the path of the page without its slashes, as in legal-hilfe
        // for the page under /hilfe/. The lists are compared in order, so the order of the links
        // is fixed as well.
        const QStringList ids{"legal-agbcustomer-2026-11-27.1", "legal-datenschutzkunden", "legal-impressum",
                              "legal-hilfe"};
        QStringList found;
        for (QPushButton *button : links->findChildren<QPushButton *>())
            found << button->objectName();
        QCOMPARE(found, ids);
        QCOMPARE(links->findChild<QPushButton *>("legal-impressum")->text(), QStringLiteral("Impressum"));
        QTest::mouseClick(links->findChild<QPushButton *>("legal-hilfe"), Qt::LeftButton);
        // The website setting already ends in a slash, and the address must still have just one
        // between host and path.
        QCOMPARE(opener->opened, QList<QUrl>{QUrl("https://www.vorlind.example/hilfe/")});
        QVERIFY(!host->isShowing());

        opener->answer = false;
        QTest::mouseClick(links->findChild<QPushButton *>("legal-impressum"), Qt::LeftButton);
        QCOMPARE(host->text(),
                 QStringLiteral("Die Seite konnte nicht geöffnet werden. Bitte versuche es erneut."));
        // Without this the first message would still be showing, and the last check would pass
        // whatever the throw does. An opener that throws has to end like one that answers false:
        // the exception stays inside the click and a message appears.
        host->dismiss();
        opener->throws = true;
        QTest::mouseClick(links->findChild<QPushButton *>("legal-datenschutzkunden"), Qt::LeftButton);
        QVERIFY(host->isShowing());
    }

    // The links wrap onto further lines in a narrow column instead of running off its edges:
    // every link whole inside, centred lines, the lines in reading order (mirrored in Arabic).
    void legalLinksWrapInANarrowColumn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("de, wide") << QStringLiteral("de") << 900 << false;
        QTest::newRow("de, narrow") << QStringLiteral("de") << 360 << true;
        QTest::newRow("ru, narrow") << QStringLiteral("ru") << 300 << true;
        QTest::newRow("ar, narrow") << QStringLiteral("ar") << 300 << true;
    }

    void legalLinksWrapInANarrowColumn()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, wraps);
        QWidget page;
        LocalizationScope::install(&page, language);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *links = new LegalLinks(withWebsite("https://www.vorlind.example/"), &page);
        column->addWidget(links);
        // The stretch takes the height left over, so the row gets just what it asks for; the last
        // check of this test relies on that.
        column->addStretch();
        page.resize(width, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Waits in the event loop until the link has its text. Empty buttons, measured too early,
        // could all fit on one line.
        QTRY_VERIFY(!links->findChild<QPushButton *>("legal-hilfe")->text().isEmpty());
        // Collects the distinct top edges. Links on the same line share one, so more than one
        // entry means that the row has wrapped.
        QSet<int> tops;
        QList<QPushButton *> buttons;
        for (const QString &path : links->paths())
            buttons << links->findChild<QPushButton *>(QStringLiteral("legal-") + QString(path).remove(u'/'));
        for (QPushButton *button : std::as_const(buttons)) {
            QVERIFY2(links->rect().contains(button->geometry()),
                     qPrintable(button->objectName() + QStringLiteral(" runs off the row")));
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
            tops << button->y();
        }
        QCOMPARE(tops.size() > 1, wraps);
        const bool rtl = language == u"ar";
        for (int i = 1; i < buttons.size(); ++i) {
            // The next link stands after this one on its line, or on a lower line.
            const QRect a = buttons[i - 1]->geometry();
            const QRect b = buttons[i]->geometry();
            QVERIFY(b.top() > a.top() || (rtl ? b.right() < a.left() : b.left() > a.right()));
        }
        // Centred: the first line leaves about as much room on either side.
        const QRect first = buttons.first()->geometry();
        QRect line = first;
        for (QPushButton *button : std::as_const(buttons))
            if (button->y() == first.y())
                line |= button->geometry();
        // right() is the last pixel inside the rectangle, hence the extra 1. In a row 360 wide, a
        // line from 20 to 339 leaves 20 on the left and 360 - 1 - 339 = 20 on the right.
        QVERIFY(qAbs(line.left() - (links->width() - 1 - line.right())) <= 2);
        QCOMPARE(links->height(), links->heightForWidth(links->width()));
    }

    void noWebsiteNoLinks()
    {
        QWidget page;
        LocalizationScope::install(&page, "de");
        // With a plain http address the row stays empty: it makes no buttons, and paths() lists
        // nothing.
        auto *links = new LegalLinks(withWebsite("http://www.vorlind.example"), &page);
        QVERIFY(links->findChildren<QPushButton *>().isEmpty());
        QVERIFY(links->paths().isEmpty());
    }

    void theSignatureIsOneLink()
    {
        QWidget page;
        LocalizationScope::install(&page, "de");
        MessageHost *host = MessageHost::install(&page);
        QList<QUrl> launched;
        bool answer = true;
        auto *signature = new ForgedBySignature(
            [&](const QUrl &url) {
                launched << url;
                return answer;
            },
            &page);
        QCOMPARE(signature->objectName(), QStringLiteral("forged-by"));
        QVERIFY(signature->minimumWidth() >= 48 && signature->minimumHeight() >= 48);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(signature);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->childCount(), 0);
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QTest::mouseClick(signature, Qt::LeftButton);
        QCOMPARE(launched, QList<QUrl>{ForgedBySignature::url()});
        QVERIFY(!host->isShowing());
        answer = false;
        // Pressed through the accessibility interface, the link goes the same way as with a click:
        // it launches again, and the false answer brings up the message.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(launched.size(), 2);
        QVERIFY(host->isShowing());
    }

    // The mark reads left to right in Arabic too; only its place follows the layout: at the
    // right of an Arabic column, aligned to the leading edge or given the whole width.
    void theBrandReadsLeftToRightFromTheStartEdge()
    {
        QImage marks[2];
        for (int i = 0; i < 2; ++i) {
            QWidget page;
            LocalizationScope::install(&page, i ? "ar" : "de");
            auto *column = new QVBoxLayout(&page);
            column->setContentsMargins(10, 10, 10, 10);
            auto *leading = new OvraBrand(Qt::black);
            // With an alignment the layout gives the mark its size hint. Without one, as for wide
            // below, the mark fills the column: 400 - 10 - 10 = 380.
            column->addWidget(leading, 0, Qt::AlignLeading);
            auto *wide = new OvraBrand(Qt::black);
            column->addWidget(wide);
            page.resize(400, 200);
            // The page is never shown, so the layout has to be run by hand before the geometry is
            // read.
            column->activate();
            const QSize natural = leading->sizeHint();
            QCOMPARE(leading->size(), natural);
            QCOMPARE(QAccessible::queryAccessibleInterface(leading)->text(QAccessible::Name),
                     QStringLiteral("Vorlind"));
            // right() names the last pixel inside, so with a margin of 10 in a page 400 wide the
            // Arabic mark ends at 400 - 11 = 389.
            if (i)
                QCOMPARE(leading->geometry().right(), page.width() - 11);
            else
                QCOMPARE(leading->x(), 10);
            marks[i] = leading->grab().toImage();
            const QImage whole = wide->grab().toImage();
            QCOMPARE(whole.width(), 380);
            // The place of the mark within the wide widget: from 0 in German, from 380 less the
            // natural width in Arabic. Cut out there, it must equal the small one pixel for pixel.
            const QRect start(i ? whole.width() - natural.width() : 0, 0, natural.width(), natural.height());
            QCOMPARE(whole.copy(start), marks[i]);
        }
        QCOMPARE(marks[1], marks[0]);
    }

    // The word mark may take its letters from another face than the first of its list (when that
    // one has no Latin letters); it must look exactly as Qt draws the list, borrowing the letters.
    void theWordMarkLooksAsItsFacesDrawIt()
    {
        OvraBrand brand(Qt::black);
        const QSize natural = brand.sizeHint();
        brand.resize(natural);
        QImage drawn(natural, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Empty render flags leave out the window background, so the transparent image receives
        // only what the mark paints itself.
        brand.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());

        QStringList families;
        for (const QString &family : QStringList{OvraType::headingFamily} + OvraType::fallbackFamilies())
            if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
                families << family;
        QVERIFY(!families.isEmpty());
        QFont font;
        font.setFamilies(families);
        // Size, weight and spacing have to agree with what OvraBrand draws, since the pictures are
        // compared pixel by pixel. A change there needs the same change here.
        font.setPixelSize(25);
        font.setWeight(QFont::Black);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
        QImage expected(natural, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(38, 0, natural.width(), natural.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorlind"));
        }
        // Right of the symbol (30 px and a gap of 8).
        const QRect word(38, 0, natural.width() - 38, natural.height());
        const QImage letters = drawn.copy(word);
        QVERIFY(letters != QImage(word.size(), letters.format()));
        QCOMPARE(letters, expected.copy(word));
    }

    void theNoticeClosesWithItsButton()
    {
        QWidget window;
        LocalizationScope::install(&window, "de");
        window.resize(600, 500);
        window.show();
        bool closed = false;
        // task and done are parameters, not captures: a coroutine keeps its parameters in its own
        // frame, while this lambda object is gone at the end of the statement, before the notice
        // closes.
        [](QCoro::Task<void> task, bool *done) -> QCoro::Task<void> {
            co_await std::move(task);
            *done = true;
        }(showNotice(&window, "<b>3 Seiten</b> passten nicht."), &closed);
        // A QCoro task starts running at once, so the dialog already exists when showNotice first
        // waits.
        auto *dialog = window.findChild<QDialog *>("notice-dialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("notice-text")->textFormat(), Qt::PlainText);
        auto *close = dialog->findChild<QPushButton *>("notice-close");
        QCOMPARE(close->text(), QStringLiteral("Schließen"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(closed);
    }

    void footnoteWithoutSpaceAbove()
    {
        NoticeFootnote footnote("Kleingedrucktes", 0);
        QCOMPARE(footnote.layout()->contentsMargins().top(), 0);
        QCOMPARE(footnote.label()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        NoticeFootnote spaced("Kleingedrucktes");
        QCOMPARE(spaced.layout()->contentsMargins().top(), 16);
    }

    // setShown ends where setVisible ends, whatever the widget and its window went through
    // before; it only leaves out the early polish of a part that shows with its window anyway.
    void setShownEndsLikeSetVisible_data()
    {
        QTest::addColumn<int>("before"); // 0 untouched, 1 shown, 2 hidden
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("wanted");
        // Gives 3 * 2 * 2 = 12 rows, with names such as "shown, window not yet shown, hide".
        for (int before : {0, 1, 2})
            for (bool windowShown : {false, true})
                for (bool wanted : {false, true})
                    QTest::addRow("%s, window %s, %s",
                                  before == 0   ? "untouched"
                                  : before == 1 ? "shown"
                                                : "hidden",
                                  windowShown ? "shown" : "not yet shown", wanted ? "show" : "hide")
                        << before << windowShown << wanted;
    }
    void setShownEndsLikeSetVisible()
    {
        QFETCH(int, before);
        QFETCH(bool, windowShown);
        QFETCH(bool, wanted);
        // Two labels go through the same steps in two windows. Only the call under test differs:
        // setVisible for expected, kit::setShown for part.
        QWidget reference;
        QWidget window;
        auto *expected = new QLabel(QStringLiteral("Steuerbescheid"), &reference);
        auto *part = new QLabel(QStringLiteral("Steuerbescheid"), &window);
        // An untouched part is left alone here, because Qt tells a widget that was hidden
        // explicitly from one that was never shown or hidden.
        for (QWidget *w : {expected, part})
            if (before != 0)
                w->setVisible(before == 1);
        if (windowShown) {
            reference.show();
            window.show();
        }
        expected->setVisible(wanted);
        kit::setShown(part, wanted);
        // While the window is not shown, isVisible is false whatever was wanted. Only isHidden
        // then tells a part that will show from one that stays hidden.
        QCOMPARE(part->isHidden(), expected->isHidden());
        QCOMPARE(part->isVisible(), expected->isVisible());
        reference.show();
        window.show();
        QCOMPARE(part->isVisible(), wanted);
        QCOMPARE(part->isVisible(), expected->isVisible());
    }
    void setShownLeavesAPartForItsWindowToPolish()
    {
        QWidget window;
        auto *part = new QLabel(QStringLiteral("Steuerbescheid"), &window);
        kit::setShown(part, true);
        // Qt sets this attribute when it polishes a widget. It must still be unset after setShown
        // and be set once the window shows.
        QVERIFY(!part->testAttribute(Qt::WA_WState_Polished));
        window.show();
        QVERIFY(part->isVisible());
        QVERIFY(part->testAttribute(Qt::WA_WState_Polished));
    }
};

// The class has Q_OBJECT in a source file, so the generated .moc is included after it; without
// that the meta object would be missing at link time.
QTEST_MAIN(TestKitElements)
#include "tst_kit_elements.moc"
