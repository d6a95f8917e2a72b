/*
 * Relays TCP connections between a program and a server on the loopback address, with faults made
 * on demand. One thread runs the loop: it accepts clients, connects each to the target port, reads
 * from both sides into timed queues and writes out what is due. The public methods run on the
 * caller's thread and exchange state with the loop under the mutex or through atomics; a byte in
 * the wake pipe ends the loop's poll early. While the loop runs, it alone adds and removes links,
 * so it walks the list without the lock and locks to change it.
 */
#include "LinkRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// What one read brought, or the rest of it after a partial write, with the earliest time it may go
// on. Pieces leave in the order they were read, so one that is not yet due holds back those behind
// it.
struct Piece
{
    Clock::time_point due;
    std::string bytes;
};

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void resetAndClose(int fd)
{
    if (fd < 0)
        return;
    linger l{1, 0}; // a reset, not an orderly end
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

} // namespace

// An accepted client paired with its connection to the server. The mode and the round trips are
// atomic because the loop uses them without the lock while callers set or read them. A descriptor
// of -1 is already closed, and the destructor passes over it.
struct LinkRelay::Link
{
    int fd[2] = {-1, -1};        // 0: the program's side, 1: the server's side
    std::deque<Piece> toward[2]; // toward[i]: bytes waiting to be written to fd[i]
    bool closed = false;
    std::atomic<int> own{-1}; // a mode of its own, else (-1) the relay's
    long long number = 0;
    std::atomic<long long> roundTrips{0};
    int lastFrom = 1; // the side that sent last
    Mode modeOr(Mode relay) const { return own < 0 ? relay : Mode(own.load()); }
    ~Link()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
};

LinkRelay::LinkRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The address was bound with port 0, which lets the kernel choose a free port; the number is
    // read back here.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    ::listen(m_listen, 64);
    nonBlocking(m_listen);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
    // Started last, because the loop uses the listening socket and the pipe from its first round.
    m_thread = std::thread([this] { run(); });
}

LinkRelay::~LinkRelay()
{
    m_stop = true;
    [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1);
    // The loop must have ended before the links and descriptors it works on are released.
    m_thread.join();
    m_links.clear();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void LinkRelay::setMode(Mode mode)
{
    {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
    }
    [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1);
}

LinkRelay::Mode LinkRelay::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

void LinkRelay::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

// Only leaves a request: the loop resets the connections at the start of its next round, so
// connections() may still count them right after this returns.
void LinkRelay::cutAll()
{
    {
        std::lock_guard lock(m_mutex);
        m_cut = true;
    }
    [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1);
}

int LinkRelay::connections() const
{
    std::lock_guard lock(m_mutex);
    return int(m_links.size());
}

// The count goes down as links are accepted. With passing 1, the next link follows the relay's
// mode and the second and later ones keep the given mode; links already open are not touched.
void LinkRelay::holdLaterLinks(int passing, Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_passing = passing;
    m_laterMode = mode;
}

void LinkRelay::releaseLinks()
{
    {
        std::lock_guard lock(m_mutex);
        m_passing = -1;
        for (auto& l : m_links)
            l->own = -1;
    }
    [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1);
}

bool LinkRelay::setLinkMode(long long link, std::optional<Mode> mode)
{
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& l : m_links)
            if (l->number == link && !l->closed) {
                l->own = mode ? int(*mode) : -1;
                found = true;
            }
    }
    [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1);
    return found;
}

long long LinkRelay::bytesFromServer() const
{
    return m_fromServer.load();
}

long long LinkRelay::newestLink() const
{
    std::lock_guard lock(m_mutex);
    return m_linksOpened;
}

long long LinkRelay::roundTrips(long long link) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_links)
        if (l->number == link)
            return l->roundTrips.load();
    return -1;
}

// Asks the kernel how much waits in the receive buffer of the program's side. Bytes the relay has
// read and queued for the server are not counted.
long long LinkRelay::unreadFromProgram(long long link) const
{
    std::lock_guard lock(m_mutex); // the relay closes a link's sockets under it
    for (const auto& l : m_links) {
        int unread = 0;
        if (l->number == link)
            return l->fd[0] >= 0 && ::ioctl(l->fd[0], FIONREAD, &unread) == 0 ? unread : -1;
    }
    return -1;
}

void LinkRelay::run()
{
    char buffer[65536];
    while (!m_stop) {
        Mode relayMode;
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(m_mutex);
            relayMode = m_mode;
            delay = m_delay;
            if (m_cut) {
                for (auto& l : m_links) {
                    resetAndClose(l->fd[0]);
                    resetAndClose(l->fd[1]);
                    // Marked as closed so that the link's destructor does not close the same
                    // numbers again, which could by then belong to other sockets.
                    l->fd[0] = l->fd[1] = -1;
                }
                m_links.clear();
                m_cut = false;
            }
        }
        const auto now = Clock::now();
        // What is due goes on (unless the link stalls or drops).
        for (auto& l : m_links) {
            const Mode mode = l->modeOr(relayMode);
            // Pieces queued before a stall or drop stay in the queue and go out once the link
            // passes again.
            for (int side = 0; side < 2 && mode == Mode::Pass; ++side) {
                auto& queue = l->toward[side];
                while (!queue.empty() && queue.front().due <= now) {
                    Piece& p = queue.front();
                    const ssize_t n = ::send(l->fd[side], p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
                    if (n < 0) {
                        if (errno != EAGAIN && errno != EWOULDBLOCK)
                            l->closed = true;
                        break;
                    }
                    // A send may take only part: of 1000 bytes with 600 taken, 400 stay at the
                    // front and wait until the socket is writable.
                    p.bytes.erase(0, size_t(n));
                    if (!p.bytes.empty())
                        break;
                    queue.pop_front();
                }
            }
        }
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_links, [](const std::unique_ptr<Link>& l) { return l->closed; });
        }

        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        for (auto& l : m_links) {
            const Mode mode = l->modeOr(relayMode);
            for (int side = 0; side < 2; ++side) {
                // A stalled link reads nothing: the bytes wait in the kernel's buffers.
                short events = mode == Mode::Stall ? 0 : POLLIN;
                // Writability is asked for only when a piece is due; an idle socket is nearly
                // always writable and would end each poll at once.
                if (mode == Mode::Pass && !l->toward[side].empty() && l->toward[side].front().due <= now)
                    events |= POLLOUT;
                fds.push_back({l->fd[side], events, 0});
            }
        }
        // A round waits 50 ms at most, less when a piece is due sooner: one due in 20 ms gives 20.
        // An overdue piece gives 1, since a negative timeout would make poll wait without end.
        int timeout = 50;
        for (auto& l : m_links)
            for (auto& q : l->toward)
                if (!q.empty())
                    timeout = std::min<int>(
                        timeout, int(std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           q.front().due - now)
                                                           .count())));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            while (::read(m_wake[0], buffer, sizeof buffer) > 0) {
            }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client < 0)
                    break;
                auto link = std::make_unique<Link>();
                link->fd[0] = client;
                link->fd[1] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                addr.sin_port = htons(uint16_t(m_targetPort));
                // The socket still blocks here, so the result of the connect is known at once; it
                // turns non-blocking only afterwards. The lock is not held meanwhile, so callers
                // need not wait for it.
                if (::connect(link->fd[1], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                    resetAndClose(client);
                    link->fd[0] = -1;
                    continue;
                }
                nonBlocking(link->fd[1]);
                std::lock_guard lock(m_mutex);
                // Numbers only count up and are not reused, so the number of a closed link cannot
                // match a later one.
                link->number = ++m_linksOpened;
                if (m_passing == 0)
                    link->own = int(m_laterMode);
                else if (m_passing > 0)
                    --m_passing;
                m_links.push_back(std::move(link));
            }
        }
        // The first two entries are the pipe and the listening socket, then come two per link in
        // list order. New links are appended and none is removed between the poll and this walk,
        // so the positions still match.
        size_t i = 2;
        for (auto& l : m_links) {
            const Mode mode = l->modeOr(relayMode);
            for (int side = 0; side < 2; ++side, ++i) {
                if (i >= fds.size() || fds[i].fd != l->fd[side])
                    continue; // a link accepted during this round
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(l->fd[side], buffer, sizeof buffer, 0);
                if (n <= 0) {
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                        l->closed = true;
                    continue;
                }
                // The bytes are read and thrown away, so the sender sees them accepted; they enter
                // neither the byte count nor the round trips.
                if (mode == Mode::Drop)
                    continue; // gone, as on a link that is cut
                // Reads from sides 0, 0, 1, 0 make two round trips: the first counts because
                // lastFrom starts at 1, the second 0 follows another 0, and the last comes after
                // the server's answer.
                if (side == 1)
                    m_fromServer += n;
                else if (l->lastFrom == 1)
                    ++l->roundTrips;
                l->lastFrom = side;
                // What one side sent is queued for the other. The delay is fixed at this point, so
                // a later change leaves queued pieces as they are.
                l->toward[1 - side].push_back({Clock::now() + delay, std::string(buffer, size_t(n))});
            }
        }
    }
}
