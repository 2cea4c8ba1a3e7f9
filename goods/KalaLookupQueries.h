#pragma once

// The goods lookups every document window picks goods from: one row per active goods item in a
// warehouse, with its stock there, its prices and flags, and the code and name in the form the
// database's display settings ask for. Each lookup is described once, as columns with their SQL
// expressions over the goods and stock tables, so that the search window can page over it and
// the editors can read it as one statement. The business kind decides which goods-property
// columns it carries. Every value (warehouse, visible goods, a filter's numbers and codes) is a
// bound parameter; the SQL text is the program's own.

#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridQuery.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrik::goods {

enum class KalaLookup
{
    MsKalaExits,              // the sale counter, its goods-line dialog, the sales return
    MsKalaExistsForEdit,      // the invoice editor
    MsKalaExistsToGhabz,      //
    MsKalaExistsForEditGhabz, // the warehouse-document editor
    MsKalaExistsForFZ,        //
    MsKalaExistsForEditFZ,    //
    MsqTransKala,             // goods transfer: stock in a source and a destination warehouse
    MsTrans_MC,               //
    MSKalaProMavad            // materials and products
};
inline constexpr int kKalaLookupCount = 9;
QString KalaLookupName(KalaLookup which);

// How many goods properties (1..5 from the first) the lookups carry for a business kind:
// 0 for 0, 1, 8, 9, 10, 11; 2 for 3; 1 for 4 and 5; 5 for 2, 6, 7 and 12. None outside 0..12,
// a kind the setting cannot hold: such an installation gets no lookup at all.
std::optional<int> KalaPropertyCount(int businessKind);
// Whether the name column follows the name display setting (kinds with properties) or is the
// stored name (the rest).
bool KalaNameBySetting(int businessKind);

struct KalaLookupSettings
{
    int BusinessKind = 8;
    QString WhichKalaCode =
        QStringLiteral("AC"); // 'AC' code, 'UC' user, 'FC' technical, 'BC' barcode
    QString WhichKalaName = QStringLiteral("KN"); // 'KN' stored name, 'FN' full name
    db::Engine engine = db::Engine::SQLite;
};

// The display settings as the database holds them (WhichKalaCode(), WhichKalaName()), read
// once for the statements built from them; throws DbError.
KalaLookupSettings ReadKalaLookupSettings(db::Connection& c, int businessKind);

// The goods codes a user may see (column Vi_Kala of Users): none means every goods item, which
// is also the answer for an unknown user, a list of "ALL" or a database without the column.
// At most kMaxVisibleGoods codes are taken.
inline constexpr int kMaxVisibleGoods = 20000;
std::optional<QStringList> VisibleGoodsOf(db::Connection& c, const QString& userCode);

struct KalaLookupRequest
{
    // The warehouse whose goods are listed; empty: every warehouse (one row per goods item
    // and warehouse, ordered by warehouse and goods code).
    QString A_Code;
    // The source and destination warehouses of MsqTransKala.
    QString S_Code, D_Code;
    // The goods the user may see; none: every goods item.
    std::optional<QStringList> visibleGoods;
};

// A lookup ready to read: its table expression, fixed condition with its bound values, columns
// and order. The key is an integer per goods item (one row per goods item when a warehouse is
// given).
struct KalaLookupQuery
{
    KalaLookup which = KalaLookup::MsKalaExits;
    tavrik::ui::GridSource source; // from, where, key, params, columns (all visible)
    db::SqlFragment order;
    // The index of the column of that name, -1 when the lookup lacks it.
    int column(const QString& name) const { return source.columnIndex(name); }
    // The whole lookup as one statement, with a further program condition and its values.
    tavrik::ui::GridStatement
    statement(const db::SqlFragment& condition = {},
              std::vector<std::pair<QString, db::Value>> params = {}) const;
};

// None for a business kind outside 0..12.
std::optional<KalaLookupQuery> BuildKalaLookup(KalaLookup which, const KalaLookupSettings& settings,
                                               const KalaLookupRequest& request);

// The lookup column that shows the price named by the counter's price setting (List_PrRe,
// List_PrFo, P_Fo2..P_Fo5); L_P_Omdeh when the lookup lacks it.
QString KalaPriceColumn(const KalaLookupQuery& q, const QString& posPriceField);

// The side filter of the goods search: every part narrows; empty parts add nothing.
enum class KalaCompare
{
    None,
    Greater,
    Equal,
    Less
};
enum class KalaCompared
{
    Stock,         // I.Mojodi in the row's warehouse
    PurchasePrice, // K.K_PrKH
    SalePrice,     // K.K_PrFo
    SourceStock,   // S.Mojodi (transfers)
    AllStock       // K.All_Inventory
};
struct KalaSideFilter
{
    QString group;   // two-letter group code
    QString section; // section code (K_GI)
    QString maker;   // M_Code
    KalaCompare compare = KalaCompare::None;
    KalaCompared compared = KalaCompared::Stock;
    QString number; // typed: digits of any script, '.' or '/' as the decimal point
    std::optional<qint64> property[4];
};
struct KalaCondition
{
    db::SqlFragment sql; // empty: no condition
    std::vector<std::pair<QString, db::Value>> params;
    bool empty() const { return sql.text().isEmpty(); }
};
// False (and nothing built) when a comparison is asked with a number that is not one.
bool BuildKalaSideCondition(const KalaSideFilter& f, KalaCondition& out);

} // namespace tavrik::goods
