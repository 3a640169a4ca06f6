#pragma once
// Writes small compound files (the legacy Office container) for tests, with knobs for the damage
// and the layouts a reader must handle: streams in the mini stream or in regular sectors, FAT
// sectors listed in the header or through a DIFAT sector, broken directory chains.
#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

struct CfbStream
{
    QString name;
    QByteArray data;
    // The size the directory gives, when it is to be shorter than the bytes written: what
    // follows lies past the stream's end, where a reader must not look.
    std::optional<quint32> declaredSize = {};
};

struct CfbBuilder
{
    static constexpr quint32 endOfChain = 0xFFFFFFFE;
    static constexpr quint32 noEntry = 0xFFFFFFFF;

    int sectorShift = 9;
    QList<CfbStream> streams;
    bool fatThroughDifat = false; // list the FAT sector in a DIFAT sector, not the header
    bool difatLoops = false; // the DIFAT sector names itself as the next one
    quint32 directoryNext = endOfChain; // FAT entry of the directory sector
    quint16 miniShift = 6;
    quint32 headerFatCount = 1;

    static void put32(QByteArray &b, qint64 at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    static void put16(QByteArray &b, qint64 at, quint32 v)
    {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    }

    QByteArray build() const
    {
        const qint64 ss = qint64(1) << sectorShift;
        // Sector 0: FAT; sector 1: directory; sector 2: DIFAT (when used); then the mini stream
        // container and the regular streams.
        QList<quint32> fat;
        QList<QByteArray> sectors;
        auto chain = [&](const QByteArray &data) -> quint32 {
            const qint64 n = std::max<qint64>(1, (data.size() + ss - 1) / ss);
            const quint32 first = quint32(sectors.size());
            for (qint64 i = 0; i < n; ++i) {
                QByteArray s = data.mid(i * ss, ss);
                s.append(QByteArray(ss - s.size(), '\0'));
                sectors.append(s);
                fat.append(i + 1 < n ? quint32(first + i + 1) : endOfChain);
            }
            return first;
        };
        sectors.append(QByteArray(ss, '\0'));
        fat.append(0xFFFFFFFD);
        sectors.append(QByteArray(ss, '\0'));
        fat.append(directoryNext);
        if (fatThroughDifat) {
            sectors.append(QByteArray(ss, '\0'));
            fat.append(0xFFFFFFFC);
        }
        // Mini stream: streams under 4,096 bytes, each at a 64-byte boundary.
        QByteArray mini;
        QList<quint32> starts;
        for (const auto &s : streams) {
            if (s.data.size() < 4096) {
                starts.append(quint32(mini.size() / 64));
                mini.append(s.data);
                mini.append(QByteArray((64 - mini.size() % 64) % 64, '\0'));
            } else {
                starts.append(0);
            }
        }
        const quint32 miniStart = mini.isEmpty() ? endOfChain : chain(mini);
        for (int i = 0; i < streams.size(); ++i) {
            if (streams[i].data.size() >= 4096)
                starts[i] = chain(streams[i].data);
        }
        // FAT sector.
        for (qint64 i = 0; i < ss / 4; ++i)
            put32(sectors[0], i * 4, i < fat.size() ? fat[i] : noEntry);
        // Directory: root, then the streams as a chain of right siblings.
        QByteArray &dir = sectors[1];
        auto entry = [&](int index, const QString &name, int type, quint32 right, quint32 child,
                         quint32 start, quint32 size) {
            const qint64 at = qint64(index) * 128;
            for (int i = 0; i < name.size(); ++i)
                put16(dir, at + i * 2, name[i].unicode());
            put16(dir, at + 64, quint32((name.size() + 1) * 2));
            dir[at + 66] = char(type);
            put32(dir, at + 68, noEntry);
            put32(dir, at + 72, right);
            put32(dir, at + 76, child);
            put32(dir, at + 116, start);
            put32(dir, at + 120, size);
        };
        entry(0, QStringLiteral("Root Entry"), 5, noEntry, streams.isEmpty() ? noEntry : 1, miniStart,
              quint32(mini.size()));
        for (int i = 0; i < streams.size(); ++i)
            entry(i + 1, streams[i].name, 2, i + 1 < streams.size() ? quint32(i + 2) : noEntry, noEntry,
                  starts[i], streams[i].declaredSize.value_or(quint32(streams[i].data.size())));

        QByteArray header(ss, '\0');
        header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
        put16(header, 24, 0x3E);
        put16(header, 26, sectorShift == 9 ? 3 : 4);
        put16(header, 28, 0xFFFE);
        put16(header, 30, quint32(sectorShift));
        put16(header, 32, miniShift);
        put32(header, 44, headerFatCount);
        put32(header, 48, 1);
        put32(header, 56, 4096);
        put32(header, 60, endOfChain);
        put32(header, 68, fatThroughDifat ? 2 : endOfChain);
        put32(header, 72, fatThroughDifat ? 1 : 0);
        for (int i = 0; i < 109; ++i)
            put32(header, 76 + i * 4, (i == 0 && !fatThroughDifat) ? 0 : noEntry);
        if (fatThroughDifat) {
            QByteArray &difat = sectors[2];
            for (qint64 i = 0; i < ss / 4; ++i)
                put32(difat, i * 4, noEntry);
            put32(difat, 0, 0);
            put32(difat, ss - 4, difatLoops ? 2 : endOfChain);
        }
        QByteArray out = header;
        for (const auto &s : sectors)
            out.append(s);
        return out;
    }
};

// The start of a Word file information block, with or without the encrypted flag (byte 11), cut
// to size.
inline QByteArray wordFib(bool encrypted, qsizetype size)
{
    QByteArray fib(std::max<qsizetype>(size, 12), '\0');
    fib[0] = char(0xEC);
    fib[1] = char(0xA5);
    fib[11] = encrypted ? char(0x01) : char(0x00);
    fib.truncate(size);
    return fib;
}
