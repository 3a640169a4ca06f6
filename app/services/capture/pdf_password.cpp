/*
 * Decides whether a PDF opens with the empty password: false when it does or names no encryption,
 * true when it does not, none when that cannot be told. The entry functions look for /Encrypt
 * first, and only if it stands there does a finder locate the trailer or cross-reference stream
 * dictionary and resolve the encryption dictionary and first file identifier from it. The parser
 * it uses charges the bytes it reads to one shared work budget. The last step derives what an
 * empty password would produce and compares that with the stored U string. Exceptions raised on
 * the way end as none.
 */
#include "services/capture/pdf_password.h"

#include "services/capture/pdf_pages.h"
#include "services/capture/pdf_syntax.h"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace pdfsyntax;

namespace {

// Means "nothing usable here". Thrown during parsing, it is caught in tryParse() and the search
// moves on; thrown from hash2B(), it reaches the entry function and leaves the answer unknown.
struct ParseFailure
{
    const char *what;
};

// Total parsing work ran out: the file is not worth more effort.
struct OutOfWork
{};

// One parsed PDF value; kind says which of the other fields hold anything.
struct Value
{
    // None covers null and any bare word other than true and false, so a key whose value is null
    // is still found by get(), with this kind.
    enum Kind { None, Boolean, Integer, Real, String, Name, Ref, Array, Dict };
    Kind kind = None;
    bool boolean = false;
    int64_t integer = 0; // also the object number of a reference
    std::string bytes; // string bytes, or name text
    std::vector<Value> items; // array items, or dictionary values
    std::vector<std::string> keys; // dictionary keys, parallel to items

    // Null when the key is absent or is one that isReadKey() drops. The pointer leads into items,
    // so it lasts only while this Value is neither changed nor destroyed.
    const Value *get(const char *key) const
    {
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // and an empty dictionary never enters the loop.
        for (size_t i = keys.size(); i-- > 0;) {
            if (keys[i] == key)
                return &items[i];
        }
        return nullptr;
    }
    bool isName(const char *text) const { return kind == Name && bytes == text; }

    // A later entry replaces an earlier one of the same key.
    void set(std::string key, Value item)
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                // Overwriting in place keeps keys and items the same length and each key unique.
                items[i] = std::move(item);
                return;
            }
        }
        keys.push_back(std::move(key));
        items.push_back(std::move(item));
    }
};

// The only dictionary keys the test reads; others are parsed and dropped, so a dictionary with
// millions of entries costs no memory.
bool isReadKey(const std::string &key)
{
    // A key that new code wants to read must be added here, or get() returns null for it even when
    // the file has it.
    static const char *const keys[] = {"Encrypt", "ID",     "Type", "Filter",         "R", "O", "U",
                                       "P",       "Length", "V",    "EncryptMetadata"};
    for (const char *k : keys) {
        if (key == k)
            return true;
    }
    return false;
}

// Each nested array or dictionary is one more level of recursion, so this bounds the stack. The
// outermost has depth 0: 24 nested containers parse and a 25th throws.
constexpr int maxDepth = 24;

// Recursive-descent reader that can be sent to any offset. The work counter belongs to the caller
// and is held by reference, so many short parses add up against one limit.
class Parser
{
public:
    Parser(ByteView data, int64_t &work, int64_t budget) : data(data), work(work), budget(budget) {}

    // One value at offset; the bytes looked at are charged to the shared work budget.
    Value parseAt(int64_t offset)
    {
        pos = offset;
        // Charged in a destructor so that a parse that throws pays for its bytes too. The minimum
        // of 1 makes a parse that fails at its first byte count as well.
        struct Charge
        {
            Parser &p;
            int64_t start;
            ~Charge() { p.work += std::max<int64_t>(1, p.pos - start); }
        } charge{*this, offset};
        // Checked only before a parse starts: one parse may overrun the budget, and the next one
        // then stops the whole test.
        if (work > budget)
            throw OutOfWork{};
        skipSpace();
        return value(0);
    }

    int64_t position() const { return pos; }

    void skipSpace()
    {
        while (pos < data.size()) {
            const uint8_t b = data.data()[pos];
            if (isWhite(b)) {
                ++pos;
            } else if (b == '%') {
                // Stops at the line end without taking it; the next turn of the outer loop skips
                // it as white space.
                while (pos < data.size() && data.data()[pos] != '\n' && data.data()[pos] != '\r')
                    ++pos;
            } else {
                break;
            }
        }
    }

private:
    bool atEnd() const { return pos >= data.size(); }
    // Gives 0 past the end, so a comparison with a character fails without reading outside the
    // data. Loops that consume bytes test atEnd() as well, since a zero byte can also be real.
    uint8_t peek(int64_t ahead = 0) const { return pos + ahead < data.size() ? data.data()[pos + ahead] : 0; }
    bool has(int64_t ahead) const { return pos + ahead < data.size(); }

    // Chooses the reader by the first byte. White space must already be skipped, and on return pos
    // stands just behind the value.
    Value value(int depth)
    {
        if (atEnd())
            throw ParseFailure{"Ende"};
        const uint8_t b = peek();
        if (b == '(')
            return literalString();
        if (b == '<') {
            if (has(1) && peek(1) == '<')
                return dictionary(depth);
            return hexString();
        }
        if (b == '/')
            return name();
        if (b == '[')
            return array(depth);
        if (b == '+' || b == '-' || b == '.' || isDigit(b))
            return number();
        // A delimiter that starts no value, such as a stray ")". Without the throw the word loop
        // below would take no byte, and array() would meet the same byte forever.
        if (isDelimiter(b))
            throw ParseFailure{"Zeichen"};
        const int64_t start = pos;
        while (!atEnd() && isRegular(peek()))
            ++pos;
        const std::string_view word(reinterpret_cast<const char *>(data.data() + start), size_t(pos - start));
        Value v;
        if (word == "true" || word == "false") {
            v.kind = Value::Boolean;
            v.boolean = word == "true";
        }
        return v;
    }

    Value literalString()
    {
        ++pos;
        Value v;
        v.kind = Value::String;
        // Starts at 1 for the opening parenthesis already passed. Balanced inner ones are kept as
        // text: "(a(b)c)" yields "a(b)c".
        int nesting = 1;
        while (true) {
            if (atEnd())
                throw ParseFailure{"Zeichenkette"};
            const uint8_t b = peek();
            ++pos;
            if (b == '(') {
                ++nesting;
            } else if (b == ')') {
                if (--nesting == 0)
                    return v;
            } else if (b == '\\') {
                if (atEnd())
                    throw ParseFailure{"Zeichenkette"};
                const uint8_t e = peek();
                ++pos;
                // A backslash before a line end joins the lines and adds nothing to the string; CR
                // LF counts as one line end.
                if (e == '\n')
                    continue;
                if (e == '\r') {
                    if (!atEnd() && peek() == '\n')
                        ++pos;
                    continue;
                }
                // One to three octal digits make one byte: "\101" is 65, and "\777" is 511, cut to
                // 255 by the mask.
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    for (int i = 0; i < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++i, ++pos)
                        code = code * 8 + (peek() - '0');
                    v.bytes.push_back(char(code & 0xFF));
                    continue;
                }
                switch (e) {
                case 'n':
                    v.bytes.push_back('\n');
                    break;
                case 'r':
                    v.bytes.push_back('\r');
                    break;
                case 't':
                    v.bytes.push_back('\t');
                    break;
                case 'b':
                    v.bytes.push_back('\b');
                    break;
                case 'f':
                    v.bytes.push_back('\f');
                    break;
                default:
                    // The backslash is dropped and the character kept, so an escaped parenthesis
                    // becomes text without touching the nesting count.
                    v.bytes.push_back(char(e));
                    break;
                }
                continue;
            }
            v.bytes.push_back(char(b));
        }
    }

    Value hexString()
    {
        ++pos;
        Value v;
        v.kind = Value::String;
        // The first digit of a pair waits here; -1 means none is waiting. Characters that are not
        // hex digits are skipped, even between the two halves of a pair.
        int pending = -1;
        while (true) {
            if (atEnd())
                throw ParseFailure{"Hex"};
            const uint8_t b = peek();
            ++pos;
            if (b == '>')
                break;
            const int h = hexValue(b);
            if (h < 0)
                continue;
            if (pending < 0) {
                pending = h;
            } else {
                v.bytes.push_back(char(pending * 16 + h));
                pending = -1;
            }
        }
        // An odd last digit is taken as if a 0 followed: "<ABC>" gives the bytes AB C0.
        if (pending >= 0)
            v.bytes.push_back(char(pending * 16));
        return v;
    }

    Value name()
    {
        ++pos;
        Value v;
        v.kind = Value::Name;
        while (!atEnd() && isRegular(peek())) {
            const uint8_t b = peek();
            // "#" with two hex digits stands for one byte, so "/X#52ef" reads as "XRef". A "#"
            // without them is kept as it is.
            if (b == '#' && has(2) && hexValue(peek(1)) >= 0 && hexValue(peek(2)) >= 0) {
                v.bytes.push_back(char(hexValue(peek(1)) * 16 + hexValue(peek(2))));
                pos += 3;
            } else {
                v.bytes.push_back(char(b));
                ++pos;
            }
        }
        return v;
    }

    // Every item is parsed in full to find the closing bracket, but at most one is kept: items
    // shows whether the array was empty, not how long it was.
    Value array(int depth)
    {
        if (depth >= maxDepth)
            throw ParseFailure{"zu tief"};
        ++pos;
        Value v;
        v.kind = Value::Array;
        while (true) {
            skipSpace();
            if (atEnd())
                throw ParseFailure{"Feld"};
            if (peek() == ']') {
                ++pos;
                return v;
            }
            // Only the first item is ever read (the first file identifier); keeping no more
            // bounds memory for huge arrays.
            Value item = value(depth + 1);
            if (v.items.empty())
                v.items.push_back(std::move(item));
        }
    }

    Value dictionary(int depth)
    {
        if (depth >= maxDepth)
            throw ParseFailure{"zu tief"};
        pos += 2;
        Value v;
        v.kind = Value::Dict;
        while (true) {
            skipSpace();
            if (atEnd())
                throw ParseFailure{"Ende"};
            if (peek() == '>' && has(1) && peek(1) == '>') {
                pos += 2;
                return v;
            }
            if (peek() != '/')
                throw ParseFailure{"Schlüssel"};
            Value key = name();
            skipSpace();
            // A key directly followed by ">>" fails here, because ">" starts no value; the whole
            // dictionary is then rejected.
            Value item = value(depth + 1);
            if (isReadKey(key.bytes))
                v.set(std::move(key.bytes), std::move(item));
        }
    }

    // Reads an integer, a real or a whole "n g R" reference, since the three can only be told
    // apart by reading on.
    Value number()
    {
        const int64_t start = pos;
        if (peek() == '+' || peek() == '-')
            ++pos;
        bool point = false;
        while (!atEnd() && (isDigit(peek()) || peek() == '.')) {
            point = point || peek() == '.';
            ++pos;
        }
        Value v;
        if (point) {
            // Only the kind of a real matters to the test.
            v.kind = Value::Real;
            return v;
        }
        v.kind = Value::Integer;
        // A sign and decimal digits; one that does not fit, or a sign alone, reads as 0.
        std::string_view text(reinterpret_cast<const char *>(data.data() + start), size_t(pos - start));
        // std::from_chars accepts a leading minus but not a plus.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v.integer);
        if (error != std::errc() || end != text.data() + text.size())
            v.integer = 0;
        // "n g R": a reference; otherwise the look-ahead is left alone.
        int64_t at = pos;
        // For "12 0 R" the value becomes a reference to object 12 and pos moves behind the "R".
        // For "12 0 5" only "12" is consumed and the "0" is left for the next call.
        int64_t spaces = 0;
        while (at < data.size() && isWhite(data.data()[at]))
            ++at, ++spaces;
        int64_t digits = 0;
        while (at < data.size() && isDigit(data.data()[at]))
            ++at, ++digits;
        if (spaces >= 1 && digits >= 1 && digits <= 5) {
            while (at < data.size() && isWhite(data.data()[at]))
                ++at;
            if (at < data.size() && data.data()[at] == 'R'
                && (at + 1 >= data.size() || !isRegular(data.data()[at + 1]))) {
                v.kind = Value::Ref;
                pos = at + 1;
            }
        }
        return v;
    }

    ByteView data;
    // Refers to the owner's counter, which must outlive the parser.
    int64_t &work;
    int64_t budget;
    int64_t pos = 0;
};

// What the password check needs from the file. firstId stays empty when the trailer has no usable
// ID, and the key is then derived without it.
struct Encryption
{
    Value dict;
    std::string firstId;
};

class EncryptionFinder
{
public:
    // The budget allows parsing about four times the file's size plus 1 MiB: 1,000,000 bytes give
    // 5,048,576 units.
    explicit EncryptionFinder(ByteView data)
        : data(data), budget(4 * data.size() + 1048576), parser(data, work, budget)
    {
    }

    std::optional<Encryption> find()
    {
        std::optional<Value> trailer;
        // Goes from the end of the file towards its start and takes the first trailer that has
        // Encrypt. A trailer without that key, or one that does not parse, is passed over.
        for (int64_t at = findLast(data, "trailer", data.size()); at >= 0;
             at = findLast(data, "trailer", at)) {
            auto v = tryParse(at + 7);
            if (v && v->kind == Value::Dict && v->get("Encrypt")) {
                trailer = std::move(*v);
                break;
            }
        }
        if (!trailer)
            trailer = lastXrefStreamDictionary();
        if (!trailer)
            return std::nullopt;
        // The key is there to dereference: both ways of finding the trailer accept only a
        // dictionary that has Encrypt.
        const auto encrypt = resolve(*trailer->get("Encrypt"));
        if (!encrypt || encrypt->kind != Value::Dict)
            return std::nullopt;
        Encryption result{*encrypt, {}};
        if (const Value *id = trailer->get("ID")) {
            const auto ids = resolve(*id);
            if (ids && ids->kind == Value::Array && !ids->items.empty()
                && ids->items[0].kind == Value::String)
                result.firstId = ids->items[0].bytes;
        }
        return result;
    }

private:
    // Turns only ParseFailure into "none". OutOfWork passes through on purpose of the type split,
    // so that running out of budget ends the search instead of moving it to the next candidate.
    std::optional<Value> tryParse(int64_t offset)
    {
        try {
            return parser.parseAt(offset);
        } catch (const ParseFailure &) {
            // nothing readable at that offset
            return std::nullopt;
        }
    }

    // Reads "digits white digits white obj" backward from the "obj" at `at`; the offset of the first
    // digit of the object number, or -1.
    int64_t objectHeaderStart(int64_t at, int64_t *objectNumberEnd) const
    {
        int64_t p = at - 1;
        auto run = [&](auto predicate) {
            int64_t n = 0;
            while (p >= 0 && predicate(data.data()[p]))
                --p, ++n;
            return n;
        };
        // Each run moves p further back, so the order of the calls is the pattern read from right
        // to left. In "12 0 obj" with at = 5, p ends before the "1": the result is 0 and the
        // number's end is 2. "endobj" fails at once, as no white space precedes its "obj".
        if (run(isWhite) < 1 || run(isDigit) < 1 || run(isWhite) < 1)
            return -1;
        const int64_t end = p + 1;
        if (run(isDigit) < 1)
            return -1;
        *objectNumberEnd = end;
        return p + 1;
    }

    std::optional<Value> lastXrefStreamDictionary()
    {
        std::optional<Value> candidate;
        // The namespace must be written out because the member find() hides the free function of
        // that name.
        for (int64_t at = pdfsyntax::find(data, "obj"); at >= 0; at = pdfsyntax::find(data, "obj", at + 3)) {
            int64_t numberEnd = 0;
            if (objectHeaderStart(at, &numberEnd) < 0)
                continue;
            int64_t p = at + 3;
            while (p < data.size() && isWhite(data.data()[p]))
                ++p;
            if (!data.matches(p, "<<"))
                continue;
            auto v = tryParse(p);
            if (v && v->kind == Value::Dict) {
                const Value *type = v->get("Type");
                // Overwritten by each later match, so the last such dictionary in file order is
                // returned.
                if (type && type->isName("XRef") && v->get("Encrypt"))
                    candidate = std::move(*v);
            }
        }
        return candidate;
    }

    // A direct value comes back unchanged. For a reference the search runs from the end of the
    // file, so where an object was appended again under the same number the later one is used. The
    // generation is not compared, and a result that is itself a reference is not followed.
    std::optional<Value> resolve(const Value &value)
    {
        if (value.kind != Value::Ref)
            return value;
        const std::string number = std::to_string(value.integer);
        for (int64_t at = findLast(data, "obj", data.size()); at >= 0; at = findLast(data, "obj", at)) {
            int64_t numberEnd = 0;
            const int64_t start = objectHeaderStart(at, &numberEnd);
            if (start < 0)
                continue;
            // The object number must stand alone: at the file's start or after white space, ">" or "]".
            const int64_t numberStart = numberEnd - int64_t(number.size());
            // Compares the number's text with the last digits of the header's number. Looking for
            // 12 in "112 0 obj", the match begins at offset 1, and the "1" before it makes the
            // check below reject it.
            if (numberStart < start || !data.matches(numberStart, number.data(), int64_t(number.size())))
                continue;
            if (numberStart > 0) {
                const uint8_t before = data.data()[numberStart - 1];
                if (!isWhite(before) && before != '>' && before != ']')
                    continue;
            }
            int64_t p = at + 3;
            while (p < data.size() && isWhite(data.data()[p]))
                ++p;
            // The first object with the right number decides, even if its value does not parse.
            return tryParse(p);
        }
        return std::nullopt;
    }

    ByteView data;
    // work and budget must stay declared before parser: members are initialised in declaration
    // order, and the parser takes a reference to the one and a copy of the other.
    int64_t work = 0;
    int64_t budget;
    Parser parser;
};

const uint8_t padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                             0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                             0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// An empty password padded to 32 bytes is this padding alone. The length is given explicitly
// because the table contains zero bytes, at which a plain C-string constructor would stop.
std::string paddingBytes()
{
    return std::string(reinterpret_cast<const char *>(padding), 32);
}

// Digests from libcrypto, which the test needs for AES anyway: the checks then load no Qt library.
using Digest = const EVP_MD *(*)();

// Returns raw bytes, not hex: 16 for MD5, and 32, 48 or 64 for the SHA-2 variants used here. A
// failure in libcrypto throws, which leaves the answer unknown.
std::string digest(Digest algorithm, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out, &size, algorithm(), nullptr) != 1)
        throw std::runtime_error("digest");
    return std::string(reinterpret_cast<const char *>(out), size);
}

// The key must not be empty, since its size is a divisor below; the caller passes 5 to 16 bytes.
// The state is rebuilt on each call, so every call begins at the start of the key stream.
std::string rc4(std::string_view key, std::string_view data)
{
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + uint8_t(key[i % key.size()])) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
    std::string out(data.size(), '\0');
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[size_t(i)]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
        out[n] = char(uint8_t(data[n]) ^ s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)]);
    }
    return out;
}

// A string shorter than length never matches, which also keeps substr() within its range.
bool same(std::string_view a, std::string_view b, size_t length)
{
    return a.size() >= length && b.size() >= length && a.substr(0, length) == b.substr(0, length);
}

// Hash of revision 6 (ISO 32000-2, algorithm 2.B) for a password without a user key.
std::string hash2B(std::string_view password, std::string_view salt)
{
    std::string k = digest(EVP_sha256, std::string(password) + std::string(salt));
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw ParseFailure{"AES"};
    std::string k1;
    std::string e;
    for (int round = 1;; ++round) {
        const std::string unit = std::string(password) + k;
        k1.clear();
        // 64 copies make the length a multiple of 16 whatever the unit is, so AES needs no padding
        // and writes exactly as much as it reads. With an empty password and a 32-byte k that is
        // 2048 bytes.
        for (int i = 0; i < 64; ++i)
            k1 += unit;
        e.resize(k1.size());
        int written = 0;
        // The first 16 bytes of k are the key and the next 16 the initial vector; k has at least
        // 32 bytes in every round.
        if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                               reinterpret_cast<const unsigned char *>(k.data()),
                               reinterpret_cast<const unsigned char *>(k.data() + 16))
                != 1
            || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
            || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(e.data()), &written,
                                 reinterpret_cast<const unsigned char *>(k1.data()), int(k1.size()))
                   != 1
            || size_t(written) != k1.size())
            throw ParseFailure{"AES"};
        // The choice depends on the first 16 bytes as one big number modulo 3. As 256 leaves
        // remainder 1 when divided by 3, the sum of the bytes has the same remainder.
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += uint8_t(e[i]);
        const Digest md = sum % 3 == 0 ? EVP_sha256 : sum % 3 == 1 ? EVP_sha384 : EVP_sha512;
        k = digest(md, e);
        // At least 64 rounds, then until the last encrypted byte is small enough: at most 32 in
        // round 64, 33 in round 65. Even 255 is accepted in round 287, so the loop ends.
        if (round >= 64 && uint8_t(e[e.size() - 1]) <= round - 32)
            break;
    }
    // k may be 48 or 64 bytes long after the last round; only the first 32 count.
    return k.substr(0, 32);
}

// True means the empty password was refused, false that it opens the file. None stands for a
// handler other than Standard, a missing or short field, or a revision not handled here.
std::optional<bool> emptyPasswordFails(const Encryption &encryption)
{
    const Value &e = encryption.dict;
    const Value *filter = e.get("Filter");
    const Value *r = e.get("R");
    const Value *o = e.get("O");
    const Value *u = e.get("U");
    if (!filter || !filter->isName("Standard") || !r || r->kind != Value::Integer || !o
        || o->kind != Value::String || !u || u->kind != Value::String)
        return std::nullopt;
    const int64_t revision = r->integer;
    if (revision >= 2 && revision <= 4) {
        const Value *p = e.get("P");
        if (o->bytes.size() < 32 || u->bytes.size() < 32 || !p || p->kind != Value::Integer)
            return std::nullopt;
        // Key length in bytes. Revision 2 stays at 5; revision 3 takes Length, which is in bits,
        // so 128 gives 16; revision 4, or V from 4 up, uses 16.
        int64_t n = 5;
        if (revision >= 3) {
            const Value *length = e.get("Length");
            const Value *v = e.get("V");
            if (revision == 4)
                n = 16;
            else if (length && length->kind == Value::Integer)
                n = length->integer / 8;
            if (v && v->kind == Value::Integer && v->integer >= 4)
                n = 16;
        }
        // Keeps the key non-empty for rc4() and no longer than the 16 bytes an MD5 digest offers.
        if (n < 5 || n > 16)
            return std::nullopt;
        // The order of the parts is fixed by the PDF standard: padding, O, permissions, file
        // identifier and, in one case, four FF bytes. Any change gives another key.
        std::string input = paddingBytes() + o->bytes.substr(0, 32);
        // P is often written as a negative number; its low 32 bits go in with the lowest byte
        // first. -44 is FFFFFFD4 and is added as D4 FF FF FF.
        const auto permissions = uint32_t(uint64_t(p->integer) & 0xFFFFFFFFu);
        for (int i = 0; i < 4; ++i)
            input.push_back(char((permissions >> (8 * i)) & 0xFF));
        input += encryption.firstId;
        const Value *metadata = e.get("EncryptMetadata");
        if (revision == 4 && metadata && metadata->kind == Value::Boolean && !metadata->boolean)
            input.append(4, char(0xFF));
        std::string hash = digest(EVP_md5, input);
        if (revision >= 3) {
            for (int i = 0; i < 50; ++i)
                hash = digest(EVP_md5, std::string_view(hash).substr(0, size_t(n)));
        }
        const std::string key = hash.substr(0, size_t(n));
        // In revision 2, U is the padding encrypted with the key, so all 32 bytes are compared.
        if (revision == 2)
            return !same(rc4(key, paddingBytes()), u->bytes, 32);
        std::string x = rc4(key, digest(EVP_md5, paddingBytes() + encryption.firstId));
        // The first encryption above used the key itself; these 19 use it with every byte XORed
        // with the pass number. The passes must run upward, each on the result of the one before.
        for (int pass = 1; pass <= 19; ++pass) {
            std::string passKey = key;
            for (auto &byte : passKey)
                byte = char(uint8_t(byte) ^ pass);
            x = rc4(passKey, x);
        }
        // Only 16 bytes are computed in revisions 3 and 4; the rest of U is filler.
        return !same(x, u->bytes, 16);
    }
    if (revision == 5 || revision == 6) {
        if (u->bytes.size() < 48)
            return std::nullopt;
        // U holds a 32-byte hash, then 8 bytes of salt for this check, then 8 more that are not
        // needed here. The empty password adds nothing to the hashed input, so revision 5 hashes
        // the salt alone.
        const std::string salt = u->bytes.substr(32, 8);
        const std::string hash = revision == 5 ? digest(EVP_sha256, salt) : hash2B({}, salt);
        return !same(hash, u->bytes, 32);
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> pdfNeedsPassword(QByteArrayView bytes)
{
    try {
        // A byte search answers for a file that names /Encrypt nowhere, which most do. Only where
        // the word stands is the structure scanned, so that the word in stream data alone is not
        // taken for encryption (the answer the capture's one scan gives).
        if (pdfsyntax::find(ByteView(bytes), "/Encrypt") < 0)
            return false;
    } catch (...) {
        return std::nullopt;
    }
    // If the scan gave up, encryptNamed is none and the overload falls back on the byte search,
    // which has already found the word, so the file is still examined.
    return pdfNeedsPassword(bytes, pdfScan(bytes).encryptNamed);
}

// For a caller that already has the result of pdfScan(), which saves scanning the file twice.
std::optional<bool> pdfNeedsPassword(QByteArrayView bytes, std::optional<bool> encryptNamed)
{
    try {
        const ByteView data(bytes);
        if (!encryptNamed)
            encryptNamed = pdfsyntax::find(data, "/Encrypt") >= 0;
        if (!*encryptNamed)
            return false;
        const auto encryption = EncryptionFinder(data).find();
        // Encryption is named but its dictionary was not found: the answer is unknown, not "no
        // password".
        if (!encryption)
            return std::nullopt;
        return emptyPasswordFails(*encryption);
    } catch (...) {
        // a structure the test cannot follow leaves the answer unknown
        return std::nullopt;
    }
}
