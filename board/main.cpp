// brimlet-board: the leaderboard service. Reads its settings, opens the store,
// loads the content the runs are verified on, and serves until SIGINT or
// SIGTERM. docs/board.md tells how to run and deploy it.
#include "board/GameChecker.h"
#include "board/PostgresStorage.h"
#include "board/Settings.h"
#include "board/SqliteStorage.h"

#include <sched.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#ifndef BRIMLET_BOARD_CONTENT_DIR
#error "the build names the content folder"
#endif

// Startup runs in order of dependence: settings, pepper, names, checker, storage, then the server
// that uses them. Exit status 2 means the arguments or environment do not suffice, 1 that
// something failed to start or serve, and 0 a normal end.
int main(int argc, char** argv) {
    using namespace board;
    // The service starts its verifying processes as this same program.
    if (argc == 3 && std::string(argv[1]) == "--verify-worker") return RunVerifyWorker(argv[2]);
    Settings settings;
    std::string why;
    if (!ParseSettings(std::vector<std::string>(argv + 1, argv + argc), settings, why)) {
        std::cerr << "brimlet-board: " << why << "\n";
        return 2;
    }
    if (settings.help) {
        std::cout << SettingsHelp();
        return 0;
    }
    // The data folder is settled before the paths built on it, and content before names. With
    // --data /srv/b, the store becomes /srv/b/board.sqlite and the pepper /srv/b/pepper, unless
    // each was given.
    if (settings.data.empty()) {
        std::optional<std::filesystem::path> data = DefaultDataFolder();
        if (!data) {
            std::cerr << "brimlet-board: neither XDG_DATA_HOME nor HOME is set; give --data DIR\n";
            return 2;
        }
        settings.data = *data;
    }
    if (settings.content.empty()) settings.content = BRIMLET_BOARD_CONTENT_DIR;
    if (settings.names.empty()) settings.names = settings.content / "Names.csv";
    if (settings.sqlite.empty()) settings.sqlite = settings.data / "board.sqlite";
    if (settings.pepperFile.empty()) settings.pepperFile = settings.data / "pepper";

    ServerSetup setup;
    // A pepper from the environment wins, and the file is then neither read nor made.
    if (!settings.pepper.empty()) {
        setup.pepper = settings.pepper;
    } else if (!LoadPepper(settings.pepperFile, setup.pepper, why)) {
        std::cerr << "brimlet-board: " << why << "\n";
        return 1;
    }
    {
        std::ifstream in(settings.names, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in || !ParseNames(text.str(), setup.names, why)) {
            std::cerr << "brimlet-board: " << settings.names.string() << ": " << (in ? why : "cannot read it") << "\n";
            return 1;
        }
    }
    // Asks for the cores this process may run on, which can be fewer than the machine has. 16
    // usable cores give 8 verifiers and 3 give 3; a failed call counts as one core.
    if (settings.verifiers == 0) {
        cpu_set_t cores;
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        settings.verifiers = std::clamp(usable, 1, 8);
    }
    std::error_code noSelf;
    // The path of the running executable, handed over so that workers can be started from the same
    // program. If the link cannot be read, the checker is asked for 0 workers.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", noSelf);
    std::unique_ptr<RunChecker> checker = MakeGameChecker(
        {.content = settings.content, .workers = noSelf ? 0 : settings.verifiers, .program = self}, why);
    if (!checker) {
        std::cerr << "brimlet-board: " << settings.content.string() << ": " << why << "\n";
        return 1;
    }
    std::unique_ptr<Storage> storage;
    std::string storageName;
    try {
        if (!settings.postgres.empty()) {
            storage = std::make_unique<PostgresStorage>(settings.postgres, settings.postgresConnections);
            storageName = "postgres";  // never the connection string: it may hold a password
        } else {
            storage = std::make_unique<SqliteStorage>(settings.sqlite);
            storageName = "sqlite " + settings.sqlite.string();
        }
    } catch (const StorageError& error) {
        std::cerr << "brimlet-board: " << error.what() << "\n";
        return 1;
    }

    // The setup holds plain pointers. `storage` and `checker` stay the owners and are declared
    // before the server, so they are destroyed after it.
    setup.storage = storage.get();
    setup.checker = checker.get();
    setup.site = settings.site;
    setup.limits = settings.limits;
    setup.threads = settings.threads;
    setup.trustProxy = settings.trustProxy;
    setup.accessLog = settings.accessLog;
    if (!settings.site.empty() && !std::filesystem::is_directory(settings.site)) {
        std::cerr << "brimlet-board: --site " << settings.site.string() << " is not a folder\n";
        return 1;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; the
    // request threads, started after this, inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the process by
    // default; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);

    BoardServer server(setup);
    // Returns the port really in use, which matters when 0 was asked for; a negative one means
    // failure.
    const int port = server.Bind(settings.host, settings.port);
    if (port < 0) {
        std::cerr << "brimlet-board: cannot listen on " << settings.host << ":" << settings.port << "\n";
        return 1;
    }
    // The signals are already blocked, so one that arrives before this thread waits stays pending
    // and is not lost. Stop runs on an ordinary thread, free of the limits on signal handlers.
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    // Detached because Run may also return without a signal, and a join would then wait for one
    // that never comes.
    watcher.detach();
    const bool ipv6 = settings.host.find(':') != std::string::npos;
    std::cout << "brimlet-board: listening on http://" << (ipv6 ? "[" : "") << settings.host << (ipv6 ? "]" : "") << ":"
              << port << "/ (" << storageName << ", " << settings.verifiers << " verifying" << (settings.site.empty() ? "" : ", site " + settings.site.string())
              << ")" << std::endl;
    const bool served = server.Run();
    std::cout << "brimlet-board: stopped" << std::endl;
    return served ? 0 : 1;
}
