// The tax authority's goods identifiers: its CSV list in each of the three encodings shops get
// it in, imported into the side database with a known identifier skipped and with the replace
// option; an unreadable file leaving the table as it was; identifiers assigned to goods (the
// rates kept or replaced) and entered by hand, and the goods list narrowed by group, section
// and maker as bound values, on both engines.
#include "exchange/tax/TaxIdentifiers.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/workbook/Workbook.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange::tax;
using db::Query;

namespace {

// Flattens each row to "ID|Taxable|Tax|Desc" in RowID order, so the expectations check the order
// in which rows were inserted as well as their values. An empty table gives an empty list.
QStringList tableRows(db::Connection& side)
{
    QStringList out;
    Query q(side, QStringLiteral("SELECT ID, Taxable, Tax, Desc FROM TaxKalaExcel ORDER BY RowID"));
    for (q.exec(); q.next();)
        out << q.at(0).toString() + u'|' + QString::number(q.at(1).toInt()) + u'|' +
                   q.at(2).toCurrency().toString() + u'|' + q.at(3).toString();
    return out;
}

class TaxIdentifierImportTest : public ::testing::Test
{
protected:
    // The tests write to TaxKalaExcel without creating it, so they rely on opening the side
    // database to have made the table.
    void SetUp() override { side = OpenSideDatabase(dir.path()); }
    // The bytes go to disk untouched, which leaves the encoding to the caller. The counter gives
    // each call a new name (ids1.csv, ids2.csv), and the file is flushed and closed when f goes
    // out of scope, before the caller imports it.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("ids%1.csv").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first: the connection closes before the temporary
    // folder is removed.
    std::unique_ptr<db::Connection> side;
    int files = 0;
};

TEST_F(TaxIdentifierImportTest, EachEncodingAddsTheNewRowsLowestFirstAndSkipsAKnownOne)
{
    // Three rows: identifier, -, -, -, "مشمول" or not, rate, -, name.
    const QString text = QStringLiteral("2710000111111,a,b,c,مشمول,9,x,شير\r\n"
                                        "2710000222222,a,b,c,معاف,0,x,كالا\r\n"
                                        "2710000333333,a,b,c,مشمول,10,x,شير كالا\r\n");
    // The same three rows as the text above, so one expected list serves every encoding. A hex
    // escape swallows all hex digits that follow it, so the character after an escape must not be
    // one, or a new literal must begin there.
    const QByteArray w1256 = "2710000111111,a,b,c,\xe3\xd4\xe3\xe6\xe1,9,x,\xd4\xed\xd1\r\n"
                             "2710000222222,a,b,c,\xe3\xda\xc7\xde,0,x,\xdf\xc7\xe1\xc7\r\n"
                             "2710000333333,a,b,c,\xe3\xd4\xe3\xe6\xe1,10,x,\xd4\xed\xd1 "
                             "\xdf\xc7\xe1\xc7\r\n";
    // The mark stands directly before the first identifier: if it were read as data, the stored ID
    // would no longer equal 2710000111111.
    const QList<std::pair<const char*, QByteArray>> encodings = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
        {"Windows-1256", w1256},
    };
    for (const auto& [name, bytes] : encodings) {
        SCOPED_TRACE(name);
        // The rounds share one table. Without this, the second round would find all three
        // identifiers known and add none.
        side->execute(QStringLiteral("DELETE FROM TaxKalaExcel"));
        // The known row differs from the file's in rate (5 against 0) and name, so overwriting it
        // instead of skipping it would show in the rows compared below.
        Query(*side, QStringLiteral("INSERT INTO TaxKalaExcel (ID, Taxable, Tax, Desc) VALUES "
                                    "('2710000222222', 0, 5, 'old')"))
            .exec();
        const IdentifierImport r = ImportTaxIdentifiers(*side, write(bytes), false);
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(r.skipped, 1);
        // The seeded row has the lowest RowID; the file is then taken from its last row upwards,
        // so 2710000333333 is inserted before 2710000111111.
        EXPECT_EQ(tableRows(*side), QStringList({QStringLiteral("2710000222222|0|5|old"),
                                                 QStringLiteral("2710000333333|1|10|شير كالا"),
                                                 QStringLiteral("2710000111111|1|9|شير")}));
    }
}

TEST_F(TaxIdentifierImportTest, ReplaceLeavesExactlyTheFileAndAFailedReadLeavesTheTable)
{
    // OLD1 is not in the file and must vanish; 2710000111111 is in it and must not count as known,
    // since replacing drops the stored rows.
    Query(*side, QStringLiteral("INSERT INTO TaxKalaExcel (ID, Taxable, Tax, Desc) VALUES "
                                "('OLD1', 1, 9, 'old'), ('2710000111111', 0, 1, 'stale')"))
        .exec();
    // A header row has no numeric rate: refused, as is an identifier longer than the column.
    const QString path = write("ID,,,,Taxable,Tax,,Desc\n"
                               "2710000111111,,,,\xd9\x85\xd8\xb4\xd9\x85\xd9\x88\xd9\x84,9,,a\n"
                               "123456789012345678901,,,,,9,,too long\n"
                               "2710000111111,,,,,10,,twice\n");
    // Traced from the bottom: "twice" is added, the 21-character identifier is refused, the upper
    // 2710000111111 is skipped as already taken, and the header is refused. That accounts for all
    // four lines.
    const IdentifierImport r = ImportTaxIdentifiers(*side, path, true);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.refused, 2);
    // The lowest row comes first: its rate, not the stale one's.
    EXPECT_EQ(tableRows(*side), QStringList({QStringLiteral("2710000111111|0|10|twice")}));
    // The success text, trailing space included, is given even though rows were skipped and
    // refused.
    EXPECT_EQ(ImportMessage(&r, {}), QStringLiteral("عملیات بروزرسانی با موفقیت انجام شد "));

    // Stays empty if nothing is thrown, so the check after the catch also fails when a missing
    // file goes unreported.
    QString failure;
    try {
        ImportTaxIdentifiers(*side, dir.filePath(QStringLiteral("missing.csv")), true);
    } catch (const workbook::WorkbookError& e) {
        failure = e.message();
    }
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(ImportMessage(nullptr, failure), failure);
    // Replacing was asked for, yet the row of the earlier import survives: a file that can't be
    // read must not cost the stored list.
    EXPECT_EQ(tableRows(*side).size(), 1);
    // The lookup is served by the index on ID.
    EXPECT_EQ(Query::scalar(*side, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                                  "'index' AND name = 'IX_TaxKalaExcel_ID'"))
                  .toInt(),
              1);
}

class GoodsTaxIdentifiers : public test::DbTest
{
protected:
    // The base set-up comes first because the inserts already use year(). Unit 901 is added before
    // the goods that carry its code.
    void SetUp() override
    {
        DbTest::SetUp();
        Query(year(), QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (901, 'عدد')"))
            .exec();
        // T1 (9 + 0) and T2 (6 + 3) both total 9 with different splits, for the rate test. For the
        // filters, the first two digits of gi are the group and all four the section; T1 and T3
        // share a maker.
        const struct
        {
            const char *code, *name, *gi, *maker;
            int taxRate, dutyRate;
        } goods[] = {{"T1", "شیر پاکتی", "0101", "M1", 9, 0},
                     {"T2", "شیر بطری", "0102", "M2", 6, 3},
                     {"T3", "ماست", "0201", "M1", 0, 0}};
        for (const auto& g : goods)
            Query(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, K_GI, "
                                         "M_Code, TaxRate, DutyRate) VALUES (:C, :N, 901, :G, :M, "
                                         ":T, :D)"))
                .bind(QStringLiteral("C"), g.code)
                .bind(QStringLiteral("N"), g.name)
                .bind(QStringLiteral("G"), g.gi)
                .bind(QStringLiteral("M"), g.maker)
                .bind(QStringLiteral("T"), g.taxRate)
                .bind(QStringLiteral("D"), g.dutyRate)
                .exec();
    }
    // Gives "identifier|name|HasTax|tax|duty" for one goods, or an empty string if the code is not
    // found.
    QString goods(const char* code)
    {
        Query q(year(), QStringLiteral("SELECT K_TaxCode, K_TaxName, HasTax, TaxRate, DutyRate "
                                       "FROM KalaId WHERE K_Code = :K"));
        q.bind(QStringLiteral("K"), code);
        if (!q.first())
            return {};
        return q.at(0).toString() + u'|' + q.at(1).toString() + u'|' +
               QString::number(q.at(2).toInt()) + u'|' + q.at(3).toCurrency().toString() + u'|' +
               q.at(4).toCurrency().toString();
    }
    // Reads the codes through the paged model rather than by a query of its own, so the source's
    // SQL is run for the engine under test. Sorting keeps the expectations independent of the
    // list's order.
    QStringList listed(const GoodsTaxFilter& f)
    {
        ui::PagedTableModel m(year(), GoodsTaxSource(f, year().engine()));
        m.goFirst();
        QStringList codes;
        const int c = m.source().columnIndex(QStringLiteral("K_Code"));
        for (int r = 0; r < m.rowCount(); ++r)
            codes << m.displayText(r, c);
        codes.sort();
        return codes;
    }
};

TEST_P(GoodsTaxIdentifiers, AnIdentifierKeepsMatchingRatesAndReplacesOthers)
{
    // The name is derived from the code, so a stale name left by an earlier assignment would be
    // noticed.
    const auto id = [](const char* code, bool taxable, int tax) {
        return TaxIdentifier{QString::fromLatin1(code), taxable, Currency::fromRials(tax),
                             QStringLiteral("نام ") + QString::fromLatin1(code)};
    };
    EXPECT_TRUE(AssignTaxIdentifier(year(), QStringLiteral("T1"), id("A9", true, 9)));
    EXPECT_EQ(goods("T1"), QStringLiteral("A9|نام A9|1|9|0"));
    // The goods' rates total 9, not 10, so the tax rate is replaced.
    EXPECT_TRUE(AssignTaxIdentifier(year(), QStringLiteral("T1"), id("A10", false, 10)));
    EXPECT_EQ(goods("T1"), QStringLiteral("A10|نام A10|1|10|0")); // HasTax stays set
    EXPECT_TRUE(AssignTaxIdentifier(year(), QStringLiteral("T2"), id("B9", false, 9)));
    EXPECT_EQ(goods("T2"), QStringLiteral("B9|نام B9|0|6|3")); // 6 + 3 = 9: kept
    // No goods has this code, so nothing is assigned and the result is false.
    EXPECT_FALSE(AssignTaxIdentifier(year(), QStringLiteral("NONE"), id("C", true, 9)));

    // The checks answer with the first thing lacking, in the order identifier, name, rates, so
    // each step below fills in one field to reach the next message.
    ManualTaxEntry e;
    EXPECT_EQ(CheckManualTaxEntry(e), QStringLiteral("شناسه مالیاتی کالا را وارد نمایید"));
    e.id = QStringLiteral("2710000999");
    EXPECT_EQ(CheckManualTaxEntry(e), QStringLiteral("نام مالیاتی کالا را وارد نمایید"));
    e.name = QStringLiteral("ماست");
    e.rates = true;
    EXPECT_EQ(CheckManualTaxEntry(e), QStringLiteral("مقدار مالیات و عوارض کالا را وارد نمایید"));
    e.rates = false; // unchecked with both rates 0: accepted
    EXPECT_TRUE(SaveManualTaxEntry(year(), QStringLiteral("T3"), e));
    EXPECT_EQ(goods("T3"), QStringLiteral("2710000999|ماست|0|0|0"));
}

TEST_P(GoodsTaxIdentifiers, TheListIsNarrowedByBoundCodesAndWords)
{
    // The filter's fields are filled by position: group, section, maker, name words, code part.
    // Reordering them in GoodsTaxFilter would still compile but would shift these cases.
    const struct
    {
        const char* name;
        GoodsTaxFilter filter;
        QStringList codes;
    } cases[] = {
        {"nothing chosen", {}, {"T1", "T2", "T3"}},
        {"group", {QStringLiteral("01"), {}, {}, {}, {}}, {"T1", "T2"}},
        {"section", {QStringLiteral("01"), QStringLiteral("0102"), {}, {}, {}}, {"T2"}},
        {"maker", {{}, {}, QStringLiteral("M1"), {}, {}}, {"T1", "T3"}},
        {"group and maker", {QStringLiteral("01"), {}, QStringLiteral("M1"), {}, {}}, {"T1"}},
        {"a code that is SQL", {QStringLiteral("01' OR '1'='1"), {}, {}, {}, {}}, {}},
        {"name words", {{}, {}, {}, QStringLiteral("شیر  پاکتی"), {}}, {"T1"}},
        {"a word with wildcards", {{}, {}, {}, QStringLiteral("%"), {}}, {}},
        {"code part", {{}, {}, {}, {}, QStringLiteral("3")}, {"T3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The quoted code matches no group, whereas pasted into the statement its OR would let
        // goods through. "%" is looked for as a plain character, and the two name words, despite
        // the double space, must both occur: T2 has only the first.
        EXPECT_EQ(listed(c.filter), c.codes);
    }
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsTaxIdentifiers);

} // namespace
