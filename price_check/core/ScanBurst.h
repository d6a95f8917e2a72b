#pragma once

#include <cstdint>
#include <functional>

namespace tervalin::keys {

// Tells a barcode scanner's keystrokes from a person's. A scanner used as a
// keyboard types its code a few milliseconds a character and ends it with
// Enter or Tab; a person's keystrokes come tens of milliseconds apart at the
// very fastest, and never a whole code of them. Where a scan would be lost
// (the focus in the product drop-down, its open list or the grid) the window
// holds typed characters back for a moment: the characters of a burst that
// ends with Enter or Tab are a scan, and start a new barcode search; anything
// else goes on to the control, a blink later.
//
// Times are milliseconds. Key times are the window system's times of the
// keystrokes (so keys queued while the program was busy keep their spacing);
// the clock says how long the held characters have waited on this side.
class ScanBurst
{
public:
    struct Timing
    {
        // Most time between two keystrokes of one scan, the end key included
        // (a scanner types faster than 10 ms a key; a loaded computer may
        // stretch that, a person's whole word never comes this fast).
        std::int64_t maxGap = 80;
        // Fewest characters of a scan (the shortest barcode has 8).
        int minLength = 6;
        // How long held characters wait for the next keystroke, on the clock.
        std::int64_t holdFor = 150;
    };
    using Clock = std::function<std::int64_t()>;

    explicit ScanBurst(Clock clock) : ScanBurst(std::move(clock), Timing{}) {}
    ScanBurst(Clock clock, Timing timing) : m_clock(std::move(clock)), m_timing(timing) {}

    enum class Verdict {
        Hold,         // keep the character back with those held
        ReleaseFirst, // hand the held characters on, then hold this one as the start of a new burst
        Scan,         // the held characters and this end key are a scan
        Release,      // hand the held characters on, then this key
    };

    // A printable character (a scanner's group separator included) typed at
    // `time`. Without a time (0: synthetic input) nothing is held.
    Verdict character(std::int64_t time);
    // Enter or Tab at `time`.
    Verdict end(std::int64_t time);
    // Any other key: what is held goes on first.
    Verdict other();

    int held() const { return m_count; }
    // Whether the held characters have waited long enough on the clock: then
    // they go on to the control (call clear()).
    bool expired() const;
    void clear();

    const Timing& timing() const { return m_timing; }

private:
    Clock m_clock;
    Timing m_timing;
    int m_count = 0;
    std::int64_t m_last = 0;   // key time of the last held character
    std::int64_t m_heldAt = 0; // clock time of the last held character
};

} // namespace tervalin::keys
