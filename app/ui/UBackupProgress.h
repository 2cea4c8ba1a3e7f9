#pragma once

// TFBackupProgress: the window of the automatic backup at start, saying what is being copied and
// how far the copy is. The start-up opens it through OpenBackupProgress.

#include "app/AutoBackup.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tavrik::app::ui {

class TFBackupProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TFBackupProgress(const QString& database, QWidget* parent = nullptr);

    // Shows the step; the screen is painted again at most every 100 ms, and always at the end of
    // a stage, so that the copy keeps the engine's speed.
    void tell(const TBackupProgress& p);
    // The text shown for a step.
    static QString textOf(const TBackupProgress& p);

    QLabel* LDatabase = nullptr;
    QLabel* LStep = nullptr;
    QProgressBar* PBar = nullptr;

private:
    QElapsedTimer m_sincePaint;
    TBackupProgress::Stage m_stage = TBackupProgress::Stage::Copy;
};

// Installs OpenBackupProgress: the window, shown over the start-up's splash.
void InstallBackupProgressWindow();

} // namespace tavrik::app::ui
