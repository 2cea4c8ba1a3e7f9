#pragma once

// TFSelectKala ("مشخصات کالا"): the line dialog of the invoice editor. The caller fills the
// goods, the warehouse, the stock, the prices and (for a line it changes) the line's figures;
// the user sets the quantity in the main unit or in boxes, the unit price, the discount in the
// company's mode (amount, percentage or both), the dimensions, a description, the warehouse,
// and through further windows the line's models, batches and serials and its dispatch notes;
// OK runs the checks in their order and closes with Accepted, and the caller reads the line
// back. The dialog writes no line itself: only the tracking rows, dispatch notes and prices.

#include "app/UDM1.h"
#include "common/Money.h"
#include "documents/Invoice.h"
#include "documents/Tracking.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TrackingDialog;
class TFLessMojodi;

enum class TBrCallerFormKind
{
    BrCallerKind_None,
    BrCallerKind_SendToBr,
    BrCallerKind_BR_BYM,
    BrCallerKind_GetAzBr,
    BrCallerKind_Br_EYM,
};

class TFSelectKala : public QDialog
{
    Q_OBJECT
public:
    TFSelectKala(QWidget* owner, db::Connection& year);

    // The caller's fields.
    QString TarafeFactorAccCode, TarafeFactorCode;
    int GroupID = 0;
    qint64 TmpFactorId = 0;
    qint64 RecordId = 0;
    Quantity SKala_InBox;
    Packing SKala_Packing = Packing::SP_Kala;
    bool KalaHasDimension = false;
    bool Correct_Selected_Model = false, Correct_Selected_Exp = false,
         Correct_Selected_Serial = false;
    // The document the line belongs to (TFDM1.S_F_K) and the edited invoice's state, set from
    // the current document each time the dialog is prepared.
    TrackingContext context;
    bool CallFromBrFactor = false;
    TBrCallerFormKind BrCallerFormKind = TBrCallerFormKind::BrCallerKind_None;
    QString BranchKind;
    Currency BrMojodi;
    Currency OldPriceKh;
    // The further user rights of one byte (UserExtraRights): nothing grants them.
    std::uint8_t UserExtraRights = 0;
    // The goods' tracking flags (the tracking sections' clickability) and weighed flag.
    bool modelBar = false, expBar = false, serialBar = false;
    bool pointFlag = false;
    Quantity thickness;

    // Controls the caller fills and reads back.
    QLabel *Label16 = nullptr, *Label17 = nullptr, *Label6 = nullptr, *Label4 = nullptr;
    tavrik::ui::NumberEdit* cxMojodi = nullptr;
    tavrik::ui::NumberEdit *PLastKharid = nullptr, *PLastForosh = nullptr;
    tavrik::ui::NumberEdit* Ed_BahayeTamamShode = nullptr;
    tavrik::ui::NumberEdit* CxQuantity = nullptr;
    tavrik::ui::NumberEdit* CxUnitPrice = nullptr;
    tavrik::ui::NumberEdit* cxTakhfif = nullptr;
    QLabel* cxSumPrice = nullptr;
    tavrik::ui::NumberEdit *CxWidth = nullptr, *CxHeight = nullptr, *CxNum = nullptr;
    QLabel* LThickness = nullptr;
    QLineEdit* KalaDesc = nullptr;
    tavrik::ui::NumberEdit *Cx_FOPrice = nullptr, *Cx_RePrice = nullptr, *Cx_Fo2Price = nullptr;
    QComboBox* Co_Anbar = nullptr;
    QComboBox* cxKalaSector = nullptr;
    QComboBox* CxKalaPrice = nullptr;
    QWidget* P_Takhfif = nullptr;
    QStackedWidget* TakhfifPages = nullptr;
    tavrik::ui::NumberEdit *PriceTakhfif_OnP = nullptr, *DarsadeTakhfif_OnD = nullptr,
                           *DarsadeTakhfif_OnPD = nullptr, *PriceTakhfif_OnPD = nullptr;
    QLabel *Lb_SelectedPack = nullptr, *Lb_Pack1 = nullptr, *Lb_Pack2 = nullptr,
           *Lb_MainUnit = nullptr;
    QLabel *LBakhsh = nullptr, *LGHafase = nullptr, *L_Order = nullptr;
    QStackedWidget* Pages = nullptr; // Tb_Normal, Tb_Property
    QWidget *PEdit = nullptr, *PDesc = nullptr;
    QLabel *RzLabel1 = nullptr, *RzLabel2 = nullptr;
    QPushButton* SpEdit = nullptr;
    QPushButton* cxHeader1[2] = {};
    QPushButton* cxHeader2[3] = {}; // 0 serials, 1 batches, 2 models
    QPushButton* Btn_HavaleErsal = nullptr;
    QPushButton *dxButton3 = nullptr, *dxButton5 = nullptr;

    // The figures as typed.
    Quantity quantity() const;
    Currency unitPrice() const;
    Currency discount() const;
    Quantity length() const;
    Quantity width() const;
    Quantity count() const;
    Quantity baseQuantity() const;
    // The line's value for the caller.
    void setLine(Quantity qty, Currency price, Currency takhfif, Quantity len, Quantity wid,
                 Quantity cnt, const QString& desc);

    // Accept: the checks in order; Accepted when they pass.
    void AcceptLine();
    // A tracking section: 0 serials, 1 batches, 2 models.
    void OpenTracking(int section);
    void OpenHistory(int section);
    void OpenKardex();
    void CorrectPrice();
    void EnterLineTotal();
    void OpenDispatchNotes();
    void SelectUnit(Packing p);

    // How the further windows are shown (modally by default); tests replace them.
    std::function<int(TrackingDialog&)> runTracking;
    std::function<int(QDialog&)> runWindow;
    // The amount input box of a line total; nothing when cancelled.
    std::function<std::optional<Currency>()> askLineTotal;

    static QString Masked(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool saleKind() const;
    bool purchaseKind() const;
    bool proforma() const;
    bool barOn(int section) const;
    bool& correct(int section);
    void recomputeSum();
    void quantityChanged();
    void dimensionsChanged();
    void percentEntered(tavrik::ui::NumberEdit* box, tavrik::ui::NumberEdit* amountBox);
    void amountEntered(tavrik::ui::NumberEdit* box);
    QWidget* discountBox() const;
    void afterDiscountEnter();
    void trackingPath();
    void loadUnits();
    void loadSectorUnits();
    void loadSalePrices();
    void loadWarehouses();
    void warehouseChosen();
    void showAnbarPart();
    void showOpenOrders();
    void reloadGoods(const QString& K_Code);
    void applyMasks();
    void focusPrice();
    void showPricePanel(bool prices);
    void setDiscount(Currency d);

    db::Connection& m_year;
    bool m_setting = false;
    bool m_shown = false;
    Currency m_discount;
    Currency m_lastSum;
    bool m_boxOffered = false;
};

} // namespace tavrik::documents::ui
