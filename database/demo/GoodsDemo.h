#pragma once

// The demo shop's goods and the generator of many goods for trying the counter at the size of
// a real shop (and for the benchmarks).

#include "platform/db/Connection.h"

#include <QString>
#include <functional>

namespace tavrik::database {

// The EAN-13 check digit of twelve digits; -1 when the text is not twelve digits.
int Ean13CheckDigit(const QString& twelveDigits);
// Twelve digits followed by their check digit.
QString Ean13(const QString& twelveDigits);

// The demo's maker: eight digits, the first eight of its goods' barcodes, so that the goods
// window generates the next barcode of a demo goods item.
inline const QString DemoMakerCode = QStringLiteral("62600000");

// The demo shop in the central warehouse 001 (made when missing): units, two groups, a maker,
// 30 goods with stock, a service, this month's discount rule and a customer.
void AddDemoShop(db::Connection& year);

struct GeneratedGoods
{
    int added = 0;
    int first = 0; // the number of the first generated goods item
};

// Adds `count` goods to the warehouse (created when missing): codes G0000001…, user codes
// U…, technical codes F…, barcodes 200… (the in-store range of EAN-13), prices, a tax rate on
// every other one, stock with an opening-stock movement. Numbers continue after the goods
// generated before. One transaction per thousand goods.
GeneratedGoods AddGeneratedGoods(db::Connection& year, int count, const QString& A_Code,
                                 const std::function<void(int)>& progress = {});

} // namespace tavrik::database
