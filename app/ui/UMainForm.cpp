/*
 * Runs the main window of the till: it builds the actions, tiles and panels and holds the child
 * windows in an MDI area. The first activation runs the login. A command that needs a right checks
 * it, then opens its window through openSingle in the frame or through openModal as a dialog; both
 * get it from the registry that RegisterChildWindow fills. A number, the tag, ties a child window
 * to its tile in the bar of open windows. When a child closes, eventFilter, childClosed and
 * dropFrame clear up after it, and focusAfterClose finds the keyboard a new place.
 */
#include "app/ui/UMainForm.h"

#include "app/ui/TileButton.h"
#include "common/FileRoutines.h"
#include "platform/base/Error.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/ShiftClose.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "app/report/CloseCashReport.h"
#include "app/report/ReportSupport.h"
#include "app/report/ui/QtReportFrontEnd.h"
#include "app/ui/UCloseCash.h"
#include "app/ui/ULogin.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/SystemRoutines.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::app {

using db::Query;

namespace {

// What the status bar shows after the login; off unless QT_LOGGING_RULES turns it on.
Q_LOGGING_CATEGORY(lcMainForm, "tavrik.mainform", QtWarningMsg)

QHash<QString, ChildWindowFactory>& factories()
{
    // The table is made on first use, so window classes can register from static initialisers of
    // other source files, in whatever order those run.
    static QHash<QString, ChildWindowFactory> f;
    return f;
}

// The window of a class that no subsystem registered: it says the window is to come (its
// caption names it; the class is logged, for the developer) and closes with Esc or its button.
QWidget* pendingWindow(const QString& className, QWidget* owner, bool modal)
{
    // The modal kind is a QDialog, because openModal runs nothing else; the other kind is a plain
    // widget that fits into a frame of the MDI area.
    QWidget* w = modal ? static_cast<QWidget*>(new QDialog(owner)) : new QWidget(owner);
    w->setProperty("windowClass", className);
    w->setProperty("pendingWindow", true);
    w->setLayoutDirection(Qt::RightToLeft);
    qCInfo(lcMainForm).noquote() << "window not built yet:" << className;
    auto* v = new QVBoxLayout(w);
    auto* text = new QLabel(MainTexts::PendingWindow);
    text->setObjectName(QStringLiteral("LblPending"));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    auto* back = new QPushButton(QStringLiteral("بازگشت    Esc"));
    back->setObjectName(QStringLiteral("BtnPendingBack"));
    // With auto-default on, Enter presses the focused button as well as Space does.
    back->setAutoDefault(true);
    v->addWidget(back, 0, Qt::AlignHCenter);
    if (auto* d = qobject_cast<QDialog*>(w)) {
        QObject::connect(back, &QPushButton::clicked, d, &QDialog::reject);
    } else {
        QObject::connect(back, &QPushButton::clicked, w, &QWidget::close);
        // A QDialog rejects on Escape by itself, a plain widget does not. The context limits the
        // key to this window and its children, so that Escape in another child window leaves this
        // one open.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), w);
        esc->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(esc, &QShortcut::activated, w, &QWidget::close);
    }
    // Focus given to the window passes to the button, so the keyboard can close the window at
    // once.
    w->setFocusProxy(back);
    w->resize(480, 240);
    return w;
}

// Runs a step a window of another subsystem offers by name, when it has it.
void invokeIfPresent(QWidget* w, const char* method)
{
    // The meta-object lists methods by signature, so "FormInit" is looked up as "FormInit()". A
    // window without the method, such as the placeholder of pendingWindow, is passed over. The
    // direct call has finished when this function returns, so a step run from beforeShow is done
    // before the window shows.
    const QByteArray signature = QByteArray(method) + QByteArray("()");
    if (w->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(w, method, Qt::DirectConnection);
}

int screenHeight()
{
    // A ScreenSize function that is set and gives a valid size goes before the real screen.
    if (ScreenSize) {
        const QSize s = ScreenSize();
        if (s.isValid())
            return s.height();
    }
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->size().height();
    // With no screen to ask, the answer is a height that ArrangeOpenWindowBar and resizeEvent both
    // treat as a low screen.
    return 768;
}

QString pathIn(const QString& folder, const QString& name)
{
    // An empty folder stands for the current directory.
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name);
}

} // namespace

void RegisterChildWindow(const QString& className, ChildWindowFactory factory)
{
    // A second registration stops with an error; a plain insert would silently replace the first
    // factory, and the class would then open another window.
    if (factories().contains(className))
        throw Error(QStringLiteral("window class registered twice: ") + className);
    factories().insert(className, std::move(factory));
}

void RegisterChildWindow(const QString& className, std::function<QWidget*(QWidget* owner)> factory)
{
    // The wrapper drops the arguments, so a window registered with this form is not given the
    // WindowArgs of its caller. The call goes through the other overload and gets the same check
    // for duplicates.
    RegisterChildWindow(
        className, ChildWindowFactory([f = std::move(factory)](QWidget* owner, const WindowArgs&) {
            return f(owner);
        }));
}

QStringList RegisteredChildWindows()
{
    QStringList names = factories().keys();
    // A hash gives its keys in no fixed order; sorting makes the list the same from call to call.
    names.sort();
    return names;
}

bool IsPendingWindow(const QWidget* w)
{
    return w && w->property("pendingWindow").toBool();
}

QWidget* CreateChildWindow(const QString& className, QWidget* owner, bool modal,
                           const WindowArgs& args)
{
    // For a registered class `modal` has no effect: its factory alone decides whether a dialog or
    // a plain widget comes back. The flag only shapes the placeholder of an unregistered class.
    const auto it = factories().constFind(className);
    QWidget* w =
        it != factories().constEnd() ? (*it)(owner, args) : pendingWindow(className, owner, modal);
    w->setProperty("windowClass", className);
    return w;
}

bool RunChildWindow(QWidget* w)
{
    // A dialog is run to its end and deleted here, so the caller must not touch `w` afterwards. A
    // plain widget is only shown; it lives on, and true then says no more than that it was shown.
    auto* d = qobject_cast<QDialog*>(w);
    if (!d) {
        w->show();
        return true;
    }
    // A dialog may delete itself while it runs. The guarded pointer is null then, and deleting
    // null does nothing.
    const QPointer<QDialog> alive(d);
    const bool accepted = d->exec() == QDialog::Accepted;
    delete alive.data();
    return accepted;
}

TMainForm::TMainForm(QWidget* parent, db::Connection* connection)
    : QMainWindow(parent), m_conn(connection)
{
    // The destructor clears this pointer again if it still points to this window.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setLayoutDirection(Qt::RightToLeft);

    // Actions, in the order of the action list: the first of two with one key takes it.
    SodoreFactor = addAction("SodoreFactor", QStringLiteral("صدور فاکتور"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), &TMainForm::SodoreFactorExecute);
    View_Factor = addAction("View_Factor", QStringLiteral("مشاهده و حذف فاكتور ها"), {},
                            &TMainForm::View_FactorExecute);
    SodorBFO = addAction("SodorBFO", QStringLiteral("ثبت فاکتور برگشت از فروش"), {},
                         &TMainForm::SodorBFOExecute);
    actCloseShift = addAction("actCloseShift", QStringLiteral("بستن شیفت"), {},
                              &TMainForm::actCloseShiftExecute);
    Daily_Work = addAction("Daily_Work", QStringLiteral("گزارش كاركرد روزانه"), {},
                           &TMainForm::Daily_WorkExecute);
    Cashier_Work = addAction("Cashier_Work", QStringLiteral("گزارش عملكرد يك صندوقدار"), {},
                             &TMainForm::Cashier_WorkExecute);
    Cash_Work = addAction("Cash_Work", QStringLiteral("گزارش عملكرد يك صندوق"), {},
                          &TMainForm::Cash_WorkExecute);
    Rep_Workly = addAction("Rep_Workly", QStringLiteral("گزارش كاركرد در محدوده تاريخي"), {},
                           &TMainForm::Rep_WorklyExecute);
    RepKala = addAction("RepKala", QStringLiteral("موجودي يک کالا در تمامي انبارها"), {},
                        &TMainForm::RepKalaExecute);
    RepAnbar = addAction("RepAnbar", QStringLiteral("موجودي کالاهاي يک انبار"), {},
                         &TMainForm::RepAnbarExecute);
    Pricelist = addAction("Pricelist", QStringLiteral("ليست قيمت کالاهاي موجود"),
                          QKeySequence(Qt::Key_F11), &TMainForm::PricelistExecute);
    KardexKala = addAction("KardexKala", QStringLiteral("کاردکس کالا"), QKeySequence(Qt::Key_F12),
                           &TMainForm::KardexKalaExecute);
    NewGuys = addAction("NewGuys", QStringLiteral("تعريف مشتري جديد"),
                        QKeySequence(Qt::CTRL | Qt::Key_U), &TMainForm::NewGuysExecute);
    NewKala = addAction("NewKala", QStringLiteral("تعريف کالاها"),
                        QKeySequence(Qt::CTRL | Qt::Key_K), &TMainForm::NewKalaExecute);
    NewUnitKala = addAction("NewUnitKala", QStringLiteral("تعريف واحد کالا"), {},
                            &TMainForm::NewUnitKalaExecute);
    NewGroupitem = addAction("NewGroupitem", QStringLiteral("تعريف گروه و بخش کالا"), {},
                             &TMainForm::NewGroupitemExecute);
    NewAnbar =
        addAction("NewAnbar", QStringLiteral("تعريف انبارها"), {}, &TMainForm::NewAnbarExecute);
    AssignKalaAnbar = addAction("AssignKalaAnbar", QStringLiteral("ارتباط کالا و انبار"), {},
                                &TMainForm::AssignKalaAnbarExecute);
    KalaMinMax = addAction("KalaMinMax", QStringLiteral("حداقل و حداکثر کالا"), {},
                           &TMainForm::KalaMinMaxExecute);
    SendSms = addAction("SendSms", QStringLiteral("ارسال پيامک"), {}, &TMainForm::SendSmsExecute);
    NewKalaModel = addAction("NewKalaModel", QStringLiteral("ايجاد طرح کالا"), {},
                             &TMainForm::NewKalaModelExecute);
    NewKalaColor = addAction("NewKalaColor", QStringLiteral("ايجاد رنگ کالا"), {},
                             &TMainForm::NewKalaColorExecute);
    ModelColor = addAction("ModelColor", QStringLiteral("تخصيص رنگ به طرح کالا"), {},
                           &TMainForm::ModelColorExecute);
    EditServiceBill = addAction("EditServiceBill", QStringLiteral("اصلاح فاکتور خدمات"), {},
                                &TMainForm::EditServiceBillExecute);
    EditResidAnbar =
        addAction("EditResidAnbar", QStringLiteral("اصلاح رسيد کالا به انبار"), {}, nullptr);
    // The two warehouse editors share one handler that takes the kind of document, so they are
    // connected here and not through the slot argument of addAction, which carries no value.
    connect(EditResidAnbar, &QAction::triggered, this,
            [this] { EditGhabzAnbarExecute(ED_Resid_Kala); });
    EditHavalehAnbar =
        addAction("EditHavalehAnbar", QStringLiteral("اصلاح حواله کالا از انبار"), {}, nullptr);
    connect(EditHavalehAnbar, &QAction::triggered, this,
            [this] { EditGhabzAnbarExecute(ED_Havaleh_Kala); });
    KalaModel = addAction("KalaModel", QStringLiteral("تعيين طرح هاي کالا"), {},
                          &TMainForm::KalaModelExecute);
    Sanad =
        addAction("Sanad", QStringLiteral("ثبت و صدور سند حسابداري"), {}, &TMainForm::SanadExecute);
    {
        // The captions are read once, while the window is built; a caption set later would not
        // reach the actions or their tiles.
        const QString* captions[] = {&KPropCaption1, &KPropCaption2, &KPropCaption3, &KPropCaption4,
                                     &KPropCaption5};
        for (int n = 0; n < 5; ++n) {
            KalaProperty[n] = new QAction(QStringLiteral("مقادير ") + *captions[n], this);
            KalaProperty[n]->setObjectName(QStringLiteral("KalaProperty%1").arg(n + 1));
            // The array counts from 0 and the properties from 1: KalaProperty[0] opens property 1
            // and KalaProperty[4] opens property 5.
            connect(KalaProperty[n], &QAction::triggered, this,
                    [this, n] { KalaPropertyExecute(n + 1); });
            // The base class is named because the addAction of this class hides the inherited one.
            QWidget::addAction(KalaProperty[n]);
        }
    }
    Bill_Guy = addAction("Bill_Guy", QStringLiteral("صورت حساب مشتريان"), QKeySequence(Qt::Key_F9),
                         &TMainForm::Bill_GuyExecute);
    // F11 belongs to the price list, which comes first in the list.
    RepListBedehKaran = addAction("RepListBedehKaran", MainTexts::DebtorsCaption, {},
                                  &TMainForm::RepListBedehKaranExecute);
    ResidVajh = addAction("ResidVajh", QStringLiteral("دريافت وجه از مشتري"),
                          QKeySequence(Qt::CTRL | Qt::Key_B), &TMainForm::ResidVajhExecute);
    PardakhtVajh = addAction("PardakhtVajh", QStringLiteral("پرداخت وجه به طرف حساب"), {},
                             &TMainForm::PardakhtVajhExecute);
    actSyncWithCenter = addAction("actSyncWithCenter", QStringLiteral("یکسان سازی داده ها با مرکز"),
                                  {}, &TMainForm::actSyncWithCenterExecute);
    RepInQuery =
        addAction("RepInQuery", QStringLiteral("استعلام صورت حساب های ثبت شده در سامانه مودیان"),
                  {}, &TMainForm::RepInQueryExecute);
    ListTaxKala = addAction("ListTaxKala", QStringLiteral("تعیین مشخصات مالیاتی  کالا"), {},
                            &TMainForm::ListTaxKalaExecute);
    OpenCash = addAction("OpenCash", QStringLiteral("OpenCash"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                         &TMainForm::OpenCashExecute);
    Close = addAction("Close", QStringLiteral("خروج"), QKeySequence(Qt::CTRL | Qt::Key_F4),
                      &TMainForm::CloseExecute);
    SelectFactor = addAction("SelectFactor", QStringLiteral("SelectFactor"),
                             QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    // It does nothing; it must not take Ctrl+S from the windows inside the frame.
    SelectFactor->setShortcutContext(Qt::WidgetShortcut);

    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The command tile bar and its three panels.
    tbMain = new QWidget;
    tbMain->setObjectName(QStringLiteral("tbMain"));
    auto* bar = new QHBoxLayout(tbMain);
    bar->setContentsMargins(4, 4, 4, 4);
    addTile(tbMain, "B_Close", QStringLiteral("خروج"), Close);
    QToolButton* sodor = addTile(tbMain, "B_SodorFo", QStringLiteral("صدور فاکتور"), SodoreFactor);
    addTile(tbMain, "B_CloseShift", QStringLiteral("بستن شيفت"), actCloseShift);
    addTile(tbMain, "B_DelFacor", QStringLiteral("مشاهده و حذف فاكتور "), View_Factor);
    addTile(tbMain, "B_DailyWork", QStringLiteral("گزارش كاركرد روزانه"), Daily_Work);
    QToolButton* reports = addTile(tbMain, "B_Report", QStringLiteral(" گزارشات"), nullptr);
    QToolButton* extras = addTile(tbMain, "B_Options", QStringLiteral("امکانات اضافي"), nullptr);
    QToolButton* sales = addTile(tbMain, "B_Forosh", QStringLiteral("فروش"), nullptr);
    QToolButton* masters = addTile(tbMain, "B_Taarif", QStringLiteral("تعاريف کالا"), nullptr);
    QToolButton* sync = addTile(tbMain, "btnSyncWithCenter",
                                QStringLiteral("همگام سازی داده ها با مرکز"), actSyncWithCenter);
    bar->addStretch();
    outer->addWidget(tbMain);

    ptcReport = addPanel("ptcReport");
    addTile(ptcReport, "B_CashWorkReport", QStringLiteral("گزارش عملكرد يك صندوق"), Cash_Work);
    addTile(ptcReport, "B_CashierWorkReport", QStringLiteral("گزارش عملكرد يك صندوقدار"),
            Cashier_Work);
    addTile(ptcReport, "B_RepWork", QStringLiteral("گزارش كاركرد در محدوده تاريخي"), Rep_Workly);
    addTile(ptcReport, "B_PricList", QStringLiteral("F11 ليست قيمت کالاهاي موجود"), Pricelist);
    addTile(ptcReport, "B_Rep_Kala", QStringLiteral("موجودي يک کالا در تمامی انبارها"), RepKala);
    addTile(ptcReport, "B_Rep_Anbar", QStringLiteral("موجودي کالاهاي يک انبار"), RepAnbar);
    addTile(ptcReport, "B_RepKardex", QStringLiteral("F12 کاردکس کالا"), KardexKala);
    addTile(ptcReport, "B_RepInQuery",
            QStringLiteral("استعلام صورت حساب های ثبت شده در سامانه مودیان"), RepInQuery);
    PtcEmkanat = addPanel("PtcEmkanat");
    connect(addTile(PtcEmkanat, "B_DesignReport", QStringLiteral("طراحي گزارش"), nullptr),
            &QToolButton::clicked, this, &TMainForm::B_DesignReportClick);
    connect(addTile(PtcEmkanat, "B_Calc", QStringLiteral("ماشین حساب"), nullptr),
            &QToolButton::clicked, this, &TMainForm::B_CalcClick);
    addTile(PtcEmkanat, "B_OpenCash", QStringLiteral("Ctrl+Q باز شدن کشوی پول "), OpenCash);
    // The warehouses of the back office, for a user whose rights grant them.
    addTile(PtcEmkanat, "B_Anbar", QStringLiteral("تعريف انبارها"), NewAnbar);
    addTile(PtcEmkanat, "B_KalaAnbar", QStringLiteral("ارتباط کالا و انبار"), AssignKalaAnbar);
    addTile(PtcEmkanat, "B_KalaMinMax", QStringLiteral("حداقل و حداکثر کالا"), KalaMinMax);
    addTile(PtcEmkanat, "B_SendSms", QStringLiteral("ارسال پيامک"), SendSms);
    {
        // The chart of accounts: browsed in the code picker's tree, accounts made there (the
        // creation checks its own right).
        QAction* codes = addAction("AccCodes", QStringLiteral("کدهاي حسابداري"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), nullptr);
        connect(codes, &QAction::triggered, this, [this] {
            if (right(!UserAccess.F_Account.isEmpty(), MainTexts::NoAccess))
                openModal(QStringLiteral("TFFindCode"), QStringLiteral("FFindCode"));
        });
        addTile(PtcEmkanat, "B_AccCodes", codes->text(), codes);
    }
    PtcForosh = addPanel("PtcForosh");
    addTile(PtcForosh, "B_sodor", QStringLiteral("صدور فاکتور"), SodoreFactor);
    addTile(PtcForosh, "B_RepDailyWork", QStringLiteral("گزارش كاركرد روزانه"), Daily_Work);
    addTile(PtcForosh, "B_EditFactor", QStringLiteral("  مشاهده و حذف فاكتور ها  "), View_Factor);
    addTile(PtcForosh, "B_SodorBFo", QStringLiteral(" فاکتور برگشت از فروش"), SodorBFO);
    addTile(PtcForosh, "B_EditFactorS", EditServiceBill->text(), EditServiceBill);
    addTile(PtcForosh, "B_EditResidAnbar", EditResidAnbar->text(), EditResidAnbar);
    addTile(PtcForosh, "B_EditHavalehAnbar", EditHavalehAnbar->text(), EditHavalehAnbar);
    addTile(PtcForosh, "B_Sanad", Sanad->text(), Sanad);
    addTile(PtcForosh, "B_ResidVajh", ResidVajh->text(), ResidVajh);
    addTile(PtcForosh, "B_PardakhtVajh", PardakhtVajh->text(), PardakhtVajh);
    PtcTaarif = addPanel("PtcTaarif");
    addTile(PtcTaarif, "B_NewUnitKala", NewUnitKala->text(), NewUnitKala);
    addTile(PtcTaarif, "B_NewGroupitem", NewGroupitem->text(), NewGroupitem);
    addTile(PtcTaarif, "B_NewKalaModel", NewKalaModel->text(), NewKalaModel);
    addTile(PtcTaarif, "B_NewKalaColor", NewKalaColor->text(), NewKalaColor);
    addTile(PtcTaarif, "B_ModelColor", ModelColor->text(), ModelColor);
    addTile(PtcTaarif, "B_KalaModel", KalaModel->text(), KalaModel);
    {
        const QString* captions[] = {&KPropCaption1, &KPropCaption2, &KPropCaption3, &KPropCaption4,
                                     &KPropCaption5};
        for (int n = 0; n < 5; ++n) {
            // addTile takes a bare character pointer, so the bytes are kept in a variable for the
            // length of the call. For n = 0 the name is B_KalaProperty1.
            const QByteArray name = QByteArray("B_KalaProperty") + QByteArray::number(n + 1);
            // Only the properties the business kind gives a caption.
            addTile(PtcTaarif, name.constData(), KalaProperty[n]->text(), KalaProperty[n])
                ->setVisible(!captions[n]->trimmed().isEmpty());
        }
    }
    {
        // The goods window in continuous creation, for a user who may create goods.
        QAction* entry = addAction("NewKalaEntry", QStringLiteral("ايجاد کالا"), {}, nullptr);
        connect(entry, &QAction::triggered, this, [this] {
            // The right is checked when the tile is pressed, not when it is built: the window is
            // built before the login.
            if (right(UserAccess.F_Kala.contains(K_Create), MainTexts::NoAccess))
                openModal(QStringLiteral("TFKala_NE"), QStringLiteral("FKala_NE"));
        });
        addTile(PtcTaarif, "B_NewKalaEntry", entry->text(), entry);
    }
    {
        // The price windows, until the goods list opens them: for a user whose goods rights
        // grant a price change (K_ChangePrice, K_EditPrice) or a group change (K_GroupEdit).
        struct PriceWindow
        {
            const char *action, *tile, *className, *name;
            QString caption;
            TypeKalaForm right;
        };
        const PriceWindow windows[] = {
            {"ChangeKalaPrice", "B_ChangeKalaPrice", "TFChangePrice", "FChangePrice",
             QStringLiteral("تغییر قیمت کالاهای انتخابی"), K_ChangePrice},
            {"GroupKalaPrice", "B_GroupKalaPrice", "TFGroupPriceChange", "FGroupPriceChange",
             QStringLiteral("تغيير قيمت کالا بصورت گروهي"), K_GroupEdit},
            {"KalaPrices", "B_KalaPrices", "TFKalaPrices", "FKalaPrices",
             QStringLiteral("تعریف قیمت کالاهای خرده فروشی ( چند قیمتی )"), K_EditPrice},
        };
        for (const PriceWindow& pw : windows) {
            QAction* a = addAction(pw.action, pw.caption, {}, nullptr);
            // The lambda below needs its own copies, because the table of windows is gone long
            // before a tile is pressed.
            const QString cls = QString::fromLatin1(pw.className);
            const QString name = QString::fromLatin1(pw.name);
            const TypeKalaForm r = pw.right;
            connect(a, &QAction::triggered, this, [this, cls, name, r] {
                if (right(UserAccess.F_Kala.contains(r), MainTexts::NoAccess))
                    openModal(cls, name);
            });
            addTile(PtcTaarif, pw.tile, a->text(), a);
        }
    }
    // Last of the goods definitions: the tiles before it keep their places in the Tab order.
    addTile(PtcTaarif, "B_ListTaxKala", ListTaxKala->text(), ListTaxKala);
    // The panels lie between the tile bar and the frame, each in a row of its own; hidden ones
    // take no room, and togglePanel leaves at most one of them open.
    for (QFrame* p : {ptcReport, PtcEmkanat, PtcForosh, PtcTaarif})
        outer->addWidget(p);
    connect(reports, &QToolButton::clicked, this, [this] { togglePanel(ptcReport); });
    connect(extras, &QToolButton::clicked, this, [this] { togglePanel(PtcEmkanat); });
    connect(sales, &QToolButton::clicked, this, [this] { togglePanel(PtcForosh); });
    // The keyboard follows into the masters' panel when it opens.
    connect(masters, &QToolButton::clicked, this, [this] {
        togglePanel(PtcTaarif);
        if (PtcTaarif->isVisible())
            if (auto* first = PtcTaarif->findChild<QToolButton*>(QStringLiteral("B_NewUnitKala")))
                first->setFocus();
    });

    // The frame and the bar of open windows.
    auto* body = new QWidget;
    // ArrangeOpenWindowBar looks this widget up by its name, so the two strings must stay the
    // same.
    body->setObjectName(QStringLiteral("Body"));
    outer->addWidget(body, 1);
    MdiArea = new QMdiArea;
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    cxgrpbx1 = new QGroupBox;
    cxgrpbx1->setObjectName(QStringLiteral("cxgrpbx1"));
    // The bar scrolls when its tiles do not fit, so the frame never grows past the screen.
    m_tileScroll = new QScrollArea(cxgrpbx1);
    m_tileScroll->setObjectName(QStringLiteral("TileScroll"));
    m_tileScroll->setFrameShape(QFrame::NoFrame);
    m_tileScroll->setWidgetResizable(true);
    dxtlbr1 = new QWidget;
    dxtlbr1->setObjectName(QStringLiteral("dxtlbr1"));
    m_tileScroll->setWidget(dxtlbr1);
    auto* box = new QVBoxLayout(cxgrpbx1);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_tileScroll);
    // A list that is not shown: it holds one entry for each open sale window, with the window's
    // pointer as its data. SodoreFactorExecute reads from its count whether the numbering starts
    // again.
    lst1 = new QListWidget(this);
    lst1->setObjectName(QStringLiteral("lst1"));
    lst1->hide();

    // The status bar.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The panes stand from left to right in the order they are added, although the frame is
    // mirrored; the text inside each one still reads right to left.
    StatusBar1->setLayoutDirection(Qt::LeftToRight);
    auto pane = [this](const char* name, int stretch) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setLayoutDirection(Qt::RightToLeft);
        // Permanent widgets are not covered by the temporary messages of a status bar.
        StatusBar1->addPermanentWidget(l, stretch);
        return l;
    };
    RzStatusPane1 = pane("RzStatusPane1", 3);
    RzStatusPane2 = pane("RzStatusPane2", 1);
    RzStatusPane4 = pane("RzStatusPane4", 1);
    RzStatusPane5 = pane("RzStatusPane5", 1);
    RzStatusPane6 = pane("RzStatusPane6", 1);
    Clock = pane("Clock", 0);
    auto* clockTimer = new QTimer(this);
    connect(clockTimer, &QTimer::timeout, this,
            [this] { Clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    // The clock's label is empty until the first tick, one second after the start.
    clockTimer->start(1000);

    setCentralWidget(central);
    // Only command tiles are remembered, as the place the keyboard goes back to. A tile in the bar
    // of open windows disappears with its window and would be a poor place to return to, so those
    // are left out.
    m_tileFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (auto* tile = qobject_cast<TTileButton*>(now);
            tile && isAncestorOf(tile) && !dxtlbr1->isAncestorOf(tile))
            m_lastTile = tile;
    });
    // The sale tile is the fallback for the focus: after the login, and when a closed window
    // leaves neither another window nor a usable opener.
    m_firstTile = sodor;
    sodor->setFocus();
    sync->setVisible(Installation.IsBranch);
    actSyncWithCenter->setEnabled(Installation.IsBranch);

    // The reports of the company-year module preview and design inside this frame.
    if (FDM1 && FDM1->HasReports() && !FDM1->Reports().frontEnd()) {
        // A front end that is already set stays; this one fills only an empty place, and the
        // destructor takes back only its own.
        m_reportFrontEnd = std::make_unique<QtReportFrontEnd>(this, TifFolder, TmpFolder);
        FDM1->Reports().setFrontEnd(m_reportFrontEnd.get());
    }
    // The callback is static and holds a pointer to this window, so the destructor has to reset
    // it; otherwise a later login would write into panes that no longer exist.
    TCashierLogin::ShowStatus = [this](const QString& cashierPane, const QString& stationPane) {
        RzStatusPane4->setText(cashierPane);
        RzStatusPane6->setText(stationPane);
        qCInfo(lcMainForm).noquote() << "status bar:" << cashierPane << "|" << stationPane;
    };
    // This runs last because it writes to the status panes and arranges the body widget, which
    // have to exist by then.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The report module keeps a plain pointer to the front end, which dies with this window. It is
    // taken back only if it is still the one set here.
    if (FDM1 && m_reportFrontEnd && FDM1->Reports().frontEnd() == m_reportFrontEnd.get())
        FDM1->Reports().setFrontEnd(nullptr);
    // The child windows go with the frame; their tiles and list entries need no tidying. Their
    // destruction comes after this body, when this object is no longer a TMainForm: nothing of
    // it may be called back then.
    m_destroying = true;
    // Taking the children down moves the focus, and the handler would then look at tiles and at a
    // bar that are being destroyed.
    disconnect(m_tileFocus);
    for (QMdiSubWindow* sw : MdiArea->subWindowList())
        if (sw->widget())
            disconnect(sw->widget(), &QObject::destroyed, this, nullptr);
    TCashierLogin::ShowStatus = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

db::Connection& TMainForm::conn()
{
    // FDM1 must exist when no connection was given to the constructor.
    return m_conn ? *m_conn : FDM1->MSConnection1;
}

QAction* TMainForm::addAction(const char* name, const QString& caption, const QKeySequence& key,
                              void (TMainForm::*slot)())
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    // An action's key works only once the action belongs to a widget; there is no menu to carry
    // it, so the window itself does.
    QMainWindow::addAction(a);
    return a;
}

QToolButton* TMainForm::addTile(QWidget* bar, const char* name, const QString& caption,
                                QAction* action)
{
    auto* b = new TTileButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setCaption(caption);
    b->setLeastSize(70, 50);
    if (action) {
        // The click triggers the action instead of calling its slot, so tile and key take the same
        // path.
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        // The tile shows its action's key, unless its caption already names it.
        const QString key = action->shortcut().toString(QKeySequence::PortableText);
        // The action with Ctrl+F gets "Ctrl+F" as a second text on its tile. The price list's
        // caption already contains "F11", so nothing is added there.
        if (!key.isEmpty() && !caption.contains(key))
            b->setKeyText(key);
    }
    // Before the stretch that keeps a bar's tiles together at its start.
    auto* box = static_cast<QBoxLayout*>(bar->layout());
    // A panel starts with its stretch alone: the first tile goes in at 0 and the second at 1, so
    // tiles keep the order of the calls. The main bar gets its stretch after its tiles, which are
    // therefore simply appended; for its first tile `last` is -1.
    const int last = box->count() - 1;
    if (last >= 0 && box->itemAt(last)->spacerItem())
        box->insertWidget(last, b);
    else
        box->addWidget(b);
    return b;
}

QFrame* TMainForm::addPanel(const char* name)
{
    auto* p = new QFrame;
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(4, 2, 4, 2);
    l->addStretch();
    p->hide();
    // The list serves togglePanel, which closes all panels before it opens one, and ApplyMenuFont,
    // which gives them their font.
    m_panels << p;
    return p;
}

void TMainForm::togglePanel(QFrame* panel)
{
    // The state is read before the loop hides everything. Read afterwards it would be "hidden"
    // each time, and a second press on the tile could not close its panel.
    const bool show = !panel->isVisible();
    for (QFrame* p : m_panels)
        p->setVisible(false);
    panel->setVisible(show);
}

void TMainForm::FormCreate()
{
    // 1. No close command in the title bar; closing goes through the close query.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // 2.
    PrepareAppFolders();
    // 3.
    TaxSystemActive = Installation.TaxSystemActive;
    // 4.
    ArrangeOpenWindowBar(screenHeight());
    // 5.
    setWindowTitle(MainTexts::TitlePrefix + AppVersion + u' ' + MainTexts::VersionDate);
    // One moment serves the day, the month and the year, so that they cannot come from two
    // different dates around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    using utSolarDate::CalendarFormatDateTime;
    RzStatusPane5->setText(CalendarFormatDateTime(CalendarKind::Solar, u"dddd", now) + u' ' +
                           CalendarFormatDateTime(CalendarKind::Solar, u"mmmm", now) + u' ' +
                           CalendarFormatDateTime(CalendarKind::Solar, u"yyyy", now));
    // The whole screen also where no window manager maximises windows (a bare X display).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::PrepareAppFolders()
{
    // Only empty values are filled, so a folder set before the window was built stays as it is.
    // AppFolder has to come first, since the other paths are built from it: with AppFolder
    // "/opt/till", TmpFolder becomes "/opt/till/Tmp".
    if (AppFolder.isEmpty())
        AppFolder = QCoreApplication::applicationDirPath();
    if (AppName.isEmpty())
        AppName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (TmpFolder.isEmpty())
        TmpFolder = pathIn(AppFolder, QStringLiteral("Tmp"));
    if (TifFolder.isEmpty())
        TifFolder = pathIn(AppFolder, QStringLiteral("Tif"));
    if (RepositoryFolder.isEmpty())
        RepositoryFolder = pathIn(AppFolder, QStringLiteral("Repository"));
    if (TransferFolder.isEmpty())
        TransferFolder = pathIn(AppFolder, QStringLiteral("TransferFilePath"));
    const QString tmpDbFolder = pathIn(AppFolder, QStringLiteral("TmpDB"));
    for (const QString& f : {TmpFolder, tmpDbFolder, RepositoryFolder, TransferFolder})
        MakePrivateFolder(f);
    // The start goes on when the folder cannot be emptied; the user is only told.
    if (!ClearTmpFolder())
        ShowInfoMessage(MainTexts::TmpNotCleared);
    SetPersianLocale();
}

void TMainForm::ArrangeOpenWindowBar(int height)
{
    auto* body = findChild<QWidget*>(QStringLiteral("Body"));
    // A widget accepts no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive: the MDI area and the bar are put into the new one below. On
    // the first call there is none, and deleting null does nothing.
    delete body->layout();
    delete m_tileLayout;
    // A screen 1080 high gets the bar below the frame, 75 pixels high; one of 768 gets it at the
    // side, 104 pixels wide, which saves height. resizeEvent draws the line at the same value, and
    // the two must change together.
    const bool bottom = height > 768;
    // Horizontal directions are mirrored in the right-to-left frame: tiles start at the right.
    m_tileLayout =
        new QBoxLayout(bottom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, dxtlbr1);
    m_tileLayout->setContentsMargins(bottom ? 20 : 10, 2, bottom ? 20 : 10, 2);
    m_tileLayout->addStretch();
    // Tiles that are already there move into the new layout, each one before the stretch, so they
    // keep their order.
    for (QToolButton* t : dxtlbr1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        m_tileLayout->insertWidget(m_tileLayout->count() - 1, t);
    QBoxLayout* l =
        new QBoxLayout(bottom ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, body);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // setFixedHeight and setFixedWidth each set both a minimum and a maximum. Without this reset a
    // change of side would leave the bar fixed in both directions.
    cxgrpbx1->setMinimumSize(0, 0);
    cxgrpbx1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_tileScroll->setHorizontalScrollBarPolicy(bottom ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    m_tileScroll->setVerticalScrollBarPolicy(bottom ? Qt::ScrollBarAlwaysOff
                                                    : Qt::ScrollBarAsNeeded);
    if (bottom) {
        cxgrpbx1->setFixedHeight(75);
        l->addWidget(MdiArea, 1);
        l->addWidget(cxgrpbx1);
    } else {
        // Along the left side of the frame (the second item of a mirrored row).
        cxgrpbx1->setFixedWidth(104);
        l->addWidget(MdiArea, 1);
        l->addWidget(cxgrpbx1);
    }
}

void TMainForm::ApplyMenuFont(const QString& name, int size, const QString& style)
{
    QList<QWidget*> menus{tbMain};
    for (QFrame* p : m_panels)
        menus << p;
    // A missing or unknown font name puts the menus back to the program's default font; size and
    // style are then not looked at.
    if (name.isEmpty() || !QFontDatabase::families().contains(name)) {
        for (QWidget* m : menus)
            m->setFont(QFont());
        return;
    }
    QFont f = tbMain->font();
    f.setFamily(name);
    // A size of 0, which an empty database field also gives, keeps the current size.
    if (size > 0)
        f.setPointSize(size);
    // Each letter switches one trait on, so "BU" gives bold and underlined. The search is for
    // capitals, and FormShow turns the stored text into capitals first.
    if (style.contains(u'B'))
        f.setBold(true);
    if (style.contains(u'I'))
        f.setItalic(true);
    if (style.contains(u'U'))
        f.setUnderline(true);
    for (QWidget* m : menus)
        m->setFont(f);
}

void TMainForm::FormShow()
{
    // The font is stored with the company's options; without an open connection to them the menus
    // keep the font they have.
    if (!FDM0 || !FDM0->MDB_Connection.isOpen())
        return;
    Query q(FDM0->MDB_Connection,
            QStringLiteral("SELECT MenuFontName, MenuFontSize, MenuFontStyle FROM Co_Options "
                           "WHERE Co_Id = :Co"));
    q.bind(QStringLiteral("Co"), FDM0->Active_Co_Id);
    // A company without a row in the options gets the default font through the empty name.
    if (q.first())
        ApplyMenuFont(q[u"MenuFontName"].toString().trimmed(), q[u"MenuFontSize"].toInt(),
                      q[u"MenuFontStyle"].toString().toUpper());
    else
        ApplyMenuFont(QString(), 0, QString());
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A show event comes each time the window is shown, but the login and the font belong to the
    // first one.
    if (!m_shown) {
        m_shown = true;
        // The login comes with the first activation; without a window manager to activate
        // the window it comes once the window is shown.
        activateWindow();
        // The activation may already have run FormActivate by the time this fires, hence the
        // second look at LoginPending.
        QTimer::singleShot(0, this, [this] {
            if (LoginPending)
                FormActivate();
        });
        try {
            FormShow();
        } catch (const std::exception& ex) {
            // An exception must not leave an event handler and pass through Qt's event loop, so it
            // is reported here.
            ReportUnhandledException(ex);
        }
    }
}

bool TMainForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        // FormActivate can open the login and wait in it. Run from the event loop, it lets the
        // activation itself finish first.
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
    } else if (e->type() == QEvent::StatusTip) {
        // Hints go to their own pane, not over the status bar.
        RzStatusPane1->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TMainForm::FormActivate()
{
    // This runs at every activation, also after each dialog that closes, so whatever it does must
    // bear being repeated.
    if (TerminateRequested())
        return;
    // 1.
    if (!ActiveYearEditable) {
        ShowInfoMessage(MainTexts::OldYear);
        // With the flag set, closeEvent accepts without asking.
        m_closing = true;
        RequestTerminate();
        return;
    }
    // 2.
    if (LoginPending) {
        // The flag falls before the dialog opens: the login runs its own event loop, and an
        // activation arriving there would otherwise open a second login.
        LoginPending = false;
        TFLogin login(this, &conn());
        login.PageControl->setCurrentWidget(login.Tb_Login);
        login.exec();
        // The login's result is not needed. Every ending except success requests the program's
        // end, and that is what is asked here.
        if (TerminateRequested()) {
            m_closing = true;
            return;
        }
        // The login window had the keyboard; a till without a window manager gives it back to
        // nobody, and the actions' keys work only in the active window.
        raise();
        activateWindow();
        if (m_firstTile)
            m_firstTile->setFocus(Qt::OtherFocusReason);
    }
    // 3.
    RzStatusPane2->setText(MainTexts::DatePane + ServerSHDate + u' ');
}

void TMainForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The room left for child windows, used to centre them. A window of 1920 by 1080 on a screen
    // 1080 high gives 1920 by 899, which is 1080 - 101 - 80. One of 1024 by 768 on a screen 768
    // high gives 914 by 667: the bar at the side takes from the width and not from the height.
    MdiAreaHeight = height() - 101;
    MdiAreaWidth = width();
    if (screenHeight() <= 768)
        MdiAreaWidth -= 110;
    else
        MdiAreaHeight -= 80;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // A close that the program itself has decided on goes through without a question, so nothing
    // can hold up the end.
    if (m_closing || TerminateRequested()) {
        e->accept();
        return;
    }
    if (ShowQuestionMessage(MainTexts::CloseQuery, mtWarning, mbYes | mbNo) == mrYes) {
        hide();
        e->accept();
    } else {
        e->ignore();
    }
}

// ---- Child windows ----

namespace {

// A frame on its way out: its window closed or went.
const char* const kFrameClosing = "tavrikFrameClosing";

bool frameOpen(const QMdiSubWindow* sw)
{
    // A null frame counts as not open, so callers can pass the result of currentSubWindow()
    // without a check. The mark covers the time between hiding a frame in dropFrame and its
    // deletion, in which the MDI area still lists it.
    if (!sw || !sw->widget() || sw->property(kFrameClosing).toBool())
        return false;
    // A minimised or shaded frame hides its window itself; any other hidden window was closed.
    return !sw->widget()->isHidden() || sw->isMinimized() || sw->isShaded();
}

} // namespace

QList<QMdiSubWindow*> TMainForm::openFrames() const
{
    QList<QMdiSubWindow*> r;
    // The area lists frames from the bottom of the stack to the top; prepending turns this round,
    // so the window in front comes first.
    for (QMdiSubWindow* sw : MdiArea->subWindowList(QMdiArea::StackingOrder))
        if (frameOpen(sw))
            r.prepend(sw);
    return r;
}

QList<QWidget*> TMainForm::childWindows() const
{
    QList<QWidget*> r;
    for (QMdiSubWindow* sw : openFrames())
        r << sw->widget();
    return r;
}

QWidget* TMainForm::activeChildWindow() const
{
    // Unlike activeSubWindow(), this still gives the current frame while the application itself is
    // not active.
    QMdiSubWindow* sw = MdiArea->currentSubWindow();
    return frameOpen(sw) ? sw->widget() : nullptr;
}

QWidget* TMainForm::findChildWindow(const QString& name) const
{
    // Several sale windows share the name FRetail; of such a group this returns the one nearest
    // the front.
    for (QMdiSubWindow* sw : openFrames())
        if (sw->widget()->objectName() == name)
            return sw->widget();
    return nullptr;
}

void TMainForm::bringToFront(QMdiSubWindow* sw)
{
    // Activation alone would leave a minimised frame as a small title bar.
    if (sw->isMinimized())
        sw->showNormal();
    MdiArea->setActiveSubWindow(sw);
    sw->raise();
}

QMdiSubWindow* TMainForm::addChild(QWidget* w, const QString& name, int tag)
{
    // The name is what openSingle and findChildWindow search for; the tag joins the window to its
    // tile.
    w->setObjectName(name);
    w->setProperty("tag", tag);
    // The window goes back, when it closes, to the command tile the keyboard was on last (the
    // window's constructor may already have taken the focus).
    m_returnTo.clear();
    // The opener is stored under the window's address, to be taken out again when the window
    // closes.
    if (m_lastTile)
        m_openers.insert(w, m_lastTile);
    QMdiSubWindow* sw = MdiArea->addSubWindow(w);
    sw->setAttribute(Qt::WA_DeleteOnClose);
    sw->setWindowTitle(w->windowTitle());
    // The windows close themselves (close(), often deleted on close), not their frame: the
    // frame follows, or it would stay in front, empty, holding the keyboard.
    w->installEventFilter(this);
    // The guarded pointer turns null if the frame goes before the delayed call runs.
    const QPointer<QMdiSubWindow> frame(sw);
    // When this signal comes, the window has shrunk to a plain QObject, so childClosed may compare
    // its address but not use it as a widget.
    connect(w, &QObject::destroyed, this, [this, tag, frame](QObject* gone) {
        childClosed(tag, gone);
        // The frame may be half destroyed itself now (its children go first): later.
        QTimer::singleShot(0, this, [this, frame] { dropFrame(frame); });
    });
    return sw;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Close && !m_destroying) {
        auto* w = qobject_cast<QWidget*>(watched);
        const QPointer<QMdiSubWindow> frame(w ? qobject_cast<QMdiSubWindow*>(w->parentWidget())
                                              : nullptr);
        if (frame) {
            // Whether the window let itself be closed shows only after its own handler.
            const QPointer<QWidget> window(w);
            // The opener is read now, because childClosed may take the entry out of the map before
            // the delayed step runs.
            const QPointer<QWidget> opener = m_openers.value(w);
            // The address serves only as the key of the map; it is not followed, since the window
            // may be gone by then.
            QObject* key = w;
            // Three outcomes are told apart here. The frame is gone: only the focus is left to
            // settle. The window is gone or hidden but the frame remains: the frame is dropped.
            // The window refused to close and is still open: nothing happens, and its opener stays
            // stored for the next time.
            QTimer::singleShot(0, this, [this, frame, window, opener, key] {
                if (!frame) {
                    m_openers.remove(key);
                    m_returnTo = opener;
                    focusAfterClose(); // the frame closed, and the window with it
                } else if (!window || !frameOpen(frame)) {
                    m_openers.remove(key);
                    m_returnTo = opener;
                    dropFrame(frame);
                }
            });
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::dropFrame(const QPointer<QMdiSubWindow>& frame)
{
    if (m_destroying)
        return;
    // Closing a window can lead here twice, once from its close event and once from its
    // destruction. The mark lets the frame be dropped a single time; the second call only settles
    // the focus again.
    if (frame && !frame->property(kFrameClosing).toBool()) {
        frame->setProperty(kFrameClosing, true);
        frame->hide();
        // Never deleted at once: a handler of the window inside may still be running, or a
        // message box's loop it opened.
        frame->deleteLater();
    }
    focusAfterClose();
}

void TMainForm::focusAfterClose()
{
    if (m_destroying || m_closing || !isVisible() || TerminateRequested())
        return;
    // A dialog still open keeps the keyboard; it comes back here when that one closes.
    if (QApplication::activeModalWidget())
        return;
    QMdiSubWindow* next = nullptr;
    // The area lists the most recently activated frame last, so the walk from the end finds the
    // window the user was in before. The list is kept in a variable because both iterators must
    // come from the same one.
    const QList<QMdiSubWindow*> history = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend() && !next; ++it)
        if (frameOpen(*it))
            next = *it;
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible()) {
        // Without a window manager nobody else hands the keyboard back.
        raise();
        activateWindow();
    }
    // The keyboard goes to the last used open window first, then to the tile the closed window was
    // opened from, and finally to the sale tile.
    if (next) {
        bringToFront(next);
        // Inside the window the focus returns to the field that last had it; if there is none, or
        // it is hidden, the window itself takes it.
        QWidget* f = next->widget()->focusWidget();
        (f && f->isVisible() ? f : next->widget())->setFocus(Qt::OtherFocusReason);
        m_returnTo.clear();
    } else if (QWidget* back = m_returnTo; back && back->isVisible() && back->isEnabled()) {
        // Kept until a window opens: the frame's own going away comes here once more.
        back->setFocus(Qt::OtherFocusReason);
    } else if (m_firstTile) {
        m_firstTile->setFocus(Qt::OtherFocusReason);
    }
}

void TMainForm::childClosed(int tag, QObject* window)
{
    if (m_destroying)
        return;
    // take() also removes the entry, so an address reused by a later window cannot meet an old
    // opener. If the opener has gone meanwhile, m_returnTo keeps its value.
    if (const QPointer<QWidget> opener = m_openers.take(window))
        m_returnTo = opener;
    // The walk runs backwards because taking out an entry moves the later ones up. takeItem hands
    // the entry over, so it is deleted here. Windows other than sales have no entry and match
    // nothing.
    for (int i = lst1->count() - 1; i >= 0; --i)
        if (lst1->item(i)->data(Qt::UserRole).value<QObject*>() == window)
            delete lst1->takeItem(i);
    DelTileBtn(tag);
}

CounterSessionArgs TMainForm::counterSession() const
{
    // The session is filled from the globals at the moment of the command, so it has to be made
    // after the login has set them.
    CounterSessionArgs a;
    a.cashierCode = ActiveCashierCode;
    a.stationCode = ActiveCashCode;
    a.shiftId = ActiveShiftId;
    a.chooseWarehouse = CashierAccessibility[AccessibilityChooseWarehouse];
    return a;
}

QWidget* TMainForm::openSingle(const QString& className, const QString& name,
                               const QString& caption, int tag,
                               const std::function<void(QWidget*)>& beforeShow,
                               const WindowArgs& args)
{
    // An open window of this name comes to the front, and null tells the caller that none was
    // created. In that case neither `beforeShow` nor `args` is used.
    for (QMdiSubWindow* sw : openFrames())
        if (sw->widget()->objectName() == name) {
            bringToFront(sw);
            return nullptr;
        }
    QWidget* w = CreateChildWindow(className, this, false, args);
    // A title the window gave itself goes before the caption of its action; it is settled before
    // the tile is made, which copies it.
    if (w->windowTitle().isEmpty())
        w->setWindowTitle(caption);
    QMdiSubWindow* sw = addChild(w, name, tag);
    AddTileBtnForAllOpenForm(w->windowTitle(), name, tag);
    // The step runs after the window has its name and its frame but before it is shown, so the
    // user does not see the state before it.
    if (beforeShow)
        beforeShow(w);
    sw->showMaximized();
    return w;
}

void TMainForm::openModal(const QString& className, const QString& name, const WindowArgs& args)
{
    // If a dialog of this name is already on the screen, it is raised and no second one is made.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible()) {
            top->raise();
            top->activateWindow();
            return;
        }
    QWidget* w = CreateChildWindow(className, this, true, args);
    w->setObjectName(name);
    // Centres the dialog in the room for child windows: 1920 wide with a dialog of 460 gives x =
    // 730. For a dialog wider than the room the difference is negative; abs turns -43 into 43, so
    // the left edge stays on the screen.
    w->move(std::abs((MdiAreaWidth - w->width()) / 2), std::abs((MdiAreaHeight - w->height()) / 2));
    // RunChildWindow deletes the dialog after it has run. Anything that is not a dialog cannot be
    // run modally and is deleted without being shown.
    if (qobject_cast<QDialog*>(w))
        RunChildWindow(w);
    else
        delete w;
}

void TMainForm::ManageTheDisplayOfForms(QWidget* nameForm)
{
    const QList<QMdiSubWindow*> list = MdiArea->subWindowList(QMdiArea::CreationOrder);
    // While the first frame is maximised the windows fill the area, and a size of their own would
    // break that up.
    if (!list.isEmpty() && list.first()->isMaximized())
        return;
    QWidget* target = nameForm;
    // A window inside the area is sized through its frame; one that stands outside it is sized
    // itself.
    for (QMdiSubWindow* sw : list)
        if (sw->widget() == nameForm)
            target = sw;
    target->resize(FormClassWidth, FormClassHeight);
    target->move(std::abs((MdiAreaWidth - target->width()) / 2),
                 std::abs((MdiAreaHeight - target->height()) / 2));
}

void TMainForm::AddTileBtnForAllOpenForm(const QString& TileCaption, const QString& NameItem,
                                         int Index)
{
    auto* t = new TTileButton(dxtlbr1);
    t->setObjectName(QStringLiteral("dxTileItem") + NameItem);
    t->setProperty("tag", Index);
    t->setCaption(TileCaption);
    t->setLeastSize(0, 47);
    // The policy is changed on a copy, so that its vertical part and its other flags stay; a fresh
    // QSizePolicy would reset them.
    QSizePolicy fill = t->sizePolicy();
    fill.setHorizontalPolicy(QSizePolicy::Preferred);
    t->setSizePolicy(fill);
    t->setStyleSheet(
        QStringLiteral("QToolButton { background-color: rgb(87, 87, 87); color: white; "
                       "font-family: Tahoma; font-size: 10px; }"));
    connect(t, &QToolButton::clicked, this, [this, Index] { dxTileBarItemClick(Index); });
    // The last item of the layout is the stretch, so the new tile goes just before it, after the
    // older tiles.
    m_tileLayout->insertWidget(m_tileLayout->count() - 1, t);
}

void TMainForm::AddInvoiceTile(const QString& text, int number)
{
    auto* t = new TTileButton(dxtlbr1);
    // The number and the text are drawn by the two labels below, in different sizes, so the tile
    // gets no caption of its own.
    t->setToolTip(text);
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    t->setObjectName(QStringLiteral("dxTileItem") + QString::number(number));
    t->setProperty("tag", number);
    t->setMinimumHeight(47);
    t->setStyleSheet(
        QStringLiteral("QToolButton { background-color: rgb(87, 87, 87); color: white; }"));
    auto* v = new QVBoxLayout(t);
    v->setContentsMargins(2, 2, 2, 2);
    auto* num = new QLabel(QString::number(number));
    num->setObjectName(QStringLiteral("TileNumber"));
    num->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    num->setStyleSheet(QStringLiteral("color: white; font-family: Tahoma; font-size: 16px;"));
    auto* cap = new QLabel(text);
    cap->setObjectName(QStringLiteral("TileCaption"));
    cap->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    cap->setStyleSheet(QStringLiteral("color: white; font-family: Tahoma; font-size: 10px;"));
    // The labels cover the tile and would catch the mouse; letting it through makes a click on the
    // text press the tile.
    for (QLabel* l : {num, cap})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(num);
    v->addWidget(cap);
    // The width follows the text but does not fall below 90: a text 100 wide gives 108, and one 60
    // wide gives 90 rather than 68.
    t->setMinimumWidth(std::max(90, cap->sizeHint().width() + 8));
    connect(t, &QToolButton::clicked, this, [this, number] { dxTileBarItemClick(number); });
    m_tileLayout->insertWidget(m_tileLayout->count() - 1, t);
}

void TMainForm::DelTileBtn(int BtnTag)
{
    // One tile is removed for a call, the first with this tag. Sale tiles use the invoice counter
    // as their tag and the others the fixed Tag values, so the two ranges must not meet.
    for (QToolButton* t : dxtlbr1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (t->property("tag").toInt() == BtnTag) {
            delete t;
            return;
        }
}

void TMainForm::dxTileBarItemClick(int tag)
{
    for (QMdiSubWindow* sw : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!frameOpen(sw) || sw->widget()->property("tag").toInt() != tag)
            continue;
        // A window that already fills the area in front needs nothing done.
        if (sw->isMaximized() && MdiArea->currentSubWindow() == sw)
            return;
        bringToFront(sw);
        return;
    }
}

// ---- Checks ----

bool TMainForm::capability(int position, const QString& refusal)
{
    // A refusal shows its message here, so the caller only has to stop.
    if (HasCapability(position))
        return true;
    ShowInfoMessage(refusal);
    return false;
}

bool TMainForm::right(bool granted, const QString& refusal)
{
    // The message comes from the check itself: a caller that tests several things has to stop at
    // the first false, or the user would get several messages.
    if (!granted)
        ShowInfoMessage(refusal);
    return granted;
}

bool TMainForm::ShiftCheck()
{
    if (!FDM_POS) {
        qWarning("the point-of-sale module is missing");
        return false;
    }
    // CheckFactorCondition fills both values when it refuses: the reason, and the shift that the
    // question below is about.
    std::int16_t reason = 0;
    int earlier = 0;
    if (FDM_POS->CheckFactorCondition(reason, earlier))
        return true;
    if (reason == -3 && ShowQuestionMessage(ShiftCloseTexts::EarlierShiftQuestion, mtConfirmation,
                                            mbYes | mbNo) == mrYes)
        CloseSelectedShift(earlier);
    // The answer is false even after the earlier shift has been closed, so the user gives the
    // command again and the conditions are checked afresh.
    return false;
}

// ---- Actions ----

void TMainForm::SodoreFactorExecute()
{
    // The checks run from left to right and stop at the first that fails, so the shift is looked
    // at only for a cashier who may sell.
    if (!capability(1, MainTexts::NoSale) || !CheckTradeAccounts(conn()) || !ShiftCheck())
        return;
    QWidget* w = CreateChildWindow(QStringLiteral("TFRetail"), this, false);
    FRetail = w;
    // Numbers start again only when no sale is open. With sales 1 and 2 open and 1 closed, the
    // next is 3, so no two open windows share a number; with all of them closed, it is 1.
    if (lst1->count() == 0)
        FFactorCounter = 0;
    ++FFactorCounter;
    const QString text = MainTexts::SaleTile + QString::number(FFactorCounter);
    auto* item = new QListWidgetItem(text, lst1);
    // childClosed finds the entry again by this pointer.
    item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(w));
    if (w->windowTitle().isEmpty())
        w->setWindowTitle(text);
    // The sale windows share one name, and the number given as the tag tells them apart. They are
    // opened without openSingle because several may be open at once.
    QMdiSubWindow* sw = addChild(w, QStringLiteral("FRetail"), FFactorCounter);
    AddInvoiceTile(text, FFactorCounter);
    sw->showMaximized();
}

void TMainForm::View_FactorExecute()
{
    if (!capability(12, MainTexts::NoView) || !ShiftCheck())
        return;
    openSingle(QStringLiteral("TFRetail_NE"), QStringLiteral("FRetail_NE"), View_Factor->text(),
               TagRetail_NE);
}

void TMainForm::PresetBfoCustomer()
{
    Query q(conn(),
            QStringLiteral(
                "SELECT g.Guy_Code, a.Acc_Code, g.G_Name, g.Tel, g.Addr, g.G_Credit, g.Note FROM "
                "Guys g JOIN Guys_Acc a ON g.Guy_Code = a.G_Code WHERE g.Guy_Code = :G"));
    q.bind(QStringLiteral("G"), CashDefaultGuyCode);
    // Without a row for the default customer the shared invoice properties keep their former
    // values.
    if (!q.first())
        return;
    // A reference, so each assignment below goes straight into the shared properties that
    // BfoPropertyFactor holds.
    TPropertyFactor& p = BfoPropertyFactor;
    p.Factor_CFAF = A_Yes;
    p.Factor_CFK = CF_None;
    p.CanChangeGuy = true;
    p.G_Code = q[u"Guy_Code"].toString();
    p.G_AccCode = q[u"Acc_Code"].toString();
    p.G_Name = q[u"G_Name"].toString();
    p.G_Tel = q[u"Tel"].toString();
    p.G_Add = q[u"Addr"].toString();
    // An empty or null credit becomes "0", so the field holds a number as text.
    p.G_Credit =
        q[u"G_Credit"].toString().isEmpty() ? QStringLiteral("0") : q[u"G_Credit"].toString();
    p.G_Desc = q[u"Note"].toString();
    // The balance and its mark are cleared before the procedure runs. If that fails, the customer
    // stands with no balance instead of the one of the customer before.
    p.G_Mandeh = Currency();
    p.G_TashKhis.clear();
    // The row is no longer needed; closing the query leaves no open result on the connection when
    // the procedure is called on it.
    q.close();
    // The person's balance: debtor "بد" or creditor "بس" and the difference.
    try {
        db::StoredProc sp(conn(), QStringLiteral("usp_Guy_ReView;1"));
        sp.param(QStringLiteral("Guy_Code")) = p.G_Code;
        sp.param(QStringLiteral("_SumBedeh")).setOutput();
        sp.param(QStringLiteral("_SumBestan")).setOutput();
        sp.execProc();
        if (sp.returnValue() == 0) {
            const Currency debit = sp.param(QStringLiteral("_SumBedeh")).asCurrency();
            const Currency credit = sp.param(QStringLiteral("_SumBestan")).asCurrency();
            // With a debit of 500 and a credit of 200 the mark is "بد" and the balance 300; the
            // other way round it is "بس" and 300. Equal sums leave the cleared values from above.
            if (debit > credit) {
                p.G_TashKhis = QStringLiteral("بد");
                p.G_Mandeh = debit - credit;
            } else if (credit > debit) {
                p.G_TashKhis = QStringLiteral("بس");
                p.G_Mandeh = credit - debit;
            }
        }
    } catch (const db::DbError& e) {
        // The balance is extra information, so its failure goes to the log and the return invoice
        // still opens.
        LogFormError(QStringLiteral("MainForm"), e.message());
    }
}

void TMainForm::SodorBFOExecute()
{
    if (!ShiftCheck() || !capability(2, MainTexts::NoAccess))
        return;
    // The capability checked above stands for all four rights in the return window.
    UserAccess.F_BFO_Access = {FA_New, FA_View, FA_Edit, FA_Del};
    if (!CheckTradeAccounts(conn()))
        return;
    if (FDM_POS)
        FDM_POS->PosBfo_Kind = Bfo_Pos;
    if (!CashDefaultGuyCode.isEmpty())
        PresetBfoCustomer();
    QWidget* w = CreateChildWindow(QStringLiteral("TFPosBfo"), this, false, counterSession());
    if (w->windowTitle().isEmpty())
        w->setWindowTitle(SodorBFO->text());
    QMdiSubWindow* sw = addChild(w, QStringLiteral("FPosBfo"), TagPosBfo);
    AddTileBtnForAllOpenForm(w->windowTitle(), QStringLiteral("FPosBfo"), TagPosBfo);
    sw->showMaximized();
}

void TMainForm::actCloseShiftExecute()
{
    std::int16_t reason = 0;
    int earlier = 0;
    if (!FDM_POS)
        return;
    // When the conditions hold, the active shift is closed; when an earlier one stands in the way,
    // that one is offered instead.
    if (FDM_POS->CheckFactorCondition(reason, earlier)) {
        CloseSelectedShift(ActiveShiftId);
        return;
    }
    if (reason == -3 && ShowQuestionMessage(ShiftCloseTexts::EarlierShiftQuestion, mtConfirmation,
                                            mbYes | mbNo) == mrYes)
        CloseSelectedShift(earlier);
}

void TMainForm::Daily_WorkExecute()
{
    if (!capability(15, MainTexts::NoDaily))
        return;
    // The empty braces mean that there is no step to run before the window shows.
    openSingle(QStringLiteral("TFRep_FDaily"), QStringLiteral("FRep_FDaily"), Daily_Work->text(),
               TagRep_FDaily, {}, counterSession());
}

void TMainForm::Cashier_WorkExecute()
{
    if (capability(13, MainTexts::NoCashierWork))
        openSingle(QStringLiteral("TF_RepCashierWork"), QStringLiteral("F_RepCashierWork"),
                   Cashier_Work->text(), TagRepCashierWork);
}

void TMainForm::Cash_WorkExecute()
{
    if (capability(14, MainTexts::NoCashWork))
        openSingle(QStringLiteral("TF_RepCashWork"), QStringLiteral("F_RepCashWork"),
                   Cash_Work->text(), TagRepCashWork);
}

void TMainForm::Rep_WorklyExecute()
{
    if (capability(15, MainTexts::NoDaily))
        openSingle(QStringLiteral("TFRep_FWork"), QStringLiteral("FRep_FWork"), Rep_Workly->text(),
                   TagRep_FWork);
}

void TMainForm::RepKalaExecute()
{
    // FormInit runs only in a newly created window that has such a method; one that is already
    // open comes to the front with its contents as they are.
    if (capability(18, MainTexts::NoRepKala))
        openSingle(QStringLiteral("TFRepKala"), QStringLiteral("FRepKala"), RepKala->text(),
                   TagRepKala, [](QWidget* w) { invokeIfPresent(w, "FormInit"); });
}

void TMainForm::RepAnbarExecute()
{
    if (capability(17, MainTexts::NoRepAnbar))
        openSingle(QStringLiteral("TFRepAnbar"), QStringLiteral("FRepAnbar"), RepAnbar->text(),
                   TagRepAnbar);
}

void TMainForm::PricelistExecute()
{
    if (capability(16, MainTexts::NoPriceList))
        openSingle(QStringLiteral("TFPriceList"), QStringLiteral("FPriceList"), Pricelist->text(),
                   TagPriceList);
}

void TMainForm::KardexKalaExecute()
{
    if (capability(19, MainTexts::NoKardex))
        openSingle(QStringLiteral("TFRepKardexKala"), QStringLiteral("FRepKardexKala"),
                   KardexKala->text(), TagRepKardexKala,
                   [](QWidget* w) { invokeIfPresent(w, "Select_Anbar"); });
}

void TMainForm::NewGuysExecute()
{
    if (right(!UserAccess.F_Guys.isEmpty(), MainTexts::NoAccess))
        openSingle(QStringLiteral("TFGuys"), QStringLiteral("FGuys"), NewGuys->text(), TagGuys);
}

void TMainForm::EditServiceBillExecute()
{
    // The right to view either of the two kinds of service invoice is enough.
    if (right(UserAccess.F_FO_Services.contains(FA_View) ||
                  UserAccess.F_KH_Services.contains(FA_View),
              MainTexts::NoAccess))
        openSingle(QStringLiteral("TFEditBill_S"), QStringLiteral("FEditBill_S"),
                   EditServiceBill->text(), TagEditBill_S);
}

void TMainForm::EditGhabzAnbarExecute(int kind)
{
    // Every kind other than ED_Resid_Kala is handled as a ED_Havaleh_Kala document: the right, the
    // selection and the caption all follow from this one test.
    const bool receipt = kind == ED_Resid_Kala;
    if (!right((receipt ? UserAccess.F_ResidAnbar : UserAccess.F_HavalehAnbar).contains(FA_View),
               MainTexts::NoAccess))
        return;
    // One editor at a time: an open one comes to the front with its work.
    if (FDM1 && !findChildWindow(QStringLiteral("FEditGhabzAnbar")))
        FDM1->Selected_EditGhabzKala = receipt ? ED_Resid_Kala : ED_Havaleh_Kala;
    openSingle(QStringLiteral("TFEditGhabzAnbar"), QStringLiteral("FEditGhabzAnbar"),
               (receipt ? EditResidAnbar : EditHavalehAnbar)->text(), TagEditGhabzAnbar);
}

void TMainForm::SanadExecute()
{
    if (right(UserAccess.FSanad != NoAccess, MainTexts::NoAccess))
        openSingle(QStringLiteral("TFSanad"), QStringLiteral("FSanad"), Sanad->text(), TagSanad, {},
                   VoucherArgs{});
}

void TMainForm::ShowVoucher(int number)
{
    if (!right(UserAccess.FSanad != NoAccess, MainTexts::NoAccess))
        return;
    // An open voucher window is reused: the number is put into its box and Return is sent to it,
    // as if the user had typed both.
    if (QWidget* open = findChildWindow(QStringLiteral("FSanad"))) {
        for (QMdiSubWindow* sw : openFrames())
            if (sw->widget() == open)
                bringToFront(sw);
        if (auto* box = open->findChild<QLineEdit*>(QStringLiteral("SEdit1"))) {
            box->setText(QString::number(number));
            // sendEvent delivers the event before it returns, so the event can live on the stack;
            // a posted one would have to be allocated.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &enter);
        }
        return;
    }
    // Without a registered voucher window nothing opens, where openSingle would show the
    // placeholder.
    if (!RegisteredChildWindows().contains(QStringLiteral("TFSanad")))
        return;
    // The shared mode is set for the time of the opening only and cleared below, so that the next
    // voucher opened by SanadExecute does not find it.
    Act_Type_Mosh = QStringLiteral("View");
    openSingle(QStringLiteral("TFSanad"), QStringLiteral("FSanad"), Sanad->text(), TagSanad, {},
               VoucherArgs{number, true});
    Act_Type_Mosh.clear();
}

void TMainForm::NewKalaExecute()
{
    if (right(!UserAccess.F_Kala.isEmpty(), MainTexts::NoAuthority))
        openSingle(QStringLiteral("TFKala"), QStringLiteral("FKala"), NewKala->text(), TagKala);
}

void TMainForm::NewUnitKalaExecute()
{
    if (right(!UserAccess.F_Kala.isEmpty(), MainTexts::NoAuthority))
        openModal(QStringLiteral("TFunit"), QStringLiteral("Funit"));
}

void TMainForm::NewGroupitemExecute()
{
    if (right(!UserAccess.F_GroupItem.isEmpty(), MainTexts::NoAccess))
        openModal(QStringLiteral("TFGroupItem"), QStringLiteral("FGroupItem"));
}

void TMainForm::NewKalaModelExecute()
{
    if (right(UserAccess.F_Model.contains(TI_Create), MainTexts::NoAccess))
        openModal(QStringLiteral("TFModel_NE"), QStringLiteral("FModel_NE"));
}

void TMainForm::NewKalaColorExecute()
{
    if (right(UserAccess.F_Color.contains(TI_Create), MainTexts::NoAccess))
        openModal(QStringLiteral("TFColor_NE"), QStringLiteral("FColor_NE"));
}

void TMainForm::ModelColorExecute()
{
    if (right(UserAccess.F_ModelColor, MainTexts::NoAccess))
        openModal(QStringLiteral("TFModel_Color"), QStringLiteral("FModel_Color"));
}

void TMainForm::KalaModelExecute()
{
    // The scope covers all goods, so no single goods code is given.
    if (right(UserAccess.F_KalaModel, MainTexts::NoAccess))
        openModal(QStringLiteral("TFKala_Model"), QStringLiteral("FKala_Model"),
                  GoodsScopeArgs{.allGoods = true, .goodsCode = {}});
}

void TMainForm::KalaPropertyExecute(int n)
{
    // The right is checked once for all five properties; only the number passed on differs.
    if (!right(!UserAccess.F_Kala.isEmpty(), MainTexts::NoAuthority))
        return;
    openModal(QStringLiteral("TFKalaProperty"), QStringLiteral("FKalaProperty"),
              GoodsPropertyArgs{.property = n});
}

void TMainForm::NewAnbarExecute()
{
    if (right(!UserAccess.F_Anbar.isEmpty(), MainTexts::NoAccess))
        openModal(QStringLiteral("TFAnbarId"), QStringLiteral("FAnbarId"));
}

void TMainForm::AssignKalaAnbarExecute()
{
    if (right(UserAccess.F_KalaAnbar, MainTexts::NoAccess))
        openModal(QStringLiteral("TFKala_Anbar"), QStringLiteral("FKala_Anbar"),
                  GoodsScopeArgs{.allGoods = true, .goodsCode = {}});
}

void TMainForm::KalaMinMaxExecute()
{
    if (right(UserAccess.F_MinMaxKala, MainTexts::NoAccess))
        openModal(QStringLiteral("TFKalaMinMax"), QStringLiteral("FKalaMinMax"));
}

void TMainForm::SendSmsExecute()
{
    if (right(UserAccess.FSendSms, MainTexts::NoAccess))
        openModal(QStringLiteral("TFSendSms"), QStringLiteral("FSendSms"));
}

void TMainForm::Bill_GuyExecute()
{
    if (right(UserAccess.FR_Bill_G, MainTexts::NoAccess))
        openSingle(QStringLiteral("TFRepSoratHesabGugs"), QStringLiteral("FRepSoratHesabGugs"),
                   Bill_Guy->text(), TagRepSoratHesabGugs,
                   [](QWidget* w) { invokeIfPresent(w, "SelectGuys"); });
}

void TMainForm::RepListBedehKaranExecute()
{
    if (!right(UserAccess.FR_BedehkaranList, MainTexts::NoAccess))
        return;
    // When the list is open already, this call does no more than bring it to the front, and the
    // message then tells the user that there can be only one.
    if (findChildWindow(QStringLiteral("FRepBillList"))) {
        openSingle(QStringLiteral("TFRepBillList"), QStringLiteral("FRepBillList"),
                   MainTexts::DebtorsCaption, TagRepBillList);
        ShowInfoMessage(MainTexts::OneListReport);
        return;
    }
    openSingle(QStringLiteral("TFRepBillList"), QStringLiteral("FRepBillList"),
               MainTexts::DebtorsCaption, TagRepBillList, [](QWidget* w) {
                   // openSingle sets a title only where the window has none, so the debtors' title
                   // is put in here and replaces one the class gave itself.
                   w->setWindowTitle(MainTexts::DebtorsCaption);
                   // The placeholder window has no such label, hence the test.
                   if (auto* l = w->findChild<QLabel*>(QStringLiteral("Label7")))
                       l->setText(MainTexts::DebtorsLabel);
               });
}

void TMainForm::ResidVajhExecute()
{
    // The accounts are checked before the rights, and either of the two rights is enough to take
    // in money.
    if (!CheckReceiptAccounts(conn()) || !right(UserAccess.F_RetailAccess.contains(FAR_Vajh) ||
                                                    UserAccess.F_ResidVajh_D.contains(FA_New),
                                                MainTexts::NoAccess))
        return;
    openMoneyDocument(false);
}

void TMainForm::PardakhtVajhExecute()
{
    if (!CheckReceiptAccounts(conn()) ||
        !right(UserAccess.F_ResidVajh_P.contains(FA_New), MainTexts::NoAccess))
        return;
    openMoneyDocument(true);
}

void TMainForm::openMoneyDocument(bool payment)
{
    // One window of each kind: an open one comes to the front with the message.
    const QString name = payment ? QStringLiteral("FPardakhtVajh") : QStringLiteral("FResidVajh");
    const QString caption = payment ? PardakhtVajh->text() : ResidVajh->text();
    const int tag = payment ? TagPardakhtVajh : TagResidVajh;
    // Receipt and payment windows have different names, so one of each can be open side by side;
    // only a second one of the same kind is refused.
    if (findChildWindow(name)) {
        openSingle(QStringLiteral("TFResidVajh"), name, caption, tag);
        ShowInfoMessage(MainTexts::OneReceipt);
        return;
    }
    // The shared values below are written only when a new window is about to open: the branch
    // above has already returned for an open one, so its values are not changed under it.
    if (FDM1)
        FDM1->Selected_ResidVajh_Kind = payment ? R_PV : R_DV;
    ResidVajhProperty.Nu_CalledForm = -1;
    ResidVajhProperty.TmpSerry_CallForm = -1;
    ResidVajhProperty.RV_CFAF = A_No;
    // The kind also travels in the arguments, matching the selection written to FDM1 above.
    openSingle(QStringLiteral("TFResidVajh"), name, caption, tag, {}, MoneyDocumentArgs{payment});
}

void TMainForm::actSyncWithCenterExecute()
{
    openModal(QStringLiteral("TFGetDataFromCenter"), QStringLiteral("FGetDataFromCenter"));
}

void TMainForm::RepInQueryExecute()
{
    // The invoices reported to the taxpayers' system; the invoice editor opens the same window
    // on its invoice's report.
    openSingle(QStringLiteral("TFRepInQuery"), QStringLiteral("FRepInQuery"), RepInQuery->text(),
               TagRepInQuery);
}

void TMainForm::ListTaxKalaExecute()
{
    openModal(QStringLiteral("TFListTaxKala"), QStringLiteral("FListTaxKala"));
}

void TMainForm::OpenCashExecute()
{
    // The drawer opens through the printer that prints its template.
    if (FDM1)
        FDM1->Reports().OpenCash(P1_Name, P1_Qty);
}

void TMainForm::B_DesignReportClick()
{
    // The support sets DesignerState and RepGroupId once the template is loaded.
    if (FDM1)
        FDM1->Reports().DesignReport(P1_FileName);
}

void TMainForm::B_CalcClick()
{
    // The desktop's calculator.
    for (const char* calc :
         {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        // The result is empty when the program is not in the search path. The first one found in
        // the order of the list is started; with none of them installed the tile does nothing.
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(calc));
        if (!exe.isEmpty()) {
            // A detached process does not depend on this program and stays open after it ends.
            QProcess::startDetached(exe, {});
            return;
        }
    }
}

void TMainForm::CloseExecute()
{
    if (ShowQuestionMessage(MainTexts::ExitQuestion, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    MdiArea->closeAllSubWindows();
    if (!ClearTmpFolder())
        ShowInfoMessage(MainTexts::TmpNotCleared);
    // The flag must be set before close(), or closeEvent would ask the user a second time.
    m_closing = true;
    RequestTerminate();
    close();
}

// ---- Shift close ----

void TMainForm::CloseSelectedShift(int SelectShiftID)
{
    // The shift may be an earlier one than the active shift, but the cashier and the station are
    // the active ones in each step below.
    db::Connection& c = conn();
    // 1.
    if (!ShiftHasSales(c, SelectShiftID, ActiveCashierCode, ActiveCashCode)) {
        // A shift without sales has nothing to count, so the window for the amounts does not open.
        ShowInfoMessage(ShiftCloseTexts::NoSales);
        return;
    }
    // 2.
    TFPos_ShiftVajh window(this, ActiveCashierCode, ActiveCashCode, SelectShiftID, &c);
    // Cancelling the count ends here, before anything has been sent to the server.
    if (window.exec() != QDialog::Accepted)
        return;
    // 3. to 6.
    try {
        // The order matters: the report and the settlement follow only when the close has
        // succeeded, and a false result skips both.
        if (!RunCloseCash(c, SelectShiftID, ActiveCashierCode, ActiveCashCode,
                          window.CashSayByCashier))
            return;
        if (FDM1)
            PrintCloseCashReport(FDM1->Reports(), SelectShiftID, ActiveCashCode, ActiveCashierCode);
        // The cashier's money is settled right away only if the options ask for it.
        if (Opt.AutoGetCashierMoneyAfterCloseCash)
            SettleCashierCash(c, SelectShiftID, ActiveCashierCode, ActiveCashCode);
    } catch (const db::DbError& e) {
        // 7.
        ShowInfoMessage(ShiftCloseTexts::CloseError);
        // The user sees a general text, while the database's own message goes to the log. Errors
        // of other kinds are not caught here and go on to the caller.
        LogMessage(ShiftCloseTexts::CloseLogSource, e.message());
    }
}

} // namespace tavrik::app
