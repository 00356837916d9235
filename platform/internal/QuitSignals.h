#pragma once

// The signals that ask the game to quit: SIGINT (Ctrl-C), SIGTERM, SIGHUP (a closed terminal, a logout) and
// SIGQUIT (Ctrl-\). While an object of this class lives, each of them is caught instead of ending the process:
// the signal is noted and a byte is written to a pipe, so that a driver asleep in poll() on the pipe wakes at
// once, however the signal fell between its checks. The signals that would end the game without a word are
// ignored meanwhile: SIGPIPE (a reader of the state lines that went away makes their write fail, which is said
// once like any failed write), SIGUSR1 and SIGUSR2 (the game has no use for them). The dispositions that were
// there before are put back when it goes.

#include <csignal>

namespace platform {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that came, or 0.
    static int received();
    // The shell's convention for a program ended by that signal: 128 + its number.
    static int status() { return 128 + received(); }
    // Readable once a signal has come (-1 when no pipe could be made; the signal is still noted).
    int fd() const { return pipe_[0]; }

private:
    static constexpr int kQuit[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    static constexpr int kIgnored[] = {SIGPIPE, SIGUSR1, SIGUSR2};
    struct sigaction oldQuit_[4] {};
    struct sigaction oldIgnored_[3] {};
    int pipe_[2] = {-1, -1};
};

}  // namespace platform
