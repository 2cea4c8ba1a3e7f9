/*
 * Drives the transfer of goods from the company-year database to the Dibal scale database. The
 * buttons open up in sequence: choosing a scale type enables code generation, and a successful
 * generation enables the transfer. Transfers and the deletion both go through withScaleDatabase,
 * which opens the connection, runs the given work and reports failures. The work itself is done by
 * free functions of the devices namespace; the window adds the prompts, the log and the messages.
 */
#include "devices/ui/UExportToDataTarazo.h"

#include "app/UDM0.h"
#include "common/Dialogs.h"
#include "common/SystemRoutines.h"
#include "common/ui/WidgetFactory.h"
#include "devices/scales/DibalExport.h"
#include "devices/ui/ScaleWindows.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrik::devices::ui {

// The connection is kept as a reference and must stay alive as long as the dialog.
TFExportToDataTarazo::TFExportToDataTarazo(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FExportToDataTarazo"));
    setWindowTitle(QStringLiteral("انتقال اسامي"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("  نوع ترازو  "), this);
    auto* gl = new QVBoxLayout(group);
    LstKind = new QListWidget(group);
    LstKind->setObjectName(QStringLiteral("LstKind"));
    LstKind->addItem(QStringLiteral("     توليد بر مبناي ترازهاي ديبال"));
    LstKind->setMaximumHeight(60);
    gl->addWidget(LstKind);
    lay->addWidget(group);
    Btn_Generate =
        tavrik::ui::MakeButton(this, "Btn_Generate", QStringLiteral("توليد بارکد کالاهاي وزني"));
    Btn_Generate->setEnabled(false);
    Btn_Transfer = tavrik::ui::MakeButton(
        this, "Btn_Transfer", QStringLiteral("انتقال اسامي کالاها به نرم افزار OnlineSales"));
    Btn_Transfer->setEnabled(false);
    Btn_TextFile = tavrik::ui::MakeButton(this, "Btn_TextFile",
                                          QStringLiteral("انتقال اسامي کالاها به فايل Text"));
    Btn_TextFile->setEnabled(false);
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت    Esc"));
    TransferMenu = new QMenu(this);
    TransferMenu->addAction(QStringLiteral("انتقال اسامي کالاهاي وزنی به نرم افزار OnlineSales"),
                            this, &TFExportToDataTarazo::TransferWeighed);
    TransferMenu->addAction(QStringLiteral("انتقال اسامي کالاهاي تعدادي به نرم افزار OnlineSales"),
                            this, &TFExportToDataTarazo::TransferCounted);
    QAction* del =
        TransferMenu->addAction(QStringLiteral(" Online Sales حذف تمام اطلاعات از پايگاه داده "),
                                this, &TFExportToDataTarazo::DeleteScaleData);
    del->setShortcut(QKeySequence(Qt::Key_F2));
    // Created without a parent; addLayout below hands it to the dialog's main layout.
    auto* menuButton = new QHBoxLayout;
    auto* drop = tavrik::ui::MakeButton(this, "Btn_TransferMenu", QStringLiteral("▾"));
    drop->setMenu(TransferMenu);
    drop->setEnabled(false);
    menuButton->addWidget(Btn_Transfer, 1);
    menuButton->addWidget(drop);
    lay->addWidget(Btn_Generate);
    lay->addLayout(menuButton);
    lay->addWidget(Btn_TextFile);
    lay->addWidget(Btn_Back);
    resize(460, sizeHint().height());

    // Evaluated at every database run, so settings changed while the dialog is open are picked up
    // by the next transfer.
    ConnectString = [this] { return GetDibalConnectString(); };
    // The row is -1 when no entry is current, which disables the button again.
    connect(LstKind, &QListWidget::currentRowChanged, this,
            [this](int row) { Btn_Generate->setEnabled(row >= 0); });
    // The drop-down button is a local and not a member, so it is captured here and follows
    // Btn_Transfer after each attempt. Both stay enabled if a later generation fails after an
    // earlier one succeeded.
    connect(Btn_Generate, &QPushButton::clicked, this, [this, drop] {
        CreateDibalKalaCodes();
        drop->setEnabled(Btn_Transfer->isEnabled());
    });
    connect(Btn_Transfer, &QPushButton::clicked, this, &TFExportToDataTarazo::TransferWeighed);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this] {
        if (Btn_Transfer->isEnabled())
            DeleteScaleData();
    });
    LstKind->setFocus();
}

QString TFExportToDataTarazo::GetDibalConnectString() const
{
    QString host, address;
    GetHostNameAndIP(host, address);
    QString user, pass;
    // Without FDM0 the user and password are passed on empty.
    if (app::FDM0) {
        const db::ConnectionSettings& m = app::FDM0->MDB_Connection.settings();
        user = m.user;
        pass = m.password;
    }
    // The qualifier is needed: inside this class the bare name finds the member, which takes no
    // arguments, and hides the free function.
    return devices::GetDibalConnectString(
        ReadDibalSettings(app::OpenSettingsFile(), DibalPasswordFilePath(), host, user, pass));
}

void TFExportToDataTarazo::CreateDibalKalaCodes()
{
    // Repeats the button's condition for calls that do not come from the button.
    if (LstKind->currentRow() < 0)
        return;
    try {
        const int n = devices::CreateDibalKalaCodes(m_conn);
        qCInfo(lcScales).noquote() << "dibal codes" << n;
        // Reached only when the generation did not throw, so goods cannot be sent from this button
        // before codes were generated once in this dialog.
        Btn_Transfer->setEnabled(true);
        Btn_TextFile->setEnabled(false);
        ShowInfoMessage(QStringLiteral("بروزرساني بدرستي انجام شد."));
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        // The exception's own text goes to the log only; the user gets a general database error.
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي"));
    }
}

// Runs work on an open scale database and answers true only if the opening succeeded and work did
// not throw a std::exception. Failures have already been shown when it returns false, so callers
// need no message of their own.
bool TFExportToDataTarazo::withScaleDatabase(const std::function<void(QSqlDatabase&)>& work)
{
    QString text;
    try {
        text = ConnectString ? ConnectString() : QString();
    } catch (const std::exception& e) {
        // Only logged: the run still goes on to open(), whose outcome decides what the user is
        // told.
        app::LogFormError(objectName(), e);
    }
    // Lives for this call only, so work must not keep the reference it is given.
    DibalDatabase scale(text);
    QString why;
    if (!scale.open(&why)) {
        // The detailed reason is kept in the log, while the user sees the fixed connection text.
        app::LogFormError(objectName(), QStringLiteral("scale database: ") + why);
        qCInfo(lcScales).noquote() << "scale database not reached";
        ShowInfoMessage(DibalConnectionFailedText());
        return false;
    }
    try {
        work(scale.db());
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The lambda may capture locals by reference because withScaleDatabase runs it before returning.
// The counts in r are read only after success; after a failure they may be incomplete.
void TFExportToDataTarazo::transfer(bool weighed)
{
    DibalTransfer r;
    // A failed lookup of the price field does not stop the transfer: it falls back to K_PrRe,
    // without a log entry.
    const QString price = [this] {
        try {
            return GetPosFactorPriceField(m_conn);
        } catch (const std::exception&) {
            return QStringLiteral("K_PrRe");
        }
    }();
    const bool ok = withScaleDatabase([&](QSqlDatabase& db) {
        r = TransferToDibal(m_conn, db, weighed ? DibalGoods::Weighed : DibalGoods::Counted, price);
    });
    if (!ok)
        return;
    qCInfo(lcScales).noquote() << "dibal transfer" << (weighed ? "weighed" : "counted") << "updated"
                               << r.updated << "appended" << r.appended << "removed" << r.removed;
    // Depends on the candidates, not on the changes: goods that were found but led to no update
    // still give the success text. The other three counts appear in the log alone.
    if (r.candidates == 0)
        ShowInfoMessage(QStringLiteral("هيچ کالايي براي انتقال وجود ندارد."));
    else
        ShowInfoMessage(QStringLiteral("انتقال کالاها بدرستي انجام شد."));
}

// Serves both the transfer button and the first menu entry; counted goods are reached through the
// menu only.
void TFExportToDataTarazo::TransferWeighed()
{
    transfer(true);
}

void TFExportToDataTarazo::TransferCounted()
{
    transfer(false);
}

void TFExportToDataTarazo::DeleteScaleData()
{
    // Any answer other than mrYes leaves the scale database unopened.
    if (ShowQuestionMessage(
            QStringLiteral("آيا مايل به حذف تمام دادها از جدول Online Sales هستيد؟")) != mrYes)
        return;
    // The result is ignored since failures were already shown; a successful deletion ends without
    // a message.
    withScaleDatabase([](QSqlDatabase& db) { EmptyDibalTables(db); });
}

} // namespace tavrik::devices::ui
