/*
 * Builds the SQL text of the warehouse goods list, with the price column chosen by the caller.
 */
#include "app/KalaQueries.h"

namespace tavrik::app {

// Both arguments are joined into the text, since SQL parameters cannot stand for names, so they
// must be plain identifiers. K_UserCode is NULL when WhichKalaCode() gives none of the four listed
// settings.
QString KalaExistsText(const QString& priceColumn, const QString& priceName)
{
    // The code setting as a subquery: read once per statement on both engines, not per row.
    return QStringLiteral(
               "SELECT I.A_Code, I.K_Code, CASE (SELECT WhichKalaCode()) WHEN 'AC' THEN K.K_Code "
               "WHEN 'UC' THEN K.K_CodeUser WHEN 'FC' THEN K.K_CodeFani WHEN 'BC' THEN K.Barcode "
               "END AS K_UserCode, K.Barcode, K.K_Name1, I.Mojodi, K.Point_Flag, K.K_CodeFani, "
               "K.K_CodeUser, COALESCE(K.K_NuInBox, 0) AS K_NuInBox, K.") +
           priceColumn + QStringLiteral(" AS ") + priceName +
           QStringLiteral(" FROM Inventory I JOIN KalaId K ON K.K_Code = I.K_Code "
                          "WHERE K.Active = 1 AND (K.VisibilityOnFactorSearch = 1 OR I.Mojodi > 0) "
                          "AND (&ViKCode) AND I.A_Code = &AnbarId &GI_Condition &Filter &ORDER");
}

TKalaLookupTexts BuildKalaQueryTexts()
{
    TKalaLookupTexts t;
    // The select list then ends with "K.K_PrRe AS List_PrRe".
    t.MsKalaExits = KalaExistsText(QStringLiteral("K_PrRe"), QStringLiteral("List_PrRe"));
    return t;
}

} // namespace tavrik::app
