#include "services/clean_file_name.h"

#include <QChar>
#include <QStringList>
#include <QStringView>

namespace {

bool isPathSeparator(char32_t c)
{
    return c == U'/' || c == U'\\';
}

// Characters that read as a slash or backslash but are none: a name holding one looks like a path.
bool isLookAlikeSlash(char32_t c)
{
    switch (c) {
    case 0x2044: // fraction slash
    case 0x2215: // division slash
    case 0x2216: // set minus
    case 0x2571: // box drawings light diagonal upper right to lower left
    case 0x2572: // box drawings light diagonal upper left to lower right
    case 0x29F8: // big solidus
    case 0x29F9: // big reverse solidus
    case 0x3033: // vertical kana repeat mark upper half
    case 0xFE68: // small reverse solidus
    case 0xFF0F: // fullwidth solidus
    case 0xFF3C: // fullwidth reverse solidus
        return true;
    default:
        return false;
    }
}

bool isRefusedByWindows(char32_t c)
{
    return c < 0x80 && QStringView(u"<>:\"|?*").contains(QChar(char16_t(c)));
}

// Controls and invisible format characters (direction overrides and isolates, zero-width spaces,
// the byte-order mark, line and paragraph separators) are dropped. The zero-width joiner and
// non-joiner stay: scripts such as Persian and emoji sequences need them.
bool isDropped(char32_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
        return true;
    if (c == 0x200C || c == 0x200D)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return QChar::isNonCharacter(c);
    }
}

void chopTrailingDotsAndSpaces(QString &name)
{
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
}

bool onlyDots(const QString &name)
{
    for (const QChar c : name) {
        if (c != u'.')
            return false;
    }
    return true;
}

// Windows opens a device instead of a file for these names, whatever the extension.
bool isReservedDeviceName(const QString &name)
{
    QString base = name.section(u'.', 0, 0);
    chopTrailingDotsAndSpaces(base);
    base = base.toUpper();
    static const QStringList plain = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                                      QStringLiteral("CLOCK$")};
    if (plain.contains(base))
        return true;
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT"))) {
        const QChar digit = base.at(3);
        return (digit >= u'1' && digit <= u'9') || digit == QChar(0x00B9) || digit == QChar(0x00B2)
               || digit == QChar(0x00B3);
    }
    return false;
}

// The longest prefix of text, whole code points only, that takes at most budget UTF-8 bytes.
QString prefixWithin(const QString &text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size()
                          && text.at(end + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                : text.at(end).unicode();
        const qsizetype bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (used + bytes > budget)
            break;
        used += bytes;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString withinLength(const QString &name)
{
    if (name.toUtf8().size() <= maxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QString extension = name.mid(dot);
        const qsizetype extensionBytes = extension.toUtf8().size();
        // An extension that leaves no room for a name is no extension worth keeping.
        if (extensionBytes <= maxFileNameBytes / 4) {
            QString stem = prefixWithin(name.left(dot), maxFileNameBytes - extensionBytes);
            chopTrailingDotsAndSpaces(stem);
            if (!stem.isEmpty())
                return stem + extension;
        }
    }
    QString cut = prefixWithin(name, maxFileNameBytes);
    chopTrailingDotsAndSpaces(cut);
    return cut;
}

} // namespace

QString cleanFileName(const QString &name, const QString &fallback)
{
    // The last path component only: after either kind of separator.
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isPathSeparator(name.at(i).unicode()))
            start = i + 1;
    }

    QString out;
    out.reserve(name.size() - start);
    for (qsizetype i = start; i < name.size(); ++i) {
        const QChar unit = name.at(i);
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, name.at(i + 1));
            ++i;
        }
        if (isDropped(c))
            continue;
        if (isRefusedByWindows(c) || isLookAlikeSlash(c)) {
            out.append(u'_');
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
    }

    // Leading spaces hide in listings; trailing dots and spaces Windows silently drops.
    qsizetype lead = 0;
    while (lead < out.size() && out.at(lead).isSpace())
        ++lead;
    out.remove(0, lead);
    chopTrailingDotsAndSpaces(out);
    if (out.isEmpty() || onlyDots(out))
        return fallback;

    // Cutting can leave a device name behind ("CON" + spaces + "x.pdf" becomes "CON.pdf"), so
    // the check comes after it; the mark may need a second cut, which keeps the mark in front.
    out = withinLength(out);
    if (out.isEmpty() || onlyDots(out))
        return fallback;
    if (isReservedDeviceName(out))
        out = withinLength(QStringLiteral("_") + out);
    return out;
}
