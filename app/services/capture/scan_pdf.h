#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A PDF with one A4 page per image, in order, each image centred and scaled to fit inside a
// 12-point margin with its proportions kept. Empty when there is no image or one cannot be read.
// Pure; runs on a worker.
QByteArray pageImagesToPdf(const QList<QByteArray> &pageImages);

// "Scan-" + the UTC time without ":" and without fractions + ".pdf", e.g. Scan-2025-03-14T093015.pdf.
QString scanFileName(const QDateTime &now);
