// Runs a program as a child of this small process and prints what it cost: its exit status, the
// processor milliseconds of it and of the processes it waited for, and the largest resident size
// among them in KiB, as one line "status cpu_ms peak_kib" on the standard output. The program's
// own output goes to /dev/null.
//
// A benchmark starts programs through this one because a child's maximum resident size counts the
// memory of the process it was forked from until it starts its program: started straight from a
// benchmark holding a big paper, the child's peak is the benchmark's own.
//     child_cost PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: child_cost PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        if (nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0 || dup2(nothing, STDERR_FILENO) < 0)
            _exit(127);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 1;
    const long long cpuMicroseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                                      usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%d %.3f %ld\n", exitStatus, static_cast<double>(cpuMicroseconds) / 1e3, usage.ru_maxrss);
    return 0;
}
