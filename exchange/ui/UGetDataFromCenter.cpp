/*
 * Connects a branch station to its centre by hand and runs the data exchanges from one dialog. The
 * constructor builds the widgets, reads the branch login and creates the sync engine, whose
 * callbacks fill the two memos and the progress bar. A connect that passes unlocks the automatic
 * box and sync-all; unchecking the box then opens the single operations. Both ways of running go
 * through runStep, whose step numbers are shared by the sync-all loop and the list of single
 * buttons. The steps are called straight from the click handlers and answer with a bool.
 */
#include "exchange/ui/UGetDataFromCenter.h"

#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "exchange/UDM_Branch.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::exchange::ui {

namespace {

// What the window did, for a session followed from outside (its tests on a real display).
Q_LOGGING_CATEGORY(lcCentreWindow, "tavrik.exchange.branch", QtWarningMsg)

namespace Texts {
const QString Title = QStringLiteral("ارتباط با مرکز و بروزرسانی اطلاعات");
const QString AllDone = QStringLiteral("ارسال و دریافت تمامی داده ها با موفقیت به پایان رسید");
const QString Aborted =
    QStringLiteral("به علت بروز خطا در انجام عملیات ، ادامه عملیات لغو می گردد");
} // namespace Texts

} // namespace

// The connection is held by reference and must outlive the window. It may be closed: the login is
// then not read, but the engine is still created.
TFGetDataFromCenter::TFGetDataFromCenter(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_db(connection)
{
    setObjectName(QStringLiteral("FGetDataFromCenter"));
    setWindowTitle(Texts::Title);
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setFixedSize(704, 574);

    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout();
    CxName = new QLineEdit(this);
    CxName->setObjectName(QStringLiteral("CxName"));
    CxName->setEnabled(false);
    CxUser = new QLineEdit(this);
    CxUser->setObjectName(QStringLiteral("CxUser"));
    CxUser->setEnabled(false);
    BEtesal = new QPushButton(QStringLiteral(" اتصال به مرکز"), this);
    BEtesal->setObjectName(QStringLiteral("BEtesal"));
    top->addWidget(new QLabel(QStringLiteral("نام شعبه :"), this), 0, 0);
    top->addWidget(CxName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("نام کاربری :"), this), 0, 2);
    top->addWidget(CxUser, 0, 3);
    top->addWidget(BEtesal, 0, 4);
    root->addLayout(top);

    auto* all = new QHBoxLayout();
    Rz_Auto = new QCheckBox(QStringLiteral("دریافت و ارسال اتوماتیک همه اطلاعات "), this);
    Rz_Auto->setObjectName(QStringLiteral("Rz_Auto"));
    // The box starts checked and locked, so automatic mode is the starting state; only a connect
    // that passes in BEtesalClick lets the user change it.
    Rz_Auto->setChecked(true);
    Rz_Auto->setEnabled(false);
    btnSyncAllData = new QPushButton(QStringLiteral("ارسال و دریافت همه اطلاعات"), this);
    btnSyncAllData->setObjectName(QStringLiteral("btnSyncAllData"));
    btnSyncAllData->setEnabled(false);
    all->addWidget(Rz_Auto);
    all->addStretch();
    all->addWidget(btnSyncAllData);
    root->addLayout(all);

    // Operation buttons are created disabled, because nothing may run before a connect. The object
    // name also serves as the operation's name in the log line of a single run.
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        return b;
    };
    btnGetGuyList = button("btnGetGuyList", QStringLiteral("لیست اشخاص"));
    btnGetKalaList = button("btnGetKalaList", QStringLiteral("لیست کالاها"));
    btnGetKalaPrice = button("btnGetKalaPrice", QStringLiteral("لیست قیمت کالا"));
    btnGetTakhfifList = button("btnGetTakhfifList", QStringLiteral("لیست تخفیفات کالا"));
    btnGetResidList = button("btnGetResidList", QStringLiteral("لیست رسید کالا"));
    btnGetHavalehList = button("btnGetHavalehList", QStringLiteral("لیست برگشت کالا"));
    btnSendDarkhast = button("btnSendDarkhast", QStringLiteral("ارسال سفارشات به مرکز"));
    btnSendMandehHesab = button("btnSendMandehHesab", QStringLiteral("ارسال آخرین مانده حساب ها"));
    btnSendSummeryToCnt =
        button("btnSendSummeryToCnt", QStringLiteral("اعلام خلاصه عملکرد روزانه"));
    btnSendCloseShift = button("btnSendCloseShift", QStringLiteral("ارسال شیفت های بسته شده"));
    betSendAutoHesab = button("betSendAutoHesab", QStringLiteral("ارسال عملیات  حسابداری خودکار"));
    btnSendPVajhList = button("btnSendPVajhList", QStringLiteral("اعلام وجوه پرداختی به مرکز"));

    auto group = [this](const QString& title, const QList<QPushButton*>& buttons) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        // Two buttons to a row, filled in list order: index 3 lands in row 1, column 1.
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons[i], i / 2, i % 2);
        return g;
    };
    auto* groups = new QHBoxLayout();
    groups->addWidget(group(QStringLiteral(" کالا و انبار "),
                            {btnGetGuyList, btnGetKalaList, btnGetKalaPrice, btnGetTakhfifList,
                             btnGetResidList, btnGetHavalehList}));
    groups->addWidget(
        group(QStringLiteral("عملیات"), {btnSendDarkhast, btnSendMandehHesab, btnSendSummeryToCnt,
                                         btnSendCloseShift, betSendAutoHesab, btnSendPVajhList}));
    root->addLayout(groups);

    auto* memos = new QHBoxLayout();
    memMessageLog = new QPlainTextEdit(this);
    memMessageLog->setObjectName(QStringLiteral("memMessageLog"));
    memMessageLog->setReadOnly(true);
    memErr = new QPlainTextEdit(this);
    memErr->setObjectName(QStringLiteral("memErr"));
    memErr->setReadOnly(true);
    memErr->setStyleSheet(QStringLiteral("color: maroon;"));
    memos->addWidget(memMessageLog);
    memos->addWidget(memErr);
    root->addLayout(memos, 1);

    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    root->addWidget(cxProgressBar1);
    auto* bottom = new QHBoxLayout();
    btnExit = new QPushButton(QStringLiteral("بازگشت   Esc"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    bottom->addStretch();
    bottom->addWidget(btnExit);
    root->addLayout(bottom);

    // Opening: the branch's login from its settings, and the window's engine.
    try {
        // A window opened before the company year gets a connection that was never opened; the
        // login fields then stay empty and the branch code stays 0.
        if (m_db.isOpen()) {
            db::Query q(m_db, QStringLiteral("SELECT BrCode, BrName, BrUser, BrPass, Br_AnbarID "
                                             "FROM branch.Br_Option ORDER BY RowId LIMIT 1"));
            // Only the first settings row by RowId counts. Without a row the members keep their
            // defaults and the window opens all the same.
            if (q.first()) {
                LBrCode = qint16(q[u"BrCode"].toInt());
                CxName->setText(q[u"BrName"].toString());
                LUser = q[u"BrUser"].toString();
                CxUser->setText(LUser);
                LPass = branch::OpenBranchPassword(q[u"BrPass"].toString());
                BRAnbar = q[u"Br_AnbarID"].toString();
            }
        }
    } catch (const std::exception& e) {
        // A failed read is logged and goes no further, so the window still opens; the login may
        // then be empty or only partly filled.
        app::LogMessage(objectName(), QString::fromUtf8(e.what()));
    }
    // Created outside the try block, so the engine exists however the login read ended; runStep
    // uses it without a null check.
    MyBranchSyncData = std::make_unique<branch::TBranchSyncData>(m_db, app::Installation.IsBranch);
    // Zero and negative values leave the bar where it is, and values over 100 are capped, so 250
    // shows as 100. The repaint draws at once instead of waiting for the event loop, since steps
    // run inside a click handler.
    MyBranchSyncData->OnProgress = [this](int processed) {
        if (processed > 0) {
            cxProgressBar1->setValue(std::min(processed, 100));
            cxProgressBar1->repaint();
        }
    };
    // Empty texts are dropped in both message callbacks, as appendPlainText would otherwise add a
    // blank line to the memo.
    MyBranchSyncData->OnGoodMessage = [this](const QString& t) {
        if (!t.isEmpty())
            memMessageLog->appendPlainText(t);
    };
    MyBranchSyncData->OnBadMessage = [this](const QString& t) {
        if (!t.isEmpty())
            memErr->appendPlainText(t);
    };

    connect(BEtesal, &QPushButton::clicked, this, &TFGetDataFromCenter::BEtesalClick);
    connect(Rz_Auto, &QCheckBox::clicked, this, &TFGetDataFromCenter::Rz_AutoClick);
    connect(btnSyncAllData, &QPushButton::clicked, this, &TFGetDataFromCenter::btnSyncAllDataClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The position in this list is the step number given to runStep, so the order must match its
    // switch: btnGetResidList at index 2 runs case 2. The price and discount buttons have no step
    // and are connected separately below.
    const QList<QPushButton*> single = {btnGetGuyList,      btnGetKalaList,   btnGetResidList,
                                        btnGetHavalehList,  btnSendDarkhast,  btnSendCloseShift,
                                        btnSendMandehHesab, betSendAutoHesab, btnSendPVajhList,
                                        btnSendSummeryToCnt};
    for (int i = 0; i < single.size(); ++i)
        connect(single[i], &QPushButton::clicked, this, [this, i, name = single[i]->objectName()] {
            clearMemos();
            const bool ok = runStep(i);
            qCInfo(lcCentreWindow).noquote() << "operation" << name << (ok ? "passed" : "failed");
            // A goods list unlocks the price and discount lists while the box is unchecked.
            if (i == 1 && ok && !Rz_Auto->isChecked()) {
                btnGetKalaPrice->setEnabled(true);
                btnGetTakhfifList->setEnabled(true);
            }
        });
    connect(btnGetKalaPrice, &QPushButton::clicked, this, [this] {
        // Manual mode opens in stages: a goods list that passed enables this button, and this
        // button enables the receipt and return lists, which Rz_AutoClick leaves out when it
        // enables the others.
        clearMemos();
        btnGetResidList->setEnabled(true);
        btnGetHavalehList->setEnabled(true);
    });
    connect(btnGetTakhfifList, &QPushButton::clicked, this, [this] { clearMemos(); });
    BEtesal->setFocus();
    // The category is declared at warning level, so this line and the other info lines appear only
    // when the logging rules switch the category on.
    qCInfo(lcCentreWindow).noquote() << "window opened branch" << LBrCode << "address"
                                     << (FDM_Branch ? FDM_Branch->CenterServiceUrl : QString());
}

// Members are destroyed before the QDialog base deletes its child widgets, so the engine is gone
// before the memos and the bar its callbacks write to.
TFGetDataFromCenter::~TFGetDataFromCenter() = default;

// Must list every operation button, including those outside the step list: BEtesalClick uses it to
// lock them all, and a button left out would stay usable during a connect.
QList<QPushButton*> TFGetDataFromCenter::operationButtons() const
{
    return {btnGetGuyList,       btnGetKalaList,    btnGetKalaPrice,  btnGetTakhfifList,
            btnGetResidList,     btnGetHavalehList, btnSendDarkhast,  btnSendMandehHesab,
            btnSendSummeryToCnt, btnSendCloseShift, betSendAutoHesab, btnSendPVajhList};
}

void TFGetDataFromCenter::clearMemos()
{
    memMessageLog->clear();
    memErr->clear();
}

// The exchanges in the order sync-all runs them, the day summary last (a single operation).
bool TFGetDataFromCenter::runStep(int step)
{
    switch (step) {
    case 0:
        return MyBranchSyncData->GetGuysFromCenter();
    case 1:
        return MyBranchSyncData->GetKalaListFromCenter();
    case 2:
        return MyBranchSyncData->GetResidListFromCenter();
    case 3:
        return MyBranchSyncData->GetHavalehListFromCenter();
    case 4:
        return MyBranchSyncData->SendDraftDataToCenter();
    case 5:
        return MyBranchSyncData->SendCloseAllShiftDataToCenter();
    case 6:
        return MyBranchSyncData->SendMandeHesabToCenter();
    case 7:
        return MyBranchSyncData->SendDirectInSanadToCenter();
    case 8:
        return MyBranchSyncData->SendPVajhListToCenter();
    case 9:
        // The summary is made for the server's date; the station's own date is used only while no
        // valid server date is known.
        return MyBranchSyncData->SendSummaryDataToCenter(
            app::ServerDate.isValid() ? app::ServerDate : QDate::currentDate());
    // A number without an exchange counts as a failure, so a caller that goes by the result stops
    // there.
    default:
        return false;
    }
}

void TFGetDataFromCenter::LogServiceError(const QString& PrcName, const QString& Text,
                                          const QString& ParamList)
{
    // The one text fills all three text arguments of the log row, while the memo line below
    // carries it behind the service fault prefix.
    branch::WriteFailureLog(m_db, PrcName, Text, Text, Text, ParamList);
    memErr->appendPlainText(branch::BranchTexts::ServiceFault + Text);
}

void TFGetDataFromCenter::BEtesalClick()
{
    // Everything is locked before the attempt, so a connect that fails after an earlier good one
    // leaves no exchange available.
    Rz_Auto->setEnabled(false);
    btnSyncAllData->setEnabled(false);
    for (QPushButton* b : operationButtons())
        b->setEnabled(false);
    branch::ConnectInput in;
    in.variant = branch::ConnectVariant::Window;
    in.address = FDM_Branch ? FDM_Branch->CenterServiceUrl : QString();
    in.settings = branch::CentreLink().client;
    in.login = {LBrCode, LUser, LPass};
    in.branchDb = &m_db;
    branch::ConnectReports r;
    r.report = [](const QString& t) { ShowInfoMessage(t); };
    // Both kinds of report end in the same information box.
    r.box = r.report;
    r.logFault = [this](const QString& a, const QString& b, const QString& c) {
        LogServiceError(a, b, c);
    };
    // Declared outside the try block so that whatever the sequence filled in before an exception
    // can still be applied below. The client is local and is released when the handler returns.
    branch::ConnectOutcome out;
    std::unique_ptr<centre::CentreServiceClient> client;
    bool ok = false;
    try {
        ok = branch::RunConnectSequence(in, r, out, client);
    } catch (const std::exception& e) {
        // An exception leaves ok false and is recorded like a service fault, so the exchanges stay
        // locked.
        LogServiceError(QStringLiteral("GetBrConfig"), QString::fromUtf8(e.what()), QString());
    }
    if (FDM_Branch) {
        // An empty date means none was obtained; the date and time already stored are then kept.
        if (!out.centreDate.isEmpty()) {
            FDM_Branch->CenterDateText = out.centreDate;
            FDM_Branch->CenterTimeText = out.centreTime;
        }
        // The settings and state from the centre are stored whenever they were obtained, whatever
        // ok says, so a refused connect can still update the branch module.
        if (out.configured) {
            FDM_Branch->SyncMinutes = qint16(out.syncMinutes);
            FDM_Branch->CanTransData = out.canTransData;
            FDM_Branch->SetLastState(out.actState, out.closeReason);
        }
    }
    if (ok) {
        Rz_Auto->setEnabled(true);
        btnSyncAllData->setEnabled(true);
        btnSyncAllData->setFocus();
    }
    qCInfo(lcCentreWindow).noquote()
        << "connect" << (ok ? "passed" : "failed") << "state"
        << (out.actState.isEmpty() ? QStringLiteral("-") : out.actState);
}

void TFGetDataFromCenter::Rz_AutoClick()
{
    // Connected to clicked, not toggled, so a setChecked made in code does not come here.
    // Unchecking means manual mode.
    const bool manual = !Rz_Auto->isChecked();
    for (QPushButton* b :
         {btnSendMandehHesab, btnGetKalaList, btnGetGuyList, btnSendDarkhast, betSendAutoHesab,
          btnSendCloseShift, btnSendPVajhList, btnSendSummeryToCnt})
        b->setEnabled(manual);
    // Back in automatic mode the four staged buttons are locked too. In manual mode they are left
    // as they are, because other operations unlock them.
    if (!manual)
        for (QPushButton* b :
             {btnGetResidList, btnGetKalaPrice, btnGetTakhfifList, btnGetHavalehList})
            b->setEnabled(false);
}

void TFGetDataFromCenter::btnSyncAllDataClick()
{
    // Cleared once, before the loop, so the messages of all steps of the run stay readable
    // together.
    clearMemos();
    // Steps 0 to 8 only; the day summary, step 9, runs from its own button. The first failure ends
    // the loop: if step 3 fails, steps 0 to 2 have already run and 4 to 8 are not started.
    for (int step = 0; step <= 8; ++step) {
        if (!runStep(step)) {
            qCInfo(lcCentreWindow).noquote() << "sync-all stopped at step" << step;
            ShowInfoMessage(Texts::Aborted);
            return;
        }
    }
    qCInfo(lcCentreWindow).noquote() << "sync-all passed";
    // Success is written under the step messages, set apart by blank lines, whereas a stopped run
    // is announced in a box.
    memMessageLog->appendPlainText(QStringLiteral("\n\n\n") + Texts::AllDone);
}

} // namespace tavrik::exchange::ui
