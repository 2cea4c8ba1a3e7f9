#pragma once

// TFGetDataFromCenter: the connect-to-centre window. The user connects to the central office by
// hand (the check sequence, reported in information boxes; a connect without restriction
// unlocks the automatic box and the sync-all button), runs the exchanges one at a time or all
// together, and reads the engine's information and failure texts in two memos beside a
// progress bar. The window keeps one engine while it is open.

#include "exchange/branch/BranchSyncData.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrik::db {
class Connection;
}

namespace tavrik::exchange::ui {

class TFGetDataFromCenter : public QDialog
{
    Q_OBJECT
public:
    TFGetDataFromCenter(QWidget* AOwner, db::Connection& connection);
    ~TFGetDataFromCenter() override;

    QLineEdit* CxName = nullptr;
    QLineEdit* CxUser = nullptr;
    QPushButton* BEtesal = nullptr;
    QCheckBox* Rz_Auto = nullptr;
    QPushButton* btnSyncAllData = nullptr;
    QPushButton* btnGetGuyList = nullptr;
    QPushButton* btnGetKalaList = nullptr;
    QPushButton* btnGetKalaPrice = nullptr;
    QPushButton* btnGetTakhfifList = nullptr;
    QPushButton* btnGetResidList = nullptr;
    QPushButton* btnGetHavalehList = nullptr;
    QPushButton* btnSendDarkhast = nullptr;
    QPushButton* btnSendMandehHesab = nullptr;
    QPushButton* btnSendSummeryToCnt = nullptr;
    QPushButton* btnSendCloseShift = nullptr;
    QPushButton* betSendAutoHesab = nullptr;
    QPushButton* btnSendPVajhList = nullptr;
    QPlainTextEdit* memMessageLog = nullptr;
    QPlainTextEdit* memErr = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QPushButton* btnExit = nullptr;

    void BEtesalClick();
    void Rz_AutoClick();
    void btnSyncAllDataClick();
    // The failure log row of the window and its line in the failure memo.
    void LogServiceError(const QString& PrcName, const QString& Text, const QString& ParamList);

    branch::TBranchSyncData* engine() { return MyBranchSyncData.get(); }

private:
    QList<QPushButton*> operationButtons() const;
    void clearMemos();
    bool runStep(int step);

    db::Connection& m_db;
    qint16 LBrCode = 0;
    QString LUser, LPass, BRAnbar;
    std::unique_ptr<branch::TBranchSyncData> MyBranchSyncData;
};

} // namespace tavrik::exchange::ui
