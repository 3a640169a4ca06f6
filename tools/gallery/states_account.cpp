// Gallery states of the account screen, the profile photo sheet and the account's dialogs.
#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "platform/async/background_task.h"
#include "profile_photo_controller.h"
#include "services/files/document_file_output.h"
#include "services/profile/profile_photo.h"
#include "support/fake_account_backend.h"
#include "ui/account/account_page.h"
#include "ui/consent/ai_consent.h"
#include "ui/kit/navigator.h"
#include "ui/root/ovra_app.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

// The screens need the extras of the hosted backend.
ControllerFixture &accountSample(GalleryContext &context)
{
    // The context takes ownership through keep() and hands back a reference, so the fixture is
    // still there after this function returns and while the state is shown. The factory is what
    // makes the backend a FakeAccountBackend, and backendOf() relies on it.
    ControllerFixture &fixture = context.keep(
        std::make_unique<
            ControllerFixture>([](Clock &clock) { return std::make_shared<FakeAccountBackend>(clock); },
                               context.language()));
    // Written before callers sign in or initialize the controller, so the stored locale agrees
    // with the language passed to the constructor.
    fixture.preferences.values.insert(QStringLiteral("locale"), context.language());
    return fixture;
}

FakeAccountBackend &backendOf(ControllerFixture &sample)
{
    // The cast is unchecked. It holds for fixtures from accountSample(), whose factory makes this
    // type. A fixture built from a BackendKind, as in "account-delete-password", must not be
    // passed here.
    return static_cast<FakeAccountBackend &>(*sample.backend);
}

// A made-up portrait: a face-like shape on a warm background.
QByteArray samplePhoto()
{
    // RGB32 pixels start out uninitialized, so the gradient fill has to cover the whole rectangle
    // before anything else is drawn.
    QImage image(640, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0xF6, 0xC8, 0x8E));
    sky.setColorAt(1, QColor(0xE0, 0x7A, 0x5F));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3D, 0x55, 0xA0));
    // The ellipse spans y 520 to 920 on an image 800 high, so only its upper 280 rows show, as
    // shoulders cut off by the lower edge.
    painter.drawEllipse(QRect(120, 520, 400, 400));
    painter.setBrush(QColor(0xF1, 0xD3, 0xB8));
    // Spans x 210 to 430, centred on 320 like the shoulders, and ends at y 490, which leaves 30
    // pixels between the two shapes.
    painter.drawEllipse(QRect(210, 230, 220, 260));
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    // The picture goes through PNG bytes because the normalizer takes an encoded file and not a
    // QImage. If it yields nothing, the result is an empty array.
    return normalizeProfilePhoto([&] {
               QByteArray bytes;
               QBuffer buffer(&bytes);
               buffer.open(QIODevice::WriteOnly);
               image.save(&buffer, "PNG");
               return bytes;
           }())
        .value_or(QByteArray());
}

OvraUser signIn(ControllerFixture &sample, bool aiOn, bool photo)
{
    // This is a copy taken before the edits below, so the user returned to the caller does not
    // carry the consent version set here. Its id is what finds the account.
    const OvraUser user = sample.startSignedIn(QStringLiteral("lena.hoffmann@example.org"));
    // Points at the server's own record. The controller learns of changes made through it only by
    // the refresh further down.
    FakeAccount *account = sample.backend->account(user.id);
    // A set version means AI is on, and nullopt means it is off.
    account->user.aiConsentVersion = aiOn ? std::optional<QString>(QString::fromLatin1(aiConsentVersion))
                                          : std::nullopt;
    if (photo)
        backendOf(sample).photos.insert(user.id, {samplePhoto(), QStringLiteral("2026-12-01T10:00:00Z")});
    // Has to come after the consent and the photo were put on the server, since it is what brings
    // the controller up to date with them. The wait blocks until the refresh is complete.
    stand_in::await(sample.controller->session().refreshAccount());
    // Called for its effect, and the result is dropped. The picture may still be on its way when
    // this returns, so accountState() runs settleSample() later.
    sample.controller->profilePhoto();
    return user;
}

// Lets the photo arrive from the fake server.
void settleSample(GalleryContext &context, ControllerFixture &sample)
{
    // The first round runs what is ready now, the advance lets work that waits on the sample's
    // clock fall due, and the second round runs what that released. Moving the clock alone would
    // leave the released work undone.
    context.settle();
    sample.clock.advance(std::chrono::seconds(1));
    context.settle();
}

// The account page over the main screen of the program's root, as the avatar opens it.
QWidget *pageIn(ControllerFixture &sample, AccountPage **out = nullptr)
{
    OvraApp *root = programRoot(sample);
    auto *page = new AccountPage(*sample.controller);
    root->navigator()->pushPage(page);
    if (out)
        *out = page;
    // The root is returned, not the page, so the picture shows the page inside the program's
    // window. Callers that need the page itself get it through out.
    return root;
}

// Saves parts in memory; holds none.
class MemorySaver final : public ExportSaver
{
public:
    QCoro::Task<ExportOutcome> save(QCoro::AsyncGenerator<ExportPart> parts, std::optional<QRect>) override
    {
        ExportOutcome outcome;
        // The generator is lazy: begin() asks for the first part and each ++it for the next. With
        // three parts of which the second is held back, the coroutine is suspended in ++it with
        // saved at 1 and total at 3. A generator without parts leaves the outcome at its defaults.
        auto it = co_await parts.begin();
        while (it != parts.end()) {
            outcome.total = (*it).partCount;
            ++outcome.saved;
            co_await ++it;
        }
        co_return outcome;
    }
};

// Scrolls the account list to the delete row at its end, as a person does to reach it.
QWidget *scrolledToDelete(AccountPage *account)
{
    auto *list = account->findChild<QScrollArea *>(QStringLiteral("account-list"));
    QWidget *row = account->findChild<QWidget *>(QStringLiteral("account-delete"));
    // Keeps a margin of 40 pixels above and below the row and none at the sides.
    if (list && row)
        list->ensureWidgetVisible(row, 0, 40);
    // Lets the scroll and its layout take effect before a caller clicks the row.
    QCoreApplication::processEvents();
    return row;
}

// A click of the pointer, so that the screens see a mouse and not the keyboard.
void tap(QWidget *target)
{
    // The position is in the target's own coordinates. A null target is skipped, so callers can
    // pass a findChild() result straight in.
    if (target)
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCoreApplication::processEvents();
}

QWidget *openDialog(const QString &id)
{
    // Dialogs are windows of their own, so they are looked for among the top-level widgets and not
    // under the page. A hidden one with the same name is passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == id && w->isVisible())
            return w;
    return nullptr;
}

// Opens the deletion dialog from the delete row; with a code, asks for one and confirms with it.
void deleteFromRow(AccountPage *account, const std::optional<QString> &code)
{
    tap(scrolledToDelete(account));
    QWidget *dialog = openDialog(QStringLiteral("account-delete-dialog"));
    // Without a code the dialog stays as it opened, which is what "account-delete-dialog" shows.
    if (!dialog || !code)
        return;
    tap(dialog->findChild<QPushButton *>(QStringLiteral("account-delete-send")));
    // Asking for the code takes several turns of the event loop, as each step can post the next.
    // The number of rounds is fixed, so an answer that is held back cannot hang the gallery here.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("account-delete-code")))
        QTest::keyClicks(field, *code);
    tap(dialog->findChild<QPushButton *>(QStringLiteral("account-delete-confirm")));
}

// What an account state starts from: the sign-in, the server's answers prepared before the page
// is built, and what runs once it shows.
struct AccountSetup
{
    // The defaults describe the common case, so a state sets just what differs from AI on, no
    // photo and no export.
    bool aiOn = true;
    bool photo = false;
    bool exportsToMemory = false;
    // Both hooks may stay empty; accountState() tests them before use.
    std::function<void(ControllerFixture &)> server;
    std::function<void(AccountPage *)> shown;
};

QWidget *accountState(GalleryContext &context, AccountSetup setup)
{
    ControllerFixture &sample = accountSample(context);
    signIn(sample, setup.aiOn, setup.photo);
    // Runs after the sign-in and before the page exists, so the prepared answers are in place for
    // the page's first requests.
    if (setup.server)
        setup.server(sample);
    AccountPage *account = nullptr;
    QWidget *page = pageIn(sample, &account);
    // Set before the shown hook can start an export, which would otherwise use the screen's own
    // saver.
    if (setup.exportsToMemory)
        account->screen()->setExportSaver(std::make_shared<MemorySaver>());
    settleSample(context, sample);
    // The hook is copied into the callback because setup is gone by the time the page shows. The
    // page is captured as a plain pointer.
    if (setup.shown)
        context.afterShown([account, shown = setup.shown] { shown(account); });
    return page;
}

// Exports a parted account export into memory once the page shows.
AccountSetup exportSetup(std::function<void(ControllerFixture &)> server)
{
    AccountSetup setup;
    setup.exportsToMemory = true;
    setup.server = std::move(server);
    // Started and not awaited, so the hook returns even while a part is held by a gate.
    setup.shown = [](AccountPage *account) { startInBackground(account->screen()->exportAccount(), {}); };
    return setup;
}

// Opens the deletion dialog from its row once the page shows; with a code, asks for one and
// confirms with it.
AccountSetup deletionSetup(std::optional<QString> code, std::function<void(ControllerFixture &)> server = {})
{
    AccountSetup setup;
    setup.server = std::move(server);
    setup.shown = [code](AccountPage *account) { deleteFromRow(account, code); };
    return setup;
}

} // namespace

GALLERY_STATE("account-screen", "the account screen: initials, AI off")
{
    AccountSetup setup;
    setup.aiOn = false;
    return accountState(context, setup);
}

GALLERY_STATE("account-photo", "the account screen with a profile photo and AI on")
{
    AccountSetup setup;
    setup.photo = true;
    return accountState(context, setup);
}

GALLERY_STATE("account-sample", "the account screen in the sample workspace")
{
    ControllerFixture &sample = accountSample(context);
    // The sample workspace is entered on an initialized controller. No one is signed in here, so
    // this state goes past accountState().
    stand_in::await(sample.controller->initialize());
    sample.controller->enterDemo();
    return pageIn(sample);
}

GALLERY_STATE("account-photo-sheet", "the profile photo sheet with a photo to remove")
{
    AccountSetup setup;
    setup.photo = true;
    setup.shown = [](AccountPage *account) {
        if (auto *avatar = account->findChild<QAbstractButton *>(QStringLiteral("account-avatar")))
            avatar->click();
    };
    return accountState(context, setup);
}

GALLERY_STATE("account-export-progress", "a parted export after the first of three parts")
{
    return accountState(context, exportSetup([](ControllerFixture &sample) {
                            FakeAccountBackend &backend = backendOf(sample);
                            backend.exportParts = FakeAccountBackend::partsOf(3);
                            // Static because the held call still refers to the gate after this
                            // lambda has returned. Nothing here opens it, so the export stays
                            // where it is.
                            static FakeGate hold;
                            // Prepared answers are used in order: the first part request succeeds
                            // and the second waits. The third is not asked for, as the saver is
                            // still waiting for the second.
                            backend.next(QStringLiteral("exportPart")).succeed();
                            backend.next(QStringLiteral("exportPart")).waitFor(hold);
                        }));
}

GALLERY_STATE("account-export-done", "the message after a complete export in three parts")
{
    return accountState(context, exportSetup([](ControllerFixture &sample) {
                            backendOf(sample).exportParts = FakeAccountBackend::partsOf(3);
                        }));
}

GALLERY_STATE("account-delete-dialog", "the deletion dialog before a code was sent")
{
    return accountState(context, deletionSetup(std::nullopt));
}

GALLERY_STATE("account-delete-code", "the deletion dialog with a wrong code entered")
{
    return accountState(context, deletionSetup(QStringLiteral("65432")));
}

GALLERY_STATE("account-deletion-pending", "the deletion dialog while the deletion runs")
{
    return accountState(context, deletionSetup(QStringLiteral("123456"), [](ControllerFixture &sample) {
                            // Holds the confirmed deletion open, so the dialog stays in its
                            // running state. Static, as the wait outlasts the lambda.
                            static FakeGate hold;
                            sample.backend->next(QStringLiteral("deleteAccount")).waitFor(hold);
                        }));
}

GALLERY_STATE("account-screen-end", "the account screen scrolled to its end: sign-out, deletion, signature")
{
    AccountSetup setup;
    setup.shown = [](AccountPage *account) { scrolledToDelete(account); };
    return accountState(context, setup);
}

GALLERY_STATE("account-information", "the information dialog of the legal row")
{
    AccountSetup setup;
    setup.shown = [](AccountPage *account) {
        tap(account->findChild<QWidget *>(QStringLiteral("account-legal")));
    };
    return accountState(context, setup);
}

GALLERY_STATE("account-delete-password", "the deletion dialog of a password account, a password typed")
{
    // Built from BackendKind::rest, so the helpers that use backendOf() do not apply and the steps
    // of accountState() are repeated here by hand.
    ControllerFixture *sample =
        &context.keep(std::make_unique<ControllerFixture>(BackendKind::rest, context.language()));
    sample->preferences.values.insert(QStringLiteral("locale"), context.language());
    sample->startSignedIn(QStringLiteral("lena.hoffmann@example.org"));
    AccountPage *account = nullptr;
    QWidget *page = pageIn(*sample, &account);
    settleSample(context, *sample);
    context.afterShown([account] {
        tap(scrolledToDelete(account));
        // A password account gets a dialog with another name than the one that asks for a code.
        // The password is typed and not confirmed, so no deletion starts.
        if (QWidget *dialog = openDialog(QStringLiteral("account-delete-password-dialog")))
            if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("account-delete-password")))
                QTest::keyClicks(field, QStringLiteral("geheim123"));
    });
    return page;
}
