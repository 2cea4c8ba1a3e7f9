#pragma once

// The stock of one goods item in every warehouse: one row per warehouse with the shelf, the
// last purchase and sale prices and the stock in boxes, and under each warehouse the stock by
// model and colour, by expiry row and by serial. Warehouses whose code sorts at or above "900"
// are never listed.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace tavrik::documents {

struct GoodsStockRow
{
    QString A_Code, A_Name, AP_Name;
    Quantity Mojodi, kala_Min, Kala_Max;
    Currency L_P_Kharid, L_P_Forosh;
    std::optional<Currency> NuBox; // the stock in boxes, two decimals; none without a box size
};

// Mojodi / nuInBox at two decimals, rounded upward as the process rounds a fraction; none when
// the goods has no box size (0, negative or unset).
std::optional<Currency> StockInBoxes(Quantity mojodi, Quantity nuInBox);

// The warehouses' rows of goods `kCode` by warehouse code; with `onlyInStock` only those with
// stock above 0. Throws DbError.
QVector<GoodsStockRow> ReadGoodsStock(db::Connection& c, const QString& kCode, bool onlyInStock);

struct GoodsStockDetail
{
    QString A_Code, A_Name;
    QString M_Code, M_Name, C_Code, C_Name; // models and colours
    QString BatchNo, Exp_ShDate;            // expiry rows
    QDate Exp_Date;
    QString SerialNu, BWar, EWar; // serials
    Quantity qty;                 // T_Qty of a model or colour, else Mojodi
};

enum class StockLevel
{
    ModelColour,
    Expiry,
    Serial
};

// The rows of one detail level of goods `kCode`, by warehouse. Throws DbError.
QVector<GoodsStockDetail> ReadGoodsStockDetail(db::Connection& c, const QString& kCode,
                                               StockLevel level);

// The shelf of the goods in the warehouse; empty when none.
QString ShelfOf(db::Connection& c, const QString& aCode, const QString& kCode);

} // namespace tavrik::documents
