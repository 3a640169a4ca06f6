#include "ui/document/document_sheets.h"

#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/icon_set.h"
#include "ui/document/document_rules.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
#include "ui/kit/chevron.h"
#include "ui/kit/controls.h"
#include "ui/kit/message_host.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/library_rules.h"
#include "ui/document_kit/reader_sheet.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QWidget *whiteCard(QWidget *parent, const QString &id)
{
    auto *card = new QWidget(parent);
    card->setObjectName(id);
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, Qt::white);
    card->setPalette(pal);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    QColor navy = OvraColors::ink;
    navy.setAlphaF(0.4);
    shadow->setColor(navy);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    card->setGraphicsEffect(shadow);
    return card;
}

} // namespace

// ---- reader sheet

namespace {

// The reader sheet whose page holds context.
OvraSheet &readerSheetOf(QWidget *context)
{
    for (QWidget *up = context; up; up = up->parentWidget())
        if (auto *sheet = qobject_cast<OvraSheet *>(up))
            return *sheet;
    throw std::logic_error("reader sheet page outside its sheet");
}

} // namespace

QCoro::Task<void> showReaderSheet(QWidget *context, QString label, std::function<QWidget *(OvraSheet &)> body,
                                  std::function<QWidget *(OvraSheet &)> footer, bool ownMessenger)
{
    ReaderSheet::Builder content = [label, body](QWidget *page) -> QWidget * {
        QWidget *made = body(readerSheetOf(page));
        // The reader sheet pads its body by its frame; the row pad brings the content to the side
        // inset of every other sheet.
        made->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
        made->setAccessibleName(label);
        return made;
    };
    ReaderSheet::Options options;
    if (footer)
        options.footer = [footer](QWidget *page) { return footer(readerSheetOf(page)); };
    options.ownMessenger = ownMessenger;
    // The bodies keep themselves current: nothing asks for a rebuild.
    QCoro::Task<void> showing =
        ::showReaderSheet(context, std::move(content), std::move(label), nullptr, std::move(options));
    co_await std::move(showing);
}

// ---- InfoRow

InfoRow::InfoRow(const QString &id, bool taps, QWidget *parent) : TapArea(parent), tappable(taps)
{
    setObjectName(id);
    setMinimumHeight(OvraSpace::target);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, OvraSpace::s, 0, OvraSpace::s);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    label = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted, this);
    value = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, this);
    value->setObjectName(id + QStringLiteral("-value"));
    column->addWidget(label);
    column->addWidget(value);
    row->addLayout(column, 1);
    if (tappable) {
        row->addWidget(kit::chevron(OvraColors::muted, 20, this));
    } else {
        // Only a row that does something is a target.
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover, false);
    }
}

void InfoRow::setTexts(const QString &labelText, const QString &valueText)
{
    // File names and sizes read left to right; they still stand at the start edge.
    const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter
                                | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    label->setAlignment(start);
    value->setAlignment(start);
    label->setText(labelText);
    value->setText(valueText);
    setAccessibleName(labelText + QStringLiteral(": ") + valueText);
}

void InfoRow::paintEvent(QPaintEvent *)
{
    if (!tappable || !(isHovered() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor overlay = OvraColors::tint;
    overlay.setAlphaF(0.5);
    p.setPen(hasFocus() ? QPen(OvraColors::focus, 2) : Qt::NoPen);
    p.setBrush(overlay);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), OvraRadius::small, OvraRadius::small);
}

// ---- EditDocumentSheet

EditDocumentSheet::EditDocumentSheet(QString title, QString categoryKey, Save onSave, QWidget *parent)
    : LocalizedWidget(parent), onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("document-edit-sheet"));
    const AppLocalizations &l = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetRowPad, OvraSpace::l, OvraSpace::sheetRowPad, OvraSpace::l);
    column->setSpacing(0);
    heading = kit::heading(l.editDocument(), OvraType::headlineMedium(), OvraColors::ink, this);
    column->addWidget(heading);
    column->addSpacing(OvraSpace::xl);
    nameCaption = kit::label(l.titleLabel(), OvraType::bodySmall(), OvraColors::muted, this);
    column->addWidget(nameCaption);
    name = identified(QStringLiteral("document-title"), new QLineEdit(this));
    name->setMaxLength(maxLength);
    name->setText(title);
    name->setAccessibleName(l.titleLabel());
    name->setMinimumHeight(OvraSpace::target);
    column->addWidget(name);
    auto *under = new QHBoxLayout;
    nameError = kit::label(QString(), OvraType::bodySmall(), OvraColors::danger, this);
    nameError->setObjectName(QStringLiteral("document-title-error"));
    nameError->hide();
    kit::bindFieldError(name, nameError);
    under->addWidget(nameError, 1);
    counter = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted, this);
    counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    under->addWidget(counter);
    column->addLayout(under);
    column->addSpacing(OvraSpace::l);
    categoryCaption = kit::label(l.category(), OvraType::bodySmall(), OvraColors::muted, this);
    column->addWidget(categoryCaption);
    category = identified(QStringLiteral("document-category"), kit::dropDown(this));
    category->setAccessibleName(l.category());
    category->setMinimumHeight(OvraSpace::target);
    for (const QString &key : categoryKeys())
        category->addItem(categoryLabel(l, key), key);
    category->setCurrentIndex(std::max(0, int(categoryKeys().indexOf(categoryKey))));
    column->addWidget(category);
    failureLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger, this);
    failureLabel->setObjectName(QStringLiteral("document-edit-error"));
    kit::makeLiveRegion(failureLabel);
    failureLabel->hide();
    column->addSpacing(OvraSpace::l);
    column->addWidget(failureLabel);
    column->addSpacing(OvraSpace::xl);
    saveButton = identified(QStringLiteral("document-file"), kit::filledButton(l.saveChanges(), this));
    // Closed as the other sheets close: a text button before the main one, at the end edge.
    closeButton = identified(QStringLiteral("document-edit-close"), kit::textButton(l.close(), this));
    connect(closeButton, &QPushButton::clicked, this, &EditDocumentSheet::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(OvraSpace::s);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);
    QPointer<EditDocumentSheet> self(this);
    connect(saveButton, &QPushButton::clicked, this, [this] { kit::launch(this, save()); });
    connect(name, &QLineEdit::textChanged, this, [this] { render(); });
    connect(name, &QLineEdit::returnPressed, saveButton, &QPushButton::click);
    render();
}

void EditDocumentSheet::retext()
{
    retranslate(AppLocalizations::of(this));
    render();
}

void EditDocumentSheet::retranslate(const AppLocalizations &l)
{
    heading->setText(l.editDocument());
    nameCaption->setText(l.titleLabel());
    name->setAccessibleName(l.titleLabel());
    categoryCaption->setText(l.category());
    category->setAccessibleName(l.category());
    for (int i = 0; i < category->count(); ++i)
        category->setItemText(i, categoryLabel(l, category->itemData(i).toString()));
    saveButton->setText(l.saveChanges());
    closeButton->setText(l.close());
}

void EditDocumentSheet::render()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    counter->setText(lengthCounter(l.localeName(), int(name->text().size()), maxLength));
    nameError->setText(l.requiredField());
    nameError->setVisible(invalid && name->text().trimmed().isEmpty());
    failureLabel->setText(failure ? errorMessage(l, *failure) : QString());
    failureLabel->setVisible(failure.has_value());
    saveButton->setEnabled(!isSaving);
    closeButton->setEnabled(!isSaving);
}

QCoro::Task<void> EditDocumentSheet::save()
{
    if (isSaving)
        co_return;
    if (name->text().trimmed().isEmpty()) {
        invalid = true;
        render();
        co_return;
    }
    QPointer<EditDocumentSheet> self(this);
    isSaving = true;
    failure.reset();
    render();
    std::exception_ptr other;
    bool saved = false;
    try {
        QCoro::Task<void> saving = onSave(name->text().trimmed(), category->currentData().toString());
        co_await std::move(saving);
        saved = true;
    } catch (const ApiFailure &f) {
        if (self)
            failure = f.code();
    } catch (...) {
        other = std::current_exception();
    }
    if (self) {
        isSaving = false;
        render();
        if (saved)
            emit closeRequested();
    }
    if (other)
        std::rethrow_exception(other);
}

// ---- PageSkeleton

PageSkeleton::PageSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("document-page-skeleton"));
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("document-skeleton-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    content = new QWidget;
    scroll->setWidget(content);
    card = whiteCard(content, QStringLiteral("document-skeleton"));
    const AppLocalizations *l = AppLocalizations::maybeOf(parent);
    ring = new ProgressRing(l ? l->loading() : QString(), 40, card);
    // A tap anywhere, on the page or beside it.
    scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    card->installEventFilter(this);
}

void PageSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scroll->setGeometry(rect());
    // The page as wide as the area allows; when it is higher than the area, the scroll bar takes
    // its room beside it.
    QSizeF page = skeletonPageSize(width());
    int inner = width();
    if (page.height() + 2 * OvraSpace::s > height()) {
        inner = width() - scroll->verticalScrollBar()->sizeHint().width();
        page = skeletonPageSize(inner);
    }
    const int pageHeight = int(std::round(page.height()));
    content->resize(inner, pageHeight + 2 * OvraSpace::s);
    const int x = int(std::round((inner - page.width()) / 2));
    card->setGeometry(x, OvraSpace::s, int(std::round(page.width())), pageHeight);
    // Centred on the part of the page that is in view at first.
    const QSize ringSize = ring->sizeHint();
    const int visible = std::min(card->height(), height() - OvraSpace::s);
    ring->setGeometry((card->width() - ringSize.width()) / 2, (visible - ringSize.height()) / 2,
                      ringSize.width(), ringSize.height());
}

bool PageSkeleton::eventFilter(QObject *watched, QEvent *event)
{
    // Taken where it lands: the parents it would pass on to watch it too.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit tapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SampleSheet

SampleSheet::SampleSheet(const QString &label, const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("document-sample"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("document-sample-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    frame->addWidget(scroll);
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(OvraSpace::s, OvraSpace::s, OvraSpace::s, OvraSpace::s);
    cardWidget = whiteCard(content, QStringLiteral("document-sample-sheet"));
    cardWidget->setMaximumWidth(760);
    auto *inside = new QVBoxLayout(cardWidget);
    labelText = kit::label(label, OvraType::bodyMedium(), OvraColors::muted, cardWidget);
    bodyText = kit::label(text, OvraType::bodyMedium(), OvraColors::ink, cardWidget);
    bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    bodyText->setObjectName(QStringLiteral("document-sample-text"));
    inside->addWidget(labelText);
    inside->addSpacing(OvraSpace::l);
    inside->addWidget(bodyText);
    inside->addStretch();
    outer->addWidget(cardWidget, 1, Qt::AlignHCenter);
    cardWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->setWidget(content);
    installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    cardWidget->installEventFilter(this);
}

void SampleSheet::setTexts(const QString &label, const QString &text)
{
    labelText->setText(label);
    bodyText->setText(text);
}

void SampleSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int pad = sampleSheetPadding(window()->width());
    cardWidget->layout()->setContentsMargins(pad, pad, pad, pad);
}

bool SampleSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The card fills the width in view, up to 760 px.
    if (watched == scroll->viewport() && event->type() == QEvent::Resize)
        cardWidget->setFixedWidth(std::max(1, std::min(760, scroll->viewport()->width() - 2 * OvraSpace::s)));
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !bodyText->hasSelectedText()) {
            // Taken where it lands: the parents it would pass on to watch it too.
            emit tapped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- DocumentGoneView

namespace {
constexpr int goneColumnWidth = 440;
}

DocumentGoneView::DocumentGoneView(std::optional<QString> title, bool goToDeadlines, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("document-gone"));
    const AppLocalizations &l = AppLocalizations::of(parent);
    // Laid out as the other empty states: a mark in a round, the sentence and the way on, one
    // centred column of a readable width a little above the middle.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    outer->addStretch(2);
    auto *block = new QWidget(this);
    block->setMaximumWidth(goneColumnWidth);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *mark = identified(QStringLiteral("document-gone-icon"), new QLabel(block));
    mark->setFixedSize(64, 64);
    mark->setAlignment(Qt::AlignCenter);
    kit::setSurfaceStyle(mark, "iconBox");
    mark->setPixmap(kit::iconPixmap(KitIcon::file, OvraColors::ink, 28));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(OvraSpace::l);
    if (title) {
        QLabel *heading = kit::heading(*title, OvraType::headlineMedium(), OvraColors::ink, block);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(heading);
        column->addSpacing(OvraSpace::s);
    }
    QLabel *gone = kit::label(l.documentNotFound(), OvraType::titleLarge(), OvraColors::ink, block);
    gone->setObjectName(QStringLiteral("document-gone-text"));
    gone->setAlignment(Qt::AlignHCenter);
    kit::makeLiveRegion(gone);
    column->addWidget(gone);
    column->addSpacing(OvraSpace::l);
    QPushButton *action = identified(QStringLiteral("document-gone-action"),
                                     kit::filledButton(goToDeadlines ? l.goToDeadlines() : l.close(), block));
    connect(action, &QPushButton::clicked, this, &DocumentGoneView::actionRequested);
    column->addWidget(action, 0, Qt::AlignHCenter);
    // Centred in a row of its own, so that the column's wrapped lines get their height.
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(block, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(3);
}
