// The customer display over a pseudo-terminal pair: the program opens one end as its serial
// port, the test reads what a display would receive on the other.
#include "app/LoginValues.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "retail/CustomerDisplayText.h"
#include "retail/ui/CustomerDisplay.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::retail::ui::CustomerDisplay;
using tavrik::retail::ui::CustomerDisplayPort;

namespace {

// The test keeps both ends of the pair and gives the slave's name to the program as its serial
// port, so what the program writes there can be read from the master. The settings, the clock and
// the port are shared by the process and are put back after each test.
class CustomerDisplayPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(m_slave, &t);
        // Raw mode turns off the terminal's output processing, so the control bytes reach the
        // master as they were written.
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        app::Display_IsActive = true;
        app::Display_port = QString::fromLocal8Bit(name);
        app::Opt.CoEnNameDispaly = QStringLiteral("Tavrik Market");
        Clock::set(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    }
    void TearDown() override
    {
        // The port object is shared, so it is reset here; the next test has a new pair under its
        // own name.
        CustomerDisplayPort::instance().reset();
        app::Display_IsActive = false;
        app::Display_port.clear();
        Clock::reset();
        ::close(m_slave);
        ::close(m_master);
    }
    // What arrived within a short while.
    QByteArray received(int waitMs = 300)
    {
        // Reads until the time is up, not until the first bytes, so a text that arrives in pieces
        // comes back whole. Silence gives an empty array, and every call costs its full wait.
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
        return got;
    }
    // The slave stays open here as well, so that the master does not see a hang-up when the
    // program closes its port.
    int m_master = -1, m_slave = -1;
};

TEST(CustomerDisplayText, LinesArePaddedToTwentyColumnsAndNeverCut)
{
    // "Tot :" takes 5 columns, the number is filled with spaces to 14, and the R makes 20.
    EXPECT_EQ(DisplayTotalBytes(QStringLiteral("1200"), QStringLiteral("150000")),
              QByteArray("\x0c\x1bQBTot :150000        R\r\x1bQALast:1200          R\r"));
    // An empty price beside a total of 0 shows 0.
    EXPECT_EQ(DisplayTotalBytes(QString(), QStringLiteral("0")),
              QByteArray("\x0c\x1bQBTot :0             R\r\x1bQALast:0             R\r"));
    EXPECT_EQ(DisplayTotalBytes(QStringLiteral("5"), QStringLiteral("123456789012345678")),
              QByteArray("\x0c\x1bQBTot :123456789012345678R\r\x1bQALast:5             R\r"));
    EXPECT_EQ(DisplayScrollBytes(QStringLiteral("Quorvant")), QByteArray("\x0c\x1bQDQuorvant\r"));
}

TEST_F(CustomerDisplayPty, ATotalALastPriceAndTheIdleTextOnTheClock)
{
    CustomerDisplay d;
    // With neither a price nor a total there is nothing to show, so the name from the options
    // scrolls.
    d.Show(QString(), QString());
    EXPECT_EQ(received(), QByteArray("\x0c\x1bQDTavrik Market\r"));

    d.Show(QStringLiteral("12000"), QStringLiteral("36000"));
    EXPECT_EQ(received(),
              QByteArray("\x0c\x1bQBTot :36000         R\r\x1bQALast:12000         R\r"));

    // One second before the three minutes since 10:00 are over, Tick must still write nothing;
    // 10:03:00 and 10:06:00 each bring one text.
    Clock::set(QDateTime(QDate(2024, 6, 1), QTime(10, 2, 59)));
    d.Tick();
    EXPECT_EQ(received(150), QByteArray());
    Clock::set(QDateTime(QDate(2024, 6, 1), QTime(10, 3, 0)));
    d.Tick();
    EXPECT_EQ(received(), QByteArray("\x0c\x1bQDQuorvant\r"));
    d.Tick(); // once per period
    EXPECT_EQ(received(150), QByteArray());
    Clock::set(QDateTime(QDate(2024, 6, 1), QTime(10, 6, 0)));
    d.Tick();
    EXPECT_EQ(received(), QByteArray("\x0c\x1bQDQuorvant\r"));

    // A window closing clears the display and lets the port go; the next call opens it again.
    CustomerDisplayPort::instance().clearAndClose();
    EXPECT_EQ(received(), QByteArray("\x0c"));
    EXPECT_FALSE(CustomerDisplayPort::instance().isOpen());
    d.Show(QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_TRUE(CustomerDisplayPort::instance().isOpen());
}

TEST_F(CustomerDisplayPty, TwoWindowsShareOnePort)
{
    CustomerDisplay a, b;
    a.Show(QStringLiteral("10"), QStringLiteral("10"));
    b.Show(QStringLiteral("20"), QStringLiteral("40"));
    // Both texts arrive whole and in the order of the calls, through the one port that the two
    // displays share.
    EXPECT_EQ(received(), DisplayTotalBytes(QStringLiteral("10"), QStringLiteral("10")) +
                              DisplayTotalBytes(QStringLiteral("20"), QStringLiteral("40")));
}

TEST_F(CustomerDisplayPty, AnInactiveDisplayOrAWrongPortWritesNothing)
{
    test::ScriptedAnswerer answers;
    CustomerDisplay d;
    app::Display_IsActive = false;
    d.Show(QStringLiteral("1"), QStringLiteral("1"));
    // The port is not even opened while the display is switched off.
    EXPECT_FALSE(CustomerDisplayPort::instance().isOpen());
    EXPECT_EQ(received(150), QByteArray());

    app::Display_IsActive = true;
    app::Display_port = QStringLiteral("/dev/tavrik-no-such-port");
    d.Show(QStringLiteral("1"), QStringLiteral("1"));
    // The second call must stay silent: the first failure switches the display off, so the cashier
    // is told once and not at every sale line.
    d.Show(QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(answers.texts(), QStringList({ui::kDisplayPortWrong}));
    EXPECT_FALSE(app::Display_IsActive);
    EXPECT_FALSE(CustomerDisplayPort::instance().isOpen());
}

} // namespace
