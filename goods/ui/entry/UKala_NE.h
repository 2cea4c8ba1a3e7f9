#pragma once

// TFKala_NE: one goods item entered or changed. In new and edit modes the window only collects
// and checks; in continuous creation it saves each item through New_Kala itself and clears
// itself for the next one, keeping name, group, section, maker, units, flags and the other
// prices. The boxes see Enter, Esc, F2 and Ctrl+S before they do.

#include "goods/entry/GoodsEntry.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QSpinBox;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

enum TFormKind
{
    Fkala_None,
    Fkala_New,
    FKala_Edit
};

class TFKala_NE : public QDialog
{
    Q_OBJECT
public:
    TFKala_NE(QWidget* owner, db::Connection& c);

    TFormKind FormKind = Fkala_None;
    bool CreateKalaContinuous = false;
    QString OldBarCode;
    // What the installation holds for the window (read from the program's values by default).
    int BusinessKind = 8;
    int EditionLevel = 2;
    bool WithPack = false;  // Opt.P_WithR2
    bool TaxSystem = false; // TaxSystemActive
    QString WarehouseList;  // the user's list in force
    entry::Edition KitEdition = entry::CurrentEdition();

    // The lists the window opens (groups below 95 unless editing).
    void FormInit();
    QString CreateLastCodeFani();
    // The window's fields as one entry.
    entry::KalaEntry Entry() const;

    QComboBox *LookupGroup = nullptr, *LookupItem = nullptr, *LookupSazandeh = nullptr;
    QComboBox *LookupUnit1 = nullptr, *LookupUnit2 = nullptr;
    QLineEdit *cxKalaCode = nullptr, *cxKalaName = nullptr, *cxKalaDesc = nullptr;
    QLineEdit *CxKalaName2 = nullptr, *cxBarCode = nullptr, *CxKalaCodeUser = nullptr;
    QLineEdit *CxKalaCodeFani = nullptr, *Cx_TaxCode = nullptr, *Cx_TaxName = nullptr;
    tavrik::ui::NumberEdit *cxCurrencyEdit1 = nullptr, *Cx_KWeight = nullptr;
    tavrik::ui::NumberEdit *K_PriceKh = nullptr, *K_PriceFo = nullptr, *K_PriceRetail = nullptr;
    tavrik::ui::NumberEdit *K_PriceFo2 = nullptr, *K_PriceFo3 = nullptr, *K_PriceFo4 = nullptr;
    tavrik::ui::NumberEdit *K_PriceFo5 = nullptr, *Ed_TaxRate = nullptr, *Ed_DutyRate = nullptr;
    tavrik::ui::NumberEdit *Cx_SalePeriod = nullptr, *CxThickness = nullptr;
    QPlainTextEdit* Cx_Note = nullptr;
    QCheckBox *Ch_KalaHasTax = nullptr, *PointFlag = nullptr, *CtrlMojodi = nullptr;
    QCheckBox *ExpFlag = nullptr, *ModelFlag = nullptr, *SerialFlag = nullptr;
    QCheckBox *Ch_WebView = nullptr, *CxHasDimension = nullptr;
    QRadioButton *RbActive = nullptr, *RbDormant = nullptr;
    QRadioButton *RbInternal = nullptr, *RbExternal = nullptr;
    QRadioButton* R_Kind[4] = {nullptr, nullptr, nullptr, nullptr};
    QComboBox* LookUp_BExh = nullptr; // data ExhCode, UserRole + 1 ExhRID
    // The supplier's agreement: the box, the agreements in force (data BoAg_Id, UserRole + 1
    // BoAgKind), the booth, the share kind ('P', 'F') and the share.
    QCheckBox* RzCheckBox1 = nullptr;
    QWidget* Panel_Agree = nullptr;
    QComboBox* extlBoothAgree = nullptr;
    QLabel* Lbl_Booth = nullptr;
    QComboBox* Cx_BoothKalaValueKind = nullptr;
    tavrik::ui::NumberEdit* Cx_BoothKalaPrice = nullptr;
    QTableWidget* Warehouses = nullptr;
    QLabel* Image1 = nullptr;
    QTabWidget* Pages = nullptr;
    QPushButton *Btn_Ok = nullptr, *Btn_Cancel = nullptr, *Btn_NewMaker = nullptr;
    QPushButton *Btn_NewUnit = nullptr, *Btn_Barcode = nullptr, *Btn_Fani = nullptr;
    QPushButton *Btn_NameSuggest = nullptr, *Btn_PrintName = nullptr;
    QPushButton *Btn_SelectPic = nullptr, *Btn_DelPic = nullptr, *Btn_NewAnbar = nullptr;
    QPushButton* Btn_TaxPick = nullptr;
    QPushButton *Btn_EditAnbar = nullptr, *Btn_DelAnbar = nullptr;
    QPushButton *S_GROUP = nullptr, *S_ITEMS = nullptr;
    QLabel* Lbl_Barcode = nullptr;
    // The property panel: five value boxes (data: the value's id) with their captions and the
    // buttons that open the value lists.
    QWidget* Panel_Prop = nullptr;
    QComboBox* CoProp[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QLabel* Lbl_Prop[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QPushButton* Btn_Prop[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QWidget* Panel_Thickness = nullptr;

    void ConfirmClick();
    void ProposeKalaCode();
    void GenerateBarcode();
    void SuggestName();
    void ComposePrintName();
    void NewMakerClick();
    void NewUnitClick();
    // A group or a section on the spot, through the groups' dialog.
    void NewGroupClick();
    void NewSectionClick();
    // The value list of property `n` (0..4); the value chosen there goes into its box.
    void PropertyClick(int n);
    void NewAnbarClick();
    // The warehouses window's edit and delete on the list's current row.
    void EditAnbarClick();
    void DeleteAnbarClick();
    // The tax goods identifiers of the local file (`TaxGoodsFile`): a pick over the window.
    void TaxPickClick();
    QString TaxGoodsFile; // the SQLite file holding TblExcelTax
    // The agreement row of a goods item being changed: its supplier (ExhRID), the agreement and
    // the share; the supply source and the supplier are then locked. Nothing when the supplier
    // is not listed.
    void ShowAgreement(qint64 supplierRid, qint64 agreementId, const QString& shareKind,
                       const Currency& share);
    // The stored picture of a goods item being changed.
    void SetPicture(const master::GoodsPicture& p);
    void SelectPictureClick();
    void DeletePictureClick();
    // The picture of a chosen file, with the size and web-store limits.
    bool TakePicture(const QString& path);
    // After a continuous save: the next goods item.
    void PrepareNext();
    void ClearEntry();
    void reject() override; // Esc

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void openSections();
    // The group list (without groups 95 and above when creating), none chosen.
    void openGroups();
    // Whether this edition lets the user make groups and sections here; says why not.
    bool mayCreateGroups();
    void openUnits();
    void openMakers();
    void openWarehouses(bool markAll);
    void openSuppliers();
    void openProperty(int n);
    void setUpProperties();
    int propertyIndex(const QObject* o) const;
    QWidget* firstProperty() const;
    void agreementTicked(bool on);
    void agreementChosen(int index);
    void valueKindChosen(int index);
    void focusField(entry::EntryField f);
    bool hasEntry() const;
    // The values of every box, to tell a change since the window was shown.
    QString entryState() const;
    QString m_shownState;
    void setMask(const QString& mask);
    void moveOn(QWidget* from);
    void setFieldOrder();
    void focusFirstEmpty();

    db::Connection& m_conn;
    master::GoodsPicture m_picture;
    int m_nameState = 0;
    int m_printState = 0;
    bool m_activated = false;
};

} // namespace tavrik::goods::ui
