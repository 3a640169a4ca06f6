#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct ZipEntryRead
{
    QString name;
    QByteArray bytes;
    int method = -1; // the libzip compression method; 0 is stored
};

// Reads an archive back with libzip, checking its consistency: every entry in order with its
// bytes. Empty (with a warning) when the archive cannot be opened.
QList<ZipEntryRead> readZipArchive(const QByteArray &archive);
