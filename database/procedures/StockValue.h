#pragma once

// The stock value of goods: weighted average cost over the stock movements in date order.
//
// A receipt at its own price (opening stock, purchase, warehouse receipt) makes the average
//     avg := (stock x avg + qty x price) / (stock + qty), half to even to four decimals,
// or simply its price when the stock before it was not positive. A sales return comes back
// at the average and leaves it unchanged; every issue (sale, purchase return, warehouse
// issue) goes out at the average and lowers the stock only. The value of a quantity is that
// quantity times the average after the last movement up to the date, half to even to four
// decimals. Both engines run this one routine over the same rows, so they give one figure.

#include "common/Money.h"

#include <QString>
#include <vector>

namespace tavrik::database {

struct StockMove
{
    QString kind;   // Kr_Kind of Kardex: AV, KH, RS, FO, RE, BFO, BKH, HV
    Quantity in;    // Kr_In
    Quantity out;   // Kr_Out
    Currency price; // Kr_Price, the unit price of a receipt
};

// Whether a receipt of this kind enters at its own price (else at the average).
bool entersAtOwnPrice(const QString& kind);

struct StockAverage
{
    Quantity stock;
    Currency average;
};
StockAverage averageCost(const std::vector<StockMove>& moves);
// The value of `qty` units at the average cost of `moves`.
Currency stockValue(const std::vector<StockMove>& moves, Quantity qty);

} // namespace tavrik::database
