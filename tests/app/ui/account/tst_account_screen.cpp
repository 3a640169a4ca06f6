/*
 * Tests the account screen on two levels: the plain rules behind it (row stacking, help links,
 * code shape) as data tables, and the whole page in a real window over a fake backend. The Screen
 * helper builds the application state, window and navigator, and its click, find and message
 * methods let a test act and read as a person would. Tests script the backend's next answer or
 * hold it with a gate, click through the page, and then compare widgets, session and backend
 * records. Most waiting is done by running the event loop in settle or by retrying checks.
 */
#include "ui/account/account_rules.h"
#include "ui/account/account_row.h"
#include "ui/account/account_page.h"
#include "ui/account/account_screen.h"
#include "ui/account/profile_avatar.h"
#include "ui/account/profile_photo_sheet.h"
#include "ui/auth/email_code.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "profile_photo_controller.h"
#include "services/profile/profile_photo.h"
#include "support/fake_account_backend.h"
#include "ui/kit/chevron.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/workspace/workspace_screen.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The tests expect the initials LH for this account, matching the two words before the at sign.
const QString email = QStringLiteral("lena.hoffmann@example.org");

// The terms version set here is the one helpRows expects when the user has no recorded terms.
BuildSettings withWebsite()
{
    BuildSettings settings;
    settings.websiteUrl = QStringLiteral("https://vorlind.example");
    settings.customerTermsVersion = QStringLiteral("customer-2026-11-27.1");
    return settings;
}

// Encodes a single-colour picture wider than it is high. The uniform colour lets a test look at
// one pixel of the drawn avatar and know what it must be, whatever the scaling or cropping.
QByteArray png(QColor colour)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picker as the test wants it to answer.
class FakeSource final : public ProfilePhotoSource
{
public:
    // The outcomes of a picker: data, nothing chosen, access refused, or some other failure.
    // changePhoto expects a different reaction to each.
    enum class Mode { bytes, cancel, denied, fails };
    Mode mode = Mode::bytes;
    QByteArray bytes;
    int picks = 0;
    // Counts the call and notes the camera flag before choosing the outcome, so both are recorded
    // even when the pick is cancelled or throws. In mode bytes the switch is left and the prepared
    // data returned; that data need not be an image.
    QCoro::Task<std::optional<QByteArray>> pick(bool camera) override
    {
        ++picks;
        lastCamera = camera;
        switch (mode) {
        case Mode::cancel:
            co_return std::nullopt;
        case Mode::denied:
            throw ProfilePhotoDenied();
        case Mode::fails:
            throw std::runtime_error("picker broke");
        case Mode::bytes:
            break;
        }
        co_return bytes;
    }
    // Starts as true so that a later false proves that pick was really called with the gallery
    // choice.
    bool lastCamera = true;
};

// Keeps the requested addresses and opens nothing. An address is recorded also when answer is
// false, the value with which a test plays a system that cannot open links.
class RecordingOpener final : public LinkOpener
{
public:
    bool answer = true;
    QList<QUrl> opened;
    bool open(const QUrl &address) override
    {
        opened << address;
        return answer;
    }
};

// The account page in a window of the language over the application state.
struct Screen
{
    // Builds the application over FakeAccountBackend, which deletes accounts by e-mailed code.
    // This is the constructor that makes backend() valid.
    explicit Screen(const QString &language, BuildSettings settings = withWebsite())
        : app([](Clock &clock) { return std::make_shared<FakeAccountBackend>(clock); })
    {
        show(language, std::move(settings));
    }
    // Over the password backend.
    Screen(const QString &language, BackendKind kind) : app(kind) { show(language, withWebsite()); }
    // Shared by both constructors. The localization is installed on the window before the
    // navigator and any page are created in it. The window is shown here because find, clicks and
    // the visibility checks work on visible widgets.
    void show(const QString &language, BuildSettings settings)
    {
        LocalizationScope::install(&window, language);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        navigator->setHome(new QWidget);
        window.resize(900, 1400);
        window.show();
        this->settings = std::move(settings);
    }
    // The opener is installed globally, so it is taken out here; otherwise the one from this test
    // would stay active in the next.
    ~Screen() { LinkOpener::install(nullptr); }

    // Creates the page over the current session, so the user must be signed in or the demo entered
    // before. Until then page is null and screen() and message() must not be used.
    void open()
    {
        page = new AccountPage(*app.controller, settings, nullptr);
        navigator->pushPage(page);
        settle();
    }
    // Signs in, prepares the photo and its source, and opens the page last, so the page is built
    // with the fake picker in place. A photo can be stored only with the code backend; with the
    // password backend the flag has no effect. The photo reaches the controller through the event
    // loop, which is why tests wait for it before using it.
    void signIn(bool photo = false)
    {
        const OvraUser user = app.startSignedIn(email);
        if (photo && app.codeBackend)
            backend().photos.insert(user.id, {png(Qt::red), QStringLiteral("s1")});
        app.controller->profilePhoto().setSource(source);
        settle();
        open();
    }
    // An unchecked cast that holds only for a Screen made with the first constructor. Tests over
    // the password backend go through app.backend instead.
    FakeAccountBackend &backend() { return static_cast<FakeAccountBackend &>(*app.backend); }
    const AppLocalizations &texts() const { return AppLocalizations::of(&window); }
    AccountScreen *screen() const { return page->screen(); }
    template<typename W = QWidget>
    W *find(const QString &id) const
    {
        // Searches the whole window from the last match backwards and takes the first visible one.
        // Names can occur more than once, for instance in a dialog being closed and its successor,
        // and the newest one on view is meant. Returns null when nothing visible matches, which
        // shown() turns into a yes or no.
        const QList<W *> all = window.findChildren<W *>(id);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }
    bool shown(const QString &id) const { return find(id) != nullptr; }
    AccountRow *row(const QString &id) const { return find<AccountRow>(id); }
    // Lets queued work finish: one event may post another, so several rounds are run. Deferred
    // deletions are sent explicitly, because processEvents called outside a running event loop
    // does not carry them out, and closed dialogs and pages would stay in the window's tree.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Presses the middle of the widget as a mouse would and then lets the results arrive. The
    // widget must be visible and enabled, since a disabled one would ignore the press. A failing
    // check returns from this helper alone; the calling test goes on, already marked as failed.
    void click(const QString &id)
    {
        QWidget *target = find(id);
        QVERIFY2(target, qPrintable(id));
        QVERIFY2(target->isEnabled(), qPrintable(id));
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    }
    // The text of the message on view, or empty when there is none. It looks the host up from the
    // page, so it needs an open page.
    QString message() const
    {
        MessageHost *host = MessageHost::of(page);
        return host && host->isShowing() ? host->text() : QString();
    }
    // Names of the card's visible rows in the order of the widget tree, so comparing the list also
    // checks the order. The AI row is no AccountRow and is let in by its name. A card that is not
    // shown gives an empty list.
    QStringList visibleRowsOf(const QString &cardId) const
    {
        QStringList ids;
        QWidget *card = find(cardId);
        if (!card)
            return ids;
        for (QWidget *child : card->findChildren<QWidget *>())
            if (child->isVisible()
                && (qobject_cast<AccountRow *>(child) || child->objectName() == u"account-ai-off"))
                ids << child->objectName();
        return ids;
    }

    // The 1-pixel lines shown between the rows of a card.
    int visibleDividers(const QString &cardId) const
    {
        int lines = 0;
        if (QWidget *card = find(cardId))
            for (QWidget *child : card->findChildren<QWidget *>())
                if (child->isVisible() && child->height() == 1 && child->objectName().isEmpty())
                    ++lines;
        return lines;
    }

    // Declared before the window and so destroyed after it: the page refers to the controller and
    // must be gone first. It is also constructed first, which lets the constructors fill the
    // window in their bodies.
    ControllerFixture app;
    QWidget window;
    Navigator *navigator = nullptr;
    AccountPage *page = nullptr;
    BuildSettings settings;
    // Shared with the photo controller, so changing mode or bytes here also changes what the next
    // pick returns.
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
};

// Types any script, as a keyboard layout of that language would.
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// Whether the widget's picture holds pixels close to the colour (text drawn in it).
bool paintsIn(QWidget *widget, QColor colour)
{
    const QImage image = widget->grab().toImage();
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    <= 20;
        }
    return near > 10;
}

// Finds the row's visible label by its exact text, because the title label is not looked up by
// name. Returns null when no such label is on view.
QLabel *labelReading(QWidget *row, const QString &text)
{
    for (QLabel *label : row->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class AccountScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test row, also after a failed one, so a text scale installed by one test
    // does not change the layout of the next.
    void cleanup() { PlatformPrefs::install(nullptr); }

    void stackingRule_data();
    void stackingRule();
    void helpRows_data();
    void helpRows();
    void deletionCodeShape_data();
    void deletionCodeShape();

    void signedInScreen_data();
    void signedInScreen();
    void sampleWorkspace_data();
    void sampleWorkspace();
    void languageValueMovesUnderTheTitle();
    void pagesAndInformation();
    void avatarSizes();
    void mainScreenShowsTheAccountPicture();

    void changePhoto_data();
    void changePhoto();
    void removePhoto();
    void closedWhileItsWorkWaitsEndsQuietly_data();
    void closedWhileItsWorkWaitsEndsQuietly();
    void photoSheetLinesUpAtTheInset_data();
    void photoSheetLinesUpAtTheInset();

    void deletionByCode_data();
    void deletionByCode();
    void deletionDialogOpensOnce();
    void withdrawingHealthConsentDeletesTheAccount();
    void failedCodeRequestKeepsTheFirstStage();
    void deletionByPassword_data();
    void deletionByPassword();
};

void AccountScreenTest::stackingRule_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("word");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("trailing");
    QTest::addColumn<bool>("stacked");
    // W 400, icon and chevron: fixed 112, the word may take 400 - 112 - 8 - reserve.
    QTest::newRow("scale 1.2 never stacks") << 400.0 << 390.0 << 100.0 << 1.2 << true << true << false;
    // With a value of 100 the word may take 400 - 112 - 8 - 100 = 180. This row and the two after
    // it mark the boundary: 180 still fits, 181 stacks.
    QTest::newRow("fits beside the value") << 400.0 << 180.0 << 100.0 << 2.0 << true << true << false;
    QTest::newRow("exactly fits") << 400.0 << 180.0 << 100.0 << 2.0 << true << true << false;
    QTest::newRow("one pixel too wide") << 400.0 << 181.0 << 100.0 << 2.0 << true << true << true;
    // A value of 300 does not get its full width. With 40 percent of the row, 160, reserved for
    // it, 400 - 112 - 8 - 160 = 120 is left: 129 stacks, and 120 in the next row just fits.
    QTest::newRow("long value reserves 40 percent") << 400.0 << 129.0 << 300.0 << 2.0 << true << true << true;
    QTest::newRow("long value, short word") << 400.0 << 120.0 << 300.0 << 2.0 << true << true << false;
    // Without the icon the fixed part drops from 112 to 64, so 400 - 64 - 8 - 100 = 228. Without
    // the trailing icon it drops to 80, which gives the 212 of the next row.
    QTest::newRow("no icon frees 48") << 400.0 << 228.0 << 100.0 << 2.0 << false << true << false;
    QTest::newRow("no trailing icon frees 32") << 400.0 << 212.0 << 100.0 << 2.0 << true << false << false;
    // Even a word of 390 keeps the row unstacked here, as there is no value that could move below
    // the title.
    QTest::newRow("no value") << 400.0 << 390.0 << 0.0 << 2.0 << true << true << false;
}

void AccountScreenTest::stackingRule()
{
    QFETCH(double, width);
    QFETCH(double, word);
    QFETCH(double, value);
    QFETCH(double, scale);
    QFETCH(bool, icon);
    QFETCH(bool, trailing);
    QFETCH(bool, stacked);
    AccountRowMeasure m;
    m.rowWidth = width;
    m.widestWord = word;
    m.valueWidth = value;
    m.textScale = scale;
    // The table has no column for this: a width of 0 stands for a row without a value.
    m.hasValue = value > 0;
    m.hasIcon = icon;
    m.hasTrailingIcon = trailing;
    QCOMPARE(accountRowStacked(m), stacked);
    // Leading, trailing and doubled blanks as well as a tab separate words without producing empty
    // ones, which would otherwise enter the search for the widest word.
    QCOMPARE(accountTitleWords(QStringLiteral("  Sprache  der\tOberfläche ")),
             (QStringList{QStringLiteral("Sprache"), QStringLiteral("der"), QStringLiteral("Oberfläche")}));
}

void AccountScreenTest::helpRows_data()
{
    QTest::addColumn<bool>("website");
    // The terms recorded for the user. Empty means none are recorded, in which case the version
    // from the build settings is used.
    QTest::addColumn<std::optional<QString>>("terms");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("paths");
    // An id is "legal-" followed by the path without its slashes: "datenschutz/kunden/" becomes
    // "legal-datenschutzkunden". The agb row carries the version, so its id changes with the
    // terms.
    const QStringList fourIds{"legal-hilfe", "legal-agbcustomer-2026-11-27.1", "legal-datenschutzkunden",
                              "legal-impressum"};
    QTest::newRow("no recorded terms: the current ones")
        << true << std::optional<QString>() << fourIds
        << QStringList{"hilfe/", "agb/customer-2026-11-27.1/", "datenschutz/kunden/", "impressum/"};
    QTest::newRow("older customer terms")
        << true << std::optional<QString>("customer-2026-01-02.3")
        << QStringList{"legal-hilfe", "legal-agbcustomer-2026-01-02.3", "legal-datenschutzkunden",
                       "legal-impressum"}
        << QStringList{"hilfe/", "agb/customer-2026-01-02.3/", "datenschutz/kunden/", "impressum/"};
    // Pilot terms have one page without a version in its path, so the version 2026-11-19.3 appears
    // in neither id nor path.
    QTest::newRow("pilot terms") << true << std::optional<QString>("pilot-2026-11-19.3")
                                 << QStringList{"legal-hilfe", "legal-pilotbedingungen",
                                                "legal-datenschutzkunden", "legal-impressum"}
                                 << QStringList{"hilfe/", "pilotbedingungen/", "datenschutz/kunden/",
                                                "impressum/"};
    QTest::newRow("unknown terms: no terms row, order kept")
        << true << std::optional<QString>("v7")
        << QStringList{"legal-hilfe", "legal-datenschutzkunden", "legal-impressum"}
        << QStringList{"hilfe/", "datenschutz/kunden/", "impressum/"};
    QTest::newRow("no web site") << false << std::optional<QString>() << QStringList() << QStringList();
}

void AccountScreenTest::helpRows()
{
    QFETCH(bool, website);
    QFETCH(std::optional<QString>, terms);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, paths);
    BuildSettings settings = withWebsite();
    if (!website)
        settings.websiteUrl = QStringLiteral("not a site");
    QStringList gotIds, gotPaths;
    for (const AccountHelpRow &row : accountHelpRows(terms, settings)) {
        gotIds << row.id;
        gotPaths << row.path;
    }
    QCOMPARE(gotIds, ids);
    QCOMPARE(gotPaths, paths);
}

void AccountScreenTest::deletionCodeShape_data()
{
    // The accepted length runs from six to ten digits, and each limit is tested together with its
    // neighbour: 5 and 11 are refused.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("five digits") << "12345" << false;
    QTest::newRow("six digits") << "123456" << true;
    QTest::newRow("ten digits") << "1234567890" << true;
    QTest::newRow("eleven digits") << "12345678901" << false;
    QTest::newRow("letters") << "12a456" << false;
    QTest::newRow("blank inside") << "123 456" << false;
    QTest::newRow("empty") << "" << false;
    // The shape check gets digits that normalizeEmailCode has already converted, the same order of
    // steps the deletion dialog needs for typed Persian digits.
    QTest::newRow("Persian digits after normalising") << normalizeEmailCode(QStringLiteral("۱۲۳۴۵۶")) << true;
}

void AccountScreenTest::deletionCodeShape()
{
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    QCOMPARE(isDeletionCode(code), accepted);
}

void AccountScreenTest::signedInScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("languageName");
    QTest::newRow("German") << "de"
                            << "Deutsch";
    QTest::newRow("Persian") << "fa"
                             << "فارسی";
}

void AccountScreenTest::signedInScreen()
{
    QFETCH(QString, language);
    QFETCH(QString, languageName);
    Screen s(language);
    // The picker shows the stored language, so the preference is written before signIn opens the
    // page.
    s.app.preferences.values.insert(QStringLiteral("locale"), language);
    s.signIn();
    const AppLocalizations &l = s.texts();
    QCOMPARE(s.page->isRightToLeft(), language == u"fa");
    // The rows' chevrons point onwards in the screen's direction, the AI row's as well.
    for (const char *id : {"account-ai-off", "language-picker"}) {
        QWidget *row = s.find<QWidget>(QString::fromLatin1(id));
        QVERIFY2(row && row->findChild<ChevronMark *>(), id);
        QCOMPARE(row->findChild<ChevronMark *>()->pointsLeft(), language == u"fa");
    }
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-head-title"))->accessibleName(), email);
    // The head's title stays left to right, also in Persian.
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-head-title"))->layoutDirection(), Qt::LeftToRight);
    QWidget *avatar = s.find(QStringLiteral("account-avatar"));
    QVERIFY(avatar);
    QCOMPARE(avatar->accessibleName(), l.profilePhotoChange());
    // Asked for by type and without a name, so this is the last visible avatar in the window, the
    // one in the page's head.
    QCOMPARE(s.find<ProfileAvatar>(QString())->initials(), QStringLiteral("LH"));

    QCOMPARE(s.visibleRowsOf(QStringLiteral("account-card-language")), QStringList{"language-picker"});
    QCOMPARE(s.row(QStringLiteral("language-picker"))->value(), std::optional<QString>(languageName));
    // The order counts as well, since visibleRowsOf lists the rows as they stand in the card.
    QCOMPARE(s.visibleRowsOf(QStringLiteral("account-card-privacy")),
             (QStringList{"account-export", "account-ai-off", "account-withdraw-e1", "account-legal"}));
    QCOMPARE(s.visibleRowsOf(QStringLiteral("account-card-help")),
             (QStringList{"legal-hilfe", "legal-agbcustomer-2026-11-27.1", "legal-datenschutzkunden",
                          "legal-impressum"}));
    QCOMPARE(s.row(QStringLiteral("legal-hilfe"))->accessibleDescription(), l.opensInBrowser());
    QCOMPARE(s.row(QStringLiteral("account-signout"))->title(), l.signOut());
    QCOMPARE(s.row(QStringLiteral("account-delete"))->title(), l.deleteAccount());
    QCOMPARE(s.row(QStringLiteral("account-export"))->title(), l.exportAccount());
    for (const char *id : {"account-export", "account-withdraw-e1", "account-delete", "account-signout"})
        QVERIFY2(s.row(QString::fromLatin1(id))->isEnabled(), id);
    // The delete row reads as destructive, its words as well as its icon; a value is muted as
    // secondary text is elsewhere, titles in ink.
    QLabel *deleteTitle = labelReading(s.row(QStringLiteral("account-delete")), l.deleteAccount());
    QVERIFY(deleteTitle);
    // Both directions are checked: the danger colour must be there and the ink colour must not, so
    // a title painted in ink beside a red icon would fail.
    QVERIFY(paintsIn(deleteTitle, OvraColors::danger));
    QVERIFY(!paintsIn(deleteTitle, OvraColors::ink));
    QLabel *signOutTitle = labelReading(s.row(QStringLiteral("account-signout")), l.signOut());
    QVERIFY(paintsIn(signOutTitle, OvraColors::ink));
    QWidget *languageValue = s.find(QStringLiteral("language-picker-value"));
    QVERIFY(languageValue);
    QVERIFY(paintsIn(languageValue, OvraColors::muted));
    QVERIFY(!paintsIn(languageValue, OvraColors::ink));

    // While an export runs, export, withdrawal and deletion are off; sign-out stays.
    s.backend().exportParts = FakeAccountBackend::partsOf(2);
    FakeGate hold;
    s.backend().next(QStringLiteral("exportPart")).waitFor(hold);
    s.click(QStringLiteral("account-export"));
    QVERIFY(s.screen()->busy());
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-export-progress-text"))->text(), l.exportPreparing());
    for (const char *id : {"account-export", "account-withdraw-e1", "account-delete"})
        QVERIFY2(!s.row(QString::fromLatin1(id))->isEnabled(), id);
    QVERIFY(s.row(QStringLiteral("account-signout"))->isEnabled());
    // Stop is pressed while the first part is still held, so the answer finds the request to stop
    // already made. The part in flight is delivered but not saved: one part handed out, none of
    // two saved.
    s.click(QStringLiteral("account-export-stop"));
    hold.open();
    QTRY_VERIFY(!s.screen()->busy());
    // Stopped before anything was saved: said so, and nothing more was fetched.
    QCOMPARE(s.message(), l.exportPartsStopped(0, 2));
    QCOMPARE(s.backend().partsHandedOut, 1);
    QVERIFY(s.row(QStringLiteral("account-delete"))->isEnabled());
    // One line between neighbours, none left over from the progress strip.
    s.settle();
    QCOMPARE(s.visibleDividers(QStringLiteral("account-card-privacy")), 3);

    s.click(QStringLiteral("account-signout"));
    QTRY_VERIFY(!s.app.controller->session().user());
}

void AccountScreenTest::sampleWorkspace_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Persian") << "fa";
}

void AccountScreenTest::sampleWorkspace()
{
    QFETCH(QString, language);
    Screen s(language);
    // The demo is entered without signing in, so signIn is not used and the page is opened by hand
    // afterwards.
    stand_in::await(s.app.controller->initialize());
    s.app.controller->enterDemo();
    s.open();
    const AppLocalizations &l = s.texts();
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-head-title"))->accessibleName(), l.demoLabel());
    QVERIFY(!s.shown(QStringLiteral("account-avatar")));
    // The tappable avatar is missing in the demo, but a plain one is still drawn; it is found by
    // type and visibility.
    const QList<ProfileAvatar *> avatars = s.page->findChildren<ProfileAvatar *>();
    const auto plain =
        std::find_if(avatars.begin(), avatars.end(), [](ProfileAvatar *a) { return a->isVisible(); });
    QVERIFY(plain != avatars.end());
    QCOMPARE((*plain)->initials(), QString()); // the person icon
    QVERIFY(!(*plain)->showsPhoto());
    QCOMPARE(s.visibleRowsOf(QStringLiteral("account-card-privacy")), QStringList{"account-legal"});
    QCOMPARE(s.visibleDividers(QStringLiteral("account-card-privacy")), 0);
    QVERIFY(!s.shown(QStringLiteral("account-card-delete")));
    QCOMPARE(s.row(QStringLiteral("account-signout"))->title(), l.leaveDemo());

    // Called directly because the demo's card has no export row to click. The method itself must
    // refuse with the demo message, whichever way it is reached.
    stand_in::await(s.screen()->exportAccount());
    QCOMPARE(s.message(), l.demoOnlyAction());
    // Returns without opening a dialog, so awaiting it does not wait for an answer from the
    // person.
    stand_in::await(s.screen()->deleteAccount());
    QVERIFY(!s.shown(QStringLiteral("account-delete-dialog")));

    s.click(QStringLiteral("account-signout"));
    QTRY_VERIFY(!s.app.controller->session().isDemo());
}

void AccountScreenTest::languageValueMovesUnderTheTitle()
{
    // Installed before the window exists, so the page is laid out with the doubled text scale from
    // the start. The test keeps its own pointer in order to change the scale later.
    auto prefs = std::make_shared<FixedPlatformPrefs>(false, 2.0);
    PlatformPrefs::install(prefs);
    Screen s(QStringLiteral("de"));
    // Narrower than the usual 900, so that the long title word and the value cannot share a line
    // at scale 2.
    s.window.resize(360, 1400);
    s.signIn();
    AccountRow *row = s.row(QStringLiteral("language-picker"));
    row->setTexts(QStringLiteral("Oberflächensprache"), std::nullopt,
                  QStringLiteral("Deutsch (Deutschland)"));
    s.settle();
    QVERIFY(row->stacked());
    QVERIFY(s.shown(QStringLiteral("language-picker-value-below")));
    QVERIFY(!s.shown(QStringLiteral("language-picker-value")));

    // At 1.2 the rule does not stack whatever the widths, as the first row of stackingRule shows.
    // The same texts are set once more after the change, and the value must then be back beside
    // the title under its other name.
    prefs->scale = 1.2;
    row->setTexts(QStringLiteral("Oberflächensprache"), std::nullopt,
                  QStringLiteral("Deutsch (Deutschland)"));
    s.settle();
    QVERIFY(!row->stacked());
    QVERIFY(s.shown(QStringLiteral("language-picker-value")));
}

void AccountScreenTest::pagesAndInformation()
{
    Screen s(QStringLiteral("de"));
    auto opener = std::make_shared<RecordingOpener>();
    LinkOpener::install(opener);
    s.signIn();
    s.click(QStringLiteral("legal-datenschutzkunden"));
    // The opened address is the web site's address, a slash and the row's path. A successful
    // opening shows no message.
    QCOMPARE(opener->opened,
             QList<QUrl>{QUrl(QStringLiteral("https://vorlind.example/datenschutz/kunden/"))});
    QCOMPARE(s.message(), QString());
    // The same recorder now reports failure, and the click must lead to a message instead of
    // passing silently.
    opener->answer = false;
    s.click(QStringLiteral("legal-impressum"));
    QCOMPARE(s.message(), s.texts().linkOpenFailed());

    s.click(QStringLiteral("account-legal"));
    auto *dialog = s.find<QDialog>(QStringLiteral("information-dialog"));
    QVERIFY(dialog);
    QCOMPARE(s.find<QLabel>(QStringLiteral("information-body"))->text(), s.texts().legalBodyCustomer());
    s.click(QStringLiteral("information-close"));
    QVERIFY(!s.shown(QStringLiteral("information-dialog")));

    // Without a web site the help card is gone.
    Screen bare(QStringLiteral("de"), BuildSettings{});
    bare.signIn();
    QVERIFY(!bare.shown(QStringLiteral("account-card-help")));
}

void AccountScreenTest::avatarSizes()
{
    ProfileAvatar small(32, std::nullopt, QStringLiteral("LH"));
    ProfileAvatar large(96, std::nullopt, QStringLiteral("LH"));
    // The inset is not one fixed share of the side: 4 of 32 is an eighth, 16 of 96 a sixth.
    QCOMPARE(small.initialsInset(), 4);
    QCOMPARE(large.initialsInset(), 16);
    QVERIFY(large.initialsPixelSize() > small.initialsPixelSize());
    // 24 is the room left in the small avatar after an inset of 4 on both sides: 32 - 2 * 4.
    QVERIFY(small.initialsPixelSize() <= 24);
    // Bytes that are no image show the initials; a photo shows itself.
    ProfileAvatar broken(96, QByteArray("not a jpeg"), QStringLiteral("LH"));
    QVERIFY(!broken.showsPhoto());
    ProfileAvatar photo(96, png(Qt::red), QStringLiteral("LH"));
    QVERIFY(photo.showsPhoto());
    const QImage drawn = photo.grab().toImage();
    // The pixel at 48, 48 lies at the centre of the 96-pixel avatar, well away from any rounded
    // edge.
    QCOMPARE(drawn.pixelColor(48, 48), QColor(Qt::red));
}

void AccountScreenTest::mainScreenShowsTheAccountPicture()
{
    Screen s(QStringLiteral("de"));
    const OvraUser user = s.app.startSignedIn(email);
    // Stored only after the sign-in, so the main screen first shows the initials. The page is not
    // opened in this test: s.page stays null and the workspace takes the navigator's home place.
    s.backend().photos.insert(user.id, {png(Qt::red), QStringLiteral("s1")});
    auto *workspace = new WorkspaceScreen(*s.app.controller, nullptr, {}, nullptr, &s.app.clock);
    s.navigator->setHome(workspace);
    s.settle();
    QWidget *button = s.find(QStringLiteral("nav-account"));
    QVERIFY(button);
    auto *picture = button->findChild<ProfileAvatar *>();
    QVERIFY(picture);
    QCOMPARE(picture->side(), 32);
    QCOMPARE(picture->initials(), QStringLiteral("LH"));
    // The photo arrives from the server and the frame follows.
    stand_in::await(s.app.controller->session().refreshAccount());
    QTRY_VERIFY(picture->showsPhoto());

    stand_in::await(s.app.controller->signOut());
    s.app.controller->enterDemo();
    s.settle();
    // In the demo the button has no avatar at all, neither photo nor initials of the user who
    // signed out.
    QVERIFY(!button->findChild<ProfileAvatar *>());
}

void AccountScreenTest::changePhoto_data()
{
    QTest::addColumn<QString>("language");
    // The picker's mode travels through the table as a number and is cast back to FakeSource::Mode
    // in changePhoto.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");
    // Error code with which the upload fails, or empty when the server accepts it. The picked
    // bytes are a valid image in that row, so the failure can come from the upload only.
    QTest::addColumn<QString>("saveFailure");
    QTest::addColumn<QString>("expected"); // a text key, or empty for no message
    using M = FakeSource::Mode;
    QTest::newRow("de: saved") << "de" << int(M::bytes) << png(Qt::blue) << QString() << "saved";
    QTest::newRow("fa: saved") << "fa" << int(M::bytes) << png(Qt::blue) << QString() << "saved";
    QTest::newRow("de: not an image")
        << "de" << int(M::bytes) << QByteArray("garbage") << QString() << "unreadable";
    QTest::newRow("fa: not an image")
        << "fa" << int(M::bytes) << QByteArray("garbage") << QString() << "unreadable";
    QTest::newRow("de: picker cancelled") << "de" << int(M::cancel) << QByteArray() << QString() << "";
    QTest::newRow("de: access denied") << "de" << int(M::denied) << QByteArray() << QString() << "denied";
    QTest::newRow("de: picker broke") << "de" << int(M::fails) << QByteArray() << QString() << "generic";
    QTest::newRow("fa: upload fails") << "fa" << int(M::bytes) << png(Qt::blue) << "connection_error"
                                      << "connection";
}

void AccountScreenTest::changePhoto()
{
    QFETCH(QString, language);
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, saveFailure);
    QFETCH(QString, expected);
    Screen s(language);
    // The source object is shared with the controller, so it can be prepared before signIn hands
    // it over.
    s.source->mode = FakeSource::Mode(mode);
    s.source->bytes = bytes;
    s.signIn();
    if (!saveFailure.isEmpty())
        s.backend().next(QStringLiteral("saveProfilePhoto")).fail(saveFailure, 0);
    const AppLocalizations &l = s.texts();

    s.click(QStringLiteral("account-avatar"));
    QVERIFY(s.shown(QStringLiteral("profile-photo-sheet")));
    // No photo yet and no camera here: choose or cancel.
    QVERIFY(!s.shown(QStringLiteral("profile-photo-camera")));
    QVERIFY(!s.shown(QStringLiteral("profile-photo-remove")));
    QVERIFY(s.shown(QStringLiteral("profile-photo-cancel")));
    s.click(QStringLiteral("profile-photo-gallery"));
    QCOMPARE(s.source->picks, 1);
    QVERIFY(!s.source->lastCamera);
    // Picking, preparing and uploading run on after the click. The message and the backend are
    // read only once the controller is idle again.
    QTRY_VERIFY(!s.app.controller->profilePhoto().busy());
    s.settle();

    const QString message = expected == u"saved"        ? l.profilePhotoSaved()
                            : expected == u"unreadable" ? l.profilePhotoUnreadable()
                            : expected == u"denied"     ? l.profilePhotoAccessDenied()
                            : expected == u"generic"    ? l.genericError()
                            : expected == u"connection" ? errorMessage(l, QStringLiteral("connection_error"))
                                                        : QString();
    QCOMPARE(s.message(), message);
    const bool saved = expected == u"saved";
    // The account starts without a photo, so the backend must hold one exactly when the change was
    // saved. The controller is compared as well, since a failed upload must not leave a photo
    // visible that the server does not have.
    QCOMPARE(s.backend().photos.size(), saved ? 1 : 0);
    QCOMPARE(s.app.controller->profilePhoto().photo().has_value(), saved);
    if (saved) {
        // The head shows the new photo because it follows the controller.
        ProfileAvatar *avatar =
            s.find<QAbstractButton>(QStringLiteral("account-avatar"))->findChild<ProfileAvatar *>();
        QVERIFY(avatar->showsPhoto());
    }
}

void AccountScreenTest::removePhoto()
{
    Screen s(QStringLiteral("fa"));
    s.signIn(true);
    // The sheet offers removal only when there is a photo, so the test waits until the controller
    // has received it.
    QTRY_VERIFY(s.app.controller->profilePhoto().photo());
    s.click(QStringLiteral("account-avatar"));
    QVERIFY(s.shown(QStringLiteral("profile-photo-remove")));
    FakeGate gate;
    // Holds the server's answer, so the state during the removal can be looked at without a race.
    s.backend().next(QStringLiteral("deleteProfilePhoto")).waitFor(gate);
    s.click(QStringLiteral("profile-photo-remove"));
    // While it is removed, the avatar reads "Loading…" and cannot be tapped.
    QWidget *avatar = s.find(QStringLiteral("account-avatar"));
    QCOMPARE(avatar->accessibleName(), s.texts().loading());
    // Pressed directly and not through click, which insists on an enabled widget; here the press
    // must have no effect.
    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    s.settle();
    QVERIFY(!s.shown(QStringLiteral("profile-photo-sheet")));
    gate.open();
    QTRY_COMPARE(s.message(), s.texts().profilePhotoRemoved());
    // The same avatar widget is used throughout: it leaves the loading state by itself when the
    // answer arrives.
    QCOMPARE(avatar->accessibleName(), s.texts().profilePhotoChange());
    QVERIFY(s.backend().photos.isEmpty());
    QVERIFY(!avatar->findChild<ProfileAvatar *>()->showsPhoto());
}

void AccountScreenTest::closedWhileItsWorkWaitsEndsQuietly_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("the photo is removed") << false;
    QTest::newRow("the removal fails") << true;
}

// The page is closed while the photo's removal waits for the server: when the answer comes,
// the screen's work ends without a word (no message in the window, nothing reported), and the
// removal itself, the application's, still takes place.
void AccountScreenTest::closedWhileItsWorkWaitsEndsQuietly()
{
    QFETCH(bool, fails);
    Screen s(QStringLiteral("de"));
    s.signIn(true);
    QTRY_VERIFY(s.app.controller->profilePhoto().photo());
    s.click(QStringLiteral("account-avatar"));
    QVERIFY(s.shown(QStringLiteral("profile-photo-remove")));
    FakeGate gate;
    // The gate comes first and the failure second: the call waits until the gate opens and only
    // then fails, so the page is already closed when the error arrives.
    FakeStep &step = s.backend().next(QStringLiteral("deleteProfilePhoto")).waitFor(gate);
    if (fails)
        step.fail(QStringLiteral("network_error"), 0);
    // Taken before the click so that the end of the work can be seen later, whatever other tasks
    // are running.
    const int before = backgroundTasksRunning();
    s.click(QStringLiteral("profile-photo-remove"));
    // The removal must have reached the backend before the page is closed. Closing earlier would
    // test a request that had not been sent yet.
    QTRY_COMPARE(gate.waiting(), 1);
    // Watches the page without owning it. s.page is cleared after the pop because the helpers that
    // use it would reach into a deleted page; the later check proves that the page is really gone.
    QPointer<QWidget> page = s.page;
    QVERIFY(s.navigator->popPage(s.page));
    s.page = nullptr;
    s.settle();
    QTRY_VERIFY(!page);

    gate.open();
    s.settle();
    // The count must be back at its earlier value or below, so the task started by the click has
    // ended and does not hang on the closed page.
    QTRY_VERIFY(backgroundTasksRunning() < before + 1);
    // Looked up from the navigator, which outlives the page, so a message shown in the window
    // after closing would be noticed.
    MessageHost *host = MessageHost::of(s.navigator);
    QVERIFY2(!host || !host->isShowing(), qPrintable(host ? host->text() : QString()));
    QVERIFY(s.app.backgroundErrors.isEmpty());
    // The backend's record tells whether the removal took place: the photo is gone if the server
    // accepted it and still there if it failed.
    QCOMPARE(s.backend().photos.isEmpty(), !fails);
}

void AccountScreenTest::photoSheetLinesUpAtTheInset_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Persian") << "fa";
}

// Title, the rows' icons and the cancel button start at the sheet's one inset from the panel's
// leading edge, the right one in Persian.
void AccountScreenTest::photoSheetLinesUpAtTheInset()
{
    QFETCH(QString, language);
    Screen s(language);
    s.signIn(true);
    QTRY_VERIFY(s.app.controller->profilePhoto().photo());
    s.click(QStringLiteral("account-avatar"));
    QWidget *content = s.find(QStringLiteral("profile-photo-sheet"));
    QVERIFY(content);
    // The panel is the ancestor with the known name. The distances below are measured from its
    // edges and not from those of the content inside it.
    QWidget *panel = content->parentWidget();
    while (panel && panel->objectName() != u"ovra-sheet-panel")
        panel = panel->parentWidget();
    QVERIFY(panel);
    const bool rtl = language == u"fa";
    QCOMPARE(panel->isRightToLeft(), rtl);
    // Distance from the panel's leading edge to the given part of a widget. QRect::right() is left
    // + width - 1, hence the extra 1 for Persian: in a panel 400 wide, a box at 30 with width 350
    // has right 379, and 400 - 1 - 379 = 20.
    const auto inset = [&](QWidget *widget, QRect inside) {
        const QRect box(widget->mapTo(panel, inside.topLeft()), inside.size());
        return rtl ? panel->width() - 1 - box.right() : box.left();
    };
    auto *title = content->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(title);
    // The title is measured by its contents rectangle, so margins that the label keeps around its
    // text do not count as misalignment.
    QCOMPARE(inset(title, title->contentsRect()), OvraSpace::sheetInset);
    for (const char *id : {"profile-photo-gallery", "profile-photo-remove"}) {
        QWidget *row = s.find(QString::fromLatin1(id));
        QVERIFY2(row, id);
        QLabel *glyph = nullptr;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                glyph = label;
        QVERIFY2(glyph, id);
        QCOMPARE(inset(glyph, glyph->rect()), OvraSpace::sheetInset);
    }
    // Removing is destructive: its words are in the danger colour too.
    QVERIFY(
        paintsIn(labelReading(s.find(QStringLiteral("profile-photo-remove")), s.texts().profilePhotoRemove()),
                 OvraColors::danger));
    QWidget *cancel = s.find(QStringLiteral("profile-photo-cancel"));
    QCOMPARE(inset(cancel, cancel->rect()), OvraSpace::sheetInset);
    // Full width inside the inset at both sides.
    QCOMPARE(panel->width() - cancel->width(), 2 * OvraSpace::sheetInset);
}

void AccountScreenTest::deletionByCode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("serverFailure");
    QTest::addColumn<bool>("pending");
    // How often deletion may reach the server. A code of the wrong length is refused in the dialog
    // and costs no call; a well-formed wrong one costs one.
    QTest::addColumn<int>("serverCalls");
    QTest::addColumn<QString>("error"); // the error code shown, or empty when deleted
    QTest::newRow("de: five digits, no server call")
        << "de"
        << "12345" << QString() << false << 0 << "invalid_verification_code";
    QTest::newRow("fa: five Persian digits")
        << "fa"
        << "۱۲۳۴۵" << QString() << false << 0 << "invalid_verification_code";
    QTest::newRow("de: wrong code") << "de"
                                    << "654321" << QString() << false << 1 << "invalid_verification_code";
    QTest::newRow("fa: wrong code") << "fa"
                                    << "654321" << QString() << false << 1 << "invalid_verification_code";
    QTest::newRow("de: too old") << "de"
                                 << "123456"
                                 << "reauth_required" << false << 1 << "reauth_required";
    QTest::newRow("de: pending deletion") << "de"
                                          << "123456" << QString() << true << 1 << "";
    QTest::newRow("fa: pending deletion in Persian digits") << "fa"
                                                            << "۱۲۳۴۵۶" << QString() << true << 1 << "";
    QTest::newRow("de: deleted at once") << "de"
                                         << "123456" << QString() << false << 1 << "";
}

void AccountScreenTest::deletionByCode()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QString, serverFailure);
    QFETCH(bool, pending);
    QFETCH(int, serverCalls);
    QFETCH(QString, error);
    Screen s(language);
    s.signIn();
    const AppLocalizations &l = s.texts();
    if (pending) {
        s.backend().accountDeletion.pending = true;
        // The reference the server gives to a deletion that is still to be carried out; the
        // session must keep it after the account is signed out.
        s.backend().accountDeletion.reference = QStringLiteral("0123456789abcdef0123456789abcdef");
    }
    if (!serverFailure.isEmpty())
        s.backend().next(QStringLiteral("deleteAccount")).fail(serverFailure, 400);

    s.click(QStringLiteral("account-delete"));
    auto *dialog = s.find<QDialog>(QStringLiteral("account-delete-dialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->isRightToLeft(), language == u"fa");
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-delete-body"))->text(), l.deleteAccountBodyCode());
    QVERIFY(!s.shown(QStringLiteral("account-delete-code")));
    // The dialog has two stages. Sending requests the code once, replaces the body text and brings
    // up the code field, which must not be there before.
    s.click(QStringLiteral("account-delete-send"));
    QCOMPARE(s.backend().count(QStringLiteral("requestReauthCode")), 1);
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-delete-body"))->text(), l.authCodeBodyFlexible());
    auto *field = s.find<QLineEdit>(QStringLiteral("account-delete-code"));
    QVERIFY(field);
    typeText(field, typed);
    s.click(QStringLiteral("account-delete-confirm"));
    // The progress mark goes when the answer has come, whichever way the deletion ended, so both
    // branches below can start from here.
    QTRY_VERIFY(!s.find<QWidget>(QStringLiteral("account-delete-progress")));

    QCOMPARE(s.backend().count(QStringLiteral("deleteAccount")), serverCalls);
    if (!error.isEmpty()) {
        QVERIFY(s.shown(QStringLiteral("account-delete-dialog")));
        QCOMPARE(s.find<QLabel>(QStringLiteral("account-delete-error"))->text(), errorMessage(l, error));
        // The code field is marked while its problem shows, as on the sign-in code step.
        QCOMPARE(field->property("fieldState").toString(), QStringLiteral("error"));
        // A refused code leaves the account alone: the user stays signed in and the dialog stays
        // open for another try.
        QVERIFY(s.app.controller->session().user());
        // A code the server calls too old is cleared for the next one.
        QCOMPARE(field->text().isEmpty(), error == u"reauth_required");
        // The screen counts as busy for as long as the dialog is open, which keeps the other
        // account actions off. Cancelling has to release it.
        QVERIFY(s.screen()->busy());
        s.click(QStringLiteral("account-delete-cancel"));
        QTRY_VERIFY(!s.screen()->busy());
        return;
    }
    QTRY_VERIFY(!s.shown(QStringLiteral("account-delete-dialog")));
    QVERIFY(!s.app.controller->session().user());
    // A deletion carried out at once leaves nothing to follow up, so only a pending one is
    // remembered by the session.
    QCOMPARE(s.app.controller->session().lastDeletion().has_value(), pending);
    if (pending)
        QCOMPARE(s.app.controller->session().lastDeletion()->reference,
                 s.backend().accountDeletion.reference);
}

void AccountScreenTest::deletionDialogOpensOnce()
{
    Screen s(QStringLiteral("de"));
    s.signIn();
    AccountRow *row = s.row(QStringLiteral("account-delete"));
    // Two presses follow each other without any events being processed between them, as in a fast
    // double click, so the first must block the second at once.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // The third attempt goes past the row and must return while the dialog is open. If it waited
    // for an answer from the dialog, this await would not come back.
    stand_in::await(s.screen()->deleteAccount());
    s.settle();
    // Counted in the whole window with hidden dialogs included, so a second one that is not yet on
    // view would be found as well.
    QCOMPARE(s.window.findChildren<QDialog *>(QStringLiteral("account-delete-dialog")).size(), 1);
    QVERIFY(!row->isEnabled());
    s.click(QStringLiteral("account-delete-cancel"));
    QTRY_VERIFY(row->isEnabled());
    QVERIFY(s.app.controller->session().user());
}

void AccountScreenTest::withdrawingHealthConsentDeletesTheAccount()
{
    Screen s(QStringLiteral("fa"));
    s.signIn();
    s.backend().exportParts = FakeAccountBackend::partsOf(1);

    // Cancelled: nothing happens.
    s.click(QStringLiteral("account-withdraw-e1"));
    QVERIFY(s.shown(QStringLiteral("withdraw-e1-dialog")));
    s.click(QStringLiteral("withdraw-e1-cancel"));
    // Refusing the warning must not lead on to the deletion, and the same row can be used again
    // right after.
    QTRY_VERIFY(!s.shown(QStringLiteral("withdraw-e1-dialog")));
    QVERIFY(!s.shown(QStringLiteral("account-delete-dialog")));

    // Continued: the deletion by code follows, exactly as from the delete row.
    s.click(QStringLiteral("account-withdraw-e1"));
    s.click(QStringLiteral("withdraw-e1-continue"));
    QTRY_VERIFY(s.shown(QStringLiteral("account-delete-dialog")));
    // The deletion started from this row makes the screen busy, so the row itself is off until the
    // dialog ends.
    QVERIFY(!s.row(QStringLiteral("account-withdraw-e1"))->isEnabled());
    s.click(QStringLiteral("account-delete-send"));
    typeText(s.find<QLineEdit>(QStringLiteral("account-delete-code")), QStringLiteral("123456"));
    s.click(QStringLiteral("account-delete-confirm"));
    QTRY_VERIFY(!s.app.controller->session().user());
}

void AccountScreenTest::failedCodeRequestKeepsTheFirstStage()
{
    Screen s(QStringLiteral("fa"));
    s.signIn();
    // Fails one request only. The second press of the send button below is answered normally.
    s.backend().next(QStringLiteral("requestReauthCode")).fail(QStringLiteral("rate_limited"), 429);
    s.click(QStringLiteral("account-delete"));
    s.click(QStringLiteral("account-delete-send"));
    // The button is off while the request runs; its return shows that the failure has been handled
    // and the person can try again.
    QTRY_VERIFY(s.find<QPushButton>(QStringLiteral("account-delete-send"))
                && s.find<QPushButton>(QStringLiteral("account-delete-send"))->isEnabled());
    QCOMPARE(s.find<QLabel>(QStringLiteral("account-delete-error"))->text(),
             errorMessage(s.texts(), QStringLiteral("rate_limited")));
    QVERIFY(!s.shown(QStringLiteral("account-delete-code")));
    s.click(QStringLiteral("account-delete-send"));
    QVERIFY(s.shown(QStringLiteral("account-delete-code")));
    // The earlier error must disappear with the move to the second stage, or it would stand beside
    // a code field it has nothing to do with.
    QVERIFY(!s.shown(QStringLiteral("account-delete-error")));
}

void AccountScreenTest::deletionByPassword_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("de: right password") << "de"
                                        << "secret" << true;
    QTest::newRow("fa: wrong password") << "fa"
                                        << "wrong" << false;
}

void AccountScreenTest::deletionByPassword()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(bool, deleted);
    // The password backend asks for the password instead of a code and has its own dialog.
    // backend() must not be used here, because the object behind it is of another type.
    Screen s(language, BackendKind::rest);
    s.signIn();
    const AppLocalizations &l = s.texts();
    s.click(QStringLiteral("account-delete"));
    auto *dialog = s.find<QDialog>(QStringLiteral("account-delete-password-dialog"));
    QVERIFY(dialog);
    const bool rtl = language == u"fa";
    QCOMPARE(dialog->isRightToLeft(), rtl);
    auto *field = s.find<QLineEdit>(QStringLiteral("account-delete-password"));
    QVERIFY(field);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    typeText(field, typed);
    // The dots start at the labels' edge, the right one in Persian; confirming is destructive.
    QCOMPARE(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() > field->width() / 2, rtl);
    auto *confirm = s.find<QPushButton>(QStringLiteral("account-delete-confirm"));
    QCOMPARE(confirm->property("buttonStyle").toString(), QStringLiteral("danger"));
    // The confirming action stands at the trailing end, after Cancel: at the left in Persian.
    QWidget *cancel = s.find(QStringLiteral("account-delete-cancel"));
    // Both positions are converted to the dialog's coordinates, so they can be compared even if
    // the buttons have different parents.
    QCOMPARE(confirm->mapTo(dialog, QPoint()).x() < cancel->mapTo(dialog, QPoint()).x(), rtl);
    s.click(QStringLiteral("account-delete-confirm"));
    QTRY_VERIFY(!s.screen()->busy());
    // A wrong password is recognised by the server and not in the dialog, so one call is made in
    // both rows.
    QCOMPARE(s.app.backend->count(QStringLiteral("deleteAccount")), 1);
    QCOMPARE(!s.app.controller->session().user(), deleted);
    if (!deleted)
        QCOMPARE(s.message(), errorMessage(l, QStringLiteral("invalid_credentials")));
}

QTEST_MAIN(AccountScreenTest)
#include "tst_account_screen.moc"
