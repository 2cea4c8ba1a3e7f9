// The company-year database: what the payment window of the sale counter reads besides the
// working invoice's tables: the received-cheques account of the store options, the marketer
// columns of the personnel, and the line key V_SysNo of the temporary payment lines where an
// earlier step keyed them by RowId (the counter deletes one cheque line by it, in both stores).
#include "database/Schema.h"
#include "platform/db/Catalog.h"

REGISTER_SCHEMA_CODE(
    3150, CompanyYear, "payment window settings and marketers", [](tavrik::db::Connection& c) {
        using tavrik::database::addColumnsIfMissing;
        addColumnsIfMissing(c, QStringLiteral("Options_Store"), {{"D_cheqe", "VARCHAR(20)"}});
        addColumnsIfMissing(c, QStringLiteral("Personnel"),
                            {{"P_IsActice", "@BIT NOT NULL DEFAULT 1"},
                             {"P_IsMarketMan", "@BIT NOT NULL DEFAULT 0"},
                             {"P_MarketManDefValue", "@MONEY NOT NULL DEFAULT 0"}});
        if (tavrik::db::columnExists(c, QStringLiteral("TmpDVajh"), QStringLiteral("V_SysNo")) ||
            !tavrik::db::columnExists(c, QStringLiteral("TmpDVajh"), QStringLiteral("RowId")))
            return;
        c.execute(QStringLiteral("ALTER TABLE TmpDVajh ADD COLUMN V_SysNo BIGINT"));
        c.execute(QStringLiteral("UPDATE TmpDVajh SET V_SysNo = RowId"));
        c.execute(QStringLiteral("CREATE INDEX IX_TmpDVajh_V_SysNo ON TmpDVajh (V_Id, V_SysNo)"));
        if (c.isSQLite()) {
            c.execute(
                QStringLiteral("CREATE TRIGGER T_TmpDVajh_SysNo AFTER INSERT ON TmpDVajh WHEN "
                               "NEW.V_SysNo IS NULL BEGIN UPDATE TmpDVajh SET V_SysNo = "
                               "NEW.RowId WHERE RowId = NEW.RowId; END"));
        } else {
            c.execute(
                QStringLiteral("CREATE FUNCTION T_TmpDVajh_SysNo() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$\nBEGIN\n    IF NEW.V_SysNo IS NULL THEN\n        "
                               "NEW.V_SysNo := NEW.RowId;\n    END IF;\n    RETURN NEW;\nEND\n$$"));
            c.execute(
                QStringLiteral("CREATE TRIGGER T_TmpDVajh_SysNo BEFORE INSERT ON TmpDVajh FOR "
                               "EACH ROW EXECUTE FUNCTION T_TmpDVajh_SysNo()"));
        }
    });
