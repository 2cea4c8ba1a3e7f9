#pragma once

// TFR_SelectKala: the goods-line dialog of the counter. The cashier sets one line's quantity
// (in main units or packs), unit price, discount and description, and for goods tracked by
// model, expiry or serial the tracked quantities; the dialog checks the line before its OK
// (retail/AddGoods.h, CheckSelectedKala) and the caller writes it.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"
#include "retail/ui/GoodsSearchHook.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tavrik::retail::ui {

enum MainKInd
{
    MFactor,
    MBFactor,
};

class TFR_SelectKala : public QDialog
{
    Q_OBJECT
public:
    // server: the company-year connection; local: the scratch database while it holds the
    // working invoice (its serials are counted there).
    TFR_SelectKala(QWidget* owner, db::Connection& server, db::Connection* local = nullptr);

    QString S_ACode, S_AName, S_KCode, S_KName;
    bool S_KPointFlag = false;
    Quantity S_KMojodi;
    Currency S_K_LPKharid;
    Quantity SKala_InBox;
    bool SKala_Have_Model = false, SKala_Have_Exp = false, SKala_Have_Serial = false;
    qint64 TmpFactorId = 0;
    qint64 RecordId = 0;
    qint64 GroupID = 0;
    QString TarafeFactorCode, DateOfFactor;
    MainKInd MainFormKind = MFactor;
    bool sale = true; // the point-of-sale module's document kind is a sale

    PackingKind SKala_Packing = SP_None;
    bool Is_Correct_Selected_Model = true, Is_Correct_Selected_Exp = true,
         Is_Correct_Selected_Serial = true;

    // Presets of the caller.
    void setLine(const DialogLine& d);
    // The line as typed.
    DialogLine line() const;
    // The requested quantity in main units.
    Quantity requestedQuantity() const;
    void setPriceEnabled(bool enabled);
    void setDescriptionVisible(bool visible);

    bool CheckSelectedKala();
    // A "TO" formula of KalaSector makes the goods.
    bool HasProductionFormula(const QString& K_Code);
    // The missing quantity produced from the formula; S_KMojodi is the stock afterwards.
    void ProduceShortKala();
    // After a production: the line counts as new, the goods row read again.
    void RefreshSelectedKala(const QString& K_Code);
    bool IsStockControlled(const QString& A_Code, const QString& K_Code);
    bool HasActiveRetailDiscount();
    void ReadKalaUnits();
    void OpenModelSelection();
    void OpenExpSelection();
    void OpenSerialSelection();
    Quantity GetSelectedModelQty();
    Quantity GetSelectedExpQty();
    Quantity GetSelectedSerialQty();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    void recomputeTotal();
    void choosePacking(PackingKind p);
    void trackingChain();
    bool serialRule();
    void openTracking(int kind);
    bool closeAllowed();
    void focusField(LineField f);
    bool hasPacks() const;
    Quantity selectedSum(const char* table, bool count);

    db::Connection& m_server;
    db::Connection* m_local;
    QString m_unit1, m_unit2;
    bool m_priceEnabled = true;
    bool m_shown = false;

    QLabel* Lb_KalaCode = nullptr;
    QLabel* Lb_KalaName = nullptr;
    QLineEdit* CxQuantity = nullptr;
    QLabel* Lb_Unit = nullptr;
    QLabel* Lb_Pack1 = nullptr;
    QLabel* Lb_Pack2 = nullptr;
    QLabel* Lb_SelectedPack = nullptr;
    QLineEdit* CxUnitPrice = nullptr;
    QWidget* PanelTakhfif = nullptr;
    QLineEdit* CxTakhfif = nullptr;
    QLineEdit* cxSumPrice = nullptr;
    QWidget* PanelDesc = nullptr;
    QPlainTextEdit* KalaDesc = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
};

// An amount as the dialog shows it: whole rials with thousands separators, decimals when any.
QString GoodsLineAmountText(Currency v);

// F4 on a line of a sale window: the goods-line dialog (GoodsLineDialog(), set up by `r`)
// filled from the line, its OK written with `written` inside the write's transaction. A
// database error is logged and shown, and the lines are shown again (`written` with -1).
LineEditResult EditLineInGoodsDialog(const GoodsLineRequest& r, LineContext& ctx, qint64 rowId,
                                     const std::function<void(qint64 rowId)>& written);

namespace SelectKalaTexts {
inline const QString Caption = QStringLiteral("انتخاب کالا");
inline const QString DbWriteFailed = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString ModelChanged = QStringLiteral(
    "شما تعداد طرح هاي انتخابي را تغيير داده ايد\rبنابراين يا بايد تعداد طرح ها را به حالت قبل "
    "در آوريد\rيا بايد دکمه قبول را فشرده تا تغيير اطلاعات ذخيره گردند");
inline const QString ModelLocked = QStringLiteral(
    "شما تعداد طرح هاي انتخابي را تغيير داده ايد\rبنا براين قادر به لغو عمليات نمي باشيد و بايد "
    "طرح کالاها را به فرم اوليه باز گردانيد.");
inline const QString ExpChanged = QStringLiteral(
    "شما تعداد تاريخ انقضاهاي انتخابي را تغيير داده ايد\rبنابراين يا بايد تعداد تاريخ انقضاها را "
    "به حالت قبل در آوريد\rيا بايد دکمه قبول را فشرده تا تغيير اطلاعات ذخيره گردند");
inline const QString ExpLocked = QStringLiteral(
    "شما تعداد تاريخ انقضاهاي انتخابي را تغيير داده ايد\rبنا براين قادر به لغو عمليات نمي باشيد "
    "و بايد تاريخ انقضاي کالاها را به فرم اوليه باز گردانيد.");
} // namespace SelectKalaTexts

} // namespace tavrik::retail::ui
