// A print job into a PDF file: the file goes out in blocks of 64 KiB, not in the small pieces Qt's
// engine writes, and holds every byte of them.
#include "platform/gdi.h"
#include "platform/printer.h"
#include "platform/safe_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

TEST(PrintJob, WritesItsPdfFileInLargeBlocks)
{
    QTemporaryDir folder;
    PRINTER_SETTINGS settings;
    settings.outputFile = folder.filePath("job.pdf").toStdString();
    std::vector<size_t> writes;
    const FileWriteStep former = SetFileWriteStep([&writes](int fd, std::string_view bytes) -> long {
        writes.push_back(bytes.size());
        return ::write(fd, bytes.data(), bytes.size());
    });
    {
        std::unique_ptr<CPrintJob> job = CPrintJob::Start(settings, u"job");
        ASSERT_NE(job, nullptr);
        // Pages of lines that differ, so that the file runs to several blocks.
        for (int page = 0; page < 16; ++page) {
            if (page > 0)
                job->NewPage();
            for (int line = 0; line < 40; ++line)
                job->DC()->TextOutW(200, 200 + 60 * line,
                                    u"第" + std::u16string(1, static_cast<char16_t>(u'一' + page)) +
                                        u"問　次の文章を読んで、後の問いに答えなさい。" +
                                        std::u16string(1, static_cast<char16_t>(u'\u4e00' + 40 * page + line)));
        }
        EXPECT_TRUE(job->End());
    }
    SetFileWriteStep(former);
    QFile file(QString::fromStdString(settings.outputFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    size_t written = 0;
    for (const size_t size : writes)
        written += size;
    EXPECT_EQ(written, static_cast<size_t>(pdf.size()));
    // Blocks of 64 KiB, the last one what is left.
    constexpr size_t kBlock = 64 * 1024;
    ASSERT_GE(writes.size(), 2u) << pdf.size();
    EXPECT_EQ(writes.size(), (written + kBlock - 1) / kBlock) << written;
    for (size_t i = 0; i + 1 < writes.size(); ++i)
        EXPECT_EQ(writes[i], kBlock) << i;
}
