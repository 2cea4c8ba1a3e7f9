// Server procedures of the goods list: the deletion of one goods item (Del_Kala) with one
// refusal per kind of use, and of the goods of a list that have none (Del_KalaWithoutUse, the
// same checks each made once over a block of codes), the sub-codes (Add_KalaOCode), the web
// description and pictures (UpdateKalaProperty), and the opening stock of a goods item in a
// warehouse: its issue from a temporary invoice (Sodore_BY_Mojodi) and its removal (Del_BY_M).
//
// The opening stock is a warehouse row's BYearMojodi (quantity) and BYearArzesh (unit value),
// the goods' Q_BYM, an 'AV' movement of the kardex and two articles of the year's opening
// voucher (the opening stock account of AutoCode in debit, the opening capital of AutoHesab in
// credit), all written in the one transaction of the call. Each opening line is also a line of
// the year's opening receipt (H_Ghabz number -1 with its D_Resid lines), which keys the
// line's model, batch and serial rows (M_/C_/Exp_/S_Resid) and the tracking stock they move.
#include "common/Clock.h"
#include "database/procedures/opening_stock.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_tracking.h"
#include "database/procedures/voucher_post.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QSet>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::Rounding;
using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

bool hasRow(Connection& db, const QString& sql, const QString& code)
{
    Query q(db, sql);
    q.bind(QStringLiteral("K"), code);
    return q.first();
}

// The tables (lower case "table.column") that hold goods codes in a column Del_Kala reads;
// tables of areas not installed hold nothing. One catalogue read per call on PostgreSQL.
QSet<QString> goodsColumns(Connection& db)
{
    static const char* const kColumns[][2] = {
        {"Kardex", "K_Code"},          {"D_FO", "K_Code"},
        {"D_Retail", "K_Code"},        {"D_BFO", "K_Code"},
        {"D_Fo_Liqui", "K_Code"},      {"D_Havaleh", "K_Code"},
        {"D_Resid", "K_Code"},         {"TmpDFactor", "K_Code"},
        {"Tmp_Exp", "K_Code"},         {"Tmp_Model", "K_Code"},
        {"Tmp_Color", "K_Code"},       {"Tmp_Serial", "K_Code"},
        {"KalaSector", "MasterCode"},  {"KalaSector", "SectorCode"},
        {"BoKala", "K_Code"},          {"Color_Model_Inventory", "K_Code"},
        {"Model_Inventory", "K_Code"}, {"Inventory", "K_Code"},
        {"KalaOCode", "K_Code"},       {"Kala_WebProp", "K_Code"},
        {"KalaPrices", "K_Code"},      {"RetailDiscount_D", "K_Code"},
        {"Pr_History", "K_Code"}};
    QSet<QString> out;
    if (db.isSQLite()) {
        for (const auto& tc : kColumns)
            if (tavrik::db::tableExists(db, QLatin1String(tc[0])) &&
                tavrik::db::columnExists(db, QLatin1String(tc[0]), QLatin1String(tc[1])))
                out.insert((QLatin1String(tc[0]) + u'.' + QLatin1String(tc[1])).toLower());
        return out;
    }
    Query q(db, QStringLiteral("SELECT c.relname, a.attname FROM pg_class c JOIN pg_namespace n ON "
                               "n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = c.oid "
                               "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND "
                               "a.attnum > 0 AND NOT a.attisdropped AND a.attname IN ('k_code', "
                               "'mastercode', 'sectorcode')"));
    q.exec();
    while (q.next())
        out.insert(q.at(0).toString().toLower() + u'.' + q.at(1).toString().toLower());
    return out;
}

// ":K0, :K1, …" for `n` codes bound by those names.
QString codePlaceholders(qsizetype n)
{
    QString out;
    for (qsizetype i = 0; i < n; ++i)
        out += (i ? QStringLiteral(", :K") : QStringLiteral(":K")) + QString::number(i);
    return out;
}

Query& bindCodes(Query& q, const QStringList& codes)
{
    for (qsizetype i = 0; i < codes.size(); ++i)
        q.bind(QStringLiteral("K") + QString::number(i), codes[i]);
    return q;
}

// The codes among `codes` that `sql` (its list written as %1) returns in its first column.
QSet<QString> codesFound(Connection& db, const QString& sql, const QStringList& codes)
{
    QSet<QString> found;
    Query q(db, sql.arg(codePlaceholders(codes.size())));
    bindCodes(q, codes);
    q.exec();
    while (q.next())
        found.insert(q.at(0).toString());
    return found;
}

// The most codes one statement binds.
constexpr qsizetype kCodesPerStatement = 250;

// The first reason each of `codes` cannot go (codes that can go are left out of the answer).
// Each kind of use is one statement over all the codes still free, in the order of the answers,
// so a code keeps the first answer a check of it one at a time would give.
QHash<QString, int> refusalsToDelete(Connection& db, const QSet<QString>& cols,
                                     const QStringList& codes)
{
    QHash<QString, int> refused;
    QStringList free = codes;
    const auto refuse = [&](const QSet<QString>& found, int answer) {
        for (const QString& code : found)
            if (!refused.contains(code))
                refused.insert(code, answer);
        free.removeIf([&found](const QString& code) { return found.contains(code); });
    };
    {
        QSet<QString> found;
        Query q(db, QStringLiteral("SELECT K_Code, SUM(Mojodi) FROM Inventory WHERE K_Code IN (%1) "
                                   "GROUP BY K_Code")
                        .arg(codePlaceholders(free.size())));
        bindCodes(q, free);
        q.exec();
        while (q.next())
            if (!q.at(1).toQuantity().isZero())
                found.insert(q.at(0).toString());
        refuse(found, -1);
    }
    if (free.isEmpty())
        return refused;
    refuse(codesFound(db,
                      QStringLiteral("SELECT DISTINCT K_Code FROM Inventory WHERE K_Code IN (%1) "
                                     "AND Mojodi <> 0"),
                      free),
           -2);
    if (free.isEmpty())
        return refused;
    refuse(codesFound(db,
                      QStringLiteral("SELECT DISTINCT K_Code FROM Inventory WHERE K_Code IN (%1) "
                                     "AND (BYearArzesh <> 0 OR BYearMojodi <> 0)"),
                      free),
           -3);
    // Movements and stored lines of invoices, then the other uses, one table each.
    static const struct
    {
        int answer;
        const char* table;
        const char* column;
    } kUses[] = {
        {-6, "Kardex", "K_Code"},          {-6, "D_FO", "K_Code"},
        {-6, "D_Retail", "K_Code"},        {-6, "D_BFO", "K_Code"},
        {-6, "D_Fo_Liqui", "K_Code"},      {-7, "D_Havaleh", "K_Code"},
        {-8, "D_Resid", "K_Code"},         {-9, "TmpDFactor", "K_Code"},
        {-11, "Tmp_Exp", "K_Code"},        {-12, "Tmp_Model", "K_Code"},
        {-13, "Tmp_Color", "K_Code"},      {-14, "Tmp_Serial", "K_Code"},
        {-15, "KalaSector", "MasterCode"}, {-16, "KalaSector", "SectorCode"},
        {-20, "BoKala", "K_Code"},
    };
    for (const auto& use : kUses) {
        if (free.isEmpty())
            break;
        if (!cols.contains((QLatin1String(use.table) + u'.' + QLatin1String(use.column)).toLower()))
            continue;
        refuse(codesFound(db,
                          QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IN (%3)")
                              .arg(QLatin1String(use.column), QLatin1String(use.table),
                                   QStringLiteral("%1")),
                          free),
               use.answer);
    }
    return refused;
}

// Removes the goods items `codes` with their warehouse rows, sub-codes, web rows and prices.
void removeGoods(Connection& db, const QSet<QString>& cols, const QStringList& codes)
{
    if (codes.isEmpty())
        return;
    const QString list = codePlaceholders(codes.size());
    for (const char* table : {"Color_Model_Inventory", "Model_Inventory", "Inventory", "KalaOCode",
                              "Kala_WebProp", "KalaPrices", "RetailDiscount_D", "Pr_History"}) {
        if (!cols.contains((QLatin1String(table) + QStringLiteral(".k_code")).toLower()))
            continue;
        Query q(
            db,
            QStringLiteral("DELETE FROM %1 WHERE K_Code IN (%2)").arg(QLatin1String(table), list));
        bindCodes(q, codes).exec();
    }
    Query q(db, QStringLiteral("DELETE FROM KalaId WHERE K_Code IN (%1)").arg(list));
    bindCodes(q, codes).exec();
}

QString textOf(ProcContext& c, const char* name, int max)
{
    return c.in(name).isNull() ? QString() : c.in(name).toString().trimmed().left(max);
}

Value picture(ProcContext& c, const char* bytes)
{
    if (c.in(bytes).isNull() || c.in(bytes).toBytes().isEmpty())
        return Value::null(Value::Type::Bytes);
    return Value(c.in(bytes).toBytes());
}

Value pictureType(ProcContext& c, const char* bytes, const char* type)
{
    if (c.in(bytes).isNull() || c.in(bytes).toBytes().isEmpty())
        return Value::null(Value::Type::Text);
    const QString t = textOf(c, type, 4).toLower();
    return t.isEmpty() ? Value::null(Value::Type::Text) : Value(t);
}

// ---- opening stock ----

QString openingStockAccount(Connection& db)
{
    if (!tavrik::db::columnExists(db, QStringLiteral("AutoCode"),
                                  QStringLiteral("Acc_Mojodi_begin_year")))
        return {};
    return Query::scalar(db, QStringLiteral("SELECT MAX(Acc_Mojodi_begin_year) FROM AutoCode"))
        .toString()
        .trimmed();
}

QString capitalAccount(Connection& db)
{
    return Query::scalar(db, QStringLiteral("SELECT MAX(AccCode_Sarmayeh) FROM AutoHesab"))
        .toString()
        .trimmed();
}

// The A_Num of the year's opening voucher (HeadS.M_Num = Options.FirstSanadNum); 0 for none.
int openingVoucher(Connection& db)
{
    return Query::scalar(db, QStringLiteral("SELECT h.A_Num FROM HeadS h WHERE h.M_Num = (SELECT "
                                            "MAX(o.FirstSanadNum) FROM Options o)"))
        .toInt();
}

// The opening voucher, made when the year has none: the number the options name when it is
// free, else the next voucher number, which the options then name.
int openingVoucherMade(Connection& db)
{
    if (const int a = openingVoucher(db))
        return a;
    tavrik::database::PostedVoucher v = tavrik::database::NextVoucherNumbers(db);
    const tavrik::db::Field first =
        Query::scalar(db, QStringLiteral("SELECT MAX(FirstSanadNum) FROM Options"));
    if (!first.isNull() && first.toInt() > 0 &&
        Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE M_Num = :M"),
                      {{QStringLiteral("M"), Value(first.toInt())}})
                .toInt() == 0)
        v.mNum = first.toInt();
    Query(db, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, "
                             "T_BEDEH, T_BESTAN, Note) VALUES (:A, :M, :D, 0, 1, 0, 0, :N)"))
        .bind(QStringLiteral("A"), v.aNum)
        .bind(QStringLiteral("M"), v.mNum)
        .bind(QStringLiteral("D"), Clock::now())
        .bind(QStringLiteral("N"), QStringLiteral("سند افتتاحيه"))
        .exec();
    Query(db, QStringLiteral("UPDATE Options SET FirstSanadNum = :M WHERE FirstSanadNum IS NULL"))
        .bind(QStringLiteral("M"), v.mNum)
        .exec();
    return v.aNum;
}

// The text of the opening articles of one goods item in one warehouse, by which they are
// found again when the opening stock is removed.
QString openingNote(const QString& warehouse, const QString& code)
{
    return QStringLiteral("موجودي افتتاحيه کالا ") + code + QStringLiteral(" انبار ") + warehouse;
}

struct TrackingFlags
{
    bool model = false, exp = false, serial = false;
};

TrackingFlags trackingFlags(Connection& db, const QString& code)
{
    Query q(db, QStringLiteral("SELECT COALESCE(Model_Flag, 0), COALESCE(Exp_Flag, 0), "
                               "COALESCE(Serial_Flag, 0) FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), code);
    if (!q.first())
        return {};
    return {q.at(0).toBool(), q.at(1).toBool(), q.at(2).toBool()};
}

// Whether the tracking rows of opening line `row` of temporary invoice `tmp` make up its
// quantity for every kind the goods item tracks, and its serials are new: none known to the
// system, none twice on the invoice.
bool openingTrackingComplete(Connection& db, qint64 tmp, qint64 row, const QString& warehouse,
                             const QString& code, const Quantity& qty)
{
    const TrackingFlags f = trackingFlags(db, code);
    const auto scalar = [&](const char* sql) {
        return Query::scalar(db, QString::fromLatin1(sql),
                             {{QStringLiteral("H"), Value(qlonglong(tmp))},
                              {QStringLiteral("R"), Value(qlonglong(row))},
                              {QStringLiteral("A"), Value(warehouse)},
                              {QStringLiteral("K"), Value(code)}});
    };
    if (f.model && scalar("SELECT COALESCE(SUM(Qty), 0) FROM Tmp_Model WHERE TmpHeader_id = :H "
                          "AND TmpDetail_RowId = :R AND A_Code = :A AND K_Code = :K")
                           .toQuantity() != qty)
        return false;
    if (f.exp && scalar("SELECT COALESCE(SUM(Qty), 0) FROM Tmp_Exp WHERE TmpHeader_id = :H AND "
                        "TmpDetail_RowId = :R AND A_Code = :A AND K_Code = :K")
                         .toQuantity() != qty)
        return false;
    if (!f.serial)
        return true;
    if (Quantity::fromWhole(scalar("SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = :H AND "
                                   "TmpDetail_RowId = :R AND A_Code = :A AND K_Code = :K")
                                .toInt64()) != qty)
        return false;
    return scalar("SELECT COUNT(*) FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND "
                  "T.TmpDetail_RowId = :R AND T.A_Code = :A AND T.K_Code = :K AND (EXISTS "
                  "(SELECT 1 FROM S_Inventory S WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val)) "
                  "OR (SELECT COUNT(*) FROM Tmp_Serial X WHERE X.TmpHeader_id = :H AND "
                  "COALESCE(X.SerialNu, X.Val) = COALESCE(T.SerialNu, T.Val)) > 1)")
               .toInt() == 0;
}

// Whether the year of `db` follows another year of its company in the master's Years (a year
// names it as its next) that carried its goods over (Trans_Kala), so that the opening stock
// is that year's closing stock.
// A master that is not reachable (a year database on its own) has no previous year.
bool yearFollowsAnother(Connection& db)
{
    const bool reachable =
        db.isSQLite() ? Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM "
                                                         "pragma_database_list WHERE name = "
                                                         "'qv_mdb'"))
                                .toInt() > 0
                      : tavrik::db::tableExists(db, QStringLiteral("qv_mdb.Years"));
    if (!reachable)
        return false;
    return Query::scalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM qv_mdb.Years y JOIN qv_mdb.Years p "
                                        "ON p.Co_Id = y.Co_Id AND p.Next_Year_Id = y.Year_Id "
                                        "WHERE y.Year_DbNAme = :Db AND p.Trans_Kala = 1"),
                         {{QStringLiteral("Db"), Value(db.settings().database)}})
               .toInt() > 0;
}

// Which tracked part of an opening line was issued since, so that its removal would take the
// tracking stock below zero: 0 none, -7 a model, -8 a colour, -9 a batch, -10 a serial.
int openingTrackingIssued(Connection& db, qint64 doc, qint64 row)
{
    static const std::pair<int, const char*> checks[] = {
        {-10, "SELECT 1 FROM S_Resid T WHERE T.ID_Resid = :D AND T.Resid_RowID = :R AND "
              "COALESCE((SELECT SUM(S.Mojodi) FROM S_Inventory S WHERE S.SerialNu = T.SerialNu "
              "AND S.A_Code = T.A_Code AND S.K_Code = T.K_Code), 0) < 1"},
        {-9, "SELECT 1 FROM (SELECT A_Code, K_Code, BatchNo, SUM(Qty) AS Q FROM Exp_Resid WHERE "
             "ID_Resid = :D AND Resid_RowID = :R GROUP BY A_Code, K_Code, BatchNo) G WHERE G.Q > "
             "COALESCE((SELECT SUM(E.Mojodi) FROM Exp_Inventory E WHERE E.A_Code = G.A_Code AND "
             "E.K_Code = G.K_Code AND E.BatchNo = G.BatchNo), 0)"},
        {-7, "SELECT 1 FROM (SELECT A_Code, K_Code, M_Code, SUM(Qty) AS Q FROM M_Resid WHERE "
             "ID_Resid = :D AND Resid_RowID = :R GROUP BY A_Code, K_Code, M_Code) G WHERE G.Q > "
             "COALESCE((SELECT SUM(M.Mojodi) FROM Model_Inventory M WHERE M.A_Code = G.A_Code AND "
             "M.K_Code = G.K_Code AND M.M_Code = G.M_Code), 0)"},
        {-8, "SELECT 1 FROM (SELECT A_Code, K_Code, M_Code, C_Code, SUM(Qty) AS Q FROM C_Resid "
             "WHERE ID_Resid = :D AND MResid_RowID IN (SELECT RowID FROM M_Resid WHERE ID_Resid = "
             ":D AND Resid_RowID = :R) GROUP BY A_Code, K_Code, M_Code, C_Code) G WHERE G.Q > "
             "COALESCE((SELECT SUM(X.Mojodi) FROM Color_Model_Inventory X WHERE X.A_Code = "
             "G.A_Code AND X.K_Code = G.K_Code AND X.M_Code = G.M_Code AND X.C_Code = G.C_Code), "
             "0)"},
    };
    for (const auto& [answer, sql] : checks) {
        Query q(db, QString::fromLatin1(sql));
        q.bind(QStringLiteral("D"), qlonglong(doc)).bind(QStringLiteral("R"), qlonglong(row));
        if (q.first())
            return answer;
    }
    return 0;
}

} // namespace

namespace tavrik::database {

namespace {

// The year's opening receipt, made when it is not there yet.
qint64 openingReceipt(Connection& db, const QDateTime& date)
{
    const tavrik::db::Field id =
        Query::scalar(db, QStringLiteral("SELECT Id_Ghabz FROM H_Ghabz WHERE NuGhabz = :N"),
                      {{QStringLiteral("N"), Value(GhabzKind::OpeningStockNumber)}});
    if (!id.isNull())
        return id.toInt64();
    GhabzHeader h;
    h.type = GhabzType::Receipt;
    h.number = GhabzKind::OpeningStockNumber;
    h.kind = GhabzKind::OpeningStock;
    h.date = date;
    h.krKind = QStringLiteral("AV");
    h.docKind = StockDocKind::OpeningStock;
    h.docNu = GhabzKind::OpeningStockNumber;
    return WriteGhabz(db, h, {}).id;
}

} // namespace

void CountOpeningReceiptLines(Connection& db, qint64 doc)
{
    Query(db, QStringLiteral("UPDATE H_Ghabz SET Items = (SELECT COUNT(*) FROM D_Resid WHERE "
                             "Id_Resid = :D) WHERE Id_Ghabz = :D"))
        .bind(QStringLiteral("D"), qlonglong(doc))
        .exec();
}

OpeningLine PostOpeningStockLine(Connection& db, const QString& warehouse, const QString& code,
                                 const Quantity& qty, const Quantity& boxes, const Currency& price,
                                 const QDateTime& date)
{
    Query(db, QStringLiteral("UPDATE Inventory SET Mojodi = Mojodi + :Q, BYearMojodi = :Q, "
                             "BYearArzesh = :P WHERE A_Code = :A AND K_Code = :K"))
        .bind(QStringLiteral("Q"), qty)
        .bind(QStringLiteral("P"), price)
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("K"), code)
        .exec();
    Query(db, QStringLiteral("UPDATE KalaId SET All_Inventory = All_Inventory + :Q, Q_BYM = "
                             "COALESCE(Q_BYM, 0) + :Q WHERE K_Code = :K"))
        .bind(QStringLiteral("Q"), qty)
        .bind(QStringLiteral("K"), code)
        .exec();
    Query(db, QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, "
                             "Kr_Price, Doc_Kind) VALUES (:K, :A, :D, 'AV', :Q, :P, 'AV')"))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("Q"), qty)
        .bind(QStringLiteral("P"), price)
        .exec();
    OpeningLine out;
    out.receipt = openingReceipt(db, date);
    Query line(db, QStringLiteral("INSERT INTO D_Resid (Id_Resid, A_Code, K_Code, K_Qty1, K_Qty2, "
                                  "Price) VALUES (:D, :A, :K, :Q, :Q2, :P) RETURNING RowID"));
    line.bind(QStringLiteral("D"), qlonglong(out.receipt))
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("Q"), qty)
        .bind(QStringLiteral("Q2"), boxes)
        .bind(QStringLiteral("P"), price);
    line.first();
    out.row = line.at(0).toInt64();
    return out;
}

} // namespace tavrik::database

// 1 deleted with its warehouse rows, sub-codes, pictures and prices; -1 stock, -2 stock in a
// warehouse, -3 an opening value, -5 no such goods item, -6 movements or invoice lines, -7 an
// issue line, -8 a receipt line, -9 a working invoice's line, -11 to -14 tracking rows of a
// working document, -15/-16 a component goods link, -20 a supplier agreement.
REGISTER_PROCEDURE(Del_Kala, {{"K_Code", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = textOf(c, "K_Code", 15);
    if (code.isEmpty() ||
        !hasRow(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"), code)) {
        c.refuse(-5);
        return;
    }
    const QSet<QString> cols = goodsColumns(db);
    if (const int r = refusalsToDelete(db, cols, {code}).value(code)) {
        c.refuse(r);
        return;
    }
    removeGoods(db, cols, {code});
    c.setReturn(1);
});

// Deletes, of the goods items listed in K_Codes (one code a line, at most 250), those that
// Del_Kala would delete, with the same checks made once over the whole list. RETURN_VALUE: the
// number deleted, -1 more codes than that; Deleted: their codes, one a line. Codes that are no
// goods item are kept.
REGISTER_PROCEDURE(
    Del_KalaWithoutUse, {{"K_Codes", In, Text}, {"Deleted", Out, Text}}, [](ProcContext& c) {
        Connection& db = c.connection();
        QStringList asked;
        for (const QString& line : c.in("K_Codes").toString().split(u'\n', Qt::SkipEmptyParts)) {
            const QString code = line.trimmed().left(15);
            if (!code.isEmpty() && !asked.contains(code))
                asked << code;
        }
        if (asked.size() > kCodesPerStatement) {
            c.refuse(-1);
            return;
        }
        QStringList codes;
        if (!asked.isEmpty()) {
            const QSet<QString> known = codesFound(
                db, QStringLiteral("SELECT K_Code FROM KalaId WHERE K_Code IN (%1)"), asked);
            for (const QString& code : asked)
                if (known.contains(code))
                    codes << code;
        }
        QStringList deleted;
        if (!codes.isEmpty()) {
            const QSet<QString> cols = goodsColumns(db);
            const QHash<QString, int> refused = refusalsToDelete(db, cols, codes);
            for (const QString& code : codes)
                if (!refused.contains(code))
                    deleted << code;
            removeGoods(db, cols, deleted);
        }
        c.out(QStringLiteral("Deleted"), Value(deleted.join(u'\n')));
        c.setReturn(int(deleted.size()));
    });

// 1 added; -10 no such goods item or an empty code; -1 the code of a goods item, -2 a technical
// code, -3 a user code, -4 a barcode, -5 already a sub-code.
REGISTER_PROCEDURE(
    Add_KalaOCode, {{"K_Code", In, Text}, {"K_OCode", In, Text}}, [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = textOf(c, "K_Code", 15);
        const QString sub = textOf(c, "K_OCode", 30);
        if (sub.isEmpty() ||
            !hasRow(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"), code)) {
            c.refuse(-10);
            return;
        }
        static const char* const kColumns[] = {"K_Code", "K_CodeFani", "K_CodeUser", "Barcode"};
        for (int i = 0; i < 4; ++i)
            if (hasRow(db,
                       QStringLiteral("SELECT 1 FROM KalaId WHERE %1 = :K")
                           .arg(QLatin1String(kColumns[i])),
                       sub)) {
                c.refuse(-(i + 1));
                return;
            }
        if (hasRow(db, QStringLiteral("SELECT 1 FROM KalaOCode WHERE K_OCode = :K"), sub)) {
            c.refuse(-5);
            return;
        }
        Query(db, QStringLiteral("INSERT INTO KalaOCode (K_Code, K_OCode) VALUES (:K, :O)"))
            .bind(QStringLiteral("K"), code)
            .bind(QStringLiteral("O"), sub)
            .exec();
        c.setReturn(1);
    });

// 1 written (the goods' web row made when missing); -1 no such goods item or a kind other than
// "WEB".
REGISTER_PROCEDURE(
    UpdateKalaProperty,
    {{"KCode", In, Text},
     {"Kind", In, Text},
     {"Date", In, DateTime},
     {"K_WDesc", In, Text},
     {"SPic", In, Bytes},
     {"SPic_ImgType", In, Text},
     {"MPic", In, Bytes},
     {"MPic_ImgType", In, Text},
     {"LPic", In, Bytes},
     {"LPic_ImgType", In, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = textOf(c, "KCode", 15);
        if (textOf(c, "Kind", 10).toUpper() != u"WEB" ||
            !hasRow(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"), code)) {
            c.refuse(-1);
            return;
        }
        if (!hasRow(db, QStringLiteral("SELECT 1 FROM Kala_WebProp WHERE K_Code = :K"), code))
            Query(db, QStringLiteral("INSERT INTO Kala_WebProp (K_Code) VALUES (:K)"))
                .bind(QStringLiteral("K"), code)
                .exec();
        Query(db, QStringLiteral("UPDATE Kala_WebProp SET K_WDesc = :D, K_SPic = :S, "
                                 "K_SPic_ImgType = :ST, K_MPic = :M, K_MPic_ImgType = :MT, "
                                 "K_LPic = :L, K_LPic_ImgType = :LT, K_PropDate = :T WHERE "
                                 "K_Code = :K"))
            .bind(QStringLiteral("D"), Value(textOf(c, "K_WDesc", 4000)))
            .bind(QStringLiteral("S"), picture(c, "SPic"))
            .bind(QStringLiteral("ST"), pictureType(c, "SPic", "SPic_ImgType"))
            .bind(QStringLiteral("M"), picture(c, "MPic"))
            .bind(QStringLiteral("MT"), pictureType(c, "MPic", "MPic_ImgType"))
            .bind(QStringLiteral("L"), picture(c, "LPic"))
            .bind(QStringLiteral("LT"), pictureType(c, "LPic", "LPic_ImgType"))
            .bind(QStringLiteral("T"),
                  c.in("Date").isNull() ? Value(Clock::now()) : Value(c.in("Date").toDateTime()))
            .bind(QStringLiteral("K"), code)
            .exec();
        c.setReturn(1);
    });

// Issues the lines of a temporary invoice as opening stock, then deletes the temporary invoice.
// 1 issued; -1 no opening capital account, -3 no opening stock account, -4 no such temporary
// invoice, -5 no line to issue (or a line whose goods item is not in its warehouse), -6 the
// opening voucher is registered, -7 the goods item already has opening stock in the warehouse,
// -10 a quantity or value not above 0, or a goods item that tracks models, batches or serials
// whose rows on the line do not make up its quantity (or name a serial the system knows).
REGISTER_PROCEDURE(
    Sodore_BY_Mojodi, {{"TmpId", In, Int64}, {"SBYM_Kind", In, Bool}}, [](ProcContext& c) {
        Connection& db = c.connection();
        const qint64 tmp = c.in("TmpId").toInt64();
        Query head(db, QStringLiteral("SELECT Tarikh_faktor FROM TmpHFactor WHERE Id = :I"));
        head.bind(QStringLiteral("I"), Value(qlonglong(tmp)));
        if (!head.first()) {
            c.refuse(-4);
            return;
        }
        const QDateTime date = head.at(0).isNull() ? Clock::now() : head.at(0).toDateTime();
        head.close();
        struct Line
        {
            qint64 row = 0;
            QString warehouse, code;
            Quantity qty, boxes;
            Currency price;
        };
        QList<Line> lines;
        Query q(db, QStringLiteral("SELECT RowID, A_Code, K_Code, K_Qty1, K_Qty2, Price FROM "
                                   "TmpDFactor WHERE Id = :I ORDER BY RowID"));
        q.bind(QStringLiteral("I"), Value(qlonglong(tmp)));
        q.exec();
        while (q.next())
            lines.push_back({q.at(0).toInt64(), q.at(1).toString().trimmed(),
                             q.at(2).toString().trimmed(), q.at(3).toQuantity(),
                             q.at(4).isNull() ? Quantity() : q.at(4).toQuantity(),
                             q.at(5).toCurrency()});
        q.close();
        if (lines.isEmpty()) {
            c.refuse(-5);
            return;
        }
        const QString capital = capitalAccount(db);
        if (capital.isEmpty()) {
            c.refuse(-1);
            return;
        }
        const QString stockAccount = openingStockAccount(db);
        if (stockAccount.isEmpty()) {
            c.refuse(-3);
            return;
        }
        const int voucher = openingVoucherMade(db);
        if (tavrik::database::VoucherIsFixed(db, voucher)) {
            c.refuse(-6);
            return;
        }
        for (const Line& l : lines) {
            Query row(db, QStringLiteral("SELECT BYearMojodi, BYearArzesh FROM "
                                         "Inventory WHERE A_Code = :A AND K_Code "
                                         "= :K"));
            row.bind(QStringLiteral("A"), l.warehouse).bind(QStringLiteral("K"), l.code);
            if (!row.first()) {
                c.refuse(-5);
                return;
            }
            if (!row.at(0).toQuantity().isZero() || !row.at(1).toCurrency().isZero()) {
                c.refuse(-7);
                return;
            }
            row.close();
            if (l.qty <= Quantity() || l.price <= Currency() ||
                !openingTrackingComplete(db, tmp, l.row, l.warehouse, l.code, l.qty)) {
                c.refuse(-10);
                return;
            }
            const tavrik::database::OpeningLine posted = tavrik::database::PostOpeningStockLine(
                db, l.warehouse, l.code, l.qty, l.boxes, l.price, date);
            const Currency value = l.price.times(l.qty, Rounding::HalfToEven);
            Query art(db, QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, "
                                         "NOTE, Edit_FLag, Auto_Create, Type, tarikh) VALUES "
                                         "(:Num, :Acc, :Bd, :Bs, :Note, 1, 1, :Type, :T)"));
            for (const bool credit : {false, true})
                art.bind(QStringLiteral("Num"), voucher)
                    .bind(QStringLiteral("Acc"), credit ? capital : stockAccount)
                    .bind(QStringLiteral("Bd"), credit ? Currency() : value)
                    .bind(QStringLiteral("Bs"), credit ? value : Currency())
                    .bind(QStringLiteral("Note"), openingNote(l.warehouse, l.code))
                    .bind(QStringLiteral("Type"), credit ? 1 : 0)
                    .bind(QStringLiteral("T"), date)
                    .exec();
            tavrik::database::CountOpeningReceiptLines(db, posted.receipt);
            // The tracking the line's rows bring in.
            tavrik::database::PostTracking(
                db, tmp,
                {tavrik::database::TrackedLine{l.row, posted.receipt, posted.row, l.warehouse,
                                               l.code, l.qty}},
                tavrik::database::TrackingSide::Receipt);
        }
        for (const char* t : {"Tmp_Color", "Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
            if (tavrik::db::tableExists(db, QLatin1String(t)))
                Query(
                    db,
                    QStringLiteral("DELETE FROM %1 WHERE TmpHeader_id = :I").arg(QLatin1String(t)))
                    .bind(QStringLiteral("I"), Value(qlonglong(tmp)))
                    .exec();
        Query(db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I"))
            .bind(QStringLiteral("I"), Value(qlonglong(tmp)))
            .exec();
        Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :I"))
            .bind(QStringLiteral("I"), Value(qlonglong(tmp)))
            .exec();
        c.setReturn(1);
    });

// Removes the opening stock of the goods item in the warehouse: 1 removed; -1 none recorded,
// -2 the opening voucher is registered, -3 the stock was carried over from the previous year
// (a year of the company names this one as its next and carried its goods over), -4 the stock would
// fall below zero, -7 to -10 a model, colour, batch or serial of it was issued since (its tracking
// stock would fall below zero). The line of the opening receipt goes with it, its tracking rows and
// their stock too.
REGISTER_PROCEDURE(Del_BY_M, {{"A_Code", In, Text}, {"K_Code", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString warehouse = textOf(c, "A_Code", 5);
    const QString code = textOf(c, "K_Code", 15);
    Query row(db, QStringLiteral("SELECT BYearMojodi, Mojodi FROM Inventory WHERE A_Code = :A AND "
                                 "K_Code = :K"));
    row.bind(QStringLiteral("A"), warehouse).bind(QStringLiteral("K"), code);
    if (!row.first() || row.at(0).toQuantity().isZero()) {
        c.refuse(-1);
        return;
    }
    const Quantity opening = row.at(0).toQuantity();
    const Quantity stock = row.at(1).toQuantity();
    row.close();
    const int voucher = openingVoucher(db);
    if (voucher && tavrik::database::VoucherIsFixed(db, voucher)) {
        c.refuse(-2);
        return;
    }
    if (yearFollowsAnother(db)) {
        c.refuse(-3);
        return;
    }
    if (stock - opening < Quantity()) {
        c.refuse(-4);
        return;
    }
    QList<std::pair<qint64, qint64>> receiptLines; // (document, line)
    {
        Query l(db, QStringLiteral("SELECT D.Id_Resid, D.RowID FROM D_Resid D JOIN H_Ghabz G ON "
                                   "G.Id_Ghabz = D.Id_Resid WHERE G.NuGhabz = :N AND D.A_Code = "
                                   ":A AND D.K_Code = :K ORDER BY D.RowID"));
        l.bind(QStringLiteral("N"), tavrik::database::GhabzKind::OpeningStockNumber)
            .bind(QStringLiteral("A"), warehouse)
            .bind(QStringLiteral("K"), code)
            .exec();
        while (l.next())
            receiptLines.push_back({l.at(0).toInt64(), l.at(1).toInt64()});
    }
    for (const auto& [doc, line] : receiptLines)
        if (const int issued = openingTrackingIssued(db, doc, line)) {
            c.refuse(issued);
            return;
        }
    for (const auto& [doc, line] : receiptLines) {
        QStringList serials;
        {
            Query s(db, QStringLiteral("SELECT SerialNu FROM S_Resid WHERE ID_Resid = :D AND "
                                       "Resid_RowID = :R"));
            s.bind(QStringLiteral("D"), qlonglong(doc)).bind(QStringLiteral("R"), qlonglong(line));
            s.exec();
            while (s.next())
                serials << s.at(0).toString();
        }
        tavrik::database::UnpostTrackingLine(db, doc, line,
                                             tavrik::database::TrackingSide::Receipt);
        // A serial that only this opening brought in is unknown again, so that it can be
        // entered anew.
        Query forget(
            db, QStringLiteral("DELETE FROM S_Inventory WHERE A_Code = :A AND K_Code = :K AND "
                               "SerialNu = :S AND Mojodi = 0 AND NOT EXISTS (SELECT 1 FROM S_Resid "
                               "WHERE SerialNu = :S) AND NOT EXISTS (SELECT 1 FROM S_Havaleh WHERE "
                               "SerialNu = :S)"));
        for (const QString& serial : serials)
            forget.bind(QStringLiteral("A"), warehouse)
                .bind(QStringLiteral("K"), code)
                .bind(QStringLiteral("S"), serial)
                .exec();
        Query(db, QStringLiteral("DELETE FROM D_Resid WHERE RowID = :R"))
            .bind(QStringLiteral("R"), qlonglong(line))
            .exec();
        tavrik::database::CountOpeningReceiptLines(db, doc);
    }
    Query(db, QStringLiteral("UPDATE Inventory SET Mojodi = Mojodi - :Q, BYearMojodi = 0, "
                             "BYearArzesh = 0 WHERE A_Code = :A AND K_Code = :K"))
        .bind(QStringLiteral("Q"), opening)
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("K"), code)
        .exec();
    Query(db, QStringLiteral("UPDATE KalaId SET All_Inventory = All_Inventory - :Q, Q_BYM = Q_BYM "
                             "- :Q WHERE K_Code = :K"))
        .bind(QStringLiteral("Q"), opening)
        .bind(QStringLiteral("K"), code)
        .exec();
    Query(db, QStringLiteral("DELETE FROM Kardex WHERE K_Code = :K AND A_Code = :A AND Kr_Kind = "
                             "'AV'"))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("A"), warehouse)
        .exec();
    if (voucher)
        Query(db, QStringLiteral("DELETE FROM Sanad WHERE Num = :N AND Auto_Create = 1 AND NOTE = "
                                 ":Note"))
            .bind(QStringLiteral("N"), voucher)
            .bind(QStringLiteral("Note"), openingNote(warehouse, code))
            .exec();
    c.setReturn(1);
});
