#pragma once

// The tax authority's goods identifiers: its list (a CSV file, UTF-8 with or without a byte-order
// mark or Windows-1256, read by platform/workbook) imported into TaxKalaExcel of the station's
// side database "upd.db", and an identifier assigned to a goods item from that list or by hand.
// The goods are listed by group, section, maker, name and code as bound values only.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QString>
#include <memory>

namespace tavrik::exchange::tax {

// The side database of a station's working folder: the file "upd.db" there, made with its
// TaxKalaExcel table (and the index on ID) when missing.
db::ConnectionSettings SideDatabaseSettings(const QString& folder);
void EnsureTaxKalaExcel(db::Connection& side);
// The side database of `folder` opened, the file and its table made when missing; raises
// db::DbError when it cannot be.
std::unique_ptr<db::Connection> OpenSideDatabase(const QString& folder);

struct IdentifierImport
{
    int added = 0;
    int skipped = 0; // identifiers already in the table (or twice in the file)
    int refused = 0; // rows without an identifier of at most 20 characters or a numeric rate
};

// Reads the whole file first (a file that cannot be read raises workbook::WorkbookError and
// leaves the table as it was), then, in one transaction, empties the table when `replace` and
// adds each row from the last to the first: ID column 1, Taxable column 5 = "مشمول", Tax column 6,
// Desc column 8. A row whose identifier is there already is left as it is.
IdentifierImport ImportTaxIdentifiers(db::Connection& side, const QString& csvPath, bool replace);

// "عملیات بروزرسانی با موفقیت انجام شد " after an import that ran; the failure's own text
// otherwise.
QString ImportMessage(const IdentifierImport* done, const QString& failure);

struct TaxIdentifier
{
    QString id;
    bool taxable = false;
    Currency tax;
    QString desc;
};

// The goods list of the identifiers window: codes chosen in the group, section and maker boxes
// and the texts typed in the name and code boxes narrow it as bound values.
struct GoodsTaxFilter
{
    QString group, section, maker;
    QString name; // words of the goods' name, each required
    QString code; // a part of the goods' code
};
ui::GridSource GoodsTaxSource(const GoodsTaxFilter& filter, db::Engine engine);

// Assigns the identifier to goods `kCode`: its tax name and code; HasTax set when the
// identifier is taxable (never cleared); the rates replaced by (Tax, 0) unless the goods'
// TaxRate + DutyRate already equal Tax. False when no goods has the code.
bool AssignTaxIdentifier(db::Connection& year, const QString& kCode, const TaxIdentifier& t);

struct ManualTaxEntry
{
    QString id;   // at most 30 characters
    QString name; // at most 100 characters
    bool rates = false;
    Currency taxRate, dutyRate;
};
// The refusal of a manual entry ("شناسه مالیاتی کالا را وارد نمایید" ...), empty when it may be
// saved; then SaveManualTaxEntry writes it.
QString CheckManualTaxEntry(const ManualTaxEntry& e);
bool SaveManualTaxEntry(db::Connection& year, const QString& kCode, const ManualTaxEntry& e);

} // namespace tavrik::exchange::tax
