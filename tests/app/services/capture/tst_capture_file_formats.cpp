/*
 * Tests how an uploaded file's format is settled from its bytes and name, and how the format table
 * answers lookups by MIME type and extension. Small helpers build HEIF, Office and OpenDocument
 * samples in memory, CfbBuilder supplies compound files, and fileBytes loads stored ones. Most
 * tests come in pairs: QtTest calls the _data slot first to fill a table, then runs the slot of
 * the same name once per row. Recognition results pass through outcome, which flattens an error, a
 * format or the absence of both into one string, so a row can state any result in a single column.
 */
#include "services/capture/file_recognition.h"

#include "cfb_builder.h"
#include "support/test_data.h"
#include "zip_builder.h"

#include <QFile>
#include <QtTest>

namespace {

// Reads a whole fixture, given by its path relative to the test data folder. A file that cannot be
// opened ends the test program through qFatal, because an empty array returned instead would be
// recognised as neither and could pass for a real result.
QByteArray fileBytes(const QString &relative)
{
    QFile file(testDataPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

// "error:<code>", "<format id>" or "neither".
QString outcome(const Recognition &r)
{
    // An error and a format are meant to exclude each other. No row expects the word both, so a
    // result that sets the two at once fails whichever row produced it.
    if (r.error && r.format)
        return QStringLiteral("both");
    // The prefix keeps an error code from being mistaken for a format id with the same spelling.
    if (r.error)
        return QStringLiteral("error:") + *r.error;
    if (r.format)
        return r.format->id();
    return QStringLiteral("neither");
}

// Builds an ISO media ftyp box: size, type, major brand, four zero bytes for the minor version,
// then the compatible brands. A negative declaredSize means the true size is computed; zero or
// more is written as given, so a row can make the size disagree with the bytes. Brands must have
// four characters, or the computed size no longer fits.
QByteArray heif(const QByteArray &major, const QList<QByteArray> &compatible, qint64 declaredSize = -1)
{
    QByteArray box;
    // The fixed fields take 16 bytes and each brand four: one compatible brand gives 20, two give
    // 24.
    const quint32 size = declaredSize >= 0 ? quint32(declaredSize) : quint32(16 + 4 * compatible.size());
    // The size goes out with its highest byte first, as the format requires; the cast to char
    // keeps the low eight bits of each shift. 20 becomes 00 00 00 14 in hex.
    box.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    box.append("ftyp").append(major).append(QByteArray(4, '\0'));
    for (const auto &brand : compatible)
        box.append(brand);
    // The filler makes the data run on past the box, so a reader has to stop at the box size and
    // not at the end of the data.
    return box + QByteArray(32, 'x');
}

// A minimal Office package: the content types manifest naming mainType, and one part at mainPart.
// The two are independent, so a row can declare a document type while the part it needs is absent.
QByteArray ooxml(const QByteArray &mainType, const QByteArray &mainPart)
{
    return ZipBuilder()
        .add("[Content_Types].xml", contentTypes(mainType), true)
        .add(mainPart, "<x/>", true)
        .build();
}

// A minimal OpenDocument package. The mimetype member must be added first and without the
// compression argument, since the format is read from that place; rows further down show that a
// compressed or differently named first member is not accepted. The names in more become extra
// members, used to plant macro folders.
QByteArray odf(const QByteArray &mime, const QList<QByteArray> &more = {})
{
    ZipBuilder zip;
    zip.add("mimetype", mime);
    for (const auto &name : more)
        zip.add(name, "<x/>", true);
    zip.add("content.xml", "<x/>", true);
    return zip.build();
}

// The main content type of a Word document without macros, shared by the docx rows and by those
// that add a macro part or a repeated name to an otherwise ordinary package.
const QByteArray docxType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

} // namespace

// QtTest finds the tests through the private slots, so a new test has to be declared in that
// section. A _data slot must keep the name of its test plus the suffix, and its column names must
// match the QFETCH variables, which are looked up by name at run time.
class TestCaptureFileFormats : public QObject
{
    Q_OBJECT

private slots:
    // An empty expected value means that no format is found. MIME types are compared exactly while
    // extensions ignore case, so IMAGE/JPEG finds nothing but TIF finds tiff. An empty query must
    // find nothing either, even though a format may carry no MIME type that it could match by
    // accident.
    void lookups_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("byMime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("jpeg mime gives the first row") << "image/jpeg" << true << "jpg";
        QTest::newRow("mime is case-sensitive") << "IMAGE/JPEG" << true << "";
        QTest::newRow("empty mime") << "" << true << "";
        QTest::newRow("heic has no mime") << "" << true << "";
        QTest::newRow("second extension") << "jpeg" << false << "jpg";
        QTest::newRow("extension upper case") << "TIF" << false << "tiff";
        QTest::newRow("markdown") << "markdown" << false << "md";
        QTest::newRow("heif") << "heif" << false << "heic";
        QTest::newRow("empty extension") << "" << false << "";
        QTest::newRow("macro extension is not a row") << "docm" << false << "";
    }
    void lookups()
    {
        QFETCH(QString, query);
        QFETCH(bool, byMime);
        QFETCH(QString, expected);
        const auto format = byMime ? FileFormats::byMime(query) : FileFormats::byExtension(query);
        // A missing format becomes a null QString, which compares equal to the empty string of the
        // row.
        QCOMPARE(format ? format->id() : QString(), expected);
    }

    // Pins the sets derived from the format table, so adding or removing a format means changing
    // these counts too.
    void derivedSets()
    {
        QCOMPARE(FileFormats::formats().size(), 20);
        // One fewer than the formats, and the next check makes sure the gap is not filled by an
        // empty entry.
        QCOMPARE(FileFormats::uploadMimeTypes().size(), 19);
        QVERIFY(!FileFormats::uploadMimeTypes().contains(QString()));
        // Compared as a set, so the order of the native types does not matter, unlike that of the
        // picker extensions below.
        QCOMPARE(FileFormats::nativeMimeTypes(),
                 (QSet<QString>{"application/pdf", "image/jpeg", "image/png"}));
        const QStringList picker = FileFormats::pickerExtensions();
        // The second spellings jpeg, tif, markdown and heif, looked up in the rows above, bring
        // the 20 formats to 24 extensions.
        QCOMPARE(picker.size(), 24);
        QCOMPARE(picker.mid(0, 4), (QStringList{"pdf", "jpg", "jpeg", "png"}));
        QCOMPARE(picker.last(), QStringLiteral("heif"));
        // Searching by a second spelling gives back the main one, not the text that was searched
        // for.
        QCOMPARE(FileFormats::byExtension("tif")->extension(), QStringLiteral("tiff"));
    }

    // The extension is what follows the last dot, in lower case; the stem is what precedes it,
    // with its case kept. A name whose only dot comes first keeps the whole name as its stem, so
    // .profile does not end up with an empty one.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "Brief.PDF"
                               << "pdf"
                               << "Brief";
        QTest::newRow("two dots") << "a.tar.gz"
                                  << "gz"
                                  << "a.tar";
        QTest::newRow("dot file") << ".profile"
                                  << "profile"
                                  << ".profile";
        QTest::newRow("trailing dot") << "archive."
                                      << ""
                                      << "archive";
        QTest::newRow("no dot") << "scan"
                                << ""
                                << "scan";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QCOMPARE(FileFormats::extensionOf(name), extension);
        QCOMPARE(FileFormats::stemOf(name), stem);
    }

    // Rows for formats told by their first bytes, and for those that also need the name. Samples
    // with zero bytes inside pass an explicit length, because a QByteArray made from a plain
    // literal stops at the first zero: the RIFF samples would shrink to four bytes.
    void signatures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
        // Without streams the result is 1,536 bytes: the header, the FAT and a directory holding
        // just the root entry. Nothing in it points to Word, Excel or PowerPoint, so the rows
        // using it depend on the extension alone.
        const QByteArray cfb = CfbBuilder().build();
        QTest::newRow("pdf named txt") << pdf << "scan.txt"
                                       << "pdf";
        // The bytes are a plain PDF, yet the macro extension decides, and its case does not
        // matter.
        QTest::newRow("macro extension wins over content") << pdf << "report.XLSM"
                                                           << "error:macro_file";
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0rest") << "a"
                              << "jpg";
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n....") << "a.jpg"
                             << "png";
        // Seven of the eight signature bytes; neither the partial match nor the .png name is
        // enough.
        QTest::newRow("png cut short") << QByteArray("\x89PNG\r\n\x1A") << "a.png"
                                       << "neither";
        QTest::newRow("webp") << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << "a"
                              << "webp";
        QTest::newRow("riff not webp") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << "a"
                                       << "neither";
        QTest::newRow("webp of 11 bytes") << QByteArray("RIFF\0\0\0\0WEB", 11) << "a"
                                          << "neither";
        QTest::newRow("gif89a") << QByteArray("GIF89a....") << "a"
                                << "gif";
        QTest::newRow("gif87a") << QByteArray("GIF87a....") << "a"
                                << "gif";
        QTest::newRow("gif8 other") << QByteArray("GIF88a....") << "a"
                                    << "neither";
        QTest::newRow("tiff little") << QByteArray("II*\0....", 8) << "a"
                                     << "tiff";
        QTest::newRow("tiff big") << QByteArray("MM\0*....", 8) << "a"
                                  << "tiff";
        QTest::newRow("heif major brand") << heif("heic", {"mif1"}) << "a"
                                          << "heic";
        // The brand heix counts although it is not the major brand and stands behind avif, so the
        // search has to go through the whole list. The next row shows that mif1 by itself proves
        // nothing.
        QTest::newRow("heif compatible brand only") << heif("mif1", {"avif", "heix"}) << "a"
                                                    << "heic";
        QTest::newRow("avif is not heif") << heif("mif1", {"mif1", "avif"}) << "a"
                                          << "neither";
        // A declared size of 20 ends the box after avif. The heic brand that follows is present in
        // the data but lies outside the box and must not count.
        QTest::newRow("brand beyond box size") << heif("mif1", {"avif", "heic"}, 20) << "a"
                                               << "neither";
        // The box claims 4,096 bytes while the data has 48, so even a fitting major brand is
        // refused.
        QTest::newRow("box larger than data") << heif("heic", {}, 4096) << "a"
                                              << "neither";
        // The fixed fields alone need 16 bytes, so 15 cannot be a valid box.
        QTest::newRow("box size below 16") << heif("heic", {}, 15) << "a"
                                           << "neither";
        // The box may fill the data to its last byte, no further.
        QTest::newRow("box filling the data") << heif("mif1", {"heic"}).first(20) << "a"
                                              << "heic";
        // The box says 20 bytes and 19 remain. The major brand heic is intact, so it is the length
        // check that has to turn this down.
        QTest::newRow("box one byte past the data") << heif("heic", {"mif1"}).first(19) << "a"
                                                    << "neither";
        QTest::newRow("compound doc upper case") << cfb << "old.DOC"
                                                 << "doc";
        QTest::newRow("compound xls") << cfb << "t.xls"
                                      << "xls";
        QTest::newRow("compound ppt") << cfb << "s.ppt"
                                      << "ppt";
        // A compound file with an extension outside doc, xls and ppt gets no format.
        QTest::newRow("compound dot") << cfb << "old.dot"
                                      << "neither";
        // Up to 16 leading bytes of spaces and line breaks are skipped before the RTF mark. The
        // row with 17 spaces fails despite its .rtf name, and a tab is not skipped at all.
        QTest::newRow("rtf after 16 spaces") << QByteArray(16, ' ') + "{\\rtf1}"
                                             << "a.rtf"
                                             << "rtf";
        QTest::newRow("rtf after mixed line breaks") << QByteArray("\r\n \n") + "{\\rtf1}"
                                                     << "a"
                                                     << "rtf";
        QTest::newRow("rtf after 17 spaces") << QByteArray(17, ' ') + "{\\rtf1}"
                                             << "a.rtf"
                                             << "neither";
        QTest::newRow("rtf after tab") << QByteArray("\t{\\rtf1}") << "a.rtf"
                                       << "neither";
        // Plain text has no signature, so the extension chooses among txt, csv and md; text under
        // another extension stays unrecognised.
        QTest::newRow("text named log") << QByteArray("Hallo\n") << "notes.log"
                                        << "neither";
        QTest::newRow("text named TXT") << QByteArray("Hallo\n") << "notes.TXT"
                                        << "txt";
        QTest::newRow("csv") << QByteArray("a;b\n1;2\n") << "t.csv"
                             << "csv";
        QTest::newRow("markdown") << QByteArray("# Titel\n") << "r.markdown"
                                  << "md";
        // The zero byte marks the content as binary, and the .txt name does not override that.
        QTest::newRow("binary named txt") << QByteArray("ab\0cd", 5) << "a.txt"
                                          << "neither";
        QTest::newRow("empty") << QByteArray() << "a.txt"
                               << "neither";
    }
    void signatures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(outcome(FileRecognition::recognize(bytes, name)), expected);
    }

    // Covers the limits of the text check: how far it looks, how many control bytes it tolerates
    // and which bytes it does not count as controls.
    void text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        // 8,193 bytes are one more than the 8,192 examined. A zero at index 8192 is the first byte
        // out of sight, while one at index 8191 is the last byte seen.
        QByteArray longZeroLast(8193, 'a');
        longZeroLast[8192] = '\0';
        QByteArray longZeroInside(8193, 'a');
        longZeroInside[8191] = '\0';
        QByteArray oneControl(100, 'a');
        oneControl[50] = '\x01';
        // Copies the array that already has a control byte at index 50 and adds a second, which
        // makes two in 100. One in 100 still passes and two do not, so the limit lies between one
        // and two per cent.
        QByteArray twoControls = oneControl;
        twoControls[60] = '\x1F';
        QByteArray escapes(100, '\x1B');
        QTest::newRow("zero after the examined part") << longZeroLast << true;
        QTest::newRow("zero inside the examined part") << longZeroInside << false;
        QTest::newRow("one control in 100") << oneControl << true;
        QTest::newRow("two controls in 100") << twoControls << false;
        QTest::newRow("escape and layout bytes are not controls") << escapes + "\t\n\v\f\r" << true;
        // UTF-16 text is full of zero bytes, so the byte-order mark has to be honoured before a
        // zero can rule the data out.
        QTest::newRow("utf-16 byte-order mark") << QByteArray("\xFF\xFEH\0i\0", 6) << true;
        QTest::newRow("utf-16 big-endian mark") << QByteArray("\xFE\xFF\0H", 4) << true;
        QTest::newRow("empty") << QByteArray() << false;
        // The final e is written as \x65 because a hex escape takes in all hex digits that follow,
        // and a plain e would be read as part of \xDF.
        QTest::newRow("latin-1 umlauts") << QByteArray("Gr\xFC\xDF\x65") << true;
    }
    void text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QCOMPARE(FileRecognition::looksLikeText(bytes), text);
    }

    // Rows for ZIP-based files: the kind follows from the manifest or the mimetype member, macro
    // parts lead to an error, and archives with a damaged structure give neither.
    void zipPackages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QByteArray docx = ooxml(docxType, "word/document.xml");
        QTest::newRow("docx") << docx << "a.docx"
                              << "docx";
        QTest::newRow("docx under a macro name") << docx << "a.docm"
                                                 << "error:macro_file";
        QTest::newRow("xlsx named zip")
            << ooxml("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                     "xl/workbook.xml")
            << "a.zip"
            << "xlsx";
        QTest::newRow("pptx")
            << ooxml("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
                     "ppt/presentation.xml")
            << "a.pptx"
            << "pptx";
        // The macro-enabled type in the manifest is enough for the error, with no macro part in
        // the package and a harmless extension.
        QTest::newRow("macro-enabled content type named xlsx")
            << ooxml("application/vnd.ms-excel.sheet.macroEnabled.main+xml", "xl/workbook.xml")
            << "report.xlsx"
            << "error:macro_file";
        // The manifest declares a Word document, but word/document.xml is not there, so the
        // declared type alone does not make it a docx.
        QTest::newRow("package without a main part") << ooxml(docxType, "other.xml") << "a.docx"
                                                     << "neither";
        // The reverse case: manifest and extension are those of an ordinary docx, and the member
        // name vbaProject.bin alone brings the error.
        QTest::newRow("vba part") << ZipBuilder()
                                         .add("[Content_Types].xml", contentTypes(docxType))
                                         .add("word/document.xml", "<x/>")
                                         .add("word/vbaProject.bin", "x")
                                         .build()
                                  << "a.docx"
                                  << "error:macro_file";
        // The macro part is matched without regard to case or folder, and without a manifest to
        // say what the package is.
        QTest::newRow("vba part upper case, no manifest")
            << ZipBuilder().add("x/VBAPROJECT.BIN", "x").build() << "a.zip"
            << "error:macro_file";
        QTest::newRow("vba data") << ZipBuilder().add("word/vbaData.xml", "x").build() << "a"
                                  << "error:macro_file";
        QTest::newRow("odt") << odf("application/vnd.oasis.opendocument.text") << "a"
                             << "odt";
        // White space around the MIME type is ignored.
        QTest::newRow("ods with padded mimetype")
            << odf(" application/vnd.oasis.opendocument.spreadsheet\n") << "a"
            << "ods";
        QTest::newRow("odp") << odf("application/vnd.oasis.opendocument.presentation") << "a.odp"
                             << "odp";
        QTest::newRow("odf graphics") << odf("application/vnd.oasis.opendocument.graphics") << "a.odg"
                                      << "neither";
        QTest::newRow("odf basic library")
            << odf("application/vnd.oasis.opendocument.text", {"Basic/Standard/Module1.xml"}) << "a.odt"
            << "error:macro_file";
        QTest::newRow("odf scripts") << odf("application/vnd.oasis.opendocument.text",
                                            {"Scripts/python/x.py"})
                                     << "a.odt"
                                     << "error:macro_file";
        // OpenDocument macro folders are matched with their exact case, unlike the VBA part names
        // above.
        QTest::newRow("odf lower-case basic is no macro part")
            << odf("application/vnd.oasis.opendocument.text", {"basic/x.xml"}) << "a.odt"
            << "odt";
        QTest::newRow("odf mimetype compressed")
            << ZipBuilder().add("mimetype", "application/vnd.oasis.opendocument.text", true).build()
            << "a.odt"
            << "neither";
        // The name is as long as mimetype and differs in its last letter, so it has to be compared
        // in full.
        QTest::newRow("odf first member not mimetype")
            << ZipBuilder().add("mimetypx", "application/vnd.oasis.opendocument.text").build() << "a.odt"
            << "neither";
        QTest::newRow("odf mimetype of 129 bytes") << odf(QByteArray(129, ' ')) << "a.odt"
                                                   << "neither";
        // Two members share the name of the main part, and readers could disagree on which one
        // counts, so the package gets no format.
        QTest::newRow("duplicate names") << ZipBuilder()
                                                .add("[Content_Types].xml", contentTypes(docxType))
                                                .add("word/document.xml", "a")
                                                .add("word/document.xml", "b")
                                                .build()
                                         << "a.docx"
                                         << "neither";
        QTest::newRow("duplicate names hide nothing from the macro check")
            << ZipBuilder().add("a", "a").add("a", "b").add("vbaProject.bin", "x").build() << "a.docx"
            << "neither";
        QTest::newRow("cut in the directory") << docx.left(docx.size() - 30) << "a.docx"
                                              << "neither";
        QTest::newRow("local header only") << QByteArray("PK\x03\x04", 4) << "a.docx"
                                           << "neither";
        QByteArray shifted = docx;
        shifted[shifted.size() - 6] = char(0x10); // directory offset moved past the end record
        QTest::newRow("directory beyond its end record") << shifted << "a.docx"
                                                         << "neither";
        // A ZIP end record may be followed by a comment whose length is a 16-bit number, so the
        // search back from the end has to cover 65,535 bytes. With one more byte the record is out
        // of reach.
        QTest::newRow("end record within reach") << docx + QByteArray(65535, '\0') << "a.docx"
                                                 << "docx";
        QTest::newRow("end record out of reach") << docx + QByteArray(65536, '\0') << "a.docx"
                                                 << "neither";
    }
    void zipPackages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(outcome(FileRecognition::recognize(bytes, name)), expected);
    }

    // An encrypted Office document is a compound file with the streams EncryptionInfo and
    // EncryptedPackage. Both samples are under 4,096 bytes and so go to the mini stream: 200 bytes
    // are padded to 256, which puts the second stream at mini sector 4.
    void encryptedCompoundFile()
    {
        CfbBuilder cfb;
        cfb.streams = {{"EncryptionInfo", QByteArray(200, 'i')}, {"EncryptedPackage", QByteArray(300, 'p')}};
        QCOMPARE(outcome(FileRecognition::recognize(cfb.build(), "a.docx")),
                 QStringLiteral("error:protected_office"));
        // With EncryptionInfo alone the file is no longer taken as encrypted, and the .doc name
        // decides again. The builder can be used twice because build starts from fresh sectors on
        // each call.
        cfb.streams.removeLast();
        QCOMPARE(outcome(FileRecognition::recognize(cfb.build(), "a.doc")), QStringLiteral("doc"));
    }

    // Files written by LibreOffice and an encrypted package, under their own names.
    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("odt") << "letter.odt"
                             << "odt";
        QTest::newRow("docx") << "letter.docx"
                              << "docx";
        QTest::newRow("doc") << "letter.doc"
                             << "doc";
        QTest::newRow("rtf") << "letter.rtf"
                             << "rtf";
        QTest::newRow("ods") << "table.ods"
                             << "ods";
        QTest::newRow("xlsx") << "table.xlsx"
                              << "xlsx";
        QTest::newRow("xls") << "table.xls"
                             << "xls";
        QTest::newRow("odp") << "slides.odp"
                             << "odp";
        QTest::newRow("pptx") << "slides.pptx"
                              << "pptx";
        QTest::newRow("ppt") << "slides.ppt"
                             << "ppt";
        QTest::newRow("docm") << "letter.docm"
                              << "error:macro_file";
        QTest::newRow("xlsm") << "table.xlsm"
                              << "error:macro_file";
        QTest::newRow("encrypted docx") << "letter-encrypted.docx"
                                        << "error:protected_office";
    }
    // The file column serves both as the path of the fixture and as the name given to the
    // recogniser, so renaming a fixture can change the expected result.
    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const QByteArray bytes = fileBytes("capture/office/" + file);
        QCOMPARE(outcome(FileRecognition::recognize(bytes, file)), expected);
    }

    // The .xlsm row above could be refused for its extension alone; under .xlsx the content has to
    // give the macro away. The second check takes away a helpful name altogether: a PDF called
    // letter, with no extension, is still found.
    void macroManifestUnderHarmlessName()
    {
        // The same macro-enabled workbook is still refused when renamed to .xlsx.
        const QByteArray bytes = fileBytes("capture/office/table.xlsm");
        QCOMPARE(outcome(FileRecognition::recognize(bytes, "table.xlsx")),
                 QStringLiteral("error:macro_file"));
        QCOMPARE(outcome(
                     FileRecognition::recognize(fileBytes("capture/pdf/libreoffice-letter.pdf"), "letter")),
                 QStringLiteral("pdf"));
    }
};

// Generates a main function with a QCoreApplication, so the tests need no display. The moc include
// has to stay below the class, because Q_OBJECT is used in a source file and the generated code
// needs the full class definition.
QTEST_GUILESS_MAIN(TestCaptureFileFormats)
#include "tst_capture_file_formats.moc"
