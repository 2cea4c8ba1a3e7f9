// The company-year database: what the persons windows need beside the person record. A row key
// of Guys for the paged list (SQLite's rowid; a serial column on PostgreSQL) with the list's
// orders and the name's search index; the persons' opening-balance links (`LinkNewItem`); the
// chart's parent and child columns the detail accounts read; the personnel and shareholder
// columns the pickers and editors show; the SQL functions Last_Code and RegionFullName for
// PostgreSQL (SQLite runs them as C++ functions, persons_functions.cpp).
#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/SearchIndex.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    6100, CompanyYear, "persons list key, opening links, personnel and shareholder columns",
    [](tavrik::db::Connection& c) {
        if (c.isPostgreSQL()) {
            c.execute(QStringLiteral("ALTER TABLE Guys ADD COLUMN G_RowId BIGSERIAL"));
            c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Guys_RowId ON Guys (G_RowId)"));
            c.execute(QStringLiteral("CREATE INDEX IX_Guys_CodeOrder ON Guys (Guy_Code, G_RowId)"));
            c.execute(QStringLiteral("CREATE INDEX IX_Guys_NameOrder ON Guys (G_Name, G_RowId)"));
        } else {
            c.execute(QStringLiteral("CREATE INDEX IX_Guys_NameOrder ON Guys (G_Name)"));
        }
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Guys_RFID ON Guys (G_RFIDCode)"));
        createTableIfMissing(c, "LinkNewItem", R"SQL(
CREATE TABLE LinkNewItem (
    Row_Id @ID,
    G_Code VARCHAR(20) NOT NULL,
    A_Num INTEGER NOT NULL,
    Acc_Code VARCHAR(20) NOT NULL,
    Price @MONEY NOT NULL DEFAULT 0,
    Kind @BIT NOT NULL DEFAULT 0
);
CREATE INDEX IX_LinkNewItem_G_Code ON LinkNewItem (G_Code);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("Accounting_Code"),
                            {{"P_Code", "VARCHAR(20)"},
                             {"Can_Child", "@BIT NOT NULL DEFAULT 1"},
                             {"ReadOnly", "@BIT NOT NULL DEFAULT 0"},
                             {"Status", "VARCHAR(10)"},
                             {"Acc_Type", "VARCHAR(10)"}});
        addColumnsIfMissing(c, QStringLiteral("Guys_Acc"), {{"Active", "@BIT NOT NULL DEFAULT 1"}});
        addColumnsIfMissing(c, QStringLiteral("SahamDaran"),
                            {{"Sh_Code", "VARCHAR(20)"},
                             {"Sh_Name", "VARCHAR(100)"},
                             {"Sh_NCode", "VARCHAR(20)"},
                             {"Sh_Tel", "VARCHAR(30)"},
                             {"Sh_Mobile", "VARCHAR(20)"},
                             {"Sh_Add", "VARCHAR(250)"},
                             {"Sh_Desc", "VARCHAR(250)"}});
        addColumnsIfMissing(c, QStringLiteral("Personnel"),
                            {{"P_FName", "VARCHAR(50)"},
                             {"P_NCode", "VARCHAR(20)"},
                             {"P_Tel", "VARCHAR(15)"},
                             {"P_Mobile", "VARCHAR(15)"},
                             {"P_Add", "VARCHAR(250)"},
                             {"P_Title", "VARCHAR(50)"},
                             {"P_SalaryRate", "@MONEY NOT NULL DEFAULT 0"},
                             {"P_BDate", "@DATETIME"},
                             {"P_EDate", "@DATETIME"},
                             {"P_FWDate", "@DATETIME"},
                             {"P_S_Taahol", "@BIT NOT NULL DEFAULT 0"},
                             {"P_S_TimeShift", "@BIT NOT NULL DEFAULT 0"},
                             {"P_LastWorkStatus", "INTEGER"},
                             {"P_IssueCode", "VARCHAR(30)"},
                             {"P_ChildNo", "INTEGER NOT NULL DEFAULT 0"},
                             {"P_Sex", "@BIT NOT NULL DEFAULT 0"},
                             {"P_Nation", "VARCHAR(50)"},
                             {"P_IsMessenger", "@BIT NOT NULL DEFAULT 0"}});
        createTableIfMissing(c, "P_LastStatusWork", R"SQL(
CREATE TABLE P_LastStatusWork (
    LS_ID INTEGER NOT NULL,
    LS_Name VARCHAR(100) NOT NULL,
    CONSTRAINT PK_P_LastStatusWork PRIMARY KEY (LS_ID)
);
)SQL");
        // The name search of the persons list narrows its rows through a trigram index.
        tavrik::db::createSearchIndex(
            c, {QStringLiteral("IX_Guys_Search"),
                QStringLiteral("Guys"),
                c.isSQLite() ? QStringLiteral("rowid") : QStringLiteral("G_RowId"),
                {QStringLiteral("G_Name")}});
    });

REGISTER_SCHEMA_CODE(6110, CompanyYear, "account and region functions",
                     [](tavrik::db::Connection& c) {
                         if (c.isSQLite())
                             return;
                         // The next free code under a group: the group's code followed by the
                         // child's digits (the length of the next level in Accounting_Lvl, else
                         // four more), one above the highest used.
                         c.execute(QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION Last_Code(p_parent text) RETURNS varchar
LANGUAGE sql STABLE AS $$
    WITH p AS (
        SELECT a.Acc_Code AS code,
               COALESCE((SELECT l.Lvl_Len FROM Accounting_Lvl l WHERE l.Acc_Lvl = a.Acc_Level + 1),
                        length(a.Acc_Code) + 4) AS len
        FROM Accounting_Code a WHERE a.Acc_Code = Last_Code.p_parent
    ), used AS (
        SELECT substr(x.code, length(p.code) + 1) AS tail FROM p, (
            SELECT Acc_Code AS code FROM Accounting_Code UNION SELECT Acc_Code FROM Guys_Acc) x
        WHERE length(x.code) = p.len AND substr(x.code, 1, length(p.code)) = p.code
          AND substr(x.code, length(p.code) + 1) ~ '^[0-9]+$'
    )
    SELECT (p.code || lpad((COALESCE((SELECT MAX(tail::bigint) FROM used), 0) + 1)::text,
                           p.len - length(p.code), '0'))::varchar
    FROM p
    WHERE COALESCE((SELECT MAX(tail::bigint) FROM used), 0) + 1 < power(10, p.len - length(p.code))
$$;
)SQL"));
                         // A region's name after its parents' names, bounded in depth so that a
                         // loop of parents ends.
                         c.execute(QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION RegionFullName(p_id integer) RETURNS varchar
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up(id, parent, name, depth) AS (
        SELECT r.GR_Id, r.PGR_Id, r.GR_Name::text, 1 FROM Guy_Region r WHERE r.GR_Id = RegionFullName.p_id
        UNION ALL
        SELECT r.GR_Id, r.PGR_Id, r.GR_Name::text, up.depth + 1
        FROM Guy_Region r JOIN up ON r.GR_Id = up.parent WHERE up.depth < 32
    )
    SELECT string_agg(name, ' - ' ORDER BY depth DESC)::varchar FROM up
$$;
)SQL"));
                     });

// The next person code is the highest code of digits plus one: an index on that number, over the
// rows whose code is digits only, answers it from one entry instead of every person. The
// predicate is the one NextGuyCode states, word for word, so that the planner may use it.
REGISTER_SCHEMA_CODE(6120, CompanyYear, "person code number index", [](tavrik::db::Connection& c) {
    c.execute(c.isSQLite()
                  ? QStringLiteral("CREATE INDEX IX_Guys_CodeNumber ON Guys (CAST(Guy_Code AS "
                                   "INTEGER)) WHERE Guy_Code <> '' AND Guy_Code NOT GLOB "
                                   "'*[^0-9]*' AND LENGTH(Guy_Code) <= 5")
                  : QStringLiteral("CREATE INDEX IX_Guys_CodeNumber ON Guys ((CAST(Guy_Code AS "
                                   "INTEGER))) WHERE Guy_Code ~ '^[0-9]{1,5}$'"));
});

// The person picker lists the persons by name, a NULL name as an empty one: an index on that
// expression (and the row key) gives its pages and the first name not below a typed text.
REGISTER_SCHEMA_CODE(6130, CompanyYear, "person name order of the picker",
                     [](tavrik::db::Connection& c) {
                         c.execute(c.isSQLite()
                                       ? QStringLiteral("CREATE INDEX IX_Guys_NamePick ON Guys "
                                                        "(COALESCE(G_Name, ''))")
                                       : QStringLiteral("CREATE INDEX IX_Guys_NamePick ON Guys "
                                                        "((COALESCE(G_Name, '')), G_RowId)"));
                     });
