/*
 * Encodes and decodes the frames that pass between a container and a server, cuts whole frames out
 * of a byte stream as it arrives, checks that picture bytes can be drawn, and moves the object
 * record through an archive. The Put helpers append little-endian integers and count-prefixed byte
 * strings. PayloadCursor reads them back in the same order, and each Decode function requires it
 * to end exactly at the payload's end. CFrameReader checks each header before it waits for the
 * payload. The record writer picks the bare storage form or the tagged form, and the reader tells
 * the two apart by the leading tag.
 */
#include "platform/embedding_protocol.h"

#include "platform/archive.h"

#include <QByteArray>
#include <QImageReader>
#include <QBuffer>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>

namespace Embedding {

namespace {

// A frame header is a u32 payload length and a u16 code: 4 + 2 = 6 bytes.
constexpr size_t kHeaderSize = 6;
// Pictures larger than this many pixels a side are not drawn.
constexpr int kMaxPictureSide = 16384;

// The low byte goes first: 0x0182 appends 0x82 and then 0x01.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A u32 count followed by the bytes themselves; an empty span appends only four zero bytes.
void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes)
{
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The text's bytes are written as they are, with no terminator; nothing here checks that they are
// UTF-8.
void PutText(std::vector<uint8_t>& out, std::string_view text)
{
    PutBytes(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Reads a payload front to back; any read past the end or over a limit makes it fail for good.
class PayloadCursor {
public:
    // The cursor only views the span, so the caller's bytes must outlive it. A read that fails
    // does not advance the position, and every decoder stops at the first false.
    explicit PayloadCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool U8(uint8_t* v)
    {
        if (!Have(1))
            return false;
        *v = m_bytes[m_pos++];
        return true;
    }
    bool U16(uint16_t* v)
    {
        if (!Have(2))
            return false;
        *v = uint16_t(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t* v)
    {
        if (!Have(4))
            return false;
        *v = uint32_t(m_bytes[m_pos]) | uint32_t(m_bytes[m_pos + 1]) << 8 | uint32_t(m_bytes[m_pos + 2]) << 16 |
             uint32_t(m_bytes[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    bool I32(int32_t* v)
    {
        uint32_t u = 0;
        if (!U32(&u))
            return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    bool Bytes(std::vector<uint8_t>* out, size_t limit)
    {
        uint32_t length = 0;
        // The length is checked against both the limit and the bytes left before anything is
        // assigned. A forged length of 4 GiB therefore fails without allocating.
        if (!U32(&length) || length > limit || !Have(length))
            return false;
        out->assign(m_bytes.begin() + m_pos, m_bytes.begin() + m_pos + length);
        m_pos += length;
        return true;
    }
    bool Text(std::string* out, size_t limit)
    {
        std::vector<uint8_t> bytes;
        if (!Bytes(&bytes, limit))
            return false;
        // The bytes are copied unchanged, so a zero byte inside a text stays in the string.
        out->assign(bytes.begin(), bytes.end());
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    // Every advance of m_pos is guarded by Have, so m_pos never passes the size and this
    // subtraction cannot wrap.
    bool Have(size_t n) const { return m_bytes.size() - m_pos >= n; }
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};

bool IsValidExtent(SIZE extent)
{
    // Zero is allowed; a 0 × 0 extent in a state means the container keeps the extent it had.
    return extent.cx >= 0 && extent.cy >= 0 && extent.cx <= kMaxExtent && extent.cy <= kMaxExtent;
}

bool IsValidPictureKind(uint16_t kind) { return kind == kNoPicture || kind == kSvgPicture || kind == kPngPicture; }

// Only the single aspect values 1, 2, 4 and 8 pass; a combination such as 3 is refused.
bool IsValidAspect(uint32_t aspect) { return aspect == 1 || aspect == 2 || aspect == 4 || aspect == 8; }

}  // namespace

bool IsValidClassName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxClassName)
        return false;
    // Only bytes from space through tilde pass, so a UTF-8 sequence fails whether char is signed
    // or unsigned.
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsValidPaperPath(std::string_view path)
{
    // A leading '/' is the test for an absolute path.
    return !path.empty() && path.size() <= kMaxPaperPath && path.front() == '/' &&
           path.find('\0') == std::string_view::npos;
}

bool IsKnownCode(uint16_t code)
{
    // Only the nine protocol codes pass; any other code in a header breaks the reader.
    switch (code) {
    case kHello:
    case kLoad:
    case kDoVerb:
    case kClose:
    case kPaper:
    case kChanged:
    case kSaved:
    case kClosed:
    case kFailed: return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Frames

void CFrameReader::Feed(std::span<const uint8_t> bytes)
{
    // Once the reader is broken, further bytes are dropped and never buffered.
    if (m_broken)
        return;
    // What was taken is dropped before the buffer grows, so it holds at most one frame and a bit.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Compaction runs only when the consumed prefix is at least half the buffer, which spreads
        // the cost of the erase. For example, with 100 bytes buffered and m_start at 60, the first
        // 60 bytes go.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

CFrameReader::Result CFrameReader::Next(FRAME* frame)
{
    if (m_broken)
        return Result::Broken;
    const size_t available = m_buffer.size() - m_start;
    // Fewer than six bytes cannot hold a header; they stay buffered for the next Feed.
    if (available < kHeaderSize)
        return Result::NeedMore;
    const uint8_t* h = m_buffer.data() + m_start;
    const uint32_t length = uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
    const uint16_t code = uint16_t(h[4] | (h[5] << 8));
    // The header is judged before any payload is waited for. A declared length over 64 MiB breaks
    // the reader at once, instead of letting megabytes pile up first.
    if (length > kMaxFramePayload || !IsKnownCode(code)) {
        m_broken = true;
        m_buffer.clear();
        m_start = 0;
        return Result::Broken;
    }
    // available is at least six here, so the subtraction cannot wrap.
    if (available - kHeaderSize < length)
        return Result::NeedMore;
    frame->code = code;
    frame->payload.assign(h + kHeaderSize, h + kHeaderSize + length);
    m_start += kHeaderSize + length;
    // When every buffered byte has been taken, the buffer is emptied, so the next Feed starts from
    // zero without an erase.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Result::Frame;
}

std::vector<uint8_t> EncodeFrame(uint16_t code, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    // The payload size is written as given; keeping it within kMaxFramePayload is left to the
    // caller.
    PutU32(out, static_cast<uint32_t>(payload.size()));
    PutU16(out, code);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> EncodeHello(const HELLO_MESSAGE& hello)
{
    std::vector<uint8_t> payload;
    PutU32(payload, hello.version);
    PutText(payload, hello.className);
    // The new flag is one byte, 1 or 0, which is all DecodeHello accepts.
    payload.push_back(hello.isNew ? 1 : 0);
    return EncodeFrame(kHello, payload);
}

std::vector<uint8_t> EncodeLoad(std::span<const uint8_t> storage)
{
    std::vector<uint8_t> payload;
    PutBytes(payload, storage);
    return EncodeFrame(kLoad, payload);
}

std::vector<uint8_t> EncodeDoVerb(int verb)
{
    std::vector<uint8_t> payload;
    // A negative verb travels as two's complement: -2 goes out as 0xFFFFFFFE, and DecodeDoVerb
    // reads it back as -2.
    PutU32(payload, static_cast<uint32_t>(verb));
    return EncodeFrame(kDoVerb, payload);
}

std::vector<uint8_t> EncodeClose(bool save)
{
    const uint8_t flag = save ? 1 : 0;
    // The one-byte payload lives on the stack, but EncodeFrame copies it into the returned vector.
    return EncodeFrame(kClose, std::span<const uint8_t>(&flag, 1));
}

std::vector<uint8_t> EncodePaper(const PAPER_FILES& paper)
{
    std::vector<uint8_t> payload;
    // The files list goes first and then the saved list, each with its own count. An empty
    // PAPER_FILES encodes as eight zero bytes.
    for (const std::vector<std::string>* names : {&paper.files, &paper.saved}) {
        PutU32(payload, static_cast<uint32_t>(names->size()));
        for (const std::string& name : *names)
            PutText(payload, name);
    }
    return EncodeFrame(kPaper, payload);
}

std::vector<uint8_t> EncodeState(uint16_t code, const OBJECT_STATE& state)
{
    std::vector<uint8_t> payload;
    // The extent is written as raw u32 bits; DecodeState reads the same bits back as i32.
    PutU32(payload, static_cast<uint32_t>(state.extent.cx));
    PutU32(payload, static_cast<uint32_t>(state.extent.cy));
    PutU16(payload, state.pictureKind);
    PutBytes(payload, state.picture);
    PutBytes(payload, state.storage);
    return EncodeFrame(code, payload);
}

std::vector<uint8_t> EncodeClosed() { return EncodeFrame(kClosed, {}); }

std::vector<uint8_t> EncodeFailed(std::string_view reason)
{
    std::vector<uint8_t> payload;
    // The reason is cut to kMaxReason bytes, so DecodeFailed's limit always admits it.
    PutText(payload, reason.substr(0, kMaxReason));
    return EncodeFrame(kFailed, payload);
}

std::optional<HELLO_MESSAGE> DecodeHello(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    HELLO_MESSAGE hello;
    uint8_t isNew = 0;
    // The fields are parsed first, then trailing bytes are refused, then the version, the class
    // name and the flag are checked. A flag byte of 2 is refused rather than read as true.
    if (!in.U32(&hello.version) || !in.Text(&hello.className, kMaxClassName) || !in.U8(&isNew) || !in.AtEnd() ||
        hello.version != kProtocolVersion || !IsValidClassName(hello.className) || isNew > 1)
        return std::nullopt;
    hello.isNew = isNew == 1;
    return hello;
}

std::optional<std::vector<uint8_t>> DecodeLoad(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    std::vector<uint8_t> storage;
    if (!in.Bytes(&storage, kMaxStorage) || !in.AtEnd())
        return std::nullopt;
    return storage;
}

std::optional<int> DecodeDoVerb(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    int32_t verb = 0;
    if (!in.I32(&verb) || !in.AtEnd())
        return std::nullopt;
    return verb;
}

std::optional<bool> DecodeClose(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    uint8_t save = 0;
    if (!in.U8(&save) || !in.AtEnd() || save > 1)
        return std::nullopt;
    return save == 1;
}

std::optional<PAPER_FILES> DecodePaper(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    PAPER_FILES paper;
    size_t total = 0;
    for (std::vector<std::string>* names : {&paper.files, &paper.saved}) {
        uint32_t count = 0;
        // The count is bounded before anything is kept for it: by the limit, and by the bytes
        // left, of which each name takes its length and at least one byte.
        if (!in.U32(&count) || count > kMaxPaperFiles - total || count > in.Remaining() / 5)
            return std::nullopt;
        // total stays at most kMaxPaperFiles, so kMaxPaperFiles - total above cannot wrap. With 10
        // bytes left, a count of at most 2 passes.
        total += count;
        names->reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (!in.Text(&name, kMaxPaperPath) || !IsValidPaperPath(name))
                return std::nullopt;
            names->push_back(std::move(name));
        }
    }
    // Bytes after the second list make the whole payload malformed.
    if (!in.AtEnd())
        return std::nullopt;
    return paper;
}

std::optional<OBJECT_STATE> DecodeState(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    OBJECT_STATE state;
    int32_t cx = 0;
    int32_t cy = 0;
    if (!in.I32(&cx) || !in.I32(&cy) || !in.U16(&state.pictureKind) || !in.Bytes(&state.picture, kMaxPicture) ||
        !in.Bytes(&state.storage, kMaxStorage) || !in.AtEnd())
        return std::nullopt;
    state.extent = SIZE{cx, cy};
    // The picture bytes themselves are not checked here, only that kind 0 carries none;
    // IsDrawablePicture is the separate check for PNG and SVG.
    if (!IsValidExtent(state.extent) || !IsValidPictureKind(state.pictureKind) ||
        (state.pictureKind == kNoPicture && !state.picture.empty()))
        return std::nullopt;
    return state;
}

std::optional<std::string> DecodeFailed(std::span<const uint8_t> payload)
{
    PayloadCursor in(payload);
    std::string reason;
    if (!in.Text(&reason, kMaxReason) || !in.AtEnd())
        return std::nullopt;
    return reason;
}

bool IsDrawablePicture(uint16_t kind, std::span<const uint8_t> bytes)
{
    // Empty or oversized bytes are refused before Qt sees them.
    if (bytes.empty() || bytes.size() > kMaxPicture)
        return false;
    // fromRawData does not copy, so the span must stay valid for the whole call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    if (kind == kSvgPicture) {
        QSvgRenderer renderer(data);
        return renderer.isValid();
    }
    if (kind == kPngPicture) {
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
            return false;
        // QBuffer needs a mutable QByteArray, so the raw view is copied into one.
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The size is taken from the image header without decoding pixels. The side bound stops a
        // picture from reaching drawing if it claims, say, 100000 × 100000 pixels.
        const QSize size = reader.size();
        return size.isValid() && size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide &&
               size.height() <= kMaxPictureSide;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The side-file record

namespace {

void WriteArchiveBytes(CArchive& ar, std::span<const uint8_t> bytes)
{
    // A DWORD count followed by the bytes; an empty span writes only the count.
    ar << static_cast<DWORD>(bytes.size());
    if (!bytes.empty())
        ar.Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadArchiveBytes(CArchive& ar, size_t limit)
{
    DWORD length = 0;
    ar >> length;
    // The limit and the bytes actually left are both checked before the vector is allocated, so a
    // forged length cannot force a large allocation.
    if (length > limit)
        ar.ThrowException(CArchiveException::genericException);
    ar.CheckAvailable(length);
    std::vector<uint8_t> bytes(length);
    if (length > 0)
        ar.ReadExact(bytes.data(), length);
    return bytes;
}

}  // namespace

void WriteTaggedObjectRecord(CArchive& ar, const OBJECT_RECORD& record)
{
    // The five tag bytes are written without a terminator.
    ar.Write(kObjectRecordTag, sizeof kObjectRecordTag);
    ar << static_cast<WORD>(kObjectRecordVersion);
    // Only bit 0 of the flags word is ever set, matching what ReadObjectRecord accepts.
    ar << static_cast<WORD>(record.foreign ? 1 : 0);
    WriteArchiveBytes(ar, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record.className.data()),
                                                   record.className.size()));
    ar << static_cast<DWORD>(record.aspect);
    ar << static_cast<int32_t>(record.state.extent.cx) << static_cast<int32_t>(record.state.extent.cy);
    WriteArchiveBytes(ar, record.state.storage);
    ar << static_cast<WORD>(record.state.pictureKind);
    WriteArchiveBytes(ar, record.state.picture);
}

bool StorageAloneReadsBack(const OBJECT_RECORD& record)
{
    const std::vector<uint8_t>& storage = record.state.storage;
    const bool beginsWithTag = storage.size() >= sizeof kObjectRecordTag &&
                               std::memcmp(storage.data(), kObjectRecordTag, sizeof kObjectRecordTag) == 0;
    // Storage that began with "QNOBJ" would read back as a tagged record, and a class name,
    // picture or non-default aspect would be lost. Any of these forces the tagged form.
    return record.foreign && !storage.empty() && !beginsWithTag && record.className.empty() &&
           record.aspect == OBJECT_RECORD{}.aspect && record.state.pictureKind == kNoPicture &&
           record.state.picture.empty();
}

void WriteObjectRecord(CArchive& ar, const OBJECT_RECORD& record)
{
    if (StorageAloneReadsBack(record)) {
        ar.Write(record.state.storage.data(), record.state.storage.size());
        return;
    }
    WriteTaggedObjectRecord(ar, record);
}

void ReadObjectRecord(CArchive& ar, OBJECT_RECORD* record)
{
    char tag[sizeof kObjectRecordTag] = {};
    const UINT got = ar.Read(tag, sizeof tag);
    // Reading nothing means an empty stream. Between one and four bytes counts as a foreign
    // object, not as an error.
    if (got == 0)
        ar.ThrowException(CArchiveException::endOfFile);
    OBJECT_RECORD read;
    if (got < sizeof tag || std::memcmp(tag, kObjectRecordTag, sizeof tag) != 0) {
        // Another system's object: kept whole, byte for byte.
        const uint64_t rest = ar.BytesLeft();
        if (got + rest > kMaxForeignStorage)
            ar.ThrowException(CArchiveException::genericException);
        read.foreign = true;
        // The bytes read as a would-be tag are the foreign storage's first bytes, so they are put
        // back at its front.
        read.state.storage.assign(tag, tag + got);
        read.state.storage.resize(got + static_cast<size_t>(rest));
        if (rest > 0)
            ar.ReadExact(read.state.storage.data() + got, static_cast<size_t>(rest));
        *record = std::move(read);
        return;
    }
    WORD version = 0;
    WORD flags = 0;
    ar >> version >> flags;
    // Any flag bit other than bit 0 counts as a schema this reader does not know.
    if (version != kObjectRecordVersion || (flags & ~WORD(1)) != 0)
        ar.ThrowException(CArchiveException::badSchema);
    read.foreign = (flags & 1) != 0;
    const std::vector<uint8_t> name = ReadArchiveBytes(ar, kMaxClassName);
    read.className.assign(name.begin(), name.end());
    // An empty class name is accepted only for a foreign record; any other name must be printable
    // ASCII.
    if (!(read.className.empty() ? read.foreign : IsValidClassName(read.className)))
        ar.ThrowException(CArchiveException::genericException);
    DWORD aspect = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    ar >> aspect >> cx >> cy;
    read.aspect = aspect;
    read.state.extent = SIZE{cx, cy};
    if (!IsValidAspect(aspect) || !IsValidExtent(read.state.extent))
        ar.ThrowException(CArchiveException::genericException);
    // Foreign storage may reach 64 MiB; a native object's storage is held to the 16 MiB a frame
    // can carry.
    read.state.storage = ReadArchiveBytes(ar, read.foreign ? kMaxForeignStorage : kMaxStorage);
    WORD kind = 0;
    ar >> kind;
    read.state.pictureKind = kind;
    if (!IsValidPictureKind(kind))
        ar.ThrowException(CArchiveException::genericException);
    read.state.picture = ReadArchiveBytes(ar, kMaxPicture);
    if (kind == kNoPicture && !read.state.picture.empty())
        ar.ThrowException(CArchiveException::genericException);
    *record = std::move(read);
}

}  // namespace Embedding
