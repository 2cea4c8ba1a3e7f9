// The centre's master data on a branch: the change list the centre gave (`BrEdtObject` of the
// branch file, one row per change with `DoAct` set once it was applied), and in the
// company-year file what the centre's persons, groups and regions carry beyond what the
// branch's own windows fill, and the users' goods visibility list new goods are added to
// ("ALL" for every user until one is set).
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;

REGISTER_SCHEMA_STEP(10600, Branch, "the centre's change list", R"SQL(
CREATE TABLE BrEdtObject (
    CntID INTEGER NOT NULL,
    EdtKind VARCHAR(3),
    ObjKind VARCHAR(10),
    ObjCode VARCHAR(30),
    EdDate VARCHAR(50),
    EdTime VARCHAR(50),
    DoAct @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_BrEdtObject PRIMARY KEY (CntID)
);
CREATE INDEX IX_BrEdtObject_Kind ON BrEdtObject (ObjKind);
)SQL");

REGISTER_SCHEMA_CODE(
    10600, CompanyYear, "the centre's groups, regions and goods visibility",
    [](tavrik::db::Connection& c) {
        // Every user keeps seeing every goods item until a list is set.
        addColumnsIfMissing(c, QStringLiteral("Users"), {{"Vi_Kala", "@TEXT DEFAULT 'ALL'"}});
        c.execute(QStringLiteral("UPDATE Users SET Vi_Kala = 'ALL' WHERE Vi_Kala IS NULL"));
        addColumnsIfMissing(c, QStringLiteral("Guy_Group"),
                            {{"GG_Desc", "VARCHAR(240)"},
                             {"GG_Formula", "VARCHAR(2000)"},
                             {"GG_PFurmula", "VARCHAR(2000)"},
                             {"GGP_Id", "INTEGER"}});
        addColumnsIfMissing(c, QStringLiteral("Guy_Region"),
                            {{"GR_Desc", "@TEXT"},
                             {"GR_ManageOfVisit", "VARCHAR(6)"},
                             {"GR_Visitor", "VARCHAR(6)"},
                             {"GR_VisitSchID", "INTEGER"}});
    });
