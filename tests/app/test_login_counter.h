#pragma once

// The data modules of a station, created as the start-up creates them, on a test
// installation set up for the counter (test_login_fixture.h): for the login, main window and
// shift close window tests.

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/Login.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "platform/station/ErrorLog.h"
#include "tests/app/StartupFixture.h"
#include "tests/app/test_login_fixture.h"
#include "tests/support/PrintQString.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace tavrik::test {

class CounterTest : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // An ended application leaves Qt refusing to run event loops (so modal windows would
        // return at once) until the application's own loop has run: run it once, briefly.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        app::ResetLoginValues();
        setServerTime(QTime(10, 0));
        seed(year(), w);
        ASSERT_EQ(startModules(), 4) << answers.texts().join(u'|').toStdString();
        app::TCashierLogin::HostName = [this] { return host; };
    }
    void TearDown() override
    {
        EXPECT_EQ(answers.pending(), 0) << "answers queued for questions that never came";
        app::TCashierLogin::HostName = nullptr;
        app::ResetLoginValues();
        StartupTest::TearDown();
    }
    db::Connection& counter() { return app::FDM1->MSConnection1; }
    // The server's clock on the test day at a time.
    void setServerTime(const QTime& t)
    {
        const QDateTime at(w.day, t);
        app::setServerClock([at] { return at; });
    }
    // Runs `step` once the next modal window is up (a window test never blocks on one).
    static void whenModal(std::function<void(QWidget*)> step)
    {
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr) << "no modal window came up";
            step(m);
        });
    }

    LoginWorld w;
    QString host = QStringLiteral("till-1");
};

} // namespace tavrik::test
