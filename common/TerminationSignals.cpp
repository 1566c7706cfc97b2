/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Requested Qt signal. OnSignal writes the signal number
 * as one byte into one end of a socket pair. A QSocketNotifier on the other end wakes the event
 * loop, and ReadSignal drains the bytes there. The pair and the handlers are process-wide, so the
 * destructor restores the default actions before closing the pair.
 */
#include "common/TerminationSignals.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{

#ifndef _WIN32
// Index 0 is written by the handler and index 1 is read by the notifier; a socket pair carries
// bytes both ways, so either end could serve.
int SignalPipe[2] = { -1, -1 };
constexpr int WatchedSignals[] = { SIGTERM, SIGHUP, SIGINT };

void OnSignal(int signalNumber)
{
    // write may change errno, and the code the signal interrupted could be reading errno at that
    // moment.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing else is safe in a signal handler; a full pipe already carries a request.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
    errno = saved;
}
#endif

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent)
    : QObject(parent)
{
#ifndef _WIN32
    // Non-blocking matters twice: the handler's write can never stall inside a signal, and
    // ReadSignal's loop ends on the read that finds nothing left. If the pair cannot be made, no
    // handler is installed and the signals keep their default actions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::ReadSignal);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by one of these signals resume rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : WatchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
#endif
}

TTerminationSignals::~TTerminationSignals()
{
#ifndef _WIN32
    if (SignalPipe[0] < 0)
        return;
    // Defaults go back first, so a signal arriving from here on takes its default action instead
    // of writing to a descriptor being closed.
    for (int signalNumber : WatchedSignals)
        ::signal(signalNumber, SIG_DFL);
    delete FNotifier;
    FNotifier = nullptr;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
#endif
}

void TTerminationSignals::ReadSignal()
{
#ifndef _WIN32
    char byte = 0;
    // Each byte is one delivery; SIGTERM twice emits Requested twice.
    while (::read(SignalPipe[1], &byte, 1) == 1)
        emit Requested(static_cast<unsigned char>(byte));
#endif
}
