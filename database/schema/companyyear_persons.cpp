// The company-year database: persons. `Guys` (made by the start-up with its key columns) gets
// every column a person record carries, with its unique name and club-membership code;
// `Guys_Acc` its unique account code; the phone book the person's link and the columns the
// person windows fill; beside them the price and advertising groups, regions and tax cities.
// Tables an earlier step of another area may have made are completed, not
// made again.
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    6000, CompanyYear, "persons, their accounts, groups and phone-book links",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Guys"),
                            {{"G_Kind", "SMALLINT NOT NULL DEFAULT 0"},
                             {"BuyerKind", "VARCHAR(1)"},
                             {"BYPrice", "@MONEY NOT NULL DEFAULT 0"},
                             {"BYKind", "@BIT NOT NULL DEFAULT 0"},
                             {"G_Active", "@BIT NOT NULL DEFAULT 1"},
                             {"G_Group", "INTEGER"},
                             {"G_Region", "INTEGER"},
                             {"PersonelCode", "VARCHAR(20)"},
                             {"Fax", "VARCHAR(30)"},
                             {"Postal_Code", "VARCHAR(20)"},
                             {"Office_Name", "VARCHAR(150)"},
                             {"Office_Adr", "VARCHAR(250)"},
                             {"Office_Tel1", "VARCHAR(30)"},
                             {"Office_Tel2", "VARCHAR(30)"},
                             {"Mail", "VARCHAR(100)"},
                             {"Web", "VARCHAR(100)"},
                             {"Print_Title", "VARCHAR(150)"},
                             {"GurantName", "VARCHAR(50)"},
                             {"GurantTel", "VARCHAR(30)"},
                             {"GurantMobile", "VARCHAR(30)"},
                             {"GurantAddr", "VARCHAR(250)"},
                             {"GurantDesc", "@TEXT"},
                             {"G_RFIDCode", "VARCHAR(50)"},
                             {"G_RFIDPass", "VARCHAR(50)"},
                             {"LoyaltySitePass", "VARCHAR(50)"},
                             {"LoyaltyScore", "@MONEY NOT NULL DEFAULT 0"},
                             {"G_SMSNumber", "VARCHAR(20)"},
                             {"RecommenderID", "VARCHAR(20)"},
                             {"National_Code", "VARCHAR(20)"},
                             {"Tax_Skind", "SMALLINT DEFAULT 8"},
                             {"Tax_OstanCode", "INTEGER"},
                             {"Tax_CityCode", "INTEGER"},
                             {"Tax_PreTelCode", "VARCHAR(10)"},
                             {"User_id", "VARCHAR(10)"},
                             {"Tarikh", "@DATETIME"},
                             {"G_Ref", "VARCHAR(20)"},
                             {"GRef_BrCode", "VARCHAR(10)"}});
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Guys ON Guys (G_Name)"));
        // Not named after the table: a key violation is told by the name it carries, and
        // "IX_Guys" is the name of the duplicate-name one.
        c.execute(QStringLiteral("CREATE UNIQUE INDEX UQ_Guy_RFIDCode ON Guys (G_RFIDCode)"));
        c.execute(QStringLiteral("CREATE INDEX IX_Guy_Mobile ON Guys (Mobile)"));
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Guys_Acc ON Guys_Acc (Acc_Code)"));
        addColumnsIfMissing(c, QStringLiteral("Telephone"),
                            {{"Guys_Code", "VARCHAR(20)"}, {"Title", "VARCHAR(50)"}});
        c.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Telephone_Mobile ON Telephone (Mobile)"));
        createTableIfMissing(c, "Guy_Group", R"SQL(
CREATE TABLE Guy_Group (
    GG_Id INTEGER NOT NULL,
    GG_Name VARCHAR(100) NOT NULL,
    GG_IsPriceGroup @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Guy_Group PRIMARY KEY (GG_Id)
);
)SQL");
        createTableIfMissing(c, "Guy_Group_Member", R"SQL(
CREATE TABLE Guy_Group_Member (
    RowId @ID,
    GG_ID INTEGER NOT NULL,
    Guy_Code VARCHAR(20) NOT NULL
);
CREATE UNIQUE INDEX IX_Guy_Group_Member ON Guy_Group_Member (GG_ID, Guy_Code);
)SQL");
        createTableIfMissing(c, "Guy_Region", R"SQL(
CREATE TABLE Guy_Region (
    GR_Id INTEGER NOT NULL,
    GR_Name VARCHAR(100) NOT NULL,
    PGR_Id INTEGER,
    CONSTRAINT PK_Guy_Region PRIMARY KEY (GR_Id)
);
)SQL");
        createTableIfMissing(c, "TaxCity", R"SQL(
CREATE TABLE TaxCity (
    CityCode INTEGER NOT NULL,
    CityName VARCHAR(100) NOT NULL,
    OstanCode INTEGER,
    CONSTRAINT PK_TaxCity PRIMARY KEY (CityCode)
);
)SQL");
        // The customer cards (`GCard`) are made with the card actions and points.
    });
