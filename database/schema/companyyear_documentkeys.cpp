// The company-year database: every stock movement names its document by series and number
// (Kardex and H_Ghabz: Doc_Kind, Doc_Nu), and each document series takes its next number from
// its counter row alone.
//
// Before, a movement was named by its kind and number only, and a conversion (ManFKala,
// numbered from 1001) receives and issues with the kinds of a warehouse document entered by
// hand: the two series met. Existing rows are named again here: a receipt or issue row is a
// conversion's when a conversion has its number and no hand document does, or when both do and
// the row carries the conversion's moment and not the document's moment with one of its lines.
#include "database/Schema.h"
#include "database/schema/numbering_lock.h"

namespace {

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createNumberingLockIfMissing;
using tavrik::database::NumberSeries;
using tavrik::database::SettleNumberSeries;
namespace Series = tavrik::database::Series;

const char* const kRekey[] = {
    "UPDATE H_Ghabz SET Doc_Kind = CASE WHEN Kr_Kind IN ('RS', 'HV') THEN 'GH' ELSE Kr_Kind "
    "END WHERE Doc_Kind IS NULL",
    "UPDATE Kardex SET Doc_Kind = Kr_Kind WHERE Doc_Kind IS NULL AND Kr_Kind NOT IN ('RS', 'HV')",
    "UPDATE Kardex SET Doc_Kind = 'MF' WHERE Doc_Kind IS NULL AND Kr_Kind IN ('RS', 'HV') AND "
    "EXISTS (SELECT 1 FROM ManFKala M WHERE M.Nu_ManF = Kardex.Doc_Nu) AND (NOT EXISTS (SELECT 1 "
    "FROM H_Ghabz G WHERE G.Doc_Kind = 'GH' AND G.Kr_Kind = Kardex.Kr_Kind AND G.Doc_Nu = "
    "Kardex.Doc_Nu) OR (EXISTS (SELECT 1 FROM ManFKala M WHERE M.Nu_ManF = Kardex.Doc_Nu AND "
    "M.Manf_Date = Kardex.Kr_Date) AND NOT EXISTS (SELECT 1 FROM H_Ghabz G WHERE G.Doc_Kind = "
    "'GH' AND G.Kr_Kind = Kardex.Kr_Kind AND G.Doc_Nu = Kardex.Doc_Nu AND G.GH_Date = "
    "Kardex.Kr_Date AND (EXISTS (SELECT 1 FROM D_Resid D WHERE D.Id_Resid = G.Id_Ghabz AND "
    "D.A_Code = Kardex.A_Code AND D.K_Code = Kardex.K_Code) OR EXISTS (SELECT 1 FROM D_Havaleh D "
    "WHERE D.Id_Havaleh = G.Id_Ghabz AND D.A_Code = Kardex.A_Code AND D.K_Code = "
    "Kardex.K_Code)))))",
    "UPDATE Kardex SET Doc_Kind = 'GH' WHERE Doc_Kind IS NULL AND Kr_Kind IN ('RS', 'HV')",
    "CREATE INDEX IF NOT EXISTS IX_Kardex_Doc ON Kardex (Doc_Kind, Doc_Nu)",
    "CREATE INDEX IF NOT EXISTS IX_H_Ghabz_DocKind ON H_Ghabz (Doc_Kind, Doc_Nu)",
};

} // namespace

REGISTER_SCHEMA_CODE(
    7500, CompanyYear, "stock movements keyed by document series; numbering",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Kardex"), {{"Doc_Kind", "VARCHAR(4)"}});
        addColumnsIfMissing(c, QStringLiteral("H_Ghabz"), {{"Doc_Kind", "VARCHAR(4)"}});
        for (const char* sql : kRekey)
            c.execute(QString::fromLatin1(sql));
        // Service sales (row 1) and purchases (row 2) number their own.
        createNumberingLockIfMissing(c, "FS_NumLock", 2);
        // The counters counted every take, those of deleted documents and of
        // corrections too: they now hold the last number given out.
        for (const NumberSeries& s : {Series::WarehouseDocuments(), Series::CounterInvoices(),
                                      Series::ServiceInvoices(QStringLiteral("1")),
                                      Series::ServiceInvoices(QStringLiteral("2"))})
            SettleNumberSeries(c, s);
    });
