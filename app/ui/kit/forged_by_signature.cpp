/*
 * Shows a caption over a logo and makes the whole area act as one link. A left click, Return,
 * Enter, Space and the accessible press action all end in activate(), which hands the address to
 * the launch function and shows a message if that fails. The visible caption is fixed; only the
 * accessible name and the failure message are localized. The name is set by refresh(), which runs
 * at construction, on each show and on retext.
 */
#include "ui/kit/forged_by_signature.h"

#include "l10n/app_localizations.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QVBoxLayout>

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
    // The method is looked up by name at run time, so renaming activateSignature or dropping its
    // Q_INVOKABLE still compiles but leaves the press action without effect.
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activateSignature");
    }
};

// Qt asks with the class name as text, so the literal must match the class. Returning null leaves
// other objects to the other factories.
QAccessibleInterface *signatureFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ForgedBySignature") && object && object->isWidgetType())
        return new SignatureAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

const QUrl &ForgedBySignature::url()
{
    // Static, because callers get a reference that must outlive the call.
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
    retextAlsoOn(RetextOn::scope);
    // The factory serves the whole process, so the static initializer installs it with the first
    // signature only.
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
    // Room for the focus ring round the texts, which it never crosses.
    column->setContentsMargins(OvraSpace::s, OvraSpace::s, OvraSpace::s, OvraSpace::s);
    column->setSpacing(OvraSpace::xs);
    QLabel *caption =
        kit::label(QStringLiteral("FORGED BY"), OvraType::labelSmall(), OvraColors::muted, this);
    QFont font = caption->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignHCenter);
    // Clicks on the caption, and on the logo below, go to the signature itself.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    auto *logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/assets/brand/quendt-solutions-logo.png")).pixmap(40, 40));
    logo->setAlignment(Qt::AlignHCenter);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(logo);
    // The keyboard reaches it: it wears the ring, over its caption and logo.
    kit::overlayFocusRing(this, [this] { return rect(); }, false, OvraRadius::small);
    refresh();
}

void ForgedBySignature::refresh()
{
    // Without localizations in reach the name stays as it was; showEvent tries again.
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
        setAccessibleName(l->forgedByLabel(url().host()));
}

void ForgedBySignature::activate()
{
    bool opened = false;
    try {
        // The checks run first: calling an empty function would throw. An exception from the
        // launcher counts as a link that did not open and does not escape into Qt's event
        // handling.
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
    // Releasing outside the widget cancels the click, so a press can be taken back by sliding off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void ForgedBySignature::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // Repeats are swallowed here, not passed on; other keys go to the base class, so the
        // parents can still use them.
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
