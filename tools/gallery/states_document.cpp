// Gallery states of the document screen: loading, loaded (PDF, image, converted Word file),
// with an explanation and with the explanation failing, with notices, the information and
// edit sheets, and the view of a document that no longer exists.
#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "host/speech_handler.h"
#include "platform/channels/binary_messenger.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_kind_label.h"
#include "ui/explain/demo_explanation.h"
#include "ui/consent/ai_consent.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/document/document_detail_screen.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/platform_prefs.h"
#include "ui/document_kit/reader_sheet.h"
#include "ui/root/ovra_app.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

namespace {

// Draws a letter page in memory and returns it as JPEG bytes: a bold heading, then grey bars in
// place of lines of text. At 620 by 877 pixels it has the proportions of an A4 sheet. The open
// function uses it as the answer for page previews.
QByteArray letterImage(const QString &heading)
{
    QImage image(620, 877, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(25, 37, 67));
    painter.drawText(60, 80, heading);
    for (int line = 0; line < 24; ++line) {
        const int width = 380 + (line * 71) % 120;
        painter.fillRect(60, 200 + line * 22, line % 6 == 5 ? width / 2 : width, 7, QColor(200, 205, 214));
    }
    // Painting has to end before the image is encoded, and the painter object itself lives on
    // until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// What a state needs after opening the screen. The page is the root or navigator around the screen
// and is what the state returns; the screen is what its later steps call; the document is the one
// the screen was opened with, whose identifier finds the server's row.
struct Opened
{
    QWidget *page = nullptr;
    DocumentDetailScreen *screen = nullptr;
    OvraDocument document;
};

// Puts a document on the sample server for the user and returns what the server hands back, which
// later steps should use. Title, size and file name are filled in only where the caller left them
// empty. The creation time and the text are replaced in any case, so a state that needs another
// text has to change the server's row afterwards.
OvraDocument stored(ControllerFixture &sample, const OvraUser &user, OvraDocument d)
{
    d.createdAt = Instant::fromDateTime(sample.clock.now().addDays(-2));
    if (d.title.isEmpty())
        d.title = QStringLiteral("Stromrechnung Dezember 2026");
    d.sizeBytes = d.sizeBytes ? d.sizeBytes : 248133;
    d.originalName = d.originalName.isEmpty() ? QStringLiteral("stromrechnung-dezember.pdf") : d.originalName;
    d.text = QStringLiteral(
        "Stadtwerke Beispielhausen\nIhre Rechnung für Dezember 2026.\nBitte zahlen Sie bis zum 18.12.2026.");
    return sample.backend->addDocument(user.id, d);
}

// The screen pushed over the main screen (over an empty page while nobody is signed in). Without
// signIn, the document is the state's own, stored for a user it signed in itself.
Opened open(GalleryContext &context, OvraDocument d, bool signIn = true)
{
    PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
    ControllerFixture &sample = context.sample();
    OvraUser user;
    if (signIn)
        user = sample.startSignedIn();
    Opened o;
    // After this d may have been moved from, so the lines below read o.document, which also has
    // the fields that stored() filled in.
    o.document = signIn ? stored(sample, user, std::move(d)) : d;
    // Set before the screen exists, so that its first request finds the answer. The same picture
    // serves for each page, so both pages of a two-page document carry the document's title as
    // heading.
    sample.backend->next(QStringLiteral("pagePreview")).always().answer(letterImage(o.document.title));
    o.screen = new DocumentDetailScreen(*sample.controller, o.document, std::nullopt);
    // Asks the session and not signIn: a state that signed in by itself passes signIn as false and
    // still gets the screen over the program's root.
    if (sample.controller->session().user()) {
        // Over the main screen of the program's root, as the main screen opens it.
        OvraApp *root = programRoot(sample);
        root->navigator()->pushPage(o.screen);
        o.page = root;
    } else {
        auto *navigator = new Navigator;
        navigator->setHome(new QWidget);
        navigator->pushPage(o.screen);
        o.page = navigator;
    }
    // Brings the screen to rest once it is shown. One finished load can set off the next, hence
    // the repeated settling; then the thread pool is waited for, and the last settle lets the
    // window take in what those threads delivered.
    context.afterShown([&context] {
        for (int i = 0; i < 10; ++i)
            context.settle();
        QThreadPool::globalInstance()->waitForDone();
        context.settle();
    });
    return o;
}

// The base document that the states vary: ready, filed under finance, two pages long. Title, file
// name and size stay empty on purpose of stored(), which fills them in.
OvraDocument pdf()
{
    OvraDocument d;
    d.status = QStringLiteral("ready");
    d.category = QStringLiteral("finance");
    d.pageCount = 2;
    return d;
}

} // namespace

GALLERY_STATE("document-loading", "the document screen while its record loads")
{
    // Static, because the held request still waits on the gate after this function has returned.
    // Nothing here opens it, so the screen stays in its loading state. The request has to be held
    // before open() builds the screen.
    static FakeGate gate;
    context.sample().backend->next(QStringLiteral("readDocument")).waitFor(gate);
    return open(context, pdf()).page;
}

GALLERY_STATE("document-pdf", "a two-page PDF with its pages loaded")
{
    return open(context, pdf()).page;
}

GALLERY_STATE("document-image", "a photographed letter (JPEG)")
{
    OvraDocument d = pdf();
    d.mimeType = QStringLiteral("image/jpeg");
    d.pageCount = 1;
    d.title = QStringLiteral("Foto Mahnung");
    d.originalName = QStringLiteral("IMG_2041.jpg");
    return open(context, d).page;
}

GALLERY_STATE("document-word", "a Word file the server converted, with its original notice")
{
    OvraDocument d = pdf();
    // The original type and the source name describe the file as it was uploaded. The document's
    // own mimeType stays as pdf() left it, since what the screen shows is the converted file.
    d.originalMime =
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    d.sourceName = QStringLiteral("Kündigung Mietvertrag.docx");
    d.originalName = QStringLiteral("Kündigung Mietvertrag.docx");
    d.title = QStringLiteral("Kündigung Mietvertrag");
    d.category = QStringLiteral("housing");
    return open(context, d).page;
}

namespace {

// What reads aloud in the gallery: starts, or finds no voice, and then keeps reading.
class GalleryEngine : public SpeechEngine
{
public:
    explicit GalleryEngine(bool canSpeak) : canSpeak(canSpeak) {}
    // The result alone tells the two cases apart: true leads to the reading state, false to the
    // error.
    bool speak(const QString &, const QString &) override { return canSpeak; }
    // Reports speaking without end, so the reading state cannot finish before it has been looked
    // at.
    Progress progress() override { return Progress::Speaking; }
    void stop() override {}
    bool canSpeak;
};

// The sample payment reminder opened with its explanation sheet, the explanation in the state's
// language; then the step, run in the window once the sheet is open.
QWidget *explained(GalleryContext &context, std::function<void(QWidget *window)> step = {})
{
    ControllerFixture &sample = context.sample();
    const QString sampleId = QStringLiteral("sample-energy");
    // Only the category is taken over from the sample document. Status and page count come from
    // pdf(), and the text follows further down.
    OvraDocument reminder = pdf();
    for (const OvraDocument &s : sampleDocuments())
        if (s.id == sampleId)
            reminder.category = s.category;
    // Stored under an identifier of its own, so its title is the one the sample workspace shows.
    reminder.title = lookupAppLocalizations(context.language())->sampleInvoiceTitle();
    Opened o = open(context, reminder);
    // The text can be set only now, because stored() has written its own over whatever the
    // document held. This changes the server's row and not o.document, so the screen learns of it
    // only through the second load below.
    if (FakeDocumentRow *row = sample.backend->row(o.document.id)) {
        for (const OvraDocument &s : sampleDocuments())
            if (s.id == sampleId)
                row->document.text = s.text;
    }
    // The key joins the document's identifier, the controller's locale and the document's version
    // with bars, so it can be built only once the document is stored. The locale in the key and
    // the context's language, in which the explanation is made, have to agree, or the entry holds
    // the wrong language. If the sample has no explanation, an empty object is stored.
    sample.backend->explanations
        .insert(QStringLiteral("%1|%2|%3")
                    .arg(o.document.id, sample.controller->locale())
                    .arg(o.document.version),
                demoExplanation(sampleId, context.language()).value_or(nlohmann::json::object()));
    DocumentDetailScreen *screen = o.screen;
    QWidget *window = context.window();
    // Runs after this function has returned, so the step is captured by copy, while the context is
    // held by reference and has to live until then.
    context.afterShown([screen, &context, window, step] {
        // Loaded again now that the server holds the explanation.
        startInBackground(screen->model().load(), {});
        context.settle();
        // Started without waiting for its end. The settle after it lets the sheet appear before
        // the step searches the window for its widgets.
        startInBackground(screen->openExplain(), {});
        context.settle();
        if (step) {
            step(window);
            for (int i = 0; i < 5; ++i)
                context.settle();
        }
    });
    return o.page;
}

// The explanation sheet with the host's speech channel over a gallery engine, its read-aloud
// button pressed when press is set.
QWidget *readAloud(GalleryContext &context, bool canSpeak, bool press)
{
    QWidget *page = explained(context, [press, &context](QWidget *window) {
        QPushButton *button = nullptr;
        // Hidden buttons of the same name are passed over, and the last visible one is taken. If
        // there is none, the step ends and leaves the sheet as it opened.
        for (QPushButton *candidate : window->findChildren<QPushButton *>(QStringLiteral("read-aloud")))
            if (candidate->isVisible())
                button = candidate;
        if (!button)
            return;
        // Pressed before the sheet is resized, so that the message a press brings up is already
        // laid out when the room for it is worked out.
        if (press) {
            QTest::mouseClick(button, Qt::LeftButton);
            for (int i = 0; i < 5; ++i)
                context.settle();
        }
        // The sheet drawn up to its full height, as a person drags it to see the button and
        // what it says under it; scrolled only where even that is too short.
        QWidget *readAloud = button->parentWidget();
        // Climbs from the button towards the window until it meets the sheet around it, so another
        // open sheet would not be resized by mistake.
        for (QWidget *w = readAloud->parentWidget(); w; w = w->parentWidget())
            if (auto *sheet = qobject_cast<ReaderSheet *>(w)) {
                sheet->setSheetSize(ReaderSheet::maxSize);
                break;
            }
        // The new height has to reach the layout first. Scrolling straight away would reckon with
        // the old, smaller area.
        for (int i = 0; i < 3; ++i)
            context.settle();
        // Finds the nearest scroll area around the button. It moves only as far as needed to show
        // the button's parent with a margin above and below, and not at all if that is already in
        // view.
        for (QWidget *w = readAloud->parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(readAloud, 0, OvraSpace::l);
                break;
            }
    });
    // The program's window makes it with its root view; the gallery's window has none.
    auto *handler = new SpeechHandler(&platform::BinaryMessenger::hostInstance(), context.window(),
                                      std::make_unique<GalleryEngine>(canSpeak));
    // The page owns the handler, which in turn was given the engine. It is therefore still there
    // when the step presses the button after the page is shown, and it goes with the page.
    handler->setParent(page);
    return page;
}

} // namespace

GALLERY_STATE("document-explained", "the explanation sheet with the sample payment reminder's explanation")
{
    return explained(context);
}

GALLERY_STATE("read-aloud-idle",
              "the explanation sheet of the sample payment reminder: its read-aloud button before reading")
{
    return readAloud(context, true, false);
}

GALLERY_STATE("read-aloud-reading",
              "the explanation sheet of the sample payment reminder, read aloud: the button while reading")
{
    return readAloud(context, true, true);
}

GALLERY_STATE(
    "read-aloud-failed",
    "the explanation sheet of the sample payment reminder, read aloud with no voice of its language: the error")
{
    return readAloud(context, false, true);
}

GALLERY_STATE("document-explain-failed",
              "the explanation sheet after its request failed for want of a connection")
{
    ControllerFixture &sample = context.sample();
    Opened o = open(context, pdf());
    // AI on, so that Explain sends the request at once.
    if (const std::optional<OvraUser> user = sample.controller->session().user())
        if (FakeAccount *account = sample.backend->account(user->id)) {
            // The consent is written to the server's account, and the refresh then brings it into
            // the session. Without the refresh the controller would go on with the account it
            // fetched at sign-in.
            account->user.aiConsentVersion = QString::fromLatin1(aiConsentVersion);
            stand_in::await(sample.controller->session().refreshAccount());
        }
    // Has to be set before the start button is pressed, since that press sends the request. Unlike
    // the page previews it is not marked as lasting.
    sample.backend->next(QStringLiteral("explainDocument")).fail(ApiFailure::connectionError());
    DocumentDetailScreen *screen = o.screen;
    QWidget *window = context.window();
    context.afterShown([screen, window, &context] {
        context.settle();
        startInBackground(screen->openExplain(), {});
        context.settle();
        // Pressed as a person presses it: the button keeps the focus while the message shows.
        for (QPushButton *start :
             window->findChildren<QPushButton *>(QStringLiteral("document-explain-start")))
            if (start->isVisible())
                QTest::mouseClick(start, Qt::LeftButton);
        // Gives the failed answer time to come back and the message time to show.
        for (int i = 0; i < 5; ++i)
            context.settle();
    });
    return o.page;
}

GALLERY_STATE("document-notice-reading", "a document that is still being read")
{
    OvraDocument d = pdf();
    d.status = QStringLiteral("processing");
    return open(context, d).page;
}

GALLERY_STATE("document-notice-failed", "a document that could not be read, with unread pages")
{
    OvraDocument d = pdf();
    d.status = QStringLiteral("failed");
    d.readError = QStringLiteral("unreadable");
    // Equal to the page count that pdf() sets, so neither of the two pages counts as read.
    d.pagesUnread = 2;
    return open(context, d).page;
}

GALLERY_STATE("document-notice-duplicate", "a document that duplicates an earlier upload")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    // The original has to be stored first, because the copy points to the identifier it gets
    // there. Both belong to the same user.
    const OvraDocument original = stored(sample, user, pdf());
    OvraDocument copy = pdf();
    copy.duplicateOf = original.id;
    // Given here because stored() would otherwise fill in the same default title for both
    // documents.
    copy.title = QStringLiteral("Stromrechnung Dezember 2026 (Kopie)");
    const OvraDocument dup = stored(sample, user, copy);
    // With signIn false the document is opened as it is. Otherwise open() would sign in again and
    // store the copy a second time.
    return open(context, dup, false).page;
}

GALLERY_STATE("document-notice-deadline", "a document with a deadline due in three days")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    const OvraDocument d = stored(sample, user, pdf());
    Deadline due;
    due.id = QStringLiteral("deadline-1");
    due.documentId = d.id;
    due.userId = user.id;
    // Counted from the sample's own clock, so the deadline stays three days away whatever the real
    // date is.
    due.dueDate = sample.clock.now().date().addDays(3);
    due.label = QStringLiteral("Rechnung bezahlen");
    due.documentTitle = d.title;
    // Deadlines are kept in codeBackend, apart from the documents in backend. The row goes in
    // first, and the load is waited for, so the controller already knows the deadline when open()
    // builds the screen.
    sample.codeBackend->deadlineTable.rows.append(due);
    stand_in::await(sample.controller->deadlines().load());
    return open(context, d, false).page;
}

GALLERY_STATE("document-info", "the information sheet")
{
    OvraDocument d = pdf();
    Opened o = open(context, d);
    DocumentDetailScreen *screen = o.screen;
    // The sheet is opened only after the page is shown, and settled on both sides: first the
    // screen, then the sheet itself.
    context.afterShown([screen, &context] {
        context.settle();
        startInBackground(screen->openInfo(), {});
        context.settle();
    });
    return o.page;
}

namespace {

// Drags the open reader sheet's handle up by share of the sheet's height; release: let go.
void dragReaderSheet(QWidget *window, qreal share, bool release)
{
    // Sends the mouse events straight to the handle: a press at its centre, a single move, and the
    // release if asked for. If no sheet or handle is in the window, nothing happens.
    auto *sheet = window->findChild<ReaderSheet *>();
    QWidget *handle = sheet ? sheet->findChild<QWidget *>(QStringLiteral("reader-sheet-handle")) : nullptr;
    if (!handle)
        return;
    const QPointF local(handle->width() / 2.0, handle->height() / 2.0);
    auto send = [handle](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    // Up means a smaller y. With a share of 0.22 and a sheet 500 pixels high, the pointer moves
    // 110 pixels up from the handle's centre. The height is read before the move, while the sheet
    // still has its starting size.
    const QPointF to = local - QPointF(0, share * sheet->height());
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // Without the release the drag stays under way, which is what the dragged state shows. With it
    // the sheet snaps. No button is named as held, because the left one has just been let go.
    if (release)
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QWidget *openInfoAndDrag(GalleryContext &context, qreal share, bool release)
{
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context, share, release] {
        context.settle();
        startInBackground(screen->openInfo(), {});
        context.settle();
        // Needs the settle before it: until the sheet exists there is no handle to find, and the
        // drag would do nothing. The settle after it lets the sheet take its new height.
        dragReaderSheet(context.window(), share, release);
        context.settle();
    });
    return o.page;
}

} // namespace

GALLERY_STATE("document-info-dragged", "the information sheet while its handle is dragged up")
{
    return openInfoAndDrag(context, 0.22, false);
}

GALLERY_STATE("document-info-expanded", "the information sheet dragged up and let go: it snaps to its top")
{
    return openInfoAndDrag(context, 0.3, true);
}

GALLERY_STATE("document-edit", "the sheet that changes name and category")
{
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context] {
        context.settle();
        startInBackground(screen->edit(), {});
        context.settle();
    });
    return o.page;
}

GALLERY_STATE("document-gone", "a document that no longer exists")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    const OvraDocument d = stored(sample, user, pdf());
    // The record is deleted on the server while d keeps its identifier, so the screen is opened on
    // a document that its load can no longer find.
    sample.backend->removeDocument(d.id);
    return open(context, d, false).page;
}

GALLERY_STATE("document-menu", "the top bar's menu, opened by its more button as a person opens it")
{
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context] {
        context.settle();
        // Searches the screen alone and stops at the first visible button, so the menu is opened
        // once and not closed again by a second click.
        for (QToolButton *more : screen->findChildren<QToolButton *>(QStringLiteral("document-more")))
            if (more->isVisible()) {
                QTest::mouseClick(more, Qt::LeftButton);
                break;
            }
        context.settle();
    });
    return o.page;
}

GALLERY_STATE("document-edit-empty",
              "the sheet that changes name and category, saved with an empty name: its field in error")
{
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context] {
        context.settle();
        startInBackground(screen->edit(), {});
        context.settle();
    });
    // A step of its own that counts on the one above having opened the sheet. With no visible
    // sheet of that name it changes nothing.
    context.afterShown([&context] {
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() != QLatin1String("document-edit-sheet") || !w->isVisible())
                continue;
            // Cleared before the save button is clicked. The other way round, the filled-in name
            // would be saved and no error shown.
            if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("document-title")))
                name->clear();
            if (auto *save = w->findChild<QPushButton *>(QStringLiteral("document-file")))
                save->click();
        }
        context.settle();
    });
    return o.page;
}

namespace {

// A letter with a saved deadline due in three days, its deadlines sheet opened by the toolbar;
// then the step, run in the open sheet.
QWidget *withDeadlinesSheet(GalleryContext &context, std::function<void(QWidget *sheet)> step = {})
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    const OvraDocument d = stored(sample, user, pdf());
    Deadline due;
    due.id = QStringLiteral("deadline-1");
    due.documentId = d.id;
    due.userId = user.id;
    due.dueDate = sample.clock.now().date().addDays(3);
    // A different matter from the one in the letter, whose text from stored() asks for payment by
    // 18.12.2026. The sheet can thus show a saved deadline next to a date found in the text.
    due.label = QStringLiteral("Zählerstand melden");
    due.documentTitle = d.title;
    sample.codeBackend->deadlineTable.rows.append(due);
    stand_in::await(sample.controller->deadlines().load());
    Opened o = open(context, d, false);
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context] {
        context.settle();
        startInBackground(screen->openDeadlines(), {});
        for (int i = 0; i < 5; ++i)
            context.settle();
    });
    if (step) {
        // Kept apart from the step that opens the sheet, as it needs the section to be there. It
        // runs on the first visible section in the window, and is left out if there is none.
        context.afterShown([screen, step, &context] {
            for (auto *section : screen->window()->findChildren<DocumentDeadlinesSection *>())
                if (section->isVisible()) {
                    step(section);
                    break;
                }
            for (int i = 0; i < 5; ++i)
                context.settle();
        });
    }
    return o.page;
}

// Finds the first visible child with exactly this name and of type W, or null, which the caller
// has to check. Naming the type gives back a pointer that can be clicked without a cast.
template<typename W = QWidget>
W *visibleChild(QWidget *root, const QString &name)
{
    for (W *candidate : root->findChildren<W *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

} // namespace

namespace {

// Clicks the first visible button in the window whose name starts and ends so.
void clickNamed(QWidget *root, const QString &prefix, const QString &suffix = {})
{
    // An empty suffix fits any name, so a prefix alone is enough. With both given, whatever stands
    // between them is left open, as in "suggestion-", an identifier, "-change". It returns
    // straight after the click, since the click may change the widgets in the list.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->objectName().startsWith(prefix) && b->objectName().endsWith(suffix)) {
            b->click();
            return;
        }
}

void openSavedRow(QWidget *section)
{
    // Rows are looked up as plain widgets, which have no click() of their own, so a real mouse
    // click is sent. The part of the name after "row-open-" does not matter; the first visible row
    // is opened.
    for (QWidget *row : section->findChildren<QWidget *>())
        if (row->objectName().startsWith(QLatin1String("row-open-")) && row->isVisible()) {
            QTest::mouseClick(row, Qt::LeftButton);
            break;
        }
}

} // namespace

GALLERY_STATE("document-deadlines",
              "the deadlines sheet of a letter: a saved deadline and the date found in its text")
{
    return withDeadlinesSheet(context);
}

GALLERY_STATE("document-deadline-sheet",
              "the deadline sheet of a saved deadline, opened from the letter's deadlines sheet")
{
    return withDeadlinesSheet(context, &openSavedRow);
}

GALLERY_STATE("deadline-sheet-date-error",
              "a deadline added by hand to a letter and saved without a date: its date in error")
{
    QWidget *page = withDeadlinesSheet(context, [](QWidget *section) {
        if (auto *add = visibleChild<QAbstractButton>(section, QStringLiteral("add-deadline")))
            add->click();
    });
    context.afterShown([&context] {
        // Searches all widgets of the program, since the deadline sheet is not part of the section
        // that the first step was given. The cast is unchecked, so this object name has to stay on
        // a button.
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("deadline-save") && w->isVisible()) {
                static_cast<QAbstractButton *>(w)->click();
                break;
            }
        context.settle();
    });
    return page;
}

// The deadline sheet as an explanation's deadline row opens it for a passage without a day, saved
// at once: the date row in error under the letter's German words, which keep their own direction
// (the closing full stop stays at their end) inside a mirrored sheet.
GALLERY_STATE(
    "deadline-sheet-quote-date-error",
    "the deadline sheet of a passage quoted in a letter's explanation, saved without a date: its date in error under the quote")
{
    ControllerFixture &sample = context.sample();
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    const QString documentId = o.document.id;
    context.afterShown([screen, documentId, &sample, &context] {
        context.settle();
        // The due date is left unset, and that is what makes the save below end in the date error.
        DeadlineDraft draft;
        draft.documentId = documentId;
        draft.kind = DeadlineKind::objection;
        // The label follows the language of the screen, while the quote below stays German in each
        // language.
        draft.label = deadlineKindLabel(AppLocalizations::of(screen), draft.kind);
        draft.source = DeadlineSource::explanation;
        draft.quote = QStringLiteral("Gegen diesen Bescheid können Sie innerhalb eines Monats nach "
                                     "Zustellung Widerspruch einlegen.");
        startDeadlineSheetWithActions(screen, draft, DeadlineEnv::of(*sample.controller));
        for (int i = 0; i < 5; ++i)
            context.settle();
        clickNamed(context.window(), QStringLiteral("deadline-save"));
        context.settle();
    });
    return o.page;
}

// A passage read from a PDF: its lines end in carriage returns, a blank line parts two
// paragraphs and two list items follow. The paragraphs' lines flow, the breaks stay, and no line
// runs past the sheet's edge.
GALLERY_STATE(
    "deadline-sheet-quote-lines",
    "the deadline sheet of a passage with a blank line and a list, its lines ending in carriage returns")
{
    ControllerFixture &sample = context.sample();
    Opened o = open(context, pdf());
    DocumentDetailScreen *screen = o.screen;
    const QString documentId = o.document.id;
    context.afterShown([screen, documentId, &sample, &context] {
        context.settle();
        DeadlineDraft draft;
        draft.documentId = documentId;
        draft.kind = DeadlineKind::submitDocuments;
        draft.label = deadlineKindLabel(AppLocalizations::of(screen), draft.kind);
        draft.source = DeadlineSource::suggestion;
        // The same day as in the passage, so the date row has a value. This state does not press
        // save and shows the sheet as it opens.
        draft.dueDate = QDate(2027, 1, 26);
        draft.page = 1;
        // Besides the line ends, the passage holds a run of three spaces in its last paragraph, so
        // uneven spacing is part of the sample too.
        draft.quote = QStringLiteral(
            "Bitte reichen Sie bis zum 26.01.2027 folgende Unterlagen\r\nbei uns ein, damit wir Ihren\r\n"
            "Antrag bearbeiten können:\r\n\r\n- die Lohnabrechnungen der letzten drei Monate\r\n"
            "- den aktuellen Mietvertrag\r\n\r\nOhne diese   Unterlagen können wir\r\nnicht entscheiden.");
        startDeadlineSheetWithActions(screen, draft, DeadlineEnv::of(*sample.controller));
        for (int i = 0; i < 5; ++i)
            context.settle();
    });
    return o.page;
}

GALLERY_STATE(
    "deadline-sheet-new",
    "the deadline sheet of the date found in a letter's text, opened by its suggestion card's change button")
{
    return withDeadlinesSheet(context, [](QWidget *section) {
        clickNamed(section, QStringLiteral("suggestion-"), QStringLiteral("-change"));
    });
}

GALLERY_STATE("deadline-sheet-edit-error",
              "the deadline sheet of a saved deadline saved with an empty note: its note in error")
{
    QWidget *page = withDeadlinesSheet(context, &openSavedRow);
    context.afterShown([&context] {
        // More than one sheet can be open, because the deadline sheet came from the deadlines
        // sheet. Those without a visible note field are skipped, and the note is emptied before
        // its own sheet is saved.
        for (OvraSheet *sheet : context.window()->findChildren<OvraSheet *>()) {
            auto *note = sheet->findChild<QLineEdit *>(QStringLiteral("deadline-note"));
            if (!note || !note->isVisible())
                continue;
            note->clear();
            if (auto *save = sheet->findChild<QPushButton *>(QStringLiteral("deadline-save")))
                save->click();
        }
        context.settle();
    });
    return page;
}

GALLERY_STATE(
    "deadline-calendar-sheet",
    "the calendar sheet of a letter with two dated passages, the second chosen, as the toolbar opens it without saved deadlines")
{
    ControllerFixture &sample = context.sample();
    // The calendar sheet stands in for the deadlines sheet where the service keeps no deadlines.
    sample.backend->capabilitiesValue.deadlinesEnabled = false;
    OvraDocument d = pdf();
    d.title = QStringLiteral("Stadtwerke Neustadt");
    Opened o = open(context, d);
    // Replaces the text that stored() wrote. The form feed is the usual page break in plain text
    // and parts the two dated sentences, in keeping with the two pages from pdf().
    if (FakeDocumentRow *row = sample.backend->row(o.document.id))
        row->document.text = QStringLiteral("Bitte zahlen Sie den Betrag bis zum 07.01.2027.\fGegen diesen "
                                            "Bescheid können Sie bis zum 20.01.2027 Widerspruch einlegen.\n");
    DocumentDetailScreen *screen = o.screen;
    context.afterShown([screen, &context] {
        // The server's text changed after the screen was built, so it is loaded again before the
        // sheet looks for dates in it.
        startInBackground(screen->model().load(), {});
        context.settle();
        startInBackground(screen->openDeadlines(), {});
        for (int i = 0; i < 5; ++i)
            context.settle();
        // Passages are numbered from zero, so 1 is the second one, with 20.01.2027. The name is
        // matched by its beginning, which is clear enough with only two passages.
        clickNamed(context.window(), QStringLiteral("calendar-passage-1"));
        context.settle();
    });
    return o.page;
}
