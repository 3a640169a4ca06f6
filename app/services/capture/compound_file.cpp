// Just enough of the compound file (legacy Office container) to find an encrypted Word document or
// an encrypted Office Open XML package. Every sector number is checked against the sectors that
// are really present and every chain is followed at most once around.
#include "services/capture/office_checks.h"

#include <QSet>

#include <vector>

namespace {

constexpr uint32_t endOfChain = 0xFFFFFFFE;
constexpr uint32_t noEntry = 0xFFFFFFFF;
// The slots start at offset 76 and run to the end of the 512-byte header: 76 + 109 * 4 = 512.
constexpr int headerFatSlots = 109;
constexpr int64_t entrySize = 128;
constexpr int64_t miniSectorSize = 64;

// The steps run in a fixed order because each uses what the one before stored: encrypted() sets
// sectorSize and sectorsPresent, readFatIds() fills fatIds so that next() can follow chains,
// readDirectoryChain() fills directory so that entryOffset() can place an entry, and walkRoot()
// searches the entries. The two lists are appended to and never cleared, so an instance serves one
// call of encrypted().
class CompoundFile
{
public:
    explicit CompoundFile(ByteView data) : data(data) {}

    bool encrypted()
    {
        if (data.size() < 512)
            return false;
        const auto bom = data.u16le(28);
        const auto shift = data.u16le(30);
        // Shift 9 means 512-byte sectors and shift 12 means 4096-byte ones; with other values
        // refused, the shift and the divisions by sectorSize below stay well defined.
        if (!bom || *bom != 0xFFFE || !shift || (*shift != 9 && *shift != 12))
            return false;
        sectorSize = int64_t(1) << *shift;
        // The header takes the place of one sector, hence the minus one, and a partial sector at
        // the end is not counted: 5300 bytes in 512-byte sectors give 10 - 1 = 9, numbered 0 to 8.
        // A file shorter than one 4096-byte sector gives -1, which the test of fatCount refuses.
        sectorsPresent = data.size() / sectorSize - 1;
        const auto fatCount = data.u32le(44);
        if (!fatCount || *fatCount < 1 || int64_t(*fatCount) > sectorsPresent)
            return false;
        if (!readFatIds(*fatCount) || !readDirectoryChain())
            return false;
        return walkRoot();
    }

private:
    bool valid(uint32_t sector) const { return int64_t(sector) < sectorsPresent; }
    int64_t sectorOffset(uint32_t sector) const { return (int64_t(sector) + 1) * sectorSize; }
    int64_t entriesPerSector() const { return sectorSize / 4; }

    // Collects the sectors that hold the FAT, first from the header's slots, then from the chain
    // of sectors that starts at header offset 68. Their order matters, because next() uses the
    // position in fatIds as an index. Ending with fewer ids than the header announces is a
    // failure.
    bool readFatIds(uint32_t count)
    {
        auto collect = [&](int64_t offset) {
            const auto id = data.u32le(offset);
            if (id && valid(*id))
                fatIds.push_back(*id);
            return fatIds.size() >= count;
        };
        bool full = false;
        for (int i = 0; i < headerFatSlots && !full; ++i)
            full = collect(76 + int64_t(i) * 4);
        auto difat = data.u32le(68);
        QSet<uint32_t> visited;
        while (!full && difat && valid(*difat)) {
            if (visited.contains(*difat))
                break;
            visited.insert(*difat);
            const int64_t base = sectorOffset(*difat);
            // The last slot links to the next sector of this chain, so a 512-byte sector lists 127
            // ids and has its link at byte 508.
            const int64_t slotCount = entriesPerSector() - 1;
            for (int64_t i = 0; i < slotCount && !full; ++i)
                full = collect(base + i * 4);
            difat = data.u32le(base + slotCount * 4);
        }
        return fatIds.size() == count;
    }

    // The FAT entry of a sector: the next sector of its chain, or none when the FAT does not reach.
    std::optional<uint32_t> next(uint32_t sector) const
    {
        // With 512-byte sectors one FAT sector describes 128 sectors, so the entry of sector 300
        // is number 44 in fatIds[2].
        const int64_t index = int64_t(sector) / entriesPerSector();
        if (index >= int64_t(fatIds.size()))
            return std::nullopt;
        return data.u32le(sectorOffset(fatIds[size_t(index)]) + (int64_t(sector) % entriesPerSector()) * 4);
    }

    bool readDirectoryChain()
    {
        auto sector = data.u32le(48);
        if (!sector)
            return false;
        QSet<uint32_t> visited;
        while (valid(*sector)) {
            // After a loop, sector holds a number already visited, which is not endOfChain, so the
            // final test reports failure.
            if (visited.contains(*sector))
                break;
            visited.insert(*sector);
            directory.push_back(*sector);
            sector = next(*sector);
            if (!sector)
                return false;
        }
        return *sector == endOfChain && !directory.empty();
    }

    int64_t entryCount() const { return int64_t(directory.size()) * (sectorSize / entrySize); }

    int64_t entryOffset(uint32_t id) const
    {
        const int64_t perSector = sectorSize / entrySize;
        return sectorOffset(directory[size_t(id / perSector)]) + (id % perSector) * entrySize;
    }

    // Walks the tree that the left and right links form among the root's direct children. An
    // entry's own child link is not read, so streams inside nested storages are not found.
    // Directory entry 0 must be the root, and readDirectoryChain() has made sure that it exists.
    bool walkRoot()
    {
        const int64_t root = entryOffset(0);
        const auto rootType = data.u8(root + 66);
        const auto rootChild = data.u32le(root + 76);
        if (!rootType || *rootType != 5 || !rootChild)
            return false;
        std::vector<uint32_t> stack{*rootChild};
        QSet<uint32_t> seen;
        bool encryptionInfo = false;
        bool encryptedPackage = false;
        while (!stack.empty()) {
            const uint32_t id = stack.back();
            stack.pop_back();
            if (id == noEntry)
                continue;
            // A repeated or out-of-range entry makes the answer false even when one of the two
            // package streams was already found. It also limits the walk to entryCount() entries.
            if (int64_t(id) >= entryCount() || seen.contains(id))
                return false;
            seen.insert(id);
            const int64_t entry = entryOffset(id);
            const auto left = data.u32le(entry + 68);
            const auto right = data.u32le(entry + 72);
            const auto type = data.u8(entry + 66);
            if (!left || !right || !type)
                return false;
            // The links are pushed before the type is tested, because an entry that is not a
            // stream can still lead to siblings that are.
            stack.push_back(*left);
            stack.push_back(*right);
            if (*type != 2)
                continue;
            const auto name = streamName(entry);
            if (!name)
                continue;
            if (*name == u"WordDocument" && wordEncrypted(entry, root))
                return true;
            if (*name == u"EncryptionInfo")
                encryptionInfo = true;
            else if (*name == u"EncryptedPackage")
                encryptedPackage = true;
            if (encryptionInfo && encryptedPackage)
                return true;
        }
        return false;
    }

    std::optional<QString> streamName(int64_t entry) const
    {
        const auto length = data.u16le(entry + 64);
        // The length is in bytes and includes the two-byte terminator, so WordDocument, with 12
        // characters, is stored with length 26.
        if (!length || *length % 2 != 0 || *length < 4 || *length > 64)
            return std::nullopt;
        const int units = *length / 2;
        const auto terminator = data.u16le(entry + int64_t(units - 1) * 2);
        if (!terminator || *terminator != 0)
            return std::nullopt;
        QString name;
        for (int i = 0; i < units - 1; ++i) {
            const auto unit = data.u16le(entry + int64_t(i) * 2);
            if (!unit)
                return std::nullopt;
            name.append(QChar(*unit));
        }
        return name;
    }

    std::optional<int64_t> streamSize(int64_t entry) const
    {
        const auto low = data.u32le(entry + 120);
        const auto high = data.u32le(entry + 124);
        if (!low || !high)
            return std::nullopt;
        // A high half with its top bit set makes the result negative; wordEncrypted() refuses that
        // for the stream by its test of high and for the root by the lower bound on rootSize.
        return (int64_t(*high) << 32) | int64_t(*low);
    }

    bool wordEncrypted(int64_t entry, int64_t root) const
    {
        const auto size = streamSize(entry);
        const auto start = data.u32le(entry + 116);
        const auto high = data.u32le(entry + 124);
        if (!size || !start || !high || *size < 12 || *size > data.size() || *high != 0)
            return false;
        int64_t begin = 0;
        // A stream below 4096 bytes lies in 64-byte pieces inside the root entry's own stream, so
        // its start counts those pieces and the root's chain has to be followed to reach it.
        if (*size < 4096) {
            const auto miniShift = data.u16le(32);
            const auto cutOff = data.u32le(56);
            const auto rootSize = streamSize(root);
            const auto rootStart = data.u32le(root + 116);
            if (!miniShift || *miniShift != 6 || !cutOff || *cutOff != 4096 || !rootSize || !rootStart)
                return false;
            // For example, start 20 gives offset 1280: with 512-byte sectors that is two steps
            // along the root's chain and then 256 bytes into the sector reached, and the root
            // stream must hold at least 1292 bytes.
            const int64_t offset = int64_t(*start) * miniSectorSize;
            if (*rootSize > data.size() || *rootSize < offset + 12)
                return false;
            QSet<uint32_t> seen;
            uint32_t sector = *rootStart;
            for (int64_t step = offset / sectorSize; step > 0; --step) {
                if (!valid(sector) || seen.contains(sector))
                    return false;
                seen.insert(sector);
                const auto following = next(sector);
                if (!following)
                    return false;
                sector = *following;
            }
            // The loop checks only the sectors it steps away from, so the one it lands on is
            // checked here.
            if (!valid(sector) || seen.contains(sector))
                return false;
            // The 12 bytes needed fit in one 64-byte piece, and 64 divides both sector sizes, so
            // they never cross into another sector.
            begin = offset % sectorSize + sectorOffset(sector);
        } else {
            if (!valid(*start))
                return false;
            begin = sectorOffset(*start);
        }
        const auto ident = data.u16le(begin);
        // Bit 0x0100 of this word marks an encrypted document in Word's header. The word ends at
        // byte 12, which is why shorter streams were refused.
        const auto flags = data.u16le(begin + 10);
        return ident && flags && *ident == 0xA5EC && (*flags & 0x0100);
    }

    ByteView data;
    int64_t sectorSize = 512;
    int64_t sectorsPresent = 0;
    std::vector<uint32_t> fatIds;
    std::vector<uint32_t> directory;
};

} // namespace

bool isEncryptedOfficeContainer(ByteView data)
{
    return CompoundFile(data).encrypted();
}
