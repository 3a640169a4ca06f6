// Gallery states of the pieces the document screen embeds: the page reader (loading, loaded,
// one page failed, zoomed), the AI consent dialog, and the Explain button with its callout.
// The read-aloud button is shown in the explanation sheet (states_document.cpp).
#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "services/clock.h"
#include "ui/account/account_page.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/consent/health_consent_withdraw.h"
#include "ui/document/reader/document_reader.h"
#include "ui/explain/explain_button.h"
#include "ui/explain/explain_callout.h"
#include "ui/kit/widgets.h"
#include "ui/root/ovra_app.h"

#include <QBuffer>
#include <QThreadPool>
#include <QTimeZone>
#include <QCoroTask>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>

namespace {

// A page as the server renders it: an invented letter with a heading, address block and lines.
QByteArray letterPage(int page, int pageCount)
{
    // The proportions are those of an A4 sheet: 620 * 1.414 is about 877. A new QImage holds
    // undefined pixels, so the white fill has to come before any painting.
    QImage image(620, 877, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(25, 37, 67));
    painter.drawText(60, 80, QStringLiteral("Stadt Beispielhausen"));
    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(83, 92, 113));
    painter.drawText(60, 100, QStringLiteral("Abteilung Bürgerservice · Marktplatz 1"));
    painter.drawText(400, 160, QStringLiteral("18. November 2026"));
    for (int line = 0; line < 22; ++line) {
        const int width = 380 + (line * 71 + page * 37) % 120;
        painter.fillRect(60, 220 + line * 22, line % 6 == 5 ? width / 2 : width, 7, QColor(200, 205, 214));
    }
    painter.drawText(QRect(0, 830, 620, 20), Qt::AlignCenter,
                     QStringLiteral("%1 / %2").arg(page).arg(pageCount));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, which is declared before it and so outlives it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// A load that never ends: the page stays in its loading state.
struct Never
{
    // Not being ready makes the coroutine suspend, and await_suspend drops the handle, so nothing
    // is left to resume it by.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

QCoro::Task<QByteArray> neverLoads(int)
{
    Never never;
    // Control does not get past this line; the co_return below only gives the coroutine a result
    // of the right type.
    co_await never;
    co_return QByteArray();
}

QCoro::Task<QByteArray> loadsLetter(int page, int pageCount, int failing)
{
    // The exception is kept in the task and comes out where the loader's result is awaited, not
    // where the loader is called. With failing at 0 all pages load; with 2 the second one fails.
    if (page == failing)
        throw std::runtime_error("page image missing");
    co_return letterPage(page, pageCount);
}

ManualClock &galleryClock()
{
    // Static, because the readers keep working with its address after the state function has
    // returned. The fixed time keeps the pictures independent of the day they are taken.
    static ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
    return clock;
}

DocumentReader *reader(GalleryContext &context, DocumentReader::PageLoader loader, int pageCount = 3)
{
    auto *reader =
        new DocumentReader(pageCount, std::move(loader), 1, QStringLiteral("Letter"), &galleryClock());
    reader->setReducedMotion(true);
    // Let the decodes finish before the picture is taken.
    context.afterShown([reader, &context] {
        // The bound matters for neverLoads: its loads stay in flight, and without a limit this
        // loop would not end. Other readers leave it as soon as nothing is in flight.
        for (int i = 0; i < 50 && reader->state().inFlight() > 0; ++i)
            context.settle();
        // The order counts: the pool's workers finish first, and only then can event processing on
        // this thread deliver what they posted back.
        QThreadPool::globalInstance()->waitForDone();
        context.settle();
        QCoreApplication::processEvents();
    });
    return reader;
}

} // namespace

GALLERY_STATE("reader-loading", "the page reader of a three-page letter alone, while its first pages load")
{
    return reader(context, &neverLoads);
}

GALLERY_STATE("reader-loaded",
              "the page reader of a three-page letter alone, its pages loaded, with the page pill")
{
    return reader(context, [](int page) { return loadsLetter(page, 3, 0); });
}

GALLERY_STATE("reader-failed", "the page reader of a three-page letter alone, page 2 failed with its retry")
{
    DocumentReader *r = reader(context, [](int page) { return loadsLetter(page, 3, 2); });
    // Indexes here start at 0, so 1 is page 2. The offset puts the page's middle 300 pixels below
    // the top of the view: a page starting at 900 with an extent of 880 scrolls to 900 + 440 - 300
    // = 1040.
    context.afterShown([r] { r->state().scrollTo(r->state().startOf(1) + r->state().extent(1) / 2 - 300); });
    return r;
}

GALLERY_STATE("reader-zoomed",
              "the page reader of a three-page letter alone, zoomed to 250 % around the letterhead")
{
    DocumentReader *r = reader(context, [](int page) { return loadsLetter(page, 3, 0); });
    // The fixed point of the zoom lies near the top left, where letterPage paints the sender:
    // (200, 120) in a viewport 600 wide. The factor 2.5 is the 250 % of the description.
    context.afterShown([r] { r->animateZoom(QPointF(r->viewport()->width() / 3.0, 120), 2.5); });
    return r;
}

GALLERY_STATE("ai-consent-dialog", "the AI consent dialog over the account screen, as its AI switch opens it")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    OvraApp *root = programRoot(sample);
    auto *account = new AccountPage(*sample.controller);
    root->navigator()->pushPage(account);
    context.afterShown([account] { askAiConsent(account); });
    return root;
}

GALLERY_STATE("explain-button-callout",
              "the Explain button (enabled, done, focused, disabled) and the callout")
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(new ExplainCallout(AppLocalizations::of(context.window()).explain(), true, false));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // This button only lends its focus to the third ExplainButton, which takes it as its focus
    // source. It is in no layout, so it can be moved freely later.
    auto *focusSource = new QPushButton(QStringLiteral("focus"), page);
    focusSource->hide();
    row->addWidget(new ExplainButton(true, false, nullptr));
    row->addWidget(new ExplainButton(true, true, nullptr));
    auto *focused = new ExplainButton(true, true, focusSource);
    row->addWidget(focused);
    row->addWidget(new ExplainButton(false, false, nullptr));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(new ExplainCallout(AppLocalizations::of(context.window()).explain(), false, true));
    column->addStretch(1);
    context.afterShown([focusSource] {
        // It must be visible to take the focus. Moving it to negative coordinates then puts it
        // outside the page, so that the picture shows the focused ExplainButton without its
        // source.
        focusSource->show();
        focusSource->setFocus();
        focusSource->move(-200, -200);
    });
    return page;
}

GALLERY_STATE("ai-consent-long", "the full AI consent text, as the AI consent dialog opens it")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    OvraApp *root = programRoot(sample);
    auto *account = new AccountPage(*sample.controller);
    root->navigator()->pushPage(account);
    context.afterShown([account] { showAiConsentLong(account); });
    return root;
}

GALLERY_STATE("account-withdraw-dialog", "the withdrawal of the consent for letters, over the account screen")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    OvraApp *root = programRoot(sample);
    auto *account = new AccountPage(*sample.controller);
    root->navigator()->pushPage(account);
    // The withdrawal handed over is a coroutine that ends at once, so confirming the dialog would
    // change nothing in the sample.
    context.afterShown(
        [account] { confirmHealthConsentWithdraw(account, []() -> QCoro::Task<void> { co_return; }); });
    return root;
}
