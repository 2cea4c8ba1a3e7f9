#pragma once

// The production of the missing quantity of a goods item at the counter, from its formula:
// the materials issued from their warehouses and the product received into the sale's
// warehouse as two temporary documents, registered by Sabte_TabdilKala as one production
// (numbered from 1001 in a company year), the temporary documents removed in every case.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::retail {

struct ProductionRequest
{
    QString K_Code;     // the goods to produce
    QString S_ACode;    // the sale's warehouse
    Quantity requested; // in main units
    Quantity stock;     // S_KMojodi
};

// The quantity of a material for `shortfall` units of product: rate x shortfall / yield, kept
// to three decimals (half to even) for a weighed material, else whole (half to even); never 0.
Quantity MaterialNeed(Quantity sectorRate, Quantity shortfall, Quantity masterRate, bool weighed);

// The message of an answer of Sabte_TabdilKala (success for any other value).
QString ProductionAnswerText(int rv, int number, int sanad);

// Whether a production formula ("TO" rows of KalaSector) makes the goods.
bool HasProductionFormula(db::Connection& year, const QString& K_Code);

// The product line's unit price: the materials' total over the quantity made, to the
// ten-thousandth rounded upward (0 for nothing made).
Currency ProductUnitPrice(Currency materials, Quantity made);

// Produces requested - stock in one transaction; answers the goods' stock in the warehouse
// afterwards. Every outcome is shown as its message; a server error propagates.
Quantity ProduceShortKala(db::Connection& year, const ProductionRequest& r);

} // namespace tavrik::retail
