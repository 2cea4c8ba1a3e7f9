// Server procedures of the goods list: the deletion of one goods item (Del_Kala) with one
// refusal per kind of use, the sub-codes (Add_KalaOCode), the web description and pictures
// (UpdateKalaProperty), and the opening stock of a goods item in a warehouse: its issue from a
// temporary invoice (Sodore_BY_Mojodi) and its removal (Del_BY_M).
//
// The opening stock is a warehouse row's BYearMojodi (quantity) and BYearArzesh (unit value),
// the goods' Q_BYM, an 'AV' movement of the kardex and two articles of the year's opening
// voucher (the opening stock account of AutoCode in debit, the opening capital of AutoHesab in
// credit), all written in the one transaction of the call.
#include "common/Clock.h"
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

bool uses(Connection& db, const QSet<QString>& columns, const char* table, const QString& code,
          const char* column = "K_Code")
{
    if (!columns.contains((QLatin1String(table) + u'.' + QLatin1String(column)).toLower()))
        return false;
    return hasRow(db,
                  QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :K LIMIT 1")
                      .arg(QLatin1String(table), QLatin1String(column)),
                  code);
}

// The first reason the goods item cannot go, 0 when none.
int refusalToDelete(Connection& db, const QSet<QString>& cols, const QString& code)
{
    const Quantity total =
        Query::scalar(db,
                      QStringLiteral("SELECT COALESCE(SUM(Mojodi), 0) FROM Inventory WHERE "
                                     "K_Code = :K"),
                      {{QStringLiteral("K"), Value(code)}})
            .toQuantity();
    if (!total.isZero())
        return -1;
    if (hasRow(db, QStringLiteral("SELECT 1 FROM Inventory WHERE K_Code = :K AND Mojodi <> 0"),
               code))
        return -2;
    if (hasRow(db,
               QStringLiteral("SELECT 1 FROM Inventory WHERE K_Code = :K AND (BYearArzesh <> 0 OR "
                              "BYearMojodi <> 0)"),
               code))
        return -3;
    // Movements and stored lines of invoices.
    if (uses(db, cols, "Kardex", code) || uses(db, cols, "D_FO", code) ||
        uses(db, cols, "D_Retail", code) || uses(db, cols, "D_BFO", code) ||
        uses(db, cols, "D_Fo_Liqui", code))
        return -6;
    if (uses(db, cols, "D_Havaleh", code))
        return -7;
    if (uses(db, cols, "D_Resid", code))
        return -8;
    if (uses(db, cols, "TmpDFactor", code))
        return -9;
    if (uses(db, cols, "Tmp_Exp", code))
        return -11;
    if (uses(db, cols, "Tmp_Model", code))
        return -12;
    if (uses(db, cols, "Tmp_Color", code))
        return -13;
    if (uses(db, cols, "Tmp_Serial", code))
        return -14;
    if (uses(db, cols, "KalaSector", code, "MasterCode"))
        return -15;
    if (uses(db, cols, "KalaSector", code, "SectorCode"))
        return -16;
    if (uses(db, cols, "BoKala", code))
        return -20;
    return 0;
}

void removeGoods(Connection& db, const QSet<QString>& cols, const QString& code)
{
    for (const char* table : {"Color_Model_Inventory", "Model_Inventory", "Inventory", "KalaOCode",
                              "Kala_WebProp", "KalaPrices", "RetailDiscount_D", "Pr_History"}) {
        if (!cols.contains((QLatin1String(table) + QStringLiteral(".k_code")).toLower()))
            continue;
        Query(db, QStringLiteral("DELETE FROM %1 WHERE K_Code = :K").arg(QLatin1String(table)))
            .bind(QStringLiteral("K"), code)
            .exec();
    }
    Query(db, QStringLiteral("DELETE FROM KalaId WHERE K_Code = :K"))
        .bind(QStringLiteral("K"), code)
        .exec();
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

bool trackedGoods(Connection& db, const QString& code)
{
    return hasRow(db,
                  QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K AND (Model_Flag = 1 OR "
                                 "Exp_Flag = 1 OR Serial_Flag = 1)"),
                  code);
}

} // namespace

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
    if (const int r = refusalToDelete(db, cols, code)) {
        c.refuse(r);
        return;
    }
    removeGoods(db, cols, code);
    c.setReturn(1);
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
// -10 a goods item that tracks models, batches or serials, or a quantity or value not above 0.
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
            QString warehouse, code;
            Quantity qty;
            Currency price;
        };
        QList<Line> lines;
        Query q(db, QStringLiteral("SELECT A_Code, K_Code, K_Qty1, Price FROM "
                                   "TmpDFactor WHERE Id = :I ORDER BY RowID"));
        q.bind(QStringLiteral("I"), Value(qlonglong(tmp)));
        q.exec();
        while (q.next())
            lines.push_back({q.at(0).toString().trimmed(), q.at(1).toString().trimmed(),
                             q.at(2).toQuantity(), q.at(3).toCurrency()});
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
            if (trackedGoods(db, l.code) || l.qty <= Quantity() || l.price <= Currency()) {
                c.refuse(-10);
                return;
            }
            Query(db, QStringLiteral("UPDATE Inventory SET Mojodi = Mojodi + :Q, BYearMojodi "
                                     "= :Q, BYearArzesh = :P WHERE A_Code = :A AND K_Code = "
                                     ":K"))
                .bind(QStringLiteral("Q"), l.qty)
                .bind(QStringLiteral("P"), l.price)
                .bind(QStringLiteral("A"), l.warehouse)
                .bind(QStringLiteral("K"), l.code)
                .exec();
            Query(db, QStringLiteral("UPDATE KalaId SET All_Inventory = "
                                     "All_Inventory + :Q, Q_BYM = Q_BYM + :Q "
                                     "WHERE K_Code = :K"))
                .bind(QStringLiteral("Q"), l.qty)
                .bind(QStringLiteral("K"), l.code)
                .exec();
            Query(db, QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, "
                                     "Kr_In, Kr_Price) VALUES (:K, :A, :D, 'AV', :Q, :P)"))
                .bind(QStringLiteral("K"), l.code)
                .bind(QStringLiteral("A"), l.warehouse)
                .bind(QStringLiteral("D"), date)
                .bind(QStringLiteral("Q"), l.qty)
                .bind(QStringLiteral("P"), l.price)
                .exec();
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
        }
        for (const char* t : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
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
// -2 the opening voucher is registered, -4 the stock would fall below zero.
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
    if (stock - opening < Quantity()) {
        c.refuse(-4);
        return;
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
