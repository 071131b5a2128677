#pragma once
// The board's checker on the real game: every replay is re-played headless on
// the game's own scene with the board's content (app/Verify.h), and the
// upgrade levels it starts with are priced from the game's upgrade tables.
//
// The game keeps process-wide state while it plays, so one process verifies
// one replay at a time. The service therefore verifies in worker processes
// (this same program, started with --verify-worker), as many as it is given
// cores for: runs are verified side by side, and a replay that crashed the
// game's code would take down one worker, not the service (the worker is
// started again and the run refused). With no workers, verification runs on
// one thread of this process (the tests).
#include "board/Checker.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace board {

struct CheckerSetup {
    std::filesystem::path content;  // the game's content folder
    int workers = 0;                // verifying processes; 0: a thread of this process
    std::filesystem::path program;  // the program that serves --verify-worker (brimlet-board)
};

class GameCheckerPool;

// Loads the content once (and starts the workers); nothing, with `why`, when it cannot.
std::unique_ptr<RunChecker> MakeGameChecker(const CheckerSetup& setup, std::string& why);

// The workers' process ids (the tests kill one); empty without workers.
std::vector<pid_t> CheckerWorkers(RunChecker& checker);

// A worker's life: loads the content, then verifies each replay read from
// descriptor 3 and writes the verdict to descriptor 4, until the input ends.
// The exit status.
int RunVerifyWorker(const std::filesystem::path& content);

}  // namespace board
