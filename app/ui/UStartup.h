#pragma once

// The program block: single instance, the screen check, the splash, the data modules in
// order and the main window, then the message loop.

#include <QApplication>
#include <QSize>
#include <functional>
#include <vector>

namespace tavrik::app::ui {

// The application object: exceptions that no window handled are logged and shown, and the
// program goes on.
class TavrikApplication : public QApplication
{
public:
    TavrikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// False only for a screen of exactly 800 x 600 pixels.
bool CheckScreenResolution();
bool CheckScreenResolution(const QSize& screen);

struct StartupOptions
{
    // End the loop as soon as the main window is shown (benchmarks, checks).
    bool quitWhenShown = false;
    // Write messages to stderr and answer them as cancelled instead of showing dialogs
    // (unattended runs). Dialogs are not installed either when a dialog service is already
    // in place (tests).
    bool messagesToStderr = false;
};
// "--quit-when-shown" and "--messages-to-stderr".
StartupOptions StartupOptionsFrom(const QStringList& arguments);

// How the start-up ended.
enum class StartupPath
{
    AnotherInstance, // exit code 0 at once
    ScreenRefused,   // exit code 5 at once
    ExitA,           // the master module failed
    ExitB,           // the company-year module failed
    Terminated,      // a module asked the application to end
    MessageLoop,     // the main window was shown and the loop ran
    Exception,       // an exception escaped a module's creation: logged and shown
};
struct StartupResult
{
    int exitCode = 0;
    StartupPath path = StartupPath::MessageLoop;
};

// The modules of the subsystems above this one that the chain creates after the point-of-sale
// module, in this order, and frees in the reverse order: the branch module. The program's
// main hands them in (see app/program), so this library does not depend on theirs.
struct StartupModule
{
    const char* name = "";
    std::function<void()> create;
    std::function<void()> free;
};
void SetStartupModules(std::vector<StartupModule> modules);

// Runs the start-up and the message loop.
StartupResult RunStartup(QApplication& app, const StartupOptions& options);
// The process entry: RunStartup with the options of the command line; the exit code.
int RunTavrik(QApplication& app);

// The fixed title of the store system.
inline const QString kAppTitle = QStringLiteral("نرم افزار فروشگاهی تاوریک - 2017 ");

namespace StartupTexts {
inline const QString AlreadyRunning = QStringLiteral("برنامه شما يکبار اجراشده است");
inline const QString BadResolution =
    QStringLiteral("رزولوشن سیستم شما مناسب اجرای برنامه نمی باشد.");
} // namespace StartupTexts

} // namespace tavrik::app::ui
