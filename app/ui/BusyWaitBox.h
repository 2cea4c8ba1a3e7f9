#pragma once

// The box a cashier sees while the database is busy: what is waited for, how long, and a way to
// give up (its button or Esc). It is the main thread's busy-wait observer, installed at start.

#include "platform/db/BusyWait.h"

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;

namespace tavrik::app::ui {

namespace BusyWaitTexts {
inline const QString Title = QStringLiteral(" .:[  انتظار  ]:.");
inline const QString Writing =
    QStringLiteral("پايگاه داده توسط سيستم ديگري مشغول است.\r\nلطفاً تا ثبت اطلاعات صبر کنيد ...");
inline const QString Opening = QStringLiteral(
    "پايگاه داده توسط سيستم ديگري مشغول است.\r\nلطفاً تا باز شدن پايگاه داده صبر کنيد ...");
QString Elapsed(int seconds);
inline const QString GiveUp = QStringLiteral("انصراف (Esc)");
} // namespace BusyWaitTexts

class TBusyWaitBox : public QDialog
{
    Q_OBJECT
public:
    explicit TBusyWaitBox(QWidget* parent = nullptr);
    void setReason(db::BusyWaitReason reason);
    void setElapsed(int seconds);

private:
    QLabel* m_reason;
    QLabel* m_elapsed;
    QPushButton* m_giveUp;
};

// Shows the main thread's waits longer than `showAfterMs` in a TBusyWaitBox; a shorter wait
// shows nothing (no flicker on a lock held for a moment). Before the box shows, a pause
// paints and runs timers but takes no input, so a click cannot start other work meanwhile;
// once it shows, it is modal and the person can only wait or give up.
class BusyWaitWindow : public db::BusyWaitObserver
{
public:
    explicit BusyWaitWindow(int showAfterMs = 700);
    ~BusyWaitWindow() override;
    void started(db::BusyWaitReason reason) override;
    bool pause(db::BusyWaitReason reason, std::chrono::milliseconds elapsed,
               std::chrono::milliseconds pause) override;
    void ended() override;

private:
    int m_showAfterMs;
    int m_depth = 0;
    bool m_gaveUp = false;
    std::unique_ptr<TBusyWaitBox> m_box;
};

// Installs the program's busy-wait box (once; the program's composition root calls it).
void InstallBusyWaitBox();

} // namespace tavrik::app::ui
