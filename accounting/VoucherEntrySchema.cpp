// What the voucher window reads and writes beside the voucher tables: the bank reconciliation
// marks of articles (an issued voucher whose articles were reconciled is un-issued only with
// the marks removed), the special vouchers the open-voucher list hides, and the lock column
// the voucher list shows.
#include "platform/db/SchemaSteps.h"

REGISTER_SCHEMA_STEP(9200, CompanyYear, "voucher entry: reconciliation marks, special vouchers",
                     R"SQL(
CREATE TABLE D_VB (
    RowId @ID,
    Nu_A_Sanad INTEGER NOT NULL,
    Sanad_ID BIGINT,
    Verified @BIT NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_VB_Nu_A_Sanad ON D_VB (Nu_A_Sanad);
CREATE INDEX IX_D_VB_Sanad_ID ON D_VB (Sanad_ID);
CREATE TABLE Special_Voucher (
    M_Num INTEGER NOT NULL,
    CONSTRAINT PK_Special_Voucher PRIMARY KEY (M_Num)
);
ALTER TABLE HeadS ADD COLUMN Locked_User VARCHAR(50);
)SQL");
