#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

// The texts of one language as plain data, written by l10ngen: every literal piece lies in one
// UTF-16 pool, and a text is a list of pieces, each a literal or a parameter. Data rather than
// one function per text: the eleven languages compile in a fraction of the time and a fixed text
// still costs no allocation.

struct MessagePiece
{
    std::uint32_t offset; // into the pool, for a literal
    std::uint32_t length; // UTF-16 units, for a literal
    std::int32_t param; // the zero-based parameter, or -1 for a literal
};

// Pieces first .. first + count - 1 of the language's piece list.
struct MessagePieces
{
    std::uint32_t first;
    std::uint32_t count;
};

struct MessageText
{
    MessagePieces before; // the whole text of a message that is not plural
    MessagePieces forms[6]; // by PluralCategory, where formMask has the category's bit
    MessagePieces after;
    std::int8_t plural; // the selecting parameter, or -1
    std::uint8_t formMask;
};

struct MessageTable
{
    const char16_t *pool;
    const MessagePiece *pieces;
    const MessageText *texts; // by key, in catalogue order
};

// A parameter as a message member passes it on: a text, or a number the language formats.
class MessageArg
{
public:
    MessageArg(const QString &text) : textValue(&text) {}
    MessageArg(int number) : numberValue(number) {}

    const QString *text() const { return textValue; }
    int number() const { return numberValue; }

private:
    const QString *textValue = nullptr;
    int numberValue = 0;
};

// The text of key in the table's language (lang: its code, for plural forms and numbers).
QString composeMessage(const MessageTable &table, const QString &lang, int key,
                       std::initializer_list<MessageArg> args);
