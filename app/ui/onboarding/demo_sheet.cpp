/*
 * Offers a choice between creating an account and looking around further, and awaits the answer. A
 * click emits chosen, the connection made in showDemoSheet passes the value to the sheet's
 * finishWith, and the waiting coroutine returns it.
 */
#include "ui/onboarding/demo_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/ovra_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DemoSheet::DemoSheet(QWidget *parent) : LocalizedWidget(parent)
{
    setObjectName(QStringLiteral("demo-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, OvraSpace::l);
    layout->setSpacing(OvraSpace::m);
    title = identified(QStringLiteral("demo-sheet-title"),
                       kit::heading(QString(), OvraType::titleLarge(), OvraColors::ink, this));
    layout->addWidget(title);
    body = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, this);
    layout->addWidget(body);
    create = identified(QStringLiteral("demo-create-account"), kit::filledButton(QString(), this));
    layout->addWidget(create);
    keepLooking = identified(QStringLiteral("demo-keep-looking"), kit::textButton(QString(), this));
    layout->addWidget(keepLooking);
    connect(create, &QPushButton::clicked, this, [this] { emit chosen(true); });
    connect(keepLooking, &QPushButton::clicked, this, [this] { emit chosen(false); });
    // Needs the labels and buttons in place, as refresh() writes to them directly.
    retextInScope();
}

// The widgets are built blank and stay so until localizations can be found.
void DemoSheet::refresh()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    title->setText(l->demoSheetTitle());
    body->setText(l->demoOnlyAction());
    create->setText(l->createAccount());
    keepLooking->setText(l->demoKeepLooking());
}

QCoro::Task<bool> showDemoSheet(QWidget *context)
{
    // Captures nothing, so it does not depend on this coroutine's frame when the sheet calls it.
    OvraSheet::Builder builder = [](OvraSheet &sheet) -> QWidget * {
        auto *content = new DemoSheet;
        // The sheet is the receiver of the connection, so Qt drops it when the sheet is destroyed
        // and the captured reference is not used after that.
        QObject::connect(content, &DemoSheet::chosen, &sheet,
                         [&sheet](bool createAccount) { sheet.finishWith(createAccount); });
        // The main choice has the focus once the sheet is shown.
        QTimer::singleShot(0, content->createAccountButton(),
                           [button = QPointer<QPushButton>(content->createAccountButton())] {
                               if (button)
                                   button->setFocus(Qt::OtherFocusReason);
                           });
        return content;
    };
    // The result type is the bool that chosen hands to finishWith; the answer stays empty if the
    // sheet closes without one.
    auto showing = showOvraSheet<bool>(context, std::move(builder));
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer.value_or(false);
}
