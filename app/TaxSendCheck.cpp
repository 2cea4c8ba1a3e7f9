/*
 * Checks one stored document against the conditions for tax reporting and collects what is wrong
 * in a table of findings. The document kind first selects table and column names, so the same
 * queries serve sales, returns and retail. The checks then run in turn without stopping at the
 * first failure, so the user sees the problems together. The returned flag is the verdict, because
 * some label cells are filled even when nothing is wrong.
 */
#include "app/TaxSendCheck.h"

#include "app/SaleRules.h"
#include "platform/db/Query.h"

namespace tavrik::app {

using db::Query;

namespace {

// Names put into the SQL as macros, since tables and columns cannot be bound as parameters. They
// come from the literals in tablesOf, never from document data.
struct DocumentTables
{
    db::SqlFragment lines;
    db::SqlFragment amount;
    db::SqlFragment header;
    db::SqlFragment number;  // the number column of header and lines
    db::SqlFragment account; // the buyer's account on the header
    bool isReturn = false;
};

// An unknown kind leaves `t` untouched and answers false; the check then fails with an empty
// findings table.
bool tablesOf(const QString& kind, DocumentTables& t)
{
    if (kind == u"FO")
        t = {"D_FO", "Sum_FO", "H_FO", "NuFO", "Debit_AccCode", false};
    else if (kind == u"BFO")
        t = {"D_BFO", "Sum_BFO", "H_BFO", "NuBFO", "Credit_AccCode", true};
    else if (kind == u"RE")
        t = {"D_Retail", "Sum_Price", "H_Retail", "R_Nu", "Debit_AccCode", false};
    else
        return false;
    return true;
}

// The separator follows each code, so a filled cell ends in ", ".
void append(QString& cell, const QString& code)
{
    cell += code + QStringLiteral(", ");
}

} // namespace

bool CheckFactorForTaxSend(db::Connection& c, const QString& documentNumber, const QString& kind,
                           int buyerCheckLevel, QString& referenceNumber, TaxResualtArray& findings)
{
    // The caller's array may hold the findings of an earlier document, and the goods lists below
    // are appended to.
    for (int r = 1; r <= 7; ++r)
        for (int col = 1; col <= 7; ++col)
            findings[r][col].clear();
    bool ok = true;
    DocumentTables t;
    if (!tablesOf(kind, t))
        return false;
    bool numberOk = false;
    const std::int64_t number = documentNumber.trimmed().toLongLong(&numberOk);
    // A failed conversion yields 0, so -1 is bound in its place.
    const std::int64_t bound = numberOk ? number : -1;

    // 2. The reference invoice of a return.
    if (t.isReturn && referenceNumber.isEmpty()) {
        // Judges the number as the caller passed it; the line loop below may replace it
        // afterwards.
        findings[1][1] = TaxSendTexts::RefLabel;
        findings[1][2] = TaxSendTexts::RefMissing;
        ok = false;
    }

    // 3. The buyer, through the header's account.
    if (buyerCheckLevel == 1) {
        // An account may be linked to several persons; the link with the lowest RowId decides.
        Query b(c, QStringLiteral("SELECT g.Tax_Code, COALESCE(g.Tax_GKind, 0) FROM &H h JOIN "
                                  "Guys_Acc ga ON ga.Acc_Code = h.&A JOIN Guys g ON g.Guy_Code = "
                                  "ga.G_Code WHERE h.&N = :N ORDER BY ga.RowId LIMIT 1"));
        b.macro(QStringLiteral("H"), t.header)
            .macro(QStringLiteral("A"), t.account)
            .macro(QStringLiteral("N"), t.number)
            .bind(QStringLiteral("N"), bound);
        // These defaults stand when no person is found, so both buyer findings are then raised.
        QString taxCode;
        int gKind = 0;
        if (b.first()) {
            taxCode = b.at(0).toString().trimmed();
            gKind = b.at(1).toInt();
        }
        if (gKind == 0) {
            findings[2][1] = TaxSendTexts::BuyerKindLabel;
            findings[2][2] = TaxSendTexts::BuyerKindMissing;
            ok = false;
        }
        // Kind 5 is the one kind accepted without an economic code. Kind 0 is not exempt, so it
        // can raise rows 2 and 3 together.
        if (gKind != 5 && taxCode.isEmpty()) {
            findings[3][1] = TaxSendTexts::EconomicCodeLabel;
            findings[3][2] = TaxSendTexts::EconomicCodeMissing;
            ok = false;
        }
    }

    // 4. The lines.
    findings[4][1] = TaxSendTexts::NoTaxCode;
    // Labels of rows 4 to 6 are set before any line is read; an empty column 2 is what shows that
    // a row has no finding.
    findings[5][1] = TaxSendTexts::TaxMismatch;
    findings[6][1] = TaxSendTexts::NoTaxUnit;
    // The left joins keep a line whose goods or unit record is absent: its columns are null and it
    // is reported instead of vanishing. Ref is selected as NULL for other kinds so that the column
    // positions stay the same.
    Query q(c, QStringLiteral(
                   "SELECT d.K_Code, k.K_TaxCode, k.TaxRate, k.DutyRate, d.Tax, d.Duty, d.&M, "
                   "d.Sum_Takhfif, u.Tax_UnitID, &Ref AS NURef FROM &D d JOIN &H h ON h.&N = d.&N "
                   "LEFT JOIN KalaId k ON k.K_Code = d.K_Code LEFT JOIN Unit1 u ON u.U_Code1 = "
                   "k.U_Code1 &Link WHERE d.&N = :N ORDER BY d.RowId"));
    q.macro(QStringLiteral("D"), t.lines)
        .macro(QStringLiteral("H"), t.header)
        .macro(QStringLiteral("N"), t.number)
        .macro(QStringLiteral("M"), t.amount)
        .macro(QStringLiteral("Ref"), t.isReturn
                                          ? db::SqlFragment("Get_TaxNuRefrence(l.LinkId, l.TaxRef)")
                                          : db::SqlFragment("NULL"))
        .macro(QStringLiteral("Link"),
               t.isReturn ? db::SqlFragment("LEFT JOIN LinkNumber l ON l.LinkId = h.IdLinkNumber")
                          : db::SqlFragment(""))
        .bind(QStringLiteral("N"), bound)
        .exec();
    while (q.next()) {
        const QString code = q.at(0).toString();
        // Each line overwrites the caller's number, so the last one remains; a return without
        // lines keeps what was passed.
        if (t.isReturn)
            referenceNumber = q.at(9).toString();
        // A line lands in one list at most: the first failing test of goods identifier, tax
        // amounts and unit identifier ends its checks.
        if (q.at(1).toString().trimmed().isEmpty()) {
            append(findings[4][2], code);
            ok = false;
            continue;
        }
        // Tax and duty are each recomputed from the amount less Sum_Takhfif and must match
        // exactly. With 1,000,000 less 100,000 and a tax rate of 9, the stored tax has to be
        // 81,000.
        const Currency base = q.at(6).toCurrency() - q.at(7).toCurrency();
        if (TruncatedPercentOf(base, q.at(2).toCurrency()) != q.at(4).toCurrency() ||
            TruncatedPercentOf(base, q.at(3).toCurrency()) != q.at(5).toCurrency()) {
            append(findings[5][2], code);
            ok = false;
            continue;
        }
        if (q.at(8).toString().trimmed().isEmpty()) {
            append(findings[6][2], code);
            ok = false;
        }
    }

    // 5. A receipt of this invoice that also serves another.
    if (Query::scalar(
            c,
            QStringLiteral("SELECT COUNT(*) FROM D_Fo_Liqui a JOIN D_Fo_Liqui b ON "
                           "b.Nu_Vajh = a.Nu_Vajh AND b.Nu_Fo <> a.Nu_Fo WHERE a.Nu_Fo = :N"),
            {{QStringLiteral("N"), bound}})
            .toInt() > 0) {
        // The self-join pairs this number's receipts with the same receipt under another number,
        // so a single pair is enough to fail.
        findings[7][1] = TaxSendTexts::ReceiptLabel;
        findings[7][2] = TaxSendTexts::ReceiptShared;
        ok = false;
    }
    return ok;
}

} // namespace tavrik::app
