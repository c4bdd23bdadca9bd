// The problem editor's start as a user meets it: from the process start to the first paint of the
// paper's page, with Tarsel opening a big paper (big_paper.h) given on its command line. "cpu_ms"
// is the processor time the program used until then, steadier than the clock on a loaded machine.
// TarselExport runs the program's batch exports of the big paper (Word "-wq", HTML "-html", text
// "-text") as whole processes, at two sizes so that their growth shows: "ms", "cpu_ms" and
// "peak_MiB" of the process, and "cpu_ms_per_page". TarselStart runs at the same two sizes among
// others, so that an export's growth can be set beside the paper's own.
#include "bench/bench_paper.h"
#include "bench/big_paper.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Starts the program on the paper and waits for its report of the first paint; the program is
// ended there. False when it never painted.
bool StartToFirstPaint(const QProcessEnvironment& environment, const QString& paper)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(QN_TARSEL_PROGRAM), {paper});
    bool painted = false;
    while (!painted && process.waitForReadyRead(60000))
        painted = process.readAllStandardOutput().contains("painted");
    process.kill();
    process.waitForFinished(10000);
    return painted;
}

void TarselStart(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const std::string paper = folder.filePath("paper.xml").toStdString();
    if (!bigpaper::WriteBenchPaperApart(pages, 0, paper)) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    environment.insert("QN_TARSEL_REPORT_PAINT", "1");
    // A first start writes the settings a user's later starts find.
    if (!StartToFirstPaint(environment, QString::fromStdString(paper))) {
        state.SkipWithError("the program did not paint the paper");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        const double before = benchpaper::ChildrenCpuMs();
        if (!StartToFirstPaint(environment, QString::fromStdString(paper))) {
            state.SkipWithError("the program did not paint the paper");
            return;
        }
        cpuMs += benchpaper::ChildrenCpuMs() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

// The export kinds by their switch and the name of the file they write.
struct EXPORT_KIND {
    const char* name;
    const char* option;
    const char* output;
};
constexpr EXPORT_KIND kExports[] = {{"word", "-wq", "paper.docx"}, {"html", "-html", "paper.htm"},
                                    {"text", "-text", "paper.txt"}};

void TarselExport(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const EXPORT_KIND& kind = kExports[state.range(1)];
    const int vertical = static_cast<int>(state.range(2));
    state.SetLabel(kind.name);
    QTemporaryDir folder;
    const std::string paper = folder.filePath("paper.xml").toStdString();
    if (!bigpaper::WriteBenchPaperApart(pages, vertical, paper)) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    const std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                                "XDG_CONFIG_HOME=" + folder.filePath("config").toStdString()};
    benchpaper::PROCESS_COST cost;
    for (auto _ : state) {
        cost = benchpaper::RunMeasured(
            {QN_TARSEL_PROGRAM, kind.option, paper, folder.filePath(kind.output).toStdString()}, variables);
        if (!cost.succeeded) {
            state.SkipWithError("the program did not export the paper");
            return;
        }
    }
    state.counters["ms"] = cost.ms;
    state.counters["cpu_ms"] = cost.cpuMs;
    state.counters["peak_MiB"] = cost.peakMiB;
    state.counters["cpu_ms_per_page"] = cost.cpuMs / pages;
}

}  // namespace

BENCHMARK(TarselExport)
    ->ArgsProduct({{160, 640}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"pages", "export", "vertical"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(TarselStart)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->ArgName("pages")->Unit(benchmark::kMillisecond)->Iterations(5);

QN_BENCHMARK_MAIN();
