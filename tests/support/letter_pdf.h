#pragma once

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

// A one-page A4 PDF letter with these lines of text, as a word processor would make it.
inline QByteArray letterPdf(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    int y = 60;
    for (const QString &line : lines) {
        painter.drawText(50, y, line);
        y += 22;
    }
    painter.end();
    return bytes;
}
