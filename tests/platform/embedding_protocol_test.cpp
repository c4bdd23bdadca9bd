/*
 * Tests for the embedding link's wire format and the object side file, checked byte for byte
 * against buffers built by hand. Small helpers build counts, counted strings and frames, where a
 * frame is a 32-bit payload length, then a 16-bit code, then the payload. The frame tests compare
 * each encoder's output with those buffers, feed frames to CFrameReader one byte at a time, and
 * give the decoders malformed headers and payloads that must be refused. The side-file tests read
 * records through a CArchive over a CMemFile, write them back with StoreBytes and compare; they
 * cover native records, foreign bytes kept whole, the tagged form, and hostile files that must
 * throw CArchiveException.
 */
#include "platform/archive.h"
#include "platform/embedding.h"
#include "platform/embedding_protocol.h"
#include "platform/memory_file.h"
#include "tests/support/stream_bytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Embedding;

namespace {

// The low byte comes first, so 0x0102 becomes {2, 1}.
Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Int32's bytes are reused through a cast, so 0xFFFFFFFF comes out as the bytes of -1; the DoVerb
// case relies on this for verb -1.
Bytes U32(uint32_t v) { return Int32(static_cast<int32_t>(v)); }
// The bytes get a 32-bit length in front, so "xy" becomes U32(2) followed by 'x' and 'y'.
Bytes Counted(const Bytes& bytes) { return Cat({U32(uint32_t(bytes.size())), bytes}); }
// The header puts the payload's length before the code, so a reader can learn how much to wait for
// before it has read the code.
Bytes Frame(uint16_t code, const Bytes& payload) { return Cat({U32(uint32_t(payload.size())), U16(code), payload}); }

// Qt's PNG writer encodes a 4 x 3 red image into memory, giving real PNG bytes; the picture test
// also cuts them to 12 bytes to get a broken PNG.
Bytes TinyPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// A small, well-formed SVG that serves as the default side-file picture and as the drawable SVG
// case.
const Bytes kSvg = Ascii("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5'/></svg>");

// A side file written from the format's table: class "Vumat.Document", content aspect,
// 3000 x 2000, storage "abc", an SVG picture.
Bytes SideFile(const Bytes& picture = kSvg, uint16_t version = 1, uint16_t flags = 0)
{
    // Fields in order: tag, version, flags, counted class name, aspect, cx, cy, counted storage,
    // picture kind, counted picture. Kind 1 reads back as kSvgPicture. Changing the version or
    // flags gives the refused cases below.
    return Cat({Ascii("QNOBJ"), U16(version), U16(flags), Counted(Ascii("Vumat.Document")), U32(1), Int32(3000),
                Int32(2000), Counted(Ascii("abc")), U16(1), Counted(picture)});
}

// Errors in ReadObjectRecord leave this helper as exceptions, which the hostile-file test expects.
OBJECT_RECORD ReadRecord(const Bytes& bytes)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    OBJECT_RECORD record;
    ReadObjectRecord(ar, &record);
    return record;
}

}  // namespace

TEST(EmbeddingFrames, MessagesHaveTheirDocumentedBytes)
{
    HELLO_MESSAGE hello;
    hello.className = "Vumat.Document";
    hello.isNew = true;
    // The hello payload is a leading 1, which DecodeHello refuses when it is 2, then the counted
    // class name, then one byte for isNew (1 for true).
    EXPECT_EQ(EncodeHello(hello), Frame(kHello, Cat({U32(1), Counted(Ascii("Vumat.Document")), Bytes{1}})));
    EXPECT_EQ(EncodeLoad(Ascii("xy")), Frame(kLoad, Counted(Ascii("xy"))));
    // Verb -1 travels as its 32-bit two's-complement pattern.
    EXPECT_EQ(EncodeDoVerb(-1), Frame(kDoVerb, U32(0xFFFFFFFF)));
    EXPECT_EQ(EncodeClose(true), Frame(kClose, Bytes{1}));
    EXPECT_EQ(EncodeClosed(), Frame(kClosed, {}));
    EXPECT_EQ(EncodeFailed("no"), Frame(kFailed, Counted(Ascii("no"))));
    // A paper is two counted lists of names, one after the other: here two names, then one.
    const Bytes paper = Cat({U32(2), Counted(Ascii("/d/p.xml")), Counted(Ascii("/d/p-01.bin")), U32(1),
                             Counted(Ascii("/d/p.xml"))});
    EXPECT_EQ(EncodePaper(PAPER_FILES{{"/d/p.xml", "/d/p-01.bin"}, {"/d/p.xml"}}), Frame(kPaper, paper));
    EXPECT_EQ(DecodePaper(paper), (PAPER_FILES{{"/d/p.xml", "/d/p-01.bin"}, {"/d/p.xml"}}));
    // Two zero counts decode to an empty PAPER_FILES, not to a failure.
    EXPECT_EQ(DecodePaper(Cat({U32(0), U32(0)})), PAPER_FILES{}) << "a paper without files";

    // The picture comes before the storage in a state payload; kind 2 decodes as kPngPicture.
    const Bytes changed = Cat({Int32(3000), Int32(2000), U16(2), Counted(Ascii("PIC")), Counted(Ascii("data"))});
    const auto state = DecodeState(changed);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->extent.cx, 3000);
    EXPECT_EQ(state->extent.cy, 2000);
    EXPECT_EQ(state->pictureKind, kPngPicture);
    EXPECT_EQ(state->picture, Ascii("PIC"));
    EXPECT_EQ(state->storage, Ascii("data"));
    // Encoding the decoded state again under kChanged gives the same payload, so the encoder and
    // the decoder agree on field order.
    EXPECT_EQ(EncodeState(kChanged, *state), Frame(kChanged, changed));
}

TEST(EmbeddingFrames, ReaderTakesFramesFedByteByByte)
{
    // Three frames back to back; feeding them one byte at a time checks that the reader keeps
    // partial headers and payloads until they are whole.
    const Bytes stream = Cat({EncodeClosed(), EncodeFailed("gone"), EncodeDoVerb(0)});
    CFrameReader reader;
    std::vector<FRAME> frames;
    for (uint8_t byte : stream) {
        reader.Feed(std::span<const uint8_t>(&byte, 1));
        FRAME frame;
        // Next is drained after every Feed because a feed can complete no frame at all, or
        // several.
        while (reader.Next(&frame) == CFrameReader::Result::Frame)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].code, kClosed);
    EXPECT_EQ(DecodeFailed(frames[1].payload), std::optional<std::string>("gone"));
    EXPECT_EQ(DecodeDoVerb(frames[2].payload), std::optional<int>(0));
    // Nothing is left buffered once the last frame has been taken.
    EXPECT_EQ(reader.Buffered(), 0u);
}

TEST(EmbeddingFrames, HeadersOverALimitOrWithUnknownCodesBreakTheReaderAtOnce)
{
    struct Case {
        const char* name;
        Bytes header;
    };
    // Each case is a header alone, with no payload: one length just over kMaxFramePayload, the
    // largest 32-bit length, and two codes the reader does not accept.
    const Case cases[] = {
        {"payload one byte over 64 MiB", Cat({U32(uint32_t(kMaxFramePayload + 1)), U16(kChanged)})},
        {"payload of 4 GiB", Cat({U32(0xFFFFFFFF), U16(kSaved)})},
        {"unknown code", Cat({U32(0), U16(0x7777)})},
        {"code zero", Cat({U32(0), U16(0)})},
    };
    for (const Case& c : cases) {
        CFrameReader reader;
        reader.Feed(c.header);
        FRAME frame;
        // Broken comes from the header alone, so an oversized length never makes the reader wait
        // for a payload or buffer one.
        EXPECT_EQ(reader.Next(&frame), CFrameReader::Result::Broken) << c.name;
        // Nothing of a payload is kept once the header was refused.
        reader.Feed(Bytes(100, 0));
        EXPECT_EQ(reader.Buffered(), 0u) << c.name;
        // Broken stays: later bytes are dropped and Next keeps answering Broken.
        EXPECT_EQ(reader.Next(&frame), CFrameReader::Result::Broken) << c.name;
    }
}

TEST(EmbeddingFrames, MalformedPayloadsAreRefused)
{
    // The smallest valid state: extent 10 x 20, kind 0 with no picture, empty storage. Each case
    // below changes one part of it.
    const Bytes goodState = Cat({Int32(10), Int32(20), U16(0), Counted({}), Counted({})});
    ASSERT_TRUE(DecodeState(goodState));
    const struct {
        const char* name;
        Bytes payload;
    } states[] = {
        {"truncated", Bytes(goodState.begin(), goodState.end() - 1)},
        {"trailing byte", Cat({goodState, Bytes{0}})},
        {"negative extent", Cat({Int32(-1), Int32(20), U16(0), Counted({}), Counted({})})},
        {"extent beyond ten metres", Cat({Int32(1000001), Int32(20), U16(0), Counted({}), Counted({})})},
        {"picture kind 3", Cat({Int32(10), Int32(20), U16(3), Counted({}), Counted({})})},
        {"picture bytes without a kind", Cat({Int32(10), Int32(20), U16(0), Counted(Ascii("x")), Counted({})})},
        {"storage over 16 MiB", Cat({Int32(10), Int32(20), U16(0), Counted({}), U32(uint32_t(kMaxStorage + 1))})},
        {"picture over 32 MiB", Cat({Int32(10), Int32(20), U16(2), U32(uint32_t(kMaxPicture + 1))})},
        {"length past the end", Cat({Int32(10), Int32(20), U16(0), U32(5), Ascii("ab")})},
    };
    for (const auto& c : states)
        EXPECT_FALSE(DecodeState(c.payload)) << c.name;

    EXPECT_FALSE(DecodeHello(Cat({U32(2), Counted(Ascii("Vumat.Document")), Bytes{1}}))) << "wrong version";
    EXPECT_FALSE(DecodeHello(Cat({U32(1), Counted(Ascii("Bad\nName")), Bytes{1}}))) << "unprintable class";
    EXPECT_FALSE(DecodeHello(Cat({U32(1), Counted({}), Bytes{1}}))) << "empty class";
    // A 256-byte class name is refused while 255 bytes are accepted, so the limit is 255; an isNew
    // byte of 0 is accepted too.
    EXPECT_FALSE(DecodeHello(Cat({U32(1), Counted(Bytes(256, 'A')), Bytes{1}}))) << "class of 256";
    EXPECT_TRUE(DecodeHello(Cat({U32(1), Counted(Bytes(255, 'A')), Bytes{0}}))) << "class of 255";
    // kMaxPaperFiles copies of "/", the shortest absolute name, fill the first list to the limit.
    Bytes fullList = U32(uint32_t(kMaxPaperFiles));
    const Bytes root = Counted(Ascii("/"));
    for (size_t i = 0; i < kMaxPaperFiles; ++i)
        fullList.insert(fullList.end(), root.begin(), root.end());
    // With an empty second list the full first list passes. The case below that adds one name to
    // the second list fails, so the limit counts both lists together.
    ASSERT_TRUE(DecodePaper(Cat({fullList, U32(0)}))) << "names up to the limit";
    const struct {
        const char* name;
        Bytes payload;
    } papers[] = {
        {"relative name", Cat({U32(1), Counted(Ascii("p.xml")), U32(0)})},
        {"empty name", Cat({U32(1), Counted({}), U32(0)})},
        {"name with a zero byte", Cat({U32(1), Counted(Bytes{'/', 'p', 0, 'x'}), U32(0)})},
        {"name of 4096 bytes", Cat({U32(1), Counted(Cat({Ascii("/"), Bytes(4095, 'a')})), U32(0)})},
        {"count over the limit", Cat({U32(uint32_t(kMaxPaperFiles + 1)), Bytes(5 * (kMaxPaperFiles + 1), 0)})},
        {"both counts together over the limit", Cat({fullList, U32(1), Counted(Ascii("/p.xml"))})},
        {"count beyond the bytes left", Cat({U32(1000), Counted(Ascii("/p.xml")), U32(0)})},
        {"second count missing", Cat({U32(1), Counted(Ascii("/p.xml"))})},
        {"trailing byte", Cat({U32(0), U32(0), Bytes{0}})},
    };
    for (const auto& c : papers)
        EXPECT_FALSE(DecodePaper(c.payload)) << c.name;
    // A 4095-byte name is accepted while 4096 bytes are refused.
    EXPECT_TRUE(DecodePaper(Cat({U32(1), Counted(Cat({Ascii("/"), Bytes(4094, 'a')})), U32(0)}))) << "name of 4095";
    // A close flag of 2 is refused, and a verb payload of three bytes is too short.
    EXPECT_FALSE(DecodeClose(Bytes{2}));
    EXPECT_FALSE(DecodeDoVerb(Bytes{1, 2, 3}));
}

TEST(EmbeddingPictures, OnlyPicturesOfTheirKindAreDrawable)
{
    const Bytes png = TinyPng();
    EXPECT_TRUE(IsDrawablePicture(kPngPicture, png));
    EXPECT_TRUE(IsDrawablePicture(kSvgPicture, kSvg));
    EXPECT_FALSE(IsDrawablePicture(kSvgPicture, png));
    EXPECT_FALSE(IsDrawablePicture(kPngPicture, kSvg));
    // The first 12 bytes of a valid PNG, which must not count as a drawable picture.
    Bytes broken(png.begin(), png.begin() + 12);
    EXPECT_FALSE(IsDrawablePicture(kPngPicture, broken));
    EXPECT_FALSE(IsDrawablePicture(kSvgPicture, Ascii("<svg")));
    // kNoPicture is never drawable, whatever the bytes; an empty PNG is not drawable either.
    EXPECT_FALSE(IsDrawablePicture(kNoPicture, png));
    EXPECT_FALSE(IsDrawablePicture(kPngPicture, {}));
}

TEST(ObjectSideFile, ReadsTheDocumentedBytesAndWritesThemBack)
{
    const OBJECT_RECORD record = ReadRecord(SideFile());
    EXPECT_FALSE(record.foreign);
    EXPECT_EQ(record.className, "Vumat.Document");
    EXPECT_EQ(record.aspect, 1u);
    EXPECT_EQ(record.state.extent.cx, 3000);
    EXPECT_EQ(record.state.extent.cy, 2000);
    EXPECT_EQ(record.state.storage, Ascii("abc"));
    EXPECT_EQ(record.state.pictureKind, kSvgPicture);
    EXPECT_EQ(record.state.picture, kSvg);
    // Writing the record read above gives back exactly the bytes it came from.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { WriteObjectRecord(ar, record); }), SideFile());
}

TEST(ObjectSideFile, ForeignBytesAreKeptWholeAndWrittenBackUnchanged)
{
    // An OLE compound file as another system writes it; its root names a class id.
    Bytes foreign(1024, 0x5A);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, foreign.begin());
    foreign[0x1E] = 9;
    foreign[0x1F] = 0;
    for (int i = 0; i < 4; ++i)
        foreign[0x30 + i] = 0;  // the directory starts in sector 0, at byte 512
    const uint8_t id[16] = {0xD4, 0xB0, 0x86, 0x3F, 0x1E, 0xC2, 0xA9, 0x47, 0x85, 0xD3, 0xE9, 0x0B, 0x6A, 0x4F, 0x12, 0xC8};
    // The class id goes at offset 0x50 of the directory entry that starts at byte 512;
    // StorageClassId gives it back in braced text form.
    std::copy(id, id + 16, foreign.begin() + 512 + 0x50);
    EXPECT_EQ(StorageClassId(foreign), std::optional<std::string>("{3F86B0D4-C21E-47A9-85D3-E90B6A4F12C8}"));

    // Bytes without the QNOBJ tag are read as foreign and kept whole as storage, and the plain
    // form writes them back unchanged with no header.
    const OBJECT_RECORD record = ReadRecord(foreign);
    EXPECT_TRUE(record.foreign);
    EXPECT_EQ(record.state.storage, foreign);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { WriteObjectRecord(ar, record); }), foreign);
    // In a stream with more data after it, the tagged form keeps the object's end.
    const Bytes tagged = StoreBytes([&](CArchive& ar) {
        // Bare foreign bytes have no end of their own in a longer stream; the tagged form lets the
        // reader stop before the 77 written after it.
        WriteTaggedObjectRecord(ar, record);
        ar << int32_t(77);
    });
    CMemFile file(tagged);
    CArchive ar(&file, CArchive::load);
    OBJECT_RECORD again;
    ReadObjectRecord(ar, &again);
    int32_t after = 0;
    ar >> after;
    EXPECT_TRUE(again.foreign);
    EXPECT_EQ(again.state.storage, foreign);
    EXPECT_EQ(after, 77);

    // "QNO" is only a prefix of the five-byte tag, so it is taken as foreign data rather than a
    // truncated record.
    EXPECT_EQ(ReadRecord(Ascii("QNO")).state.storage, Ascii("QNO")) << "shorter than the tag: foreign";
    // Three bytes are too few for a compound-file header, so no class id is found.
    EXPECT_FALSE(StorageClassId(Ascii("QNO")));
}

TEST(ObjectSideFile, HostileFilesAreRefused)
{
    const Bytes good = SideFile();
    // A minimal native record in which only the class name changes.
    auto withClass = [](const Bytes& name) {
        return Cat({Ascii("QNOBJ"), U16(1), U16(0), Counted(name), U32(1), Int32(1), Int32(1), Counted({}), U16(0),
                    Counted({})});
    };
    // The record stops just after the storage count, so that count is checked against the limit
    // and against the bytes left.
    auto withStorageLength = [](uint32_t length) {
        return Cat({Ascii("QNOBJ"), U16(1), U16(0), Counted(Ascii("A.B")), U32(1), Int32(1), Int32(1), U32(length)});
    };
    // The builder itself makes a readable record, so each refusal below comes from the part that
    // was changed.
    ASSERT_NO_THROW(ReadRecord(withClass(Ascii("A.B"))));
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"version 2", SideFile(kSvg, 2)},
        {"unknown flag", SideFile(kSvg, 1, 2)},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"class name of 256", withClass(Bytes(256, 'A'))},
        {"class name with a control character", withClass(Ascii("A\x01"))},
        {"empty class name of a native object", withClass({})},
        {"storage longer than the file", withStorageLength(100)},
        {"storage over 16 MiB", withStorageLength(uint32_t(kMaxStorage + 1))},
        {"storage of 4 GiB", withStorageLength(0xFFFFFFFF)},
        {"aspect 3", Cat({Ascii("QNOBJ"), U16(1), U16(0), Counted(Ascii("A.B")), U32(3), Int32(1), Int32(1)})},
        {"negative extent", Cat({Ascii("QNOBJ"), U16(1), U16(0), Counted(Ascii("A.B")), U32(1), Int32(-5), Int32(1)})},
        {"picture kind 9", Cat({Ascii("QNOBJ"), U16(1), U16(0), Counted(Ascii("A.B")), U32(1), Int32(1), Int32(1),
                                Counted({}), U16(9), Counted({})})},
    };
    // Every case must throw CArchiveException rather than return a partial record.
    for (const auto& c : cases)
        EXPECT_THROW(ReadRecord(c.bytes), CArchiveException) << c.name;
}

TEST(ObjectSideFile, AForeignObjectWithoutStorageIsNoSideFile)
{
    // What a node stream writes for a node without an object; as a side file no save could
    // write it back.
    const Bytes empty = Cat({Ascii("QNOBJ"), U16(1), U16(1), Counted({}), U32(1), Int32(1), Int32(1), Counted({}),
                             U16(0), Counted({})});
    // Flag 1 marks a foreign record; one with empty storage has nothing to write back as bare
    // bytes, so ReadSideFile refuses it.
    COleClientItem item;
    CMemFile file(empty);
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(item.ReadSideFile(ar), CArchiveException);
}

TEST(ObjectSideFile, ForeignRecordsThatTheirBytesAloneWouldNotGiveBackAreWrittenTagged)
{
    // A foreign record (flag 1, empty class name) with the given storage, picture kind and
    // picture.
    auto foreignRecord = [](const Bytes& storage, uint16_t kind, const Bytes& picture) {
        return Cat({Ascii("QNOBJ"), U16(1), U16(1), Counted({}), U32(1), Int32(3000), Int32(2000), Counted(storage),
                    U16(kind), Counted(picture)});
    };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"storage that begins with the tag", foreignRecord(Ascii("QNOBJ and more"), kNoPicture, {})},
        {"storage with a picture", foreignRecord(Ascii("foreign"), kSvgPicture, kSvg)},
    };
    // Storage that starts with the tag would be read as a record if written bare, and bare bytes
    // cannot carry a picture. In both cases, writing and reading again must keep the storage, the
    // kind and the picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COleClientItem item;
        {
            CMemFile file(c.file);
            CArchive ar(&file, CArchive::load);
            item.ReadSideFile(ar);
        }
        ASSERT_TRUE(item.IsForeign());
        const Bytes written = StoreBytes([&](CArchive& ar) { item.WriteSideFile(ar); });
        COleClientItem again;
        CMemFile file(written);
        CArchive ar(&file, CArchive::load);
        again.ReadSideFile(ar);
        EXPECT_TRUE(again.IsForeign());
        EXPECT_EQ(again.GetStorage(), item.GetStorage());
        EXPECT_EQ(again.GetPictureKind(), item.GetPictureKind());
        EXPECT_EQ(again.GetPicture(), item.GetPicture());
    }
}

TEST(ObjectSideFile, TheItemStreamRoundTripsAndDrawsNothingFromBadPictureBytes)
{
    COleClientItem item;
    {
        CMemFile file(SideFile(Ascii("<svg broken")));
        CArchive ar(&file, CArchive::load);
        // Serialize takes a native side file whose SVG picture is broken.
        item.Serialize(ar);
    }
    SIZE extent{};
    ASSERT_TRUE(item.GetCachedExtent(&extent));
    EXPECT_EQ(extent.cx, 3000);
    EXPECT_EQ(item.GetItemState(), COleClientItem::loadedState);
    // The extent and loadedState still come through, but the broken picture draws nothing.
    EXPECT_TRUE(item.RenderPng().empty());

    const Bytes stream = StoreBytes([&](CArchive& ar) { item.Serialize(ar); });
    // Storing the item again gives the same bytes, so the broken picture is kept, not dropped.
    EXPECT_EQ(stream, SideFile(Ascii("<svg broken")));
}
