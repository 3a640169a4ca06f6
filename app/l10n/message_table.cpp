/*
 * Puts a message together from the table's pieces: the part before the plural, the form chosen for
 * the number, then the part after it. Literals come from the shared pool, and numbers are written
 * in the language's format.
 */
#include "l10n/message_table.h"

#include "l10n/number_format.h"
#include "l10n/plural_rules.h"

namespace {

void appendPieces(QString &out, const MessageTable &table, const QString &lang, MessagePieces pieces,
                  const MessageArg *args)
{
    for (std::uint32_t i = pieces.first; i < pieces.first + pieces.count; ++i) {
        const MessagePiece &piece = table.pieces[i];
        if (piece.param < 0) {
            out.append(reinterpret_cast<const QChar *>(table.pool + piece.offset), piece.length);
        } else {
            const MessageArg &arg = args[piece.param];
            if (arg.text())
                out.append(*arg.text());
            else
                out.append(formatDecimal(lang, arg.number()));
        }
    }
}

} // namespace

QString composeMessage(const MessageTable &table, const QString &lang, int key,
                       std::initializer_list<MessageArg> args)
{
    const MessageText &text = table.texts[key];
    // The returned string does not own its characters, so the pool must outlive it and every copy
    // sharing its data.
    if (text.plural < 0 && text.before.count == 1) {
        const MessagePiece &piece = table.pieces[text.before.first];
        // A fixed text points into the pool, as a string literal would.
        if (piece.param < 0)
            return QString::fromRawData(reinterpret_cast<const QChar *>(table.pool + piece.offset),
                                        piece.length);
    }
    QString out;
    appendPieces(out, table, lang, text.before, args.begin());
    if (text.plural >= 0) {
        QList<PluralCategory> available;
        // Bit c of formMask stands for category c: a mask of 34 (2 + 32) offers the forms one and
        // other.
        for (int c = 0; c < 6; ++c) {
            if (text.formMask & (1u << c))
                available.append(PluralCategory(c));
        }
        // The selecting argument must be passed as a number; a text argument would read as 0 here.
        const int number = args.begin()[text.plural].number();
        PluralCategory form = selectPluralForm(lang, number, available);
        if (!(text.formMask & (1u << int(form))))
            form = PluralCategory::other;
        appendPieces(out, table, lang, text.forms[int(form)], args.begin());
    }
    appendPieces(out, table, lang, text.after, args.begin());
    return out;
}
