// A call to the centre made on the GUI thread: while it waits the window is still painted, and
// a second call (a timer's, as the automatic synchronisation's) is refused instead of running
// inside the first.
#include "exchange/centre/CentreClient.h"
#include "tests/support/FakeCentre.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tavrik::exchange::centre;
using tavrik::test::FakeCentre;

namespace {

class CountingWidget : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(CentreOnTheGuiThread, TheWindowIsPaintedAndACallWhileOneWaitsIsRefused)
{
    FakeCentre centre;
    CentreSettings s;
    s.http.allowPlainHttp = true;
    CentreServiceClient client(false, centre.endpointAddress(), s);
    CountingWidget window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();

    int paintsBefore = -1, paintsDuring = -1;
    std::optional<tavrik::net::NetError::Kind> second;
    QTimer::singleShot(100, &window, [&] {
        paintsBefore = window.paints;
        window.update();
    });
    QTimer::singleShot(250, &window, [&] {
        paintsDuring = window.paints;
        try {
            CentreServiceClient other(false, centre.endpointAddress(), s);
            other.call(SrvVer{});
        } catch (const tavrik::net::NetError& e) {
            second = e.kind();
        }
    });
    centre.failNext(FakeCentre::Failure::Delay, 500);
    EXPECT_EQ(client.call(ChkServer{}).ChkServerResult.value(), 1);
    EXPECT_GE(paintsBefore, 0);
    EXPECT_GT(paintsDuring, paintsBefore);
    EXPECT_EQ(second, tavrik::net::NetError::Kind::Busy);
    EXPECT_EQ(centre.calls().size(), 1);
}

} // namespace
