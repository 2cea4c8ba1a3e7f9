/*
 * Builds the SELECT statements that list where stock falls short, and runs them for callers that
 * want plain rows. One family compares the working copy of a sale invoice with the stock; the
 * other compares a stored warehouse document, and for a correction its working copy too, with the
 * stock left by a delete or correction. In both, a kind or function name is turned into a
 * GridSource whose inner query sums the requested quantities per warehouse, goods and tracking
 * key, sets the stock beside them and numbers the rows. The read functions then wrap that source
 * in a SELECT ordered by the row number. The order of the TLess_Type values ties the parts
 * together: names, sale kinds and document levels are all found by position.
 */
#include "documents/ShortageList.h"

#include "platform/db/Query.h"

#include <QRegularExpression>

#include <array>

namespace tavrik::documents {

using db::SqlFragment;
using ui::ColumnKind;
using ui::GridColumn;
using ui::GridSource;

namespace {

// The position of a name is the numeric value of its TLess_Type, since the two lookups below cast
// between index and enum. A new kind must be inserted at the same place here and in the enum.
// Within the _OnForosh, _OnDel and _OnCorrection groups the letters run K, M, C, E, S, and the
// document functions add a level number to the first kind of a group.
constexpr std::array<const char*, LessTypeCount> kNames = {
    "LK_OnForosh",      "LM_OnForosh",      "LC_OnForosh",      "LE_OnForosh",
    "LS_OnForosh",      "LK_OnDel",         "LM_OnDel",         "LC_OnDel",
    "LE_OnDel",         "LS_OnDel",         "LK_OnCorrection",  "LM_OnCorrection",
    "LC_OnCorrection",  "LE_OnCorrection",  "LS_OnCorrection",  "SK_ForoshOtO",
    "SK_KharidOtO",     "SK_BForoshOtO",    "SK_BKharidOtO",    "SK_ForoshOtA",
    "SK_KharidOtA",     "SK_BForoshOtA",    "SK_BKharidOtA",    "LK_MBank_O_CSC",
    "LK_MBank_O_PVajh", "SK_PishFactorOtA", "SK_PishFactorOtO", "K_FlowPrice",
    "K_Booth",
};

// Visibility comes before width in the argument list, so a call that sets a width must also pass
// the visibility. The serial list passes only false and leaves its hidden columns at width 100.
GridColumn col(const char* name, const QString& title, SqlFragment expr, ColumnKind kind,
               bool visible = true, int width = 100)
{
    GridColumn c = GridColumn::of(name, title, expr, kind);
    c.visible = visible;
    c.width = width;
    return c;
}

// Requests and stock are NUMERIC(18,3); SQLite keeps them as binary fractions, so a
// difference is rounded to the three places before it is compared, as the exact arithmetic of
// the issue would have it.

// Goods: the goods lines of the invoice (a goods item of KalaId of kind F or G, as the issue
// reads them), each in the warehouse it names or else the station's default warehouse (for the
// copy of an issued invoice, the station that issued it), summed per warehouse and goods. The
// stock is the warehouse's Inventory row, plus, for the copy of an issued invoice, what that
// invoice's sale took out of the warehouse, since its correction gives it back first.
GridSource goodsList()
{
    // Quantities are summed before they are compared, because two lines may each fit the stock and
    // still exceed it together. Lines of 3 and 4 against an Inventory of 5 give request 7 and Less
    // 2; if the copy's issued sale took out 1, Mojodi becomes 6 and Less 1.
    GridSource g;
    // A line whose K_Kind is NULL counts as 'F'. Goods missing from KalaId drop out through the
    // inner joins, while a warehouse missing from AnbarId stays, with no name and its control flag
    // read as 0. Ctrl is 1 when either the warehouse or the goods asks for stock control, so one
    // flag is enough to list a row. Without an H_Retail row for the copy's NuFactor, B has no rows
    // and Back counts as 0.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code) AS RowKey, Q.A_Code, Q.K_Code, "
        "Q.KName1, Q.A_Name, Q.request, Q.Mojodi, ROUND(Q.request - Q.Mojodi, 3) AS Less FROM "
        "(SELECT R.A_Code, R.K_Code, K.K_Name1 AS KName1, A.A_Name, R.request, COALESCE(I.Mojodi, "
        "0) + COALESCE(B.Back, 0) AS Mojodi, CASE WHEN COALESCE(A.CtrlMojodi, 0) = 1 OR "
        "COALESCE(K.CtrMojodi, 0) = 1 THEN 1 ELSE 0 END AS Ctrl FROM (SELECT L.A_Code, L.K_Code, "
        "SUM(L.K_Qty1) AS request FROM (SELECT COALESCE(NULLIF(TRIM(D.A_Code), ''), (SELECT "
        "TRIM(C.Defult_A_Code) FROM TmpHFactor H LEFT JOIN H_Retail HR ON HR.R_Nu = H.NuFactor "
        "JOIN Cash C ON C.Ch_Code = TRIM(COALESCE(HR.Cash_Code, H.Ch_Code)) WHERE H.Id = :T), '') "
        "AS A_Code, TRIM(D.K_Code) AS K_Code, D.K_Qty1 FROM TmpDFactor D JOIN KalaId K0 ON "
        "K0.K_Code = D.K_Code WHERE D.Id = :T AND TRIM(COALESCE(D.K_Kind, 'F')) IN ('F', 'G')) L "
        "GROUP BY L.A_Code, L.K_Code) R JOIN KalaId K ON K.K_Code = R.K_Code LEFT JOIN AnbarId A "
        "ON A.A_Code = R.A_Code LEFT JOIN Inventory I ON I.A_Code = R.A_Code AND I.K_Code = "
        "R.K_Code LEFT JOIN (SELECT X.A_Code, X.K_Code, SUM(X.Kr_Out - X.Kr_In) AS Back FROM "
        "Kardex X JOIN TmpHFactor H ON H.Id = :T AND X.Doc_Nu = H.NuFactor JOIN H_Retail HR ON "
        "HR.R_Nu = H.NuFactor WHERE X.Doc_Kind = 'RE' GROUP BY X.A_Code, X.K_Code) B ON B.A_Code "
        "= R.A_Code AND B.K_Code = R.K_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 AND "
        "ROUND(Q.request - Q.Mojodi, "
        "3) > 0) S";
    // The summed rows have no key column of their own, so the row number serves as one. It is
    // assigned after the shortage filter and follows warehouse and goods code, so ordering by it
    // also fixes the order of the list.
    g.key = "S.RowKey";
    g.columns = {
        col("Less", QStringLiteral("کسري"), "S.Less", ColumnKind::Quantity),
        col("request", QStringLiteral("درخواست"), "S.request", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي کالا"), "S.Mojodi", ColumnKind::Quantity),
        col("KName1", QStringLiteral("نام کالا"), "S.KName1", ColumnKind::Text, true, 250),
        col("K_Code", QStringLiteral("کد کالا"), "S.K_Code", ColumnKind::Text, true, 120),
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150),
    };
    return g;
}

// Models: the model rows chosen for the invoice's lines (Tmp_Model, the model's code in Val)
// against the model stock of the warehouse, plus, for the copy of an issued invoice, what its
// sale took out of it (its issue documents' M_Havaleh rows), as for the goods. The colour,
// expiry and serial lists count that back the same way.
GridSource modelList()
{
    // Unlike the goods list, this one takes the warehouse from the Tmp_Model row as it stands,
    // with no fallback to the station's default, and does not look at the kind of the invoice
    // line.
    GridSource g;
    // Stock and give-back are separate subqueries, each summed on its own. Joining Model_Inventory
    // and M_Havaleh side by side would multiply their rows and inflate Mojodi. The Model table is
    // joined with LEFT JOIN, so a code without a Model row is still listed, with an empty M_Name.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.M_Code) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.M_Code, "
        "M.M_Name, K.K_Name1 AS K_Name, A.A_Name, R.request, COALESCE((SELECT SUM(MI.Mojodi) FROM "
        "Model_Inventory MI WHERE MI.A_Code = R.A_Code AND MI.K_Code = R.K_Code AND MI.M_Code = "
        "R.M_Code), 0) + COALESCE((SELECT SUM(X.Qty) FROM M_Havaleh X JOIN H_Havaleh HV ON "
        "HV.Hv_Id "
        "= X.ID_Havaleh JOIN TmpHFactor H ON H.Id = :T AND HV.Doc_Nu = H.NuFactor JOIN H_Retail "
        "HR ON HR.R_Nu = H.NuFactor WHERE HV.Hv_Kind = 'RE' AND TRIM(X.A_Code) = R.A_Code AND "
        "TRIM(X.K_Code) = R.K_Code AND TRIM(X.M_Code) = R.M_Code), 0) AS Mojodi, CASE WHEN "
        "COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1 THEN 1 ELSE 0 END AS Ctrl "
        "FROM (SELECT TRIM(T.A_Code) AS A_Code, TRIM(T.K_Code) AS K_Code, TRIM(T.Val) AS M_Code, "
        "SUM(T.Qty) AS request FROM Tmp_Model T WHERE "
        "T.TmpHeader_id = :T GROUP BY TRIM(T.A_Code), TRIM(T.K_Code), TRIM(T.Val)) R JOIN KalaId K "
        "ON K.K_Code = R.K_Code LEFT JOIN AnbarId A ON A.A_Code = R.A_Code LEFT JOIN Model M ON "
        "M.M_Code = R.M_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 AND ROUND(Q.request - Q.Mojodi, "
        "3) > 0) S";
    g.key = "S.RowKey";
    g.columns = {
        col("Kasry", QStringLiteral("کسري"), "S.Kasry", ColumnKind::Quantity),
        col("request", QStringLiteral("درخواست"), "S.request", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        col("M_Name", QStringLiteral("نام طرح"), "S.M_Name", ColumnKind::Text, true, 150),
        col("K_Name", QStringLiteral("نام کالا"), "S.K_Name", ColumnKind::Text, true, 250),
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150),
    };
    return g;
}

// Colours: the colour rows of the invoice's model rows (Tmp_Color under a Tmp_Model row of the
// invoice; rows of a model not on a line yet hang on row 0 and ask nothing of the stock) against
// the colour stock of the warehouse, as the issue checks them.
GridSource colourList()
{
    // A colour row supplies the model, colour and quantity, and its Tmp_Model parent supplies the
    // warehouse and goods. The join also compares the header ids, so a colour row counts only
    // under a model row of the same working copy.
    GridSource g;
    // The grouping is by all four keys, so the same colour chosen on two lines is added up before
    // the comparison. With 2 and 3 requested and 4 in Color_Model_Inventory, Kasry is 1.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.M_Code, Q.C_Code) AS RowKey, "
        "Q.*, ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.M_Code, "
        "R.C_Code, C.C_Name, M.M_Name, K.K_Name1 AS K_Name, A.A_Name, R.request, "
        "COALESCE((SELECT SUM(CI.Mojodi) FROM Color_Model_Inventory CI WHERE CI.A_Code = R.A_Code "
        "AND CI.K_Code = R.K_Code AND CI.M_Code = R.M_Code AND CI.C_Code = R.C_Code), 0) + "
        "COALESCE((SELECT SUM(X.Qty) FROM C_Havaleh X JOIN H_Havaleh HV ON HV.Hv_Id = "
        "X.ID_Havaleh JOIN TmpHFactor H ON H.Id = :T AND HV.Doc_Nu = H.NuFactor JOIN H_Retail HR "
        "ON HR.R_Nu = H.NuFactor WHERE HV.Hv_Kind = 'RE' AND TRIM(X.A_Code) = R.A_Code AND "
        "TRIM(X.K_Code) = R.K_Code AND TRIM(X.M_Code) = R.M_Code AND TRIM(X.C_Code) = R.C_Code), "
        "0) AS Mojodi, CASE WHEN COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1 "
        "THEN 1 "
        "ELSE 0 END AS Ctrl FROM (SELECT TRIM(T.A_Code) AS A_Code, TRIM(T.K_Code) AS K_Code, "
        "TRIM(X.M_Code) AS M_Code, TRIM(X.C_Code) AS C_Code, SUM(X.Qty) AS request FROM Tmp_Color "
        "X JOIN Tmp_Model T ON T.AutoId = X.Model_RowId AND T.TmpHeader_id = X.TmpHeader_Id WHERE "
        "X.TmpHeader_Id = :T GROUP BY TRIM(T.A_Code), TRIM(T.K_Code), TRIM(X.M_Code), "
        "TRIM(X.C_Code)) R JOIN KalaId K ON K.K_Code = R.K_Code LEFT JOIN AnbarId A ON A.A_Code = "
        "R.A_Code LEFT JOIN Model M ON M.M_Code = R.M_Code LEFT JOIN Color C ON C.C_Code = "
        "R.C_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 AND ROUND(Q.request - Q.Mojodi, 3) > 0) S";
    g.key = "S.RowKey";
    g.columns = {
        col("Kasry", QStringLiteral("کسري"), "S.Kasry", ColumnKind::Quantity),
        col("request", QStringLiteral("درخواست"), "S.request", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        col("C_Name", QStringLiteral("رنگ کالا"), "S.C_Name", ColumnKind::Text, true, 120),
        col("M_Name", QStringLiteral("نام طرح"), "S.M_Name", ColumnKind::Text, true, 150),
        col("K_Name", QStringLiteral("نام کالا"), "S.K_Name", ColumnKind::Text, true, 250),
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150),
    };
    return g;
}

// Expiry rows: the expiry rows chosen for the lines (Tmp_Exp, the solar expiry date in Val)
// against the warehouse's rows of that date.
GridSource expiryList()
{
    // Rows are matched by the solar date text Exp_ShDate, not by the Gregorian Exp_Date, which is
    // looked up only for display.
    GridSource g;
    // MIN reduces the matching Exp_Inventory rows to a single Exp_Date, so the lookup cannot
    // return several values for one list row. When the warehouse has no row of that solar date,
    // Exp_Date is NULL and the stock part of Mojodi is 0, so the request is still listed.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.Exp_ShDate) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.Exp_ShDate, "
        "(SELECT MIN(E.Exp_Date) FROM Exp_Inventory E WHERE E.A_Code = R.A_Code AND E.K_Code = "
        "R.K_Code AND E.Exp_ShDate = R.Exp_ShDate) AS Exp_Date, K.K_Name1 AS K_Name, A.A_Name, "
        "R.request, COALESCE((SELECT SUM(E.Mojodi) FROM Exp_Inventory E WHERE E.A_Code = R.A_Code "
        "AND E.K_Code = R.K_Code AND E.Exp_ShDate = R.Exp_ShDate), 0) + COALESCE((SELECT "
        "SUM(X.Qty) FROM Exp_Havaleh X JOIN H_Havaleh HV ON HV.Hv_Id = X.ID_Havaleh JOIN "
        "TmpHFactor H ON H.Id = :T AND HV.Doc_Nu = H.NuFactor JOIN H_Retail HR ON HR.R_Nu = "
        "H.NuFactor WHERE HV.Hv_Kind = 'RE' AND TRIM(X.A_Code) = R.A_Code AND TRIM(X.K_Code) = "
        "R.K_Code AND TRIM(X.Exp_ShDate) = R.Exp_ShDate), 0) AS Mojodi, CASE WHEN "
        "COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1 THEN 1 ELSE 0 END AS Ctrl "
        "FROM (SELECT TRIM(T.A_Code) AS A_Code, TRIM(T.K_Code) AS K_Code, TRIM(T.Val) AS "
        "Exp_ShDate, SUM(T.Qty) AS request FROM Tmp_Exp T WHERE T.TmpHeader_id = :T GROUP BY "
        "TRIM(T.A_Code), TRIM(T.K_Code), TRIM(T.Val)) R JOIN KalaId K ON K.K_Code = R.K_Code LEFT "
        "JOIN AnbarId A ON A.A_Code = R.A_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 AND "
        "ROUND(Q.request - "
        "Q.Mojodi, 3) > 0) S";
    g.key = "S.RowKey";
    g.columns = {
        col("Kasry", QStringLiteral("کسري"), "S.Kasry", ColumnKind::Quantity),
        col("request", QStringLiteral("درخواست"), "S.request", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        col("Exp_Date", QStringLiteral("تاريخ انقضا - ميلادي"), "S.Exp_Date", ColumnKind::Date,
            true, 120),
        col("Exp_ShDate", QStringLiteral("تاريخ انقضا - شمسي"), "S.Exp_ShDate", ColumnKind::Text,
            true, 120),
        col("K_Name", QStringLiteral("نام کالا"), "S.K_Name", ColumnKind::Text, true, 250),
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150),
    };
    return g;
}

// Serials: each serial chosen for the lines (Tmp_Serial, the serial in Val) is one piece; it is
// short when the warehouse has no stock row of it or a row without stock.
GridSource serialList()
{
    // Requests are counted rows, not summed quantities. A serial chosen twice with one piece in
    // stock gives request 2, Mojodi 1 and Kasry 1, so a repeated choice shows up as a shortage.
    GridSource g;
    // The give-back counts S_Havaleh rows for the same reason, one row being one piece. COUNT
    // gives 0 when nothing matches, so unlike the SUM subqueries it needs no COALESCE. MAX picks
    // one BWar and one EWar when several stock rows carry the serial.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.SerialNu) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.SerialNu, "
        "K.K_Name1, A.A_Name, R.request, COALESCE((SELECT SUM(SI.Mojodi) FROM S_Inventory SI WHERE "
        "SI.A_Code = R.A_Code AND SI.K_Code = R.K_Code AND SI.SerialNu = R.SerialNu), 0) + (SELECT "
        "COUNT(*) FROM S_Havaleh X JOIN H_Havaleh HV ON HV.Hv_Id = X.ID_Havaleh JOIN TmpHFactor H "
        "ON H.Id = :T AND HV.Doc_Nu = H.NuFactor JOIN H_Retail HR ON HR.R_Nu = H.NuFactor WHERE "
        "HV.Hv_Kind = 'RE' AND TRIM(X.A_Code) = R.A_Code AND TRIM(X.K_Code) = R.K_Code AND "
        "TRIM(X.SerialNu) = R.SerialNu) AS Mojodi, (SELECT MAX(SI.BWar) FROM S_Inventory SI WHERE "
        "SI.A_Code = R.A_Code AND SI.K_Code "
        "= R.K_Code AND SI.SerialNu = R.SerialNu) AS BWar, (SELECT MAX(SI.EWar) FROM S_Inventory "
        "SI WHERE SI.A_Code = R.A_Code AND SI.K_Code = R.K_Code AND SI.SerialNu = R.SerialNu) AS "
        "EWar, CASE WHEN COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1 THEN 1 ELSE "
        "0 END AS Ctrl FROM (SELECT TRIM(T.A_Code) AS A_Code, TRIM(T.K_Code) AS K_Code, "
        "TRIM(T.Val) AS SerialNu, COUNT(*) AS request FROM Tmp_Serial T WHERE T.TmpHeader_id = :T "
        "GROUP BY TRIM(T.A_Code), TRIM(T.K_Code), TRIM(T.Val)) R JOIN KalaId K ON K.K_Code = "
        "R.K_Code LEFT JOIN AnbarId A ON A.A_Code = R.A_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 "
        "AND "
        "ROUND(Q.request - Q.Mojodi, 3) > 0) S";
    g.key = "S.RowKey";
    g.columns = {
        col("Kasry", QStringLiteral("کسري"), "S.Kasry", ColumnKind::Quantity),
        col("request", QStringLiteral("درخواستي"), "S.request", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        col("EWar", QStringLiteral("EWar"), "S.EWar", ColumnKind::Text, false),
        col("BWar", QStringLiteral("BWar"), "S.BWar", ColumnKind::Text, false),
        col("SerialNu", QStringLiteral("شماره سريال"), "S.SerialNu", ColumnKind::Text, true, 150),
        col("K_Name1", QStringLiteral("نام کالا"), "S.K_Name1", ColumnKind::Text, true, 250),
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150),
    };
    return g;
}

} // namespace

// Finds the kind by exact, case-sensitive comparison with kNames. An unknown name gives nullopt,
// so callers need not reserve a kind for "not found".
std::optional<TLess_Type> LessTypeFromName(const QString& name)
{
    for (int i = 0; i < LessTypeCount; ++i)
        if (name == QLatin1String(kNames[size_t(i)]))
            return TLess_Type(i);
    return std::nullopt;
}

// The reverse of LessTypeFromName: the enum value is used directly as the index. A value at or
// beyond LessTypeCount gives a null string and does not touch the table.
QString LessTypeName(TLess_Type kind)
{
    return int(kind) < LessTypeCount ? QString::fromLatin1(kNames[kind]) : QString();
}

// Works by position: the five _OnForosh kinds must stay first in the enum, with LS_OnForosh the
// last of them. These are the same five for which ShortageListSource builds a list.
bool IsSaleShortageKind(TLess_Type kind)
{
    return kind <= LS_OnForosh;
}

// Only the sale lists, K_FlowPrice and K_Booth have a caption here. Other kinds, those of deletes
// and corrections among them, get an empty string, so a caller showing them needs its own text.
QString ShortageCaption(TLess_Type kind)
{
    switch (kind) {
    case LK_OnForosh:
        return QStringLiteral("مشاهده ليست کالاهايي که کسري موجودي دارند");
    case LM_OnForosh:
        return QStringLiteral("مشاهده ليست طرح کالاهايي که کسري موجودي دارند");
    case LC_OnForosh:
        return QStringLiteral("مشاهده ليست رنگ کالاهايي که کسري موجودي دارند");
    case LE_OnForosh:
        return QStringLiteral("مشاهده ليست تاريخ انقضاي کالاهايي که کسري موجودي دارند");
    case LS_OnForosh:
        return QStringLiteral("مشاهده ليست شماره سريال کالاهايي که کسري موجودي دارند");
    case K_FlowPrice:
        return QStringLiteral("روند قيمت خريد كالا");
    case K_Booth:
        return QStringLiteral("لیست کالاهایی که تامین کننده خارجی دارند ولی قرارداد ندارند.");
    default:
        return {};
    }
}

// Chooses the statement and binds the working copy to it; nothing is read from the database here.
// Kinds outside the five sale lists give nullopt, even K_FlowPrice and K_Booth, which do have a
// caption.
std::optional<GridSource> ShortageListSource(TLess_Type kind, qint64 tempId)
{
    GridSource g;
    switch (kind) {
    case LK_OnForosh:
        g = goodsList();
        break;
    case LM_OnForosh:
        g = modelList();
        break;
    case LC_OnForosh:
        g = colourList();
        break;
    case LE_OnForosh:
        g = expiryList();
        break;
    case LS_OnForosh:
        g = serialList();
        break;
    default:
        return std::nullopt;
    }
    // Each statement uses :T more than once, for the requested rows and again to find the issued
    // invoice behind the copy. The single named value serves all those places.
    g.params = {{QStringLiteral("T"), db::Value(qlonglong(tempId))}};
    // Sorting is switched off on all columns, which leaves the order of warehouse and goods
    // carried by RowKey.
    for (GridColumn& c : g.columns)
        c.sortable = false;
    return g;
}

// Runs the same statement a grid would get from ShortageListSource. A kind without a list answers
// with no rows, just as an invoice without shortages does, so a caller that must tell them apart
// has to check the kind first.
QList<db::Row> ReadShortageList(db::Connection& c, TLess_Type kind, qint64 tempId)
{
    const std::optional<GridSource> g = ShortageListSource(kind, tempId);
    if (!g)
        return {};
    QStringList columns;
    // Each expression is given its column name as alias, so the fetched rows carry the names used
    // in the column table, such as Kasry, rather than S.Kasry.
    for (const GridColumn& col : g->columns)
        columns << col.expr.text() + QStringLiteral(" AS ") + col.name;
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + g->from.text();
    // The sale lists filter inside their own subquery and set no condition here, so an empty WHERE
    // must be left out for the statement to stay valid SQL.
    if (!g->where.text().isEmpty())
        sql += QStringLiteral(" WHERE ") + g->where.text();
    sql += QStringLiteral(" ORDER BY ") + g->key.text();
    db::Query q(c, sql);
    for (const auto& [name, value] : g->params)
        q.bind(name, value);
    q.setReadOnly(true);
    q.exec();
    return q.fetchAll();
}

// ---- shortages of a delete or a correction of a warehouse document ----------------------

namespace {

// A level of tracking: its key columns besides A_Code and K_Code, in the three forms the
// statement needs them (", X.k" lists for each alias, and the trimmed group keys).
struct Level
{
    // The letter is what levelOf searches for, and it also selects the page's columns in
    // identifyingColumns.
    char letter; // K M C E S
    // The aliases are those documentShortage gives its nested queries: N for the copy's rows, O
    // for the stored ones, U for the rows being summed, Q for the rows with their stock. Each list
    // starts with its own comma, as in ", Q.M_Code", so the goods level can leave it empty and the
    // statement around it still parses.
    SqlFragment uKeysTrimmed, uKeysGroup, nKeys, oKeys, rKeys, qKeys;
    // Both find the document through H_Ghabz by its number, :N. One of the two is used for a given
    // document: the receipt rows for stock that came in, the issue rows for stock that went out.
    SqlFragment storedReceipt, storedIssue; // the stored rows: A_Code, K_Code, keys, Q
    // Must yield the same key names as the stored rows, because both are read by the same key
    // lists; that is why Val is renamed to M_Code, Exp_ShDate or SerialNu.
    SqlFragment tmpRows;                    // the working copy's rows, the same columns
    // A subquery that refers to R, so it can stand only in a SELECT that reads from the summed
    // rows under that alias. Its COALESCE turns missing stock into 0; a NULL would make the
    // shortage NULL and hide the row.
    SqlFragment stock;                      // what the level's stock holds of a row R
    // Also starts with a comma when filled. The goods level leaves it empty, since the goods name
    // is added for every level in documentShortage.
    SqlFragment names;                      // the names of a row R besides the warehouse's
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A letter that is not in the table gets the goods level.
const Level& levelOf(char letter)
{
    // The serial level has no quantity column to read and supplies 1 AS Q for each row, so the
    // common SUM counts pieces. The colour level reads warehouse and goods straight from
    // Tmp_Color, where the sale list takes them from the Tmp_Model parent.
    static const Level levels[] = {
        {'K', "", "", "", "", "", "",
         "SELECT D.A_Code, D.K_Code, D.K_Qty1 AS Q FROM D_Resid D JOIN H_Ghabz H ON H.Id_Ghabz = "
         "D.Id_Resid WHERE H.NuGhabz = :N",
         "SELECT D.A_Code, D.K_Code, D.K_Qty1 AS Q FROM D_Havaleh D JOIN H_Ghabz H ON H.Id_Ghabz "
         "= D.Id_Havaleh WHERE H.NuGhabz = :N",
         "SELECT D.A_Code, D.K_Code, D.K_Qty1 AS Q FROM TmpDFactor D WHERE D.Id = :T",
         "COALESCE((SELECT SUM(S.Mojodi) FROM Inventory S WHERE S.A_Code = R.A_Code AND S.K_Code "
         "= R.K_Code), 0)",
         ""},
        {'M', ", TRIM(U.M_Code) AS M_Code", ", TRIM(U.M_Code)", ", N.M_Code", ", O.M_Code",
         ", R.M_Code", ", Q.M_Code",
         "SELECT T.A_Code, T.K_Code, T.M_Code, T.Qty AS Q FROM M_Resid T JOIN H_Ghabz H ON "
         "H.Id_Ghabz = T.ID_Resid WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.M_Code, T.Qty AS Q FROM M_Havaleh T JOIN H_Ghabz H ON "
         "H.Id_Ghabz = T.ID_Havaleh WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.Val AS M_Code, T.Qty AS Q FROM Tmp_Model T WHERE "
         "T.TmpHeader_id = :T",
         "COALESCE((SELECT SUM(S.Mojodi) FROM Model_Inventory S WHERE S.A_Code = R.A_Code AND "
         "S.K_Code = R.K_Code AND S.M_Code = R.M_Code), 0)",
         ", (SELECT M.M_Name FROM Model M WHERE M.M_Code = R.M_Code) AS M_Name"},
        {'C', ", TRIM(U.M_Code) AS M_Code, TRIM(U.C_Code) AS C_Code",
         ", TRIM(U.M_Code), TRIM(U.C_Code)", ", N.M_Code, N.C_Code", ", O.M_Code, O.C_Code",
         ", R.M_Code, R.C_Code", ", Q.M_Code, Q.C_Code",
         "SELECT T.A_Code, T.K_Code, T.M_Code, T.C_Code, T.Qty AS Q FROM C_Resid T JOIN H_Ghabz "
         "H ON H.Id_Ghabz = T.ID_Resid WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.M_Code, T.C_Code, T.Qty AS Q FROM C_Havaleh T JOIN "
         "H_Ghabz H ON H.Id_Ghabz = T.ID_Havaleh WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.M_Code, T.C_Code, T.Qty AS Q FROM Tmp_Color T WHERE "
         "T.TmpHeader_Id = :T",
         "COALESCE((SELECT SUM(S.Mojodi) FROM Color_Model_Inventory S WHERE S.A_Code = R.A_Code "
         "AND S.K_Code = R.K_Code AND S.M_Code = R.M_Code AND S.C_Code = R.C_Code), 0)",
         ", (SELECT M.M_Name FROM Model M WHERE M.M_Code = R.M_Code) AS M_Name, (SELECT C.C_Name "
         "FROM Color C WHERE C.C_Code = R.C_Code) AS C_Name"},
        {'E', ", TRIM(U.Exp_ShDate) AS Exp_ShDate", ", TRIM(U.Exp_ShDate)", ", N.Exp_ShDate",
         ", O.Exp_ShDate", ", R.Exp_ShDate", ", Q.Exp_ShDate",
         "SELECT T.A_Code, T.K_Code, T.Exp_ShDate, T.Qty AS Q FROM Exp_Resid T JOIN H_Ghabz H "
         "ON H.Id_Ghabz = T.ID_Resid WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.Exp_ShDate, T.Qty AS Q FROM Exp_Havaleh T JOIN H_Ghabz "
         "H ON H.Id_Ghabz = T.ID_Havaleh WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.Val AS Exp_ShDate, T.Qty AS Q FROM Tmp_Exp T WHERE "
         "T.TmpHeader_id = :T",
         "COALESCE((SELECT SUM(S.Mojodi) FROM Exp_Inventory S WHERE S.A_Code = R.A_Code AND "
         "S.K_Code = R.K_Code AND S.Exp_ShDate = R.Exp_ShDate), 0)",
         ", (SELECT MIN(E.Exp_Date) FROM Exp_Inventory E WHERE E.A_Code = R.A_Code AND E.K_Code "
         "= R.K_Code AND E.Exp_ShDate = R.Exp_ShDate) AS Exp_Date"},
        {'S', ", TRIM(U.SerialNu) AS SerialNu", ", TRIM(U.SerialNu)", ", N.SerialNu",
         ", O.SerialNu", ", R.SerialNu", ", Q.SerialNu",
         "SELECT T.A_Code, T.K_Code, T.SerialNu, 1 AS Q FROM S_Resid T JOIN H_Ghabz H ON "
         "H.Id_Ghabz = T.ID_Resid WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.SerialNu, 1 AS Q FROM S_Havaleh T JOIN H_Ghabz H ON "
         "H.Id_Ghabz = T.ID_Havaleh WHERE H.NuGhabz = :N",
         "SELECT T.A_Code, T.K_Code, T.Val AS SerialNu, 1 AS Q FROM Tmp_Serial T WHERE "
         "T.TmpHeader_id = :T",
         "COALESCE((SELECT SUM(S.Mojodi) FROM S_Inventory S WHERE S.A_Code = R.A_Code AND "
         "S.K_Code = R.K_Code AND S.SerialNu = R.SerialNu), 0)",
         ", (SELECT MAX(S.BWar) FROM S_Inventory S WHERE S.A_Code = R.A_Code AND S.K_Code = "
         "R.K_Code AND S.SerialNu = R.SerialNu) AS BWar, (SELECT MAX(S.EWar) FROM S_Inventory S "
         "WHERE S.A_Code = R.A_Code AND S.K_Code = R.K_Code AND S.SerialNu = R.SerialNu) AS "
         "EWar"},
    };
    for (const Level& l : levels)
        if (l.letter == letter)
            return l;
    return levels[0];
}

// For columns whose expression is simply S. followed by their name. The name must therefore match
// a column of the outer subquery exactly, since it becomes part of the SQL as well as the alias.
GridColumn textCol(const char* name, const QString& title, int width = 150)
{
    return col(name, title, SqlFragment::identifier(QStringLiteral("S.") + QLatin1String(name)),
               ColumnKind::Text, true, width);
}

// The identifying columns of the level's page, after the quantities and before A_Name.
std::vector<GridColumn> identifyingColumns(char letter, bool correction)
{
    // The goods name is K_Name on each page except the goods page of a delete, which calls it
    // KName1. The inner query of documentShortage selects K_Name1 under both aliases, so either
    // page finds its column. BWar and EWar are read with the serial rows but start hidden.
    switch (letter) {
    case 'K':
        return {correction ? textCol("K_Name", QStringLiteral("نام کالا"), 250)
                           : textCol("KName1", QStringLiteral("نام کالا"), 250),
                textCol("K_Code", QStringLiteral("کد کالا"), 120)};
    case 'M':
        return {textCol("M_Name", QStringLiteral("نام طرح")),
                textCol("K_Name", QStringLiteral("نام کالا"), 250)};
    case 'C':
        return {textCol("C_Name", QStringLiteral("رنگ کالا"), 120),
                textCol("M_Name", QStringLiteral("نام طرح")),
                textCol("K_Name", QStringLiteral("نام کالا"), 250)};
    case 'E':
        return {textCol("Exp_ShDate", QStringLiteral("تاريخ انقضا - شمسي"), 120),
                col("Exp_Date", QStringLiteral("تاريخ انقضا - ميلادي"), "S.Exp_Date",
                    ColumnKind::Date, true, 120),
                textCol("K_Name", QStringLiteral("نام کالا"), 250)};
    default:
        return {textCol("SerialNu", QStringLiteral("شماره سريال")),
                textCol("K_Name", QStringLiteral("نام کالا"), 250),
                col("BWar", QStringLiteral("BWar"), "S.BWar", ColumnKind::Text, false),
                col("EWar", QStringLiteral("EWar"), "S.EWar", ColumnKind::Text, false)};
    }
}

// One routine for every level and document: the rows of the stored document (and of the
// working copy for a correction) summed per warehouse, goods and level key, against the
// level's stock, under the stock-control rule of the sale lists.
GridSource documentShortage(const Level& l, bool receipt, bool correction)
{
    // The choice made here must agree with the sign of the quantities below: the stored rows are
    // what undoing the document takes out of stock for a receipt, or puts back for an issue.
    const SqlFragment stored = receipt ? l.storedReceipt : l.storedIssue;
    SqlFragment rows;
    SqlFragment quantities;
    if (correction) {
        // Copy and stored rows are stacked with 0 in the other's quantity, so a key found on one
        // side only still gets both sums. UNION ALL matters, since UNION would merge identical
        // lines. For a receipt of 10 corrected to 4 with 3 in stock, Koll_Mojodi is 3 - 10 = -7
        // and Kasry is 10 - 4 - 3 = 3. For an issue of 5 corrected to 9 with 2 in stock, they are
        // 7 and 9 - 5 - 2 = 2.
        rows = SqlFragment("SELECT TRIM(U.A_Code) AS A_Code, TRIM(U.K_Code) AS K_Code") +
               l.uKeysTrimmed +
               ", SUM(U.NewQ) AS New_Factor, SUM(U.OldQ) AS Del_Factor FROM (SELECT N.A_Code, "
               "N.K_Code" +
               l.nKeys + ", N.Q AS NewQ, 0 AS OldQ FROM (" + l.tmpRows +
               ") N UNION ALL SELECT O.A_Code, O.K_Code" + l.oKeys +
               ", 0 AS NewQ, O.Q AS OldQ FROM (" + stored +
               ") O) U GROUP BY TRIM(U.A_Code), TRIM(U.K_Code)" + l.uKeysGroup;
        // A receipt's stock loses what the stored document brought in and gains the copy's;
        // an issue's the other way round.
        quantities = receipt ? SqlFragment("Q.Mojodi - Q.Del_Factor AS Koll_Mojodi, ROUND(Q.Del_"
                                           "Factor - Q.New_Factor - Q.Mojodi, 3) AS Kasry")
                             : SqlFragment("Q.Mojodi + Q.Del_Factor AS Koll_Mojodi, ROUND(Q.New_"
                                           "Factor - Q.Del_Factor - Q.Mojodi, 3) AS Kasry");
    } else {
        // A delete has no working copy, so only the stored rows are summed and :T does not occur
        // in the statement.
        rows = SqlFragment("SELECT TRIM(U.A_Code) AS A_Code, TRIM(U.K_Code) AS K_Code") +
               l.uKeysTrimmed + ", SUM(U.Q) AS requestToDel FROM (" + stored +
               ") U GROUP BY TRIM(U.A_Code), TRIM(U.K_Code)" + l.uKeysGroup;
        // Deleting a receipt takes its whole quantity out again: with 10 received and 7 still in
        // stock, Less is 3. The only delete name DocumentShortageFunctionOf accepts is a
        // receipt's, so this one formula is enough.
        quantities = "ROUND(Q.requestToDel - Q.Mojodi, 3) AS Less";
    }
    // Adds stock, names and the control flag to the summed rows. R.* carries the level keys and
    // sums outward, so the level's columns need not be listed again. As in the sale lists, goods
    // without a KalaId row drop out and an unknown warehouse stays.
    const SqlFragment inner =
        SqlFragment("SELECT R.*, K.K_Name1 AS K_Name, K.K_Name1 AS KName1, A.A_Name, ") + l.stock +
        " AS Mojodi" + l.names +
        ", CASE WHEN COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1 THEN 1 ELSE 0 "
        "END AS Ctrl FROM (" +
        rows +
        ") R JOIN KalaId K ON K.K_Code = R.K_Code LEFT JOIN AnbarId A ON A.A_Code = "
        "R.A_Code";
    GridSource g;
    // The shortage is worked out one level further out than Mojodi, because a SELECT cannot use an
    // alias it defines itself. The numbering includes the level keys, so rows of the same goods
    // come in a fixed order.
    g.from = SqlFragment("(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code") + l.qKeys +
             ") AS RowKey, Q.*, " + quantities + " FROM (" + inner + ") Q) S";
    // Here the filter stands outside the numbered subquery, unlike in the sale lists. RowKey may
    // therefore have gaps, but it stays unique and in order. Whoever runs the source must apply
    // this condition, or rows without a shortage appear as well.
    g.where = correction ? SqlFragment("S.Ctrl = 1 AND S.Kasry > 0")
                         : SqlFragment("S.Ctrl = 1 AND S.Less > 0");
    g.key = "S.RowKey";
    // The two pages read different sums: New_Factor, Del_Factor and Koll_Mojodi exist only in a
    // correction's subquery, requestToDel and Less only in a delete's. Mixing them would name
    // columns the statement does not have.
    if (correction)
        g.columns = {
            col("Kasry", QStringLiteral("کسري"), "S.Kasry", ColumnKind::Quantity),
            col("New_Factor", QStringLiteral("فاکتور جديد"), "S.New_Factor", ColumnKind::Quantity),
            col("Koll_Mojodi", QStringLiteral("مقدار کل"), "S.Koll_Mojodi", ColumnKind::Quantity),
            col("Del_Factor", QStringLiteral("فاکتور قبلي"), "S.Del_Factor", ColumnKind::Quantity),
            col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        };
    else
        g.columns = {
            col("Less", QStringLiteral("کسري در صورت حذف"), "S.Less", ColumnKind::Quantity),
            col("requestToDel", QStringLiteral("مقدار حذف"), "S.requestToDel",
                ColumnKind::Quantity),
            col("Mojodi", QStringLiteral("موجودي"), "S.Mojodi", ColumnKind::Quantity),
        };
    // The loop keeps the returned vector alive until it ends, so its columns can be moved out
    // instead of copied.
    for (GridColumn& c : identifyingColumns(l.letter, correction))
        g.columns.push_back(std::move(c));
    g.columns.push_back(
        col("A_Name", QStringLiteral("نام انبار"), "S.A_Name", ColumnKind::Text, true, 150));
    for (GridColumn& c : g.columns)
        c.sortable = false;
    return g;
}

} // namespace

// Splits a name such as LessC_OC_H into level, document and operation. That one gives level 2, a
// correction and not a receipt, so the kind is LK_OnCorrection + 2, which is LC_OnCorrection.
// Surrounding blanks and letter case do not matter; a name that does not fit the pattern as a
// whole gives nullopt.
std::optional<DocumentShortageFunction> DocumentShortageFunctionOf(const QString& function)
{
    // Static, so the pattern is compiled once and reused by later calls.
    static const QRegularExpression re(QStringLiteral("^Less([KMCES])_(OD_ResidAnbar|OC_R|OC_H)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(function.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The letters stand in the same order as the kinds of each group, which makes the position
    // usable as an offset. Upper-casing is needed because the pattern also accepts small letters.
    const int level = QStringLiteral("KMCES").indexOf(m.captured(1).toUpper());
    const QString doc = m.captured(2).toUpper();
    DocumentShortageFunction f;
    // The three endings leave three cases: OD_ResidAnbar deletes a receipt, OC_R corrects a
    // receipt and OC_H corrects an issue. Each flag is thus settled by one comparison.
    f.correction = doc != u"OD_RESIDANBAR";
    f.receipt = doc != u"OC_H";
    f.kind = TLess_Type((f.correction ? LK_OnCorrection : LK_OnDel) + level);
    return f;
}

// Turns the function name into a bound statement without running it. For a delete, tempId is not
// used; a correction needs both the stored document's number and the working copy's id.
std::optional<GridSource> DocumentShortageSource(const QString& function, qint64 tempId, int docNu)
{
    const std::optional<DocumentShortageFunction> f = DocumentShortageFunctionOf(function);
    if (!f)
        return std::nullopt;
    // Reverses the offset added in DocumentShortageFunctionOf: subtracting the first kind of the
    // same group gives 0 to 4, which picks the level letter. LE_OnDel, for example, gives 3 and
    // 'E'.
    const char letter = "KMCES"[f->kind - (f->correction ? LK_OnCorrection : LK_OnDel)];
    GridSource g = documentShortage(levelOf(letter), f->receipt, f->correction);
    g.params = {{QStringLiteral("N"), db::Value(docNu)}};
    // Only a correction's statement contains :T, so the value is added only when there is a
    // placeholder for it.
    if (f->correction)
        g.params.push_back({QStringLiteral("T"), db::Value(qlonglong(tempId))});
    return g;
}

namespace {

// Assembles and runs a statement in the same way as ReadShortageList, so a change to one normally
// belongs in the other. Here the WHERE part is filled, since documentShortage leaves its shortage
// test to the outer statement.
QList<db::Row> readSource(db::Connection& c, const GridSource& g)
{
    QStringList columns;
    for (const GridColumn& col : g.columns)
        columns << col.expr.text() + QStringLiteral(" AS ") + col.name;
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + g.from.text();
    if (!g.where.text().isEmpty())
        sql += QStringLiteral(" WHERE ") + g.where.text();
    sql += QStringLiteral(" ORDER BY ") + g.key.text();
    db::Query q(c, sql);
    for (const auto& [name, value] : g.params)
        q.bind(name, value);
    q.setReadOnly(true);
    q.exec();
    return q.fetchAll();
}

} // namespace

// An unrecognised function name gives an empty list, the same answer as a document without
// shortages. A caller that must tell the two apart can ask DocumentShortageFunctionOf first.
QList<db::Row> ReadDocumentShortage(db::Connection& c, const QString& function, qint64 tempId,
                                    int docNu)
{
    const std::optional<GridSource> g = DocumentShortageSource(function, tempId, docNu);
    return g ? readSource(c, *g) : QList<db::Row>();
}

} // namespace tavrik::documents
