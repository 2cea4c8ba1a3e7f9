#pragma once

#include <QDateTime>

namespace tavrik {

// The time as the program sees it. Tests set it; everything that reads "now" on the client
// asks here instead of the system clock.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Fixes the clock at `t` (advancing with real time when `running`); an invalid `t` goes
    // back to the system clock.
    static void set(const QDateTime& t, bool running = false);
    static void reset() { set(QDateTime()); }
};

} // namespace tavrik
