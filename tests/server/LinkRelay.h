#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The link between the program and a private server, for fault tests: a TCP
// relay on 127.0.0.1 that forwards both ways and can be told to stall (bytes
// wait, as on a link that is down for a while and then comes back), to drop
// everything (a link gone for good: nothing arrives, nothing answers), to
// delay every piece of data, or to cut every connection at once. It runs on a
// thread of its own, so it keeps working while the test waits.
class LinkRelay
{
public:
    enum class Mode { Pass, Stall, Drop };

    // Listens on a free port of 127.0.0.1 and forwards to 127.0.0.1:targetPort.
    explicit LinkRelay(int targetPort);
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    int port() const { return m_port; }
    void setMode(Mode mode);
    Mode mode() const;
    void setDelay(std::chrono::milliseconds delay);
    // Closes every open connection with a reset, as a restarted router would.
    void cutAll();
    // Connections open now.
    int connections() const;
    // Links opened from now on: the first `passing` follow the relay's mode,
    // every later one keeps `mode` of its own (a program's second attachment
    // stalls while its first one works).
    void holdLaterLinks(int passing, Mode mode);
    // Every link follows the relay's mode again.
    void releaseLinks();
    // One link (numbered as newestLink() counts) gets a mode of its own, or
    // follows the relay's again with none; false when it is not open.
    bool setLinkMode(long long link, std::optional<Mode> mode);
    // Bytes that came from the server's side, on all links so far.
    long long bytesFromServer() const;
    // The link opened last (its number counts from 1; 0 before any), and the
    // round trips made on a link so far: the times the program's side sent
    // after the server's side had (the first request counts one). -1 for a
    // link that is closed.
    long long newestLink() const;
    long long roundTrips(long long link) const;
    // Bytes the program's side has sent on a link that the relay has not
    // taken yet: on a stalled link a request waits there, in the kernel's
    // buffers. -1 for a link that is closed.
    long long unreadFromProgram(long long link) const;

private:
    struct Link;
    void run();

    int m_port = 0;
    int m_targetPort = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    Mode m_mode = Mode::Pass;
    std::chrono::milliseconds m_delay{0};
    bool m_cut = false;
    int m_passing = -1; // links still to follow the relay's mode; -1: all
    Mode m_laterMode = Mode::Pass;
    std::atomic<long long> m_fromServer{0};
    long long m_linksOpened = 0;
    std::vector<std::unique_ptr<Link>> m_links;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
