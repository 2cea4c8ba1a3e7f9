// The Radin scales of the store and the goods held in their memory slots; the two procedures
// that create and delete a scale with its slots; the demo's scale.

#include "database/Demo.h"
#include "database/Schema.h"
#include "devices/scales/ScaleRecords.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::database::ddl;
using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;

// Sets up the storage of the label scales: the tables Scale and Scale_PluList, the procedures that
// create and delete a scale, and a demo scale. Scale must be created first because the slot table
// refers to it. New_Scale writes a scale together with its full set of slot rows, and the rest of
// the code relies on those rows being there. The demo step goes through the same procedure, so its
// scale gets its slots the same way.
REGISTER_SCHEMA_CODE(4110, CompanyYear, "label scales and their memory slots", [](Connection& c) {
    // Each table is tested by itself, so running this again keeps existing rows and adds only the
    // table that is absent.
    if (!tavrik::db::tableExists(c, QStringLiteral("Scale"))) {
        c.execute(ddl(QStringLiteral(R"SQL(
CREATE TABLE Scale (
    Scale_ID @ID,
    Scale_Name VARCHAR(128) NOT NULL,
    Scale_IP VARCHAR(15),
    S_Location VARCHAR(128),
    Scale_Port INTEGER NOT NULL DEFAULT 0,
    Row_ID VARCHAR(36),
    CONSTRAINT UQ_Scale_Name UNIQUE (Scale_Name)
))SQL"),
                      c.engine()));
    }
    // The key over scale and slot number allows one row per slot. ItemCode may be NULL, which is
    // how an empty slot is stored.
    if (!tavrik::db::tableExists(c, QStringLiteral("Scale_PluList"))) {
        c.execute(ddl(QStringLiteral(R"SQL(
CREATE TABLE Scale_PluList (
    Scale_ID BIGINT NOT NULL REFERENCES Scale (Scale_ID) ON DELETE CASCADE,
    Plu_Num INTEGER NOT NULL,
    ItemCode VARCHAR(50),
    CONSTRAINT PK_Scale_PluList PRIMARY KEY (Scale_ID, Plu_Num)
))SQL"),
                      c.engine()));
    }
});

// Scale_Name, Scale_IP, S_Location, Scale_Port. RETURN_VALUE: 1 created with its empty slots,
// -2 the name is taken, -1 the values cannot make a scale (an empty name, a port out of range).
REGISTER_PROCEDURE(New_Scale,
                   {{"Scale_Name", In, Text},
                    {"Scale_IP", In, Text},
                    {"S_Location", In, Text},
                    {"Scale_Port", In, Int}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString name = c.in("Scale_Name").toString().trimmed();
                       const QString ip = c.in("Scale_IP").toString().trimmed();
                       const qint64 port = c.in("Scale_Port").toInt64();
                       if (name.isEmpty() || name.size() > 128 || ip.size() > 15 || port < 0 ||
                           port > 65535) {
                           c.refuse(-1);
                           return;
                       }
                       // Looks for the trimmed name, the same text that is inserted below.
                       // UQ_Scale_Name would stop a duplicate as well, but asking first lets the
                       // caller get -2 instead of a database error.
                       Query dup(db, QStringLiteral("SELECT 1 FROM Scale WHERE Scale_Name = :N"));
                       dup.bind(QStringLiteral("N"), name);
                       if (dup.first()) {
                           c.refuse(-2);
                           return;
                       }
                       Query ins(db, QStringLiteral("INSERT INTO Scale (Scale_Name, Scale_IP, "
                                                    "S_Location, Scale_Port) VALUES (:N, :I, :L, "
                                                    ":P) RETURNING Scale_ID"));
                       ins.bind(QStringLiteral("N"), name)
                           .bind(QStringLiteral("I"), ip)
                           .bind(QStringLiteral("L"), c.in("S_Location").toString())
                           .bind(QStringLiteral("P"), port)
                           .exec();
                       if (!ins.next()) {
                           c.refuse(-1);
                           return;
                       }
                       // The new key is read before the statement is closed; the slot rows below
                       // need it.
                       const qint64 id = ins[u"Scale_ID"].toInt64();
                       ins.close();
                       // All slot rows are made now, numbered 1 to 100 with ItemCode left NULL.
                       // SetSlotItem only updates rows, so a slot not inserted here could not be
                       // filled later.
                       for (int n = 1; n <= tavrik::devices::kScaleSlots; ++n)
                           Query(db, QStringLiteral("INSERT INTO Scale_PluList (Scale_ID, "
                                                    "Plu_Num) VALUES (:S, :N)"))
                               .bind(QStringLiteral("S"), id)
                               .bind(QStringLiteral("N"), n)
                               .exec();
                       c.setReturn(1);
                   });

// S_ID. RETURN_VALUE: 1 the scale and its slots are gone, -1 there is no such scale.
REGISTER_PROCEDURE(Del_Scale, {{"S_ID", In, Int64}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const qint64 id = c.in("S_ID").toInt64();
    // The slots go before the scale they refer to. The foreign key's cascade would remove them
    // too, but this order does not depend on it.
    Query(db, QStringLiteral("DELETE FROM Scale_PluList WHERE Scale_ID = :S"))
        .bind(QStringLiteral("S"), id)
        .exec();
    Query del(db, QStringLiteral("DELETE FROM Scale WHERE Scale_ID = :S"));
    del.bind(QStringLiteral("S"), id).exec();
    // Scale_ID identifies one scale, so a count other than 1 means that the id matched nothing.
    if (del.rowsAffected() != 1) {
        c.refuse(-1);
        return;
    }
    c.setReturn(1);
});

REGISTER_DEMO_STEP(4110, "scales: a Radin scale with its empty memory slots",
                   [](tavrik::database::DemoContext& d) {
                       tavrik::db::StoredProc sp(d.year, QStringLiteral("New_Scale;1"));
                       sp.param(QStringLiteral("Scale_Name")) = QStringLiteral("ترازوی پیشخوان");
                       // Written in the padded form of the dialog's mask, three digits per group.
                       sp.param(QStringLiteral("Scale_IP")) = QStringLiteral("192.168.001.050");
                       sp.param(QStringLiteral("S_Location")) = QStringLiteral("لبنیات");
                       sp.param(QStringLiteral("Scale_Port")) = 5001;
                       sp.execProc();
                   });
