// The random command runs from the command line, for long runs:
//   command_runner [--seeds FIRST-LAST] [--seconds N] [--steps N] [--jobs N] [--paper NAME] [--out FOLDER]
//                  [--without RULE,...]
//       runs the seeds (each on the paper the seed chooses, or on the one named) in child
//       processes of this program until the seeds or the time run out; every failure, a broken
//       rule or a stop of the process (a sanitizer's report, an assertion, a signal), is cut down
//       to its shortest replay and printed, and kept in FOLDER when given; a catalogue of the
//       failures by the way they failed ends the run. Exits 1 when anything failed. --without
//       leaves rules out (RUN_RULES): layout, history, print, edit.
//   command_runner --replay FILE [--paper NAME] [--trace] [--without RULE,...]
//       runs one replay (its paper from its "# paper" line unless named) and says how it ended;
//       with --trace, where the caret stands after each step and the paper's tree at the end.
//   command_runner --print [--seeds FIRST-LAST] [--steps N] [--paper NAME]
//       prints the replays of the seeds without running them.
//   command_runner --bytes FILE
//       prints the paper and the steps that a fuzzer's input makes.
#include "fuzz/command_runner/command_run.h"
#include "fuzz/command_runner/shortest_replay.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct OPTIONS {
    uint64_t firstSeed = 1;
    uint64_t lastSeed = 1000000;
    uint64_t stride = 1;
    int seconds = 60;
    int steps = 400;
    int jobs = 1;
    std::string paper;
    std::string out;
    std::string replay;
    std::string bytes;
    bool child = false;
    bool trace = false;
    bool print = false;
    RUN_RULES rules;
    std::string without;  // as given, for the children
};

[[noreturn]] void Usage()
{
    std::fputs("usage: command_runner [--seeds FIRST-LAST] [--seconds N] [--steps N] [--jobs N] [--paper NAME] "
               "[--out FOLDER] [--without RULE,...]\n"
               "       command_runner --replay FILE [--paper NAME] [--trace] [--without RULE,...]\n"
               "       command_runner --print [--seeds FIRST-LAST] [--steps N] [--paper NAME]\n"
               "       command_runner --bytes FILE\n",
               stderr);
    std::exit(2);
}

OPTIONS ReadOptions(int argc, char** argv)
{
    OPTIONS options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        if (word == "--seeds") {
            const std::string range = value();
            const size_t dash = range.find('-');
            options.firstSeed = std::stoull(range.substr(0, dash));
            options.lastSeed = dash == std::string::npos ? options.firstSeed : std::stoull(range.substr(dash + 1));
        } else if (word == "--stride") {
            options.stride = std::max<uint64_t>(1, std::stoull(value()));
        } else if (word == "--seconds") {
            options.seconds = std::stoi(value());
        } else if (word == "--steps") {
            options.steps = std::stoi(value());
        } else if (word == "--jobs") {
            options.jobs = std::max(1, std::stoi(value()));
        } else if (word == "--paper") {
            options.paper = value();
        } else if (word == "--out") {
            options.out = value();
        } else if (word == "--replay") {
            options.replay = value();
        } else if (word == "--bytes") {
            options.bytes = value();
        } else if (word == "--print") {
            options.print = true;
        } else if (word == "--trace") {
            options.trace = true;
        } else if (word == "--child") {
            options.child = true;
        } else if (word == "--without") {
            options.without = value();
            std::istringstream names(options.without);
            for (std::string name; std::getline(names, name, ',');) {
                if (name == "layout")
                    options.rules.layoutFromNothing = false;
                else if (name == "history")
                    options.rules.historyGivesPaperBack = false;
                else if (name == "print")
                    options.rules.printShowsNameFields = false;
                else if (name == "edit")
                    options.rules.editsKeepTheirTyping = false;
                else
                    Usage();
            }
        } else {
            Usage();
        }
    }
    return options;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "command_runner: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paper a seed runs on: the one named, or one of all by the seed.
std::string PaperOfSeed(uint64_t seed, const std::string& named, const std::vector<std::string>& papers)
{
    if (!named.empty())
        return PaperPath(named);
    return papers[seed % papers.size()];
}

// --- the child: runs seeds, reporting each on standard output

// "seed N PAPER", then "ok", "skipped" (a paper the program does not open) or "fail RULE" with
// the report and its shortest replay up to a line "end".
int RunChild(const OPTIONS& options)
{
    PrepareCommandRuns();
    const std::vector<std::string> papers = RunnerPapers();
    for (uint64_t seed = options.firstSeed; seed <= options.lastSeed; seed += options.stride) {
        const std::string paper = PaperOfSeed(seed, options.paper, papers);
        std::cout << "seed " << seed << " " << PaperName(paper) << std::endl;
        bool opened = false;
        const auto started = std::chrono::steady_clock::now();
        // Each step is told before it runs, so that a stop of the process names its step.
        RUN_REPORT report = RunSteps(paper, SeededSteps(seed, options.steps, kRunnerClient), &opened,
                                     [](int index, const STEP&) { std::cout << "step " << index << std::endl; },
                                     options.rules);
        report.seed = seed;
        if (!opened) {
            std::cout << "skipped" << std::endl;
            continue;
        }
        if (!report.failure) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::cout << "ok " << static_cast<int>(seconds * 10) / 10.0 << " s" << std::endl;
            continue;
        }
        std::cout << "fail " << report.failure->rule << std::endl;
        std::cout << ReportText(report, ShortestReplay(report)) << "end" << std::endl;
    }
    return 0;
}

// --- one replay

int RunReplay(const OPTIONS& options)
{
    PrepareCommandRuns();
    const std::string text = ReadFile(options.replay);
    std::string paper = options.paper;
    std::istringstream lines(text);
    for (std::string line; paper.empty() && std::getline(lines, line);)
        if (line.rfind("# paper ", 0) == 0)
            paper = line.substr(8);
    std::vector<STEP> steps;
    std::string bad;
    if (paper.empty() || !ParseReplay(text, &steps, &bad)) {
        std::fprintf(stderr, "command_runner: %s\n", paper.empty() ? "the replay names no paper" : ("cannot read: " + bad).c_str());
        return 2;
    }
    if (options.trace) {
        // Each step with where the caret stands after it, then the paper's tree.
        CommandRun run(PaperPath(paper), options.rules);
        if (!run.Opened())
            return 2;
        std::optional<RUN_FAILURE> failure;
        for (size_t i = 0; i < steps.size() && !failure; ++i) {
            failure = run.Step(steps[i]);
            std::cout << i + 1 << ": " << StepText(steps[i]) << "\n    " << run.CaretText() << std::endl;
        }
        if (!failure && !steps.empty())
            failure = run.End();
        if (failure)
            std::cout << "fail " << failure->rule << "\n" << failure->detail << std::endl;
        std::cout << run.TreeText() << "the run's files: " << run.KeepFolder() << std::endl;
        return 0;
    }
    bool opened = false;
    RUN_REPORT report = RunSteps(PaperPath(paper), steps, &opened, {}, options.rules);
    if (!opened) {
        std::fprintf(stderr, "command_runner: the program does not open %s\n", paper.c_str());
        return 2;
    }
    if (!report.failure) {
        std::cout << "ok" << std::endl;
        return 0;
    }
    std::cout << "fail " << report.failure->rule << "\n" << ReportText(report, report.steps) << std::flush;
    return 1;
}

int PrintSeeds(const OPTIONS& options)
{
    const std::vector<std::string> papers = RunnerPapers();
    for (uint64_t seed = options.firstSeed; seed <= options.lastSeed; seed += options.stride) {
        std::cout << "# paper " << PaperName(PaperOfSeed(seed, options.paper, papers)) << "\n# seed " << seed << "\n"
                  << ReplayText(SeededSteps(seed, options.steps, kRunnerClient));
    }
    return 0;
}

int PrintBytes(const OPTIONS& options)
{
    const std::string bytes = ReadFile(options.bytes);
    const std::vector<std::string> papers = RunnerPapers();
    if (bytes.size() < 2 || papers.empty())
        return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::cout << "# paper " << PaperName(papers[data[0] % papers.size()]) << "\n"
              << ReplayText(StepsFromBytes(data + 1, bytes.size() - 1, 200, kRunnerClient));
    return 0;
}

// --- the parent: children, their stops, the shortest replays of the stops and the catalogue

// What a stopped process's error stream says of the stop: the sanitizer's kind of error and the
// first function of its stack, an assertion's text, or the signal.
std::string StopSignature(const std::string& errors, int exitCode, bool crashed)
{
    auto firstFrame = [&errors](size_t from) {
        const size_t frame = errors.find("#0 ", from);
        if (frame == std::string::npos)
            return std::string();
        const size_t in = errors.find(" in ", frame);
        const size_t lineEnd = errors.find('\n', frame);
        if (in == std::string::npos || in > lineEnd)
            return std::string();
        std::string function = errors.substr(in + 4, lineEnd - in - 4);
        if (const size_t space = function.find(' '); space != std::string::npos)
            function.erase(space);
        if (const size_t paren = function.find('('); paren != std::string::npos)
            function.erase(paren);
        return " in " + function;
    };
    if (const size_t at = errors.find("ERROR: AddressSanitizer: "); at != std::string::npos) {
        std::string kind = errors.substr(at + 25, errors.find_first_of(" \n", at + 25) - at - 25);
        return "AddressSanitizer " + kind + firstFrame(at);
    }
    if (const size_t at = errors.find("runtime error: "); at != std::string::npos) {
        const size_t start = errors.rfind('\n', at);
        std::string line = errors.substr(start == std::string::npos ? 0 : start + 1, errors.find('\n', at) - start - 1);
        if (const size_t colon = line.find(": runtime error"); colon != std::string::npos) {
            const size_t slash = line.rfind('/', colon);
            line = line.substr(slash == std::string::npos ? 0 : slash + 1);
        }
        return "UndefinedBehaviorSanitizer " + line;
    }
    if (const size_t at = errors.find("Assertion `"); at != std::string::npos) {
        const size_t end = errors.find("' failed", at);
        return "assertion " + errors.substr(at + 10, end == std::string::npos ? 60 : end - at - 9);
    }
    if (crashed)
        return "signal " + std::to_string(exitCode);
    return "exit " + std::to_string(exitCode);
}

struct CHILD_RESULT {
    bool finished = false;  // ended with the status given
    int exitCode = 0;
    bool crashed = false;
    std::string output;
    std::string errors;
};

QStringList ChildEnvironment()
{
    QStringList environment = QProcess::systemEnvironment();
    // The sanitizers' settings of the tests, unless the caller set their own.
    auto setDefault = [&environment](const QString& name, const QString& value) {
        for (const QString& entry : environment)
            if (entry.startsWith(name + "="))
                return;
        environment << name + "=" + value;
    };
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("ASAN_OPTIONS", "intercept_tls_get_addr=0:detect_leaks=0");
    setDefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    return environment;
}

// One replay in a child process, to see how it stops.
CHILD_RESULT RunReplayInChild(const std::string& program, const std::string& paper, const std::vector<STEP>& steps,
                              const std::string& scratch, const std::string& without)
{
    {
        std::ofstream file(scratch, std::ios::binary);
        file << "# paper " << paper << "\n" << ReplayText(steps);
    }
    QProcess process;
    process.setEnvironment(ChildEnvironment());
    QStringList arguments{"--replay", QString::fromStdString(scratch)};
    if (!without.empty())
        arguments << "--without" << QString::fromStdString(without);
    process.start(QString::fromStdString(program), arguments);
    CHILD_RESULT result;
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
    }
    result.finished = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

// The most replays a stop's cutting runs, each a process of its own, and the most time it takes;
// a stop whose replay is this short already is not cut again.
constexpr int kMostCandidates = 150;
constexpr auto kMostCuttingTime = std::chrono::minutes(6);
constexpr size_t kShortEnough = 12;

struct CATALOGUE_ENTRY {
    int count = 0;
    uint64_t firstSeed = 0;
    std::string paper;
    std::string shortest;
    size_t shortestSteps = 0;
};

class Parent {
public:
    Parent(const OPTIONS& options, const std::string& program) : m_options(options), m_program(program) {}

    int Run();

private:
    struct CHILD {
        std::unique_ptr<QProcess> process;
        uint64_t nextSeed = 0;      // the seed the child would start with again
        uint64_t currentSeed = 0;
        std::string currentPaper;
        int currentStep = -1;
        bool inSeed = false;
        std::string pending;        // output not yet read as whole lines
        std::string failure;        // the report being read
        bool readingFailure = false;
    };

    void Start(CHILD& child, uint64_t fromSeed);
    void ReadLines(CHILD& child);
    void Record(const std::string& signature, uint64_t seed, const std::string& paper, const std::string& text,
                size_t steps);
    void ShrinkStop(const CHILD& child, const std::string& signature);
    bool TimeIsUp() const { return std::chrono::steady_clock::now() >= m_deadline; }

    const OPTIONS& m_options;
    std::string m_program;
    std::vector<std::string> m_papers = RunnerPapers();
    std::chrono::steady_clock::time_point m_deadline;
    std::map<std::string, CATALOGUE_ENTRY> m_catalogue;
    int m_runs = 0;
    int64_t m_steps = 0;  // the steps the runs ran, the failing ones up to their failure
    int m_skipped = 0;
};

void Parent::Start(CHILD& child, uint64_t fromSeed)
{
    child.process = std::make_unique<QProcess>();
    child.process->setEnvironment(ChildEnvironment());
    QStringList arguments = {"--child", "--seeds",
                             QString::fromStdString(std::to_string(fromSeed) + "-" + std::to_string(m_options.lastSeed)),
                             "--stride", QString::number(static_cast<qulonglong>(m_options.stride * m_options.jobs)),
                             "--steps", QString::number(m_options.steps)};
    if (!m_options.paper.empty())
        arguments << "--paper" << QString::fromStdString(m_options.paper);
    if (!m_options.without.empty())
        arguments << "--without" << QString::fromStdString(m_options.without);
    child.process->start(QString::fromStdString(m_program), arguments);
    child.process->waitForStarted();
    child.nextSeed = fromSeed;
    child.inSeed = false;
    child.pending.clear();
    child.readingFailure = false;
}

void Parent::Record(const std::string& signature, uint64_t seed, const std::string& paper, const std::string& text,
                    size_t steps)
{
    CATALOGUE_ENTRY& entry = m_catalogue[signature];
    if (entry.count == 0 || steps < entry.shortestSteps) {
        entry.shortest = text;
        entry.shortestSteps = steps;
        entry.paper = paper;
    }
    if (entry.count == 0)
        entry.firstSeed = seed;
    ++entry.count;
    std::cout << "=== seed " << seed << ": " << signature << "\n" << text << std::flush;
    if (!m_options.out.empty()) {
        std::ofstream file(m_options.out + "/seed-" + std::to_string(seed) + ".replay", std::ios::binary);
        file << "# " << signature << "\n" << text;
    }
}

void Parent::ReadLines(CHILD& child)
{
    child.pending += child.process->readAllStandardOutput().toStdString();
    size_t end;
    while ((end = child.pending.find('\n')) != std::string::npos) {
        const std::string line = child.pending.substr(0, end);
        child.pending.erase(0, end + 1);
        if (child.readingFailure) {
            if (line == "end") {
                child.readingFailure = false;
                const std::string rule = child.failure.substr(0, child.failure.find('\n'));
                const std::string text = child.failure.substr(child.failure.find('\n') + 1);
                size_t steps = 0;
                std::istringstream lines(text);
                for (std::string l; std::getline(lines, l);)
                    steps += !l.empty() && l[0] != '#' ? 1 : 0;
                Record(rule, child.currentSeed, child.currentPaper, text, steps);
                child.inSeed = false;
                ++m_runs;
            } else {
                child.failure += line + "\n";
            }
            continue;
        }
        if (line.rfind("step ", 0) == 0) {
            child.currentStep = std::atoi(line.c_str() + 5);
            ++m_steps;
        } else if (line.rfind("seed ", 0) == 0) {
            std::istringstream words(line.substr(5));
            words >> child.currentSeed >> child.currentPaper;
            child.currentStep = -1;
            child.inSeed = true;
            child.nextSeed = child.currentSeed + m_options.stride * static_cast<uint64_t>(m_options.jobs);
        } else if (line.rfind("ok", 0) == 0 || line == "skipped") {
            child.inSeed = false;
            (line == "skipped" ? m_skipped : m_runs) += 1;
        } else if (line.rfind("fail ", 0) == 0) {
            child.readingFailure = true;
            child.failure = line.substr(5) + "\n";
        }
    }
}

// A child stopped inside a seed: the seed's steps are cut down in children of their own to the
// shortest that still stop the same way.
void Parent::ShrinkStop(const CHILD& child, const std::string& signature)
{
    const std::string paper = child.currentPaper;
    std::vector<STEP> steps = SeededSteps(child.currentSeed, m_options.steps, kRunnerClient);
    // The steps after the one the process stopped in never ran.
    if (child.currentStep >= 0 && static_cast<size_t>(child.currentStep) < steps.size())
        steps.resize(static_cast<size_t>(child.currentStep) + 1);
    const std::string scratch = (m_options.out.empty() ? std::filesystem::temp_directory_path().string() : m_options.out) + "/candidate-" +
                                std::to_string(child.currentSeed) + ".replay";
    int candidates = 0;
    const auto cutUntil = std::chrono::steady_clock::now() + kMostCuttingTime;
    auto stopsTheSameWay = [&](const std::vector<STEP>& candidate) {
        if (++candidates > kMostCandidates || std::chrono::steady_clock::now() >= cutUntil) {
            candidates = std::max(candidates, kMostCandidates + 1);
            return false;
        }
        const CHILD_RESULT result = RunReplayInChild(m_program, paper, candidate, scratch, m_options.without);
        if (result.exitCode == 0 && !result.crashed)
            return false;
        if (result.output.rfind("fail ", 0) == 0)
            return false;  // a broken rule is another way of failing
        return StopSignature(result.errors, result.exitCode, result.crashed) == signature;
    };
    std::string note;
    std::vector<STEP> shortest = steps;
    if (!stopsTheSameWay(steps))
        note = "# (the steps alone do not stop it again: the process's earlier seeds may have a part in it)\n";
    else
        shortest = ShortestFailingList<STEP>(steps, stopsTheSameWay);
    if (candidates > kMostCandidates)
        note += "# (cutting ended after its tries or its time: shorter replays may exist)\n";
    std::remove(scratch.c_str());
    std::string text = "# paper " + paper + "\n# seed " + std::to_string(child.currentSeed) + "\n# stopped: " +
                       signature + "\n" + note + "# replay (" + std::to_string(shortest.size()) + " steps)\n" +
                       ReplayText(shortest);
    Record(signature, child.currentSeed, paper, text, shortest.size());
}

int Parent::Run()
{
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_options.seconds);
    const auto started = std::chrono::steady_clock::now();
    std::vector<CHILD> children(static_cast<size_t>(m_options.jobs));
    for (size_t i = 0; i < children.size(); ++i)
        Start(children[i], m_options.firstSeed + m_options.stride * i);
    size_t running = children.size();
    while (running > 0) {
        for (CHILD& child : children) {
            if (!child.process)
                continue;
            child.process->waitForReadyRead(50);
            ReadLines(child);
            const bool ended = child.process->state() == QProcess::NotRunning;
            if (!ended && !TimeIsUp())
                continue;
            if (!ended) {
                child.process->kill();
                child.process->waitForFinished();
                child.process.reset();
                --running;
                continue;
            }
            ReadLines(child);
            const bool crashed = child.process->exitStatus() == QProcess::CrashExit;
            const int code = child.process->exitCode();
            const std::string errors = child.process->readAllStandardError().toStdString();
            child.process.reset();
            if (child.inSeed) {
                const std::string signature = StopSignature(errors, code, crashed);
                // A stop already cut down to a few steps is counted again, not cut again.
                const auto known = m_catalogue.find(signature);
                if (known != m_catalogue.end() && known->second.shortestSteps <= kShortEnough) {
                    std::cout << "--- seed " << child.currentSeed << " stopped: " << signature << " (known)" << std::endl;
                    ++known->second.count;
                } else {
                    std::cout << "--- seed " << child.currentSeed << " stopped: " << signature << "; cutting it short"
                              << std::endl;
                    ShrinkStop(child, signature);
                }
                ++m_runs;
                if (!TimeIsUp() && child.nextSeed <= m_options.lastSeed) {
                    Start(child, child.nextSeed);
                    continue;
                }
            }
            --running;
        }
    }
    const auto minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;
    std::cout << "\n=== catalogue: " << m_runs << " runs of " << m_options.steps << " steps, " << m_steps
              << " steps in all";
    if (m_skipped > 0)
        std::cout << " (" << m_skipped << " papers the program does not open skipped)";
    std::cout << " in " << static_cast<int>(minutes + 0.5) << " minutes\n";
    for (const auto& [signature, entry] : m_catalogue) {
        std::cout << "--- " << entry.count << " × " << signature << " (first seed " << entry.firstSeed << ", shortest "
                  << entry.shortestSteps << " steps on " << entry.paper << ")\n"
                  << entry.shortest;
    }
    if (m_catalogue.empty())
        std::cout << "no failure\n";
    return m_catalogue.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const OPTIONS options = ReadOptions(argc, argv);
    if (options.child)
        return RunChild(options);
    if (!options.replay.empty())
        return RunReplay(options);
    if (!options.bytes.empty())
        return PrintBytes(options);
    if (options.print)
        return PrintSeeds(options);
    QCoreApplication application(argc, argv);
    return Parent(options, QCoreApplication::applicationFilePath().toStdString()).Run();
}
