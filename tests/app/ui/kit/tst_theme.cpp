#include "ui/kit/localization_scope.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

namespace {

QWidget *tallContent(OvraSheet &)
{
    auto *content = new QWidget;
    content->setMinimumHeight(3000);
    return content;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(OvraTextStyle)

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void category_data()
    {
        QTest::addColumn<std::optional<QString>>("category");
        QTest::addColumn<QColor>("colour");
        using C = std::optional<QString>;
        QTest::newRow("none") << C() << QColor(Qt::white);
        QTest::newRow("finance") << C("finance") << QColor(0xF4, 0xC6, 0x5D);
        QTest::newRow("work") << C("work") << QColor(0xF4, 0xC6, 0x5D);
        QTest::newRow("housing") << C("housing") << QColor(0xC4, 0xE8, 0xD5);
        QTest::newRow("authorities") << C("authorities") << QColor(0xC4, 0xE8, 0xD5);
        QTest::newRow("health") << C("health") << QColor(0xFC, 0x86, 0x6F);
        QTest::newRow("insurance") << C("insurance") << QColor(0xFC, 0x86, 0x6F);
        QTest::newRow("other") << C("other") << QColor(0xEF, 0xF2, 0xFA);
        QTest::newRow("unknown") << C("Finance") << QColor(0xEF, 0xF2, 0xFA);
        QTest::newRow("empty") << C("") << QColor(0xEF, 0xF2, 0xFA);
    }
    void category()
    {
        QFETCH(std::optional<QString>, category);
        QFETCH(QColor, colour);
        QCOMPARE(OvraColors::category(category), colour);
    }

    void typeScale_data()
    {
        QTest::addColumn<OvraTextStyle>("style");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<qreal>("letterSpacing");
        QTest::addColumn<QString>("family");
        // Headings name their own face first where it is installed, the base family otherwise.
        const QString heading = QFontDatabase::families().contains("Garet Heavy")
                                    ? QStringLiteral("Garet Heavy")
                                    : QStringLiteral("Noto Sans");
        QTest::newRow("displayLarge") << OvraType::displayLarge() << 57 << -0.25 << "Noto Sans";
        QTest::newRow("headlineSmall") << OvraType::headlineSmall() << 24 << 0.0 << heading;
        QTest::newRow("titleLarge") << OvraType::titleLarge() << 19 << 0.0 << heading;
        QTest::newRow("bodyMedium") << OvraType::bodyMedium() << 14 << 0.25 << "Noto Sans";
        QTest::newRow("labelSmall") << OvraType::labelSmall() << 11 << 0.5 << "Noto Sans";
        QTest::newRow("counter") << OvraType::counter() << 12 << 0.0 << "Noto Sans";
    }
    void typeScale()
    {
        QFETCH(OvraTextStyle, style);
        QFETCH(int, pixelSize);
        QFETCH(qreal, letterSpacing);
        QFETCH(QString, family);
        const QFont font = style.font();
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.letterSpacing(), letterSpacing);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(font.families().first(), family);
        // Every style falls back to the Arabic face, so Arabic and Persian texts render.
        QVERIFY(font.families().contains("Noto Sans Arabic"));
        QVERIFY(font.families().indexOf("Noto Sans Arabic") > 0);
    }
    void headingsStayHeavyWithoutTheirFace()
    {
        const QFont font = OvraType::headlineSmall().font();
        if (QFontDatabase::families().contains("Garet Heavy"))
            QSKIP("the heading face is installed here");
        QCOMPARE(font.families().value(0), QStringLiteral("Noto Sans"));
        // A face that is not installed is not named: Qt would look for stand-ins for it first.
        QVERIFY(!font.families().contains(QStringLiteral("Garet Heavy")));
        QVERIFY(font.weight() >= QFont::Bold);
        QCOMPARE(OvraType::bodyMedium().font().weight(), QFont::Normal);
    }

    void identifiedWidgets_data()
    {
        QTest::addColumn<std::optional<bool>>("selected");
        QTest::newRow("selection left out") << std::optional<bool>();
        QTest::newRow("selected") << std::optional<bool>(true);
        QTest::newRow("not selected") << std::optional<bool>(false);
    }
    void identifiedWidgets()
    {
        QFETCH(std::optional<bool>, selected);
        QWidget root;
        auto *layout = new QVBoxLayout(&root);
        auto *label = identified("filed-card-title", new QLabel("Steuerbescheid"), selected);
        layout->addWidget(label);
        QCOMPARE(root.findChild<QLabel *>("filed-card-title"), label);
        // The spoken name stays the visible text.
        QCOMPARE(label->accessibleName(), QString());
        const QVariant property = label->property("selected");
        QCOMPARE(property.isValid(), selected.has_value());
        if (selected)
            QCOMPARE(property.toBool(), *selected);
    }

    // The palette is the application's; the style sheet lies on the window of a root view, where
    // it reaches the buttons of the window and of a dialog over it, and nowhere else.
    void themeAppliesToTheApplication()
    {
        ovraTheme().apply(*qApp);
        QVERIFY(OvraTheme::isApplied());
        QCOMPARE(qApp->palette().color(QPalette::Window), OvraColors::canvas);
        QCOMPARE(qApp->palette().color(QPalette::Text), OvraColors::ink);
        QVERIFY(qApp->styleSheet().isEmpty());
        QWidget window;
        auto *root = new QWidget(&window);
        LocalizationScope::install(root, QStringLiteral("de"));
        auto *button = new QPushButton("OK", root);
        button->ensurePolished();
        QVERIFY(button->minimumSizeHint().height() >= 48);
        QVERIFY(button->sizeHint().height() >= 48);
        auto *dialog = new QDialog(&window);
        auto *disabled = new QPushButton("OK", dialog);
        disabled->setEnabled(false);
        disabled->resize(120, 48);
        const QImage image = disabled->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, 4).rgb(), OvraColors::disabledFill.rgb());
        QPushButton apart("OK");
        apart.ensurePolished();
        QVERIFY(apart.sizeHint().height() < 48);
    }

    // A root view that was a window of its own gives the sheet to the window it moves into and
    // keeps none itself: no rule of the sheet applies twice. One put into a window before anything
    // in it was polished never carries it.
    void theSheetMovesWithTheRootView()
    {
        ovraTheme().apply(*qApp);
        auto *root = new QWidget;
        LocalizationScope::install(root, QStringLiteral("de"));
        auto *button = new QPushButton("OK", root);
        // Measured before anything is shown, the button has the sheet's size already.
        QVERIFY(button->sizeHint().height() >= 48);
        QCOMPARE(root->styleSheet(), ovraTheme().styleSheet);
        QWidget window;
        (new QVBoxLayout(&window))->addWidget(root);
        QCOMPARE(window.styleSheet(), ovraTheme().styleSheet);
        QVERIFY(root->styleSheet().isEmpty());
        window.show();
        QVERIFY(button->style()->inherits("QStyleSheetStyle"));
        QVERIFY(button->sizeHint().height() >= 48);

        auto *early = new QWidget;
        LocalizationScope::install(early, QStringLiteral("de"));
        auto *inside = new QPushButton("OK", early);
        QWidget other;
        (new QVBoxLayout(&other))->addWidget(early);
        QVERIFY(early->styleSheet().isEmpty());
        QCOMPARE(other.styleSheet(), ovraTheme().styleSheet);
        QVERIFY(inside->sizeHint().height() >= 48);
    }

    // A root view built while the dressing is held (its stacked pages shown, and so polished, as
    // they are added) wears no sheet of its own: put into a window, only the window parses it.
    // Left a window of its own, it takes the sheet at the next polish, and what was polished
    // before is polished again with it.
    void heldDressingWaitsForTheWindow()
    {
        ovraTheme().apply(*qApp);
        auto build = [](QWidget *root) {
            const OvraTheme::HeldDressing held;
            LocalizationScope::install(root, QStringLiteral("de"));
            auto *pages = new QStackedLayout(root);
            auto *button = new QPushButton("OK");
            pages->addWidget(button);
            return button;
        };
        auto *root = new QWidget;
        QPushButton *button = build(root);
        QVERIFY(root->styleSheet().isEmpty());
        QWidget window;
        (new QVBoxLayout(&window))->addWidget(root);
        QVERIFY(root->styleSheet().isEmpty());
        QCOMPARE(window.styleSheet(), ovraTheme().styleSheet);
        QVERIFY(button->sizeHint().height() >= 48);

        QWidget alone;
        QPushButton *lone = build(&alone);
        QVERIFY(alone.styleSheet().isEmpty());
        QVERIFY(lone->sizeHint().height() < 48); // polished without the sheet
        alone.show();
        QCOMPARE(alone.styleSheet(), ovraTheme().styleSheet);
        QVERIFY(lone->style()->inherits("QStyleSheetStyle"));
        QVERIFY(lone->sizeHint().height() >= 48);
    }

    void sheetResult_data()
    {
        QTest::addColumn<int>("how"); // 0 button, 1 Escape, 2 click on the scrim, 3 window goes away
        QTest::addColumn<std::optional<QString>>("result");
        QTest::newRow("chosen") << 0 << std::optional<QString>("chosen");
        QTest::newRow("escape") << 1 << std::optional<QString>();
        QTest::newRow("scrim") << 2 << std::optional<QString>();
        QTest::newRow("window gone") << 3 << std::optional<QString>();
    }
    void sheetResult()
    {
        QFETCH(int, how);
        QFETCH(std::optional<QString>, result);
        auto *window = new QWidget;
        window->resize(800, 600);
        auto *inside = new QWidget(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QPointer<QPushButton> choose;
        bool finished = false;
        std::optional<QString> got;
        QCoro::connect(showOvraSheet<QString>(inside,
                                              [&](OvraSheet &sheet) {
                                                  choose = new QPushButton("Choose");
                                                  QObject::connect(choose, &QPushButton::clicked, &sheet,
                                                                   [&sheet] {
                                                                       sheet.finish(QStringLiteral("chosen"));
                                                                   });
                                                  return choose.data();
                                              }),
                       this, [&](std::optional<QString> value) {
                           got = value;
                           finished = true;
                       });
        auto *sheet = window->findChild<OvraSheet *>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(!finished);
        switch (how) {
        case 0:
            QTest::mouseClick(choose, Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        case 2:
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case 3:
            delete window;
            window = nullptr;
            break;
        }
        QTRY_VERIFY(finished);
        QCOMPARE(got, result);
        delete window;
    }

    void sheetGeometry_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("wide window") << 1280 << 520;
        QTest::newRow("narrow window") << 400 << 400;
    }
    void sheetGeometry()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, panelWidth);
        QWidget window;
        window.resize(windowWidth, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QPushButton> footerButton;
        auto *sheet = new OvraSheet(&window, tallContent, [&](OvraSheet &) {
            footerButton = new QPushButton("Speichern");
            return footerButton.data();
        });
        sheet->show();
        QCoreApplication::processEvents();
        const QRect panel = sheet->panel()->geometry();
        QCOMPARE(panel.width(), panelWidth);
        QCOMPARE(panel.left() + panel.width() / 2, window.width() / 2);
        QCOMPARE(panel.bottom(), window.height() - 1);
        // However tall the content, a band of the scrim stays above the panel.
        QCOMPARE(panel.top(), OvraSheet::topGap);

        // The content scrolls; the footer stays in view below it.
        QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(footerButton->isVisible());
        const QRect footerInPanel(footerButton->mapTo(sheet->panel(), QPoint()), footerButton->size());
        QVERIFY(sheet->panel()->rect().contains(footerInPanel));
        QVERIFY(footerInPanel.top() >= sheet->scrollArea()->geometry().bottom());
        sheet->finish();
    }

    // A sheet of wrapped texts is as tall as they are at the panel's width: no blank band under
    // its last row (a wrapped text's own size hint is several lines for what is one here).
    void sheetFitsWrappedContent_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide window") << 1280;
        QTest::newRow("narrow window") << 560;
    }
    void sheetFitsWrappedContent()
    {
        QFETCH(int, windowWidth);
        QWidget window;
        window.resize(windowWidth, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QPushButton> last;
        auto *sheet = new OvraSheet(&window,
                                    [&](OvraSheet &) {
                                        auto *content = new QWidget;
                                        auto *column = new QVBoxLayout(content);
                                        column->setContentsMargins(0, 0, 0, 0);
                                        for (int i = 0; i < 4; ++i) {
                                            auto *text = new QLabel(QStringLiteral(
                                                "Erinnerungen kommen auf dem Handy, auf dem es läuft."));
                                            text->setWordWrap(true);
                                            column->addWidget(text);
                                        }
                                        last = new QPushButton(QStringLiteral("Speichern"));
                                        column->addWidget(last);
                                        return content;
                                    },
                                    {});
        sheet->show();
        QCoreApplication::processEvents();
        const QRect panel = sheet->panel()->rect();
        const QRect button(last->mapTo(sheet->panel(), QPoint()), last->size());
        QVERIFY(panel.contains(button));
        // Below the last row only the sheet's bottom pad of 16.
        QVERIFY2(panel.bottom() - button.bottom() <= 16 + 2,
                 qPrintable(QString::number(panel.bottom() - button.bottom())));
        QVERIFY(sheet->panel()->geometry().top() > OvraSheet::topGap);
        sheet->finish();
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
