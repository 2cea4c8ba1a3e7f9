#pragma once

// How the counter's windows open the goods search: one replaceable function object, so the
// scan box works with whatever goods search window the program is built with.

#include "retail/AddGoods.h"
#include "retail/ScanBox.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavrik::retail::ui {

// The kinds of document the goods search serves.
enum FactorKind
{
    FK_Retail = 1,
};

struct GoodsSearchRequest
{
    QWidget* owner = nullptr;
    db::Connection* server = nullptr; // the company-year connection of the caller
    int Factor_Kind = FK_Retail;
    QString A_Code;
    SearchBox box = SearchBox::None; // the box the text goes into
    QString text;
    bool showStock = false; // Tv_FactorMojodi (cashier capability 5)
};

// The chosen goods' K_Code, nullopt when the search is cancelled.
using GoodsSearchFunction = std::function<std::optional<QString>(const GoodsSearchRequest&)>;

// The function in use. By default it opens the goods search window `TFSearchKala` modally over
// the warehouse's goods (the sale counter's lookup), with the text in the request's box, and
// answers the goods of its current row after OK.
GoodsSearchFunction& GoodsSearch();

// The goods-line dialog of an adding: the goods, the dialog's settings and the line to show;
// true on OK with `line` as typed.
struct GoodsLineRequest
{
    QWidget* owner = nullptr;
    db::Connection* server = nullptr;
    db::Connection* local = nullptr; // the scratch database while it holds the invoice
    qint64 TmpFactorId = 0;
    qint64 GroupID = 0;
    QString TarafeFactorCode;
    bool priceEnabled = false; // cashier capability 3
    bool descriptionVisible = false;
    QString DateOfFactor; // solar text, empty: the dialog's own
    // Whether the tracked rows already chosen for the line stand as they are; false makes
    // the dialog ask for them again.
    bool selectionsCorrect = true;
    // A sales return: the dialog serves the return document (no stock test, no discount box).
    bool saleReturn = false;
    QString S_AName; // the warehouse's name as its box shows it; empty: the code
};
using GoodsLineDialogFunction =
    std::function<bool(const GoodsLineRequest&, const GoodsRow&, DialogLine& line)>;
// The function in use; by default TFR_SelectKala.
GoodsLineDialogFunction& GoodsLineDialog();

} // namespace tavrik::retail::ui
