// LibreOffice doing the big-paper job, to set beside bench_big_paper_bench: the same paper (the
// sample paper's questions repeated to about the pages asked for, in either direction) exported
// as a .docx through our Word server, then converted to PDF by "soffice --headless --convert-to
// pdf", which opens, lays out and prints it. The export is not timed; each conversion is, from
// the start of soffice to its end, as the clock ("docx_ms") and as the processor time of
// LibreOffice's processes ("docx_cpu_ms"). The same document saved by LibreOffice in its own
// format and converted the same way gives "odt_ms" and "odt_cpu_ms", LibreOffice's quicker case.
// "pages" is the page count of LibreOffice's PDF of the .docx. The untimed save in its own format
// makes LibreOffice's profile, so no timed run makes it. Skipped where soffice or pdfinfo is
// missing. Run one size at a time: --benchmark_filter=OfficeBigPaper/pages:160/vertical:0/
#include "bench/bench_paper.h"
#include "bench/big_paper.h"

#include "export/automation_wrappers.h"
#include "export/convert_progress.h"
#include "export/word_server/word_server.h"
#include "export/word_writer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

using namespace benchpaper;
using namespace bigpaper;

namespace {

// The big paper as a .docx written by our Word server: read from its print file, laid out as the
// editor lays it out before an export, exported and saved.
bool WriteBigPaperDocx(int pages, int vertical, const QTemporaryDir& folder, const QString& docx)
{
    const std::string paperFile = folder.filePath("paper.xml").toStdString();
    auto root = std::make_unique<CEditPrint>();
    if (!WriteBenchPaperApart(pages, vertical, paperFile) || !LoadXmlFile(root.get(), paperFile))
        return false;
    std::unique_ptr<CDC> dc = MeasuringDC();
    CDisplayMap map = ScreenMap(root->m_vertical);
    MeasureAndLayout(root.get(), dc.get(), &map);

    CWordDispatch application(NewWordServer([](const std::string&) {}));
    CWordDispatch documents(application.GetDocuments());
    VARIANT templateName = VARIANT::Missing();
    VARIANT newTemplate = VARIANT::Missing();
    CWordDispatch document(documents.AddDocument(&templateName, &newTemplate));
    NoProgress progress;
    XML_BUILD_CONTEXT context{};
    try {
        ExportWordDocument(*root, document, context, RENDER_OPTIONS{}, progress);
    } catch (const COleDispatchException&) {
        return false;
    }
    VARIANT name = VARIANT::String(docx.toStdU16String());
    VARIANT missing[10];
    for (VARIANT& argument : missing)
        argument = VARIANT::Missing();
    document.SaveAs({&name, &missing[0], &missing[1], &missing[2], &missing[3], &missing[4], &missing[5],
                     &missing[6], &missing[7], &missing[8], &missing[9]});
    return QFileInfo::exists(docx);
}

// One soffice run converting the document to the format into the folder's subfolder, with the
// folder's profile.
bool Convert(const QString& office, const QTemporaryDir& folder, const QString& document, const char* format,
             const char* subfolder)
{
    QProcess convert;
    convert.start(office, QStringList{"-env:UserInstallation=file://" + folder.filePath("profile"), "--headless",
                                      "--convert-to", format, "--outdir", folder.filePath(subfolder), document});
    return convert.waitForFinished(1800000) && convert.exitStatus() == QProcess::NormalExit &&
           convert.exitCode() == 0;
}

void OfficeBigPaper(benchmark::State& state)
{
    const QString office = QStandardPaths::findExecutable("soffice");
    const QString pdfInfo = QStandardPaths::findExecutable("pdfinfo");
    if (office.isEmpty() || pdfInfo.isEmpty()) {
        state.SkipWithError("LibreOffice or pdfinfo is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString docx = folder.filePath("paper.docx");
    const QString odt = folder.filePath("odt/paper.odt");
    if (!WriteBigPaperDocx(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), folder, docx) ||
        !Convert(office, folder, docx, "odt", "odt")) {
        state.SkipWithError("the paper could not be exported or LibreOffice did not save it");
        return;
    }
    // Each document's conversion to PDF: the clock's and the processor's milliseconds.
    auto timed = [&](const QString& document, const char* subfolder, double* ms, double* cpuMs) {
        const double cpu = ChildrenCpuMs();
        QElapsedTimer clock;
        clock.start();
        const bool converted = Convert(office, folder, document, "pdf", subfolder);
        *ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        *cpuMs = ChildrenCpuMs() - cpu;
        return converted;
    };
    double docxMs = 0, docxCpu = 0, odtMs = 0, odtCpu = 0;
    for (auto _ : state) {
        if (!timed(docx, "docx", &docxMs, &docxCpu) || !timed(odt, "odt", &odtMs, &odtCpu)) {
            state.SkipWithError("LibreOffice did not convert the paper");
            return;
        }
    }
    state.counters["pages"] = PdfPages(folder.filePath("docx/paper.pdf"));
    state.counters["docx_ms"] = docxMs;
    state.counters["docx_cpu_ms"] = docxCpu;
    state.counters["odt_ms"] = odtMs;
    state.counters["odt_cpu_ms"] = odtCpu;
}

}  // namespace

BENCHMARK(OfficeBigPaper)
    ->ArgsProduct({{40, 160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
