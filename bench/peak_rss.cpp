// peak_rss COMMAND [ARG...]: runs COMMAND with stdout and stderr passed
// through, waits for it and prints "peak_rss_kib=N" on its own stderr line
// last, exiting with the command's status. scripts/bench measures peak memory
// through it: a child that Python forks carries Python's own peak into its
// ru_maxrss past exec, so only a small parent like this one sees the
// program's own. POSIX only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: peak_rss COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const pid_t Child = fork();
    if (Child < 0)
        return 127;
    if (Child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int Status = 0;
    rusage Usage{};
    if (wait4(Child, &Status, 0, &Usage) != Child)
        return 127;
    std::fprintf(stderr, "peak_rss_kib=%ld\n", Usage.ru_maxrss);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}
