// The company-year database: the working-invoice tables of the sale counter completed (header
// sums, additions and deductions, line tracking rows, temporary payments) with the triggers
// that keep every header sum equal to its rows on both engines.
//
// The triggers recompute a header's sums from its rows rather than adding and subtracting:
// one header belongs to one sale window, its rows are few, and a sum rebuilt from the rows
// cannot drift when a row is written or deleted by a statement the program did not expect.
#include "database/Schema.h"
#include "database/schema/RetailTables.h"
#include "platform/db/Catalog.h"
#include "platform/db/ConstraintMap.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::database::ddl;
using tavrik::db::Connection;

namespace {

// A set of SQL statements that rebuild the sums of the header `key` (":ID" replaced by the
// row reference), and the triggers that run it for each row written on `table`.
void sumTriggers(Connection& c, const QString& name, const QString& table, const QString& keyCol,
                 const QString& body)
{
    // A SQLite trigger answers one event and cannot call a shared function, so the statements are
    // written out in three triggers. The body is copied before each replacement because
    // QString::replace changes the string in place.
    if (c.isSQLite()) {
        // With keyCol "Id", the text "WHERE Id = :ID" becomes "WHERE Id = NEW.Id".
        const QString newBody =
            QString(body).replace(QStringLiteral(":ID"), QStringLiteral("NEW.") + keyCol);
        const QString oldBody =
            QString(body).replace(QStringLiteral(":ID"), QStringLiteral("OLD.") + keyCol);
        // The body goes straight between BEGIN and END, so the caller has to end its last
        // statement with a semicolon. AFTER lets the recomputation see the row just written.
        c.execute(QStringLiteral("CREATE TRIGGER %1_I AFTER INSERT ON %2 BEGIN %3 END")
                      .arg(name, table, newBody));
        c.execute(QStringLiteral("CREATE TRIGGER %1_D AFTER DELETE ON %2 BEGIN %3 END")
                      .arg(name, table, oldBody));
        // An update may move a row to another header. Moved from header 5 to 8, the old body
        // rebuilds 5 without the row and the new body rebuilds 8 with it. With the key unchanged,
        // the same sums are computed twice.
        c.execute(QStringLiteral("CREATE TRIGGER %1_U AFTER UPDATE ON %2 BEGIN %3 %4 END")
                      .arg(name, table, oldBody, newBody));
        return;
    }
    const QString newBody =
        QString(body).replace(QStringLiteral(":ID"), QStringLiteral("NEW.") + keyCol);
    const QString oldBody =
        QString(body).replace(QStringLiteral(":ID"), QStringLiteral("OLD.") + keyCol);
    // One function serves the three events. TG_OP guards the halves because an insert has no OLD
    // row and a delete no NEW row. SET search_path FROM CURRENT fixes the schema in force now, so
    // the unqualified table names resolve there whatever path a later session uses. The NULL
    // result is ignored in an AFTER row trigger.
    c.execute(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET "
                             "search_path FROM CURRENT AS $$\nBEGIN\n"
                             "    IF TG_OP IN ('UPDATE', 'DELETE') THEN %2 END IF;\n"
                             "    IF TG_OP IN ('UPDATE', 'INSERT') THEN %3 END IF;\n"
                             "    RETURN NULL;\nEND\n$$")
                  .arg(name, oldBody, newBody));
    // The trigger and its function share the name %1, and the function has to exist first.
    c.execute(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE OR UPDATE ON %2 FOR EACH "
                             "ROW EXECUTE FUNCTION %1()")
                  .arg(name, table));
}

// A header delete takes its rows with it.
void cascadeTrigger(Connection& c, const QString& name, const QString& table, const QString& keyCol,
                    const QStringList& deletes)
{
    // The statements in `deletes` come without a semicolon, since the loop adds it; sumTriggers
    // expects its body already terminated. The list must not be empty, because SQLite accepts no
    // trigger without a statement.
    QString body;
    for (const QString& d : deletes)
        body += QString(d).replace(QStringLiteral(":ID"), QStringLiteral("OLD.") + keyCol) +
                QStringLiteral("; ");
    if (c.isSQLite()) {
        // The rows deleted here fire their own sum triggers, whose UPDATE then looks for a header
        // that is already gone and matches nothing.
        c.execute(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                      .arg(name, table, body));
        return;
    }
    c.execute(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET "
                             "search_path FROM CURRENT AS $$\nBEGIN\n    %2\n    RETURN NULL;\n"
                             "END\n$$")
                  .arg(name, body));
    // AFTER matters here: from a BEFORE trigger, the sum triggers of the deleted rows would update
    // the header while it is being deleted, and PostgreSQL raises an error for that.
    c.execute(
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
            .arg(name, table));
}

// SQLite keeps fractional amounts as doubles: sums are rounded back to the four decimals.
QString sum4(const Connection& c, const QString& expr)
{
    // SUM over no rows is NULL, and the target columns are NOT NULL, so COALESCE makes a header
    // that lost its last row show 0. On SQLite, 0.1 + 0.2 gives 0.30000000000000004, which ROUND
    // brings back to 0.3.
    return c.isSQLite() ? QStringLiteral("ROUND(COALESCE(SUM(%1), 0), 4)").arg(expr)
                        : QStringLiteral("COALESCE(SUM(%1), 0)").arg(expr);
}

// Price x quantity in whole rials, halves away from zero, exactly: the same rule the local
// copy writes with. PostgreSQL's ROUND of a numeric is exact and rounds halves away from
// zero. SQLite's arithmetic on fractions is in doubles, so the product is taken of the
// scaled integers (price in ten-thousandths, quantity in thousandths) and divided in integer
// arithmetic; only built-in functions, so that every reader of the file (a backup, the sqlite3
// shell) can compute the column.
QString lineSumPriceExpr(const Connection& c)
{
    if (!c.isSQLite())
        return QStringLiteral("ROUND(Price * K_Qty1, 0)");
    // Price 12.5 times quantity 1 becomes 125000 * 1000 = 125000000; adding 5000000, half the
    // divisor, and dividing by 10000000 gives 13. The sign is taken out first because integer
    // division cuts towards zero: -125000000 + 5000000 would give -12, where the rule wants -13.
    return QStringLiteral(
        "(CASE WHEN Price * K_Qty1 < 0 THEN -1 ELSE 1 END) * ((ABS(CAST(ROUND(Price * 10000) AS "
        "INTEGER) * CAST(ROUND(K_Qty1 * 1000) AS INTEGER)) + 5000000) / 10000000)");
}

// Wraps an expression as a generated column, which no INSERT or UPDATE may set directly. SQLite's
// ALTER TABLE can add such a column only as VIRTUAL, computed when read; on PostgreSQL it is
// STORED, computed when the row is written.
QString generated(const Connection& c, const QString& expr)
{
    return QStringLiteral("NUMERIC(19,4) GENERATED ALWAYS AS (%1) %2")
        .arg(expr, c.isSQLite() ? QStringLiteral("VIRTUAL") : QStringLiteral("STORED"));
}

// Takes the type as a built string, which the generated columns need. A column already there under
// that name keeps its definition, even if it differs from `type`.
void addColumn(Connection& c, const QString& table, const QString& name, const QString& type)
{
    if (!tavrik::db::columnExists(c, table, name))
        c.execute(ddl(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, type),
                      c.engine()));
}

} // namespace

namespace tavrik::database {

// Tables and columns are only completed, but the triggers at the end are created unconditionally,
// so a second call on the same database fails on their names.
void createTmpPaymentTables(Connection& c)
{
    // Another step may have made the tables with fewer columns: what is missing is added.
    createTableIfMissing(c, "TmpHVajh", R"SQL(
CREATE TABLE TmpHVajh (
    Id_Vajh @ID,
    Type_Vajh @BIT NOT NULL DEFAULT 0,
    Acc_TarafHesab VARCHAR(20),
    Tarikh_Vajh @DATETIME,
    Note_Vajh VARCHAR(256),
    RefNu VARCHAR(30),
    Takhfif @MONEY NOT NULL DEFAULT 0,
    Sum_Naghd @MONEY NOT NULL DEFAULT 0,
    Sum_Cheqe @MONEY NOT NULL DEFAULT 0,
    Sum_Odat @MONEY NOT NULL DEFAULT 0,
    Sum_Vosol @MONEY NOT NULL DEFAULT 0,
    Items_Vajh INTEGER NOT NULL DEFAULT 0,
    Tot_Vajh @MONEY NOT NULL DEFAULT 0,
    Nu_Vajh INTEGER
)
)SQL");
    // Sum_Credit exists only through this list, not in the CREATE TABLE above, and the total and
    // the line trigger below both read or write it.
    addColumnsIfMissing(c, QStringLiteral("TmpHVajh"),
                        {{"TmpHFoID", "BIGINT"},
                         {"Ch_Code", "VARCHAR(20)"},
                         {"Chr_Code", "VARCHAR(20)"},
                         {"RefShDate", "VARCHAR(10)"},
                         {"RefNote", "VARCHAR(200)"},
                         {"Sum_Credit", "@MONEY NOT NULL DEFAULT 0"},
                         {"Nu_LinkId", "BIGINT"},
                         {"S_A_Num", "INTEGER"}});
    // An existing TmpDVajh keeps its own key; where that is RowId, the payment window step adds
    // V_SysNo later.
    if (!db::tableExists(c, QStringLiteral("TmpDVajh"))) {
        c.execute(ddl(QStringLiteral("CREATE TABLE TmpDVajh (V_SysNo @ID, V_Id BIGINT NOT NULL, "
                                     "V_kind VARCHAR(2) NOT NULL, V_Price @MONEY NOT NULL "
                                     "DEFAULT 0)"),
                      c.engine()));
        // The sum trigger looks up the lines by V_Id on every write, and this index answers it.
        c.execute(QStringLiteral("CREATE INDEX IX_TmpDVajh_V_Id ON TmpDVajh (V_Id)"));
    }
    addColumnsIfMissing(c, QStringLiteral("TmpDVajh"),
                        {{"V_No", "VARCHAR(30)"},
                         {"V_Date", "@DATETIME"},
                         {"V_Desc", "VARCHAR(250)"},
                         {"Ch_UserCode", "VARCHAR(30)"},
                         {"Ch_Jary", "VARCHAR(30)"},
                         {"Ch_Place", "VARCHAR(100)"},
                         {"Ch_City", "VARCHAR(50)"},
                         {"Ch_BrName", "VARCHAR(100)"},
                         {"Ch_BrCode", "VARCHAR(20)"},
                         {"Ch_Sayad", "VARCHAR(30)"},
                         {"Ch_P_AccBank", "VARCHAR(20)"},
                         {"Se_Acc", "VARCHAR(20)"},
                         {"Dt_Acc", "VARCHAR(20)"},
                         {"Bank_Cost", "@MONEY NOT NULL DEFAULT 0"},
                         {"AutoId_SelectedExistsCheqe", "BIGINT"},
                         {"T_PS_AutoId", "BIGINT"},
                         {"T_FS_AutoId", "BIGINT"}});

    // The discount is added, not subtracted: 100 in Sum_Naghd, 50 in Sum_Cheqe and a Takhfif of 10
    // give 160. The PostgreSQL trigger below rewrites these names by text, so a new term needs the
    // Sum_ prefix or a replacement of its own.
    const QString total = QStringLiteral("Sum_Naghd + Sum_Cheqe + Sum_Odat + Sum_Vosol + "
                                         "Sum_Credit + Takhfif");
    // V_kind is compared as text. A line of a kind other than '0' to '4' is counted in Items_Vajh
    // but enters no sum.
    auto kindSum = [&](const char* kind) {
        return sum4(c, QStringLiteral("CASE WHEN V_kind = '%1' THEN V_Price ELSE 0 END")
                           .arg(QLatin1String(kind)));
    };
    // The total needs a second UPDATE because the expressions of a SET read the values from before
    // the statement; in one statement it would add up the previous sums. The column list and the
    // SELECT list have to keep the same order.
    sumTriggers(
        c, QStringLiteral("T_TmpDVajh_Sums"), QStringLiteral("TmpDVajh"), QStringLiteral("V_Id"),
        QStringLiteral("UPDATE TmpHVajh SET (Items_Vajh, Sum_Naghd, Sum_Cheqe, Sum_Odat, "
                       "Sum_Vosol, Sum_Credit) = (SELECT COUNT(*), %1, %2, %3, %4, %5 "
                       "FROM TmpDVajh WHERE V_Id = :ID) WHERE Id_Vajh = :ID; UPDATE "
                       "TmpHVajh SET Tot_Vajh = %6 WHERE Id_Vajh = :ID;")
            .arg(kindSum("0"), kindSum("1"), kindSum("2"), kindSum("3"), kindSum("4"), total));
    // Tot_Vajh follows the discount too.
    if (c.isSQLite()) {
        // The trigger writes Tot_Vajh while listening to Takhfif only, so its own UPDATE does not
        // fire it again.
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpHVajh_Tot AFTER UPDATE OF Takhfif ON "
                                 "TmpHVajh BEGIN UPDATE TmpHVajh SET Tot_Vajh = %1 WHERE Id_Vajh "
                                 "= NEW.Id_Vajh; END")
                      .arg(total));
    } else {
        // Each name is given its NEW prefix, so "Sum_Naghd + Takhfif" reads "NEW.Sum_Naghd +
        // NEW.Takhfif". A Tot_Vajh supplied by the statement is overwritten. RETURN NEW is
        // required, as a NULL from a BEFORE trigger would drop the write.
        c.execute(QStringLiteral("CREATE FUNCTION T_TmpHVajh_Tot() RETURNS trigger LANGUAGE "
                                 "plpgsql SET search_path FROM CURRENT AS $$\nBEGIN\n    "
                                 "NEW.Tot_Vajh := %1;\n    RETURN NEW;\nEND\n$$")
                      .arg(QString(total)
                               .replace(QStringLiteral("Sum_"), QStringLiteral("NEW.Sum_"))
                               .replace(QStringLiteral("Takhfif"), QStringLiteral("NEW.Takhfif"))));
        c.execute(QStringLiteral("CREATE TRIGGER T_TmpHVajh_Tot BEFORE INSERT OR UPDATE ON "
                                 "TmpHVajh FOR EACH ROW EXECUTE FUNCTION T_TmpHVajh_Tot()"));
    }
    cascadeTrigger(c, QStringLiteral("T_TmpHVajh_Delete"), QStringLiteral("TmpHVajh"),
                   QStringLiteral("Id_Vajh"),
                   {QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :ID")});
}

} // namespace tavrik::database

// Columns and tables come before the triggers that name them. The triggers act on later writes
// only: a header whose lines were already there keeps its stored sums until one of them is
// written.
REGISTER_SCHEMA_CODE(3000, CompanyYear, "working invoices of the sale counter", [](Connection& c) {
    using tavrik::db::ConstraintMap;
    // The header: every sum the counter shows, the payable amount derived by the table.
    addColumnsIfMissing(c, QStringLiteral("TmpHFactor"),
                        {{"Items", "INTEGER NOT NULL DEFAULT 0"},
                         {"Sum_Takhfif", "@MONEY NOT NULL DEFAULT 0"},
                         {"Un_Takhfif", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Profit", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Karmozd", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Kahandeh", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Afzayandeh", "@MONEY NOT NULL DEFAULT 0"},
                         {"Note", "VARCHAR(500)"},
                         {"TDesc", "VARCHAR(500)"},
                         {"MarketManDesc", "VARCHAR(250)"},
                         {"MarketManPrice", "@MONEY NOT NULL DEFAULT 0"},
                         {"PCode_MarketMan", "VARCHAR(20)"},
                         {"PCode_Messenger", "VARCHAR(20)"},
                         {"Ch_Code", "VARCHAR(20)"},
                         {"Chr_Code", "VARCHAR(20)"},
                         {"TmpH_Time", "@DATETIME"},
                         {"NuFactor", "INTEGER"},
                         {"RefNu", "VARCHAR(30)"}});
    // Sums of 1000, 90 and 10 less deductions of 0, 50 and 30 give 1020. A NULL term would make
    // the result NULL, hence the NOT NULL defaults above. Sum_Price is not in that list, so
    // TmpHFactor must already have it.
    addColumn(c, QStringLiteral("TmpHFactor"), QStringLiteral("Tot_Price"),
              generated(c, c.isSQLite()
                               ? QStringLiteral("ROUND((Sum_Price + Sum_Tax + Sum_Afzayandeh) - "
                                                "(Un_Takhfif + Sum_Takhfif + Sum_Kahandeh), 4)")
                               : QStringLiteral("(Sum_Price + Sum_Tax + Sum_Afzayandeh) - "
                                                "(Un_Takhfif + Sum_Takhfif + Sum_Kahandeh)")));
    // The lines: Sum_Price is derived by the database from the unit price and quantity.
    addColumnsIfMissing(c, QStringLiteral("TmpDFactor"),
                        {{"K_Qty2", "@QTY NOT NULL DEFAULT 0"},
                         {"Hazineh", "@MONEY NOT NULL DEFAULT 0"},
                         {"KAward_PID", "BIGINT"},
                         {"K_Desc", "VARCHAR(250)"},
                         {"CtrMojodi", "SMALLINT NOT NULL DEFAULT 0"}});
    // Has to exist before the line trigger below is used, since that trigger sums this column into
    // the header's Sum_Price.
    addColumn(c, QStringLiteral("TmpDFactor"), QStringLiteral("Sum_Price"),
              generated(c, lineSumPriceExpr(c)));

    // OU_Kind decides the side of the invoice: 0 is summed into Sum_Kahandeh and lowers Tot_Price,
    // 1 into Sum_Afzayandeh and raises it.
    createTableIfMissing(c, "OU", R"SQL(
CREATE TABLE OU (
    OU_Id INTEGER NOT NULL,
    OU_Use_Type SMALLINT NOT NULL DEFAULT 1,
    OU_Kind @BIT NOT NULL DEFAULT 0,
    OU_AccCode VARCHAR(20) NOT NULL DEFAULT '',
    OU_Def_Desc VARCHAR(250),
    OU_Amalkard VARCHAR(1),
    OU_TIS @BIT NOT NULL DEFAULT 0,
    OU_IsActive @BIT NOT NULL DEFAULT 1,
    OU_AutoCalc @BIT NOT NULL DEFAULT 0,
    OU_DefPercent @MONEY NOT NULL DEFAULT 0,
    OU_DefPrice @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PK_OU PRIMARY KEY (OU_Id)
);
)SQL");
    // An item can stand once per invoice; a second row with the same H_Id and OU_ID is refused.
    // OU_Kind may be NULL here because the sum trigger asks the OU row first.
    createTableIfMissing(c, "TmpFOU", R"SQL(
CREATE TABLE TmpFOU (
    H_Id BIGINT NOT NULL,
    OU_ID INTEGER NOT NULL,
    OU_Price @MONEY NOT NULL DEFAULT 0,
    OU_SanadDesc VARCHAR(250),
    OU_DefKind VARCHAR(1),
    OU_DefValue @MONEY,
    OU_Kind @BIT,
    NPointID INTEGER,
    SUsedPoint INTEGER
);
CREATE UNIQUE INDEX IX_TmpFOU_1 ON TmpFOU (H_Id, OU_ID);
)SQL");
    ConstraintMap::declare(QStringLiteral("IX_TmpFOU_1"));
    ConstraintMap::declare(QStringLiteral("PK_OU"));
    for (const char* t : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"}) {
        const QString table = QString::fromLatin1(t);
        // Skips the index along with the table, so a table that already exists is left exactly as
        // it is.
        if (tavrik::db::tableExists(c, table))
            continue;
        c.execute(ddl(QStringLiteral("CREATE TABLE %1 (AutoId @ID, TmpHeader_id BIGINT NOT NULL, "
                                     "TmpDetail_RowId BIGINT, A_Code VARCHAR(5), K_Code "
                                     "VARCHAR(15), Val VARCHAR(100), Qty @QTY NOT NULL DEFAULT 0)")
                          .arg(table),
                      c.engine()));
        // TmpHeader_id leads the index, so the cascade delete by header can use it as well.
        c.execute(
            QStringLiteral("CREATE INDEX IX_%1_Header ON %1 (TmpHeader_id, K_Code)").arg(table));
    }

    // Header sums from the lines of kind F and G, and from the additions and deductions by
    // their item's kind.
    const QString counted = QStringLiteral("COALESCE(K_Kind, 'F') IN ('F', 'G')");
    // A NULL K_Kind counts as 'F'. Lines of 1000 (F), 500 (G) and 200 of another kind give Items 2
    // and Sum_Price 1500. Un_Takhfif is left alone, as it is not derived from the lines.
    sumTriggers(c, QStringLiteral("T_TmpDFactor_Sums"), QStringLiteral("TmpDFactor"),
                QStringLiteral("Id"),
                QStringLiteral("UPDATE TmpHFactor SET (Items, Sum_Price, Sum_Takhfif, Sum_Profit, "
                               "Sum_Tax) = (SELECT COUNT(*), %1, %2, %3, %4 FROM TmpDFactor "
                               "WHERE Id = :ID AND %5) WHERE Id = :ID;")
                    .arg(sum4(c, QStringLiteral("Sum_Price")), sum4(c, QStringLiteral("Takhfif")),
                         sum4(c, QStringLiteral("K_Profit")),
                         sum4(c, QStringLiteral("K_Tax + K_Duty")), counted));
    // The kind in OU wins over the copy in the row; if both are NULL, the price enters neither
    // sum.
    auto ouSum = [&](int kind) {
        return sum4(c, QStringLiteral("CASE WHEN COALESCE(O.OU_Kind, F.OU_Kind) = %1 THEN "
                                      "F.OU_Price ELSE 0 END")
                           .arg(kind));
    };
    // The LEFT JOIN keeps a row whose item is missing from OU, which then counts by its own
    // OU_Kind. This trigger and the line trigger write different header columns, so neither undoes
    // the other's result.
    sumTriggers(c, QStringLiteral("T_TmpFOU_Sums"), QStringLiteral("TmpFOU"),
                QStringLiteral("H_Id"),
                QStringLiteral("UPDATE TmpHFactor SET (Sum_Kahandeh, Sum_Afzayandeh) = (SELECT "
                               "%1, %2 FROM TmpFOU F LEFT JOIN OU O ON O.OU_Id = F.OU_ID WHERE "
                               "F.H_Id = :ID) WHERE Id = :ID;")
                    .arg(ouSum(0), ouSum(1)));
    // The key column differs between the tables, so each statement names its own. A new table of
    // rows per working invoice needs a statement here; the payment headers in TmpHVajh are not
    // among those removed.
    cascadeTrigger(c, QStringLiteral("T_TmpHFactor_Delete"), QStringLiteral("TmpHFactor"),
                   QStringLiteral("Id"),
                   {QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :ID"),
                    QStringLiteral("DELETE FROM TmpFOU WHERE H_Id = :ID"),
                    QStringLiteral("DELETE FROM Tmp_Model WHERE TmpHeader_id = :ID"),
                    QStringLiteral("DELETE FROM Tmp_Exp WHERE TmpHeader_id = :ID"),
                    QStringLiteral("DELETE FROM Tmp_Serial WHERE TmpHeader_id = :ID")});

    tavrik::database::createTmpPaymentTables(c);

    // The daily number of counter invoices.
    addColumnsIfMissing(c, QStringLiteral("H_Retail"),
                        {{"R_NuOnDAte", "INTEGER"}, {"R_Date", "@DATETIME"}});
    addColumnsIfMissing(c, QStringLiteral("Options_Store"), {{"NuRetailDailyRefrence", "INTEGER"}});
});
