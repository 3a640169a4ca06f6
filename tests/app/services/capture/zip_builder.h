/*
 * Builds a ZIP archive in memory from a list of members. Callers chain add() or fill members
 * directly to set flags and declared sizes, then call build(), which writes each member's local
 * header and payload while collecting the matching directory records, and appends the directory
 * and end record last. Nothing is cached, so build() can be called again after a change.
 */
#pragma once
// Writes small ZIP archives for tests, with knobs for the damage a reader must survive.
#include <QByteArray>
#include <QList>
#include <QtEndian>

struct ZipMember
{
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    quint16 flags = 0;
    // Sizes written into the central directory when set (otherwise the real ones).
    qint64 declaredUncompressed = -1;
};

// Raw DEFLATE (no zlib header or checksum) from qCompress's zlib stream.
inline QByteArray rawDeflate(const QByteArray &data)
{
    // qCompress puts a 4-byte length before the zlib stream, which has a 2-byte header and a
    // 4-byte checksum at its end. Of 30 bytes, the 20 starting at index 6 remain.
    const QByteArray z = qCompress(data, 9);
    return z.mid(4 + 2, z.size() - 4 - 2 - 4);
}

struct ZipBuilder
{
    QList<ZipMember> members;
    QByteArray comment;

    ZipBuilder &add(const QByteArray &name, const QByteArray &data, bool deflate = false)
    {
        members.append({name, data, deflate});
        return *this;
    }

    static void u16(QByteArray &out, quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    // Low half first gives little-endian order: 0x00012345 becomes 45 23 01 00.
    static void u32(QByteArray &out, quint32 v)
    {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    }

    QByteArray build() const
    {
        QByteArray out;
        QByteArray directory;
        for (const auto &m : members) {
            const QByteArray payload = m.deflate ? rawDeflate(m.data) : m.data;
            // Taken before the local header is appended, because the directory record must point
            // at the header's first byte.
            const quint32 offset = quint32(out.size());
            const quint16 method = m.deflate ? 8 : 0;
            // Zero counts as a declared size; only negative values select the real one. The result
            // goes into both the local header and the directory record.
            const quint32 uncompressed = m.declaredUncompressed >= 0 ? quint32(m.declaredUncompressed)
                                                                     : quint32(m.data.size());
            out.append("PK\x03\x04", 4);
            u16(out, 20);
            u16(out, m.flags);
            u16(out, method);
            u32(out, 0); // time, date
            u32(out, 0); // crc (not checked)
            u32(out, quint32(payload.size()));
            u32(out, uncompressed);
            u16(out, quint32(m.name.size()));
            u16(out, 0);
            out.append(m.name).append(payload);

            directory.append("PK\x01\x02", 4);
            u16(directory, 20);
            u16(directory, 20);
            u16(directory, m.flags);
            u16(directory, method);
            u32(directory, 0);
            u32(directory, 0);
            u32(directory, quint32(payload.size()));
            u32(directory, uncompressed);
            u16(directory, quint32(m.name.size()));
            u16(directory, 0);
            u16(directory, 0);
            u16(directory, 0);
            u16(directory, 0);
            u32(directory, 0);
            u32(directory, offset);
            directory.append(m.name);
        }
        // Must be read before the directory is appended, while out still ends where the directory
        // will start.
        const quint32 directoryOffset = quint32(out.size());
        out.append(directory);
        out.append("PK\x05\x06", 4);
        u16(out, 0);
        u16(out, 0);
        u16(out, quint32(members.size()));
        u16(out, quint32(members.size()));
        u32(out, quint32(directory.size()));
        u32(out, directoryOffset);
        u16(out, quint32(comment.size()));
        out.append(comment);
        return out;
    }
};

// mainType is inserted unescaped, so it must already be valid inside an XML attribute.
inline QByteArray contentTypes(const QByteArray &mainType)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/main.xml\" ContentType=\""
           + mainType + "\"/></Types>";
}
