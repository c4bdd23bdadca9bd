// The HTML and text exports of a 40-page paper, step by step: writing the print file, loading it
// with its stylesheet applied, converting the XSL-FO into text or a page; the pictures of a page
// full of formulas; and the whole HTML export of a paper of many pictures into an empty and into
// a crowded pictures folder. Both writing directions.
#include "bench/bench_paper.h"

#include "export/export_commands.h"
#include "export/html_exporter.h"
#include "export/text_exporter.h"
#include "nodes/picture_node.h"
#include "platform/safe_file.h"
#include "platform/shell.h"
#include "printfile/print_writer.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

using namespace benchpaper;

namespace {

constexpr int kPages = 40;
constexpr int kFormulas = 40;

struct EXPORT_PAPER {
    QTemporaryDir dir;
    std::unique_ptr<CEditPrint> root;
    std::string printFile;

    explicit EXPORT_PAPER(int vertical) : root(BuildPaper(kPages, vertical))
    {
        SetShellHandler([](SHELL_REQUEST& request) { return ShellDefaultAnswer(request); });
        printFile = Path("paper.tmp");
    }
    std::string Path(const char* name) const { return dir.path().toStdString() + "/" + name; }
    void Write() { SavePrintFile(root.get(), printFile); }
};

void WritePrintFile(benchmark::State& state)
{
    EXPORT_PAPER paper(static_cast<int>(state.range(0)));
    for (auto _ : state)
        paper.Write();
}

void LoadAndTransform(benchmark::State& state)
{
    EXPORT_PAPER paper(static_cast<int>(state.range(0)));
    paper.Write();
    for (auto _ : state) {
        CTextExporter reader;
        benchmark::DoNotOptimize(reader.Load(paper.printFile));
    }
}

void ConvertToText(benchmark::State& state)
{
    EXPORT_PAPER paper(static_cast<int>(state.range(0)));
    paper.Write();
    for (auto _ : state) {
        state.PauseTiming();
        CTextExporter exporter;
        exporter.Load(paper.printFile);
        state.ResumeTiming();
        exporter.SaveText(paper.Path("out.txt"), FALSE);
    }
}

void ConvertToHtml(benchmark::State& state)
{
    EXPORT_PAPER paper(static_cast<int>(state.range(0)));
    paper.Write();
    for (auto _ : state) {
        state.PauseTiming();
        CHtmlExporter exporter;
        exporter.Load(paper.printFile);
        state.ResumeTiming();
        exporter.SaveHtml(paper.Path("out.htm"), FALSE);
    }
}

// A print file whose one part holds kFormulas formulas, each drawn into its own picture.
std::string FormulaPrintFile()
{
    std::string formulas;
    for (int i = 0; i < kFormulas; ++i)
        formulas += "<math><mfrac><mi>a</mi><msup><mi>x</mi><mn>" + std::to_string(i) + "</mn></msup></mfrac></math>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><print><dmon><mon><dai>" + formulas +
           "</dai></mon></dmon><xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
           " xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><xsl:template match=\"/\"><fo:root><fo:page-sequence>"
           "<fo:flow><xsl:apply-templates select=\"/print/dmon[1]/mon/dai\"/></fo:flow></fo:page-sequence></fo:root>"
           "</xsl:template><xsl:template match=\"dai\"><fo:block-container><fo:block><xsl:for-each select=\"math\">"
           "<fo:instream-foreign-object><xsl:copy-of select=\".\"/></fo:instream-foreign-object></xsl:for-each>"
           "</fo:block></fo:block-container></xsl:template></xsl:stylesheet></print>";
}

void FormulaImages(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string source = dir.path().toStdString() + "/formulas.tmp";
    std::ofstream(source, std::ios::binary) << FormulaPrintFile();
    for (auto _ : state) {
        state.PauseTiming();
        CHtmlExporter exporter;
        exporter.Load(source);
        state.ResumeTiming();
        exporter.SaveHtml(dir.path().toStdString() + "/out.htm", FALSE);
    }
    state.counters["formulas"] = kFormulas;
}

// A small PNG picture's file bytes.
std::vector<uint8_t> PictureBytes()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The whole HTML export, as the program runs it, of a paper whose first part holds the pictures
// asked for, into a pictures folder that already holds the files asked for (another page's
// pictures beside it). "listings" counts the listings of the pictures folder for what killed
// writes left, "flushes" the files and folders flushed to disk, "private_flushes" those of the
// files only the export reads (its print file and side files in its temporary folder), each per
// export.
void HtmlExportOfManyPictures(benchmark::State& state)
{
    const int pictures = static_cast<int>(state.range(0));
    const int crowd = static_cast<int>(state.range(1));
    SetShellHandler([](SHELL_REQUEST& request) { return ShellDefaultAnswer(request); });
    std::unique_ptr<CEditPrint> root = BuildPaper(2, 0);
    CEditNode* part = root->GetEditChild(0);
    const std::vector<uint8_t> bytes = PictureBytes();
    CDisplayMap map;
    for (int i = 0; i < pictures; ++i) {
        auto picture = std::make_unique<CEditGraphic>();
        std::vector<uint8_t> copy = bytes;
        if (!picture->LoadFromBytes(std::move(copy), "picture.png", &map)) {
            state.SkipWithError("the picture cannot be made");
            return;
        }
        part->InsertChildAt(1, picture.release());
    }
    QTemporaryDir dir;
    const std::string page = dir.path().toStdString() + "/page.htm";
    const std::string picturesFolder = HtmlImagesFolder(page);
    std::filesystem::create_directory(picturesFolder);
    for (int i = 0; i < crowd; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/other-%05d.png", i);
        std::ofstream(picturesFolder + name) << "other";
    }
    // The export's own folders in the temporary folder.
    const std::string temporary = std::filesystem::temp_directory_path().string() + "/tarsel-export-";
    long listings = 0;
    long flushes = 0;
    long privateFlushes = 0;
    FILE_REPLACEMENT_STEPS steps;
    steps.list = [&](const std::string& folder) {
        listings += folder == picturesFolder ? 1 : 0;
        return 0;
    };
    steps.flush = [&](const std::string& path) {
        ++flushes;
        privateFlushes += path.rfind(temporary, 0) == 0 ? 1 : 0;
        return 0;
    };
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
    const PrintFileWriter writer = [&root](const std::string& printFile, std::error_code& writeError) {
        return WriteTemporaryPrintFile(root.get(), printFile, writeError);
    };
    for (auto _ : state) {
        if (!ExportPaperToHtml(writer, page, RENDER_OPTIONS()).exported) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    SetFileReplacementSteps(former);
    state.counters["pictures"] = pictures;
    state.counters["listings"] = benchmark::Counter(static_cast<double>(listings), benchmark::Counter::kAvgIterations);
    state.counters["flushes"] = benchmark::Counter(static_cast<double>(flushes), benchmark::Counter::kAvgIterations);
    state.counters["private_flushes"] =
        benchmark::Counter(static_cast<double>(privateFlushes), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(WritePrintFile)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndTransform)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertToText)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertToHtml)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);
BENCHMARK(FormulaImages)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlExportOfManyPictures)
    ->Args({480, 0})
    ->Args({480, 5000})
    ->ArgNames({"pictures", "crowd"})
    ->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
