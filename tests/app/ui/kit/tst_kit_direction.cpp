#include "l10n/app_localizations.h"
#include "ui/kit/action_row.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/controls.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/delete_confirm_dialog.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Qt::Alignment horizontal(const QLabel *label)
{
    return label->alignment() & Qt::AlignHorizontal_Mask;
}

const Qt::Alignment absoluteLeft = Qt::AlignAbsolute | Qt::AlignLeft;
const Qt::Alignment absoluteRight = Qt::AlignAbsolute | Qt::AlignRight;

// The columns a rendered label inks, line by line from the top: rows of ink closer than a few
// pixels (a letter and its dots) make one line.
QList<std::pair<int, int>> inkedLines(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image);
    QList<std::pair<int, int>> lines;
    int lastInkedRow = -100;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
        if (right < 0)
            continue;
        if (y - lastInkedRow > 4)
            lines.append({left, right});
        else
            lines.last() = {qMin(lines.last().first, left), qMax(lines.last().second, right)};
        lastInkedRow = y;
    }
    return lines;
}

// A kit button of the given text in a screen of the language, grabbed at a fixed size.
QImage buttonShot(const QString &language, const QString &text, const QIcon &icon)
{
    QWidget screen;
    LocalizationScope::install(&screen, language);
    QPushButton *button = kit::filledButton(text, &screen);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setGeometry(0, 0, 460, 48);
    return button->grab().toImage();
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
           <= tolerance;
}

// Where the ink of a shot lies along its width: for each hundredth of the ink from the left,
// the column it is reached in.
QList<int> inkSpread(const QImage &image)
{
    const QColor background = image.pixelColor(image.width() / 2, 3);
    QList<double> columns(image.width(), 0);
    double total = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            columns[x] += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                          + std::abs(c.blue() - background.blue());
        }
        total += columns[x];
    }
    QList<int> spread;
    double sum = 0;
    for (int x = 0, step = 1; x < image.width() && step < 100; ++x) {
        sum += columns[x];
        for (; step < 100 && sum >= total * step / 100; ++step)
            spread << x;
    }
    return spread;
}

// Whether two shots show the same words in the same order, set a pixel or two apart at most.
bool sameInk(const QImage &a, const QImage &b)
{
    const QList<int> first = inkSpread(a);
    const QList<int> second = inkSpread(b);
    if (first.size() != 99 || second.size() != 99)
        return false;
    // On average: a step of the spread may fall either side of the blank between two words.
    int apart = 0;
    for (int i = 0; i < 99; ++i)
        apart += std::abs(first[i] - second[i]);
    return apart <= 2 * 99;
}

// The empty columns between a solid icon of the colour and the nearest ink of the text, on the
// text's side: its right left to right, its left right to left; -1 without an icon or ink.
int iconToTextGap(const QImage &image, QColor iconColour, bool rightToLeft)
{
    const QColor background = image.pixelColor(image.width() / 2, 3);
    const int top = image.height() / 4;
    const int bottom = image.height() * 3 / 4;
    const auto column = [&](int x, auto test) {
        for (int y = top; y <= bottom; ++y)
            if (test(image.pixelColor(x, y)))
                return true;
        return false;
    };
    const auto isIcon = [&](QColor c) { return near(c, iconColour, 30); };
    const auto isInk = [&](QColor c) { return !near(c, background, 90) && !near(c, iconColour, 90); };
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (column(x, isIcon)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (first < 0)
        return -1;
    const int step = rightToLeft ? -1 : 1;
    for (int x = rightToLeft ? first - 1 : last + 1; x >= 0 && x < image.width(); x += step)
        if (column(x, isInk))
            return rightToLeft ? first - 1 - x : x - last - 1;
    return -1;
}

} // namespace

// Right to left as a rule of the kit: what a screen builds from kit parts mirrors in Arabic
// without code of its own, and texts from people and letters keep their own direction.
class TestKitDirection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ovraTheme().apply(*qApp); }

    // A QLabel aligns by its text's first letter; a kit label by its screen. Made with and
    // without a parent, left aligned at its leading or trailing edge, before or after it joins
    // the screen.
    void labelsSitAtTheEdgeOfTheirLayout_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("addedLater");
        QTest::addColumn<int>("expected");
        const int left = int(absoluteLeft);
        const int right = int(absoluteRight);
        QTest::newRow("German title in Arabic") << "ar"
                                                << "Stromrechnung Dezember" << false << false << right;
        QTest::newRow("address added later in Arabic")
            << "ar"
            << "mara.beispiel@example.org" << false << true << right;
        QTest::newRow("Arabic words in Arabic") << "ar"
                                                << "بلا تذكير" << false << false << right;
        QTest::newRow("counter in Persian") << "fa"
                                            << "12/80" << true << true << left;
        QTest::newRow("counter in German") << "de"
                                           << "12/80" << true << false << right;
        QTest::newRow("Arabic quote in German") << "de"
                                                << "بلا تذكير" << false << false << left;
    }
    void labelsSitAtTheEdgeOfTheirLayout()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, trailing);
        QFETCH(bool, addedLater);
        QFETCH(int, expected);
        QWidget screen;
        LocalizationScope::install(&screen, language);
        auto *column = new QVBoxLayout(&screen);
        QLabel *label =
            kit::label(text, OvraType::bodyMedium(), OvraColors::ink, addedLater ? nullptr : &screen);
        if (trailing)
            label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        column->addWidget(label);
        screen.resize(400, 200);
        screen.grab();
        QCOMPARE(int(horizontal(label)), expected);
        QCOMPARE(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    }

    // A German sentence reads the same in an Arabic screen as in a German one, its full stop
    // at its end: only its place follows the screen.
    void textsKeepTheirOwnDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("sentence") << "Bitte zahlen Sie den Betrag bis zum 07.01.2027." << 500;
        QTest::newRow("wrapped sentence") << "Bitte zahlen Sie den Betrag bis zum 07.01.2027." << 220;
        QTest::newRow("address") << "(mara.beispiel@example.org)" << 500;
        QTest::newRow("Arabic") << "بلا تذكير." << 500;
    }
    void textsKeepTheirOwnDirection()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QImage shots[2];
        for (int i = 0; i < 2; ++i) {
            QWidget screen;
            LocalizationScope::install(&screen, i ? QStringLiteral("ar") : QStringLiteral("de"));
            auto *column = new QVBoxLayout(&screen);
            QLabel *label = kit::label(text, OvraType::bodyMedium(), OvraColors::ink, &screen);
            label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
            column->addWidget(label);
            screen.resize(width, 120);
            shots[i] = label->grab().toImage();
        }
        QCOMPARE(shots[1], shots[0]);
    }

    // The interface's sentences read in the screen's direction whatever word they begin with;
    // a text with no letter of the screen's script keeps its own.
    void paragraphsTakeTheLayoutsDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeftLayout");
        QTest::addColumn<bool>("expectedRightToLeft");
        const QString fa = QStringLiteral(
            "Vorlind از هوش مصنوعی استفاده می‌کند (Anthropic، ایالات متحده).");
        QTest::newRow("Persian sentence opening with a name") << fa << true << true;
        QTest::newRow("Arabic sentence with an isolated title first")
            << kit::isolate(QStringLiteral("Stromrechnung")) + QStringLiteral(" تم حفظه.") << true << true;
        QTest::newRow("German title in Arabic") << QStringLiteral("Stromrechnung Dezember.") << true << false;
        QTest::newRow("address in Persian") << QStringLiteral("(mara.beispiel@example.org)") << true << false;
        QTest::newRow("digits only in Arabic") << QStringLiteral("12/80") << true << true;
        QTest::newRow("isolated title only in Arabic")
            << kit::isolate(QStringLiteral("Miete")) << true << true;
        QTest::newRow("German sentence opening with an Arabic name")
            << QStringLiteral("بلا تذكير ist gespeichert.") << false << false;
        QTest::newRow("Arabic quote in German") << QStringLiteral("«بلا تذكير.»") << false << true;
        QTest::newRow("digits only in German") << QStringLiteral("12/80") << false << false;
    }
    void paragraphsTakeTheLayoutsDirection()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeftLayout);
        QFETCH(bool, expectedRightToLeft);
        const Qt::LayoutDirection layout = rightToLeftLayout ? Qt::RightToLeft : Qt::LeftToRight;
        QCOMPARE(kit::paragraphDirection(text, layout),
                 expectedRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // The edge follows a change of language; a centre or an absolute edge the screen chose stays.
    void edgesFollowTheLanguage()
    {
        QWidget screen;
        LocalizationScope *scope = LocalizationScope::install(&screen, QStringLiteral("de"));
        auto *column = new QVBoxLayout(&screen);
        QLabel *title =
            kit::label(QStringLiteral("Stromrechnung"), OvraType::bodyMedium(), OvraColors::ink, &screen);
        QLabel *centred =
            kit::label(QStringLiteral("Vorlind"), OvraType::bodyMedium(), OvraColors::ink, &screen);
        centred->setAlignment(Qt::AlignCenter);
        QLabel *pinned =
            kit::label(QStringLiteral("a@b.de"), OvraType::bodyMedium(), OvraColors::ink, &screen);
        pinned->setAlignment(absoluteRight);
        auto *plain = new QLabel(QStringLiteral("Stromrechnung"), &screen);
        kit::alignToLayout(plain);
        for (QLabel *label : {title, centred, pinned, plain})
            column->addWidget(label);
        screen.grab();
        QCOMPARE(horizontal(title), absoluteLeft);
        scope->setLocale(QStringLiteral("ar"));
        screen.grab();
        QCOMPARE(horizontal(title), absoluteRight);
        QCOMPARE(horizontal(plain), absoluteRight);
        QCOMPARE(horizontal(centred), Qt::AlignHCenter);
        QCOMPARE(horizontal(pinned), absoluteRight);
        scope->setLocale(QStringLiteral("en"));
        screen.grab();
        QCOMPARE(horizontal(title), absoluteLeft);
        QCOMPARE(horizontal(plain), absoluteLeft);
    }

    // An address or code field writes left to right in every language, but starts where the
    // labels above it start: at the right in Arabic, also when it joins the screen later or the
    // language changes while it shows.
    void leftToRightFieldsStartAtTheLabelsEdge()
    {
        QWidget screen;
        LocalizationScope *scope = LocalizationScope::install(&screen, QStringLiteral("ar"));
        auto *column = new QVBoxLayout(&screen);
        auto *page = new QWidget(&screen);
        column->addWidget(page);
        auto *pageColumn = new QVBoxLayout(page);
        auto *made = new QLineEdit(QStringLiteral("mara.beispiel@example.org"), page);
        kit::leftToRightField(made);
        auto *later = new QLineEdit(QStringLiteral("48151623"));
        kit::leftToRightField(later);
        pageColumn->addWidget(made);
        pageColumn->addWidget(later);
        screen.resize(400, 200);
        screen.show();
        for (QLineEdit *field : {made, later}) {
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
            QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, absoluteRight);
            QCOMPARE(field->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
        }
        scope->setLocale(QStringLiteral("de"));
        for (QLineEdit *field : {made, later}) {
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
            QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, absoluteLeft);
        }
        scope->setLocale(QStringLiteral("fa"));
        QCOMPARE(made->alignment() & Qt::AlignHorizontal_Mask, absoluteRight);
        // The text still runs left to right: its start lies left of its end.
        made->home(false);
        const int start = made->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        made->end(false);
        QVERIFY(start < made->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x());
    }

    // Every line of a wrapped right-to-left paragraph starts at the right edge, not only the last:
    // Qt's painter kept the lines that break after a space a space short of it, and pushed a full
    // line over the left edge, where it was cut. For kit labels and plain ones, at widths that
    // leave lines nearly full; Persian with its zero-width non-joiners.
    void wrappedRightToLeftLinesEndAtTheStartEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kitLabel");
        const QString persian = QStringLiteral(
            "نسخهٔ اصلی و متن شناسایی‌شده از حساب کاربری شما حذف می‌شوند. اینکه آیا و تا چه مدت "
            "نسخه‌ای از داده‌های شما نگه می‌داریم، در اطلاعیهٔ حریم خصوصی توضیح داده شده است.");
        const QString arabic = QStringLiteral("سيُحذف الأصل والنص المستخرج من حسابك. يوضّح إشعار الخصوصية ما "
                                              "إذا كنا نحتفظ بنسخ من بياناتك ولأي مدة.");
        // Begins with a Latin name: QLabel alone would lay it out left to right.
        const QString named = QStringLiteral(
            "Vorlind از هوش مصنوعی استفاده می‌کند تا اسنادتان را "
            "نام‌گذاری و دسته‌بندی کند و هر وقت بخواهید آن‌ها را توضیح دهد.");
        QTest::newRow("persian kit label") << persian << true;
        QTest::newRow("persian plain label") << persian << false;
        QTest::newRow("arabic kit label") << arabic << true;
        QTest::newRow("arabic plain label") << arabic << false;
        QTest::newRow("persian after a latin name") << named << true;
    }

    void wrappedRightToLeftLinesEndAtTheStartEdge()
    {
        QFETCH(QString, text);
        QFETCH(bool, kitLabel);
        QWidget screen;
        screen.setLayoutDirection(Qt::RightToLeft);
        QLabel *label = kitLabel ? kit::label(text, OvraType::bodyLarge(), Qt::black, &screen)
                                 : new QLabel(text, &screen);
        if (!kitLabel) {
            label->setWordWrap(true);
            OvraType::bodyLarge().applyTo(label);
            kit::setTextColor(label, Qt::black);
        }
        // Margins, so that ink beyond the text's room would show.
        const int margin = 8;
        label->setContentsMargins(margin, 0, margin, 0);
        int full = 0;
        for (int width = 240; width <= 440; width += 8) {
            label->resize(width, label->heightForWidth(width));
            const QList<std::pair<int, int>> lines = inkedLines(label);
            QVERIFY2(lines.size() >= 2, qPrintable(QString::number(width)));
            for (const auto &[left, right] : lines) {
                const QString where =
                    QStringLiteral("width %1: ink from %2 to %3").arg(width).arg(left).arg(right);
                const int end = width - margin - 1;
                QVERIFY2(left >= margin - 1 && right <= end + 1, qPrintable(where));
                QVERIFY2(right >= end - 2, qPrintable(where));
                full += left < margin + 6 ? 1 : 0;
            }
        }
        QVERIFY(full > 0); // some line filled the width, where the cut showed
    }

    // A user's text put into a line of the interface's words does not set the line's direction.
    void isolatedTextLeavesTheLineItsDirection()
    {
        const QString german = QStringLiteral("Widerspruch einlegen");
        const QString arabic = QStringLiteral("بلا تذكير");
        QVERIFY(!(german + QStringLiteral(" · ") + arabic).isRightToLeft()); // the fault
        QVERIFY((kit::isolate(german) + QStringLiteral(" · ") + arabic).isRightToLeft());
        QVERIFY(!kit::isolate(german).isRightToLeft());
        QVERIFY(!(kit::isolate(arabic) + QStringLiteral(" · Kein Termin")).isRightToLeft());
    }

    // An arrow is drawn for the direction the button has now, again after every change.
    void directionalIconsFollowTheLayout()
    {
        QWidget screen;
        LocalizationScope *scope = LocalizationScope::install(&screen, QStringLiteral("de"));
        auto *back = new QToolButton(&screen);
        QList<bool> drawn;
        kit::setDirectionalIcon(back, [&drawn](bool rtl) {
            drawn << rtl;
            return QIcon();
        });
        QCOMPARE(drawn, QList<bool>{false});
        scope->setLocale(QStringLiteral("fa"));
        QCOMPARE(drawn, (QList<bool>{false, true}));
        // A second call replaces the first: one drawing per change.
        QList<bool> again;
        kit::setDirectionalIcon(back, [&again](bool rtl) {
            again << rtl;
            return QIcon();
        });
        scope->setLocale(QStringLiteral("ru"));
        QCOMPARE(drawn.size(), 2);
        QCOMPARE(again, (QList<bool>{true, false}));
    }

    // A button's words read in the paragraph direction of its screen, around a Latin name too:
    // each is drawn as its text set apart in the direction it should read in, with an icon or without.
    void buttonTextsReadInTheirParagraphsDirection_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("withIcon");
        const QString ar = QStringLiteral("هل تستخدم Vorlind لأول مرة؟ إنشاء حساب");
        const QString fa =
            QStringLiteral("در Vorlind تازه‌وارد هستید؟ ایجاد حساب کاربری");
        const QString faName = QStringLiteral("Vorlind برای شما توضیح می‌دهد");
        const QString de = QStringLiteral("Neu bei Vorlind? Konto erstellen");
        QTest::newRow("Arabic sentence naming Vorlind") << "ar" << ar << true << false;
        QTest::newRow("Arabic sentence naming Vorlind, icon") << "ar" << ar << true << true;
        QTest::newRow("Persian sentence naming Vorlind") << "fa" << fa << true << false;
        QTest::newRow("Persian sentence opening with the name, icon") << "fa" << faName << true << true;
        QTest::newRow("German title in Arabic") << "ar"
                                                << "Stromrechnung Dezember" << false << false;
        QTest::newRow("German sentence") << "de" << de << false << true;
        QTest::newRow("Arabic quote in German") << "de"
                                                << "«بلا تذكير.»" << true << false;
    }
    void buttonTextsReadInTheirParagraphsDirection()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, withIcon);
        QPixmap square(20, 20);
        square.fill(Qt::red);
        const QIcon icon = withIcon ? QIcon(square) : QIcon();
        // Right-to-left or left-to-right isolate ... pop directional isolate.
        const QString apart = QChar(rightToLeft ? 0x2067 : 0x2066) + text + QChar(0x2069);
        QVERIFY(sameInk(buttonShot(language, text, icon), buttonShot(language, apart, icon)));
    }

    // The icon keeps the same room to the text in either direction.
    void buttonIconsKeepTheirGapEitherWay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin") << "HH";
        QTest::newRow("Arabic") << "ااا";
    }
    void buttonIconsKeepTheirGapEitherWay()
    {
        QFETCH(QString, text);
        QPixmap square(20, 20);
        square.fill(Qt::red);
        const int leftToRight =
            iconToTextGap(buttonShot(QStringLiteral("de"), text, QIcon(square)), Qt::red, false);
        const int rightToLeft =
            iconToTextGap(buttonShot(QStringLiteral("ar"), text, QIcon(square)), Qt::red, true);
        QVERIFY2(leftToRight >= 3, qPrintable(QString::number(leftToRight)));
        QCOMPARE(rightToLeft, leftToRight);
    }

    // Text buttons stand in a line from the leading edge while they fit, else one under the
    // other; never narrower than their text.
    void actionRowsStackRatherThanSqueeze_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inLine");
        QTest::newRow("wide, left to right") << "ru" << 900 << true;
        QTest::newRow("wide, right to left") << "ar" << 900 << true;
        QTest::newRow("narrow") << "ru" << 300 << false;
        QTest::newRow("narrow, right to left") << "fa" << 300 << false;
    }
    void actionRowsStackRatherThanSqueeze()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, inLine);
        QWidget screen;
        LocalizationScope::install(&screen, language);
        auto *column = new QVBoxLayout(&screen);
        auto *row = new ActionRow(&screen);
        QPushButton *first = kit::textButton(QStringLiteral("Отправить новый код"));
        QPushButton *second = kit::textButton(QStringLiteral("Изменить адрес электронной почты"));
        row->addButton(first);
        row->addButton(second);
        column->addWidget(row);
        column->addStretch();
        screen.resize(width, 400);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const bool rtl = language != QLatin1String("ru");
        for (QPushButton *button : {first, second})
            QCOMPARE(button->width(), button->sizeHint().width());
        QCOMPARE(first->y() == second->y(), inLine);
        QVERIFY(!first->geometry().intersects(second->geometry()));
        // The first sits at the leading edge.
        QCOMPARE(rtl ? row->width() - first->geometry().right() - 1 : first->x(), 0);
        if (inLine)
            QCOMPARE(rtl ? second->geometry().right() < first->x() : second->x() > first->geometry().right(),
                     true);
        QVERIFY(row->height() >= second->geometry().bottom());
    }

    // A centred column stays in the middle of the page whichever side its scroll bar takes, as
    // what is centred outside the scroll area (a bottom bar) does; without a bar, and at a width
    // where the column fills the page, nothing moves.
    void centredColumnsIgnoreTheScrollBarsSide_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::newRow("left to right, scrolling") << "de" << 60 << 900;
        QTest::newRow("right to left, scrolling") << "ar" << 60 << 900;
        QTest::newRow("right to left, short") << "fa" << 1 << 900;
        QTest::newRow("narrow, scrolling") << "ar" << 60 << 400;
    }
    void centredColumnsIgnoreTheScrollBarsSide()
    {
        QFETCH(QString, language);
        QFETCH(int, lines);
        QFETCH(int, width);
        QWidget page;
        LocalizationScope::install(&page, language);
        auto *outer = new QVBoxLayout(&page);
        outer->setContentsMargins(0, 0, 0, 0);
        QVBoxLayout *column = nullptr;
        QScrollArea *scroll = auth_ui::centredColumn(&page, column, 440);
        outer->addWidget(scroll);
        for (int i = 0; i < lines; ++i)
            column->addWidget(kit::label(QStringLiteral("Zeile %1").arg(i)));
        page.resize(width, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        QWidget *content = column->parentWidget();
        const QRect box(content->mapTo(&page, QPoint(0, 0)), content->size());
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), lines > 1);
        if (width > 440 + 2 * 24 + scroll->verticalScrollBar()->width()) {
            QCOMPARE(box.width(), 440);
            QVERIFY2(std::abs(box.center().x() - page.rect().center().x()) <= 1,
                     qPrintable(QStringLiteral("%1 of %2").arg(box.x()).arg(page.width())));
        } else {
            // No room to spare: the column keeps its width, centred in the room beside the bar.
            const QRect viewport(scroll->viewport()->mapTo(&page, QPoint(0, 0)), scroll->viewport()->size());
            QVERIFY(box.width() > viewport.width() - 2 * 24 - 12);
            QVERIFY(std::abs(box.center().x() - viewport.center().x()) <= 1);
        }
    }

    // A library dialog opened from an Arabic screen puts its confirming action at the trailing
    // end, the left, and Cancel before it, to its right.
    void dialogActionsMirror_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("confirmLeftOfCancel");
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("fa") << "fa" << true;
        QTest::newRow("de") << "de" << false;
    }
    void dialogActionsMirror()
    {
        QFETCH(QString, language);
        QFETCH(bool, confirmLeftOfCancel);
        // The program's window is left to right; the root view inside it holds the language.
        QWidget window;
        auto *root = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(root);
        LocalizationScope::install(root, language);
        window.resize(800, 600);
        window.show();
        auto *dialog = new DeleteConfirmDialog(std::nullopt, &window);
        QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("document-delete-cancel"));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("document-delete-confirm"));
        QVERIFY(cancel && confirm);
        QCOMPARE(confirm->mapTo(dialog, QPoint()).x() < cancel->mapTo(dialog, QPoint()).x(),
                 confirmLeftOfCancel);
        dialog->reject();
        QTRY_VERIFY(waiting.isReady());
        delete dialog;
    }
};

QTEST_MAIN(TestKitDirection)
#include "tst_kit_direction.moc"
