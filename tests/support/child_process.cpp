// Forked children that report back on a pipe; the ordinary user is nobody (65534) in place of
// root.
#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/engine/log.h"

namespace contrail::test {

namespace {
// Runs a check in a forked child and brings its findings back to the parent as text through a
// pipe. Both public runners go through run; the ordinary-user one also gives up root's rights in
// the child before the body starts.
constexpr uid_t kNobody = 65534;

bool isRoot() {
    return geteuid() == 0;
}

// A write may take only part of the text, so the loop goes on from where the last one stopped.
void writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n <= 0) return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

Findings run(const std::function<void(Findings&)>& body, bool ordinary) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("no fork");
    if (child == 0) {
        close(fds[0]);
        Log::setEcho(false);
        // The user id goes last, because changing the groups needs the rights that setuid gives
        // up. A failure shows as "90" under "exit".
        if (ordinary && isRoot() &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(90);
        Findings found;
        body(found);
        std::string text;
        // One finding a line: name, a tab, the value with its line ends escaped.
        for (const auto& [name, value] : found) {
            std::string v;
            for (char c : value) v += c == '\n' ? std::string("\\n") : std::string(1, c);
            text.append(name).append("\t").append(v).append("\n");
        }
        writeAll(fds[1], text);
        // Skips the exit handlers and buffered output inherited from the parent.
        _exit(0);
    }
    // While the parent holds a write end, its read never sees the end of the pipe.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // Read before waiting: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Findings found;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        size_t tab = line.find('\t');
        // Only the first tab splits, so a value may hold tabs.
        if (tab != std::string::npos) found[line.substr(0, tab)] = line.substr(tab + 1);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    found["exit"] = WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                      : "signal " + std::to_string(WTERMSIG(status));
    return found;
}

}  // namespace

Findings inChildProcess(const std::function<void(Findings&)>& body) {
    return run(body, false);
}

Findings asOrdinaryUser(const std::function<void(Findings&)>& body) {
    return run(body, true);
}

void giveToOrdinaryUser(const std::filesystem::path& path) {
    if (!isRoot()) return;  // an ordinary user's own files are theirs already
    // Changes a symbolic link itself, not its target.
    auto give = [](const std::filesystem::path& p) {
        if (lchown(p.c_str(), kNobody, kNobody) != 0)
            throw std::runtime_error("cannot give " + p.string() + " away");
    };
    give(path);
    if (std::filesystem::is_directory(path))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            give(entry.path());
}

}  // namespace contrail::test
