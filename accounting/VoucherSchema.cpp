// The company-year database: the chart of accounts and the accounting vouchers, a header in
// HeadS and its articles in Sanad. Every operation that posts (the cashier settlement now,
// invoices and the voucher window later) writes these tables; the database keeps each
// header's totals and balance and each account's totals in step with the articles.
#include "platform/db/Connection.h"
#include "platform/db/SchemaSteps.h"

// Builds the tables behind posting and the triggers that carry each article's amounts into its
// voucher header and its account. Step 2600 creates the tables; step 2610 then installs triggers
// on Sanad, so it depends on 2600 having run, and both need HeadS with its total columns to exist
// already. A writer therefore touches only Sanad, and T_BEDEH, T_BESTAN, Balance and the account's
// Bedeh and Bestan follow inside the same transaction. The foreign keys mean that a header and an
// account must be there before an article can name them. Sanad_NumLock is seeded with its single
// row, Id 1 and LastNum 0.
REGISTER_SCHEMA_STEP(2600, CompanyYear, "chart of accounts and voucher articles", R"SQL(
CREATE TABLE Accounting_Code (
    Acc_Code VARCHAR(20) NOT NULL,
    Acc_Name VARCHAR(60) NOT NULL,
    Acc_Level INTEGER NOT NULL DEFAULT 4,
    Has_Child @BIT NOT NULL DEFAULT 0,
    Bedeh @MONEY NOT NULL DEFAULT 0,
    Bestan @MONEY NOT NULL DEFAULT 0,
    L_Bedeh @MONEY NOT NULL DEFAULT 0,
    L_Bestan @MONEY NOT NULL DEFAULT 0,
    Desc_In_Sanad VARCHAR(240),
    CONSTRAINT PK_Accounting_Code PRIMARY KEY (Acc_Code)
);
ALTER TABLE HeadS ADD COLUMN Note VARCHAR(1000);
ALTER TABLE HeadS ADD COLUMN AccuntManName VARCHAR(100);
CREATE TABLE LinkNumber (
    LinkId @ID,
    NuKH INTEGER,
    NuFO INTEGER,
    NuBKH INTEGER,
    NuBFO INTEGER,
    NuMoney INTEGER,
    NuCsc INTEGER,
    NuKH_S INTEGER,
    NuFO_S INTEGER,
    NuRetail INTEGER,
    DS_ID BIGINT,
    NuShift INTEGER
);
CREATE TABLE Sanad (
    ID @ID,
    Num INTEGER NOT NULL,
    Acc_Code VARCHAR(20) NOT NULL,
    BEDEH @MONEY NOT NULL DEFAULT 0,
    BESTAN @MONEY NOT NULL DEFAULT 0,
    NOTE VARCHAR(240),
    Comment @TEXT,
    Edit_FLag @BIT NOT NULL DEFAULT 0,
    ExpenseCenter VARCHAR(5),
    Auto_Create @BIT NOT NULL DEFAULT 0,
    Type @BIT NOT NULL DEFAULT 0,
    Act_Code BIGINT,
    tarikh @DATETIME,
    CONSTRAINT FK_Sanad_HeadS FOREIGN KEY (Num) REFERENCES HeadS (A_Num),
    CONSTRAINT FK_Sanad_Accounting_Code FOREIGN KEY (Acc_Code) REFERENCES Accounting_Code (Acc_Code),
    CONSTRAINT CK_Sanad_OneSide CHECK (BEDEH >= 0 AND BESTAN >= 0)
);
CREATE INDEX IX_Sanad_Num ON Sanad (Num);
CREATE INDEX IX_Sanad_Acc_Code ON Sanad (Acc_Code);
CREATE INDEX IX_Sanad_Act_Code ON Sanad (Act_Code);
CREATE TABLE Sanad_NumLock (
    Id INTEGER NOT NULL,
    LastNum INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT PK_Sanad_NumLock PRIMARY KEY (Id)
);
INSERT INTO Sanad_NumLock (Id, LastNum) VALUES (1, 0);
)SQL");

// Totals follow the articles. The amounts are added, not summed again, so that two stations
// posting at once on PostgreSQL each add to the row the other committed; SQLite keeps
// fractional amounts as doubles, so its sums are rounded back to the four decimals.
REGISTER_SCHEMA_CODE(2610, CompanyYear, "voucher and account totals",
                     [](tavrik::db::Connection& c) {
                         // SQLite has no stored functions, so each event gets a trigger with its
                         // own statements; PostgreSQL shares one function between the three
                         // events. A change to the arithmetic has to be made in both branches.
                         if (c.isSQLite()) {
                             // Balance is set by a second UPDATE because the expressions of one
                             // UPDATE read the row as it was before it, so the new totals would
                             // not be seen yet. The comparison is exact, which is why the rounding
                             // matters: 0.1 + 0.2 as doubles is not equal to 0.3, but rounded to
                             // four decimals it is. The update trigger takes the old amounts from
                             // the old header and account and adds the new ones to the new, so an
                             // article moved from voucher 5 to 7 corrects both. An edit of NOTE
                             // alone fires nothing.
                             c.execute(QStringLiteral(R"SQL(
CREATE TRIGGER T_Sanad_Insert AFTER INSERT ON Sanad BEGIN
    UPDATE HeadS SET T_BEDEH = ROUND(T_BEDEH + NEW.BEDEH, 4), T_BESTAN = ROUND(T_BESTAN + NEW.BESTAN, 4)
        WHERE A_Num = NEW.Num;
    UPDATE HeadS SET Balance = CASE WHEN T_BEDEH = T_BESTAN THEN 1 ELSE 0 END WHERE A_Num = NEW.Num;
    UPDATE Accounting_Code SET Bedeh = ROUND(Bedeh + NEW.BEDEH, 4), Bestan = ROUND(Bestan + NEW.BESTAN, 4)
        WHERE Acc_Code = NEW.Acc_Code;
END;
CREATE TRIGGER T_Sanad_Delete AFTER DELETE ON Sanad BEGIN
    UPDATE HeadS SET T_BEDEH = ROUND(T_BEDEH - OLD.BEDEH, 4), T_BESTAN = ROUND(T_BESTAN - OLD.BESTAN, 4)
        WHERE A_Num = OLD.Num;
    UPDATE HeadS SET Balance = CASE WHEN T_BEDEH = T_BESTAN THEN 1 ELSE 0 END WHERE A_Num = OLD.Num;
    UPDATE Accounting_Code SET Bedeh = ROUND(Bedeh - OLD.BEDEH, 4), Bestan = ROUND(Bestan - OLD.BESTAN, 4)
        WHERE Acc_Code = OLD.Acc_Code;
END;
CREATE TRIGGER T_Sanad_Update AFTER UPDATE OF Num, Acc_Code, BEDEH, BESTAN ON Sanad BEGIN
    UPDATE HeadS SET T_BEDEH = ROUND(T_BEDEH - OLD.BEDEH, 4), T_BESTAN = ROUND(T_BESTAN - OLD.BESTAN, 4)
        WHERE A_Num = OLD.Num;
    UPDATE HeadS SET T_BEDEH = ROUND(T_BEDEH + NEW.BEDEH, 4), T_BESTAN = ROUND(T_BESTAN + NEW.BESTAN, 4)
        WHERE A_Num = NEW.Num;
    UPDATE HeadS SET Balance = CASE WHEN T_BEDEH = T_BESTAN THEN 1 ELSE 0 END
        WHERE A_Num IN (OLD.Num, NEW.Num);
    UPDATE Accounting_Code SET Bedeh = ROUND(Bedeh - OLD.BEDEH, 4), Bestan = ROUND(Bestan - OLD.BESTAN, 4)
        WHERE Acc_Code = OLD.Acc_Code;
    UPDATE Accounting_Code SET Bedeh = ROUND(Bedeh + NEW.BEDEH, 4), Bestan = ROUND(Bestan + NEW.BESTAN, 4)
        WHERE Acc_Code = NEW.Acc_Code;
END;
)SQL"));
                             // The statements below are PL/pgSQL, which SQLite cannot parse.
                             return;
                         }
                         // An update runs both blocks: changing an article from 100 to 80 first
                         // subtracts 100, then adds 80, even when header and account stay the
                         // same. SET search_path FROM CURRENT fixes the path in force at creation,
                         // so the unqualified table names resolve the same way whatever path the
                         // posting session uses. The result of an AFTER row trigger is ignored,
                         // hence RETURN NULL.
                         c.execute(QStringLiteral(R"SQL(
CREATE FUNCTION Sanad_Totals() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        UPDATE HeadS SET T_BEDEH = T_BEDEH - OLD.BEDEH, T_BESTAN = T_BESTAN - OLD.BESTAN
            WHERE A_Num = OLD.Num;
        UPDATE HeadS SET Balance = CASE WHEN T_BEDEH = T_BESTAN THEN 1 ELSE 0 END
            WHERE A_Num = OLD.Num;
        UPDATE Accounting_Code SET Bedeh = Bedeh - OLD.BEDEH, Bestan = Bestan - OLD.BESTAN
            WHERE Acc_Code = OLD.Acc_Code;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
        UPDATE HeadS SET T_BEDEH = T_BEDEH + NEW.BEDEH, T_BESTAN = T_BESTAN + NEW.BESTAN
            WHERE A_Num = NEW.Num;
        UPDATE HeadS SET Balance = CASE WHEN T_BEDEH = T_BESTAN THEN 1 ELSE 0 END
            WHERE A_Num = NEW.Num;
        UPDATE Accounting_Code SET Bedeh = Bedeh + NEW.BEDEH, Bestan = Bestan + NEW.BESTAN
            WHERE Acc_Code = NEW.Acc_Code;
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER T_Sanad_Totals AFTER INSERT OR DELETE OR UPDATE OF Num, Acc_Code, BEDEH, BESTAN
    ON Sanad FOR EACH ROW EXECUTE FUNCTION Sanad_Totals();
)SQL"));
                     });
