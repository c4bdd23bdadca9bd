// The editing view driven by a fuzzer's bytes: the first byte chooses the paper, the rest are the
// choices of up to 200 steps of the random command runs (keys, text, the mouse, commands, dialogs,
// saves). A step that breaks an editing rule, or a save that reopens otherwise, stops the target
// with the replay printed; what a sanitizer finds stops it by itself.
#include "fuzz/command_runner/command_run.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    PrepareCommandRuns();
    static const std::vector<std::string> papers = RunnerPapers();
    if (papers.empty())
        return 0;
    const std::string& paper = papers[data[0] % papers.size()];
    const std::vector<STEP> steps = StepsFromBytes(data + 1, size - 1, 200, kRunnerClient);
    RUN_REPORT report = RunSteps(paper, steps);
    if (!report.failure)
        return 0;
    std::fputs(ReportText(report, report.steps).c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}
