#include "platform/pdf_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// The bytes of text deflated by a stream set up with init.
template <typename Init>
std::string Deflated(const std::string& text, Init init)
{
    z_stream stream{};
    EXPECT_EQ(init(&stream), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string AtLevel(const std::string& text, int level)
{
    return Deflated(text, [level](z_stream* s) {
        return deflateInit2(s, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    });
}

std::string AsAskedWith(const std::string& text, int level)
{
    return Deflated(text, [level](z_stream* s) { return deflateInit(s, level); });
}

// Page content much like a PDF engine writes: text objects with numbers that repeat with changes.
std::string PageContent()
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "BT /F1 10.5 Tf " + std::to_string(i * 37 % 1009) + " " + std::to_string(i * 13 % 997) +
                " Td <" + std::to_string(1000 + i % 97) + "> Tj ET\n";
    return text;
}

// A deflate asking for zlib's default level is made at the process's level; one that names a level
// keeps it. Both read back as the text.
TEST(PdfDeflate, TheDefaultLevelIsTheProcesssOwn)
{
    const std::string text = PageContent();
    ASSERT_NE(AtLevel(text, kPdfDeflateLevel), AtLevel(text, 6));
    EXPECT_EQ(AsAskedWith(text, Z_DEFAULT_COMPRESSION), AtLevel(text, kPdfDeflateLevel));
    EXPECT_EQ(AsAskedWith(text, 9), AtLevel(text, 9));

    const std::string packed = AsAskedWith(text, Z_DEFAULT_COMPRESSION);
    std::string back(text.size(), '\0');
    uLongf size = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(back, text);
}

} // namespace
