#include "data/output_target.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace output_target {

namespace {

std::atomic<bool> readers_waited_for{true};

Resolved failure(int error) { return {std::nullopt, std::strerror(error)}; }

Resolved resolve_existing(const std::string& path, const struct stat& status);

Identity identity(const struct stat& status, std::string name = {}) {
    return {status.st_dev, status.st_ino, std::move(name)};
}

// The path with every link resolved, as the kernel resolves it; empty where
// it cannot be, errno saying why.
std::string real_path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

// A file not made yet: the real folder it would be made in, and its name.
Resolved new_file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "x/", "x/." and "x/.." name folders, which a file cannot be made as.
    if (name.empty() || name == "." || name == "..") return failure(EISDIR);
    const std::string real = real_path(folder);
    struct stat status;
    if (real.empty() || ::stat(real.c_str(), &status) != 0) return failure(errno);
    if (!S_ISDIR(status.st_mode)) return failure(ENOTDIR);
    const std::string file = real == "/" ? "/" + name : real + "/" + name;
    return {Target{Kind::replaced, file, identity(status, name)}, {}};
}

// Follows a chain of symbolic links to its end, `first` the first link's
// target: opening the chain for writing makes the file at its end.
Resolved follow(const std::string& path, std::string& first) {
    std::string at = path;
    // The kernel's own limit on links followed in one lookup.
    for (int links = 0; links < 40; ++links) {
        struct stat status;
        if (::lstat(at.c_str(), &status) != 0)
            return errno == ENOENT ? new_file(at) : failure(errno);
        // Made meanwhile: written as it now is.
        if (!S_ISLNK(status.st_mode)) {
            if (::stat(at.c_str(), &status) != 0) return failure(errno);
            return resolve_existing(at, status);
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
        if (length < 0) return failure(errno);
        if (length == 0 || length == sizeof target) return failure(ENAMETOOLONG);
        const std::string to(target, static_cast<std::size_t>(length));
        if (first.empty()) first = to;
        // A relative target is read from the link's folder, as the kernel reads it.
        const std::size_t slash = at.rfind('/');
        at = to.front() == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return failure(ELOOP);
}

// A symbolic link whose target is not there, or that leads round in a loop.
Resolved dangling(const std::string& path) {
    std::string first;
    Resolved made = follow(path, first);
    if (!made.target)
        made.error =
            "the symbolic link's target \"" + first + "\" cannot be resolved: " + made.error;
    return made;
}

Resolved resolve_existing(const std::string& path, const struct stat& status) {
    // Standard output's own file by a name (/dev/stdout, or the file it is
    // redirected to): written through it, so that a file it appends to is
    // appended to.
    struct stat out;
    if (::fstat(STDOUT_FILENO, &out) == 0 && identity(out) == identity(status))
        return {Target{Kind::standard_output, {}, identity(status)}, {}};
    // A folder goes to the replacing write too, which says what it is.
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        const std::string real = real_path(path);
        // Reached only through a link of /proc (a file since deleted, say): in place.
        if (!real.empty()) return {Target{Kind::replaced, real, identity(status)}, {}};
    }
    return {Target{Kind::in_place, path, identity(status)}, {}};
}

// A reader that has gone makes a write fail with EPIPE instead of ending the
// program by SIGPIPE (a window would vanish): the signal is held back in this
// thread while it writes, and one the write raised is taken away.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        held_before_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &mask_);
    }
    ~PipeSignalHeld() {
        if (broken && !held_before_) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

    bool broken = false;

  private:
    sigset_t pipe_, mask_;
    bool held_before_ = false;
};

}  // namespace

Resolved resolve(const std::string& path) {
    struct stat status;
    if (path == "-") {
        if (::fstat(STDOUT_FILENO, &status) != 0) return failure(errno);
        return {Target{Kind::standard_output, {}, identity(status)}, {}};
    }
    if (::stat(path.c_str(), &status) == 0) return resolve_existing(path, status);
    const int why = errno;
    struct stat link;
    if ((why == ENOENT || why == ELOOP) && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode))
        return dangling(path);
    return why == ENOENT ? new_file(path) : failure(why);
}

std::optional<Identity> identity_of(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identity(status);
}

void wait_for_readers(bool wait) { readers_waited_for = wait; }

std::optional<std::string> write_in_place(const Target& target, std::string_view bytes) {
    int out = STDOUT_FILENO;
    if (target.kind == Kind::standard_output) {
        // Whatever the program printed before comes first.
        std::fflush(stdout);
    } else {
        // No O_CREAT: a device or FIFO gone meanwhile is not made a plain file.
        // Non-blocking, a FIFO's open fails at once where nothing reads it.
        const int waits = readers_waited_for ? 0 : O_NONBLOCK;
        out = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | waits);
        if (out < 0 && errno == ENXIO && waits) return "no program reads from the pipe";
        if (out < 0) return std::strerror(errno);
    }
    std::optional<std::string> failed;
    PipeSignalHeld held;
    for (std::size_t done = 0; done < bytes.size() && !failed;) {
        const ssize_t written = ::write(out, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            // A non-blocking pipe: wait until the reader has taken some.
            pollfd ready{out, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            held.broken = written < 0 && errno == EPIPE;
            failed = std::strerror(written == 0 ? EIO : errno);
        }
    }
    if (out != STDOUT_FILENO && ::close(out) != 0 && !failed) failed = std::strerror(errno);
    return failed;
}

}  // namespace output_target
