// Cabinet archives. The cabinet's structure (header, folders, file entries, data blocks) is
// read, checked and assembled here; libgcab compresses and decompresses the data blocks of one
// folder at a time, since it writes only single-folder cabinets and trusts the names it reads.
#include "platform/cabinet.h"

#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <libgcab.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// The four bytes every cabinet starts with; HasCabinetSignature compares against them and
// HeaderBytes writes them first.
constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};
// The fixed header: HeaderBytes writes exactly these 36 bytes before any reserve fields, and
// ReadLayout refuses anything shorter.
constexpr size_t kHeaderBytes = 36;
// A folder entry: a 4-byte offset of its first data block, a 2-byte block count and a 2-byte
// compression type; folder reserve bytes follow each entry when the header declares them.
constexpr size_t kFolderBytes = 8;
// A file entry: size, offset, folder, date, time and attributes, 16 bytes in all, followed by the
// NUL-terminated name.
constexpr size_t kFileFixedBytes = 16;
// A data block header: a 4-byte checksum, then 2-byte packed and unpacked sizes; the block reserve
// bytes and the packed data follow it.
constexpr size_t kBlockFixedBytes = 8;
// Bounds both the NUL search for a stored name in ReadFiles and the length IsBareFileName accepts.
constexpr size_t kMaxNameBytes = 255;
// No data block may declare more uncompressed bytes than this; ReadFolders rejects any that does.
constexpr uint32_t kMaxBlockBytes = 32768;

// A cabinet with either of the first two flags belongs to a multi-cabinet set, which ReadLayout
// rejects.
constexpr uint16_t kFlagPreviousCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;
// Read from the unmasked attribute value, so it still decides the name's decoding even when
// kCabinetAttributeMask drops it.
constexpr uint16_t kAttributeNameIsUtf8 = 0x80;
// Folder indexes from this value up mark files continued across cabinets; ReadFiles rejects them
// with their own message.
constexpr uint16_t kFolderIndexContinued = 0xFFFD;

// Only the low four bits of a folder's type field are compared with these two values.
constexpr uint16_t kCompressionNone = 0;
constexpr uint16_t kCompressionMszip = 1;

// ---- little-endian fields -------------------------------------------------------------------

uint16_t Get16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The caller must make sure all four bytes lie inside b. For example, bytes 24 00 00 00 give 36.
uint32_t Get32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Appends the low byte first, as every cabinet field is stored.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first, so Put32(out, 0x12345678) appends 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Overwrites four bytes already present in out; used to patch header fields such as the size and
// the file table offset once they are known.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns false so that callers can write `return Fail(...)` or `ok || Fail(...)`; the text is
// dropped when no error string is given.
bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// ---- the cabinet's layout -------------------------------------------------------------------

struct FolderLayout {
    uint16_t compression = 0;
    // Data blocks of the folder in the cabinet, each walked by ReadFolders to find blocksEnd.
    uint16_t blockCount = 0;
    size_t blocksBegin = 0;  // the folder's data blocks are the bytes [blocksBegin, blocksEnd)
    size_t blocksEnd = 0;
    // The sum of the folder's blocks' unpacked sizes, against which file offsets and sizes are
    // checked and against which decompressed output must match exactly.
    uint64_t uncompressedBytes = 0;
};

struct FileLayout {
    // The file's bytes are [offset, offset + size) of its folder's uncompressed data; ReadFiles
    // checks this range fits the folder.
    uint32_t size = 0;
    uint32_t offset = 0;  // within the folder's uncompressed data
    uint16_t folder = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    // Only the bits of kCabinetAttributeMask are kept here.
    uint16_t attributes = 0;
    std::string name;  // UTF-8
};

struct CabinetLayout {
    // Taken from the header and passed on unchanged in CabinetContents.
    uint16_t setId = 0;
    uint16_t cabinetIndex = 0;
    uint8_t blockReserve = 0;  // bytes reserved in every data block header
    std::vector<FolderLayout> folders;
    std::vector<FileLayout> files;
};

// The name of an entry as UTF-8: UTF-8 when the entry says so, else code page 932. Bytes that
// are not valid in their encoding make the name invalid (empty).
std::string DecodeEntryName(std::string_view raw, bool utf8)
{
    // A UTF-8 name is kept byte for byte only when it is valid UTF-8.
    if (utf8)
        return IsUtf8Text(raw) ? std::string(raw) : std::string();
    // A code page 932 name must survive decoding and encoding again unchanged; any byte that does
    // not round-trip yields an empty name, which IsBareFileName then rejects.
    const std::u16string wide = Cp932ToWide(raw);
    return WideToCp932(wide) == raw ? Utf16ToUtf8(wide) : std::string();
}

// Reads the folder table from `at`; for each folder it also walks the chain of data block headers
// from blocksBegin, which gives blocksEnd and uncompressedBytes for later decompression and range
// checks.
bool ReadFolders(std::span<const uint8_t> b, size_t at, size_t folderReserve, CabinetLayout* layout,
                 std::string* error)
{
    // Folders of a sound cabinet hold disjoint blocks, so the blocks walked stay within its size.
    uint64_t blocksWalked = 0;
    for (FolderLayout& folder : layout->folders) {
        blocksWalked += folder.blockCount;
        if (blocksWalked * (kBlockFixedBytes + layout->blockReserve) > b.size())
            return Fail(error, "the cabinet's folders claim more data blocks than it holds");
        // Each entry takes 8 bytes plus the per-folder reserve, and `at` steps past both.
        if (b.size() - at < kFolderBytes + folderReserve)
            return Fail(error, "the cabinet ends inside its folder table");
        // An absolute offset into the cabinet, already cut to its declared size, so every later
        // check is against the declared size.
        folder.blocksBegin = Get32(b, at);
        folder.blockCount = Get16(b, at + 4);
        // Higher bits of the type field are dropped; only none and MSZIP pass the next check.
        folder.compression = Get16(b, at + 6) & 0x000F;
        at += kFolderBytes + folderReserve;
        if (folder.compression != kCompressionNone && folder.compression != kCompressionMszip)
            return Fail(error, "the cabinet uses a compression other than MSZIP");
        size_t block = folder.blocksBegin;
        for (unsigned i = 0; i < folder.blockCount; ++i) {
            // Testing `block > b.size()` first keeps the subtraction from wrapping when a folder's
            // offset points past the end.
            if (block > b.size() || b.size() - block < kBlockFixedBytes + layout->blockReserve)
                return Fail(error, "the cabinet ends inside a data block header");
            // The sizes sit after the 4-byte checksum; the header's reserve bytes come before the
            // packed data.
            const uint16_t packed = Get16(b, block + 4);
            const uint16_t unpacked = Get16(b, block + 6);
            block += kBlockFixedBytes + layout->blockReserve;
            if (b.size() - block < packed)
                return Fail(error, "the cabinet ends inside a data block");
            // An unpacked size of 0 or above 32768 is impossible, and so is a stored block whose
            // sizes differ: a stored block packed 100 and unpacked 120 fails.
            if (unpacked == 0 || unpacked > kMaxBlockBytes ||
                (folder.compression == kCompressionNone && packed != unpacked))
                return Fail(error, "a data block of the cabinet has an impossible size");
            block += packed;
            folder.uncompressedBytes += unpacked;
        }
        // The byte after the last block's data; [blocksBegin, blocksEnd) is what
        // SingleFolderCabinet and CompressFolder copy.
        folder.blocksEnd = block;
    }
    return true;
}

// Walks the file table from filesAt, reading each fixed part and its name, then checks the name,
// the folder index, the range within the folder and the running total against maxBytes.
bool ReadFiles(std::span<const uint8_t> b, size_t at, CabinetLayout* layout, uint64_t maxBytes, std::string* error)
{
    uint64_t total = 0;
    for (FileLayout& file : layout->files) {
        // filesAt comes straight from the header and may lie anywhere, so `at > b.size()` is
        // tested before the subtraction.
        if (at > b.size() || b.size() - at < kFileFixedBytes)
            return Fail(error, "the cabinet ends inside its file table");
        file.size = Get32(b, at);
        file.offset = Get32(b, at + 4);
        file.folder = Get16(b, at + 8);
        file.dosDate = Get16(b, at + 10);
        file.dosTime = Get16(b, at + 12);
        const uint16_t attributes = Get16(b, at + 14);
        file.attributes = attributes & kCabinetAttributeMask;
        at += kFileFixedBytes;
        // The search covers at most 256 bytes, so a 255-byte name with its terminator is found and
        // a 256-byte one fails; `at` cannot pass b.size() here after the check above.
        const size_t limit = std::min(b.size(), at + kMaxNameBytes + 1);
        const auto* nul = static_cast<const uint8_t*>(std::memchr(b.data() + at, 0, limit - at));
        if (!nul)
            return Fail(error, "a file name in the cabinet is unterminated or too long");
        // The terminator is left out of raw and skipped when `at` advances.
        const std::string_view raw(reinterpret_cast<const char*>(b.data() + at), nul - (b.data() + at));
        at += raw.size() + 1;
        file.name = DecodeEntryName(raw, attributes & kAttributeNameIsUtf8);
        // Names that failed decoding are empty and fail here, as do names with separators or
        // reserved characters.
        if (!IsBareFileName(file.name))
            return Fail(error, "the cabinet holds an entry that is not a bare file name");
        if (file.folder >= kFolderIndexContinued)
            return Fail(error, "the cabinet continues a file from another cabinet");
        if (file.folder >= layout->folders.size())
            return Fail(error, "a file of the cabinet names a folder it does not have");
        const FolderLayout& folder = layout->folders[file.folder];
        // Summed in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to 0x10 in 32
        // bits and pass.
        if (uint64_t(file.offset) + file.size > folder.uncompressedBytes)
            return Fail(error, "a file of the cabinet reaches beyond its folder's data");
        // The declared file sizes together must stay within maxBytes.
        total += file.size;
        if (total > maxBytes)
            return Fail(error, "the cabinet's files are too large");
    }
    return true;
}

// The folder data that holds files must fit the bounds too: its blocks are what gets
// decompressed, whatever the file table claims.
bool UsedFolderDataWithin(const CabinetLayout& layout, uint64_t maxBytes, std::string* error)
{
    // Only folders that some file names are ever decompressed, so only their data counts.
    std::vector<bool> used(layout.folders.size(), false);
    for (const FileLayout& file : layout.files)
        used[file.folder] = true;
    uint64_t total = 0;
    for (size_t f = 0; f < layout.folders.size(); ++f)
        total += used[f] ? layout.folders[f].uncompressedBytes : 0;
    // Two folders of 300 and 400 unpacked bytes with files only in the first count 300.
    return total <= maxBytes || Fail(error, "the cabinet's data is too large");
}

// Reads and checks the header, folders, data block headers and file entries, within limits.
bool ReadLayout(std::span<const uint8_t> b, CabinetLayout* layout, std::string* error,
                const CabinetLimits& limits = {})
{
    // The full fixed header and the signature must both be present before any field is read.
    if (b.size() < kHeaderBytes || !HasCabinetSignature(b))
        return Fail(error, "the file is not a cabinet");
    // The size field at offset 8, the one HeaderBytes leaves to be set when complete; bytes past
    // it are ignored from here on.
    const uint32_t declared = Get32(b, 8);
    if (declared < kHeaderBytes || declared > b.size())
        return Fail(error, "the cabinet is truncated");
    b = b.first(declared);
    // Byte 25 is the second of the two version bytes HeaderBytes writes, and only 1 is accepted
    // there.
    if (b[25] != 1)
        return Fail(error, "the cabinet's format version is not supported");
    // The file table offset at 16, then at 26 to 34 the folder count, file count, flags, set id
    // and cabinet index.
    const uint32_t filesAt = Get32(b, 16);
    const uint16_t folderCount = Get16(b, 26);
    const uint16_t fileCount = Get16(b, 28);
    const uint16_t flags = Get16(b, 30);
    layout->setId = Get16(b, 32);
    layout->cabinetIndex = Get16(b, 34);
    if (flags & (kFlagPreviousCabinet | kFlagNextCabinet))
        return Fail(error, "the cabinet belongs to a set of several cabinets");
    // An empty cabinet is refused, so a cabinet that passes holds at least one folder and one
    // file.
    if (folderCount == 0 || fileCount == 0)
        return Fail(error, "the cabinet holds no files");
    // The file count is bounded before the file table is sized below.
    if (fileCount > limits.maxEntries)
        return Fail(error, "the cabinet holds too many files");
    size_t at = kHeaderBytes;
    size_t folderReserve = 0;
    // The reserve area holds a 2-byte header reserve size, a 1-byte folder reserve and a 1-byte
    // block reserve; with a header reserve of 6 the folder table starts at 36 + 4 + 6 = 46.
    if (flags & kFlagReservePresent) {
        if (b.size() < at + 4)
            return Fail(error, "the cabinet is truncated");
        const size_t headerReserve = Get16(b, at);
        folderReserve = b[at + 2];
        layout->blockReserve = b[at + 3];
        at += 4 + headerReserve;
        if (at > b.size())
            return Fail(error, "the cabinet is truncated");
    }
    // Folders are read before files because ReadFiles checks offsets against each folder's
    // uncompressedBytes, and the final check needs both tables.
    layout->folders.resize(folderCount);
    layout->files.resize(fileCount);
    return ReadFolders(b, at, folderReserve, layout, error) &&
           ReadFiles(b, filesAt, layout, limits.maxBytes, error) && UsedFolderDataWithin(*layout, limits.maxBytes, error);
}

// ---- libgcab for one folder -----------------------------------------------------------------

struct GObjectRelease {
    // Drops the one reference held, so a GPtr releases the object it was made from.
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectRelease>;

// Holds the GError a libgcab or GIO call fills in and clears it at scope end.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() { g_clear_error(&error); }
    std::string Text() const { return error ? error->message : "unknown error"; }
    // The system's reason when the error is a failed file operation of GIO's (a full disk, a
    // folder that takes no file); none for any other, such as damaged data.
    std::error_code FileError() const
    {
        // An empty error_code tests false, so for damaged data callers fall back to their own
        // message.
        if (error == nullptr || error->domain != G_IO_ERROR)
            return {};
        switch (error->code) {
        case G_IO_ERROR_NO_SPACE:
            return std::make_error_code(std::errc::no_space_on_device);
        case G_IO_ERROR_PERMISSION_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        case G_IO_ERROR_READ_ONLY:
            return std::make_error_code(std::errc::read_only_file_system);
        case G_IO_ERROR_FILENAME_TOO_LONG:
            return std::make_error_code(std::errc::filename_too_long);
        case G_IO_ERROR_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        // Any other GIO failure still counts as a write failure, with a general I/O reason.
        default:
            return std::make_error_code(std::errc::io_error);
        }
    }
};

// Fails an extraction for a file it could not write, keeping the system's reason.
bool FailWrite(std::string* error, std::error_code* writeError, const std::error_code& reason, std::string text)
{
    // Only the first reason is kept: a writeError already set is not overwritten by a later
    // failure.
    if (writeError != nullptr && !*writeError)
        *writeError = reason;
    return Fail(error, std::move(text));
}

// The cabinet header fields in front of a folder table; reserve fields are written when
// blockReserve is not 0.
std::vector<uint8_t> HeaderBytes(uint16_t folders, uint16_t files, uint16_t setId, uint8_t blockReserve)
{
    // Builds the 36 header bytes in field order; the size at 8 and the file table offset at 16
    // stay zero until patched with Set32.
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    Put32(out, 0);
    Put32(out, 0);  // cabinet size, set when complete
    Put32(out, 0);
    Put32(out, 0);  // offset of the file table, set when known
    Put32(out, 0);
    // The two version bytes; ReadLayout accepts only 1 in the second.
    out.push_back(3);
    out.push_back(1);
    Put16(out, folders);
    Put16(out, files);
    // Previous and next cabinet flags are never set, so ReadLayout accepts what is written here.
    Put16(out, blockReserve ? kFlagReservePresent : 0);
    Put16(out, setId);
    Put16(out, 0);
    // A header reserve of 0 and a folder reserve of 0, then the block reserve, which ReadLayout
    // reads back from the fourth byte.
    if (blockReserve) {
        Put16(out, 0);
        out.push_back(0);
        out.push_back(blockReserve);
    }
    return out;
}

// The cabinet checksum: little-endian 32-bit words XORed into the seed, the last one to three
// bytes taken high byte first.
uint32_t Checksum(std::span<const uint8_t> bytes, uint32_t seed)
{
    // Bytes 01 02 03 04 05 06 with seed 0 give the word 0x04030201 XOR the tail 0x0506, that is
    // 0x04030707.
    uint32_t sum = seed;
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        sum ^= Get32(bytes, i);
    uint32_t last = 0;
    for (; i < bytes.size(); ++i)
        last = (last << 8) | bytes[i];
    return sum ^ last;
}

// A block stored with checksum 0 is not checksummed; libgcab checks every block, so such
// blocks get their checksum before libgcab reads them.
void FillMissingChecksums(std::span<uint8_t> blocks, unsigned count, uint8_t reserve)
{
    // The span is a copy of [blocksBegin, blocksEnd), already checked by ReadFolders, so each
    // header and its data lie inside it.
    size_t at = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t packed = Get16(blocks, at + 4);
        const size_t dataAt = at + kBlockFixedBytes + reserve;
        if (Get32(blocks, at) == 0) {
            // The data's checksum, from seed 0, seeds the checksum of the four size bytes; the
            // reserve bytes are not covered.
            const uint32_t sum = Checksum(blocks.subspan(at + 4, 4), Checksum(blocks.subspan(dataAt, packed), 0));
            for (int k = 0; k < 4; ++k)
                blocks[at + k] = static_cast<uint8_t>(sum >> (8 * k));
        }
        // The next header starts right after this block's packed data.
        at = dataAt + packed;
    }
}

// A cabinet of one folder alone, with a single entry of the given name spanning all of its
// data: what libgcab is handed to decompress that folder, checksums checked.
std::vector<uint8_t> SingleFolderCabinet(std::span<const uint8_t> b, const CabinetLayout& layout,
                                         const FolderLayout& folder, std::string_view name)
{
    // One folder, one file, set id 0 and the source's block reserve, so the copied blocks keep
    // their layout.
    std::vector<uint8_t> single = HeaderBytes(1, 1, 0, layout.blockReserve);
    const size_t folderAt = single.size();
    // The folder entry, one file entry with its name and NUL, then the blocks: with name "f" and
    // no reserve the blocks start at 36 + 8 + 16 + 2 = 62.
    const size_t dataAt = folderAt + kFolderBytes + kFileFixedBytes + name.size() + 1;
    Set32(single, 16, static_cast<uint32_t>(folderAt + kFolderBytes));
    Put32(single, static_cast<uint32_t>(dataAt));
    Put16(single, folder.blockCount);
    Put16(single, folder.compression);
    // The single file spans the whole folder: size uncompressedBytes, then offset 0, folder 0 and
    // zero date, time and attributes.
    Put32(single, static_cast<uint32_t>(folder.uncompressedBytes));
    Put32(single, 0);
    Put16(single, 0);
    Put16(single, 0);
    Put16(single, 0);
    Put16(single, 0);
    single.insert(single.end(), name.begin(), name.end());
    single.push_back(0);
    const size_t blocksAt = single.size();
    single.insert(single.end(), b.begin() + folder.blocksBegin, b.begin() + folder.blocksEnd);
    // Checksums are filled in the copy only; the source bytes stay untouched.
    FillMissingChecksums(std::span(single).subspan(blocksAt), folder.blockCount, layout.blockReserve);
    // The finished length goes into the size field at offset 8.
    Set32(single, 8, static_cast<uint32_t>(single.size()));
    return single;
}

// Decompresses one folder's data blocks into memory.
bool DecompressFolder(std::span<const uint8_t> b, const CabinetLayout& layout, const FolderLayout& folder,
                      std::vector<uint8_t>* data, std::string* error)
{
    // An empty folder yields empty data without libgcab.
    data->clear();
    if (folder.uncompressedBytes == 0)
        return true;
    const std::vector<uint8_t> single = SingleFolderCabinet(b, layout, folder, "f");
    // The stream reads single's bytes without copying them, so single must outlive input, as it
    // does here.
    GPtr<GInputStream> input(g_memory_input_stream_new_from_data(single.data(), single.size(), nullptr));
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    GErrorHolder failure;
    // Extracting with no target keeps the data in memory, read below from the file's bytes.
    if (!gcab_cabinet_load(cabinet.get(), input.get(), nullptr, &failure.error) ||
        !gcab_cabinet_extract(cabinet.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &failure.error))
        return Fail(error, "the cabinet's data is damaged: " + failure.Text());
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
    // Exactly one folder is expected, and its first file is taken as the whole data.
    GSList* files = folders->len == 1 ? gcab_folder_get_files(GCAB_FOLDER(folders->pdata[0])) : nullptr;
    GBytes* bytes = files ? gcab_file_get_bytes(GCAB_FILE(files->data)) : nullptr;
    // Output of any other size than uncompressedBytes counts as damaged, so later copies of file
    // ranges stay inside data.
    const bool whole = bytes && g_bytes_get_size(bytes) == folder.uncompressedBytes;
    if (whole) {
        const auto* p = static_cast<const uint8_t*>(g_bytes_get_data(bytes, nullptr));
        data->assign(p, p + g_bytes_get_size(bytes));
    }
    g_slist_free(files);
    return whole || Fail(error, "the cabinet's data is damaged");
}

// Decompresses one folder's data blocks into the file staging/name (a bare name), which
// libgcab writes block by block: memory holds one block, not the folder's data.
bool DecompressFolderToFile(std::span<const uint8_t> b, const CabinetLayout& layout, const FolderLayout& folder,
                            const std::string& staging, const std::string& name, std::string* error,
                            std::error_code* writeError)
{
    // libgcab writes the single entry, named `name`, inside staging, so this is where the folder's
    // data lands.
    const std::string path = staging + "/" + name;
    if (folder.uncompressedBytes == 0) {
        // An empty folder is written as an empty file directly, without libgcab.
        const std::error_code failure = ReplaceFileSafely(path, std::string_view());
        return !failure || FailWrite(error, writeError, failure, path + ": cannot be written");
    }
    std::vector<uint8_t> single = SingleFolderCabinet(b, layout, folder, name);
    GPtr<GInputStream> input(g_memory_input_stream_new_from_data(single.data(), single.size(), nullptr));
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    GPtr<GFile> target(g_file_new_for_path(staging.c_str()));
    GErrorHolder failure;
    if (!gcab_cabinet_load(cabinet.get(), input.get(), nullptr, &failure.error) ||
        !gcab_cabinet_extract(cabinet.get(), target.get(), nullptr, nullptr, nullptr, nullptr, &failure.error)) {
        // GIO file failures such as a full disk count as write failures with the system's reason;
        // anything else counts as damaged data.
        if (const std::error_code written = failure.FileError())
            return FailWrite(error, writeError, written, path + ": " + failure.Text());
        return Fail(error, "the cabinet's data is damaged: " + failure.Text());
    }
    struct stat info {};
    // lstat does not follow a link, so only a regular file of exactly the folder's size counts as
    // whole.
    const bool whole = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                       uint64_t(info.st_size) == folder.uncompressedBytes;
    return whole || Fail(error, "the cabinet's data is damaged");
}

// The data blocks that libgcab writes for bytes as one MSZIP folder, and their count.
bool CompressFolder(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* blocks, uint16_t* blockCount,
                    std::string* error)
{
    // Empty input leaves no blocks and a count of 0.
    blocks->clear();
    *blockCount = 0;
    if (bytes.empty())
        return true;
    // g_bytes_new_static does not copy, so `bytes` must outlive the writing, which it does since
    // every object here is local.
    GBytes* content = g_bytes_new_static(bytes.data(), bytes.size());
    GPtr<GCabFile> file(gcab_file_new_with_bytes("f", content));
    g_bytes_unref(content);
    GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    GPtr<GOutputStream> output(g_memory_output_stream_new_resizable());
    GErrorHolder failure;
    // The chain stops at the first failing call, whose error failure holds.
    if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &failure.error) ||
        !gcab_cabinet_add_folder(cabinet.get(), folder.get(), &failure.error) ||
        !gcab_cabinet_write_simple(cabinet.get(), output.get(), nullptr, nullptr, nullptr, &failure.error) ||
        !g_output_stream_close(output.get(), nullptr, &failure.error))
        return Fail(error, "compressing failed: " + failure.Text());
    auto* memory = G_MEMORY_OUTPUT_STREAM(output.get());
    const std::span<const uint8_t> written(static_cast<const uint8_t*>(g_memory_output_stream_get_data(memory)),
                                           g_memory_output_stream_get_data_size(memory));
    CabinetLayout layout;
    // libgcab's output is read back with ReadLayout and the default limits to find the folder's
    // blocks; anything other than one folder is rejected.
    if (!ReadLayout(written, &layout, error) || layout.folders.size() != 1)
        return Fail(error, "compressing failed: libgcab wrote an unreadable cabinet");
    const FolderLayout& only = layout.folders[0];
    // Only the blocks are kept; AssembleCabinet builds the header and the tables again.
    blocks->assign(written.begin() + only.blocksBegin, written.begin() + only.blocksEnd);
    *blockCount = only.blockCount;
    return true;
}

// ---- files ----------------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, struct stat* info, std::string* error)
{
    // Reads the whole file only when it is a regular file within kCabinetMaxBytes; the size is
    // checked before the buffer grows.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, path + ": " + std::strerror(errno));
    bool ok = ::fstat(fd, info) == 0 && S_ISREG(info->st_mode) && uint64_t(info->st_size) <= kCabinetMaxBytes;
    if (ok) {
        bytes->resize(static_cast<size_t>(info->st_size));
        size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            // An interrupted read is retried.
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 before the buffer is full means the file shrank, which fails the read.
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
    }
    if (ok) {
        // The bytes read, for the digest of an open's stamp of the file.
        PaperFileRead read(fd);
        read.Add(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        read.Whole();
    }
    ::close(fd);
    return ok || Fail(error, path + ": cannot be read as a file of at most 512 MiB");
}

// Writes an extracted file, the bytes [offset, offset + size) of the open file source, through
// the layer's safe replacement, which replaces a symbolic link of that name rather than
// writing through it; the bytes pass in pieces of 64 KiB. Then, through a handle that refuses
// to follow a link put there meanwhile, the file gets its stored time and is made readable and
// writable by its owner, so that it can be deleted and extracted again.
bool WriteExtractedFile(const std::string& path, int source, uint64_t offset, uint64_t size, timespec modified,
                        std::string* error, std::error_code* writeError)
{
    // The callback streams the range to the sink; returning false ends the write with a failure.
    const std::error_code failure = ReplaceFileSafely(path, [&](SafeFileSink& sink) {
        std::vector<char> piece(65536);
        for (uint64_t done = 0; done < size;) {
            // A size of 100000 passes as 65536 and then 34464 bytes.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
            // pread does not move the descriptor's position, so entries of one folder share one
            // staged descriptor.
            const ssize_t n = ::pread(source, piece.data(), want, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 means the staged file is shorter than the range, which ends the copy.
            if (n <= 0 || !sink.Write(std::string_view(piece.data(), static_cast<size_t>(n))))
                return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    });
    if (failure)
        return FailWrite(error, writeError, failure, path + ": " + failure.message());
    // O_NOFOLLOW makes open fail on a link put at the path after the replacement.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const timespec times[2] = {modified, modified};
    struct stat info {};
    // Permission bits are kept and owner read and write added: 0444 becomes 0644.
    const bool ok = fd >= 0 && ::fstat(fd, &info) == 0 &&
                    ::fchmod(fd, (info.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 && ::futimens(fd, times) == 0;
    // errno is captured right after the chain; when ok is true it is not used.
    const std::error_code reason(errno, std::generic_category());
    if (fd >= 0)
        ::close(fd);
    return ok || FailWrite(error, writeError, reason, path + ": " + reason.message());
}

// ---- DOS dates ------------------------------------------------------------------------------

void ToDosDateTime(time_t when, uint16_t* date, uint16_t* time)
{
    // The time is taken as local time, as DOS dates carry no zone.
    tm local{};
    ::localtime_r(&when, &local);
    // Years before 1980 cannot be stored and become midnight of the first day of 1980: month 1,
    // day 1, year offset 0.
    if (local.tm_year < 80) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    // Year offsets above 127 become the last storable moment, 23:59:58 on the last day of year
    // offset 127.
    if (local.tm_year > 80 + 127) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

timespec FromDosDateTime(uint16_t date, uint16_t time)
{
    tm local{};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    const time_t when = ::mktime(&local);
    return timespec{when == time_t(-1) ? 0 : when, 0};
}

// ---- writing --------------------------------------------------------------------------------

// The bytes an entry name is stored with: code page 932 when it holds the name, else UTF-8
// with the entry's UTF-8 attribute set.
std::string EncodeEntryName(const std::string& utf8, uint16_t* attributes)
{
    // CP932 holds the name when UTF-16 to CP932 and back gives the same text; otherwise the UTF-8
    // bytes are stored and flagged.
    const std::u16string wide = Utf8ToUtf16(utf8);
    const std::string narrow = WideToCp932(wide);
    if (Cp932ToWide(narrow) == wide)
        return narrow;
    *attributes |= kAttributeNameIsUtf8;
    return utf8;
}

struct PendingFile {
    std::string storedName;
    uint32_t size = 0;
    uint32_t offset = 0;
    uint16_t folder = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    uint16_t attributes = 0;
};

struct PendingFolder {
    std::vector<uint8_t> data;  // the uncompressed bytes of all its files
    std::vector<uint8_t> blocks;
    uint16_t blockCount = 0;
};

// Items go in order into folders: consecutive files share one, and a folderBreak makes the next
// file open a new one.
bool CollectSources(const std::vector<CabinetSource>& items, std::vector<PendingFolder>* folders,
                    std::vector<PendingFile>* files, const CabinetLimits& limits, std::string* error)
{
    // A break before any file, or two breaks in a row, opens no empty folder, since folders open
    // only when a file arrives.
    bool startFolder = true;
    uint64_t total = 0;
    for (const CabinetSource& item : items) {
        if (item.folderBreak) {
            startFolder = true;
            continue;
        }
        if (!IsBareFileName(item.name))
            return Fail(error, "\"" + item.name + "\" is not a bare file name");
        std::vector<uint8_t> bytes;
        struct stat info {};
        if (!ReadWholeFile(item.path, &bytes, &info, error))
            return false;
        // The raw sizes together are checked against maxBytes before the bytes are copied into a
        // folder.
        total += bytes.size();
        if (total > limits.maxBytes)
            return Fail(error, "the files are too large for one cabinet");
        if (startFolder) {
            if (folders->size() == 0xFFFF)
                return Fail(error, "too many cabinet folders");
            folders->emplace_back();
            startFolder = false;
        }
        PendingFile file;
        // Every file gets the archive attribute, and read-only when its owner lacks write
        // permission.
        file.attributes = kCabinetAttributeArchive | ((info.st_mode & S_IWUSR) ? 0 : kCabinetAttributeReadOnly);
        file.storedName = EncodeEntryName(item.name, &file.attributes);
        file.size = static_cast<uint32_t>(bytes.size());
        file.folder = static_cast<uint16_t>(folders->size() - 1);
        // The offset is the folder's data length before this file is appended.
        file.offset = static_cast<uint32_t>(folders->back().data.size());
        ToDosDateTime(info.st_mtime, &file.dosDate, &file.dosTime);
        folders->back().data.insert(folders->back().data.end(), bytes.begin(), bytes.end());
        files->push_back(std::move(file));
        // The count is bounded by the caller's limit and by the 16-bit file count field.
        if (files->size() > std::min<uint32_t>(limits.maxEntries, 0xFFFF))
            return Fail(error, "too many files for one cabinet");
    }
    return !files->empty() || Fail(error, "no files to pack");
}

// The layout is header, folder table, file table, then each folder's blocks in order, so every
// offset is known before anything is appended.
std::vector<uint8_t> AssembleCabinet(const std::vector<PendingFolder>& folders, const std::vector<PendingFile>& files,
                                     uint16_t setId)
{
    std::vector<uint8_t> out =
        HeaderBytes(static_cast<uint16_t>(folders.size()), static_cast<uint16_t>(files.size()), setId, 0);
    size_t fileTableBytes = 0;
    for (const PendingFile& file : files)
        fileTableBytes += kFileFixedBytes + file.storedName.size() + 1;
    const size_t filesAt = out.size() + folders.size() * kFolderBytes;
    // One folder with one file named "a.txt" gives a file table at 36 + 8 = 44 and blocks at 44 +
    // 16 + 5 + 1 = 66.
    size_t blocksAt = filesAt + fileTableBytes;
    Set32(out, 16, static_cast<uint32_t>(filesAt));
    for (const PendingFolder& folder : folders) {
        Put32(out, static_cast<uint32_t>(blocksAt));
        Put16(out, folder.blockCount);
        Put16(out, kCompressionMszip);
        blocksAt += folder.blocks.size();
    }
    for (const PendingFile& file : files) {
        Put32(out, file.size);
        Put32(out, file.offset);
        Put16(out, file.folder);
        Put16(out, file.dosDate);
        Put16(out, file.dosTime);
        Put16(out, file.attributes);
        out.insert(out.end(), file.storedName.begin(), file.storedName.end());
        out.push_back(0);
    }
    for (const PendingFolder& folder : folders)
        out.insert(out.end(), folder.blocks.begin(), folder.blocks.end());
    // Clamped to 32 bits; WriteCabinetFile rejects any cabinet above kCabinetMaxBytes anyway.
    Set32(out, 8, static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX)));
    return out;
}

}  // namespace

// A name is refused when empty, over 255 bytes, "." or "..", not UTF-8, or holding a control
// character, a path separator or a reserved character.
bool IsBareFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    if (!IsUtf8Text(name))
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20, NUL among them, are caught before strchr.
        if (u < 0x20 || std::strchr("/\\:*?\"<>|", c))
            return false;
    }
    return true;
}

bool HasCabinetSignature(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kSignature, 4) == 0;
}

// ReadLayout checks everything first; each used folder is then decompressed once, and its files
// are copied into entries at their table indexes.
bool ReadCabinet(std::span<const uint8_t> bytes, CabinetContents* contents, std::string* error,
                 const CabinetLimits& limits)
{
    CabinetLayout layout;
    if (!ReadLayout(bytes, &layout, error, limits))
        return false;
    CabinetContents result;
    result.setId = layout.setId;
    result.cabinetIndex = layout.cabinetIndex;
    result.folderCount = static_cast<uint16_t>(layout.folders.size());
    result.entries.resize(layout.files.size());
    // The file indexes of each folder, so a folder's data is decompressed once however many files
    // share it.
    std::vector<std::vector<size_t>> filesOfFolder(layout.folders.size());
    for (size_t i = 0; i < layout.files.size(); ++i)
        filesOfFolder[layout.files[i].folder].push_back(i);
    for (size_t f = 0; f < layout.folders.size(); ++f) {
        if (filesOfFolder[f].empty())
            continue;
        std::vector<uint8_t> data;
        if (!DecompressFolder(bytes, layout, layout.folders[f], &data, error))
            return false;
        for (const size_t i : filesOfFolder[f]) {
            const FileLayout& file = layout.files[i];
            CabinetEntry& entry = result.entries[i];
            entry.name = file.name;
            entry.folder = file.folder;
            entry.dosDate = file.dosDate;
            entry.dosTime = file.dosTime;
            entry.attributes = file.attributes;
            // Within data because ReadFiles checked the range against uncompressedBytes and
            // DecompressFolder made data exactly that long.
            entry.bytes.assign(data.begin() + file.offset, data.begin() + file.offset + file.size);
        }
    }
    *contents = std::move(result);
    // contents is assigned only here, so any failure leaves it as it was.
    return true;
}

namespace {

// A hidden folder of its own inside the extraction folder, removed with its content when done.
class StagingFolder {
public:
    // The prefix ends in "/", so the pattern names a dot folder inside the extraction folder; when
    // mkdtemp fails the path stays empty.
    explicit StagingFolder(const std::string& prefix)
    {
        std::string pattern = prefix + ".cabinet-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    // Removes the folder and everything in it, ignoring errors.
    ~StagingFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Not copyable, so only one object removes the folder.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The staged data of each folder that holds files, opened for reading; closed when done.
struct StagedFolders {
    // One slot per cabinet folder, -1 while that folder is not staged.
    std::vector<int> descriptors;
    ~StagedFolders()
    {
        for (const int fd : descriptors)
            if (fd >= 0)
                ::close(fd);
    }
};

}  // namespace

// Reads and checks the cabinet, stages every used folder's data in a private folder, and only then
// writes the entries into folder.
bool ExtractCabinetFile(const std::string& cabinet, const std::string& folder, std::vector<std::string>* written,
                        std::string* error, const CabinetLimits& limits, std::error_code* writeError)
{
    written->clear();
    std::vector<uint8_t> bytes;
    struct stat info {};
    if (!ReadWholeFile(cabinet, &bytes, &info, error))
        return false;
    CabinetLayout layout;
    if (!ReadLayout(bytes, &layout, error, limits))
        return false;
    struct stat target {};
    if (::stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return Fail(error, folder + ": not a folder");
    // A trailing "/" is added only when missing, so file names join directly.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";

    // Every folder's data is decompressed and checked before the first entry is written.
    const StagingFolder staging(prefix);
    if (staging.Path().empty()) {
        const std::error_code reason(errno, std::generic_category());
        return FailWrite(error, writeError, reason, prefix + ": " + reason.message());
    }
    StagedFolders staged;
    staged.descriptors.assign(layout.folders.size(), -1);
    for (const FileLayout& file : layout.files) {
        const uint16_t f = file.folder;
        // A folder already staged for an earlier file is skipped.
        if (staged.descriptors[f] >= 0)
            continue;
        // Each staged file is named by its folder's index in decimal, which is always a bare name.
        const std::string name = std::to_string(f);
        if (!DecompressFolderToFile(bytes, layout, layout.folders[f], staging.Path(), name, error, writeError))
            return false;
        const std::string path = staging.Path() + "/" + name;
        // O_NOFOLLOW rejects a link at the staged path.
        staged.descriptors[f] = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (staged.descriptors[f] < 0)
            return Fail(error, path + ": " + std::strerror(errno));
    }
    // The cabinet's bytes are freed before the entries are written, so memory holds only one 64
    // KiB piece at a time.
    std::vector<uint8_t>().swap(bytes);

    // Entries are written in table order; on a failure the ones written so far stay on disk and
    // are listed in written, and a repeated name replaces the earlier file.
    for (const FileLayout& file : layout.files) {
        const std::string path = prefix + file.name;
        if (!WriteExtractedFile(path, staged.descriptors[file.folder], file.offset, file.size,
                                FromDosDateTime(file.dosDate, file.dosTime), error, writeError))
            return false;
        written->push_back(path);
    }
    return true;
}

// Collects the sources into folders, compresses each one, assembles the cabinet and writes it in
// one safe replacement.
bool WriteCabinetFile(const std::string& target, const std::vector<CabinetSource>& items, uint16_t setId,
                      std::string* error, const CabinetLimits& limits)
{
    std::vector<PendingFolder> folders;
    std::vector<PendingFile> files;
    if (!CollectSources(items, &folders, &files, limits, error))
        return false;
    for (PendingFolder& folder : folders) {
        if (!CompressFolder(folder.data, &folder.blocks, &folder.blockCount, error))
            return false;
        // A folder's raw data is freed as soon as its blocks exist.
        std::vector<uint8_t>().swap(folder.data);
    }
    const std::vector<uint8_t> bytes = AssembleCabinet(folders, files, setId);
    // The size is checked before anything is written, so an oversized cabinet leaves target
    // untouched.
    if (bytes.size() > kCabinetMaxBytes)
        return Fail(error, "the cabinet would be larger than 512 MiB");
    const std::error_code failure =
        ReplaceFileSafely(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return !failure || Fail(error, target + ": " + failure.message());
}
