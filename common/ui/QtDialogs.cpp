/*
 * Answers the program's message boxes, input boxes and save-file questions with Qt dialogs.
 * installQtDialogs sets one file-wide service object as the dialog service and installs the tone
 * player; uninstallQtDialogs takes both away again. The service methods go through onGuiThread, so
 * a worker thread gets its answer as a plain return value. Two small functions turn a QFont into a
 * DialogFont and back.
 */
#include "common/ui/QtDialogs.h"
#include "platform/win/ui/FileDialogs.h"

#include "common/ui/InputBoxes.h"
#include "common/ui/MsgDlgForm.h"
#include "platform/win/ui/QtTonePlayer.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>

namespace tavrik::ui {

namespace {

// Dialogs live on the GUI thread; a worker's call waits there for the answer.
template <class F> auto onGuiThread(F&& f) -> decltype(f())
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call from the GUI thread to itself would deadlock, so f runs directly
    // there, and also when no application object exists.
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

class QtDialogService : public DialogService
{
public:
    int showMessage(const MessageRequest& request) override
    {
        return onGuiThread([&] { return ExecMessageDialog(request); });
    }
    InputAnswer showInput(const InputRequest& request) override
    {
        return onGuiThread([&] { return ExecInputBox(request); });
    }
    QString askSaveFile(const SaveFileRequest& request) override
    {
        return onGuiThread([&] {
            return win::ui::GetSaveFileName(QApplication::activeWindow(), QString(),
                                            request.proposedName, request.filter);
        });
    }
};

QtDialogService g_service;

} // namespace

void installQtDialogs()
{
    setDialogService(&g_service);
    win::ui::installQtTonePlayer();
}

void uninstallQtDialogs()
{
    if (dialogService() == &g_service)
        setDialogService(nullptr);
    win::ui::uninstallQtTonePlayer();
}

DialogFont dialogFont(const QFont& font)
{
    // QFont::pointSize() is -1 for a font sized in pixels; it becomes 0, for which toQFont keeps
    // the application font's size.
    return {font.family(), font.pointSize() > 0 ? font.pointSize() : 0, font.bold(), font.italic()};
}

QFont toQFont(const DialogFont& font)
{
    QFont f = QApplication::font();
    if (!font.family.isEmpty())
        f.setFamily(font.family);
    if (font.pointSize > 0)
        f.setPointSize(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

} // namespace tavrik::ui
