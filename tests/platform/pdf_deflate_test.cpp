#include "platform/gdi.h"
#include "platform/pdf_deflate.h"
#include "platform/printer.h"

#include "tests/platform/pdf_streams.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// The level class a zlib stream's header carries in the top two bits of its second byte (FLEVEL).
constexpr int kFastestClass = 0;  // levels 0 and 1
constexpr int kFastClass = 1;     // levels 2 to 5
constexpr int kDefaultClass = 2;  // level 6, zlib's default
constexpr int kMaximumClass = 3;  // levels 7 to 9
static_assert(kPdfDeflateLevel >= 2 && kPdfDeflateLevel <= 5, "the page level's class is kFastClass");

int LevelClass(const QByteArray& zlibStream)
{
    return zlibStream.size() < 2 ? -1 : static_cast<unsigned char>(zlibStream[1]) >> 6;
}

// Text much like a page's content stream.
std::string PageContent()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "BT /F1 10.5 Tf " + std::to_string(i * 37 % 1009) + " " + std::to_string(i * 13 % 997) + " Td ET\n";
    return text;
}

// The header class of the text deflated by deflateInit at the level asked for.
int ClassOfDeflateInit(int level)
{
    const std::string text = PageContent();
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        return -1;
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const bool ended = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return ended ? LevelClass(out) : -1;
}

// The header class of the text packed by compress2 at zlib's default level.
int ClassOfCompress2()
{
    const std::string text = PageContent();
    QByteArray out(static_cast<qsizetype>(compressBound(text.size())), '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return -1;
    out.resize(static_cast<qsizetype>(size));
    return LevelClass(out);
}

// A print job's PDF of two pages of text.
QByteArray PrintedPdf(const QTemporaryDir& folder)
{
    PRINTER_SETTINGS settings;
    settings.outputFile = folder.filePath("job.pdf").toStdString();
    {
        std::unique_ptr<CPrintJob> job = CPrintJob::Start(settings, u"job");
        if (!job)
            return {};
        for (int page = 0; page < 2; ++page) {
            if (page > 0)
                job->NewPage();
            for (int line = 0; line < 40; ++line)
                job->DC()->TextOutW(200, 200 + 60 * line, u"次の文章を読んで、後の問いに答えなさい。");
        }
        if (!job->End())
            return {};
    }
    QFile file(folder.filePath("job.pdf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every deflated stream of a printed PDF (its pages, and the fonts Qt's engine embeds) carries the
// page level in its zlib header.
TEST(PdfDeflate, APrintJobsStreamsCarryThePageLevel)
{
    QTemporaryDir folder;
    const QByteArray pdf = PrintedPdf(folder);
    ASSERT_FALSE(pdf.isEmpty());
    const std::vector<QByteArray> streams = PdfDeflatedStreams(pdf);
    ASSERT_GE(streams.size(), 2u);
    for (const QByteArray& stream : streams)
        EXPECT_EQ(LevelClass(stream), kFastClass);
}

// The page level reaches only what asks for zlib's default on the thread of a print job while
// the job stands: another thread at the same time, and the same thread afterwards, keep zlib's
// default, and a caller naming a level keeps it.
TEST(PdfDeflate, OtherCallersKeepZlibsDefault)
{
    EXPECT_EQ(ClassOfDeflateInit(Z_DEFAULT_COMPRESSION), kDefaultClass);
    QTemporaryDir folder;
    PRINTER_SETTINGS settings;
    settings.outputFile = folder.filePath("job.pdf").toStdString();
    {
        const std::unique_ptr<CPrintJob> job = CPrintJob::Start(settings, u"job");
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(ClassOfDeflateInit(Z_DEFAULT_COMPRESSION), kFastClass);
        EXPECT_EQ(ClassOfDeflateInit(9), kMaximumClass);
        EXPECT_EQ(ClassOfDeflateInit(1), kFastestClass);
        int otherDeflateInit = -1, otherCompress2 = -1;
        std::thread other([&] {
            otherDeflateInit = ClassOfDeflateInit(Z_DEFAULT_COMPRESSION);
            otherCompress2 = ClassOfCompress2();
        });
        other.join();
        EXPECT_EQ(otherDeflateInit, kDefaultClass);
        EXPECT_EQ(otherCompress2, kDefaultClass);
        {
            const PdfDeflateScope nested;
        }
        EXPECT_EQ(ClassOfDeflateInit(Z_DEFAULT_COMPRESSION), kFastClass);
        EXPECT_TRUE(job->End());
        EXPECT_EQ(ClassOfDeflateInit(Z_DEFAULT_COMPRESSION), kDefaultClass);
    }
    EXPECT_EQ(ClassOfDeflateInit(Z_DEFAULT_COMPRESSION), kDefaultClass);
    EXPECT_EQ(ClassOfCompress2(), kDefaultClass);
}

} // namespace
