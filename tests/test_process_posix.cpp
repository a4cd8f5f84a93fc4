// Child processes for the tests on POSIX systems.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "test_support.hpp"

namespace thq::test {
namespace {

// Reads until read returns 0 (every write end closed) or -1 (an error), so it returns only after
// each copy of the pipe's write end is gone; that is why callers close their own write ends before
// draining.
std::string drain(int fd) {
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
    return data;
}

// Starts argv with its standard streams on the given descriptors (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err,
            const std::map<std::string, std::string>& extraEnv, const std::vector<int>& toClose) {
    // In the child, the given descriptors are copied onto 0, 1 and 2, and the parent's ends in
    // `toClose` are closed; a child that kept the write end of its own standard input would never
    // see that input end.
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened in the child only, as the target of any stream passed as -1.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(in >= 0 ? in : devnull, 0);
        dup2(out >= 0 ? out : devnull, 1);
        dup2(err >= 0 ? err : devnull, 2);
        for (int fd : toClose) close(fd);
        for (const auto& [key, value] : extraEnv) {
            // An empty value removes the variable rather than setting it to an empty string.
            if (value.empty())
                unsetenv(key.c_str());
            else
                setenv(key.c_str(), value.c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execvp searches PATH when argv[0] holds no slash and returns only on failure.
        execvp(args[0], args.data());
        // 127 on a failed exec; _exit skips the atexit handlers and stream flushes of this forked
        // copy of the test process.
        _exit(127);
    }
    return pid;
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its status; a signal gives 128 plus its number, e.g. SIGKILL (9) gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& extraEnv) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    // The child's standard input is /dev/null.
    const pid_t pid = spawn(argv, -1, outPipe[1], errPipe[1], extraEnv, {outPipe[0], errPipe[0]});
    // Our copies of the write ends must go first, or drain would wait forever after the child
    // exits.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    // Standard error is read on its own thread while this one reads standard output: reading one
    // after the other would stall a child that filled the other pipe's buffer, and neither side
    // would finish.
    std::thread errReader([&] { result.err = drain(errPipe[0]); });
    result.out = drain(outPipe[0]);
    errReader.join();
    close(outPipe[0]);
    close(errPipe[0]);
    // Waiting only after both pipes reached their end also reaps the child.
    result.exitCode = exitCodeOf(pid);
    return result;
}

struct ChildProcess::Impl {
    pid_t pid = -1;
    int input = -1;   // our end of its standard input
    int output = -1;  // our end of its standard output
    int exitCode = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : impl_(std::make_unique<Impl>()) {
    int inPipe[2];
    int outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    // Standard error is descriptor 2, so the child writes straight to the test's own standard
    // error.
    impl_->pid = spawn(argv, inPipe[0], outPipe[1], 2, {}, {inPipe[1], outPipe[0]});
    close(inPipe[0]);
    close(outPipe[1]);
    // We keep the write end of its standard input; the child sees that input end only when finish
    // closes it.
    impl_->input = inPipe[1];
    impl_->output = outPipe[0];
}

ChildProcess::~ChildProcess() { finish(); }

// One byte per read, so no byte past the newline is taken from the pipe; the loop also stops at
// end or error, so at the child's end the line comes back empty, and a trailing '\r' is dropped.
std::string ChildProcess::readLine() {
    std::string line;
    char c = 0;
    while (read(impl_->output, &c, 1) == 1 && c != '\n') line += c;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A pid of -1 marks a finished child, so a second call, or the destructor after an explicit call,
// returns the stored code without waiting again.
int ChildProcess::finish() {
    if (impl_->pid < 0) return impl_->exitCode;
    // Its input is closed before the wait, so a child that reads until end of input can exit.
    close(impl_->input);
    close(impl_->output);
    impl_->exitCode = exitCodeOf(impl_->pid);
    impl_->pid = -1;
    return impl_->exitCode;
}

int runInChild(const std::function<int()>& body) {
    // Buffered output is flushed before fork; otherwise both parent and child would later write
    // the same buffered text.
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // 125 stays when body throws.
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        // _exit keeps the child from running this test program's static destructors and test
        // framework teardown.
        _exit(code);
    }
    return exitCodeOf(pid);
}

std::string runWithoutPrivileges(const std::function<std::string()>& action) {
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(channel[0]);
        std::string answer;
        // Supplementary groups and the group go before the user: once the user id is no longer 0,
        // the process may no longer change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            answer = "error: cannot give up the superuser's privileges";
        } else {
            try {
                answer = action();
            } catch (const std::exception& e) {
                answer = std::string("error: ") + e.what();
            }
        }
        (void)!write(channel[1], answer.data(), answer.size());
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    std::string answer = drain(channel[0]);
    close(channel[0]);
    // The exit status is not used; the wait only reaps the child.
    exitCodeOf(pid);
    return answer;
}

// mkfifo's mode is still reduced by the process's umask.
bool makeNamedPipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

}  // namespace thq::test
