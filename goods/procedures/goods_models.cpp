// Server procedures of goods models (designs) and colours.
//
// A goods item has a model when Model_Inventory holds a row for it and the model, one per
// warehouse that holds the goods item; a model has a colour when Color_Model_Inventory holds
// rows for them, one per goods item and warehouse the model has. Taking a model or colour away
// is refused while any of those rows carries stock (the model or colour "has activity").
//
// New_Model and New_Color hand out the next decimal code in the creating transaction; on
// PostgreSQL under an advisory lock of their own.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Codes are decimal text of at most six digits.
constexpr qint64 kMaxCode = 999999;

bool modelRowExists(Connection& db, const char* sql, const QString& a, const QString& b = {})
{
    Query q(db, QString::fromLatin1(sql));
    q.bind(QStringLiteral("A"), a);
    if (!b.isNull())
        q.bind(QStringLiteral("B"), b);
    return q.first();
}

QString modelText(ProcContext& c, const char* name)
{
    return c.in(name).toString().trimmed();
}

Value modelTextOrNull(ProcContext& c, const char* name)
{
    const QString s = modelText(c, name);
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

// The next code of a table's decimal codes; empty when none is left.
QString nextCode(Connection& db, const QString& table, const QString& column)
{
    if (!db.isSQLite())
        Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || "
                                 "'.%1'))")
                      .arg(table))
            .exec();
    Query q(db, QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    q.exec();
    qint64 highest = 0;
    while (q.next()) {
        bool ok = false;
        const qint64 n = q.at(0).toString().trimmed().toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return highest >= kMaxCode ? QString() : QString::number(highest + 1);
}

} // namespace

// Gives the goods item the model in every warehouse that holds it. Answers 1; -1 no such goods
// item, -2 a goods item in no warehouse, -3 no such model. A warehouse where the goods item
// already has the model keeps its row.
REGISTER_PROCEDURE(Create_Kala_Model, {{"K_Code", In, Text}, {"M_Code", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString k = modelText(c, "K_Code");
                       const QString m = modelText(c, "M_Code");
                       if (!modelRowExists(db, "SELECT 1 FROM KalaId WHERE K_Code = :A", k)) {
                           c.refuse(-1);
                           return;
                       }
                       if (!modelRowExists(db, "SELECT 1 FROM Model WHERE M_Code = :A", m)) {
                           c.refuse(-3);
                           return;
                       }
                       if (!modelRowExists(db, "SELECT 1 FROM Inventory WHERE K_Code = :A", k)) {
                           c.refuse(-2);
                           return;
                       }
                       Query(db, QStringLiteral(
                                     "INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) "
                                     "SELECT i.A_Code, i.K_Code, :M, 0 FROM Inventory i WHERE "
                                     "i.K_Code = :K AND NOT EXISTS (SELECT 1 FROM Model_Inventory "
                                     "x WHERE x.A_Code = i.A_Code AND x.K_Code = i.K_Code AND "
                                     "x.M_Code = :M)"))
                           .bind(QStringLiteral("K"), k)
                           .bind(QStringLiteral("M"), m)
                           .exec();
                       c.setReturn(1);
                   });

// Takes the model, and its colours, away from the goods item. Answers 1; -1 while any of the
// goods item's rows of the model or its colours carries stock.
REGISTER_PROCEDURE(
    RemoveAssignModel, {{"K_Code", In, Text}, {"M_Code", In, Text}}, [](ProcContext& c) {
        Connection& db = c.connection();
        const QString k = modelText(c, "K_Code");
        const QString m = modelText(c, "M_Code");
        if (modelRowExists(db,
                           "SELECT 1 FROM Model_Inventory WHERE K_Code = :A AND M_Code = "
                           ":B AND Mojodi <> 0",
                           k, m) ||
            modelRowExists(db,
                           "SELECT 1 FROM Color_Model_Inventory WHERE K_Code = :A AND "
                           "M_Code = :B AND Mojodi <> 0",
                           k, m)) {
            c.refuse(-1);
            return;
        }
        for (const char* table : {"Color_Model_Inventory", "Model_Inventory"})
            Query(db, QStringLiteral("DELETE FROM %1 WHERE K_Code = :K AND "
                                     "M_Code = :M")
                          .arg(QString::fromLatin1(table)))
                .bind(QStringLiteral("K"), k)
                .bind(QStringLiteral("M"), m)
                .exec();
        c.setReturn(1);
    });

// Gives the model the colour for every goods item and warehouse the model has. Answers 1; -1
// no such colour, -2 no such model, -3 a model that no goods item has.
REGISTER_PROCEDURE(
    Create_Model_Color, {{"M_Code", In, Text}, {"C_Code", In, Text}}, [](ProcContext& c) {
        Connection& db = c.connection();
        const QString m = modelText(c, "M_Code");
        const QString col = modelText(c, "C_Code");
        if (!modelRowExists(db, "SELECT 1 FROM Color WHERE C_Code = :A", col)) {
            c.refuse(-1);
            return;
        }
        if (!modelRowExists(db, "SELECT 1 FROM Model WHERE M_Code = :A", m)) {
            c.refuse(-2);
            return;
        }
        if (!modelRowExists(db, "SELECT 1 FROM Model_Inventory WHERE M_Code = :A", m)) {
            c.refuse(-3);
            return;
        }
        Query(db, QStringLiteral("INSERT INTO Color_Model_Inventory (A_Code, K_Code, M_Code, "
                                 "C_Code, Mojodi) SELECT DISTINCT mi.A_Code, mi.K_Code, mi.M_Code, "
                                 ":C, 0 FROM Model_Inventory mi WHERE mi.M_Code = :M AND NOT "
                                 "EXISTS (SELECT 1 FROM Color_Model_Inventory x WHERE x.A_Code = "
                                 "mi.A_Code AND x.K_Code = mi.K_Code AND x.M_Code = mi.M_Code AND "
                                 "x.C_Code = :C)"))
            .bind(QStringLiteral("M"), m)
            .bind(QStringLiteral("C"), col)
            .exec();
        c.setReturn(1);
    });

// Takes the colour away from the model. Answers 1; -1 while any of its rows carries stock.
REGISTER_PROCEDURE(RemoveAssignColorFromModel, {{"M_Code", In, Text}, {"C_Code", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString m = modelText(c, "M_Code");
                       const QString col = modelText(c, "C_Code");
                       if (modelRowExists(
                               db,
                               "SELECT 1 FROM Color_Model_Inventory WHERE M_Code = :A AND "
                               "C_Code = :B AND Mojodi <> 0",
                               m, col)) {
                           c.refuse(-1);
                           return;
                       }
                       Query(db, QStringLiteral("DELETE FROM Color_Model_Inventory WHERE M_Code = "
                                                ":M AND C_Code = :C"))
                           .bind(QStringLiteral("M"), m)
                           .bind(QStringLiteral("C"), col)
                           .exec();
                       c.setReturn(1);
                   });

// A new model of a maker. Answers 1; -1 when no model code is left, -5 an empty name or no
// such maker. A name in use meets IX_Model.
REGISTER_PROCEDURE(
    New_Model,
    {{"Maker_code", In, Text}, {"M_Name", In, Text}, {"M_Desc", In, Text}, {"Has_Color", In, Bool}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString maker = modelText(c, "Maker_code");
        const QString name = modelText(c, "M_Name");
        if (name.isEmpty() ||
            !modelRowExists(db, "SELECT 1 FROM Sazandeh WHERE M_Code = :A", maker)) {
            c.refuse(-5);
            return;
        }
        const QString code = nextCode(db, QStringLiteral("Model"), QStringLiteral("M_Code"));
        if (code.isEmpty()) {
            c.refuse(-1);
            return;
        }
        Query(db, QStringLiteral("INSERT INTO Model (M_Code, M_Name, M_Desc, "
                                 "Has_Color, Maker_Code) VALUES (:C, :N, :D, :H, "
                                 ":M)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("D"), modelTextOrNull(c, "M_Desc"))
            .bind(QStringLiteral("H"), c.in("Has_Color").toBool() ? 1 : 0)
            .bind(QStringLiteral("M"), maker)
            .exec();
        c.setReturn(1);
    });

// A new colour. Answers 1; -1 when no colour code is left, -5 an empty name. A name in use
// meets IX_Color.
REGISTER_PROCEDURE(New_Color, {{"C_Name", In, Text}, {"C_Desc", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString name = modelText(c, "C_Name");
    if (name.isEmpty()) {
        c.refuse(-5);
        return;
    }
    const QString code = nextCode(db, QStringLiteral("Color"), QStringLiteral("C_Code"));
    if (code.isEmpty()) {
        c.refuse(-1);
        return;
    }
    Query(db, QStringLiteral("INSERT INTO Color (C_Code, C_Name, C_Desc) VALUES (:C, :N, :D)"))
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("D"), modelTextOrNull(c, "C_Desc"))
        .exec();
    c.setReturn(1);
});
