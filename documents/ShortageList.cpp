#include "documents/ShortageList.h"

#include "platform/db/Query.h"

#include <array>

namespace tavrik::documents {

using db::SqlFragment;
using ui::ColumnKind;
using ui::GridColumn;
using ui::GridSource;

namespace {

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
    GridSource g;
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
        "HR.R_Nu = H.NuFactor WHERE X.Kr_Kind = 'RE' GROUP BY X.A_Code, X.K_Code) B ON B.A_Code "
        "= R.A_Code AND B.K_Code = R.K_Code) Q WHERE Q.Ctrl = 1 AND Q.request > 0 AND "
        "ROUND(Q.request - Q.Mojodi, "
        "3) > 0) S";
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
// against the model stock of the warehouse.
GridSource modelList()
{
    GridSource g;
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.M_Code) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.M_Code, "
        "M.M_Name, K.K_Name1 AS K_Name, A.A_Name, R.request, COALESCE((SELECT SUM(MI.Mojodi) FROM "
        "Model_Inventory MI WHERE MI.A_Code = R.A_Code AND MI.K_Code = R.K_Code AND MI.M_Code = "
        "R.M_Code), 0) AS Mojodi, CASE WHEN COALESCE(A.CtrlMojodi, 0) = 1 OR COALESCE(K.CtrMojodi, "
        "0) = 1 THEN 1 ELSE 0 END AS Ctrl FROM (SELECT TRIM(T.A_Code) AS A_Code, TRIM(T.K_Code) AS "
        "K_Code, TRIM(T.Val) AS M_Code, SUM(T.Qty) AS request FROM Tmp_Model T WHERE "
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

// Colours: the working rows keep no colour of a line yet, so the list has its columns and no
// rows.
GridSource colourList()
{
    GridSource g;
    g.from = "(SELECT 1 AS RowKey, CAST(NULL AS NUMERIC(18,3)) AS Kasry, CAST(NULL AS "
             "NUMERIC(18,3)) AS request, CAST(NULL AS NUMERIC(18,3)) AS Mojodi, CAST(NULL AS "
             "VARCHAR(100)) AS C_Name, CAST(NULL AS VARCHAR(100)) AS M_Name, CAST(NULL AS "
             "VARCHAR(250)) AS K_Name, CAST(NULL AS VARCHAR(100)) AS A_Name) S";
    g.where = "1 = 0";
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
    GridSource g;
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.Exp_ShDate) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.Exp_ShDate, "
        "(SELECT MIN(E.Exp_Date) FROM Exp_Inventory E WHERE E.A_Code = R.A_Code AND E.K_Code = "
        "R.K_Code AND E.Exp_ShDate = R.Exp_ShDate) AS Exp_Date, K.K_Name1 AS K_Name, A.A_Name, "
        "R.request, COALESCE((SELECT SUM(E.Mojodi) FROM Exp_Inventory E WHERE E.A_Code = R.A_Code "
        "AND E.K_Code = R.K_Code AND E.Exp_ShDate = R.Exp_ShDate), 0) AS Mojodi, CASE WHEN "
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
    GridSource g;
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY Q.A_Code, Q.K_Code, Q.SerialNu) AS RowKey, Q.*, "
        "ROUND(Q.request - Q.Mojodi, 3) AS Kasry FROM (SELECT R.A_Code, R.K_Code, R.SerialNu, "
        "K.K_Name1, A.A_Name, R.request, COALESCE((SELECT SUM(SI.Mojodi) FROM S_Inventory SI WHERE "
        "SI.A_Code = R.A_Code AND SI.K_Code = R.K_Code AND SI.SerialNu = R.SerialNu), 0) AS "
        "Mojodi, (SELECT MAX(SI.BWar) FROM S_Inventory SI WHERE SI.A_Code = R.A_Code AND SI.K_Code "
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

std::optional<TLess_Type> LessTypeFromName(const QString& name)
{
    for (int i = 0; i < LessTypeCount; ++i)
        if (name == QLatin1String(kNames[size_t(i)]))
            return TLess_Type(i);
    return std::nullopt;
}

QString LessTypeName(TLess_Type kind)
{
    return int(kind) < LessTypeCount ? QString::fromLatin1(kNames[kind]) : QString();
}

bool IsSaleShortageKind(TLess_Type kind)
{
    return kind <= LS_OnForosh;
}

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
    if (kind != LC_OnForosh)
        g.params = {{QStringLiteral("T"), db::Value(qlonglong(tempId))}};
    for (GridColumn& c : g.columns)
        c.sortable = false;
    return g;
}

QList<db::Row> ReadShortageList(db::Connection& c, TLess_Type kind, qint64 tempId)
{
    const std::optional<GridSource> g = ShortageListSource(kind, tempId);
    if (!g)
        return {};
    QStringList columns;
    for (const GridColumn& col : g->columns)
        columns << col.expr.text() + QStringLiteral(" AS ") + col.name;
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + g->from.text();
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

} // namespace tavrik::documents
