// The print module: everything that needs Qt Pdf and Qt PrintSupport, a Qt plugin. The
// application library loads it the first time someone prints (ui/files/print_module.h).
#include "ui/files/print_module.h"

#include <QBuffer>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

void renderPages(const QByteArray &pdf, QPrinter &printer)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw std::runtime_error("the PDF cannot be read");
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer cannot be started");
    // Rendered at no more than 300 dpi: a page at the printer's 1200 dpi would take half a
    // gigabyte as an image.
    const qreal renderDpi = std::min<qreal>(printer.resolution(), 300);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            throw std::runtime_error("the printer refused a page");
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF points = document.pagePointSize(page);
        // The page fitted into the printable area, keeping its proportions.
        const QSize target =
            (points * printer.resolution() / 72.0).toSize().scaled(area.size(), Qt::KeepAspectRatio);
        const QSize pixels =
            (points * renderDpi / 72.0)
                .toSize()
                .scaled((QSizeF(target) * renderDpi / printer.resolution()).toSize(), Qt::KeepAspectRatio);
        // One page at a time: never the whole document in memory as images.
        QImage image = document.render(page, pixels);
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        {
            QPainter ground(&paper);
            ground.drawImage(0, 0, image);
        }
        image = QImage();
        const QPoint at((area.width() - target.width()) / 2, (area.height() - target.height()) / 2);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(at, target), paper);
    }
    painter.end();
}

QCoro::Task<void> printWithDialog(QPointer<QWidget> parent, QString jobName,
                                  std::function<QByteArray(const QPageLayout &)> makePdf, SystemDialogs dialogs)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get());
    dialogs.hold(dialog, parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> waiting = dialogs.await(dialog.data());
    const std::optional<int> result = co_await std::move(waiting);
    if (result != QDialog::Accepted)
        co_return;
    renderPages(makePdf(printer->pageLayout()), *printer);
}

} // namespace

class VorlindPrint : public QObject, public PrintModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.PrintModule/2")
    Q_INTERFACES(PrintModule)
public:
    void renderPdfToPrinter(const QByteArray &pdf, QPrinter &printer) override { renderPages(pdf, printer); }
    QCoro::Task<void> printThroughDialog(QPointer<QWidget> parent, QString jobName,
                                         std::function<QByteArray(const QPageLayout &)> makePdf,
                                         SystemDialogs dialogs) override
    {
        return printWithDialog(std::move(parent), std::move(jobName), std::move(makePdf), std::move(dialogs));
    }
};

#include "print_module.moc"
