/*
 * Builds small ZIP archives and compound files in memory and checks what two detectors say of
 * them: whether a content-types part declares a macro-enabled document, and whether a compound
 * file holds an encrypted Office document. The manifest rows go through a one-member archive,
 * whose directory supplies the record offset the detector starts from. Most damaged container rows
 * start from a valid file and change a setting or a few bytes, so an expected false can be put
 * down to that change. A manifest that cannot be read must give no answer, which differs from a
 * no; a damaged container must give a plain false.
 */
#include "services/capture/office_checks.h"
#include "services/capture/zip_directory.h"

#include "cfb_builder.h"
#include "zip_builder.h"

#include <QtTest>

Q_DECLARE_METATYPE(ZipMember)

namespace {

// -1 cannot tell, 0 no, 1 yes.
int manifestAnswer(const ZipMember &manifest)
{
    ZipBuilder zip;
    zip.members.append(manifest);
    const QByteArray bytes = zip.build();
    const auto entries = readZipDirectory(ByteView(bytes));
    if (!entries || entries->size() != 1)
        qFatal("test archive unreadable");
    // The detector takes the offset of the central directory record, not of the local header. An
    // empty optional becomes -1, so a refusal cannot pass for a no.
    const auto answer = macroEnabledManifest(ByteView(bytes), entries->front().recordOffset);
    return answer ? int(*answer) : -1;
}

QByteArray utf16(const QString &text, bool littleEndian, bool mark)
{
    QByteArray out;
    if (mark)
        out.append(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        if (littleEndian)
            out.append(lo).append(hi);
        else
            out.append(hi).append(lo);
    }
    return out;
}

const QByteArray macroType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const QByteArray plainType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

} // namespace

class TestCaptureOfficeInspection : public QObject
{
    Q_OBJECT

private slots:
    void manifest_data()
    {
        QTest::addColumn<ZipMember>("member");
        QTest::addColumn<int>("answer");
        const QByteArray name = "[Content_Types].xml";
        const QString macroText = QString::fromLatin1(contentTypes(macroType));
        QTest::newRow("plain, deflated") << ZipMember{name, contentTypes(plainType), true} << 0;
        QTest::newRow("plain, stored") << ZipMember{name, contentTypes(plainType), false} << 0;
        QTest::newRow("macro-enabled, deflated") << ZipMember{name, contentTypes(macroType), true} << 1;
        QTest::newRow("macro-enabled in upper case")
            << ZipMember{name, contentTypes("application/X-MACROENABLED+xml"), false} << 1;
        // XML attribute names are case-sensitive, so contenttype is not ContentType; the word in
        // it and the word in PartName must both be ignored.
        QTest::newRow("macroEnabled outside ContentType")
            << ZipMember{name,
                         "<Types><Override PartName=\"/macroEnabled.xml\" contenttype=\"macroEnabled\"/></Types>",
                         false}
            << 0;
        QTest::newRow("utf-16 little-endian with mark")
            << ZipMember{name, utf16(macroText, true, true), true} << 1;
        QTest::newRow("utf-16 big-endian with mark")
            << ZipMember{name, utf16(macroText, false, true), false} << 1;
        QTest::newRow("utf-16 little-endian without mark")
            << ZipMember{name, utf16(macroText, true, false), false} << 1;
        QTest::newRow("utf-16 of odd length")
            << ZipMember{name, utf16(macroText, true, true) + QByteArray(1, '\0'), false} << -1;
        QTest::newRow("malformed utf-8")
            << ZipMember{name, "<Types><Default ContentType=\"a\xC3(\"/></Types>", false} << -1;
        // C0 AF is a two-byte spelling of '/', 2F, which UTF-8 allows only as the single byte.
        QTest::newRow("overlong utf-8")
            << ZipMember{name, "<Types><Default ContentType=\"\xC0\xAF\"/></Types>", false} << -1;
        QTest::newRow("document type declaration")
            << ZipMember{name,
                         "<?xml version=\"1.0\"?><!DOCTYPE Types [<!ENTITY m \"macroEnabled\">]><Types/>",
                         false}
            << -1;
        QTest::newRow("not xml") << ZipMember{name, "<Types><Default", false} << -1;
        // A macro type already read stands, though the XML breaks off after it; in the row above
        // nothing was found before the break, so the answer there is -1.
        QTest::newRow("macro type before broken xml")
            << ZipMember{name, "<Types><Default ContentType=\"macroEnabled\"/><", false} << 1;
        QTest::newRow("encrypted entry") << ZipMember{name, contentTypes(macroType), false, 1} << -1;
        // Spaces after the root element keep the XML valid, so the size alone decides. The limit
        // is 2^20 bytes: 1,048,576 is still read, one more is refused.
        QTest::newRow("uncompressed size 1,048,577")
            << ZipMember{name,
                         contentTypes(plainType) + QByteArray(1048577 - contentTypes(plainType).size(), ' '),
                         true}
            << -1;
        QTest::newRow("uncompressed size 1,048,576")
            << ZipMember{name,
                         contentTypes(plainType) + QByteArray(1048576 - contentTypes(plainType).size(), ' '),
                         true}
            << 0;
        // The last field is the size the archive declares: 40 is less than the inflated text, and
        // 4000 in the next row is more. Neither may yield an answer, even though the macro type is
        // in the data.
        QTest::newRow("declared size too small for the data")
            << ZipMember{name, contentTypes(macroType), true, 0, 40} << -1;
        QTest::newRow("declared size too large for the data")
            << ZipMember{name, contentTypes(macroType), true, 0, 4000} << -1;
        QTest::newRow("stored with a wrong size")
            << ZipMember{name, contentTypes(plainType), false, 0, 10} << -1;
        QTest::newRow("empty") << ZipMember{name, QByteArray(), false} << -1;
    }
    void manifest()
    {
        QFETCH(ZipMember, member);
        QFETCH(int, answer);
        QCOMPARE(manifestAnswer(member), answer);
    }

    void manifestBadOffsets()
    {
        ZipBuilder zip;
        zip.add("[Content_Types].xml", contentTypes(macroType), true);
        const QByteArray bytes = zip.build();
        const auto entry = readZipDirectory(ByteView(bytes))->front();
        // The untouched archive must answer yes first, or the refusals below would prove nothing.
        // They test for an empty optional, so an answer of false would fail them too.
        QVERIFY(macroEnabledManifest(ByteView(bytes), entry.recordOffset).value_or(false));
        QVERIFY(!macroEnabledManifest(ByteView(bytes), bytes.size() - 10));
        QVERIFY(!macroEnabledManifest(ByteView(bytes), -5));
        QByteArray moved = bytes;
        moved[qsizetype(entry.recordOffset) + 42] = char(0x7F); // local header offset past the end
        QVERIFY(!macroEnabledManifest(ByteView(moved), entry.recordOffset));
        QByteArray method = bytes;
        // The method is the two-byte field at offset 10 of the record. Deflate is 8, so clearing
        // the low byte turns it into 0, stored, and the two headers disagree.
        method[qsizetype(entry.recordOffset) + 10] = 0; // directory says stored, local header deflate
        QVERIFY(!macroEnabledManifest(ByteView(method), entry.recordOffset));
    }

    void container_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("encrypted");
        auto make = [](QList<CfbStream> streams, auto adjust) {
            CfbBuilder b;
            b.streams = std::move(streams);
            adjust(b);
            return b.build();
        };
        auto same = [](CfbBuilder &) {};
        const CfbStream info{"EncryptionInfo", QByteArray(300, 'i')};
        const CfbStream package{"EncryptedPackage", QByteArray(5000, 'p')};
        const CfbStream table{"1Table", QByteArray(600, 't')};
        QTest::newRow("encrypted package") << make({info, package}, same) << true;
        QTest::newRow("encryption info alone") << make({info}, same) << false;
        QTest::newRow("encrypted package alone") << make({package}, same) << false;
        QTest::newRow("encrypted package, 4096-byte sectors")
            << make({info, package}, [](CfbBuilder &b) { b.sectorShift = 12; }) << true;
        // Shift 10 means 1024-byte sectors; the format knows only 9 and 12, that is 512 and 4096.
        QTest::newRow("sector shift 10")
            << make({info, package}, [](CfbBuilder &b) { b.sectorShift = 10; }) << false;
        QTest::newRow("word, mini stream, flag set")
            << make({{"WordDocument", wordFib(true, 1500)}}, same) << true;
        QTest::newRow("word, mini stream, flag clear")
            << make({{"WordDocument", wordFib(false, 1500)}}, same) << false;
        // The table's 600 bytes fill ten 64-byte mini sectors, so the document starts at byte 640
        // of the mini stream, in its second 512-byte sector. The reader has to follow the chain to
        // get there.
        QTest::newRow("word, mini stream past its first sector")
            << make({table, {"WordDocument", wordFib(true, 1500)}}, same) << true;
        QTest::newRow("word, regular sectors, flag set")
            << make({table, {"WordDocument", wordFib(true, 5000)}}, same) << true;
        QTest::newRow("word, regular sectors, flag clear")
            << make({{"WordDocument", wordFib(false, 5000)}}, same) << false;
        QTest::newRow("word, mini sector shift 7")
            << make({{"WordDocument", wordFib(true, 1500)}}, [](CfbBuilder &b) { b.miniShift = 7; }) << false;
        // The flag byte is written, but past the stream's declared end.
        QTest::newRow("word of 11 bytes") << make({{"WordDocument", wordFib(true, 12), 11}}, same) << false;
        QTest::newRow("FAT listed through a DIFAT sector")
            << make({info, package}, [](CfbBuilder &b) { b.fatThroughDifat = true; }) << true;
        QTest::newRow("DIFAT chain looping") << make({info, package}, [](CfbBuilder &b) {
            b.fatThroughDifat = true;
            b.difatLoops = true;
            b.headerFatCount = 2;
        }) << false;
        QTest::newRow("more FAT sectors than present")
            << make({info, package}, [](CfbBuilder &b) { b.headerFatCount = 1000; }) << false;
        QTest::newRow("no FAT sector")
            << make({info, package}, [](CfbBuilder &b) { b.headerFatCount = 0; }) << false;
        QTest::newRow("directory chain looping to itself")
            << make({info, package}, [](CfbBuilder &b) { b.directoryNext = 1; }) << false;
        QTest::newRow("directory chain ending on no-entry")
            << make({info, package}, [](CfbBuilder &b) { b.directoryNext = CfbBuilder::noEntry; }) << false;
        const QByteArray good = make({info, package}, same);
        QTest::newRow("511 bytes") << good.left(511) << false;
        QByteArray badMark = good;
        badMark[28] = char(0xFF);
        QTest::newRow("wrong byte-order mark") << badMark << false;
        QByteArray rootNotStorage = good;
        // The header takes 512 bytes and sector 0 the next 512, so the directory, sector 1, starts
        // at 1024. Byte 66 of an entry is its type: 5 for the root, 1 for a storage.
        rootNotStorage[512 * 2 + 66] = 1;
        QTest::newRow("first entry not the root") << rootNotStorage << false;
        QByteArray siblingLoop = good;
        // Entries are 128 bytes long, and the right sibling's number is at offset 72. With entry 1
        // pointing to itself, the walk cannot reach the second stream, and it must still end.
        CfbBuilder::put32(siblingLoop, 512 * 2 + 128 + 72, 1); // the first stream is its own sibling
        QTest::newRow("sibling loop ends the walk") << siblingLoop << false;
        QByteArray siblingOut = good;
        CfbBuilder::put32(siblingOut, 512 * 2 + 128 + 72, 4000);
        QTest::newRow("sibling beyond the directory") << siblingOut << false;
        QByteArray miniLoop = make({table, {"WordDocument", wordFib(true, 1500)}}, same);
        // The FAT is sector 0, at byte 512, with four bytes an entry. The document again starts at
        // byte 640 of the mini stream, so reading it takes the damaged link.
        CfbBuilder::put32(miniLoop, 512 + 2 * 4, 2); // the mini stream's first sector names itself as next
        QTest::newRow("mini stream chain looping") << miniLoop << false;
        QByteArray notFib = make({{"WordDocument", wordFib(true, 1500)}}, same);
        // The identifier A5EC is stored low byte first. The encrypted flag stays set, but it must
        // not count without the identifier.
        notFib[notFib.indexOf(QByteArray("\xEC\xA5"))] = 'x';
        QTest::newRow("encrypted flag without the Word identifier") << notFib << false;
        QByteArray oddName = good;
        // The name length counts bytes of UTF-16 with the terminator: EncryptionInfo has 14
        // letters, so 30 is right and an odd 29 is impossible.
        oddName[512 * 2 + 128 + 64] = 29;
        QTest::newRow("odd name length") << oddName << false;
    }
    void container()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, encrypted);
        QCOMPARE(isEncryptedOfficeContainer(ByteView(bytes)), encrypted);
    }
};

QTEST_GUILESS_MAIN(TestCaptureOfficeInspection)
#include "tst_capture_office_checks.moc"
