#pragma once

// The program block: single instance, the screen check, the splash, the data modules in
// order and the main window, then the message loop.

#include <QApplication>
#include <QSize>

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

// Runs the start-up and the message loop; answers the process exit code. With the argument
// "--quit-when-shown" the loop ends as soon as the main window is shown (benchmarks).
int RunTavrik(TavrikApplication& app);

// The fixed title of the store system.
inline const QString kAppTitle = QStringLiteral("نرم افزار فروشگاهی تاوریک - 2017 ");

namespace StartupTexts {
inline const QString AlreadyRunning = QStringLiteral("برنامه شما يکبار اجراشده است");
inline const QString BadResolution = QStringLiteral("رزولوشن سیستم شما مناسب اجرای برنامه نمی باشد.");
} // namespace StartupTexts

} // namespace tavrik::app::ui
