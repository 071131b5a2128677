#include "engine/DurableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryMark = ".tmp-";

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// "<name>.tmp-<pid>-<count>-<8 hex>": the process id and a count keep two
// writers in one process or in two apart; the random part keeps a reused
// process id from meeting a file left by a killed one.
std::string TemporarySuffix() {
    static std::atomic<unsigned> count{0};
    static const unsigned salt = std::random_device{}();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u-%08x", kTemporaryMark, static_cast<long>(::getpid()),
                  count.fetch_add(1), salt ^ (count.load() * 0x9e3779b9u));
    return suffix;
}

bool IsTemporaryName(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return false;
    std::size_t i = mark + std::string_view(kTemporaryMark).size();
    auto digits = [&](bool hex) {
        const std::size_t start = i;
        while (i < name.size() && (std::isdigit(static_cast<unsigned char>(name[i])) ||
                                   (hex && std::isxdigit(static_cast<unsigned char>(name[i]))))) {
            ++i;
        }
        return i > start;
    };
    if (!digits(false) || i >= name.size() || name[i++] != '-') return false;
    if (!digits(false) || i >= name.size() || name[i++] != '-') return false;
    const std::size_t hexStart = i;
    return digits(true) && i == name.size() && i - hexStart == 8;
}

// Renames `from` to `to` only if `to` does not exist, in one step.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;  // EEXIST among them: the name is taken
#endif
    // Where the file system cannot rename without replacing: a hard link
    // fails on a taken name just as atomically; then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        // No hard links here either (the browser's file system): one process
        // owns the folder there, so a look and a rename cannot be raced.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec))) {
            errno = EEXIST;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        errno = e;
        return false;
    }
    return true;
}

}  // namespace

fs::path ResolveLinks(const fs::path& file) {
    fs::path at = file;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) return at;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;  // a loop: the write fails on it and is reported
}

bool WriteFileDurably(const fs::path& asked, std::string_view contents) {
    // A link stays a link: the file it points to gets the new contents.
    const fs::path file = ResolveLinks(asked);
    std::error_code ec;
    const fs::path folder = file.parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    fs::path tmp = file;
    tmp += TemporarySuffix();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    if (::close(fd) != 0 || !ok) {
        ::unlink(tmp.c_str());
        errno = ok ? errno : savedErrno;
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(tmp.c_str());
        errno = renameErrno;
        return false;
    }
    // Until the folder is on disk the rename may not be: a failed flush is a failed save.
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    const bool flushed = ::fsync(dirFd) == 0 || errno == EINVAL;  // EINVAL: a file system that cannot flush folders
    const int flushErrno = errno;
    ::close(dirFd);
    errno = flushErrno;
    return flushed;
}

SmallFile ReadSmallFile(const fs::path& file, std::size_t limit) {
    SmallFile out;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            // A dangling link, or a folder on the way that is a file: nothing is there
            // (a write then fails and says so); anything else unreadable says why.
            out.status = SmallFile::Status::Missing;
            return out;
        }
        out.status = SmallFile::Status::Unreadable;
        out.why = std::string("it cannot be looked at (") + std::strerror(errno) + ")";
        return out;
    }
    auto notAFile = [&](const char* what) {
        out.status = SmallFile::Status::NotAFile;
        out.why = std::string("it is ") + what + ", not a file";
        return out;
    };
    if (S_ISDIR(st.st_mode)) return notAFile("a folder");
    if (S_ISFIFO(st.st_mode)) return notAFile("a pipe");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return notAFile("a device");
    if (S_ISSOCK(st.st_mode)) return notAFile("a socket");
    if (!S_ISREG(st.st_mode)) return notAFile("something other than a file");
    auto tooBig = [&](unsigned long long size) {
        out.status = SmallFile::Status::TooBig;
        out.why = "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " expected";
        return out;
    };
    if (static_cast<unsigned long long>(st.st_size) > limit) return tooBig(static_cast<unsigned long long>(st.st_size));
    // Not blocking: the path may have become a pipe since it was looked at.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        out.status = SmallFile::Status::Unreadable;
        out.why = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return out;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notAFile("no longer a file");
    }
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            out.status = SmallFile::Status::Unreadable;
            out.why = std::string("it cannot be read (") + std::strerror(e) + ")";
            return out;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > limit) {
            ::close(fd);
            return tooBig(text.size());  // it grew while being read
        }
    }
    ::close(fd);
    out.status = SmallFile::Status::Ok;
    out.text = std::move(text);
    return out;
}

fs::path MoveAside(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return {};
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = file;
        candidate += ".damaged-" + std::to_string(n);
        if (RenameNoReplace(file, candidate)) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};
}

void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (IsTemporaryName(name) && it->is_regular_file(typeEc) && !it->is_symlink(typeEc)) {
            fs::remove(it->path(), typeEc);
        }
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

FileLock::State FileLock::Acquire(const fs::path& lockFile) {
    if (m_fd >= 0) return State::Held;
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return State::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return e == EWOULDBLOCK ? State::Busy : State::Failed;
    }
    m_fd = fd;
    return State::Held;
}

}  // namespace engine
