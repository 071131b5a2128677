/*
 * Runs one private PostgreSQL server for the test process and makes fresh databases on it. The
 * first call to Shared runs Start, which finds the installed programs, builds the template cluster
 * under a file lock if it is missing, copies it to a temporary folder and starts a server there.
 * initdb, cp and pg_ctl go through RunProgram, which forks, switches user if asked and waits for
 * the exit status. The folder's path ties the steps together: it holds the data and logs, serves
 * as the host in connection strings, and tells the destructor whether there is anything to remove.
 */
#include "PgServer.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#ifndef BRIMLET_BOARD_PG_TEMPLATE
#error "the build names the template cluster's folder"
#endif

namespace board_test {
namespace {

namespace fs = std::filesystem;

// Both ids default to 0, which is root, so "run as the caller" is expressed by an empty optional,
// not by a default User.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs a program to its end, as `user` when given, its output to `log`; its exit status.
int RunProgram(const std::vector<std::string>& arguments, const std::optional<User>& user, const std::string& log) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Opened before the ids change, so the file is created with the caller's rights even where
        // `user` could not write.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (user) {
            // Groups and gid go first: once setuid has given up root, the process may no longer
            // change them.
            if (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0) _exit(126);
        }
        // The pointers borrow from `arguments`, which the child keeps until execv replaces it.
        // execv searches no PATH, so the first argument must be a full path.
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal gives -1, like a failed fork, so callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Changes the folder alone, not its contents, so it is called while the folder is still empty.
void Own(const fs::path& folder, const std::optional<User>& user) {
    if (user && chown(folder.c_str(), user->uid, user->gid) != 0) {
        // The server then fails to start and says so in its log.
    }
}

// mkdtemp writes the chosen name over the pattern's final XXXXXX, hence the mutable copy. An empty
// string means failure.
std::string MakeTemporary(const char* pattern) {
    std::string name = (fs::temp_directory_path() / pattern).string();
    return mkdtemp(name.data()) ? name : std::string();
}

std::string Tail(const std::string& file) {
    FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return "";
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, in)) text.append(buffer, got);
    std::fclose(in);
    // Keeps the end, where the last error stands: a 1000-byte log loses its first 400 bytes.
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

// The outcome of the first call is kept: after a failure, later calls return nullptr with the same
// reason and do not try again.
PgServer* PgServer::Shared(std::string& why) {
    static std::unique_ptr<PgServer> server;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        server.reset(new PgServer());
        if (!server->Start(failure)) server.reset();
    }
    why = failure;
    return server.get();
}

bool PgServer::Start(std::string& why) {
    std::vector<fs::path> found;
    std::error_code error;
    // With the error code, a missing folder yields an empty loop instead of an exception, and
    // `found` stays empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    }
    if (found.empty()) {
        why = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); scripts/deps test installs it";
        return false;
    }
    // Ordered as text, so of 14, 15 and 17 the last, 17, is taken.
    std::sort(found.begin(), found.end());
    m_bin = found.back().string();
    std::optional<User> user;
    if (geteuid() == 0) {
        // PostgreSQL refuses to run as root.
        const passwd* account = getpwnam("postgres");
        if (!account) {
            why = "running as root, and there is no postgres user to run PostgreSQL as";
            return false;
        }
        user = User{.uid = account->pw_uid, .gid = account->pw_gid};
        // initdb sends its helpers' output to /dev/null as that user.
        struct stat device{};
        if (stat("/dev/null", &device) != 0 || !(device.st_mode & S_IWOTH)) {
            why = "/dev/null is not writable by the postgres user (its mode was changed on this machine), so "
                  "initdb cannot run; chmod 666 /dev/null restores it";
            return false;
        }
    }

    // The template cluster, made once per build folder (initdb takes a few
    // seconds); a lock keeps test processes started together from making it twice.
    const fs::path cache = BRIMLET_BOARD_PG_TEMPLATE;
    fs::create_directories(cache.parent_path(), error);
    {
        // The lock file lies beside the cache, so clearing the cache leaves it alone. Closing the
        // descriptor releases the lock.
        int lock = ::open((cache.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) {
            why = "cannot lock " + cache.string() + ".lock";
            if (lock >= 0) ::close(lock);
            return false;
        }
        // Looked up under the lock, so a process that waited finds the template made meanwhile.
        // Leftovers are removed first, because cp would put its copy inside an existing folder.
        if (!fs::exists(cache / "PG_VERSION")) {
            fs::remove_all(cache, error);
            const std::string scratch = MakeTemporary("brimlet-pg-init-XXXXXX");
            Own(scratch, user);
            const std::string log = scratch + "/initdb.log";
            const int status = RunProgram({m_bin + "/initdb", "-D", scratch + "/data", "-U", "board", "--auth=trust",
                                           "-E", "UTF8", "--no-locale", "--no-sync"},
                                          user, log);
            if (status != 0) {
                why = "initdb failed: " + Tail(log);
                fs::remove_all(scratch, error);
                ::close(lock);
                return false;
            }
            RunProgram({"/bin/cp", "-a", scratch + "/data", cache.string()}, std::nullopt, "/dev/null");
            fs::remove_all(scratch, error);
        }
        ::close(lock);
    }

    m_folder = MakeTemporary("brimlet-pg-XXXXXX");
    if (m_folder.empty()) {
        why = "cannot make a temporary folder for PostgreSQL";
        return false;
    }
    Own(m_folder, user);
    const std::string data = m_folder + "/data";
    // -a keeps owner and modes, which PostgreSQL checks on its data folder.
    if (RunProgram({"/bin/cp", "-a", cache.string(), data}, std::nullopt, "/dev/null") != 0) {
        why = "cannot copy the template cluster " + cache.string();
        return false;
    }
    // Only a socket in the folder, and no waiting on the disk: the tests kill
    // the board, never this server.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + m_folder +
                                "' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c port=5432";
    const std::string log = m_folder + "/server.log";
    // -w returns once the server accepts connections, or fails after 120 seconds, so callers can
    // connect as soon as Start succeeds.
    if (RunProgram({m_bin + "/pg_ctl", "-D", data, "-l", log, "-o", options, "-w", "-t", "120", "start"}, user,
                   m_folder + "/pg_ctl.log") != 0) {
        why = "pg_ctl could not start the server: " + Tail(log) + Tail(m_folder + "/pg_ctl.log");
        return false;
    }
    m_running = true;
    return true;
}

PgServer::~PgServer() {
    if (m_folder.empty()) return;
    if (m_running) {
        std::optional<User> user;
        if (geteuid() == 0) {
            if (const passwd* account = getpwnam("postgres")) user = User{.uid = account->pw_uid, .gid = account->pw_gid};
        }
        // An immediate stop skips the final checkpoint, which is no loss as the data is deleted
        // next. -w waits so that the server is gone before its files are.
        RunProgram({m_bin + "/pg_ctl", "-D", m_folder + "/data", "-m", "immediate", "-w", "stop"}, user, "/dev/null");
    }
    std::error_code error;
    fs::remove_all(m_folder, error);
}

std::string PgServer::NewDatabase() {
    // A host that begins with a slash is a socket folder to libpq, and the port then merely forms
    // part of the socket's file name.
    const std::string server = "host=" + m_folder + " port=5432 user=board";
    const std::string name = "board" + std::to_string(++m_databases);
    PGconn* connection = PQconnectdb((server + " dbname=postgres").c_str());
    // A fixed name of our own making: nothing from outside goes into this text.
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return server + " dbname=" + name;
}

}  // namespace board_test
