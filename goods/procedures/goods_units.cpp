// Server procedures of the units of measure (Unit1): a new unit and the deletion of one that
// no goods item counts in.
//
// New_Unit answers 123 on success, the value the branch synchronisation waits for (and not
// negative, which is all the units window asks). Codes are handed out in the creating
// transaction; on PostgreSQL under an advisory lock that only unit creations take.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

constexpr int kUnitCreated = 123;
constexpr int kNameWidth = 50;
constexpr int kTaxIdWidth = 100;

} // namespace

// Sn_UnitID 0 lets the server choose the code (the greatest plus one); another value is the
// code to use. Answers 123; -2 a proposed code in use, -3 a name in use (without regard to
// letter case and surrounding blanks), -123 an empty name.
REGISTER_PROCEDURE(New_Unit,
                   {{"Sn_UnitID", In, Int},
                    {"U_Name", In, Text},
                    {"U_PointFlag", In, Bool},
                    {"Tax_UnitID", In, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       if (!db.isSQLite())
                           Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext("
                                                    "current_schema() || '.Unit1'))"))
                               .exec();
                       const QString name = c.in("U_Name").toString().trimmed();
                       if (name.isEmpty()) {
                           c.refuse(-123);
                           return;
                       }
                       if (Query(db, QStringLiteral("SELECT 1 FROM Unit1 WHERE "
                                                    "LOWER(TRIM(Name)) = LOWER(:N)"))
                               .bind(QStringLiteral("N"), name)
                               .first()) {
                           c.refuse(-3);
                           return;
                       }
                       qint64 code = c.in("Sn_UnitID").toInt64();
                       if (code > 0) {
                           if (Query(db, QStringLiteral("SELECT 1 FROM Unit1 WHERE U_Code1 = :C"))
                                   .bind(QStringLiteral("C"), code)
                                   .first()) {
                               c.refuse(-2);
                               return;
                           }
                       } else {
                           code = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(U_Code1), "
                                                                   "0) + 1 FROM Unit1"))
                                      .toInt64();
                       }
                       const QString tax = c.in("Tax_UnitID").toString().trimmed();
                       Query(db, QStringLiteral("INSERT INTO Unit1 (U_Code1, Name, PointFlag, "
                                                "Tax_UnitID) VALUES (:C, :N, :P, :T)"))
                           .bind(QStringLiteral("C"), code)
                           .bind(QStringLiteral("N"), name.left(kNameWidth))
                           .bind(QStringLiteral("P"), c.in("U_PointFlag").toBool() ? 1 : 0)
                           .bind(QStringLiteral("T"), tax.isEmpty() ? Value::null(Value::Type::Text)
                                                                    : Value(tax.left(kTaxIdWidth)))
                           .exec();
                       c.setReturn(kUnitCreated);
                   });

// Answers 1 when the unit is gone; -2 when a goods item counts in it as its first unit, -123
// when there is no such unit. A goods item's second unit is a pack unit of Unit2, another
// table, so no goods item holds a unit of this table as its second one.
REGISTER_PROCEDURE(Del_Unit, {{"UnitID", In, Int}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const qint64 code = c.in("UnitID").toInt64();
    if (!Query(db, QStringLiteral("SELECT 1 FROM Unit1 WHERE U_Code1 = :C"))
             .bind(QStringLiteral("C"), code)
             .first()) {
        c.refuse(-123);
        return;
    }
    if (Query(db, QStringLiteral("SELECT 1 FROM KalaId WHERE U_Code1 = :C"))
            .bind(QStringLiteral("C"), code)
            .first()) {
        c.refuse(-2);
        return;
    }
    Query(db, QStringLiteral("DELETE FROM Unit1 WHERE U_Code1 = :C"))
        .bind(QStringLiteral("C"), code)
        .exec();
    c.setReturn(1);
});
