/*
 * Builds the small shared pieces of the screens: a white card around a child, a footnote, three
 * steps with icons, legal links, a signature that acts as a link, a symbol with its word mark, and
 * a modal notice. Widgets with translated texts set them in refresh(), which runs while they are
 * built, on each show and from retext(), so a widget built before translations can be found gets
 * its texts later. A link that cannot be opened ends in a message on the screen. The card and the
 * word mark are painted by hand, and their size hints or margins must agree with that painting.
 */
#include "ui/kit/elements.h"
#include "ui/kit/wrap_row.h"

#include "l10n/app_localizations.h"
#include "services/product_config.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <optional>

// ---------------------------------------------------------------- Surface

Surface::Surface(QWidget *child, QMargins padding, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    // The outline takes one pixel at each side, and the shadow two more below it, so the bottom
    // margin is 1 + 2 = 3. With a padding of 16 the content starts 17 pixels from the top and ends
    // 19 from the bottom.
    layout->setContentsMargins(padding + QMargins(1, 1, 1, 3));
    layout->setSpacing(0);
    setChild(child);
}

void Surface::setChild(QWidget *child)
{
    // This must come before the deletion: setting the same child again would otherwise delete the
    // widget that is to stay. The card owns its child, so a replaced one is gone once the event
    // loop runs, and a null child just empties the card.
    if (content == child)
        return;
    if (content)
        content->deleteLater();
    content = child;
    if (child)
        layout()->addWidget(child);
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset puts the line on whole
    // pixels. The 2.5 at the bottom leaves two rows free for the shadow.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
    // A slight shadow below the card.
    QPainterPath shadow;
    // The same shape two pixels lower, painted first: the white card then covers all of it but the
    // strip that sticks out below.
    shadow.addRoundedRect(card.translated(0, 2), OvraRadius::card, OvraRadius::card);
    painter.fillPath(shadow, QColor(0x19, 0x25, 0x43, 0x12));
    QPainterPath outline;
    outline.addRoundedRect(card, OvraRadius::card, OvraRadius::card);
    painter.fillPath(outline, Qt::white);
    painter.setPen(QPen(OvraColors::line, 1));
    painter.drawPath(outline);
}

void Surface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content is clipped to the card's rounded outline.
    QPainterPath outline;
    // The outline is in this widget's coordinates and a mask in the content's own, hence the shift
    // by the content's position: content at (1, 1) has the mask moved by (-1, -1). It is set only
    // when the content reaches into the top strip as high as the corner radius; a larger padding
    // keeps it clear of the corners there.
    outline.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), OvraRadius::card, OvraRadius::card);
    if (content && content->geometry().intersects(QRect(0, 0, width(), OvraRadius::card)))
        content->setMask(QRegion(outline.toFillPolygon().toPolygon()).translated(-content->pos()));
}

// ---------------------------------------------------------------- NoticeFootnote

NoticeFootnote::NoticeFootnote(const QString &text, int top, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // A negative top counts as 0.
    layout->setContentsMargins(0, qMax(0, top), 0, 0);
    textLabel = kit::label(text, OvraType::bodySmall(), OvraColors::muted, this);
    textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(textLabel);
}

void NoticeFootnote::setText(const QString &text)
{
    textLabel->setText(text);
}

// ---------------------------------------------------------------- PromiseSteps

PromiseSteps::PromiseSteps(QWidget *parent) : LocalizedWidget(parent)
{
    retextAlsoOn(RetextOn::parent);
    setObjectName(QStringLiteral("promise-steps"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    // The order here is the order of the texts in refresh(): the second icon, folderOpen, stands
    // beside welcomeStepFiled. A fourth icon without a change there would fail the size check and
    // leave every row without text.
    for (KitIcon icon : {KitIcon::addPhoto, KitIcon::folderOpen, KitIcon::eventAvailable}) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(OvraSpace::m);
        auto *box = new QLabel(row);
        box->setFixedSize(40, 40);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(kit::iconPixmap(icon, OvraColors::brand, 22));
        kit::setSurfaceStyle(box, "iconBox");
        box->setAccessibleName(QString());
        box->setAccessibleDescription(QString());
        rowLayout->addWidget(box, 0, Qt::AlignTop);
        QLabel *text = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, row);
        rowLayout->addWidget(text, 1);
        texts.append(text);
        column->addWidget(row);
    }
    refresh();
}

void PromiseSteps::refresh()
{
    // Translations may not be found yet during construction; the labels then stay empty until
    // showEvent() or retext() tries again.
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l || texts.size() != 3)
        return;
    texts[0]->setText(l->welcomeStepPhoto());
    texts[1]->setText(l->welcomeStepFiled());
    texts[2]->setText(l->welcomeStepDeadline());
}

void PromiseSteps::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void PromiseSteps::retext()
{
    refresh();
}

// ---------------------------------------------------------------- LegalLinks

namespace {

// Makes the object name by which refresh() finds a link's button again: "datenschutz/kunden/"
// becomes "legal-datenschutzkunden". Paths that differ only in their slashes would get the same
// name, and only one of their buttons would be given a text.
QString linkId(const QString &path)
{
    QString id = path;
    id.remove(u'/');
    return QStringLiteral("legal-") + id;
}

} // namespace

LegalLinks::LegalLinks(QWidget *parent) : LegalLinks(BuildSettings::compiled(), parent) {}

LegalLinks::LegalLinks(const BuildSettings &settings, QWidget *parent)
    : LocalizedWidget(parent), settings(settings)
{
    retextAlsoOn(RetextOn::parent);
    setObjectName(QStringLiteral("legal-links"));
    build();
}

QStringList LegalLinks::paths() const
{
    return linkPaths;
}

void LegalLinks::build()
{
    // A wrapping row: long link texts go on to a second line instead of running off the window.
    auto *row = new WrapRowLayout(this);
    // linkPaths stays empty here, so paths() returns an empty list and refresh() stops at its size
    // check.
    if (!ProductConfig::website(settings))
        return; // an empty box
    // The current customer terms of this build.
    const QString terms =
        ProductConfig::accountTermsPath(std::nullopt, settings).value_or(QStringLiteral("agb/"));
    // refresh() labels the links by their place in this list: terms, privacy, imprint, help. Only
    // the first path depends on the settings, with "agb/" when they give none.
    linkPaths = {terms, QStringLiteral("datenschutz/kunden/"), QStringLiteral("impressum/"),
                 QStringLiteral("hilfe/")};
    for (const QString &path : linkPaths) {
        QPushButton *button = kit::textButton(QString(), this);
        button->setObjectName(linkId(path));
        // The path is captured as a copy, since the loop's reference is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, path] { openPath(path); });
        row->addWidget(button);
    }
    refresh();
}

void LegalLinks::refresh()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // The labels and the loop below count on exactly four paths; this check keeps the index in
    // range for a list left empty by build().
    if (!l || linkPaths.size() != 4)
        return;
    const QString labels[] = {l->customerTermsLink(), l->privacyLink(), l->imprintLink(), l->helpLink()};
    for (int i = 0; i < 4; ++i) {
        if (auto *button = findChild<QPushButton *>(linkId(linkPaths[i])))
            button->setText(labels[i]);
    }
}

void LegalLinks::openPath(const QString &path)
{
    // No address for the path and an address that does not open end the same way, in the message
    // below.
    const std::optional<QUrl> address = ProductConfig::page(path, settings);
    if (address && openLink(*address))
        return;
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
        showMessage(this, l->linkOpenFailed());
}

void LegalLinks::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void LegalLinks::retext()
{
    refresh();
}

// ---------------------------------------------------------------- ForgedBySignature

namespace {

// The whole signature is one link and button; its inner texts are not announced.
class SignatureAccessible : public QAccessibleWidget
{
public:
    explicit SignatureAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Link) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        s.focusable = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Looked up by name at run time: the widget must keep an invokable method of this name, as
        // the compiler does not check the string.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activateSignature");
    }
};

QAccessibleInterface *signatureFactory(const QString &className, QObject *object)
{
    // Qt offers the class name as text, so renaming the class or moving it into a namespace needs
    // the same change here. A null result lets Qt go on to other factories and its own interfaces.
    if (className == QLatin1String("ForgedBySignature") && object && object->isWidgetType())
        return new SignatureAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

const QUrl &ForgedBySignature::url()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QUrl address(QStringLiteral("https://quendt.solutions/"));
    return address;
}

bool ForgedBySignature::defaultLaunch(const QUrl &address)
{
    return openLink(address);
}

ForgedBySignature::ForgedBySignature(Launch launch, QWidget *parent)
    : LocalizedWidget(parent), launch(std::move(launch))
{
    retextAlsoOn(RetextOn::parent);
    // The initialiser of a static local runs once, so the factory is installed with the first
    // signature, before assistive tools can ask about it, and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(signatureFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("forged-by"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(OvraSpace::target, OvraSpace::target);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::s, OvraSpace::xs, OvraSpace::s, OvraSpace::xs);
    column->setSpacing(OvraSpace::xs);
    QLabel *caption =
        kit::label(QStringLiteral("FORGED BY"), OvraType::labelSmall(), OvraColors::muted, this);
    QFont font = caption->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignHCenter);
    // The caption and the logo let the mouse through, so the signature itself gets the events over
    // its whole area.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    auto *logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/assets/brand/quendt-solutions-logo.png")).pixmap(40, 40));
    logo->setAlignment(Qt::AlignHCenter);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(logo);
    refresh();
}

void ForgedBySignature::refresh()
{
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
        setAccessibleName(l->forgedByLabel(url().host()));
}

void ForgedBySignature::activate()
{
    bool opened = false;
    try {
        // An invalid address, an empty launcher, a launcher that returns false and one that throws
        // all count as not opened. The exception must be caught here, because activate() runs
        // inside Qt's event handlers, which do not support one passing through them.
        opened = url().isValid() && launch && launch(url());
    } catch (...) {
        opened = false;
    }
    if (opened)
        return;
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
        showMessage(this, l->linkOpenFailed());
}

void ForgedBySignature::mouseReleaseEvent(QMouseEvent *event)
{
    // It acts on release, and only inside: a press dragged off the signature and let go elsewhere
    // does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void ForgedBySignature::keyPressEvent(QKeyEvent *event)
{
    // A repeat of these keys is taken here too and does not reach the parent; other keys go on as
    // usual.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) // a held key acts once
            activate();
    } else
        QWidget::keyPressEvent(event);
}

void ForgedBySignature::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ForgedBySignature::retext()
{
    refresh();
}

// ---------------------------------------------------------------- OvraBrand

namespace {

QFont wordMarkFont(const QStringList &families)
{
    QFont font;
    font.setFamilies(families);
    // In pixels, not points, so the letters keep their proportion to the symbol, which is also
    // measured in pixels. sizeHint() uses the same 25 for its line height, so the two must change
    // together.
    font.setPixelSize(25);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
}

} // namespace

// The faces of the word mark: the heading face and its fallbacks, less those the font database
// does not know (Qt would search all installed faces for a stand-in for each before it tries the
// next family, which has the letters all the same). When the first of those faces has no Latin
// letters (without the heading face, the face for Arabic script), the letters are the base
// family's, which Qt would otherwise find only after asking fontconfig for every stand-in of that
// face, and the line box is that face's, so the line is placed as it places it.
const OvraBrand::Faces &OvraBrand::faces() const
{
    // The choice is made at the first need and then kept, so sizeHint() and paintEvent() measure
    // and draw with the same fonts without asking the font database each time.
    if (chosenFaces)
        return *chosenFaces;
    const QStringList wanted = QStringList{OvraType::headingFamily} + OvraType::fallbackFamilies();
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            families << family;
    chosenFaces = Faces{wordMarkFont(families.isEmpty() ? wanted : families), std::nullopt};
    if (!families.isEmpty()) {
        QFont first = wordMarkFont({families.first()});
        // Without this, the metrics could count letters borrowed from other fonts, and the test
        // below would not show that the face itself lacks them.
        first.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics firstMetrics(first);
        for (QChar letter : QStringLiteral("Vorlind")) {
            if (!firstMetrics.inFont(letter)) {
                // One missing letter is enough to draw the whole word in the base family, so that
                // it does not mix two faces. The first face is kept for its line box alone.
                chosenFaces = Faces{wordMarkFont({OvraType::baseFamily}), first};
                break;
            }
        }
    }
    return *chosenFaces;
}

namespace {

// Shared by sizeHint() and paintEvent(): the word starts at 30 + 8 = 38 in both.
constexpr int brandSymbolSize = 30;
constexpr int brandGap = 8;

} // namespace

OvraBrand::OvraBrand(QColor color, QWidget *parent)
    : QWidget(parent), wordColor(color),
      symbol(new QSvgRenderer(QStringLiteral(":/assets/brand/vorlind-symbol.svg"), this))
{
    setObjectName(QStringLiteral("ovra-brand"));
    setAccessibleName(QStringLiteral("Vorlind"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize OvraBrand::sizeHint() const
{
    const QFontMetrics metrics(faces().letters);
    const int word = metrics.horizontalAdvance(QStringLiteral("Vorlind"));
    // A word 90 pixels wide gives 30 + 8 + 90 + 2 = 130. The height is the larger of 30 and 27.5
    // rounded up to 28, plus 2, so 32.
    return QSize(brandSymbolSize + brandGap + word + 2, qMax(brandSymbolSize, qCeil(25 * 1.1)) + 2);
}

QSize OvraBrand::minimumSizeHint() const
{
    // Smaller than the mark needs, 30 by 16 with a hint 32 high: paintEvent() shrinks the mark to
    // the room it gets, so a tight layout may squeeze it.
    return QSize(brandSymbolSize, sizeHint().height() / 2);
}

void OvraBrand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark reads left to right in every language; only its place follows the layout, so a
    // brand wider than the mark sits at the start edge, the right in Arabic and Persian.
    painter.setLayoutDirection(Qt::LeftToRight);
    const QSize natural = sizeHint();
    // Scaled down to fit, never up.
    const qreal scale = qMin(1.0, qMin(qreal(width()) / natural.width(), qreal(height()) / natural.height()));
    // From here on lengths are in the mark's natural units, which is why the widget's sizes below
    // are divided by the scale. A mark of 130 by 32 in a widget of 65 by 32 is scaled by 0.5; top
    // is then (64 - 32) / 2 = 16 units, or 8 pixels on the screen.
    painter.scale(scale, scale);
    // In a widget 200 wide at scale 1, a mark of 130 moves right by 70. The lower bound of 0 keeps
    // a rounding error from pushing it past the left edge.
    if (layoutDirection() == Qt::RightToLeft)
        painter.translate(qMax(0.0, width() / scale - natural.width()), 0);
    const qreal top = (height() / scale - natural.height()) / 2;
    symbol->render(&painter, QRectF(0, top + (natural.height() - brandSymbolSize) / 2.0, brandSymbolSize,
                                    brandSymbolSize));
    const Faces &word = faces();
    painter.setFont(word.letters);
    painter.setPen(wordColor);
    if (!word.lineBox) {
        painter.drawText(QRectF(brandSymbolSize + brandGap, top, natural.width(), natural.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorlind"));
        return;
    }
    // Centred as a line of both faces: the taller reach of the two above and below the baseline.
    const QFontMetricsF box(*word.lineBox);
    const QFontMetricsF letters(word.letters);
    const qreal ascent = qMax(box.ascent(), letters.ascent());
    const qreal descent = qMax(box.descent(), letters.descent());
    // With ascents of 27 and 24 and descents of 12 and 6, the line is 27 + 12 = 39 high. In a mark
    // 32 high the baseline lies at (32 - 39) / 2 + 27 = 23.5 below top: a line taller than the
    // mark sticks out equally above and below.
    const qreal baseline = top + (natural.height() - (ascent + descent)) / 2 + ascent;
    painter.drawText(QPointF(brandSymbolSize + brandGap, baseline), QStringLiteral("Vorlind"));
}

// ---------------------------------------------------------------- showNotice

QCoro::Task<void> showNotice(QWidget *context, QString text)
{
    // Without a context nothing is shown and the task is done at once. The context is used only
    // before the wait at the end, so it need not outlive the notice.
    if (!context)
        co_return;
    // The dialog deletes itself on closing and can also go with its parent window, so it is held
    // by a pointer that turns null then.
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("notice-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(context->layoutDirection());
    // At most 560, and never under 320, even when the window is narrower than that.
    const int width = qMin(560, qMax(320, context->window()->width() - 2 * OvraSpace::xl));
    dialog->setFixedWidth(width);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(OvraSpace::sheetInset, OvraSpace::sheetInset, OvraSpace::sheetInset,
                               OvraSpace::l);
    layout->setSpacing(OvraSpace::l);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    QLabel *body = kit::label(text, OvraType::bodyLarge(), OvraColors::ink);
    body->setObjectName(QStringLiteral("notice-text"));
    // Applies the style to the label before it is measured; a font set later could make the height
    // below wrong.
    body->ensurePolished();
    body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    scroll->setWidget(body);
    // As tall as the text at the dialog's width, so the button follows it at the layout's gap; a
    // text taller than most of the window scrolls.
    const int textHeight = body->heightForWidth(width - 2 * OvraSpace::sheetInset);
    // In a window 900 high the limit is 600: a text of 180 gets 180, and one of 800 gets 600 and
    // scrolls.
    scroll->setFixedHeight(qMin(textHeight, context->window()->height() * 2 / 3));
    layout->addWidget(scroll);
    const AppLocalizations *l = AppLocalizations::maybeOf(context);
    // Without translations the button still gets a label, a fixed German one.
    QPushButton *close = kit::textButton(l ? l->close() : QStringLiteral("Schließen"), dialog);
    close->setObjectName(QStringLiteral("notice-close"));
    QObject::connect(close, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    dialog->resize(width, dialog->sizeHint().height());
    QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog.data());
    // The caller's task ends only after this wait. The dialog's result is dropped, as a notice
    // offers nothing to choose.
    co_await std::move(waiting);
}
