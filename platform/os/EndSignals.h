// Signals that ask a program to end (SIGINT, SIGTERM, SIGHUP: an interrupt,
// a kill, a logout) noted instead of ending the process at once, so that the
// program's loop ends it in order: settings saved, the log closed. The
// handler is async-signal-safe: it only stores the signal's number and
// writes one byte to a pipe. A loop tests endSignal() each pass, or waits on
// endSignalDescriptor() beside its other descriptors, which then reads as
// ready until the program ends.
#pragma once

#include <initializer_list>

namespace os {

class EndSignals {
public:
    // Catches SIGINT, SIGTERM and SIGHUP until the object goes, which puts
    // the earlier handlers back. A signal noted before is kept.
    EndSignals();
    // The same for other signals.
    explicit EndSignals(std::initializer_list<int> signals);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    struct Saved;
    Saved* saved_;
};

// The first signal noted, or 0.
int endSignal();

// Forgets the signal noted (a program starting its loop anew; tests).
void forgetEndSignal();

// Readable once a signal has been noted; -1 when the pipe could not be made.
// The same descriptor for the whole process, close-on-exec.
int endSignalDescriptor();

// After the orderly end: ends the process by `signal` with its default
// action, so that the parent sees how it ended.
[[noreturn]] void endBySignal(int signal);

}  // namespace os
