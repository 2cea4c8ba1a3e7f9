// The company-year database: what the warehouse windows keep besides the goods tables. A
// warehouse's keeper and its unique name, the two-level tree of sections and shelves, the
// users' warehouse visibility lists, the personnel columns a keeper is created with, and an
// integer key per stock row for the paged lists of links and limits (SQLite has its row
// number already).
#include "database/Schema.h"

#include "platform/db/Catalog.h"
#include "platform/db/ConstraintMap.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::db::ConstraintMap;

REGISTER_SCHEMA_CODE(
    5200, CompanyYear, "warehouses, sections and shelves, keepers", [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("AnbarId"), {{"M_PCode", "VARCHAR(6)"}});
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_AnbarId ON AnbarId (A_Name)"));
        ConstraintMap::declare(QStringLiteral("IX_AnbarId"));
        ConstraintMap::declare(QStringLiteral("PK_AnbarId"));

        createTableIfMissing(c, "AnbarPart", R"SQL(
CREATE TABLE AnbarPart (
    AP_ID @ID,
    A_Code VARCHAR(5) NOT NULL,
    AP_Name VARCHAR(100)
);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("AnbarPart"),
                            {{"AP_Under", "INTEGER"}, {"AP_HasChild", "@BIT NOT NULL DEFAULT 0"}});
        // Sections and shelves share one name space per warehouse.
        c.execute(
            QStringLiteral("CREATE UNIQUE INDEX IX_AnbarPart ON AnbarPart (A_Code, AP_Name)"));
        c.execute(QStringLiteral("CREATE INDEX IX_AnbarPart_Under ON AnbarPart (AP_Under)"));
        ConstraintMap::declare(QStringLiteral("IX_AnbarPart"));
        // The sale ceiling the limits report prints beside the limits.
        addColumnsIfMissing(c, QStringLiteral("Inventory"),
                            {{"Saghf_Forosh", "@QTY NOT NULL DEFAULT 0"}});
        c.execute(QStringLiteral("CREATE INDEX IX_Inventory_AP_ID ON Inventory (AP_ID)"));
        // A warehouse's deletion asks whether any movement names it.
        c.execute(QStringLiteral("CREATE INDEX IX_Kardex_A_Code ON Kardex (A_Code, K_Code)"));

        addColumnsIfMissing(c, QStringLiteral("Users"), {{"Vi_Anbar", "VARCHAR(1000)"}});

        addColumnsIfMissing(c, QStringLiteral("Personnel"),
                            {{"P_FName", "VARCHAR(50)"},
                             {"P_NCode", "VARCHAR(20)"},
                             {"P_Tel", "VARCHAR(15)"},
                             {"P_Mobile", "VARCHAR(15)"},
                             {"P_Add", "VARCHAR(250)"},
                             {"P_Title", "VARCHAR(50)"},
                             {"P_FWDate", "@DATETIME"},
                             {"P_BDate", "@DATETIME"},
                             {"P_EDate", "@DATETIME"},
                             {"P_SalaryRate", "@MONEY NOT NULL DEFAULT 0"},
                             {"P_S_Taahol", "@BIT NOT NULL DEFAULT 0"},
                             {"P_S_TimeShift", "@BIT NOT NULL DEFAULT 0"},
                             {"P_LastWorkStatus", "INTEGER"},
                             {"P_IssueCode", "VARCHAR(20)"},
                             {"P_ChildNo", "INTEGER NOT NULL DEFAULT 0"},
                             {"P_Sex", "@BIT NOT NULL DEFAULT 0"},
                             {"P_Nation", "VARCHAR(50)"},
                             {"P_IsActice", "@BIT NOT NULL DEFAULT 1"},
                             {"P_IsMarketMan", "@BIT NOT NULL DEFAULT 0"},
                             {"P_MarketManDefValue", "@MONEY NOT NULL DEFAULT 0"},
                             {"P_IsMessenger", "@BIT NOT NULL DEFAULT 0"}});
        // The names the personnel procedure's callers test.
        c.execute(QStringLiteral("CREATE UNIQUE INDEX PK_Personal ON Personnel (P_Code)"));
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Personal ON Personnel (P_Name)"));
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Personnel_Acc ON Personnel_Acc "
                                 "(Acc_Code)"));
        for (const char* n : {"PK_Personal", "IX_Personal", "IX_Personnel_Acc"})
            ConstraintMap::declare(QString::fromLatin1(n));
        createTableIfMissing(c, "P_LastStatusWork", R"SQL(
CREATE TABLE P_LastStatusWork (
    LS_ID INTEGER NOT NULL,
    LS_Name VARCHAR(50) NOT NULL,
    CONSTRAINT PK_P_LastStatusWork PRIMARY KEY (LS_ID)
);
INSERT INTO P_LastStatusWork (LS_ID, LS_Name) VALUES (1, 'شاغل');
INSERT INTO P_LastStatusWork (LS_ID, LS_Name) VALUES (2, 'پاره وقت');
)SQL");

        if (c.isPostgreSQL()) {
            if (!tavrik::db::columnExists(c, QStringLiteral("Inventory"),
                                          QStringLiteral("Inv_RowId")))
                c.execute(QStringLiteral("ALTER TABLE Inventory ADD COLUMN Inv_RowId BIGSERIAL"));
            c.execute(
                QStringLiteral("CREATE UNIQUE INDEX IX_Inventory_RowId ON Inventory (Inv_RowId)"));
        }
    });
