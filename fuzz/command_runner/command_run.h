// One random command run: a copy of a paper opened by the program's own document with the
// editing view's controller around it, driven step by step as the window drives it, every
// dialog and message box answered from the step. After every step the view is painted whole and
// the editing rules are checked; after every save a second document opens the saved paper, whose
// tree must be the one on screen. The first broken rule ends the run.
#pragma once

#include "fuzz/command_runner/command_steps.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a run failed: the step (from 0), the rule broken, as a signature that names the rule and
// what broke it without any address (the same signature is the same way of failing), and the
// details.
struct RUN_FAILURE {
    int step = -1;
    std::string rule;
    std::string detail;
};

// The rules a run checks beside the editing rules, each of which a run may leave out (a seeded
// test whose paper shows a cause being mended elsewhere keeps to the others meanwhile):
// - the layout from nothing: after every step and the idle turns until the walk ends, the page
//   count and every block's, box's and name field's hidden flag, page and rectangle are those of a
//   layout of the same paper from nothing (fuzz/command_runner/fresh_layout.h);
// - the history: 元に戻す until nothing is left, then やり直し as often, gives back the paper
//   saved before them byte for byte (at each undo-redo-all step and at the run's end); an Undo
//   the view refuses (back into the edit of a name field whose page is gone) ends the Undos there;
// - the print: each page printed holds the letters its name field shows, and while a field is
//   edited, the letters typed into it, which the edit puts on every page;
// - the name-field edit: a step that ends an edit, unless it takes steps back (元に戻す, やり直し)
//   or puts another paper in place (新規作成, 開く), leaves what the field held on every page's
//   field and in the template the paper saves, as the edit's commit puts it there.
// The layout from nothing may be compared after the last step only: a failure being cut short
// fails at its last step, and its candidates run in a sixth of the time.
struct RUN_RULES {
    bool layoutFromNothing = true;
    bool historyGivesPaperBack = true;
    bool printShowsNameFields = true;
    bool editsKeepTheirTyping = true;
    bool layoutAfterEveryStep = true;
    bool operator==(const RUN_RULES&) const = default;
};

// The window the runs show the paper in, in pixels.
inline constexpr SIZE kRunnerClient{900, 640};

// The name that stands for a new paper, made by 新規作成, among the papers and in replays.
inline constexpr const char* kNewPaper = "新規作成";

// The papers the runs open: the samples and every print file of the test data, by path, and a
// new paper.
std::vector<std::string> RunnerPapers();
// A paper's name as replays give it: its path from the repository's folder.
std::string PaperName(const std::string& path);
// The path of a paper given by its name (or a path of its own).
std::string PaperPath(const std::string& name);

// Sets up once what the problem editor sets up at its start (the model's classes, the drawing
// cache, a Qt application under the offscreen platform unless one runs).
void PrepareCommandRuns();

class CommandRun {
public:
    // Copies the paper, with the files beside it, into a folder of the run's own and opens it;
    // for `kNewPaper` makes a new paper, which its first save names in that folder.
    explicit CommandRun(const std::string& paperPath, const RUN_RULES& rules = {});
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // Whether the program opened the paper; a paper it does not open is no run.
    bool Opened() const;
    // Runs the step and checks the rules after it.
    std::optional<RUN_FAILURE> Step(const STEP& step);
    // The rules kept when the steps end: the history's (as at an undo-redo-all step).
    std::optional<RUN_FAILURE> End();
    // Runs the steps until one breaks a rule, then ends the run (End), a failure there counted
    // at the last step. `progress`, when given, hears of each step before it runs.
    std::optional<RUN_FAILURE> Run(const std::vector<STEP>& steps,
                                   const std::function<void(int index, const STEP& step)>& progress = {});
    // The messages the program showed, in order.
    const std::vector<std::u16string>& Messages() const;
    // The paper's tree as it stands, one node a line; and where the caret is, for traces.
    std::string TreeText() const;
    std::string CaretText() const;
    // The run's folder, kept after the run, with what it saved.
    std::string KeepFolder();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The result of one run of steps on a paper: the failure, if any, with the steps that ran.
struct RUN_REPORT {
    std::string paper;
    uint64_t seed = 0;        // 0: the steps came from elsewhere (a replay, a fuzzer's bytes)
    std::vector<STEP> steps;  // up to and with the failing step
    std::optional<RUN_FAILURE> failure;
    RUN_RULES rules;
};

// Runs the steps on a fresh copy of the paper; nullopt in the report's failure when every step
// kept the rules, and when the paper does not open (then `opened` is false).
RUN_REPORT RunSteps(const std::string& paperPath, const std::vector<STEP>& steps, bool* opened = nullptr,
                    const std::function<void(int index, const STEP& step)>& progress = {},
                    const RUN_RULES& rules = {});
// Whether the steps fail on a fresh copy of the paper with the signature given.
bool FailsTheSameWay(const std::string& paperPath, const std::vector<STEP>& steps, const std::string& rule,
                     const RUN_RULES& rules = {});

// The shortest replay of a failed report that still fails the same way (delta debugging over its
// steps, each candidate run on a fresh copy of the paper; after some hundreds of candidates the
// shortest found so far).
std::vector<STEP> ShortestReplay(const RUN_REPORT& report);

// The report as the runner prints it: the paper, the seed, the rule, and the steps as a replay.
std::string ReportText(const RUN_REPORT& report, const std::vector<STEP>& replay);
