// The program's Save (上書き保存) of an opened big paper, as the document runs it: the paper's
// files told against those the window read or last saved, the paper converted and written beside
// them, put in place, and the files saved stamped for the next save. The paper was written an hour
// before it is opened, as a teacher's paper is, so its time tells saves apart; the second save of
// each case is told against the first one's files, written within the same seconds.
// "save_cpu_ms" is the processor time of the last save. Under callgrind, instrumentation toggled
// around the document's save alone counts the two saves' instructions together, in one dump:
//   valgrind --tool=callgrind --toggle-collect='CSorelDoc::DoSave*'
//       build/bench/bench/bench_paper_save_bench --benchmark_filter='^PaperSave/pages:160/vertical:0/'
#include "bench/bench_paper.h"
#include "bench/big_paper.h"
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Dates the file at path an hour back.
bool DateAnHourBack(const std::string& path)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void PaperSave(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const int vertical = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    const std::string paper = folder.filePath("paper.xml").toStdString();
    if (!bigpaper::WriteBenchPaperApart(pages, vertical, paper) || !DateAnHourBack(paper)) {
        state.SkipWithError("the benchmark paper could not be made");
        return;
    }
    const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    CSorelDoc doc(*files, host);
    if (!doc.OpenDocumentFile(paper, false)) {
        state.SkipWithError("the benchmark paper could not be opened");
        return;
    }
    double saveCpu = 0;
    for (auto _ : state) {
        const double cpu = CpuMs();
        if (!doc.DoSave(paper, true)) {
            state.SkipWithError("the benchmark paper could not be saved");
            return;
        }
        saveCpu = CpuMs() - cpu;
    }
    state.counters["save_cpu_ms"] = saveCpu;
}

}  // namespace

BENCHMARK(PaperSave)
    ->ArgsProduct({{40, 160, 640}, {0, 1}})
    ->ArgNames({"pages", "vertical"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
