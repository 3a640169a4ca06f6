#pragma once
// Writes small uncompressed PDFs for tests: numbered objects, a cross-reference table and a trailer.
#include <QByteArray>
#include <QList>

inline QByteArray makePdf(const QList<QByteArray> &objects,
                          const QByteArray &trailer = "<< /Size 9 /Root 1 0 R >>")
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n" + trailer + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Catalog, page tree with `count` and one page: the smallest file with a page count.
inline QList<QByteArray> pageTree(const QByteArray &count = "1", const QByteArray &catalogType = "/Catalog")
{
    return {"<< /Type " + catalogType + " /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count " + count + " >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
}

// The objects, then a stream whose length runs over `section` (a cross-reference table and its
// trailer, or a cross-reference stream's dictionary), hidden from a scan that skips stream data by
// its length, and "startxref" pointing at that section, as a reader that follows offsets takes it.
inline QByteArray hiddenTrailer(const QList<QByteArray> &objects, const QByteArray &section)
{
    QByteArray out = "%PDF-1.4\n";
    for (int i = 0; i < objects.size(); ++i)
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    const QByteArray hidden = "x\nendstream\nendobj\n" + section + "\nstartxref\n0\n%%EOF\n";
    out += QByteArray::number(objects.size() + 1) + " 0 obj\n<< /Length " + QByteArray::number(hidden.size())
           + " >>\nstream\n";
    const qsizetype at = out.size() + hidden.indexOf(section);
    out += hidden + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(at) + "\n%%EOF\n";
    return out;
}

// A cross-reference table with `trailer`, for hiddenTrailer.
inline QByteArray xrefSection(const QByteArray &trailer)
{
    return "xref\n0 1\n0000000000 65535 f \ntrailer\n" + trailer;
}

// The objects and a cross-reference stream dictionary (with `entries`) that "startxref" points at.
inline QByteArray withXrefStream(const QList<QByteArray> &objects, const QByteArray &entries)
{
    QByteArray out = "%PDF-1.5\n";
    for (int i = 0; i < objects.size(); ++i)
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    const qsizetype xref = out.size();
    out += QByteArray::number(objects.size() + 1) + " 0 obj\n<< /Type /XRef " + entries
           + " /Length 0 >>\nstream\n\nendstream\nendobj\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return out;
}
