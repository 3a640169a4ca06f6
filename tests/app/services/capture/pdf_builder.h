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
