#pragma once

// The spreadsheet import window: one page per import, chosen by the caller (app::ImportArgs,
// handed when the window is opened by class name), a file box, the status of the row
// under way, a progress bar and confirm / cancel. A run goes row by row on the GUI thread; Esc
// or the cancel button during a run stops it after the row under way, and a run ends with a
// summary of what was created and what was refused.

#include "app/ui/WindowArgs.h"
#include "exchange/import/SheetImport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrik::db {
class Connection;
}

namespace tavrik::exchange::ui {

class TFImportExcel : public QDialog, public app::ImportArticlesResult
{
    Q_OBJECT
public:
    TFImportExcel(QWidget* owner, db::Connection& c);

    // Tb_Kala, Tb_Guy, Tb_Sanad, Tb_Bank, Tb_card, Tb_CntPrice or Tb_Discount.
    void setActivePage(const QString& page);
    // The page its opener asked for.
    void setArgs(const app::ImportArgs& args);
    QString activePage() const;
    bool running() const { return m_running; }

    // The voucher (HeadS.A_Num) the article page writes into, and the article rows it refused
    // (the voucher window reports them).
    int H_A_Num = 0;
    int ErrorCount = 0;
    int refusedArticles() const override { return ErrorCount; }

    QLineEdit* EdFile = nullptr;
    QToolButton* BtnBrowse = nullptr;
    QLineEdit* EdStatus = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QStackedWidget* Pages = nullptr;

    void ConfirmClick();
    void CancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    class Observer;
    void run(import::ImportKind kind);

    db::Connection& m_conn;
    bool m_running = false;
    bool m_cancel = false;
    bool m_changed = false;
};

} // namespace tavrik::exchange::ui
