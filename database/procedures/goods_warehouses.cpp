// Server procedures of the warehouses: creating one (the server gives its code), filling a new
// one with every goods item, deleting one, linking a goods item to a warehouse and unlinking
// it, and the sections and shelves of a warehouse.
//
// Warehouse codes are three decimal digits ("001"); codes from "900" up are the system's and
// never given. Two stations creating warehouses at once must not be given one code, so the
// code is taken in the transaction that writes the warehouse: on PostgreSQL after a lock of
// the company-year schema that only warehouse creations take, on SQLite under the write lock
// the call's transaction holds from its start.
#include "database/procedures/goods_warehouses.h"

#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

constexpr int kFirstSystemCode = 900;

QString trimmedIn(ProcContext& c, const char* name)
{
    return c.in(name).toString().trimmed();
}

bool warehouseRowExists(Connection& db, const QString& sql,
                        std::vector<std::pair<QString, Value>> params)
{
    Query q(db, sql);
    for (const auto& [name, value] : params)
        q.bind(name, value);
    return q.first();
}

bool warehouseExists(Connection& db, const QString& code)
{
    return warehouseRowExists(db, QStringLiteral("SELECT 1 FROM AnbarId WHERE A_Code = :A"),
                              {{QStringLiteral("A"), code}});
}

bool goodsExists(Connection& db, const QString& code)
{
    return warehouseRowExists(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"),
                              {{QStringLiteral("K"), code}});
}

// Whether a table of another area's steps exists and holds a row for the warehouse (and the
// goods item, when one is given).
bool namedIn(Connection& db, const char* table, const QString& warehouse, const QString& goods = {})
{
    const QString t = QString::fromLatin1(table);
    if (!tavrik::db::tableExists(db, t) ||
        !tavrik::db::columnExists(db, t, QStringLiteral("A_Code")))
        return false;
    Query q(db, goods.isNull()
                    ? QStringLiteral("SELECT 1 FROM &T WHERE A_Code = :A LIMIT 1")
                    : QStringLiteral("SELECT 1 FROM &T WHERE A_Code = :A AND K_Code = :K LIMIT 1"));
    q.macro(QStringLiteral("T"), tavrik::db::SqlFragment::identifier(t))
        .bind(QStringLiteral("A"), warehouse);
    if (!goods.isNull())
        q.bind(QStringLiteral("K"), goods);
    return q.first();
}

void lockFor(Connection& db, const char* what)
{
    if (!db.isSQLite())
        Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || '.' "
                                 "|| :W))"))
            .bind(QStringLiteral("W"), QString::fromLatin1(what))
            .exec();
}

} // namespace

namespace tavrik::database {

QString NextWarehouseCode(Connection& c)
{
    Query q(c, c.isSQLite()
                   ? QStringLiteral("SELECT MAX(CAST(A_Code AS INTEGER)) FROM AnbarId WHERE "
                                    "A_Code <> '' AND A_Code NOT GLOB '*[^0-9]*' AND "
                                    "CAST(A_Code AS INTEGER) < 900")
                   : QStringLiteral("SELECT MAX(CAST(A_Code AS INTEGER)) FROM AnbarId WHERE "
                                    "A_Code ~ '^[0-9]{1,5}$' AND CAST(A_Code AS INTEGER) < 900"));
    q.first();
    const qint64 next = q.at(0).isNull() ? 1 : q.at(0).toInt64() + 1;
    if (next >= kFirstSystemCode)
        return {};
    return QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

} // namespace tavrik::database

// Answers 1 with the new code in A_Code; -1 no code is left below the system's codes, -2 the
// code passed is in use, -5 a name that is empty or longer than 50 characters. A name in use
// is refused by the unique index IX_AnbarId, which the caller recognises.
REGISTER_PROCEDURE(
    Create_Anbar,
    {{"A_Name", In, Text}, {"A_Code", InOut, Text}, {"Ctrl", In, Bool}, {"PCode_IM", In, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        lockFor(db, "Create_Anbar");
        const QString name = trimmedIn(c, "A_Name");
        if (name.isEmpty() || name.size() > 50)
            return c.refuse(-5);
        QString code = trimmedIn(c, "A_Code");
        if (code.isEmpty()) {
            code = tavrik::database::NextWarehouseCode(db);
            if (code.isEmpty())
                return c.refuse(-1);
        } else if (code.size() > 5) {
            return c.refuse(-5);
        } else if (warehouseExists(db, code)) {
            return c.refuse(-2);
        }
        const QString keeper = trimmedIn(c, "PCode_IM");
        Query(db, QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name, CtrlMojodi, "
                                 "M_PCode) VALUES (:A, :N, :C, :P)"))
            .bind(QStringLiteral("A"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("C"), c.in("Ctrl").toBool() ? 1 : 0)
            .bind(QStringLiteral("P"),
                  keeper.isEmpty() ? Value::null(Value::Type::Text) : Value(keeper.left(6)))
            .exec();
        c.out(QStringLiteral("A_Code"), code);
        c.setReturn(1);
    });

// Answers 1 when every goods item got its row in the warehouse (one statement); -1 no such
// warehouse, -2 no goods item exists, -3 the warehouse holds goods already.
REGISTER_PROCEDURE(Create_All_Kala_in_Anbar, {{"A_Code", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = trimmedIn(c, "A_Code");
    if (!warehouseExists(db, code))
        return c.refuse(-1);
    if (!warehouseRowExists(db, QStringLiteral("SELECT 1 FROM KalaId LIMIT 1"), {}))
        return c.refuse(-2);
    if (namedIn(db, "Inventory", code))
        return c.refuse(-3);
    Query(db,
          QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) SELECT :A, K_Code FROM KalaId"))
        .bind(QStringLiteral("A"), code)
        .exec();
    c.setReturn(1);
});

// One numbering of the answers, read by every caller through DelAnberIdAnswer (goods/): 1
// deleted; -1 no such warehouse; -2 it holds goods rows without movements and Del_Kala was
// not set; -3 the only warehouse; -4 a movement in it; -5 stock in it; -6 a goods line of a
// working invoice or pre-invoice names it; -7 a stored warehouse document names it; -8 a cash
// station's default warehouse.
REGISTER_PROCEDURE(Del_AnberID, {{"A_Code", In, Text}, {"Del_Kala", In, Bool}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = trimmedIn(c, "A_Code");
    if (!warehouseExists(db, code))
        return c.refuse(-1);
    if (!warehouseRowExists(db, QStringLiteral("SELECT 1 FROM AnbarId WHERE A_Code <> :A LIMIT 1"),
                            {{QStringLiteral("A"), code}}))
        return c.refuse(-3);
    if (tavrik::db::tableExists(db, QStringLiteral("Cash")) &&
        warehouseRowExists(
            db, QStringLiteral("SELECT 1 FROM Cash WHERE TRIM(Defult_A_Code) = :A LIMIT 1"),
            {{QStringLiteral("A"), code}}))
        return c.refuse(-8);
    if (namedIn(db, "TmpDFactor", code))
        return c.refuse(-6);
    if (namedIn(db, "H_Havaleh", code))
        return c.refuse(-7);
    if (namedIn(db, "Kardex", code))
        return c.refuse(-4);
    if (warehouseRowExists(
            db, QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND Mojodi <> 0 LIMIT 1"),
            {{QStringLiteral("A"), code}}))
        return c.refuse(-5);
    if (namedIn(db, "Inventory", code)) {
        if (!c.in("Del_Kala").toBool())
            return c.refuse(-2);
        for (const char* t : {"Inventory", "Model_Inventory", "Color_Model_Inventory",
                              "Exp_Inventory", "S_Inventory"})
            if (tavrik::db::tableExists(db, QString::fromLatin1(t)))
                Query(db, QStringLiteral("DELETE FROM &T WHERE A_Code = :A"))
                    .macro(QStringLiteral("T"),
                           tavrik::db::SqlFragment::identifier(QString::fromLatin1(t)))
                    .bind(QStringLiteral("A"), code)
                    .exec();
    }
    Query(db, QStringLiteral("DELETE FROM AnbarPart WHERE A_Code = :A"))
        .bind(QStringLiteral("A"), code)
        .exec();
    Query(db, QStringLiteral("DELETE FROM AnbarId WHERE A_Code = :A"))
        .bind(QStringLiteral("A"), code)
        .exec();
    c.setReturn(1);
});

// Answers 1 when the goods item got its row in the warehouse; -1 no such warehouse, -2 no
// such goods item, -3 the row exists.
REGISTER_PROCEDURE(AssignKalaToAnbar, {{"A_Code", In, Text}, {"K_Code", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString a = trimmedIn(c, "A_Code");
                       const QString k = trimmedIn(c, "K_Code");
                       if (!warehouseExists(db, a))
                           return c.refuse(-1);
                       if (!goodsExists(db, k))
                           return c.refuse(-2);
                       if (namedIn(db, "Inventory", a, k))
                           return c.refuse(-3);
                       Query(db, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES "
                                                "(:A, :K)"))
                           .bind(QStringLiteral("A"), a)
                           .bind(QStringLiteral("K"), k)
                           .exec();
                       c.setReturn(1);
                   });

// Answers 1 when the goods item's row in the warehouse is gone; -4 it holds stock, -1 a
// movement of the goods in the warehouse, -2 a working invoice's line names the pair, -3 model,
// expiry or serial rows of the pair remain, -5 no such row.
REGISTER_PROCEDURE(RemoveKalaFromAnbar, {{"A_Code", In, Text}, {"K_Code", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString a = trimmedIn(c, "A_Code");
                       const QString k = trimmedIn(c, "K_Code");
                       Query row(db, QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = "
                                                    ":A AND K_Code = :K"));
                       row.bind(QStringLiteral("A"), a).bind(QStringLiteral("K"), k);
                       if (!row.first())
                           return c.refuse(-5);
                       if (!row.at(0).toQuantity().isZero())
                           return c.refuse(-4);
                       if (namedIn(db, "Kardex", a, k))
                           return c.refuse(-1);
                       if (namedIn(db, "TmpDFactor", a, k))
                           return c.refuse(-2);
                       for (const char* t : {"Model_Inventory", "Exp_Inventory", "S_Inventory"})
                           if (namedIn(db, t, a, k))
                               return c.refuse(-3);
                       Query(db, QStringLiteral("DELETE FROM Inventory WHERE A_Code = :A AND "
                                                "K_Code = :K"))
                           .bind(QStringLiteral("A"), a)
                           .bind(QStringLiteral("K"), k)
                           .exec();
                       c.setReturn(1);
                   });

// Answers 1 for a new section (no parent) or shelf; -2 the name is one of the warehouse's
// sections or shelves; -1 no such warehouse, an empty name, or a parent that is not a section
// of the warehouse (shelves hold no shelves).
REGISTER_PROCEDURE(
    New_AnbarPart, {{"A_Code", In, Text}, {"AP_Name", In, Text}, {"AP_Parent", In, Int64}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString a = trimmedIn(c, "A_Code");
        // The name as typed, as the window shows it; only a blank one is refused.
        const QString name = c.in("AP_Name").toString();
        if (name.trimmed().isEmpty() || name.size() > 100 || !warehouseExists(db, a))
            return c.refuse(-1);
        const bool shelf = !c.in("AP_Parent").isNull();
        const qint64 parent = shelf ? c.in("AP_Parent").toInt64() : 0;
        if (shelf && !warehouseRowExists(db,
                                         QStringLiteral("SELECT 1 FROM AnbarPart WHERE AP_ID = "
                                                        ":P AND A_Code = :A AND AP_Under IS "
                                                        "NULL"),
                                         {{QStringLiteral("P"), parent}, {QStringLiteral("A"), a}}))
            return c.refuse(-1);
        if (warehouseRowExists(db,
                               QStringLiteral("SELECT 1 FROM AnbarPart WHERE A_Code = :A AND "
                                              "AP_Name = :N"),
                               {{QStringLiteral("A"), a}, {QStringLiteral("N"), name}}))
            return c.refuse(-2);
        Query(db, QStringLiteral("INSERT INTO AnbarPart (A_Code, AP_Name, AP_Under, "
                                 "AP_HasChild) VALUES (:A, :N, :P, 0)"))
            .bind(QStringLiteral("A"), a)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("P"), shelf ? Value(parent) : Value::null(Value::Type::Integer))
            .exec();
        if (shelf)
            Query(db, QStringLiteral("UPDATE AnbarPart SET AP_HasChild = 1 WHERE "
                                     "AP_ID = :P"))
                .bind(QStringLiteral("P"), parent)
                .exec();
        c.setReturn(1);
    });

// Answers 1 when the section or shelf is gone; -3 a section with shelves, -2 a goods item lies
// on it, -1 no such row.
REGISTER_PROCEDURE(Del_AnbarPart, {{"AP_ID", In, Int64}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const qint64 id = c.in("AP_ID").toInt64();
    Query row(db, QStringLiteral("SELECT AP_Under FROM AnbarPart WHERE AP_ID = :P"));
    row.bind(QStringLiteral("P"), id);
    if (c.in("AP_ID").isNull() || !row.first())
        return c.refuse(-1);
    const bool shelf = !row.at(0).isNull();
    const qint64 parent = shelf ? row.at(0).toInt64() : 0;
    if (warehouseRowExists(db,
                           QStringLiteral("SELECT 1 FROM AnbarPart WHERE AP_Under = :P LIMIT 1"),
                           {{QStringLiteral("P"), id}}))
        return c.refuse(-3);
    if (warehouseRowExists(db, QStringLiteral("SELECT 1 FROM Inventory WHERE AP_ID = :P LIMIT 1"),
                           {{QStringLiteral("P"), id}}))
        return c.refuse(-2);
    Query(db, QStringLiteral("DELETE FROM AnbarPart WHERE AP_ID = :P"))
        .bind(QStringLiteral("P"), id)
        .exec();
    if (shelf)
        Query(db, QStringLiteral("UPDATE AnbarPart SET AP_HasChild = CASE WHEN EXISTS (SELECT 1 "
                                 "FROM AnbarPart S WHERE S.AP_Under = :P) THEN 1 ELSE 0 END WHERE "
                                 "AP_ID = :P"))
            .bind(QStringLiteral("P"), parent)
            .exec();
    c.setReturn(1);
});
