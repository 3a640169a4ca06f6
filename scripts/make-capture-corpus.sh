#!/usr/bin/env bash
# Makes the committed corpus of real files for the file-inspection tests in tests/data/capture/:
# Office files from LibreOffice, an encrypted Office Open XML container from msoffcrypto-tool and a
# matrix of PDFs from qpdf, together with qpdf's own answers (password needed, number of pages).
# Run once by hand; CI uses the committed outputs and needs none of these tools.
# Needs: qpdf, LibreOffice (writer, calc, impress), msoffcrypto-tool, python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/data/capture"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/office" "$out/pdf"
for tool in qpdf soffice python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

# --- Office files -------------------------------------------------------------------------------
cat >"$work/letter.fodt" <<'FODT'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:h>Mahnung</text:h><text:p>Bitte zahlen Sie den Betrag bis zum 15. Januar.</text:p>
 </office:text></office:body>
</office:document>
FODT
printf 'Datum;Betrag\n2026-01-15;120,50\n2026-02-15;80,00\n' >"$work/table.csv"
cat >"$work/slides.fodp" <<'FODP'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
  <draw:page draw:name="p1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="2cm">
   <draw:text-box><text:p>Termin am 3. März</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
FODP
lo() { soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to "$1" --outdir "$work/lo" "$2" >/dev/null 2>&1; }
mkdir -p "$work/lo"
lo "odt:writer8" "$work/letter.fodt"
lo "docx:MS Word 2007 XML" "$work/lo/letter.odt"
lo "doc:MS Word 97" "$work/lo/letter.odt"
lo "rtf:Rich Text Format" "$work/lo/letter.odt"
lo "pdf:writer_pdf_Export" "$work/lo/letter.odt"
lo "docm:MS Word 2007 XML VBA" "$work/lo/letter.odt"
lo "ods:calc8" "$work/table.csv"
lo "xlsx:Calc MS Excel 2007 XML" "$work/lo/table.ods"
lo "xls:MS Excel 97" "$work/lo/table.ods"
lo "xlsm:Calc MS Excel 2007 VBA XML" "$work/lo/table.ods"
lo "odp:impress8" "$work/slides.fodp"
lo "pptx:Impress MS PowerPoint 2007 XML" "$work/lo/slides.odp"
lo "ppt:MS PowerPoint 97" "$work/lo/slides.odp"
for f in letter.odt letter.docx letter.doc letter.rtf letter.docm table.ods table.xlsx table.xls table.xlsm \
         slides.odp slides.pptx slides.ppt; do
  cp "$work/lo/$f" "$out/office/$f"
done
cp "$work/lo/letter.pdf" "$out/pdf/libreoffice-letter.pdf"
# A password-protected Office Open XML file is a compound file with the streams "EncryptionInfo"
# and "EncryptedPackage" at its root. msoffcrypto-tool encrypts only from version 5.1 on; with an
# older one the container is written here (the streams' contents are not read by the check).
if msoffcrypto-tool --help 2>&1 | grep -q -- ' -e'; then
  msoffcrypto-tool -e -p geheim "$out/office/letter.docx" "$out/office/letter-encrypted.docx"
else
  python3 - "$out/office/letter-encrypted.docx" <<'PY'
import struct, sys, os
SECTOR = 512
END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
info = struct.pack("<HHI", 4, 4, 0x40) + b'<?xml version="1.0"?><encryption/>'
info += bytes(4096 - len(info))
package = struct.pack("<Q", 4539) + bytes(range(256)) * 17
package += bytes((-len(package)) % SECTOR)
streams = [("EncryptionInfo", info), ("EncryptedPackage", package)]
# Sector 0 FAT, sector 1 directory, then the streams.
fat = [FATSECT, END]
starts = []
for _, data in streams:
    n = (len(data) + SECTOR - 1) // SECTOR
    first = len(fat)
    starts.append(first)
    fat += [first + i + 1 for i in range(n - 1)] + [END]
fat += [FREE] * (SECTOR // 4 - len(fat))
def entry(name, kind, left, right, child, start, size):
    raw = name.encode("utf-16-le") + b"\0\0"
    return (raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw), kind, 1)
            + struct.pack("<III", left, right, child) + bytes(16 + 4 + 16)
            + struct.pack("<IQ", start, size))
directory = entry("Root Entry", 5, FREE, FREE, 1, END, 0)
directory += entry("EncryptionInfo", 2, FREE, 2, FREE, starts[0], len(info))
directory += entry("EncryptedPackage", 2, FREE, FREE, FREE, starts[1], 4539 + 8)
directory += bytes(SECTOR - len(directory))
header = bytes.fromhex("D0CF11E0A1B11AE1") + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
header += bytes(6) + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
assert len(header) == SECTOR
out = header + struct.pack("<%dI" % len(fat), *fat) + directory + info + package
open(sys.argv[1], "wb").write(out)
PY
fi

# --- PDF matrix ---------------------------------------------------------------------------------
# One small page without fonts, written here and rewritten by qpdf for every case.
python3 - "$work/page.pdf" <<'PY'
import sys
content = b"0 0 1 rg 72 72 200 100 re f\n"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
pages() { # pages N OUT: N copies of the page
  local n=$1 list=()
  for _ in $(seq "$n"); do list+=("$work/page.pdf"); done
  qpdf --empty --object-streams=disable --pages "${list[@]}" -- "$2"
}
p="$out/pdf"
pages 1 "$p/plain-1.pdf"
pages 15 "$p/plain-15.pdf"
pages 16 "$p/plain-16.pdf"
qpdf --object-streams=generate "$p/plain-15.pdf" "$p/objstm-15.pdf"
qpdf --linearize --object-streams=disable "$p/plain-16.pdf" "$p/linearized-16.pdf"
enc() { # enc NAME USERPW BITS EXTRA...
  local name=$1 user=$2 bits=$3; shift 3
  qpdf --static-id --allow-weak-crypto --object-streams=disable --encrypt "$user" owner "$bits" "$@" -- "$p/plain-1.pdf" "$p/$name.pdf"
}
enc r2-user u 40
enc r2-owner "" 40
enc r3-user u 128 --use-aes=n
enc r3-owner "" 128 --use-aes=n
enc r4-user u 128 --use-aes=y
enc r4-owner "" 128 --use-aes=y
enc r4-meta-user u 128 --use-aes=y --cleartext-metadata
enc r4-meta-owner "" 128 --use-aes=y --cleartext-metadata
enc r5-user u 256 --force-R5
enc r5-owner "" 256 --force-R5
enc r6-user u 256
enc r6-owner "" 256
qpdf --static-id --object-streams=generate --encrypt u owner 256 -- "$p/plain-15.pdf" "$p/r6-user-objstm.pdf"
# Incremental update: a second revision appended to plain-15.pdf adds a page and a new page tree.
python3 - "$p/plain-15.pdf" "$p/incremental-16.pdf" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
text = data.decode("latin-1")
root = int(re.findall(r"/Root (\d+) 0 R", text)[-1])
def body(num):
    m = list(re.finditer(r"(?<![0-9])%d 0 obj\s*(.*?)\s*endobj" % num, text, re.S))[-1]
    return m.group(1)
pages = int(re.search(r"/Pages (\d+) 0 R", body(root)).group(1))
tree = body(pages)
kids = re.search(r"/Kids\s*\[([^\]]*)\]", tree).group(1).split()
first = int(kids[0])
size = int(re.findall(r"/Size (\d+)", text)[-1])
prev = int(re.findall(r"startxref\s+(\d+)", text)[-1])
page = body(first)
out = bytearray(data)
if not out.endswith(b"\n"):
    out += b"\n"
offsets = {}
offsets[size] = len(out)
out += ("%d 0 obj\n%s\nendobj\n" % (size, page)).encode("latin-1")
offsets[pages] = len(out)
new_kids = " ".join(kids) + " %d 0 R" % size
out += ("%d 0 obj\n<< /Type /Pages /Kids [ %s ] /Count %d >>\nendobj\n" % (pages, new_kids, len(kids) // 3 + 1)).encode()
xref = len(out)
out += b"xref\n"
for num in sorted(offsets):
    out += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
out += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size + 1, root, prev, xref)
open(sys.argv[2], "wb").write(out)
PY

# qpdf's own answers: whether a password is needed, and the number of pages.
answers="$p/qpdf-answers.tsv"
printf '# file\tneeds_password\tpages\n' >"$answers"
for f in "$p"/*.pdf; do
  name="$(basename "$f")"
  set +e
  qpdf --requires-password "$f"; rc=$?
  set -e
  case $rc in 0) needs=yes ;; 2|3) needs=no ;; *) echo "qpdf cannot read $name" >&2; exit 1 ;; esac
  if [ "$needs" = yes ]; then n="$(qpdf --password=u --show-npages "$f")"; else n="$(qpdf --show-npages "$f")"; fi
  printf '%s\t%s\t%s\n' "$name" "$needs" "$n" >>"$answers"
done
echo "corpus written to $out"
