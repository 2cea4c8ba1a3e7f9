#pragma once

// The SQL texts of the goods lookup datasets of the company-year module. The goods area owns
// the full set; the start-up builds the warehouse goods list the counter's pickers read.
// Macros the pickers fill: &AnbarId (the warehouse code, quoted), &ViKCode (the visible-goods
// clause, "1 = 1" for every goods item), &GI_Condition, &Filter (clauses) and &ORDER.

#include <QString>

namespace tavrik::app {

// The warehouse goods list with the sale price column `priceColumn` (a KalaId column) shown
// under the name `priceName`.
QString KalaExistsText(const QString& priceColumn, const QString& priceName);

struct TKalaLookupTexts
{
    QString MsKalaExits;
    QString MsKalaExistsForEdit;
    QString MsKalaExistsToGhabz;
    QString MsKalaExistsForEditGhabz;
    QString MsKalaExistsForFZ;
    QString MsKalaExistsForEditFZ;
    QString MsKalaSExists;
    QString MsKalaSExistsForEdit;
    QString MsqTransKala;
    QString MsTrans_MC;
    QString MSKalaProMavad;
    QString MsModelExist;
    QString MsColorExists;
    QString MSKalaOKode;
    QString MsExistsOdat;
    QString MsExistOdatForEdit;
    QString MsExistVosoli;
    QString MsExistsVosoliForEdit;
};

// Builds the texts once, when the company-year module is created.
TKalaLookupTexts BuildKalaQueryTexts();

} // namespace tavrik::app
