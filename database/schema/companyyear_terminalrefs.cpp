// The company-year database: a payment that a card terminal approved keeps the terminal's
// trace and reference numbers, in the temporary payment line and in the invoice's payment
// row, so that the bank's statement can be matched to the invoice.
#include "database/Schema.h"

REGISTER_SCHEMA_CODE(
    3540, CompanyYear, "card terminal trace and reference numbers", [](tavrik::db::Connection& c) {
        using tavrik::database::addColumnsIfMissing;
        addColumnsIfMissing(c, QStringLiteral("TmpDVajh"),
                            {{"V_TraceNo", "VARCHAR(40)"}, {"V_RefNo", "VARCHAR(40)"}});
        addColumnsIfMissing(c, QStringLiteral("Pos_Vajh"),
                            {{"PV_TraceNo", "VARCHAR(40)"}, {"PV_RefNo", "VARCHAR(40)"}});
    });
