/*
 * Fills a local SQLite table with tax identifiers read from a sheet, and writes a chosen or
 * hand-typed identifier onto a goods row of another database. The `side` connection holds
 * TaxKalaExcel and the `year` connection holds KalaId, so the two must not be swapped. The import
 * ensures its table itself and therefore also works on a side connection opened elsewhere.
 * GoodsTaxSource runs no SQL: it only describes the goods grid as columns, conditions and bound
 * parameters. Both writers to KalaId find the goods by K_Code and answer false when none has it.
 */
#include "exchange/tax/TaxIdentifiers.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/workbook/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace tavrik::exchange::tax {

using db::Query;

db::ConnectionSettings SideDatabaseSettings(const QString& folder)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = folder;
    s.database = QStringLiteral("upd");
    return s;
}

// Both statements carry IF NOT EXISTS, so this can run at every opening and before every import
// without touching stored rows.
void EnsureTaxKalaExcel(db::Connection& side)
{
    side.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS TaxKalaExcel (RowID INTEGER PRIMARY KEY AUTOINCREMENT, "
        "ID varchar(20), Taxable bit NOT NULL, Tax Money, Desc Nvarchar(250));\n"
        "CREATE INDEX IF NOT EXISTS IX_TaxKalaExcel_ID ON TaxKalaExcel (ID);"));
}

std::unique_ptr<db::Connection> OpenSideDatabase(const QString& folder)
{
    const db::ConnectionSettings s = SideDatabaseSettings(folder);
    // The path comes from the same settings the connection uses, so the file made here is the one
    // opened below.
    const QString file = s.sqliteFile(s.database);
    if (!QFileInfo::exists(file)) {
        // An empty file is an empty SQLite database; the station's own, so its owner's alone.
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            throw db::DbError(db::DbError::Kind::OpenFailed,
                              QStringLiteral("%1 cannot be made: %2").arg(file, f.errorString()));
        // Applies only to a file made just now; one that was already there keeps its permissions.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auto c = std::make_unique<db::Connection>(s);
    c->open();
    EnsureTaxKalaExcel(*c);
    return c;
}

IdentifierImport ImportTaxIdentifiers(db::Connection& side, const QString& csvPath, bool replace)
{
    workbook::ReadOptions o;
    // The highest index read below is 7 (Desc), so eight columns suffice; reading a further one
    // means raising this.
    o.firstColumns = 8;
    const workbook::Sheet sheet = workbook::ReadSheet(csvPath, o);
    EnsureTaxKalaExcel(side);
    IdentifierImport r;
    db::Transaction t(side);
    if (replace)
        side.execute(QStringLiteral("DELETE FROM TaxKalaExcel"));
    // Filled after the optional DELETE, so a replacing import starts with an empty set. The index
    // on ID is not unique; this set is what keeps a second row with the same ID out.
    QSet<QString> known;
    {
        Query q(side, QStringLiteral("SELECT ID FROM TaxKalaExcel"));
        for (q.exec(); q.next();)
            known.insert(q.at(0).toString());
    }
    Query add(side, QStringLiteral("INSERT INTO TaxKalaExcel (ID, Taxable, Tax, Desc) VALUES "
                                   "(:I, :T, :X, :D)"));
    // Going backwards lets the last of several rows with one ID win: if rows 3 and 7 share it, row
    // 7 is added and row 3 counts as skipped.
    for (int row = sheet.rowCount() - 1; row >= 0; --row) {
        const QString id = sheet.at(row, 0).text.trimmed();
        const std::optional<Currency> tax = Currency::parse(sheet.at(row, 5).text.trimmed());
        // SQLite does not enforce varchar(20), so the length is checked here. `!tax` means the
        // text did not parse; a rate of 0 is a value and passes. A title row without a number in
        // its sixth cell also counts as refused.
        if (id.isEmpty() || id.size() > 20 || !tax) {
            ++r.refused;
            continue;
        }
        if (known.contains(id)) {
            ++r.skipped;
            continue;
        }
        known.insert(id);
        // Any other text in the fifth column, an empty one included, stores Taxable as false.
        add.bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("T"), sheet.at(row, 4).text.trimmed() == u"مشمول")
            .bind(QStringLiteral("X"), *tax)
            .bind(QStringLiteral("D"), sheet.at(row, 7).text.trimmed().left(250))
            .exec();
        ++r.added;
    }
    t.commit();
    return r;
}

// Only whether `done` is null decides the text; its counts are not looked at.
QString ImportMessage(const IdentifierImport* done, const QString& failure)
{
    return done ? QStringLiteral("عملیات بروزرسانی با موفقیت انجام شد ") : failure;
}

ui::GridSource GoodsTaxSource(const GoodsTaxFilter& f, db::Engine engine)
{
    using ui::ColumnKind;
    using ui::GridColumn;
    ui::GridSource s;
    s.from = "KalaId K INNER JOIN Unit1 U ON K.U_Code1 = U.U_Code1";
    // SQLite's own row number of the goods; PostgreSQL's identity column of the same role.
    s.key = engine == db::Engine::PostgreSQL ? db::SqlFragment("K.K_RowId")
                                             : db::SqlFragment("K.rowid");
    // A neutral start, so that each filter below can append its own " AND ..." whether or not
    // others are set.
    db::SqlFragment where = "1 = 1";
    // Each chosen code is a bound value; the conditions are the program's own text.
    if (!f.group.isEmpty()) {
        where = where + " AND SUBSTR(K.K_GI, 1, 2) = :GroupCode";
        // A group is the first two characters of K_GI: group "05" takes in section "0512".
        s.params.emplace_back(QStringLiteral("GroupCode"), f.group);
    }
    if (!f.section.isEmpty()) {
        where = where + " AND K.K_GI = :SectionCode";
        s.params.emplace_back(QStringLiteral("SectionCode"), f.section);
    }
    if (!f.maker.isEmpty()) {
        where = where + " AND K.M_Code = :MakerCode";
        s.params.emplace_back(QStringLiteral("MakerCode"), f.maker);
    }
    int n = 0;
    // Blanks, "+" and "-" separate words, so "red+tea-bag" gives three conditions, bound as
    // NameWord0 to NameWord2. Words after the eighth are ignored.
    for (const QString& word :
         f.name.split(QRegularExpression(QStringLiteral("[\\s+\\-]+")), Qt::SkipEmptyParts)) {
        if (n >= 8)
            break;
        const QString p = QStringLiteral("NameWord%1").arg(n++);
        where =
            where + " AND LOWER(K.K_Name1) LIKE :" + db::SqlFragment::identifier(p) + " ESCAPE '!'";
        QString escaped = word.toLower();
        // "!" must be doubled first; done later, it would also double the marks put before "%" and
        // "_". For example, "5%_a" becomes "5!%!_a" and is bound as "%5!%!_a%", matching those
        // characters literally.
        escaped.replace(u'!', QStringLiteral("!!"))
            .replace(u'%', QStringLiteral("!%"))
            .replace(u'_', QStringLiteral("!_"));
        s.params.emplace_back(p, u'%' + escaped + u'%');
    }
    if (!f.code.trimmed().isEmpty()) {
        QString escaped = f.code.trimmed().toLower();
        escaped.replace(u'!', QStringLiteral("!!"))
            .replace(u'%', QStringLiteral("!%"))
            .replace(u'_', QStringLiteral("!_"));
        where = where + " AND LOWER(K.K_Code) LIKE :CodePart ESCAPE '!'";
        s.params.emplace_back(QStringLiteral("CodePart"), u'%' + escaped + u'%');
    }
    s.where = where;
    auto col = [&](const char* name, const char* title, db::SqlFragment expr,
                   ColumnKind kind = ColumnKind::Text, int width = 100) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.width = width;
        s.columns.push_back(c);
    };
    col("K_TaxCode", "کد مالیاتی کالا", "K.K_TaxCode", ColumnKind::Text, 150);
    col("K_TaxName", "نام مالیاتی کالا", "K.K_TaxName", ColumnKind::Text, 250);
    col("Barcode", "بارکد", "K.Barcode");
    // Acts on the column added last, so it must stay directly after Barcode.
    s.columns.back().visible = false;
    col("K_Name1", "نام کالا", "K.K_Name1", ColumnKind::Text, 330);
    col("K_Code", "کد کالا", "K.K_Code", ColumnKind::Text, 90);
    col("HasTax", "HasTax", "K.HasTax", ColumnKind::Boolean);
    col("TaxRate", "TaxRate", "K.TaxRate", ColumnKind::Money);
    col("DutyRate", "DutyRate", "K.DutyRate", ColumnKind::Money);
    // Hides the last three of the eight columns, indexes 5 to 7 (HasTax, TaxRate, DutyRate). A
    // column added after them would shift which ones are hidden.
    for (size_t i = s.columns.size() - 3; i < s.columns.size(); ++i)
        s.columns[i].visible = false;
    return s;
}

bool AssignTaxIdentifier(db::Connection& year, const QString& kCode, const TaxIdentifier& t)
{
    db::Transaction tr(year);
    Query q(year, QStringLiteral("SELECT TaxRate, DutyRate FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), kCode);
    if (!q.first())
        return false;
    // With stored rates 6 and 3, a tax of 9 keeps that split, while a tax of 10 stores 10 and 0.
    const bool keepRates = q[u"TaxRate"].toCurrency() + q[u"DutyRate"].toCurrency() == t.tax;
    Query u(year, keepRates
                      ? QStringLiteral("UPDATE KalaId SET K_TaxName = :N, K_TaxCode = :C, HasTax "
                                       "= CASE WHEN :T = 1 THEN 1 ELSE HasTax END WHERE K_Code = "
                                       ":K")
                      : QStringLiteral("UPDATE KalaId SET K_TaxName = :N, K_TaxCode = :C, HasTax "
                                       "= CASE WHEN :T = 1 THEN 1 ELSE HasTax END, TaxRate = :R, "
                                       "DutyRate = 0 WHERE K_Code = :K"));
    u.bind(QStringLiteral("N"), t.desc)
        .bind(QStringLiteral("C"), t.id.left(30))
        .bind(QStringLiteral("T"), t.taxable ? 1 : 0)
        .bind(QStringLiteral("K"), kCode);
    // :R exists only in the statement that replaces the rates.
    if (!keepRates)
        u.bind(QStringLiteral("R"), t.tax);
    u.exec();
    tr.commit();
    return true;
}

QString CheckManualTaxEntry(const ManualTaxEntry& e)
{
    if (e.id.trimmed().isEmpty())
        return QStringLiteral("شناسه مالیاتی کالا را وارد نمایید");
    if (e.name.trimmed().isEmpty())
        return QStringLiteral("نام مالیاتی کالا را وارد نمایید");
    // One non-zero rate is enough: 9 and 0 passes. Without `rates`, zero rates are accepted.
    if (e.rates && e.taxRate.isZero() && e.dutyRate.isZero())
        return QStringLiteral("مقدار مالیات و عوارض کالا را وارد نمایید");
    return {};
}

// False means either a refused entry or an unknown goods code; CheckManualTaxEntry tells them
// apart. Both rates are written even when `rates` is false, and overlong texts are cut, not
// refused.
bool SaveManualTaxEntry(db::Connection& year, const QString& kCode, const ManualTaxEntry& e)
{
    if (!CheckManualTaxEntry(e).isEmpty())
        return false;
    Query u(year, QStringLiteral("UPDATE KalaId SET K_TaxName = :N, K_TaxCode = :C, HasTax = :H, "
                                 "TaxRate = :R, DutyRate = :D WHERE K_Code = :K"));
    u.bind(QStringLiteral("N"), e.name.trimmed().left(100))
        .bind(QStringLiteral("C"), e.id.trimmed().left(30))
        .bind(QStringLiteral("H"), e.rates)
        .bind(QStringLiteral("R"), e.taxRate)
        .bind(QStringLiteral("D"), e.dutyRate)
        .bind(QStringLiteral("K"), kCode)
        .exec();
    return u.rowsAffected() > 0;
}

} // namespace tavrik::exchange::tax
