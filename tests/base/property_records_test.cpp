/*
 * Pins down the property records: their default values, the resets and Copy methods that restore
 * or transfer every field, the byte image each writes through CArchive, the rule for cutting face
 * names, and the shared holders that keep one copy per distinct value. Block is the common
 * yardstick here: comparing two records' whole serialized images catches any field a reset or copy
 * missed, without naming each field. The expected images are built from Int32 pieces joined with
 * Cat.
 */
#include "base/property_records.h"
#include "platform/memory_file.h"
#include "tests/support/stream_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename Record>
Bytes Block(const Record& record)
{
    // The image from WriteRecord starts with the record's size field, so two blocks compare equal
    // only when the size and all fields match.
    return StoreBytes([&](CArchive& ar) { ar.WriteRecord(record); });
}

// "ＭＳ Ｐ明朝" in code page 932, zero-padded to 32 bytes.
Bytes DefaultFaceBytes()
{
    // Eleven bytes, zero-padded so they line up with the 32-byte face field of the stored font
    // image.
    Bytes face = {0x82, 0x6C, 0x82, 0x72, 0x20, 0x82, 0x6F, 0x96, 0xBE, 0x92, 0xA9};
    face.resize(32, 0);
    return face;
}

}  // namespace

TEST(PropertyRecords, Defaults)
{
    const CFontProperties font;
    EXPECT_EQ(std::string(font.m_fontFace), kMsPMinchoFace);
    // 371 is the number PointsToHmm(10, 5) gives; the numbering size of 176 and the line spacing
    // of 71 likewise match 5 and 2 points.
    EXPECT_EQ(font.m_fontSize, 371);
    EXPECT_EQ(font.m_fontWidth, 0);
    EXPECT_EQ(font.m_fontItalic, 0);
    EXPECT_EQ(font.m_fontWeight, 400);

    EXPECT_EQ(CColorRelatedProperties().m_color, 0u);

    const CBorderPaddingBackgroundProperties border;
    EXPECT_EQ(border.m_backgroundColor, 0xFFFFFFu);
    EXPECT_EQ(border.m_backgroundPattern, 0);
    EXPECT_EQ(border.m_borderStyle, 0);
    EXPECT_EQ(border.m_beforeStyle, 0);
    EXPECT_EQ(border.m_afterStyle, 0);
    EXPECT_EQ(border.m_borderWidth, 1);
    EXPECT_EQ(border.m_beforeWidth, 1);
    EXPECT_EQ(border.m_afterWidth, 1);

    const CBlockLineRelatedProperties line;
    EXPECT_EQ(line.m_lineSpacing, 71);
    EXPECT_EQ(line.m_textAlign, 0);

    const CAreaAlignmentProperties align;
    EXPECT_EQ(align.m_alignReserved, 1);
    EXPECT_EQ(align.m_scriptPosition, 0);

    const CKasenRenbanProperties renban;
    EXPECT_EQ(renban.m_renbanForce, -1);
    EXPECT_EQ(renban.m_renbanType, 0);
    EXPECT_EQ(std::string(renban.m_renbanFace), kMsPMinchoFace);
    EXPECT_EQ(renban.m_renbanSize, 176);
    EXPECT_TRUE(renban.m_renbanString.IsEmpty());

    const PAGE_GEOMETRY page;
    EXPECT_EQ(page.height, 29700);
    EXPECT_EQ(page.width, 21000);
    EXPECT_EQ(page.columnCount, 1);
    EXPECT_EQ(page.columnGap, 500);

    const HAITEN_INFO haiten;
    EXPECT_EQ(haiten.style, 1);
    EXPECT_EQ(haiten.visibility, 0);
    EXPECT_EQ(haiten.fence, u"（");

    const int32_t zeros[12] = {};
    // Both arrays must start all zero; memcmp against a zeroed block checks every counter in one
    // call.
    EXPECT_EQ(std::memcmp(XML_BUILD_CONTEXT().counters, zeros, sizeof zeros), 0);
    EXPECT_EQ(std::memcmp(CFDraw().m_draw, zeros, sizeof CFDraw().m_draw), 0);
}

TEST(PropertyRecords, ResetsRestoreTheDefaults)
{
    CFontProperties font;
    CopyFaceName(font.m_fontFace, "Arial");
    font.m_fontSize = 1;
    font.m_fontWeight = 700;
    font.SetDefaults();
    // Comparing serialized images, not just the edited fields, also catches a reset that leaves
    // some other field behind.
    EXPECT_EQ(Block(font), Block(CFontProperties()));

    CBorderPaddingBackgroundProperties border;
    border.m_afterWidth = 3;
    border.m_backgroundColor = 0x123456;
    border.SetDefaults();
    EXPECT_EQ(Block(border), Block(CBorderPaddingBackgroundProperties()));

    CCharacterProperties character;
    character.m_letterSpacing = 30;
    character.m_lineThroughStyle = 7;
    character.Clear();
    EXPECT_EQ(Block(character), Block(CCharacterProperties()));

    CBlockMarginProperties margins;
    margins.m_marginBottom = 5;
    margins.Clear();
    EXPECT_EQ(margins.m_marginBottom, 0);

    CAreaAlignmentProperties align;
    align.m_alignReserved = 0;
    align.m_scriptPosition = 2;
    align.SetDefaults();
    EXPECT_EQ(align.m_alignReserved, 1);
    EXPECT_EQ(align.m_scriptPosition, 0);

    CKasenRenbanProperties renban;
    renban.m_renbanForce = 4;
    renban.m_renbanType = 6;
    renban.m_renbanSize = 1;
    renban.m_renbanString = u"ア";
    CopyFaceName(renban.m_renbanFace, "x");
    renban.SetDefaults();
    EXPECT_EQ(renban.m_renbanForce, -1);
    EXPECT_EQ(renban.m_renbanType, 0);
    EXPECT_EQ(renban.m_renbanSize, 176);
    EXPECT_EQ(std::string(renban.m_renbanFace), kMsPMinchoFace);
    EXPECT_TRUE(renban.m_renbanString.IsEmpty());

    HAITEN_INFO haiten;
    haiten.style = 3;
    haiten.p3 = 10;
    haiten.visibility = 1;
    haiten.fence = u"［";
    // SetDefaults must also clear p3 and restore the fence string, not only the style fields.
    haiten.SetDefaults();
    EXPECT_EQ(haiten.style, 1);
    EXPECT_EQ(haiten.p3, 0);
    EXPECT_EQ(haiten.visibility, 0);
    EXPECT_EQ(haiten.fence, u"（");

    PAGE_GEOMETRY page;
    page.columnCount = 2;
    page.SetDefaults();
    EXPECT_EQ(page.columnCount, 1);

    CAreaDimensionProperties area;
    area.m_areaWidth = 9;
    area.Clear();
    EXPECT_EQ(area.m_areaWidth, 0);
}

TEST(PropertyRecords, CopiesTakeEveryField)
{
    CFontProperties font;
    CopyFaceName(font.m_fontFace, "Times New Roman");
    font.m_fontSize = 500;
    font.m_fontWidth = 2;
    font.m_fontItalic = 1;
    font.m_fontWeight = 700;
    CFontProperties copy;
    // Copy returns the record it was called on, which lets the calls below chain it onto
    // temporaries.
    EXPECT_EQ(&copy.Copy(font), &copy);
    EXPECT_EQ(Block(copy), Block(font));

    CBorderPaddingBackgroundProperties border;
    border.m_backgroundPattern = 6;
    border.m_afterStyle = 7;
    border.m_afterWidth = 3;
    EXPECT_EQ(Block(CBorderPaddingBackgroundProperties().Copy(border)), Block(border));

    CKasenRenbanProperties renban;
    renban.m_renbanForce = 3;
    renban.m_renbanType = 6;
    CopyFaceName(renban.m_renbanFace, "Arial");
    renban.m_renbanSize = 200;
    renban.m_renbanString = u"イ";
    CKasenRenbanProperties renbanCopy;
    renbanCopy.Copy(renban);
    EXPECT_EQ(renbanCopy.m_renbanForce, 3);
    EXPECT_EQ(renbanCopy.m_renbanType, 6);
    EXPECT_EQ(std::string(renbanCopy.m_renbanFace), "Arial");
    EXPECT_EQ(renbanCopy.m_renbanSize, 200);
    EXPECT_EQ(renbanCopy.m_renbanString, u"イ");

    HAITEN_INFO haiten;
    haiten.style = 4;
    haiten.reserved = 1;
    haiten.p1 = 2;
    haiten.p2 = 3;
    haiten.p3 = 6;
    haiten.visibility = 1;
    haiten.fence = u"［";
    HAITEN_INFO haitenCopy;
    haitenCopy.Copy(haiten);
    EXPECT_EQ(haitenCopy.style, 4);
    EXPECT_EQ(haitenCopy.reserved, 1);
    EXPECT_EQ(haitenCopy.p1, 2);
    EXPECT_EQ(haitenCopy.p2, 3);
    EXPECT_EQ(haitenCopy.p3, 6);
    EXPECT_EQ(haitenCopy.visibility, 1);
    EXPECT_EQ(haitenCopy.fence, u"［");

    CCharacterProperties character;
    character.m_underlineWidth = 3;
    character.m_underlineStyle = 2;
    EXPECT_EQ(Block(CCharacterProperties().Copy(character)), Block(character));
    CAreaDimensionProperties area;
    area.m_areaHeight = 12;
    EXPECT_EQ(CAreaDimensionProperties().Copy(area).m_areaHeight, 12);
    CBlockLineRelatedProperties line;
    line.m_textAlign = 4;
    EXPECT_EQ(CBlockLineRelatedProperties().Copy(line).m_textAlign, 4);
    CColorRelatedProperties color;
    color.m_color = RGB(1, 2, 3);
    // RGB puts red in the low byte, so RGB(1, 2, 3) reads back as 0x030201.
    EXPECT_EQ(CColorRelatedProperties().Copy(color).m_color, 0x030201u);
}

TEST(PropertyRecords, RawImagesMatchTheStoredLayout)
{
    // Font: face (32 bytes), size, width mode, italic, weight.
    EXPECT_EQ(Block(CFontProperties()), Cat({Int32(48), DefaultFaceBytes(), Int32(371), Int32(0), Int32(0), Int32(400)}));
    // Border: background colour, pattern, frame style and width, before side, after side.
    CBorderPaddingBackgroundProperties border;
    border.m_borderStyle = 2;
    border.m_beforeStyle = 3;
    border.m_afterWidth = 3;
    // 32 bytes are eight ints; the frame, before and after sides each store style then width, so
    // m_afterWidth = 3 comes last.
    EXPECT_EQ(Block(border), Cat({Int32(32), Int32(0xFFFFFF), Int32(0), Int32(2), Int32(1), Int32(3), Int32(1),
                                  Int32(0), Int32(3)}));
    CColorRelatedProperties color;
    color.m_color = RGB(0x12, 0x34, 0x56);
    // The colour is stored as its four bytes, red first, with a zero top byte.
    EXPECT_EQ(Block(color), Cat({Int32(4), {0x12, 0x34, 0x56, 0x00}}));
    EXPECT_EQ(Block(CBlockLineRelatedProperties()), Cat({Int32(16), Int32(0), Int32(71), Int32(0), Int32(0)}));
    CCharacterProperties character;
    character.m_letterSpacing = 35;
    character.m_underlineWidth = 1;
    character.m_lineThroughWidth = 3;
    character.m_underlineStyle = 7;
    character.m_lineThroughStyle = 2;
    // An unset field comes first, then letter spacing, another unset field, the underline and
    // line-through widths, and finally their styles.
    EXPECT_EQ(Block(character), Cat({Int32(28), Int32(0), Int32(35), Int32(0), Int32(1), Int32(3), Int32(7), Int32(2)}));
    CAreaAlignmentProperties align;
    align.m_scriptPosition = 2;
    EXPECT_EQ(Block(align), Cat({Int32(8), Int32(1), Int32(2)}));
    CAreaDimensionProperties area;
    area.m_areaWidth = 100;
    area.m_areaHeight = 200;
    EXPECT_EQ(Block(area), Cat({Int32(8), Int32(100), Int32(200)}));
    CBlockMarginProperties margins;
    margins.m_marginLeft = -371;
    margins.m_marginBottom = 5;
    // Margins run from left to bottom and keep their sign, so -371 is stored as is.
    EXPECT_EQ(Block(margins), Cat({Int32(16), Int32(-371), Int32(0), Int32(0), Int32(5)}));
}

TEST(PropertyRecords, FaceNamesAreCutOnACharacterBoundary)
{
    const std::string kanji = "\x96\xbe";  // 明, two bytes
    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen += kanji;
    struct Case { std::string source; std::string expected; };
    // The face field holds 31 bytes plus a terminator, and a two-byte character that would
    // straddle that end is dropped whole. With ab in front, the kanji start at even offsets 2 to
    // 30, so byte 30 is a lead byte and the copy ends at 30 bytes.
    const Case cases[] = {
        {"Arial", "Arial"},
        {std::string(40, 'a'), std::string(31, 'a')},
        {fifteen + "ab", fifteen + "a"},          // 31 bytes fit exactly
        {"a" + fifteen + kanji, "a" + fifteen},   // 33 bytes: the last character goes whole
        {"ab" + fifteen, "ab" + fifteen.substr(0, 28)},  // the 31st byte would be a lead byte
        {"x\x82", "x"},                           // a lead byte without its trail byte
        {std::string("ab\0cd", 5), "ab"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char face[LF_FACESIZE];
        // Filling with Z first shows any byte CopyFaceName leaves unwritten; the loop below
        // demands zeros from the end of the name to the end of the field.
        std::memset(face, 'Z', sizeof face);
        CopyFaceName(face, c.source);
        EXPECT_EQ(FaceNameView(face), c.expected) << c.source;
        for (size_t i = c.expected.size(); i < LF_FACESIZE; ++i)
            EXPECT_EQ(face[i], 0) << c.source << " byte " << i;
    }

    // A face read raw without a terminator is cut when it is copied on.
    CFontProperties raw;
    std::memset(raw.m_fontFace, 'q', LF_FACESIZE);
    // FaceNameView stops at the end of the field when no terminator is present, so it reports all
    // 32 bytes.
    EXPECT_EQ(FaceNameView(raw.m_fontFace).size(), 32u);
    CFontProperties copy;
    copy.Copy(raw);
    EXPECT_EQ(FaceNameView(copy.m_fontFace), std::string(31, 'q'));
    // The self-copy is checked separately, since source and target face then share one buffer.
    raw.Copy(raw);
    EXPECT_EQ(FaceNameView(raw.m_fontFace), std::string(31, 'q'));
}

// A holder shares the defaults until its numbering differs, and its record then reads back
// exactly, the face's bytes after the terminator included; the record's Copy rules still hold.
TEST(PropertyRecords, NodeNumberingHoldsOnlyWhatDiffersFromTheDefaults)
{
    CNodeNumbering holder;
    // A fresh holder points at the single shared defaults record, compared by address, until
    // EditNumbering gives it its own.
    EXPECT_EQ(&holder.Numbering(), &CNodeNumbering::NumberingDefaults());
    holder.EditNumbering().m_renbanType = RenbanType::kString;
    holder.EditNumbering().m_renbanString = u"甲";
    EXPECT_NE(&holder.Numbering(), &CNodeNumbering::NumberingDefaults());
    EXPECT_EQ(holder.Numbering().m_renbanType, RenbanType::kString);

    // The copy keeps the edited numbering after the original is reset, so the two holders do not
    // share what was edited.
    CNodeNumbering copy(holder);
    holder.ResetNumbering();
    EXPECT_EQ(holder.Numbering().m_renbanType, RenbanType::kNone);
    EXPECT_EQ(copy.Numbering().m_renbanString, u"甲");

    CKasenRenbanProperties raw;
    raw.m_renbanFace[20] = 'x';  // a byte after the terminator, as a stream may carry it
    // SetNumbering keeps byte 20 as given, so the record differs from the defaults and gets its
    // own copy. CopyNumbering goes through the record's Copy, which cuts the face at its
    // terminator, so the same record then equals the defaults and the holder returns to the shared
    // one.
    holder.SetNumbering(raw);
    EXPECT_EQ(holder.Numbering().m_renbanFace[20], 'x');
    holder.CopyNumbering(raw);
    EXPECT_EQ(&holder.Numbering(), &CNodeNumbering::NumberingDefaults());
    // Setting a default-valued record also drops back to the shared defaults instead of keeping an
    // equal private copy.
    copy.SetNumbering(CKasenRenbanProperties());
    EXPECT_EQ(&copy.Numbering(), &CNodeNumbering::NumberingDefaults());
}

// Holders of equal values point at one shared copy; an editor's change reaches only its own
// holder, at the end of its statement, and the raw face bytes are kept as given.
TEST(PropertyRecords, SharedRecordsAreOnePerValueAndChangedThroughAnEditor)
{
    CSharedRecord<CFontProperties> a, b;
    // Two default holders share one copy, found by value.
    EXPECT_EQ(&a.Get(), &b.Get());
    a.Edit()->m_fontSize = 1234;
    EXPECT_EQ(a.Get().m_fontSize, 1234);
    EXPECT_EQ(b.Get().m_fontSize, CFontProperties().m_fontSize);
    b.Edit()->m_fontSize = 1234;
    // b is led to a's copy, since both now hold 1234.
    EXPECT_EQ(&a.Get(), &b.Get());

    CFontProperties raw;
    raw.m_fontFace[30] = 'x';  // a byte after the terminator, as a stream may carry it
    a.Set(raw);
    EXPECT_EQ(a.Get().m_fontFace[30], 'x');
    // The stray byte after the terminator makes raw unequal to the default, so a's copy is
    // distinct from a default holder's.
    EXPECT_NE(&a.Get(), &CSharedRecord<CFontProperties>().Get());

    CSharedRecord<CCharacterProperties> character;
    {
        auto editor = character.Edit();
        editor->m_underlineStyle = LineStyle::kWave;
        // The editor works on its own value until it is destroyed at the end of the block, and
        // only then does the holder see the wave style.
        EXPECT_EQ(character.Get().m_underlineStyle, LineStyle::kNone);
    }
    EXPECT_EQ(character.Get().m_underlineStyle, LineStyle::kWave);
}

// Values met in their hundreds, more than one block of copies holds: each keeps its own copy in
// place as later blocks are made, read back whole, and is found again by value.
TEST(PropertyRecords, SharedRecordsStayInPlaceAcrossBlocks)
{
    // Three full blocks plus five, so the table has to start a fourth block while earlier copies
    // are in use.
    constexpr int kValues = 3 * (1 << SharedRecordTable<LOGFONTA>::kBlockBits) + 5;
    std::vector<CSharedRecord<LOGFONTA>> holders(kValues);
    std::vector<const LOGFONTA*> copies;
    for (int i = 0; i < kValues; ++i) {
        LOGFONTA font{};
        // Heights are unique per index, so each value gets its own copy and none are shared.
        font.lfHeight = -(100000 + i);
        font.lfWeight = i % 1000;
        holders[static_cast<size_t>(i)].Set(font);
        copies.push_back(&holders[static_cast<size_t>(i)].Get());
    }
    for (int i = 0; i < kValues; ++i) {
        const LOGFONTA& copy = holders[static_cast<size_t>(i)].Get();
        // Addresses taken right after each Set must be unchanged once all later blocks exist.
        EXPECT_EQ(&copy, copies[static_cast<size_t>(i)]);
        EXPECT_EQ(copy.lfHeight, -(100000 + i));
        EXPECT_EQ(copy.lfWeight, i % 1000);
        if (i > 0) {
            EXPECT_NE(&copy, &holders[static_cast<size_t>(i - 1)].Get());
        }
    }
    LOGFONTA again{};
    again.lfHeight = -(100000 + kValues - 1);
    again.lfWeight = (kValues - 1) % 1000;
    CSharedRecord<LOGFONTA> found;
    found.Set(again);
    // A new holder set to the last value is led to the existing copy rather than to a new one.
    EXPECT_EQ(&found.Get(), copies.back());
}
