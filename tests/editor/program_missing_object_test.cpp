// The running program, started as scripts/run starts it, on a paper whose object side file is
// missing: the open says so and keeps the object as a placeholder; the HTML page shows its frame
// and links no missing picture, the text and the Word document leave it out, and each run ends
// with success.
#include "tests/editor/program_fixture.h"

#include "editor/sorel_app.h"
#include "platform/utf8.h"
#include "platform/xml.h"
#include "platform/zip_archive.h"

#include "tests/editor/fake_print_files.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProgramMissingObject : public ProgramRun {
protected:
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // Runs the program on the parameters until output exists and the run has ended; its exit code.
    int Run(const std::vector<std::string>& parameters, const std::string& output)
    {
        messages.clear();
        EXPECT_TRUE(Start(parameters)) << MessagesShown();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(output) || Program().App().GetExitCode() != 0; }, 60000));
        return Program().Finish();
    }

    QTemporaryDir m_dir;
};

TEST_F(ProgramMissingObject, ExportsShowItsFrameOrLeaveItOut)
{
    // The paper without its side file "p-01.bin".
    const std::string paper = Path("p.xml");
    std::string text = ReadWholeFile(std::string(QN_TEST_DATA_DIR) + "/printfile/horizontal_object.xml");
    for (size_t at = text.find("horizontal_object-01.bin"); at != std::string::npos; at = text.find("horizontal_object-01.bin"))
        text.replace(at, 24, "p-01.bin");
    WriteWholeFile(paper, text);

    const std::string page = Path("p.htm");
    ASSERT_EQ(Run({"-html", paper, page}, page), 0) << MessagesShown();
    XmlDocument html;
    ASSERT_TRUE(html.load(page));
    html.setProperty(u"SelectionLanguage", u"XPath");
    for (const XmlNode& image : html.selectNodes(u"//img")) {
        // The sources are relative to the page, written with a backslash.
        std::string source = Utf16ToUtf8(image.getAttribute(u"src").value_or(u""));
        std::replace(source.begin(), source.end(), '\\', '/');
        EXPECT_TRUE(fs::is_regular_file(Path(source))) << source;
    }
    const std::vector<XmlNode> frames = html.selectNodes(u"//span[contains(@style, 'border')]");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text(), u"p-01.bin");

    const std::string textOutput = Path("p.txt");
    ASSERT_EQ(Run({"-text", paper, textOutput}, textOutput), 0) << MessagesShown();
    EXPECT_EQ(ReadWholeFile(textOutput).find("p-01.bin"), std::string::npos);

    const std::string document = Path("p.docx");
    ASSERT_EQ(Run({"-wq", paper, document}, document), 0) << MessagesShown();
    std::vector<ZIP_ENTRY> entries;
    ASSERT_TRUE(ReadZipArchive(ReadWholeFile(document), &entries));
    for (const ZIP_ENTRY& entry : entries) {
        EXPECT_EQ(entry.bytes.find("p-01.bin"), std::string::npos) << entry.name;
        if (entry.name == "word/document.xml") {
            EXPECT_EQ(entry.bytes.find("<w:drawing>"), std::string::npos) << "the object is left out";
        }
    }
    EXPECT_FALSE(fs::exists(Path("p-01.bin")));
}

}  // namespace
