/*
 * Pins the binary message format down from both sides: known values must encode to exact bytes,
 * and those bytes must decode to equal values. Method calls and reply envelopes are built from the
 * same encoded values, so their tests follow the plain ones. Each _data slot fills a table, and
 * the slot of the same name runs once per row. Input that breaks the format has to end in a
 * CodecError. The tests share no state.
 */
#include "platform/channels/standard_codec.h"

#include <QtTest>

using namespace platform;

Q_DECLARE_METATYPE(platform::EncodableValue)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The header is used as written and not derived from length, so a row has to spell out the size
// bytes that match its length.
QByteArray stringMessage(int length, const char *header)
{
    return hex(header) + QByteArray(length, 'a');
}

} // namespace

class CodecTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data();
    void goldenBytes();
    void malformedMessageIsRefused_data();
    void malformedMessageIsRefused();
    void methodCallRoundTrip();
    void envelopes_data();
    void envelopes();
    void malformedEnvelopeIsRefused_data();
    void malformedEnvelopeIsRefused();
};

void CodecTest::goldenBytes_data()
{
    QTest::addColumn<EncodableValue>("value");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("null") << EncodableValue() << hex("00");
    QTest::newRow("true") << EncodableValue(true) << hex("01");
    QTest::newRow("false") << EncodableValue(false) << hex("02");
    QTest::newRow("int32") << EncodableValue(std::int32_t(-2)) << hex("03 feffffff");
    // The shift is done on an int64, as it would overflow a 32-bit int. Little-endian order puts
    // the set bit into the fifth byte.
    QTest::newRow("int64") << EncodableValue(std::int64_t(1) << 32) << hex("04 0000000001000000");
    // The double is aligned to 8 from the start of the message.
    QTest::newRow("float64") << EncodableValue(1.5) << hex("06 00000000000000 000000000000f83f");
    QTest::newRow("empty string") << EncodableValue(QString()) << hex("07 00");
    // The size counts UTF-8 bytes, not characters: four letters, two of them two bytes long, give
    // 06.
    QTest::newRow("utf-8 string") << EncodableValue(QStringLiteral("Grüß")) << hex("07 06 4772c3bcc39f");
    QTest::newRow("bytes") << EncodableValue(QByteArray("\x01\x02\xff", 3)) << hex("08 03 0102ff");
    // Type and size take two bytes, so two bytes of padding bring the first int32 to offset 4.
    QTest::newRow("int32 list") << EncodableValue(std::vector<std::int32_t>{1, -1})
                                << hex("09 02 0000 01000000 ffffffff");
    QTest::newRow("int64 list") << EncodableValue(std::vector<std::int64_t>{7})
                                << hex("0a 01 000000000000 0700000000000000");
    QTest::newRow("float64 list") << EncodableValue(std::vector<double>{1.0, -2.0})
                                  << hex("0b 02 000000000000 000000000000f03f 00000000000000c0");
    // The padding is there even when no element follows, so a reader has to consume it or it would
    // count as trailing bytes.
    QTest::newRow("empty int64 list")
        << EncodableValue(std::vector<std::int64_t>{}) << hex("0a 00 000000000000");
    // Elements carry their own type byte, unlike those of the typed lists above. The literal "a"
    // must become a string, not a bool.
    QTest::newRow("list") << EncodableValue(EncodableList{std::int32_t(1), "a"})
                          << hex("0c 02 03 01000000 07 01 61");
    // Alignment inside a list counts from the start of the whole message.
    QTest::newRow("double in list") << EncodableValue(EncodableList{true, 2.0})
                                    << hex("0c 02 01 06 00000000 0000000000000040");
    // Given as path, name and written as name, path: the bytes don't depend on the order in the
    // initialiser.
    QTest::newRow("map with sorted keys") << EncodableValue(EncodableMap{{"path", "/x"}, {"name", "n"}})
                                          << hex("0d 02 07 04 6e616d65 07 01 6e 07 04 70617468 07 02 2f78");
    QTest::newRow("map with null value and int key")
        << EncodableValue(EncodableMap{{std::int32_t(5), EncodableValue()}}) << hex("0d 01 03 05000000 00");

    // Sizes up to 253 take one byte. Above that a marker comes first: fe with two size bytes up to
    // 65535, then ff with four. The rows sit on both sides of each switch, so 254 is fe fe00 and
    // 65536 is ff 00000100.
    QTest::newRow("string 253") << EncodableValue(QString(253, 'a')) << stringMessage(253, "07 fd");
    QTest::newRow("string 254") << EncodableValue(QString(254, 'a')) << stringMessage(254, "07 fe fe00");
    QTest::newRow("string 65535") << EncodableValue(QString(65535, 'a'))
                                  << stringMessage(65535, "07 fe ffff");
    QTest::newRow("string 65536") << EncodableValue(QString(65536, 'a'))
                                  << stringMessage(65536, "07 ff 00000100");
    QTest::newRow("bytes 254") << EncodableValue(QByteArray(254, 'a')) << stringMessage(254, "08 fe fe00");
    QTest::newRow("list 254") << EncodableValue(EncodableList(254, EncodableValue()))
                              << hex("0c fe fe00") + QByteArray(254, '\0');
    // A three-byte size leaves int32 data aligned but int64 data needs four bytes of padding.
    QTest::newRow("int32 list 254") << EncodableValue(std::vector<std::int32_t>(254, 0))
                                    << hex("09 fe fe00") + QByteArray(254 * 4, '\0');
    // The deepest nesting a message may have: 256 lists around a null.
    EncodableValue deepest;
    // Each turn wraps the value in one more list, which puts another 0c 01 in front of its bytes.
    for (int i = 0; i < 256; ++i)
        deepest = EncodableValue(EncodableList{deepest});
    QTest::newRow("256 nested lists") << deepest << hex("0c01").repeated(256) + hex("00");
    QTest::newRow("int64 list 254") << EncodableValue(std::vector<std::int64_t>(254, 0))
                                    << hex("0a fe fe00 00000000") + QByteArray(254 * 8, '\0');
}

// Decoding starts from the table's bytes and not from the encoder's output, so a mistake made
// alike in both directions can't cancel out.
void CodecTest::goldenBytes()
{
    QFETCH(EncodableValue, value);
    QFETCH(QByteArray, bytes);

    const QByteArray encoded = StandardMessageCodec::encodeMessage(value);
    QCOMPARE(encoded.size(), bytes.size());
    QCOMPARE(encoded.toHex(), bytes.toHex());
    EncodableValue decoded;
    QVERIFY_THROWS_NO_EXCEPTION(decoded = StandardMessageCodec::decodeMessage(bytes));
    QVERIFY(decoded == value);
}

void CodecTest::malformedMessageIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown type") << hex("0e 00");
    QTest::newRow("truncated int32") << hex("03 0100");
    QTest::newRow("string longer than message") << hex("07 05 6161");
    QTest::newRow("truncated two-byte size") << hex("07 fe 01");
    // The count reads as 4294967295 with one byte left. A decoder that reserved room for that many
    // elements up front could run out of memory instead of raising CodecError.
    QTest::newRow("huge list count") << hex("0c ff ffffffff 00");
    QTest::newRow("huge map count") << hex("0d ff ffffff7f 00 00");
    QTest::newRow("int64 list without its data") << hex("0a 02 000000000000 0100000000000000");
    // The double would start at offset 8, but the message ends after two bytes.
    QTest::newRow("missing alignment padding") << hex("06 00");
    QTest::newRow("trailing bytes") << hex("00 00");
    // Swaps each of the 300 pairs of zero bytes for 0c01, which gives 300 lists around a null.
    QTest::newRow("nested too deeply")
        << QByteArray(300 * 2, '\0').replace(QByteArray(2, '\0'), hex("0c01")) + hex("00");
    // One level more than the deepest golden row, so the two together fix the limit at 256.
    QTest::newRow("257 nested lists") << hex("0c01").repeated(257) + hex("00");
}

void CodecTest::malformedMessageIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(CodecError, StandardMessageCodec::decodeMessage(bytes));
}

void CodecTest::methodCallRoundTrip()
{
    const MethodCall call{QStringLiteral("discard"), EncodableMap{{"paths", EncodableList{"/a"}}}};
    const QByteArray bytes = StandardMethodCodec::encodeMethodCall(call);
    QCOMPARE(bytes.toHex(), hex("07 07 64697363617264 0d 01 07 05 7061746873 0c 01 07 02 2f61").toHex());
    const MethodCall decoded = StandardMethodCodec::decodeMethodCall(bytes);
    QCOMPARE(decoded.method, call.method);
    QVERIFY(decoded.arguments == call.arguments);

    // The name has to be a string, and here it is an int32. The next message has the name "a" but
    // stops before the arguments, which is not the same as sending null for them.
    QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeMethodCall(hex("03 01000000 00")));
    QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeMethodCall(hex("07 01 61")));
}

void CodecTest::envelopes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind"); // 0 success, 1 error, 2 not implemented
    QTest::addColumn<EncodableValue>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("success null") << StandardMethodCodec::encodeSuccessEnvelope({}) << 0 << EncodableValue()
                                  << QString() << QString();
    QTest::newRow("success list") << hex("00 0c 01 01") << 0 << EncodableValue(EncodableList{true})
                                  << QString() << QString();
    QTest::newRow("error code only") << StandardMethodCodec::encodeErrorEnvelope("cancelled", std::nullopt,
                                                                                 {})
                                     << 1 << EncodableValue() << "cancelled" << QString();
    QTest::newRow("error with message and details")
        << StandardMethodCodec::encodeErrorEnvelope("bad", QStringLiteral("why"), std::int32_t(3)) << 1
        << EncodableValue(std::int32_t(3)) << "bad"
        << "why";
    // After the tag 01 come the code "x", a null message and null details. The string "st" behind
    // them is accepted and ignored, whereas extra bytes after a success value are refused.
    QTest::newRow("error with trailing stack trace")
        << hex("01 07 01 78 00 00 07 02 7374") << 1 << EncodableValue() << "x" << QString();
    // An empty reply has no tag at all and means not implemented, so it is missing from the
    // malformed envelopes.
    QTest::newRow("not implemented") << QByteArray() << 2 << EncodableValue() << QString() << QString();
}

void CodecTest::envelopes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(EncodableValue, value);
    QFETCH(QString, code);
    QFETCH(QString, message);

    const MethodEnvelope envelope = StandardMethodCodec::decodeEnvelope(bytes);
    // kind is the index of the variant's alternative, so reordering the alternatives of
    // MethodEnvelope breaks these rows.
    QCOMPARE(int(envelope.index()), kind);
    if (kind == 0)
        QVERIFY(std::get<EncodableValue>(envelope) == value);
    if (kind == 1) {
        const auto &error = std::get<ErrorEnvelope>(envelope);
        QCOMPARE(error.code, code);
        QCOMPARE(error.message.value_or(QString()), message);
        // value_or makes a missing message look like an empty one, so the line above can't tell
        // them apart. An empty text in the table stands for no message.
        QCOMPARE(error.message.has_value(), !message.isEmpty());
        QVERIFY(error.details == value);
    }
}

void CodecTest::malformedEnvelopeIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown envelope") << hex("02 00");
    QTest::newRow("success without value") << hex("00");
    QTest::newRow("success with trailing bytes") << hex("00 00 00");
    QTest::newRow("error code not a string") << hex("01 03 01000000 00 00");
    // 01 is the value true, while a message has to be a string or null.
    QTest::newRow("error message not a string") << hex("01 07 01 78 01 00");
    QTest::newRow("error truncated") << hex("01 07 01 78");
}

void CodecTest::malformedEnvelopeIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeEnvelope(bytes));
}

QTEST_GUILESS_MAIN(CodecTest)
#include "tst_channels_codec.moc"
