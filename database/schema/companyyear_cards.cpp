// The company-year database: the shop's customer cards and their transactions, the loyalty
// points schemes, and the person and account columns the card payments read. Created where
// missing, so that the persons area may have made some of them first.
#include "database/Schema.h"
#include "platform/db/ConstraintMap.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

namespace {

// dbo.G_HaveCredit on PostgreSQL; SQLite runs the same rule as a C++ function
// (database/procedures/cards_credit.cpp).
const char* const kHaveCredit = R"SQL(
CREATE OR REPLACE FUNCTION G_HaveCredit(arg_guy text, arg_today date, arg_debt numeric)
RETURNS integer LANGUAGE plpgsql STABLE SET search_path FROM CURRENT AS $$
DECLARE
    credit_text text;
    credit numeric;
    debt numeric;
BEGIN
    SELECT replace(trim(COALESCE(G_Credit, '')), ',', '') INTO credit_text
    FROM Guys WHERE Guy_Code = arg_guy;
    IF NOT FOUND OR arg_debt IS NULL THEN
        RETURN 2;
    END IF;
    IF credit_text = '' THEN
        RETURN 1;
    END IF;
    IF credit_text !~ '^-?[0-9]+(\.[0-9]+)?$' THEN
        RETURN 2;
    END IF;
    credit := credit_text::numeric;
    IF credit <= 0 THEN
        RETURN 1;
    END IF;
    SELECT COALESCE(SUM(a.Bedeh - a.Bestan), 0) INTO debt
    FROM Guys_Acc g JOIN Accounting_Code a ON a.Acc_Code = g.Acc_Code
    WHERE g.G_Code = arg_guy;
    RETURN CASE WHEN debt + arg_debt <= credit THEN 1 ELSE 0 END;
END
$$;
)SQL";

} // namespace

REGISTER_SCHEMA_CODE(
    6050, CompanyYear, "customer cards and loyalty points", [](tavrik::db::Connection& c) {
        createTableIfMissing(c, "GCard", R"SQL(
CREATE TABLE GCard (
    CardSN VARCHAR(50) NOT NULL,
    CardType VARCHAR(2),
    GuyCode VARCHAR(20),
    LastStatus VARCHAR(1) NOT NULL DEFAULT 'A',
    LastValue @MONEY NOT NULL DEFAULT 0,
    ExpShDate VARCHAR(10),
    CONSTRAINT PK_GCard PRIMARY KEY (CardSN)
);
)SQL");
        // Wrong password attempts in a row; the counter stops trying the card at the limit.
        addColumnsIfMissing(c, QStringLiteral("GCard"),
                            {{"CardType", "VARCHAR(2)"},
                             {"ExpShDate", "VARCHAR(10)"},
                             {"PassErrCount", "INTEGER NOT NULL DEFAULT 0"}});
        createTableIfMissing(c, "GCard_TAction", R"SQL(
CREATE TABLE GCard_TAction (
    TA_NU @ID,
    CardSN VARCHAR(50) NOT NULL,
    TA_ActionKind VARCHAR(1) NOT NULL,
    TA_ActionType VARCHAR(1),
    TA_User VARCHAR(100),
    TA_Date @DATETIME,
    TA_Value @MONEY NOT NULL DEFAULT 0,
    AftCardValue @MONEY NOT NULL DEFAULT 0,
    TA_Desc VARCHAR(250),
    TA_ParentNU BIGINT,
    LinkID BIGINT
);
CREATE INDEX IX_GCard_TAction_CardSN ON GCard_TAction (CardSN);
)SQL");
        // A deduction taken at the counter stays pending until its invoice is issued; an
        // abandoned sale cancels it and gives the amount back to the card.
        addColumnsIfMissing(c, QStringLiteral("GCard_TAction"),
                            {{"TA_IsCommit", "@BIT NOT NULL DEFAULT 1"},
                             {"TA_IsCancel", "@BIT NOT NULL DEFAULT 0"}});
        createTableIfMissing(c, "Lu_NPointH", R"SQL(
CREATE TABLE Lu_NPointH (
    NP_ID @ID,
    NP_Kind VARCHAR(2) NOT NULL,
    NP_Desc VARCHAR(250),
    NP_IsActive @BIT NOT NULL DEFAULT 1,
    RequirePoint INTEGER NOT NULL DEFAULT 0,
    GainedCredit @MONEY NOT NULL DEFAULT 0,
    NP_AzDate @DATETIME,
    NP_TaDate @DATETIME
);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("Guys"),
                            {{"Print_Title", "VARCHAR(150)"}, {"LoyaltyScore", "INTEGER"}});
        // The heading a person's detail account sits under (the card accounts are found by it).
        addColumnsIfMissing(c, QStringLiteral("Guys_Acc"), {{"P_Code", "VARCHAR(20)"}});
        addColumnsIfMissing(
            c, QStringLiteral("AutoCode"),
            {{"Acc_GCreditCard", "VARCHAR(20)"}, {"Acc_GDebitCard", "VARCHAR(20)"}});
        addColumnsIfMissing(c, QStringLiteral("AutoHesab"),
                            {{"Acc_GiftCardHazineh", "VARCHAR(20)"}});
        tavrik::db::ConstraintMap::declare(QStringLiteral("PK_GCard"));
        if (!c.isSQLite())
            c.execute(QString::fromUtf8(kHaveCredit));
    });
