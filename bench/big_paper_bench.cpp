// The whole job on a big paper, as one process: open a print file (read and convert), lay it out
// for the screen, and print every page into a PDF file as the print command does with a file
// chosen in its dialog. The paper has the real structure (question numbers, points, answer fields,
// rubies, tables and formulas): the sample paper's questions repeated until the paper has about
// the pages asked for, their sentences varied from question to question, in either writing
// direction, written by the print-file writer and read back by the benchmark.
//
// Each phase is a counter in milliseconds, of the clock ("open_ms") and of the process's processor
// time ("open_cpu_ms", steadier on a loaded machine). Printing is three prints of every page:
// "first_print_ms", the process's first print, into a bare QPrinter's PDF file on the sheet and
// resolution of the print job, which also loads the fonts, writes the vertical faces and caches
// the glyphs; then the print phase ("print_ms"), the view's print command with a file chosen in
// its dialog, through the program's print job, its file written aside, flushed and renamed into
// place ("print_writes" counts the write calls that carried the file); then the bare print again
// ("bare_print_ms"). "print_over_bare" is the job's processor time over the second bare print's.
// "peak_MiB" is the process's peak resident memory so far, "peak_open_MiB" the peak when the open
// has ended, "resident_after_open_MiB" what it holds once the paper is open, and "bytes_per_char"
// the heap and node pool the opened paper holds per character node, "node_bytes_per_char" the
// nodes' own share of it (the node pool's slots) and "nodes_per_char" how many nodes a character
// brings; "char_node_bytes" and "layout_record_bytes" are the sizes of a character node and of
// the layout record every node holds. The paper is made in a child process, which leaves this
// one's heap as a fresh program's. For the peak of one size alone, run one size per process:
// --benchmark_filter=BigPaper/pages:160/vertical:0/
// The open phase by phase, measured apart before the job: "parse_ms" reads, decodes and parses the
// file, "transform_ms" applies its own stylesheet, and "build_ms" is the rest of the open (the FO
// tree and the editing nodes built from it).
// Beside the job, where LibreOffice is installed: "soffice --headless --convert-to pdf" of a flat
// document of the paper's own text (a paragraph for each line of its questions, answers and answer
// fields) in the same direction, in the face the paper prints with, set to fill as many pages as
// the paper, as a whole process ("office_ms", "office_cpu_ms",
// "office_peak_MiB", LibreOffice's own peak, and "office_pages", the pages of its PDF), and
// "office_over_job" (LibreOffice's time over the job's) and "peak_over_office" (the job's peak over
// LibreOffice's). QN_BENCH_NO_OFFICE=1 leaves it out.
// A second benchmark times a save of the opened paper (BigPaperSave). LibreOffice's time for the
// same paper exported as a .docx is measured by bench_office_big_paper_bench.
#include "bench/bench_view.h"
#include "bench/big_paper.h"

#include "nodes/edit_node.h"
#include "nodes/node_pool.h"
#include "nodes/pagination.h"
#include "platform/heap.h"
#include "platform/pdf_deflate.h"
#include "platform/printer.h"
#include "platform/safe_file.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/xml.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>
#include <ctime>
#include <fstream>
#include <string_view>
#include <unistd.h>

using namespace benchpaper;
using namespace bigpaper;

namespace {

// Milliseconds of processor time the process has used.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The process's resident memory now: what the open leaves held, the heap it gave back not counted.
double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The bytes the allocator and the node pool have handed out and not had back: the heap's, mapped
// blocks included, with the pool's blocks counted by the slots in use.
double AllocatedBytes()
{
    const struct mallinfo2 heap = mallinfo2();
    const double poolFromHeap =
        static_cast<double>(NodePool::BytesReserved()) - static_cast<double>(NodePool::BytesMappedApart());
    return static_cast<double>(heap.uordblks + heap.hblkhd) - poolFromHeap + static_cast<double>(NodePool::BytesInUse());
}

struct NODE_COUNTS {
    int characters = 0;
    int nodes = 0;
};

void CountNodes(CEditNode* node, NODE_COUNTS* counts)
{
    counts->characters += node->IsKind(EditKind::kChar) ? 1 : 0;
    ++counts->nodes;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CEditNode* child = node->GetEditChild(i))
            CountNodes(child, counts);
}

// The print command with a PDF file chosen in its dialog: the view's pages through the program's
// print job, its file written aside, flushed and put in place. The number of write calls that
// carried the file; -1 when the print failed.
int PrintThroughTheJob(CEditViewController& view, const std::string& file)
{
    int writes = 0;
    const FileWriteStep formerWrite = SetFileWriteStep([&writes](int fd, std::string_view bytes) -> long {
        ++writes;
        return ::write(fd, bytes.data(), bytes.size());
    });
    bool failed = false;
    const ShellHandler formerShell = SetShellHandler([&file, &failed](SHELL_REQUEST& request) {
        if (request.kind == ShellRequestKind::Print) {
            request.file = file;
            return IDOK;
        }
        failed = true;  // a box: the print failed
        return IDOK;
    });
    view.OnCommand(ViewCommand::kFilePrint);
    SetShellHandler(formerShell);
    SetFileWriteStep(formerWrite);
    return failed ? -1 : writes;
}

// The same pages drawn by the view as the print command draws them, into a bare QPrinter's PDF
// file on the job's sheet and resolution: the print without the job's device and file.
void PrintThroughABarePrinter(CEditViewController& view, CEditPrint& root, const QString& file)
{
    const PdfDeflateScope deflateLevel;  // as the print command's job holds it
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const PRINTER_PAPER paper = CEditViewController::PaperForPrinter(root);
    const bool across = paper.orientation == PrinterOrientation::kLandscape;
    const QPageSize::PageSizeId sheet = paper.paperCode == PrinterPaper::kB4   ? QPageSize::JisB4
                                        : paper.paperCode == PrinterPaper::kB5 ? QPageSize::JisB5
                                                                               : QPageSize::A4;
    printer.setPageLayout(QPageLayout(QPageSize(sheet), across ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    std::unique_ptr<CQtDC> dc = CQtDC::ForPrinter(&printer);
    CPrintInfo info;
    for (int page = 1; page <= root.Pagination().PageCount(); ++page) {
        if (page > 1)
            dc->NewPage();
        info.m_nCurPage = page;
        view.OnPrint(dc.get(), &info);
    }
    dc->End();
}

// The open's first phases on their own: the clock's milliseconds of loading the file into a
// document, and of its transform by its own stylesheet, with the heap set as the open sets it.
void TimeOpenPhases(const std::string& paperFile, double* parseMs, double* transformMs)
{
    const TreeBuildingHeapScope heap;
    QElapsedTimer clock;
    clock.start();
    XmlDocument document;
    if (!document.load(paperFile))
        return;
    *parseMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    document.setProperty(u"SelectionLanguage", u"XPath");
    document.setProperty(u"SelectionNamespaces", u"xmlns:xsl='http://www.w3.org/1999/XSL/Transform'");
    XmlNode stylesheet = document.selectSingleNode(u"//xsl:stylesheet");
    if (!stylesheet || !document.documentElement().removeChild(stylesheet))
        return;
    document.transformByOwnStylesheet(stylesheet);
    *transformMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The same phases timed in a child process started before the job, so that they meet the heap as
// the open does, a fresh program's: a second open in this process fills the holes the first one
// gave back, page by page.
void TimeOpenPhasesApart(const std::string& paperFile, double* parseMs, double* transformMs)
{
    int channel[2];
    if (pipe(channel) != 0)
        return TimeOpenPhases(paperFile, parseMs, transformMs);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return TimeOpenPhases(paperFile, parseMs, transformMs);
    }
    if (child == 0) {
        close(channel[0]);
        double times[2] = {0, 0};
        TimeOpenPhases(paperFile, &times[0], &times[1]);
        _exit(write(channel[1], times, sizeof times) == static_cast<ssize_t>(sizeof times) ? 0 : 1);
    }
    close(channel[1]);
    double times[2] = {0, 0};
    if (read(channel[0], times, sizeof times) == static_cast<ssize_t>(sizeof times)) {
        *parseMs = times[0];
        *transformMs = times[1];
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
}

// LibreOffice converting a flat document of the paper's text to PDF, as a whole process.
PROCESS_COST OfficeJob(const QTemporaryDir& folder, const std::string& paperText, int pages, int vertical)
{
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty() || !qgetenv("QN_BENCH_NO_OFFICE").isEmpty())
        return PROCESS_COST{};
    const std::string document = folder.filePath("flat.fodt").toStdString();
    std::ofstream(document, std::ios::binary) << FlatOfficeDocument(ReadParagraphs(paperText), pages, vertical);
    const std::vector<std::string> convert = {office.toStdString(),
                                              "-env:UserInstallation=file://" + folder.filePath("profile").toStdString(),
                                              "--headless", "--convert-to", "pdf", "--outdir",
                                              folder.filePath("office").toStdString(), document};
    // A first run makes LibreOffice's profile, as a user's later runs find it.
    RunMeasured(convert);
    return RunMeasured(convert);
}

void BigPaper(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const int vertical = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    const std::string paperFile = folder.filePath("paper.xml").toStdString();
    const std::string paperText = folder.filePath("paper.txt").toStdString();
    const QString pdfFile = folder.filePath("paper.pdf");
    const QString barePdfFile = folder.filePath("bare.pdf");
    if (!WriteBenchPaperApart(pages, vertical, paperFile, paperText)) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    double openMs = 0, layoutMs = 0, printMs = 0, bytesPerChar = 0, residentAfterOpen = 0, peakOpen = 0;
    double nodeBytesPerChar = 0, nodesPerChar = 0;
    double openCpu = 0, layoutCpu = 0, printCpu = 0;
    double firstPrintMs = 0, firstPrintCpu = 0, barePrintMs = 0, barePrintCpu = 0;
    int writes = 0;
    double parseMs = 0, transformMs = 0;
    TimeOpenPhasesApart(paperFile, &parseMs, &transformMs);
    int pageCount = 0;
    int characterCount = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        const double before = AllocatedBytes();
        const double poolBefore = static_cast<double>(NodePool::BytesInUse());
        double cpu = CpuMs();
        clock.start();
        auto root = std::make_unique<CEditPrint>();
        const bool loaded = LoadXmlFile(root.get(), paperFile);
        openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        openCpu = CpuMs() - cpu;
        if (!loaded) {
            state.SkipWithError("the benchmark paper could not be read");
            return;
        }
        peakOpen = PeakMiB();
        NODE_COUNTS counts;
        CountNodes(root.get(), &counts);
        characterCount = counts.characters;
        const double characters = std::max(1, counts.characters);
        bytesPerChar = (AllocatedBytes() - before) / characters;
        nodeBytesPerChar = (static_cast<double>(NodePool::BytesInUse()) - poolBefore) / characters;
        nodesPerChar = counts.nodes / characters;
        residentAfterOpen = ResidentMiB();

        cpu = CpuMs();
        clock.restart();
        std::unique_ptr<CDC> dc = MeasuringDC();
        CDisplayMap map = ScreenMap(root->m_vertical);
        MeasureAndLayout(root.get(), dc.get(), &map);
        layoutMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        layoutCpu = CpuMs() - cpu;
        pageCount = root->Pagination().PageCount();

        // The paper in the editing view, as the window holds it when the print command runs.
        BenchDocument document(std::move(root));
        BenchHost host;
        VIEW_SETTINGS settings;
        CEditViewController view{document, host, settings};
        view.OnInitialUpdate();

        // The process's first print, a bare one, loads the fonts, writes the vertical faces and
        // caches the glyphs, so that the two prints compared after it meet the same process.
        cpu = CpuMs();
        clock.restart();
        PrintThroughABarePrinter(view, *document.root, barePdfFile);
        firstPrintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        firstPrintCpu = CpuMs() - cpu;

        cpu = CpuMs();
        clock.restart();
        writes = PrintThroughTheJob(view, pdfFile.toStdString());
        printMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        printCpu = CpuMs() - cpu;
        if (writes < 0) {
            state.SkipWithError("the print job failed");
            return;
        }

        cpu = CpuMs();
        clock.restart();
        PrintThroughABarePrinter(view, *document.root, barePdfFile);
        barePrintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        barePrintCpu = CpuMs() - cpu;
    }
    const double peak = PeakMiB();
    state.counters["parse_ms"] = parseMs;
    state.counters["transform_ms"] = transformMs;
    state.counters["build_ms"] = std::max(0.0, openMs - parseMs - transformMs);
    const PROCESS_COST office = OfficeJob(folder, paperText, pageCount, vertical);
    if (office.succeeded) {
        state.counters["office_pages"] = PdfPages(folder.filePath("office/flat.pdf"));
        state.counters["office_ms"] = office.ms;
        state.counters["office_cpu_ms"] = office.cpuMs;
        state.counters["office_peak_MiB"] = office.peakMiB;
        state.counters["office_over_job"] = office.ms / std::max(1.0, openMs + layoutMs + printMs);
        state.counters["peak_over_office"] = peak / std::max(1.0, office.peakMiB);
    }
    state.counters["characters"] = characterCount;
    state.counters["pages"] = pageCount;
    state.counters["open_ms"] = openMs;
    state.counters["layout_ms"] = layoutMs;
    state.counters["print_ms"] = printMs;
    state.counters["open_cpu_ms"] = openCpu;
    state.counters["layout_cpu_ms"] = layoutCpu;
    state.counters["print_cpu_ms"] = printCpu;
    state.counters["print_writes"] = writes;
    state.counters["first_print_ms"] = firstPrintMs;
    state.counters["first_print_cpu_ms"] = firstPrintCpu;
    state.counters["bare_print_ms"] = barePrintMs;
    state.counters["bare_print_cpu_ms"] = barePrintCpu;
    state.counters["print_over_bare"] = printCpu / std::max(1.0, barePrintCpu);
    state.counters["peak_MiB"] = peak;
    state.counters["peak_open_MiB"] = peakOpen;
    state.counters["bytes_per_char"] = bytesPerChar;
    state.counters["node_bytes_per_char"] = nodeBytesPerChar;
    state.counters["nodes_per_char"] = nodesPerChar;
    state.counters["char_node_bytes"] = static_cast<double>(sizeof(CEditChar));
    state.counters["layout_record_bytes"] = static_cast<double>(sizeof(CEditProperties));
    state.counters["resident_after_open_MiB"] = residentAfterOpen;
    const QString kept = QString("-%1-%2").arg(vertical ? "v" : "h").arg(pages);
    if (const QByteArray keep = qgetenv("QN_BENCH_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(pdfFile, QString::fromLocal8Bit(keep) + kept + ".pdf");
    // The paper itself, to be opened in the running program, and LibreOffice's document of its text.
    if (const QByteArray keep = qgetenv("QN_BENCH_KEEP_PAPER"); !keep.isEmpty()) {
        QFile::copy(QString::fromStdString(paperFile), QString::fromLocal8Bit(keep) + kept + ".xml");
        QFile::copy(folder.filePath("flat.fodt"), QString::fromLocal8Bit(keep) + kept + ".fodt");
    }
}

// A save of the opened big paper into a new print file: the question records rebuilt, the paper
// converted and written. "save_cpu_ms" is the processor time of one save.
void BigPaperSave(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const int vertical = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    const std::string paperFile = folder.filePath("paper.xml").toStdString();
    const std::string savedFile = folder.filePath("saved.xml").toStdString();
    auto root = std::make_unique<CEditPrint>();
    if (!WriteBenchPaperApart(pages, vertical, paperFile) || !LoadXmlFile(root.get(), paperFile)) {
        state.SkipWithError("the benchmark paper could not be made or read");
        return;
    }
    double saveCpu = 0;
    for (auto _ : state) {
        const double cpu = CpuMs();
        if (!SavePrintFile(root.get(), savedFile)) {
            state.SkipWithError("the benchmark paper could not be saved");
            return;
        }
        saveCpu = CpuMs() - cpu;
    }
    state.counters["save_cpu_ms"] = saveCpu;
}

}  // namespace

BENCHMARK(BigPaperSave)
    ->ArgsProduct({{40, 160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BigPaper)
    ->ArgsProduct({{10, 40, 160, 640, 1280}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
