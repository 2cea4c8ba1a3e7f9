#pragma once

// TMainForm: the application's main window and the frame of every other window. A command
// tile bar with its panels, a bar with one tile per open document window, the status panes,
// and one action per function of the cash station, each checking its right before it opens
// its window. The cashier logs in on the window's first activation.

#include "app/ui/WindowArgs.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QScrollArea;
class QStatusBar;
class QToolButton;

namespace tavrik::app {

class QtReportFrontEnd;

// How the main window makes the windows of the other subsystems, by class name. Each
// subsystem's window library registers its windows in its registerWindows(), which the
// program's composition (app/program) calls at start; a class nobody registered opens as a
// plain window that names the window to come. The factory gets the opener's arguments (see
// app/ui/WindowArgs.h); a window that takes none registers a factory of the owner alone.
using ChildWindowFactory = std::function<QWidget*(QWidget* owner, const WindowArgs& args)>;
// A second registration of one class name is a programming error: it throws tavrik::Error.
void RegisterChildWindow(const QString& className, ChildWindowFactory factory);
void RegisterChildWindow(const QString& className, std::function<QWidget*(QWidget* owner)> factory);
QStringList RegisteredChildWindows();
// True for the plain window that stands for a class nobody registered.
bool IsPendingWindow(const QWidget* w);
// modal: the window is shown modally (a dialog), else as a child of the frame.
QWidget* CreateChildWindow(const QString& className, QWidget* owner, bool modal,
                           const WindowArgs& args = {});
// A window made by CreateChildWindow(…, true, …) run to its end: a dialog modally, then gone;
// true when it was accepted. The dialog may have gone by itself (Qt::WA_DeleteOnClose, or its
// owner deleted while it ran): it is deleted once, never twice. Anything else is shown and
// left to its owner (true).
bool RunChildWindow(QWidget* w);

// Document-window tags; the tile of a window carries its tag.
enum WindowTag
{
    TagRep_FDaily = 1500,
    TagRepCashierWork = 1501,
    TagRetail_NE = 1502,
    TagRepCashWork = 1503,
    TagRepKala = 1504,
    TagPriceList = 1505,
    TagRepKardexKala = 1506,
    TagRepAnbar = 1507,
    TagRep_FWork = 1508,
    TagGuys = 1509,
    TagKala = 1510,
    TagRepSoratHesabGugs = 1511,
    TagRepBillList = 1512,
    TagResidVajh = 1513,
    TagPosBfo = 1514,
    TagEditBill_S = 1515,
    TagEditGhabzAnbar = 1516,
    TagRepInQuery = 1517,
    TagSanad = 1560,
    TagPardakhtVajh = 1530,
};

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // On the company-year connection of FDM1 unless one is given.
    explicit TMainForm(QWidget* parent = nullptr, db::Connection* connection = nullptr);
    ~TMainForm() override;

    // Gives a child window the size class of the screen and centres it, unless the first
    // child window is maximised.
    void ManageTheDisplayOfForms(QWidget* nameForm);
    void AddTileBtnForAllOpenForm(const QString& TileCaption, const QString& NameItem, int Index);
    void AddInvoiceTile(const QString& text, int number);
    void DelTileBtn(int BtnTag);
    // The shift close of the cash station for its cashier.
    void CloseSelectedShift(int SelectShiftID);
    // Where the open-window bar stands for a screen height (left and narrow up to 768).
    void ArrangeOpenWindowBar(int screenHeight);
    // The menu font of the company options: name, size and a style text with B, I and U.
    void ApplyMenuFont(const QString& name, int size, const QString& style);

    // The child window of a name, or nullptr.
    QWidget* findChildWindow(const QString& name) const;
    // The open child windows, front to back.
    QList<QWidget*> childWindows() const;
    QWidget* activeChildWindow() const;
    // The login runs on the first activation unless it already ran (tests log in themselves).
    bool LoginPending = true;

    // Actions.
    QAction *SodoreFactor, *View_Factor, *SodorBFO, *actCloseShift, *Daily_Work, *Cashier_Work,
        *Cash_Work, *Rep_Workly, *RepKala, *RepAnbar, *Pricelist, *KardexKala, *NewGuys, *NewKala,
        *NewUnitKala, *NewGroupitem, *NewAnbar, *AssignKalaAnbar, *KalaMinMax, *Bill_Guy,
        *RepListBedehKaran, *ResidVajh, *PardakhtVajh, *actSyncWithCenter, *RepInQuery,
        *ListTaxKala, *OpenCash, *Close, *SelectFactor, *SendSms;
    // The goods masters' windows that only the main window opens here: models, colours and
    // their assignments, and the value lists of the five goods properties.
    QAction *NewKalaModel, *NewKalaColor, *ModelColor, *KalaModel;
    // The service invoice editor, for a user whose rights grant it.
    QAction* EditServiceBill = nullptr;
    // The warehouse document editor: receipts and issues.
    QAction *EditResidAnbar = nullptr, *EditHavalehAnbar = nullptr;
    // The voucher window, for a user whose voucher right is not "no access".
    QAction* Sanad = nullptr;
    // "View" while a window opens the voucher window read-only, empty otherwise.
    QString Act_Type_Mosh;
    // The voucher window read-only on voucher `number`, as the windows that show a document's
    // voucher open it: an open voucher window loads the number instead.
    void ShowVoucher(int number);
    QAction* KalaProperty[5] = {};

    // Controls.
    QWidget* tbMain = nullptr;
    QFrame* ptcReport = nullptr;
    QFrame* PtcEmkanat = nullptr;
    QFrame* PtcForosh = nullptr;
    QFrame* PtcTaarif = nullptr; // the goods masters' tiles
    QGroupBox* cxgrpbx1 = nullptr;
    QWidget* dxtlbr1 = nullptr;
    QListWidget* lst1 = nullptr;
    QMdiArea* MdiArea = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel *RzStatusPane1, *RzStatusPane2, *RzStatusPane4, *RzStatusPane5, *RzStatusPane6, *Clock;

    int FFactorCounter = 0;
    QPointer<QWidget> FRetail;

public Q_SLOTS:
    void SodoreFactorExecute();
    void View_FactorExecute();
    void SodorBFOExecute();
    void actCloseShiftExecute();
    void Daily_WorkExecute();
    void Cashier_WorkExecute();
    void Cash_WorkExecute();
    void Rep_WorklyExecute();
    void RepKalaExecute();
    void RepAnbarExecute();
    void PricelistExecute();
    void KardexKalaExecute();
    void NewGuysExecute();
    void EditServiceBillExecute();
    // The warehouse document editor of a receipt or an issue.
    void EditGhabzAnbarExecute(int kind);
    void SanadExecute();
    void NewKalaExecute();
    void NewUnitKalaExecute();
    void NewGroupitemExecute();
    void NewKalaModelExecute();
    void NewKalaColorExecute();
    void ModelColorExecute();
    void KalaModelExecute();
    void KalaPropertyExecute(int n);
    void NewAnbarExecute();
    void AssignKalaAnbarExecute();
    void KalaMinMaxExecute();
    void SendSmsExecute();
    void Bill_GuyExecute();
    void RepListBedehKaranExecute();
    void ResidVajhExecute();
    void PardakhtVajhExecute();
    void openMoneyDocument(bool payment);
    void actSyncWithCenterExecute();
    void RepInQueryExecute();
    void ListTaxKalaExecute();
    void OpenCashExecute();
    void CloseExecute();
    void B_DesignReportClick();
    void B_CalcClick();
    void dxTileBarItemClick(int tag);
    void FormActivate();

protected:
    bool event(QEvent* e) override;
    // Sees a child window close itself, so that its frame goes with it.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QAction* addAction(const char* name, const QString& caption, const QKeySequence& key,
                       void (TMainForm::*slot)());
    QToolButton* addTile(QWidget* bar, const char* name, const QString& caption, QAction* action);
    QFrame* addPanel(const char* name);
    void togglePanel(QFrame* panel);
    void FormCreate();
    void FormShow();
    void PrepareAppFolders();
    // Runs the shift check; on an earlier open shift offers to close it first.
    bool ShiftCheck();
    bool capability(int position, const QString& refusal);
    bool right(bool granted, const QString& refusal);
    // The "single" way: an open window of the name comes to the front, else a new one.
    QWidget* openSingle(const QString& className, const QString& name, const QString& caption,
                        int tag, const std::function<void(QWidget*)>& beforeShow = {},
                        const WindowArgs& args = {});
    // The logged-in cashier's session, for the windows that work in it.
    CounterSessionArgs counterSession() const;
    // The "modal" way: created, centred, shown modally, no tile.
    void openModal(const QString& className, const QString& name, const WindowArgs& args = {});
    QMdiSubWindow* addChild(QWidget* w, const QString& name, int tag);
    void bringToFront(QMdiSubWindow* sw);
    void childClosed(int tag, QObject* window);
    // A frame whose window closed or went: it goes too, and the keyboard moves on.
    void dropFrame(const QPointer<QMdiSubWindow>& frame);
    // The keyboard after a window closed: the window in front, else the tile that opened the
    // window that closed, else the first tile.
    void focusAfterClose();
    // The frames of windows still open (not closed, not on their way out), front first.
    QList<QMdiSubWindow*> openFrames() const;
    void PresetBfoCustomer();
    db::Connection& conn();

    db::Connection* m_conn = nullptr;
    QBoxLayout* m_tileLayout = nullptr;
    QToolButton* m_firstTile = nullptr;
    // The command tile each open window was opened from, and the one of the window that closed
    // last, where the keyboard goes back when no other window is open.
    QHash<QObject*, QPointer<QWidget>> m_openers;
    QPointer<QWidget> m_returnTo;
    QPointer<QWidget> m_lastTile; // the command tile the keyboard was on last
    QMetaObject::Connection m_tileFocus;
    QScrollArea* m_tileScroll = nullptr;
    QList<QFrame*> m_panels;
    bool m_closing = false;
    bool m_shown = false;
    bool m_destroying = false;
    std::unique_ptr<QtReportFrontEnd> m_reportFrontEnd;
};

inline TMainForm* MainForm = nullptr;

namespace MainTexts {
inline const QString TitlePrefix = QStringLiteral("نرم افزار ایستگاه فروش تاوریک - ویرایش ");
inline const QString VersionDate = QStringLiteral("2025/01/01");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
inline const QString NoAuthority =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس "
                   "بگيريد");
inline const QString NoSale = QStringLiteral("كاربر محترم شما مجوز صدور فاكتور نداريد");
inline const QString NoView =
    QStringLiteral("كاربر محترم شما مجوز مشاهده فاكتورها را دارا نمي باشيد");
inline const QString NoDaily =
    QStringLiteral("كاربر محترم شما مجوز مشاهده گزارش عملكرد روزانه را دارا نمي باشيد");
inline const QString NoCashierWork =
    QStringLiteral("كاربر محترم شما مجوز مشاهده گزارش عملكرد صندوقدار را دارا نمي باشيد");
inline const QString NoCashWork =
    QStringLiteral("كاربر محترم شما مجوز مشاهده گزارش عملكرد صندوق را دارا نمي باشيد");
inline const QString NoRepKala = QStringLiteral(
    "كاربر محترم شما مجوز مشاهده گزارش موجودي يک کالا در تمام انبارها را دارا نمي باشيد");
inline const QString NoRepAnbar =
    QStringLiteral("كاربر محترم شما مجوز مشاهده گزارش موجودي کالاهاي يک انبار را دارا نمي باشيد");
inline const QString NoPriceList =
    QStringLiteral("كاربر محترم شما مجوز مشاهده گزارش ليست قيمت کالاهاي موجود را دارا نمي باشيد");
inline const QString NoKardex =
    QStringLiteral("كاربر محترم شما مجوز مشاهده کاردکس کالا را دارا نمي باشيد");
inline const QString OldYear =
    QStringLiteral("اطلاعات سال مالی قبل فعال می باشد. امکان ورود یه برنامه وجود ندارد");
inline const QString DatePane = QStringLiteral(" تاريخ : ");
inline const QString CloseQuery = QStringLiteral("آيا واقعاً مي خواهيد از برنامه خارج شويد؟");
inline const QString ExitQuestion = QStringLiteral("آيا مي خواهيد از برنامه خارج شويد؟");
inline const QString TmpNotCleared =
    QStringLiteral("برنامه قادر به حذف فايلهاي موقت مربوط به گزارشات نمي باشد\r\nلطفا تمامي "
                   "فايلهاي موقت برنامه را پاک کنيد");
inline const QString SaleTile = QStringLiteral("فاکتور فروش -  ");
inline const QString DebtorsCaption = QStringLiteral("ليست بدهکاران");
inline const QString DebtorsLabel =
    QStringLiteral("اين گزارش ليست تمام اشخاص تجاري که بدهکار مي باشند را نمايش مي دهد.");
inline const QString OneListReport =
    QStringLiteral("کاربر محترم ، شما در يک ان فقط ميتوانيد از يکي از گزارشهاي ليستها استفاده "
                   "نماييد\r\nابتدا گزارشي را که "
                   "در حال استفاده از آن هستيد را بسته و سپس گزارش جديد را ملاحظه نماييد");
inline const QString OneReceipt =
    QStringLiteral("در آن واحد شما نميتوانيد از 2 رسيد وجه بطور همزمان استفاده کنيد\r\nابتدا رسيد "
                   "وجه جاري را صادر نموده يا از "
                   "آن خارج گرديد");
// The text of a window whose class no module has registered.
inline const QString PendingWindow =
    QStringLiteral("این پنجره در ویرایش های بعدی برنامه آماده می شود.");
} // namespace MainTexts

} // namespace tavrik::app
