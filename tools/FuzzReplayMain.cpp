// The main of a libFuzzer harness's replay: it replays inputs through the harness's
// LLVMFuzzerTestOneInput, so ctest runs every harness over its corpus (fuzz_replay_<name>) and
// a harness that dies, on one input or on all, fails there with that input's name. In a build
// without libFuzzer it is zq_fuzz_<name>'s main; in one with it, zq_fuzz_replay_<name>'s, as
// libFuzzer's own replay (-runs=0) names no input.
//   zq_fuzz_<name> [-flag=value ...] <file or folder> ...
// Arguments starting with "-" are libFuzzer's options: -timeout=<seconds> is each input's
// limit, as there; the others are ignored, so a command line of the fuzz build replays the
// same inputs here. LLVMFuzzerInitialize runs first where the harness has one; then, as
// libFuzzer does with a corpus, the empty input; then each file named and each file below
// each folder named (in name order), once each, from a buffer of exactly its size. A harness
// that crashes, aborts, gets a sanitizer report, hangs or exits on its own while an input runs
// fails the run with that input's name on standard error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// The sanitizers' runtime, where the build has one, calls back before it ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace
{
// The input being run, for the handlers below: they may only write() what is ready.
char current[4096] = "(none)";
bool running = false;
// Each input's limit in seconds (-timeout=), 0 for none.
unsigned limit = 0;
// The handlers found at the start (the sanitizers' own, where they have them), taken back
// after the input's name is out.
struct sigaction previous[NSIG];
const int deadly[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void say(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

void sayInput(const char* what)
{
    say("zq fuzz replay: ");
    say(what);
    say(" while running input ");
    say(current);
    say("\n");
}

void onSignal(int signal, siginfo_t* info, void*)
{
    sayInput(signal == SIGABRT ? "aborted" : "crashed");
    ::sigaction(signal, &previous[signal], nullptr);
    // A fault comes again when the instruction is retried on return; a sent signal does not.
    if (info->si_code <= 0 || signal == SIGABRT)
        ::raise(signal);
}

void onAlarm(int)
{
    sayInput("timed out");
    ::_exit(1);
}

void onSanitizerDeath()
{
    sayInput("sanitizer report");
}

void onExit()
{
    // exit() from inside the harness would otherwise end the run as a success.
    if (running)
    {
        sayInput("exited");
        ::_exit(1);
    }
}

void collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    else if (std::filesystem::is_regular_file(path, error))
        files.push_back(path);
    else
    {
        std::fprintf(stderr, "zq fuzz replay: no such file or folder: %s\n", path.c_str());
        std::exit(2);
    }
}

void run(const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::snprintf(current, sizeof current, "%s", name);
    // An exact copy, so a read past the end meets the sanitizer rather than spare capacity.
    std::uint8_t* data = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    running = true;
    ::alarm(limit);
    LLVMFuzzerTestOneInput(data, bytes.size());
    ::alarm(0);
    running = false;
    delete[] data;
}
} // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_sigaction = &onSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : deadly)
        ::sigaction(signal, &action, &previous[signal]);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&onSanitizerDeath);
    std::atexit(&onExit);

    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-timeout=", 9) == 0)
            limit = static_cast<unsigned>(std::strtoul(argv[i] + 9, nullptr, 10));
        else if (argv[i][0] != '-')
            collect(argv[i], files);
    if (limit > 0)
        ::signal(SIGALRM, &onAlarm);

    run("(the empty input)", {});
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "zq fuzz replay: cannot read %s\n", file.c_str());
            return 2;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        run(file.c_str(), bytes);
    }
    std::fprintf(stderr, "zq fuzz replay: %zu inputs passed\n", files.size() + 1);
    return 0;
}
