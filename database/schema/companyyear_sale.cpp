// The company-year database: the name of a shift of a schedule, which the sale window shows
// for the cashier's shift. Shifts made before it take their schedule's name.
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;

REGISTER_SCHEMA_CODE(3500, CompanyYear, "shift names", [](tavrik::db::Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("D_Pos_Schedule"), {{"Ps_DName", "VARCHAR(50)"}});
    c.execute(QStringLiteral(
        "UPDATE D_Pos_Schedule SET Ps_DName = (SELECT SUBSTR(h.PS_Name, 1, 50) FROM "
        "H_Pos_Schedule h WHERE h.Row_Id = D_Pos_Schedule.P_RowId) WHERE Ps_DName IS NULL"));
});
