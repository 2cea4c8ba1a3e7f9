/*
 * Collects a server's address, port and engine in a dialog, probes them and, after a passed probe
 * and a yes, stores the server name, version and engine. The constructor builds the widgets and
 * seeds them from Module; showing the window refreshes the facts about this computer and starts a
 * background internet check. TestClick adds its findings to CxResualt step by step, stops at the
 * first failure and ends by offering SaveSettings. The typed address and port serve the test and
 * aren't passed to SaveServerSettings.
 */
#include "app/ui/UPropertis.h"

#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"

#include "app/AppGlobals.h"
#include "app/ConnectionTest.h"
#include "app/UDM0.h"
#include "common/Dialogs.h"
#include "common/SystemRoutines.h"
#include "common/TextRoutines.h"
#include "common/ui/WidgetFactory.h"
#include "platform/station/SettingsFile.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrik::app::ui {

// Module is borrowed and must outlive the window, because TestClick reads its data folder later.
// With neither an argument nor FDM0 it stays null, and the fields keep the defaults set while
// building.
TFPropertis::TFPropertis(QWidget* parent, const TFDM0* module)
    : QDialog(parent), Module(module ? module : FDM0)
{
    setObjectName(QStringLiteral("FPropertis"));
    setWindowTitle(QStringLiteral("ايجاد و اصلاح"));
    setLayoutDirection(Qt::RightToLeft);
    auto* box = new QVBoxLayout(this);

    auto* facts = new QGroupBox(this);
    auto* factsForm = new QFormLayout(facts);
    LPCName = new QLabel(facts);
    LPCIP = new QLabel(facts);
    LOs = new QLabel(facts);
    LInternet = new QLabel(facts);
    LPCName->setObjectName(QStringLiteral("LPCName"));
    LPCIP->setObjectName(QStringLiteral("LPCIP"));
    LOs->setObjectName(QStringLiteral("LOs"));
    LInternet->setObjectName(QStringLiteral("LInternet"));
    factsForm->addRow(QStringLiteral("نام کامپیوتر :"), LPCName);
    factsForm->addRow(QStringLiteral("IP کامپیوتر :"), LPCIP);
    factsForm->addRow(QStringLiteral("سیستم عامل :"), LOs);
    factsForm->addRow(QStringLiteral("وضعیت اینترنت :"), LInternet);
    box->addWidget(facts);

    PageControl = new QStackedWidget(this);
    Tb_Client = new QWidget(PageControl);
    Tb_Client->setObjectName(QStringLiteral("Tb_Client"));
    auto* form = new QFormLayout(Tb_Client);
    Cx_Name = new QLineEdit(Tb_Client);
    Cx_Name->setObjectName(QStringLiteral("Cx_Name"));
    B_FindIP = new QPushButton(QStringLiteral("پیدا کردن IP"), Tb_Client);
    B_FindIP->setObjectName(QStringLiteral("B_FindIP"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Cx_Name);
    nameRow->addWidget(B_FindIP);
    form->addRow(QStringLiteral("نام کامپیوتر :"), nameRow);
    Cx_IP = new QLineEdit(Tb_Client);
    Cx_IP->setObjectName(QStringLiteral("Cx_IP"));
    form->addRow(QStringLiteral("IP کامپیوتر :"), Cx_IP);
    Cx_Port = tavrik::ui::MakeNumberBox(Tb_Client, "Cx_Port");
    Cx_Port->setText(QStringLiteral("1433"));
    B_Test = new QPushButton(QStringLiteral("تست برقراری ارتباط"), Tb_Client);
    B_Test->setObjectName(QStringLiteral("B_Test"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Cx_Port);
    portRow->addWidget(B_Test);
    form->addRow(QStringLiteral("پورت Sql :"), portRow);
    Cx_ServerName = new QLineEdit(Tb_Client);
    Cx_ServerName->setObjectName(QStringLiteral("Cx_ServerName"));
    form->addRow(QStringLiteral("نام سرور :"), Cx_ServerName);
    Cx_SqlVer = new QComboBox(Tb_Client);
    Cx_SqlVer->setObjectName(QStringLiteral("Cx_SqlVer"));
    // Editable, so a version outside the list can be typed; SaveSettings takes the text as it
    // stands.
    Cx_SqlVer->setEditable(true);
    Cx_SqlVer->addItems({QStringLiteral("2000"), QStringLiteral("2008"), QStringLiteral("2012")});
    form->addRow(QStringLiteral("ورژن Sql :"), Cx_SqlVer);
    Cx_Engine = new QComboBox(Tb_Client);
    Cx_Engine->setObjectName(QStringLiteral("Cx_Engine"));
    // The item data, not the visible label, is what TestClick compares and SaveSettings stores.
    // The order matters too: the seeding below selects SQLite as index 0 and PostgreSQL as index
    // 1.
    Cx_Engine->addItem(QStringLiteral("SQLite"), QStringLiteral("sqlite"));
    Cx_Engine->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("postgresql"));
    form->addRow(QStringLiteral("پایگاه داده :"), Cx_Engine);
    CxResualt = new QListWidget(Tb_Client);
    CxResualt->setObjectName(QStringLiteral("CxResualt"));
    form->addRow(CxResualt);
    PageControl->addWidget(Tb_Client);
    box->addWidget(PageControl);

    auto* bar = new QHBoxLayout;
    B_OpenFolder = new QPushButton(QStringLiteral("باز کردن مسیر نصب برنامه "), this);
    B_OpenFolder->setObjectName(QStringLiteral("B_OpenFolder"));
    B_TeamViewer = new QPushButton(QStringLiteral("بازکردن TeamViewer"), this);
    B_TeamViewer->setObjectName(QStringLiteral("B_TeamViewer"));
    B_Back = new QPushButton(QStringLiteral("بازگشت"), this);
    B_Back->setObjectName(QStringLiteral("B_Back"));
    bar->addWidget(B_OpenFolder);
    bar->addWidget(B_TeamViewer);
    bar->addStretch();
    bar->addWidget(B_Back);
    box->addLayout(bar);

    // On create: the client page, and the address, port and results read left to right.
    PageControl->setCurrentWidget(Tb_Client);
    for (QWidget* w : {static_cast<QWidget*>(Cx_IP), static_cast<QWidget*>(Cx_Port),
                       static_cast<QWidget*>(CxResualt)})
        w->setLayoutDirection(Qt::LeftToRight);
    if (Module) {
        const bool pg = Module->Engine == db::Engine::PostgreSQL;
        Cx_Engine->setCurrentIndex(pg ? 1 : 0);
        // The first known port wins: PortNumber, then the MDB_Port text, then the engine's usual
        // one. With PortNumber 0, an empty MDB_Port and PostgreSQL the box shows 5432.
        Cx_Port->setText(Module->PortNumber > 0        ? QString::number(Module->PortNumber)
                         : !Module->MDB_Port.isEmpty() ? Module->MDB_Port
                         : pg                          ? QStringLiteral("5432")
                                                       : QStringLiteral("1433"));
        // A PostgreSQL host that begins with a slash is a socket directory, not a network address,
        // so the address box is left empty for it.
        if (pg && !Module->PgHost.isEmpty() && !Module->PgHost.startsWith(u'/'))
            Cx_IP->setText(Module->PgHost);
        Cx_ServerName->setText(Module->MDB_ServerName);
    }

    connect(B_FindIP, &QPushButton::clicked, this, &TFPropertis::FindIPClick);
    connect(B_Test, &QPushButton::clicked, this, &TFPropertis::TestClick);
    connect(B_OpenFolder, &QPushButton::clicked, this, &TFPropertis::OpenFolderClick);
    connect(B_TeamViewer, &QPushButton::clicked, this, &TFPropertis::TeamViewerClick);
    connect(B_Back, &QPushButton::clicked, this, &QDialog::reject);
}

void TFPropertis::showEvent(QShowEvent* e)
{
    // FormShow runs on each show event, so a window that is hidden and shown again reads the facts
    // afresh and starts another internet check with its own socket and timer.
    QDialog::showEvent(e);
    FormShow();
}

void TFPropertis::FormShow()
{
    // A computer name that can't be read leaves its label blank instead of keeping the window from
    // opening.
    try {
        LPCName->setText(GetComputerNameText().left(256));
    } catch (const SystemError&) {
        LPCName->clear();
    }
    QString host, address;
    GetHostNameAndIP(host, address);
    LPCIP->setText(address.isEmpty() ? QStringLiteral("No. IP Address") : address);
    LOs->setText(GetWindowsVersionText());
    // The internet check runs in the background so that the window opens at once.
    auto* probe = new QTcpSocket(this);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // Connection, error and timeout all end here, and the first to arrive sets the text. Stopping
    // the timer keeps a late timeout from overwriting a good result. The objects are released with
    // deleteLater because one of them is still emitting the signal that led here.
    auto done = [this, probe, timer](bool ok) {
        LInternet->setText(ok ? QStringLiteral(" ارتباط با اینترنت برقرار است")
                              : QStringLiteral(" ارتباط با اینترنت برقرار نیست"));
        timer->stop();
        probe->abort();
        probe->deleteLater();
        timer->deleteLater();
    };
    connect(probe, &QTcpSocket::connected, this, [done] { done(true); });
    connect(probe, &QTcpSocket::errorOccurred, this, [done] { done(false); });
    connect(timer, &QTimer::timeout, this, [done] { done(false); });
    // Shown as offline until the probe proves otherwise; the timer gives it two seconds.
    LInternet->setText(QStringLiteral(" ارتباط با اینترنت برقرار نیست"));
    timer->start(2000);
    probe->connectToHost(QStringLiteral("example.com"), 80);
}

void TFPropertis::FindIPClick()
{
    // Emptied first, so a failed lookup leaves no address of an earlier name behind.
    Cx_IP->clear();
    // This lookup blocks the window until the resolver answers or gives up.
    const QHostInfo info = QHostInfo::fromName(Cx_Name->text().trimmed());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            Cx_IP->setText(a.toString());
}

void TFPropertis::TestClick()
{
    CxResualt->clear();
    const bool sqlite = Cx_Engine->currentData().toString() == u"sqlite";
    if (sqlite) {
        // The embedded engine needs no server: its data folder must hold the master database.
        const QString folder =
            Module && !Module->DataFolder.isEmpty() ? Module->DataFolder : AppFolder;
        // Only the file's presence is tested; the database isn't opened. The folder is the
        // module's data folder, or the program's own when that is unset.
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("QV_MDB.db")))) {
            CxResualt->addItem(QStringLiteral("SQLite Is Not Ok: ") + folder);
            return;
        }
        CxResualt->addItem(QStringLiteral("SQLite Is Ok"));
    } else {
        QString address = Cx_IP->text().trimmed();
        if (address.size() == 15)
            NormalizeIPAddress(address);
        switch (PingOnce(address, 200)) {
        case PingResult::NoReply:
            CxResualt->addItem(QStringLiteral("Ping IS Not Ok"));
            return;
        case PingResult::Reply:
            CxResualt->addItem(QStringLiteral("Ping IS Ok"));
            break;
        case PingResult::Unavailable:
            // This system sends no echoes for the program; the port test still tells.
            break;
        }
        bool portOk = false;
        const auto typedPort = ParseIntegerText(Cx_Port->text());
        // The range is checked before the value is narrowed to int. For 70000 portOk stays false
        // and port becomes 0, and the condition below then reports the failure without trying to
        // connect.
        portOk = typedPort && *typedPort > 0 && *typedPort < 65536;
        const int port = portOk ? int(*typedPort) : 0;
        if (!portOk || !TcpConnects(address, port, 200)) {
            CxResualt->addItem(QStringLiteral("TelNet Is Not Ok"));
            return;
        }
        CxResualt->addItem(QStringLiteral("Telnet Is Ok"));
    }
    // Both engines arrive here, and only after their checks passed. The result of SaveSettings
    // isn't needed, since it reports success and failure to the user itself.
    if (ShowQuestionMessage(
            QStringLiteral(
                "اتصال بدرستی برقرار شد. آیا مایل به ذخیره اطلاعات سرور در فایل Wini هستید؟"),
            mtWarning, mbYes | mbNo) == mrYes)
        SaveSettings();
}

bool TFPropertis::SaveSettings()
{
    // The name is the one required field: a name of blanks alone counts as missing and sends the
    // focus back to its box, while an empty version is passed on.
    const QString name = Cx_ServerName->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("نام سرور را وارد نماييد"));
        Cx_ServerName->setFocus();
        return false;
    }
    try {
        // An IniError becomes a message and a false result; exceptions of other types go on to the
        // caller.
        SaveServerSettings(name, Cx_SqlVer->currentText().trimmed(),
                           Cx_Engine->currentData().toString());
    } catch (const IniError& e) {
        ShowInfoMessage(e.message());
        return false;
    }
    ShowInfoMessage(QStringLiteral("عملیات بدرستی انجام شد."));
    return true;
}

void TFPropertis::OpenFolderClick()
{
    // When the folder doesn't exist the click does nothing.
    if (QFileInfo(AppFolder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(AppFolder));
}

void TFPropertis::TeamViewerClick()
{
    const QString tool = AppFolder + QStringLiteral("/TeamViewerQS.exe");
    // Started detached, so the tool keeps running after this program ends. Without the file in the
    // program folder the click has no effect.
    if (QFileInfo::exists(tool))
        QProcess::startDetached(tool, {});
}

} // namespace tavrik::app::ui
