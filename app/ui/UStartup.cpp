/*
 * Takes the program from launch to exit: checks for another instance and the screen size, creates
 * the data modules in order behind a splash window, shows the main window, runs the message loop
 * and frees everything again. The modules are held in global pointers, and each later step relies
 * on the earlier ones. An early end or an exception goes through the same two clean-up functions
 * as a normal exit, so these must cope with a half-finished start.
 */
#include "app/ui/UStartup.h"

#include "app/AppGlobals.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "app/report/ui/QtReportFrontEnd.h"
#include "app/ui/UBackupProgress.h"
#include "app/ui/UPlainMainForm.h"
#include "app/ui/UPropertis.h"
#include "app/ui/USplash.h"
#include "common/Dialogs.h"
#include "common/SystemRoutines.h"
#include "common/ui/PersianDialogs.h"
#include "common/ui/QtDialogs.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/widgets/SharedKeys.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace tavrik::app::ui {

TavrikApplication::TavrikApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// An exception from an event handler is reported here and the loop goes on; it must not unwind
// through Qt's own event code. False tells Qt the event was not handled.
bool TavrikApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledException(e);
    } catch (...) {
        ReportUnhandledException(std::runtime_error("unknown exception"));
    }
    return false;
}

bool CheckScreenResolution(const QSize& screen)
{
    // Only exactly 800 x 600 is refused; 1024 x 768 passes.
    return screen != QSize(800, 600);
}

bool CheckScreenResolution()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen there is nothing to judge, so the check passes.
    return !s || CheckScreenResolution(s->geometry().size());
}

namespace {

QWidget* MainForm = nullptr;

std::vector<StartupModule>& startupModules()
{
    // Created on first use, so the list is ready whenever SetStartupModules is called.
    static std::vector<StartupModule> modules;
    return modules;
}

void freeSplash()
{
    if (FSpalsh) {
        FSpalsh->hide();
        delete FSpalsh;
        FSpalsh = nullptr;
    }
}

void freeModules()
{
    // The main window goes first, then the registered modules in reverse order, then the data
    // modules from last to first. Deleting a null pointer does nothing, so this also works when
    // only some exist. A registered free function runs even if its create was never reached, as on
    // exit path A, and must allow for that.
    delete MainForm;
    MainForm = nullptr;
    const auto& modules = startupModules();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        if (it->free)
            it->free();
    delete FDM_POS;
    FDM_POS = nullptr;
    delete FDM2;
    FDM2 = nullptr;
    delete FDM1;
    FDM1 = nullptr;
    if (FDM0)
        FDM0->MDB_Connection.close();
    delete FDM0;
    FDM0 = nullptr;
}

// Exit paths A and B: the modules made so far are freed; the loop is never entered.
StartupResult endStart(StartupPath path)
{
    freeSplash();
    freeModules();
    return {0, path};
}

StartupResult runStart(QApplication& app, const StartupOptions& options)
{
    // 2. One instance per user and station.
    std::unique_ptr<InstanceGuard> guard;
    if (IsAnotherInstanceRunning(guard, kInstanceName)) {
        ShowInfoMessage(StartupTexts::AlreadyRunning);
        return {0, StartupPath::AnotherInstance};
    }
    // 3.
    if (!CheckScreenResolution()) {
        ShowInfoMessage(StartupTexts::BadResolution);
        return {5, StartupPath::ScreenRefused};
    }
    // 4.
    FSpalsh = new TFSpalsh();
    FSpalsh->show();
    FSpalsh->repaint();
    // The message loop is not running yet, so pending window events are handled by hand to get the
    // splash on screen.
    QCoreApplication::processEvents();
    FSpalsh->setPosition(10);
    // 5.
    ScreenSize = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().size() : QSize();
    };
    InstallBackupProgressWindow();
    ShowServerSettingsWindow = [](const TFDM0& module) {
        TFPropertis w(nullptr, &module);
        w.exec();
    };
    FSpalsh->setPosition(30);
    // 6.
    FDM0 = new TFDM0();
    if (!FDM0->MDB_Connection.isOpen() || FDM0->AcitveDbName.isEmpty())
        return endStart(StartupPath::ExitA);
    // 7.
    ApplicationTitle = kAppTitle;
    FSpalsh->setPosition(50);
    // 8.
    FDM1 = new TFDM1();
    if (!FDM1->MSConnection1.isOpen())
        return endStart(StartupPath::ExitB);
    // 9.
    FSpalsh->setPosition(60);
    RefillReportFolderAtStart = [](db::Connection& master, int coId, const QString& folder) {
        return RefillReportFolderWaiting(
            master, coId, folder, [](const QString& s, const QString& t) { LogMessage(s, t); });
    };
    FDM2 = new TFDM2();
    FSpalsh->setPosition(70);
    FDM_POS = new TFDM_POS();
    if (TerminateRequested())
        return endStart(StartupPath::Terminated);
    FSpalsh->setPosition(80);
    for (const StartupModule& m : startupModules())
        if (m.create)
            m.create();
    FSpalsh->setPosition(90);
    MainForm = CreateMainForm();
    FSpalsh->setPosition(100);
    // 10.
    freeSplash();
    // MainForm is the context object, so the connection ends when the window is deleted.
    QObject::connect(guard.get(), &InstanceGuard::activationRequested, MainForm, [] {
        if (!MainForm)
            return;
        if (MainForm->isMinimized())
            MainForm->showNormal();
        MainForm->raise();
        MainForm->activateWindow();
    });
    MainForm->show();
    // A zero timer fires only once exec is running; calling exit directly here would have no
    // effect on a loop not yet started.
    if (options.quitWhenShown)
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    freeModules();
    return {0, StartupPath::MessageLoop};
}

} // namespace

void SetStartupModules(std::vector<StartupModule> modules)
{
    startupModules() = std::move(modules);
}

StartupOptions StartupOptionsFrom(const QStringList& arguments)
{
    StartupOptions o;
    o.quitWhenShown = arguments.contains(QStringLiteral("--quit-when-shown"));
    o.messagesToStderr = arguments.contains(QStringLiteral("--messages-to-stderr"));
    return o;
}

namespace {
Q_LOGGING_CATEGORY(lcFocus, "tavrik.focus", QtWarningMsg)
} // namespace

StartupResult RunStartup(QApplication& app, const StartupOptions& options)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tavrik::ui::InstallPersianDialogs(app);
    tavrik::ui::InstallSharedKeys(app);
    // A dialog service that is already installed is kept.
    if (!options.messagesToStderr && !dialogService())
        tavrik::ui::installQtDialogs();
    try {
        return runStart(app, options);
    } catch (const std::exception& e) {
        // An exception out of a module's creation: logged and shown, never a silent end.
        ReportUnhandledException(e);
        // A constructor that throws leaves its global pointer null, so only completely built
        // modules are deleted here.
        freeSplash();
        freeModules();
        return {0, StartupPath::Exception};
    }
}

int RunTavrik(QApplication& app)
{
    // With QT_LOGGING_RULES=tavrik.focus.info=true each move of the keyboard focus is written
    // out (window/control): how a keyboard-only session can be followed from outside.
    if (lcFocus().isInfoEnabled())
        QObject::connect(&app, &QApplication::focusChanged, &app, [](QWidget*, QWidget* now) {
            if (now)
                qCInfo(lcFocus).noquote()
                    << "focus:" << now->window()->objectName() + u'/' + now->objectName();
        });
    // The exit code is 5 when the screen is refused and 0 on every other path, including the
    // exception one.
    return RunStartup(app, StartupOptionsFrom(app.arguments())).exitCode;
}

} // namespace tavrik::app::ui
