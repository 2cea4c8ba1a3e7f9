#pragma once

// What a window hands the window it opens by class name. The opener fills the opened window's
// own argument struct and passes it to CreateChildWindow; the factory the window's library
// registered reads it with ArgsOf and gives it to the window before anything is shown. The
// structs of the windows that a lower library opens live here, below every opener; a window
// opened only from its own library takes its arguments by its own setters.

#include "app/TarafHesab.h"
#include "common/Money.h"

#include <QList>
#include <QString>
#include <any>

namespace tavrik::app {

using WindowArgs = std::any;

// The arguments of type T the opener handed, or nullptr when it handed none or another kind.
template <class T> const T* ArgsOf(const WindowArgs& args)
{
    return std::any_cast<T>(&args);
}

// The goods kardex (TFRepKardexKala): the goods item in one warehouse over a date range
// (solar dates as typed), and for a price list the goods shown when none is chosen.
struct KardexArgs
{
    QString fromDate, toDate;
    QString warehouseCode, warehouseName, shelf;
    QString goodsCode, goodsName;
    QString defaultGoodsCode, defaultGoodsName;
};

// The tracking dialogs of a document line (TFFactorModel, TFFactorExp, TFFactorSerial).
struct TrackingArgs
{
    enum class Page
    {
        Default, // the dialog's own choice
        New,     // typing new batches or serials
        Pick,    // picking from stock
    };
    qint64 headerId = 0;  // the working document
    qint64 lineRowId = 0; // its line, 0 for the line to come
    QString warehouseCode, goodsCode, warehouseName, goodsName;
    Quantity request;
    bool pointFlag = false; // the goods is counted with decimals
    int documentKind = 0;   // SF_kind of app/UDM1.h
    Page page = Page::Default;
};

// The detail viewer of a document line (TFSeletedKala_Detail): the rows of one kind (its
// SKD_ name) of a line, or with no kind the properties of the goods item.
struct LineDetailArgs
{
    QString kind;
    qint64 headerId = 0, lineRowId = 0;
    QString goodsCode, goodsName, warehouseName, quantity;
};

// The goods windows that work on all goods or on one: the goods models (TFKala_Model), the
// goods-to-warehouse assignment (TFKala_Anbar) and the price edit (TFEditPrice).
struct GoodsScopeArgs
{
    bool allGoods = false;
    QString goodsCode;
};

// The value list of one goods property (TFKalaProperty), 1 to 5.
struct GoodsPropertyArgs
{
    int property = 0;
};

// The goods search of the sale counter (TFSearchKala): the warehouse whose stock it lists.
struct GoodsSearchArgs
{
    QString warehouseCode;
};

// The logged-in cashier's session as the main window hands it to the sales return (TFPosBfo)
// and the daily work report (TFRep_FDaily, which shows that cashier and station only).
struct CounterSessionArgs
{
    QString cashierCode, stationCode;
    int shiftId = 0;
    bool chooseWarehouse = false; // the cashier may pick the warehouse
};

// The sector goods (TFKalaSector) and the conversion (TFConvertUnit) of a master goods item.
struct MasterGoodsArgs
{
    QString masterCode;
};

// The spreadsheet import (TFImportExcel) on the page of what is imported.
struct ImportArgs
{
    enum class Page
    {
        Goods,       // the goods themselves
        Persons,     // the persons
        CountPrices, // the prices by quantity
        Discounts,   // the discounts and prices
        Vouchers,    // articles of the voucher `voucherKey`
        Bank,        // the lines of a bank statement
    };
    Page page = Page::Goods;
    int voucherKey = 0; // HeadS.A_Num of the voucher that takes the articles
};

// What the voucher window reads back from the import window after an article import: the rows
// that were not stored.
class ImportArticlesResult
{
public:
    virtual ~ImportArticlesResult() = default;
    virtual int refusedArticles() const = 0;
};

// The personnel editor (TFPersonnel_NE) opened from another window: a new person or an edit,
// and the item its sex and marital choices start on (-1 leaves them as they are).
struct PersonnelArgs
{
    bool edit = false;
    int choicesAt = -1;
};

// What an opener below the persons' libraries reads back from the personnel editor after OK:
// the person or guest the new personnel was taken from, if any ("GUYS" or a shareholder).
class PersonnelSource
{
public:
    virtual ~PersonnelSource() = default;
    virtual QString sourceKind() const = 0;
    virtual QString sourceCode() const = 0;
};

// The invoice editor (TFEditBill) opened on one invoice kind by its name ("TEB_FO", "TEB_KH",
// "TEB_BFO", "TEB_BKH").
struct BillKindArgs
{
    QString billKind;
};

// The retail invoice viewer (TFReviewRetail) on one invoice.
struct InvoiceArgs
{
    int number = 0;
};

// The account-party picker (TFSelectTarafHesab): the tab shown first, the heading under which
// the party's detail account is demanded (empty: none), the person-kind item (0 buyers, 1
// sellers, 2 all, 3 colleagues; -1 leaves the list on all) and each tab's state.
struct PartyPickerArgs
{
    enum class View
    {
        Guys,
        AccCode,
        Personnel
    };
    enum class Tab
    {
        Shown,
        Hidden,
        Disabled
    };
    View view = View::Guys;
    QString demandCode;
    int guyKind = -1;
    Tab persons = Tab::Shown, accounts = Tab::Shown, personnel = Tab::Shown;
};

// What an opener below the accounting windows reads back from the picker after OK.
class PartyPickerResult
{
public:
    virtual ~PartyPickerResult() = default;
    virtual const TTarafHesabValue& selectedParty() const = 0;
};

// The voucher window (TFSanad) on voucher `number` (M_Num); `view` opens it read-only, as the
// windows that show a document's voucher do.
struct VoucherArgs
{
    int number = 0;
    bool view = false;
};

// The receipt and payment window (TFResidVajh): a money payment instead of a receipt.
struct MoneyDocumentArgs
{
    bool payment = false;
};

// The average due-date calculator (TFPurchasep), opened modally: the goods page instead of the
// money page, the rows (solar date text, amount, and on the goods page the goods name) and the
// goods page's totals of goods sold for cash and on credit. With rows it computes at once.
struct AverageDueDateArgs
{
    struct Row
    {
        QString date;
        Currency amount;
        QString name;
    };
    bool goods = false;
    QList<Row> rows;
    Currency cashTotal, creditTotal;
};

} // namespace tavrik::app
