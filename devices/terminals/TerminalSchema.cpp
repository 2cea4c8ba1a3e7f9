// The tables the card-terminal dispatcher reads: the bank accounts and, per cash station and
// account, the terminal; the bank's own terminal columns for the other edition.

#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::ddl;

// Each step looks before it changes anything, so a database that already has the tables keeps them
// and their rows. An existing table's columns are not compared with the definition here.
REGISTER_SCHEMA_CODE(4100, CompanyYear, "card terminal settings", [](tavrik::db::Connection& c) {
    if (!tavrik::db::tableExists(c, QStringLiteral("Bank_Acc"))) {
        c.execute(ddl(QStringLiteral(R"SQL(
CREATE TABLE Bank_Acc (
    Acc_Code VARCHAR(20) NOT NULL,
    B_Code VARCHAR(10),
    Acc_Name VARCHAR(100),
    CONSTRAINT PK_Bank_Acc PRIMARY KEY (Acc_Code)
))SQL"),
                      c.engine()));
    }
    if (!tavrik::db::tableExists(c, QStringLiteral("Cash_P2P"))) {
        c.execute(ddl(QStringLiteral(R"SQL(
CREATE TABLE Cash_P2P (
    RowId @ID,
    Ch_Code VARCHAR(10) NOT NULL,
    B_Acccode VARCHAR(20) NOT NULL,
    P2p_IsActive @BIT NOT NULL DEFAULT 0,
    P2P_Kind VARCHAR(2),
    P2P_PortKind VARCHAR(20),
    P2P_PortID VARCHAR(100),
    P2P_BaudRate INTEGER NOT NULL DEFAULT 0
))SQL"),
                      c.engine()));
        // Covers the two columns the dispatcher filters by. It is not unique, so a pair may have
        // several rows, and it is created only together with the table.
        c.execute(QStringLiteral("CREATE INDEX IX_Cash_P2P ON Cash_P2P (Ch_Code, B_Acccode)"));
    }
    // The default lets the flag be added to a table with rows, which then start inactive; their
    // null address also keeps them out of the dispatcher's query.
    addColumnsIfMissing(c, QStringLiteral("Bank"),
                        {{"TB_IsPos2PCActive", "@BIT NOT NULL DEFAULT 0"},
                         {"TB_Pos2PcKind", "VARCHAR(2)"},
                         {"TB_Pos2PCPortKind", "VARCHAR(20)"},
                         {"TB_Pos2PCAddr", "VARCHAR(100)"}});
});
