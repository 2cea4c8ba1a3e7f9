// The company-year database: service invoices. Service items (KalaS) with their groups
// (Ks_Group) and the goods units, the issued invoices (H_FS with its lines D_FS), their
// working copies (TmpH_FS with TmpD_FS), the cost centres an invoice may name, and the
// headings their vouchers post to.
//
// A working copy's header sums follow its lines: triggers rebuild the item count, the gross
// amount, the line discounts and the taxes from the rows, and the payable amount follows every sum
// and the invoice discount, so the editor only reads them.
#include "database/Schema.h"
#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::database::ddl;
using tavrik::db::Connection;

namespace {

// Resolves the @ types for the connection's engine and runs the text, which may hold several
// statements. Unlike createTableIfMissing it makes no check first: a plain CREATE of something
// that exists fails.
void runServiceDdl(Connection& c, const char* sql)
{
    c.execute(ddl(QString::fromUtf8(sql), c.engine()));
}

// SQLite keeps fractional amounts as doubles: sums are rounded back to the four decimals.
QString serviceSum4(const Connection& c, const QString& expr)
{
    // SUM over no rows is NULL, which the NOT NULL sums of the header would refuse; COALESCE makes
    // it 0 when the last line is deleted.
    return c.isSQLite() ? QStringLiteral("ROUND(COALESCE(SUM(%1), 0), 4)").arg(expr)
                        : QStringLiteral("COALESCE(SUM(%1), 0)").arg(expr);
}

// The expression for the payable amount: gross less line discounts less invoice discount plus
// taxes, so 1000 - 50 - 100 + 85.5 gives 935.5. The prefix goes before each column: empty inside
// an UPDATE of TmpH_FS, "NEW." where a trigger assigns to the row itself.
QString payable(const Connection& c, const QString& prefix)
{
    const QString e =
        QStringLiteral("%1FS_SumPrice - %1FS_KTakhfif - %1FS_Takhfif + %1Fs_Sum_Tax").arg(prefix);
    return c.isSQLite() ? QStringLiteral("ROUND(%1, 4)").arg(e) : e;
}

// A change of a line rewrites the four sums of its header, and that update in turn fires the
// header's trigger, which works out FS_TotPrice. Both engines follow this path with different
// triggers, so a change to one branch has to be matched in the other.
void lineTriggers(Connection& c)
{
    // The sums are taken again from all the lines instead of adding a difference, so they cannot
    // drift. Lines of 100 and 250 with tax and duty of 6 + 3 and 15 + 7.5 give 2 items, a gross of
    // 350 and taxes of 31.5.
    const QString body =
        QStringLiteral("UPDATE TmpH_FS SET (FS_Items, FS_SumPrice, FS_KTakhfif, Fs_Sum_Tax) = "
                       "(SELECT COUNT(*), %1, %2, %3 FROM TmpD_FS WHERE D_FS_Id = :ID) WHERE FS_Id "
                       "= :ID;")
            .arg(serviceSum4(c, QStringLiteral("Ks_SumPrice")),
                 serviceSum4(c, QStringLiteral("Ks_Takhfif")),
                 serviceSum4(c, QStringLiteral("Ks_Tax + Ks_Duty")));
    // :ID is a mark replaced in the text, not a bound parameter, which a trigger body cannot have.
    // The copy keeps body unchanged for the OLD variant, since replace edits in place.
    const QString newBody =
        QString(body).replace(QStringLiteral(":ID"), QStringLiteral("NEW.D_FS_Id"));
    const QString oldBody =
        QString(body).replace(QStringLiteral(":ID"), QStringLiteral("OLD.D_FS_Id"));
    // A SQLite trigger answers to one kind of event and holds its statements itself, hence one
    // trigger each for insert, delete and update.
    if (c.isSQLite()) {
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpD_FS_Sums_I AFTER INSERT ON TmpD_FS BEGIN "
                                 "%1 END")
                      .arg(newBody));
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpD_FS_Sums_D AFTER DELETE ON TmpD_FS BEGIN "
                                 "%1 END")
                      .arg(oldBody));
        // Both headers are rebuilt because an update may move a line: from invoice 5 to 7, OLD
        // takes it out of 5 and NEW counts it in 7. When the invoice stays the same, the second
        // pass repeats the first.
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpD_FS_Sums_U AFTER UPDATE ON TmpD_FS BEGIN "
                                 "%1 %2 END")
                      .arg(oldBody, newBody));
        // SQLite cannot assign to NEW, so the total is written by a second UPDATE. FS_TotPrice is
        // left out of the column list so that this write does not fire the trigger again.
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpH_FS_Tot AFTER UPDATE OF FS_SumPrice, "
                                 "FS_KTakhfif, FS_Takhfif, Fs_Sum_Tax ON TmpH_FS BEGIN UPDATE "
                                 "TmpH_FS SET FS_TotPrice = %1 WHERE FS_Id = NEW.FS_Id; END")
                      .arg(payable(c, QString())));
        // A header inserted with amounts already filled in gets its total at once, before any line
        // is touched.
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpH_FS_TotI AFTER INSERT ON TmpH_FS BEGIN "
                                 "UPDATE TmpH_FS SET FS_TotPrice = %1 WHERE FS_Id = NEW.FS_Id; "
                                 "END")
                      .arg(payable(c, QString())));
        // No foreign key removes the lines, so this does. Their own delete trigger then looks for
        // a header that is gone and updates nothing.
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpH_FS_Delete AFTER DELETE ON TmpH_FS BEGIN "
                                 "DELETE FROM TmpD_FS WHERE D_FS_Id = OLD.FS_Id; END"));
        return;
    }
    // From here on it is PostgreSQL. TG_OP picks the side that exists: an insert has no OLD row
    // and a delete no NEW one, while an update runs both. The search path is fixed at creation, so
    // the bare table names do not depend on the caller's session. The NULL result is ignored in an
    // AFTER trigger.
    c.execute(QStringLiteral("CREATE FUNCTION T_TmpD_FS_Sums() RETURNS trigger LANGUAGE plpgsql "
                             "SET search_path FROM CURRENT AS $$\nBEGIN\n"
                             "    IF TG_OP IN ('UPDATE', 'DELETE') THEN %1 END IF;\n"
                             "    IF TG_OP IN ('UPDATE', 'INSERT') THEN %2 END IF;\n"
                             "    RETURN NULL;\nEND\n$$")
                  .arg(oldBody, newBody));
    c.execute(QStringLiteral("CREATE TRIGGER T_TmpD_FS_Sums AFTER INSERT OR DELETE OR UPDATE ON "
                             "TmpD_FS FOR EACH ROW EXECUTE FUNCTION T_TmpD_FS_Sums()"));
    // Running before the write, this sets the total in the row being stored and needs no second
    // UPDATE. RETURN NEW is required: NULL would cancel the write.
    c.execute(QStringLiteral("CREATE FUNCTION T_TmpH_FS_Tot() RETURNS trigger LANGUAGE plpgsql "
                             "SET search_path FROM CURRENT AS $$\nBEGIN\n    NEW.FS_TotPrice := "
                             "%1;\n    RETURN NEW;\nEND\n$$")
                  .arg(payable(c, QStringLiteral("NEW."))));
    // With no column list it fires on every update, so a value written straight to FS_TotPrice is
    // replaced by the computed one.
    c.execute(QStringLiteral("CREATE TRIGGER T_TmpH_FS_Tot BEFORE INSERT OR UPDATE ON TmpH_FS FOR "
                             "EACH ROW EXECUTE FUNCTION T_TmpH_FS_Tot()"));
    c.execute(QStringLiteral("CREATE FUNCTION T_TmpH_FS_Delete() RETURNS trigger LANGUAGE plpgsql "
                             "SET search_path FROM CURRENT AS $$\nBEGIN\n    DELETE FROM TmpD_FS "
                             "WHERE D_FS_Id = OLD.FS_Id;\n    RETURN NULL;\nEND\n$$"));
    c.execute(QStringLiteral("CREATE TRIGGER T_TmpH_FS_Delete AFTER DELETE ON TmpH_FS FOR EACH "
                             "ROW EXECUTE FUNCTION T_TmpH_FS_Delete()"));
}

} // namespace

REGISTER_SCHEMA_CODE(7100, CompanyYear, "service items and service invoices", [](Connection& c) {
    // Items already stored become active, of kind '2' and with prices of 0, while their
    // Ks_UserCode stays NULL.
    addColumnsIfMissing(c, QStringLiteral("KalaS"),
                        {{"Ks_GCode", "VARCHAR(5)"},
                         {"Ks_UCode", "INTEGER"},
                         {"Ks_Desc", "VARCHAR(250)"},
                         {"Ks_PrFo", "@MONEY NOT NULL DEFAULT 0"},
                         {"Ks_PrKh", "@MONEY NOT NULL DEFAULT 0"},
                         {"Ks_PKarmozd", "@MONEY NOT NULL DEFAULT 0"},
                         {"Ks_UserCode", "VARCHAR(15)"},
                         {"Ks_Kind", "VARCHAR(1) NOT NULL DEFAULT '2'"},
                         {"Ks_IsActive", "@BIT NOT NULL DEFAULT 1"}});
    // Ks_UserCode may be NULL in many rows, as a unique index does not count NULLs as equal. Names
    // that already repeat in KalaS would make the first index fail, and the step with it.
    runServiceDdl(c, R"SQL(
CREATE UNIQUE INDEX IX_KalaS ON KalaS (KS_Name);
CREATE UNIQUE INDEX IX_KalaS_UserCode ON KalaS (Ks_UserCode);
CREATE INDEX IX_KalaS_Kind ON KalaS (Ks_IsActive, Ks_Kind);
)SQL");
    addColumnsIfMissing(c, QStringLiteral("Ks_Group"),
                        {{"Ks_GCode", "VARCHAR(5)"}, {"Ks_GName", "VARCHAR(100)"}});
    // Despite its name, PK_Ks_Group is a unique index and no primary key: it refuses a repeated
    // code but lets NULL through.
    runServiceDdl(c, R"SQL(
CREATE UNIQUE INDEX PK_Ks_Group ON Ks_Group (Ks_GCode);
CREATE UNIQUE INDEX IX_Ks_Group ON Ks_Group (Ks_GName);
)SQL");
    createTableIfMissing(c, "ExpenseCenter", R"SQL(
CREATE TABLE ExpenseCenter (
    ExC_Code VARCHAR(5) NOT NULL,
    ExC_Name VARCHAR(100),
    CONSTRAINT PK_ExpenseCenter PRIMARY KEY (ExC_Code)
);
)SQL");
    addColumnsIfMissing(c, QStringLiteral("AutoCode"), {{"Acc_KH_Tax", "VARCHAR(20)"}});
    // Invoice numbers run per kind: number 12 may occur once under each H_FS_Kind. A working
    // copy's FS_Nu may be NULL and is not unique. Only the working tables get triggers, so the
    // sums of H_FS stay as they are written.
    runServiceDdl(c, R"SQL(
CREATE TABLE H_FS (
    H_FS_Id @ID,
    H_FS_Nu INTEGER NOT NULL,
    H_FS_Kind VARCHAR(1) NOT NULL,
    H_FS_Date @DATETIME,
    H_FS_AccTarafHesab VARCHAR(20),
    H_FS_SumPrice @MONEY NOT NULL DEFAULT 0,
    H_FS_KTakhfif @MONEY NOT NULL DEFAULT 0,
    H_FS_Takhfif @MONEY NOT NULL DEFAULT 0,
    H_FS_Sum_Tax @MONEY NOT NULL DEFAULT 0,
    H_FS_Note VARCHAR(256),
    H_FS_Desc @TEXT,
    H_FS_S_A_Num INTEGER,
    ExC_Code VARCHAR(5),
    IdLinkNumber BIGINT,
    PCode_MarketMan VARCHAR(6),
    MarketManPrice @MONEY NOT NULL DEFAULT 0,
    MarketManDesc VARCHAR(260)
);
CREATE UNIQUE INDEX IX_H_FS_Nu ON H_FS (H_FS_Kind, H_FS_Nu);
CREATE TABLE D_FS (
    De_FS_RowID @ID,
    De_FS_Id BIGINT NOT NULL,
    De_FS_KsCode VARCHAR(15) NOT NULL,
    De_FS_KQty @QTY NOT NULL DEFAULT 0,
    De_FS_KPrice @MONEY NOT NULL DEFAULT 0,
    De_FS_Takhfif @MONEY NOT NULL DEFAULT 0,
    De_FS_Tax @MONEY NOT NULL DEFAULT 0,
    De_FS_Duty @MONEY NOT NULL DEFAULT 0,
    De_FS_Note VARCHAR(256),
    De_FS_Desc @TEXT
);
CREATE INDEX IX_D_FS_Id ON D_FS (De_FS_Id);
CREATE TABLE TmpH_FS (
    FS_Id @ID,
    FS_Nu INTEGER,
    FS_NuMoney INTEGER,
    FS_Date @DATETIME,
    FS_Time @DATETIME,
    FS_Items INTEGER NOT NULL DEFAULT 0,
    FS_Kind VARCHAR(1) NOT NULL,
    FS_AccTarafHesab VARCHAR(20),
    FS_Note VARCHAR(256),
    FS_Desc @TEXT,
    FS_KTakhfif @MONEY NOT NULL DEFAULT 0,
    Fs_Sum_Tax @MONEY NOT NULL DEFAULT 0,
    FS_Takhfif @MONEY NOT NULL DEFAULT 0,
    FS_SumPrice @MONEY NOT NULL DEFAULT 0,
    FS_TotPrice @MONEY NOT NULL DEFAULT 0,
    RefNu VARCHAR(30),
    RefNote VARCHAR(200),
    RefDate VARCHAR(10),
    MarketManPrice @MONEY NOT NULL DEFAULT 0,
    MarketManDesc VARCHAR(260),
    PCode_MarketMan VARCHAR(6),
    ExC_Code VARCHAR(5)
);
CREATE TABLE TmpD_FS (
    D_FS_RowId @ID,
    D_FS_Id BIGINT NOT NULL,
    Ks_Code VARCHAR(15) NOT NULL,
    Ks_Qty @QTY NOT NULL DEFAULT 0,
    Ks_Price @MONEY NOT NULL DEFAULT 0,
    Ks_Takhfif @MONEY NOT NULL DEFAULT 0,
    Ks_Tax @MONEY NOT NULL DEFAULT 0,
    Ks_Duty @MONEY NOT NULL DEFAULT 0,
    Ks_SumPrice @MONEY NOT NULL DEFAULT 0,
    Ks_Note VARCHAR(256),
    Ks_Desc @TEXT
);
CREATE INDEX IX_TmpD_FS_Id ON TmpD_FS (D_FS_Id);
)SQL");
    // The triggers name TmpH_FS and TmpD_FS, so they can be made only after both tables.
    lineTriggers(c);
});
