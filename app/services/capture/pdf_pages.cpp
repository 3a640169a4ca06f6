// Counts pages without trusting the cross-reference table: every indirect object and trailer in
// the file is found by scanning, and the count is read from the page-tree root. Anything unusual
// gives up rather than guess, since a wrong low count would let an oversized file through.
#include "services/capture/pdf_pages.h"

#include "services/capture/pdf_syntax.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

using namespace pdfsyntax;

namespace {

// The count is abandoned.
struct Gave
{};

struct ParseFailure
{
    const char *what;
};

struct Value
{
    enum Kind { Opaque, Null, Name, Integer, Ref, Dict };
    Kind kind = Opaque;
    int64_t integer = 0; // also the object number of a reference
    std::string name;
    std::vector<std::string> keys; // top-level dictionary only
    std::vector<Value> values;

    const Value *get(const char *key) const
    {
        for (size_t i = keys.size(); i-- > 0;) {
            if (keys[i] == key)
                return &values[i];
        }
        return nullptr;
    }
};

// The only dictionary keys the counter reads; others are parsed and dropped, which keeps the
// memory of a dictionary with millions of entries bounded.
bool isReadKey(const std::string &key)
{
    return key == "Type" || key == "Root" || key == "Length" || key == "Pages" || key == "Kids"
           || key == "Count";
}

constexpr int maxDepth = 32;
constexpr int64_t maxObjects = 200000;
constexpr int maxFailures = 1000;
constexpr int maxNumberDigits = 15;

class PdfPages
{
public:
    explicit PdfPages(ByteView data) : data(data), budget(2 * data.size() + 1048576) {}

    PdfScan run()
    {
        PdfScan result;
        if (data.size() < 16 || !data.startsWith("%PDF-"))
            return result;
        try {
            scan();
            newestTrailer();
        } catch (...) {
            return result; // what was not scanned may name anything
        }
        result.encryptNamed = encryptNamed;
        // Objects in object streams are out of the scan's sight, and encrypted files are left to
        // the password test.
        if (encryptNamed || objectStreamNamed)
            return result;
        try {
            result.pages = evaluate();
        } catch (...) {
            // a structure the count cannot follow leaves the pages unknown
        }
        return result;
    }

private:
    const uint8_t *d() const { return data.data(); }
    int64_t size() const { return data.size(); }

    void charge(int64_t units)
    {
        work += units;
        if (work > budget)
            throw Gave{};
    }

    void failed()
    {
        if (++failures > maxFailures)
            throw Gave{};
    }

    void scan()
    {
        int64_t pos = 0;
        while (pos < size()) {
            const uint8_t b = d()[pos];
            if (b == 'o' && pos > 0 && d()[pos - 1] != 'd' && data.matches(pos + 1, "bj")) {
                const auto number = objectNumberBefore(pos);
                if (number && pos + 3 < size() && (isWhite(d()[pos + 3]) || isDelimiter(d()[pos + 3])))
                    pos = object(*number, pos + 3);
                else
                    pos += 3;
            } else if (b == 't' && (pos == 0 || !isRegular(d()[pos - 1])) && data.matches(pos, "trailer")) {
                pos = trailer(pos + 7);
            } else if (b == '/') {
                // A name between objects is no structure a reader follows, but a reader that
                // rebuilds a damaged file may take it for one.
                const int64_t start = ++pos;
                while (pos < size() && isRegular(d()[pos]))
                    ++pos;
                noteName(ByteView(d() + start, pos - start));
            } else if (b == '%') {
                int64_t end = pos;
                while (end < size() && d()[end] != '\n' && d()[end] != '\r')
                    ++end;
                const ByteView comment(d() + pos, end - pos);
                if (find(comment, "obj") >= 0 || find(comment, "trailer") >= 0)
                    suspicious = true;
                // Kept from the search of every byte this replaced: a name in a comment or a
                // string is no structure, but it is cheap to treat it as one.
                noteNamesIn(comment);
                charge(end - pos);
                pos = end;
            } else {
                ++pos;
            }
        }
    }

    // The names the scan looks for instead of searching every byte: they can only stand in
    // dictionaries (of objects, cross-reference streams and trailers), which it parses, and
    // stream data, which it skips by its length, holds no structure a reader follows.
    void noteName(ByteView name)
    {
        if (name.size() == 7 && std::memcmp(name.data(), "Encrypt", 7) == 0)
            encryptNamed = true;
        else if (name.size() == 6 && std::memcmp(name.data(), "ObjStm", 6) == 0)
            objectStreamNamed = true;
    }

    void noteNamesIn(ByteView text)
    {
        if (find(text, "/Encrypt") >= 0)
            encryptNamed = true;
        if (find(text, "/ObjStm") >= 0)
            objectStreamNamed = true;
    }

    // The trailer or cross-reference stream that "startxref" at the end points to, which a
    // reader takes first, is read even when a stream's length hides it from the scan.
    void newestTrailer()
    {
        const int64_t from = std::max<int64_t>(0, size() - 1024);
        const ByteView tail(d() + from, size() - from);
        int64_t last = -1;
        for (int64_t at = find(tail, "startxref"); at >= 0; at = find(tail, "startxref", at + 9))
            last = at;
        if (last < 0)
            return;
        int64_t p = skipSpace(from + last + 9);
        int64_t offset = 0;
        int digits = 0;
        while (p < size() && isDigit(d()[p]) && digits < maxNumberDigits)
            offset = offset * 10 + (d()[p++] - '0'), ++digits;
        if (digits == 0 || offset >= size())
            return;
        p = skipSpace(offset);
        int64_t dict = -1;
        if (data.matches(p, "xref")) {
            const int64_t at = find(data, "trailer", p);
            if (at >= 0)
                dict = skipSpace(at + 7);
        } else {
            // "n g obj" and the stream's dictionary.
            for (int part = 0; part < 2; ++part) {
                const int64_t start = p;
                while (p < size() && isDigit(d()[p]))
                    ++p;
                if (p == start || p >= size() || !isWhite(d()[p]))
                    return;
                p = skipSpace(p);
            }
            if (!data.matches(p, "obj"))
                return;
            dict = skipSpace(p + 3);
        }
        // Parsed for its names only, outside the work budget: one dictionary, read once.
        if (dict >= 0 && data.matches(dict, "<<")) {
            try {
                value(dict, 0, false);
            } catch (const ParseFailure &) {
                // a dictionary that does not parse holds no names to find
            }
        }
    }

    // "n g obj" read backward from the "o" at `at`: white space, generation, white space, number.
    std::optional<int64_t> objectNumberBefore(int64_t at) const
    {
        int64_t p = at - 1;
        auto run = [&](bool (*predicate)(uint8_t), int64_t most) {
            int64_t n = 0;
            while (p >= 0 && predicate(d()[p]) && n <= most)
                --p, ++n;
            return n;
        };
        int64_t n = run(isWhite, 8);
        if (n < 1 || n > 8)
            return std::nullopt;
        n = run(isDigit, 6);
        if (n < 1 || n > 6)
            return std::nullopt;
        n = run(isWhite, 8);
        if (n < 1 || n > 8)
            return std::nullopt;
        const int64_t end = p + 1;
        n = run(isDigit, 10);
        if (n < 1 || n > 10)
            return std::nullopt;
        if (p >= 0 && isRegular(d()[p]))
            return std::nullopt;
        int64_t number = 0;
        for (int64_t i = p + 1; i < end; ++i)
            number = number * 10 + (d()[i] - '0');
        return number;
    }

    void setRoot(int64_t number)
    {
        if (suspicious && rootRef && *rootRef != number)
            throw Gave{};
        rootRef = number;
    }

    int64_t trailer(int64_t after)
    {
        int64_t p = skipSpace(after);
        if (!data.matches(p, "<<"))
            return after;
        int64_t end = 0;
        const auto dict = dictAt(p, &end);
        if (!dict)
            return after;
        if (const Value *root = dict->get("Root"); root && root->kind == Value::Ref)
            setRoot(root->integer);
        return end;
    }

    int64_t object(int64_t number, int64_t afterObj)
    {
        const int64_t start = skipSpace(afterObj);
        if (!data.matches(start, "<<")) {
            int64_t p = start;
            try {
                value(p, 0, false);
                charge(p - start);
                return p;
            } catch (const ParseFailure &) {
                charge(p - start);
                failed();
                suspicious = true;
                return afterObj;
            }
        }
        int64_t end = 0;
        const auto dict = dictAt(start, &end);
        if (!dict) {
            suspicious = true;
            return afterObj;
        }
        const bool known = objects.count(number) > 0;
        if (!known && int64_t(objects.size()) >= maxObjects)
            throw Gave{};
        if (suspicious && known)
            throw Gave{};
        objects.insert_or_assign(number, start);

        int64_t p = end;
        while (p < size() && isWhite(d()[p]))
            ++p;
        if (!data.matches(p, "stream"))
            return end;
        const Value *type = dict->get("Type");
        const Value *root = dict->get("Root");
        if (type && type->kind == Value::Name && type->name == "XRef" && root && root->kind == Value::Ref)
            setRoot(root->integer);
        int64_t dataStart = p + 6;
        if (dataStart < size() && d()[dataStart] == '\r')
            ++dataStart;
        if (dataStart < size() && d()[dataStart] == '\n')
            ++dataStart;
        const Value *length = dict->get("Length");
        if (length && length->kind == Value::Integer && length->integer >= 0
            && length->integer <= size() - dataStart) {
            int64_t q = dataStart + length->integer;
            while (q < size() && isWhite(d()[q]))
                ++q;
            if (data.matches(q, "endstream"))
                return q + 9;
        }
        suspicious = true;
        const int64_t endStream = find(data, "endstream", dataStart);
        return endStream < 0 ? size() : endStream + 9;
    }

    // The top-level dictionary at offset, charged to the budget; none when it does not parse.
    std::optional<Value> dictAt(int64_t offset, int64_t *end)
    {
        int64_t p = offset;
        try {
            Value v = value(p, 0, true);
            charge(p - offset);
            *end = p;
            return v;
        } catch (const ParseFailure &) {
            charge(p - offset);
            failed();
            return std::nullopt;
        }
    }

    int64_t skipSpace(int64_t p) const
    {
        while (p < size()) {
            if (isWhite(d()[p])) {
                ++p;
            } else if (d()[p] == '%') {
                while (p < size() && d()[p] != '\n' && d()[p] != '\r')
                    ++p;
            } else {
                break;
            }
        }
        return p;
    }

    // One value at p, which is moved past it. Only a top-level dictionary keeps its entries.
    Value value(int64_t &p, int depth, bool keep)
    {
        if (p >= size())
            throw ParseFailure{"Ende"};
        const uint8_t b = d()[p];
        if (b == '<' && p + 1 < size() && d()[p + 1] == '<')
            return dictionary(p, depth, keep);
        if (b == '(') {
            int nesting = 0;
            const int64_t start = p;
            for (; p < size(); ++p) {
                if (d()[p] == '\\') {
                    ++p;
                } else if (d()[p] == '(') {
                    ++nesting;
                } else if (d()[p] == ')' && --nesting == 0) {
                    ++p;
                    noteNamesIn(ByteView(d() + start, p - start));
                    return {};
                }
            }
            noteNamesIn(ByteView(d() + start, size() - start));
            throw ParseFailure{"Zeichenkette"};
        }
        if (b == '<') {
            const int64_t close = find(data, ">", p + 1);
            if (close < 0) {
                // The search read to the end; the callers charge what the position passed.
                p = size();
                throw ParseFailure{"Hex"};
            }
            p = close + 1;
            return {};
        }
        if (b == '[') {
            if (depth >= maxDepth)
                throw ParseFailure{"zu tief"};
            ++p;
            while (true) {
                p = skipSpace(p);
                if (p >= size())
                    throw ParseFailure{"Feld"};
                if (d()[p] == ']') {
                    ++p;
                    return {};
                }
                value(p, depth + 1, false);
            }
        }
        if (b == '/') {
            Value v;
            v.kind = Value::Name;
            const int64_t start = ++p;
            while (p < size() && isRegular(d()[p]))
                ++p;
            v.name.assign(reinterpret_cast<const char *>(d() + start), size_t(p - start));
            noteName(ByteView(d() + start, p - start));
            return v;
        }
        if (b == '+' || b == '-' || b == '.' || isDigit(b))
            return number(p);
        if (isDelimiter(b))
            throw ParseFailure{"Zeichen"};
        const int64_t start = p;
        while (p < size() && isRegular(d()[p]))
            ++p;
        Value v;
        if (data.matches(start, "null") && p - start == 4)
            v.kind = Value::Null;
        return v;
    }

    Value dictionary(int64_t &p, int depth, bool keep)
    {
        if (depth >= maxDepth)
            throw ParseFailure{"zu tief"};
        p += 2;
        Value v;
        if (keep)
            v.kind = Value::Dict;
        while (true) {
            p = skipSpace(p);
            if (p >= size())
                throw ParseFailure{"Ende"};
            if (d()[p] == '>' && p + 1 < size() && d()[p + 1] == '>') {
                p += 2;
                return v;
            }
            if (d()[p] != '/')
                throw ParseFailure{"Schlüssel"};
            Value key = value(p, depth + 1, false);
            p = skipSpace(p);
            Value item = value(p, depth + 1, false);
            if (keep && isReadKey(key.name)) {
                const auto at = std::find(v.keys.begin(), v.keys.end(), key.name);
                if (at != v.keys.end()) {
                    v.values[size_t(at - v.keys.begin())] = std::move(item);
                } else {
                    v.keys.push_back(std::move(key.name));
                    v.values.push_back(std::move(item));
                }
            }
        }
    }

    Value number(int64_t &p)
    {
        const int64_t start = p;
        const bool negative = d()[p] == '-';
        if (d()[p] == '+' || d()[p] == '-')
            ++p;
        bool point = false;
        int64_t digits = 0;
        int64_t magnitude = 0;
        while (p < size() && (isDigit(d()[p]) || d()[p] == '.')) {
            if (d()[p] == '.') {
                point = true;
            } else {
                if (++digits <= maxNumberDigits)
                    magnitude = magnitude * 10 + (d()[p] - '0');
            }
            ++p;
        }
        if (p < size() && isRegular(d()[p]))
            throw ParseFailure{"Zahl"};
        if (point || digits == 0 || digits > maxNumberDigits)
            return {};
        Value v;
        v.kind = Value::Integer;
        v.integer = negative ? -magnitude : magnitude;
        if (negative)
            return v;
        (void)start;
        // "n g R" is a reference; otherwise the look-ahead is left alone.
        int64_t q = skipSpace(p);
        int64_t generationDigits = 0;
        while (q < size() && isDigit(d()[q]))
            ++q, ++generationDigits;
        if (generationDigits < 1 || generationDigits > 5)
            return v;
        q = skipSpace(q);
        if (q < size() && d()[q] == 'R' && (q + 1 >= size() || !isRegular(d()[q + 1]))) {
            v.kind = Value::Ref;
            p = q + 1;
        }
        return v;
    }

    std::optional<Value> objectDict(int64_t number)
    {
        const auto it = objects.find(number);
        if (it == objects.end())
            return std::nullopt;
        int64_t end = 0;
        return dictAt(it->second, &end);
    }

    std::optional<int64_t> evaluate()
    {
        if (!rootRef)
            return std::nullopt;
        const auto catalog = objectDict(*rootRef);
        if (!catalog)
            return std::nullopt;
        const Value *type = catalog->get("Type");
        if (type && !(type->kind == Value::Name && type->name == "Catalog"))
            return std::nullopt;
        const Value *pagesRef = catalog->get("Pages");
        if (!pagesRef || pagesRef->kind != Value::Ref)
            return std::nullopt;
        const auto pages = objectDict(pagesRef->integer);
        if (!pages)
            return std::nullopt;
        const Value *kids = pages->get("Kids");
        const Value *pagesType = pages->get("Type");
        if (!kids || kids->kind == Value::Null)
            return std::nullopt;
        if (pagesType && !(pagesType->kind == Value::Name && pagesType->name == "Pages"))
            return std::nullopt;
        const Value *count = pages->get("Count");
        if (!count || count->kind != Value::Integer || count->integer < 0)
            return std::nullopt;
        return count->integer;
    }

    ByteView data;
    std::unordered_map<int64_t, int64_t> objects;
    std::optional<int64_t> rootRef;
    bool suspicious = false;
    bool encryptNamed = false;
    bool objectStreamNamed = false;
    int64_t work = 0;
    int64_t budget;
    int failures = 0;
};

} // namespace

PdfScan pdfScan(QByteArrayView bytes)
{
    return PdfPages(ByteView(bytes)).run();
}

std::optional<int64_t> pdfPageCount(QByteArrayView bytes)
{
    return pdfScan(bytes).pages;
}
