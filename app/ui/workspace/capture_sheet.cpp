#include "ui/workspace/capture_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/tokens.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"
#include "models/upload_limits.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int rowHeight = 64;
constexpr int iconSize = 24;

// A push button laid out by the layout inside it: as tall as its wrapped texts need at its
// width. A plain push button sizes itself by its own (empty) text and cut the hint line.
class SourceRow : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        const QSize wanted = layout() ? layout()->sizeHint() : QPushButton::sizeHint();
        return QSize(wanted.width(), std::max(rowHeight, wanted.height()));
    }
    QSize minimumSizeHint() const override
    {
        const QSize least = layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
        return QSize(least.width(), std::max(rowHeight, least.height()));
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return std::max(rowHeight, layout() ? layout()->totalHeightForWidth(width) : rowHeight);
    }
};

QPushButton *sourceRow(QWidget *parent, const QString &id, KitIcon icon, const QString &title,
                       const QString &subtitle)
{
    auto *row = identified(id, new SourceRow(parent));
    row->setFlat(true);
    // A choice row of the sheet, not a filled button: the sheet's white with the row's texts on it.
    kit::setSurfaceStyle(row, "flat");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    row->setAccessibleName(title);
    row->setAccessibleDescription(subtitle);
    // A flat row has no border for the theme's ring: the kit's ring lies over it.
    kit::overlayFocusRing(row, [row] { return row->rect(); }, false, OvraRadius::small);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(OvraSpace::sheetRowPad, 8, OvraSpace::sheetRowPad, 8);
    layout->setSpacing(12);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(
        kit::iconPixmap(icon, OvraColors::ink, iconSize, row->layoutDirection() == Qt::RightToLeft));
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (const QString &text : {title, subtitle}) {
        // The kit's label: its text keeps its own direction and the row's edge (a list of formats
        // in Arabic runs right to left from the start edge).
        QLabel *label = kit::label(text, OvraType::bodyMedium(), OvraColors::ink, row);
        label->setObjectName(text == title ? QStringLiteral("capture-row-title")
                                           : QStringLiteral("capture-row-hint"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

CaptureSheet::CaptureSheet(const AppLocalizations &l, bool pasteOffered, bool photosOffered, QWidget *parent)
    : LocalizedWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    title = identified(QStringLiteral("capture-sheet-title"), new QLabel(this));
    markAsHeading(title);
    title->setTextFormat(Qt::PlainText);
    title->setText(l.captureSheetTitle());
    title->setWordWrap(true);
    title->setContentsMargins(OvraSpace::sheetRowPad, 0, OvraSpace::sheetRowPad, 0);
    // The theme's fonts have pixel sizes: a point size taken from one is -1.
    OvraType::titleLarge().applyTo(title);
    layout->addWidget(title);

    auto add = [&](const QString &id, const QString &source, KitIcon icon, const QString &rowTitle,
                   const QString &subtitle) {
        QPushButton *row = sourceRow(this, id, icon, rowTitle, subtitle);
        connect(row, &QPushButton::clicked, this, [this, source] { emit chosen(source); });
        layout->addWidget(row);
        return row;
    };

    QPushButton *scanRow = add(QStringLiteral("capture-camera"), QStringLiteral("scan"), KitIcon::scan,
                               l.scanDocument(), l.captureCameraHintLimit(upload_limits::maxPdfPages));
    if (photosOffered)
        add(QStringLiteral("capture-photos"), QStringLiteral("photos"), KitIcon::photo,
            l.capturePhotosTitle(), l.capturePhotosHint());
    add(QStringLiteral("capture-file"), QStringLiteral("file"), KitIcon::file, l.captureFileTitle(),
        l.captureFileHint());
    if (pasteOffered)
        add(QStringLiteral("capture-paste"), QStringLiteral("paste"), KitIcon::paste, l.capturePasteTitle(),
            l.capturePasteHint());

    setFocusProxy(scanRow);
    // The sheet takes the focus when it opens; hand it to the first row after that.
    QMetaObject::invokeMethod(
        scanRow,
        [row = QPointer<QPushButton>(scanRow)] {
            if (row)
                row->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void CaptureSheet::retext()
{
    retranslate(AppLocalizations::of(this));
}

void CaptureSheet::retranslate(const AppLocalizations &l)
{
    title->setText(l.captureSheetTitle());
    const struct
    {
        const char *id;
        QString title, hint;
    } rows[] = {{"capture-camera", l.scanDocument(), l.captureCameraHintLimit(upload_limits::maxPdfPages)},
                {"capture-photos", l.capturePhotosTitle(), l.capturePhotosHint()},
                {"capture-file", l.captureFileTitle(), l.captureFileHint()},
                {"capture-paste", l.capturePasteTitle(), l.capturePasteHint()}};
    for (const auto &said : rows) {
        auto *row = findChild<QPushButton *>(QString::fromLatin1(said.id));
        if (!row)
            continue;
        row->setAccessibleName(said.title);
        row->setAccessibleDescription(said.hint);
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("capture-row-title")))
            label->setText(said.title);
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("capture-row-hint")))
            label->setText(said.hint);
    }
}

QCoro::Task<std::optional<QString>> showCaptureSheet(QWidget *context, bool pasteOffered, bool photosOffered)
{
    const AppLocalizations *l = &AppLocalizations::of(context);
    OvraSheet::Builder builder = [l, pasteOffered, photosOffered](OvraSheet &sheet) -> QWidget * {
        auto *content = new CaptureSheet(*l, pasteOffered, photosOffered);
        QObject::connect(content, &CaptureSheet::chosen, &sheet,
                         [&sheet](const QString &source) { sheet.finish(source); });
        return content;
    };
    auto showing = showOvraSheet<QString>(context, std::move(builder));
    co_return co_await std::move(showing);
}
