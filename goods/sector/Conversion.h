#pragma once

// The conversion of a master goods (or a coarser sector goods) into its finer sector goods:
// a quantity leaves one warehouse and the same number of finest units enters one or more
// warehouses as sector goods, at the same value. The lines are kept in ConversionLines (a
// table model the window shows); RunConversion writes the two temporary documents and
// registers them with Sabte_TabdilKala in one transaction: a failure anywhere leaves nothing,
// and the lines stay for another attempt.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::goods::sector {

namespace ConversionText {
inline const QString NoMasters =
    QStringLiteral("هنوز هيچ کالايي براي سيستم تعريف نشده است. \r\nلطفا\" ابتدا انبارها و "
                   "کالاهاي خود را تعريف نماييد");
inline const QString OverStock =
    QStringLiteral("تعداد وارد شده از موجودي کالا در انبار انتخاب شده بيشتر مي باشد");
inline const QString NoSource =
    QStringLiteral("انباري را كه مي خواهيد كالاي اصلي از آن خارج شود انتخاب نماييد");
inline const QString NoQuantity = QStringLiteral("در ابتدا تعداد كالاي اصلي خود را انتخاب نماييد");
inline const QString NoLines = QStringLiteral("هيچ کالاي جزئي براي تبديل انتخاب نشده است");
inline const QString NoNumber = QStringLiteral("شماره تبديل را وارد نمائيد ");
inline const QString NoDescription = QStringLiteral("شرح مربوط به تبديل مورد نظر را وارد نماييد ");
inline const QString CountMismatch =
    QStringLiteral("تعداد کالاهاي جزء انتخاب شده با تعداد دکالاي اصلي تطابق ندارد");
inline const QString ValueMismatch =
    QStringLiteral("ارزش ريالي كالاي خارج شده با ارزش ريالي كالاي وارد شده برابري ندارد\r\nشما "
                   "بايد مبلغ كالاهاي وارد شده را به مقداري وارد نماييد كه با ارزش كالاي خارج "
                   "شده برابري داشته باشد");
inline const QString TempLineError = QStringLiteral("Error In Insert Record To Temp Factor");
inline const QString NoDestination = QStringLiteral("انبار مقصد را مشخص کنيد");
inline const QString NoSectorQty = QStringLiteral("تعداد کالاي جزء را وارد کنيد");
inline const QString NoSectorPrice = QStringLiteral("في قيمت جزء زا وازد کنيد");
} // namespace ConversionText

// A quantity in finest units: four decimals, compared as money is.
using FineQuantity = Currency;

// NumOfSector / unitRate x quantity, half to even at four decimals; 0 for a rate of 0 or less.
FineQuantity FinestQuantity(Quantity numOfSector, Quantity unitRate, Quantity quantity);
// Finest units per unit of a sector goods: NumOfSector / sectorRate to two decimals, an exact
// half to the even neighbour; 0 for a rate of 0 or less.
Quantity SectorQtyRate(Quantity numOfSector, Quantity sectorRate);

// One goods of a master's conversion list: the master itself (rate 1) or one of its sector
// goods.
struct ConversionGoods
{
    QString K_Code, K_Name1, UnitName;
    Quantity rate;          // SectorRate (K_Rate), 1 for the master
    Quantity All_Inventory; // the goods' whole stock
    Currency K_PrKH;        // purchase price
};

struct ConversionMaster
{
    QString MasterCode, K_Name1;
};
// The masters of sector goods, by name.
QList<ConversionMaster> ConversionMasters(db::Connection& c);
// The master a conversion of the goods starts with: the goods itself when it has sector goods,
// else the master of its first link as a sector goods, else none.
QString ConversionMasterOf(db::Connection& c, const QString& K_Code);
// The largest rate of the master's links; 0 when it has none.
Quantity NumOfSector(db::Connection& c, const QString& masterCode);
// The master with rate 1 and its sector goods of a rate above 0, by rate.
QList<ConversionGoods> ConversionUnits(db::Connection& c, const QString& masterCode);
// The sector goods of a rate above `rate`, by rate.
QList<ConversionGoods> ConversionDestinations(db::Connection& c, const QString& masterCode,
                                              Quantity rate);

struct SourceWarehouse
{
    QString A_Code, A_Name;
    Quantity Mojodi;
};
// The warehouses holding the goods that the user may see: `userCode`'s Vi_Anbar of Users,
// every warehouse without a row or with "All".
QList<SourceWarehouse> SourceWarehouses(db::Connection& c, const QString& K_Code,
                                        const QString& userCode);
// The warehouses (below "900") not yet used by a line of the sector goods; `used` are the
// codes the lines hold.
QList<SourceWarehouse> DestinationWarehouses(db::Connection& c, const QStringList& used);
// Whether the goods has a row in the warehouse.
bool IsKalaInAnbar(db::Connection& c, const QString& A_Code, const QString& K_Code);

struct ConversionLine
{
    int RowId = 0;
    QString Sector_KCode, SectorName;
    QString Sector_ACode, A_Name;
    Quantity Sector_Qty;
    Currency Sector_Price;
    FineQuantity Qty_InRecord;
    bool IsKalaInAnbar = true;
};

// The destination lines: "تعداد به آخرين واحد", "تعداد", "في", "انبار", "كالا". A line whose
// goods is not yet in its warehouse answers true for NotInWarehouseRole.
class ConversionLines : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int NotInWarehouseRole = Qt::UserRole + 1;
    enum Column
    {
        ColQtyInRecord,
        ColQty,
        ColPrice,
        ColWarehouse,
        ColGoods,
        ColumnCount
    };
    explicit ConversionLines(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Adds the line: Qty_InRecord = quantity x qtyRate (half to even, four decimals).
    const ConversionLine& add(ConversionLine line, Quantity qtyRate);
    void removeLine(int row);
    void clear();
    const QList<ConversionLine>& lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The warehouses the lines of the sector goods use.
    QStringList warehousesOf(const QString& sectorCode) const;

    FineQuantity sumQtyInRecord() const;
    Quantity sumQty() const;
    Currency valueSum() const; // sum of quantity x price, half away from zero per line

private:
    QList<ConversionLine> m_lines;
    int m_nextRowId = 1;
};

// The form as Chk_Tabdil reads it.
struct ConversionForm
{
    QDate date;
    QString dateText;    // as typed (solar)
    int number = 0;      // 0: none
    QString description; // شرح
    QString note;        // توضيح
    QString sourceCode;  // the goods taken out
    QString A_Code;      // the source warehouse
    Quantity stock;      // its stock there
    Quantity quantity;
    FineQuantity finest; // the quantity in finest units
};

enum class ConversionField
{
    None,
    Quantity,
    Number,
    Description,
    Tree,
    Lines
};
struct ConversionCheck
{
    QString message; // empty: passes
    ConversionField focus = ConversionField::None;
    bool ok() const { return message.isEmpty(); }
};
// The checks before a conversion, in their order; the first failure answers.
ConversionCheck CheckConversion(const ConversionForm& f, const ConversionLines& lines);
// The source line's unit price: the value sum over the quantity when that is whole rials.
std::optional<Currency> SourceUnitPrice(Currency valueSum, Quantity quantity);

// The next conversion number: the largest Nu_ManF plus 1, 1001 when there is none.
int NextConversionNumber(db::Connection& c);

// The message of an answer of Sabte_TabdilKala for a conversion (success for any positive, with
// the voucher's number on a line of its own when there is one).
QString ConversionAnswerText(int rv, int number, int sanad = 0);

struct ConversionOutcome
{
    bool done = false;
    int code = 0;  // Sabte_TabdilKala's answer; 0 when it was not reached
    int sanad = 0; // the number of the conversion's accounting voucher, 0 for none
    QStringList messages;
};
// The lines' goods linked to their warehouses where they are not, the two temporary
// documents, Sabte_TabdilKala; the temporary documents are removed in every case. The
// first failure stops the run and undoes all of it. A database error propagates, nothing
// stored.
ConversionOutcome RunConversion(db::Connection& c, const ConversionForm& f,
                                const ConversionLines& lines);

} // namespace tavrik::goods::sector
