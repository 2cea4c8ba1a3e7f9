// The invoice check before tax sending fills its six finding rows as the tax system needs.
#include "app/TaxSendCheck.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::app;
using tavrik::db::Query;

namespace {

// Each test seeds an invoice and its buyer, runs CheckFactorForTaxSend through the fixture and
// reads back the answer and the findings grid. SetUp supplies goods, units and persons that each
// lack at most a few tax fields, so a test picks its fault by the code it uses. In the grid the
// first index is the finding row and the second the column, where column 1 holds a label and
// column 2 the fault or the goods concerned. A header must be paired with its lines by the same
// invoice number.
class TaxSendCheck : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Unit 2 has no Tax_UnitID, and goods D below is the one that uses it.
        exec("INSERT INTO Unit1 (U_Code1, Name, PointFlag, Tax_UnitID) VALUES (1, 'عدد', 0, "
             "'1627'), (2, 'بی شناسه', 0, NULL)");
        // A passes in full, B has HasTax 0 and no duty, C lacks its tax code, and D has a code but
        // hangs on unit 2.
        exec("INSERT INTO KalaId (K_Code, K_Name1, TaxRate, DutyRate, HasTax, U_Code1, K_TaxCode) "
             "VALUES ('A', 'الف', 9, 1, 1, 1, '2710000000001'), ('B', 'ب', 9, 0, 0, 1, "
             "'2710000000002'), ('C', 'ج', 9, 1, 1, 1, NULL), ('D', 'د', 9, 1, 1, 2, "
             "'2710000000004')");
        // Person 10 is complete, 11 has a kind but no tax code, 12 has kind 0 and no code.
        // Guys_Acc ties each to the account that an invoice names.
        exec("INSERT INTO Guys (Guy_Code, G_Name, Tax_Code, Tax_GKind) VALUES ('10', 'خریدار', "
             "'14000000001', 1), ('11', 'بی کد', NULL, 1), ('12', 'بی نوع', NULL, 0)");
        exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('10', '11030010'), ('11', "
             "'11030011'), ('12', '11030012')");
    }
    // The literals hold Persian text, so they are read as UTF-8.
    void exec(const char* sql) { Query(year(), QString::fromUtf8(sql)).exec(); }
    void sale(int number, const char* account)
    {
        Query(year(), QStringLiteral("INSERT INTO H_FO (NuFO, Debit_AccCode) VALUES (:N, :A)"))
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("A"), QString::fromLatin1(account))
            .exec();
    }
    // Amounts are whole rials. Tax and duty are stored as given, not computed, so a test can put
    // them one rial off.
    void line(int number, const char* code, std::int64_t amount, std::int64_t discount,
              std::int64_t tax, std::int64_t duty)
    {
        Query(year(), QStringLiteral("INSERT INTO D_FO (NuFO, K_Code, Sum_FO, Sum_Takhfif, Tax, "
                                     "Duty) VALUES (:N, :K, :S, :T, :X, :D)"))
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("K"), QString::fromLatin1(code))
            .bind(QStringLiteral("S"), Currency::fromRials(amount))
            .bind(QStringLiteral("T"), Currency::fromRials(discount))
            .bind(QStringLiteral("X"), Currency::fromRials(tax))
            .bind(QStringLiteral("D"), Currency::fromRials(duty))
            .exec();
    }
    // The reference is a by-value copy, so whatever the check writes into it is lost here; the
    // return test calls the function directly to see it.
    bool check(int number, const char* kind, int level, QString ref = QString())
    {
        return CheckFactorForTaxSend(year(), QString::number(number), QString::fromLatin1(kind),
                                     level, ref, findings);
    }
    // Kept between calls within one test, while GoogleTest builds a new fixture for the next one.
    TaxResualtArray findings;
};

} // namespace

TEST_P(TaxSendCheck, ACleanInvoiceHasOnlyTheLineLabels)
{
    sale(100, "11030010");
    line(100, "A", 100000, 0, 9000, 1000);
    // The rates apply after the discount: 33333 - 3333 = 30000, and 9 % of that is 2700.
    line(100, "B", 33333, 3333, 2700, 0); // rates apply without HasTax too
    // A stale cell must be gone after the check, since the loop below expects column 5 to be
    // empty.
    findings[1][5] = QStringLiteral("left over");
    EXPECT_TRUE(check(100, "FO", 1));
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) {
            QString expected;
            // Rows 4 to 6 carry their labels even with nothing to report, so a label alone does
            // not mean a fault.
            if (c == 1 && r == 4)
                expected = TaxSendTexts::NoTaxCode;
            else if (c == 1 && r == 5)
                expected = TaxSendTexts::TaxMismatch;
            else if (c == 1 && r == 6)
                expected = TaxSendTexts::NoTaxUnit;
            EXPECT_EQ(findings[r][c], expected) << r << "," << c;
        }
}

TEST_P(TaxSendCheck, EachLineFaultListsItsGoodsOnce)
{
    sale(101, "11030010");
    line(101, "A", 100000, 0, 9001, 1000); // tax off by one
    // Zero tax on 100000 at 9 % would also be a mismatch, yet C must appear in row 4 only.
    line(101, "C", 100000, 0, 0, 0);       // no tax identifier: no further test
    line(101, "D", 100000, 0, 9000, 1000); // unit without a tax identifier
    line(101, "A", 100000, 0, 9000, 999);  // duty off by one
    EXPECT_FALSE(check(101, "FO", 1));
    EXPECT_EQ(findings[4][2], QStringLiteral("C, "));
    // One entry per faulty line, in this case goods A twice: 9001 against 9000 in tax, then 999
    // against 1000 in duty.
    EXPECT_EQ(findings[5][2], QStringLiteral("A, A, "));
    EXPECT_EQ(findings[6][2], QStringLiteral("D, "));
    EXPECT_TRUE(findings[2][2].isEmpty());
    EXPECT_TRUE(findings[7][2].isEmpty());
}

TEST_P(TaxSendCheck, BuyerChecksOnlyAtLevelOne)
{
    struct Case
    {
        const char* account;
        int level;
        bool kindReported;
        bool codeReported;
    } cases[] = {
        {"11030011", 1, false, true},
        {"11030011", 2, false, false},
        {"11030012", 1, true, true},
        {"99999999", 1, true, true}, // no person behind the account
    };
    // A fresh number per case keeps the headers and lines of earlier cases out of the result.
    int number = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        sale(number, c.account);
        // The line itself is correct, so the answer depends on the buyer alone.
        line(number, "A", 100000, 0, 9000, 1000);
        EXPECT_EQ(check(number, "FO", c.level), !(c.kindReported || c.codeReported));
        EXPECT_EQ(findings[2][1] == TaxSendTexts::BuyerKindLabel, c.kindReported);
        EXPECT_EQ(findings[2][2] == TaxSendTexts::BuyerKindMissing, c.kindReported);
        EXPECT_EQ(findings[3][1] == TaxSendTexts::EconomicCodeLabel, c.codeReported);
        EXPECT_EQ(findings[3][2] == TaxSendTexts::EconomicCodeMissing, c.codeReported);
        ++number;
    }
}

TEST_P(TaxSendCheck, AReceiptSharedWithAnotherInvoice)
{
    sale(300, "11030010");
    line(300, "A", 100000, 0, 9000, 1000);
    // Two receipts on one invoice are fine, and 9 belongs to 301 only. Receipt 8 becomes shared
    // when 302 takes it below.
    exec("INSERT INTO D_Fo_Liqui (Nu_Fo, Nu_Vajh) VALUES (300, 7), (300, 8), (301, 9)");
    EXPECT_TRUE(check(300, "FO", 1));
    exec("INSERT INTO D_Fo_Liqui (Nu_Fo, Nu_Vajh) VALUES (302, 8)");
    EXPECT_FALSE(check(300, "FO", 1));
    EXPECT_EQ(findings[7][1], TaxSendTexts::ReceiptLabel);
    EXPECT_EQ(findings[7][2], TaxSendTexts::ReceiptShared);
}

TEST_P(TaxSendCheck, AReturnNeedsItsReferenceAndTakesItFromTheLink)
{
    // RETURNING hands back the generated LinkId, which the return's header needs in IdLinkNumber.
    const std::int64_t link =
        Query::scalar(year(), QStringLiteral("INSERT INTO LinkNumber (NuBFO, TaxRef) VALUES (40, "
                                             "'FO-100;ATAX-0001') RETURNING LinkId"))
            .toInt64();
    Query(year(), QStringLiteral("INSERT INTO H_BFO (NuBFO, Credit_AccCode, IdLinkNumber) VALUES "
                                 "(40, '11030010', :L)"))
        .bind(QStringLiteral("L"), link)
        .exec();
    // 9 % and 1 % of 50000 are 4500 and 500, which leaves the reference as the only possible
    // fault.
    Query(year(), QStringLiteral("INSERT INTO D_BFO (NuBFO, K_Code, Sum_BFO, Sum_Takhfif, Tax, "
                                 "Duty) VALUES (40, 'A', :S, 0, :T, :D)"))
        .bind(QStringLiteral("S"), Currency::fromRials(50000))
        .bind(QStringLiteral("T"), Currency::fromRials(4500))
        .bind(QStringLiteral("D"), Currency::fromRials(500))
        .exec();

    QString ref;
    EXPECT_FALSE(CheckFactorForTaxSend(year(), QStringLiteral("40"), QStringLiteral("BFO"), 1, ref,
                                       findings));
    EXPECT_EQ(findings[1][1], TaxSendTexts::RefLabel);
    EXPECT_EQ(findings[1][2], TaxSendTexts::RefMissing);
    // The part after the semicolon in TaxRef is handed back even though the check failed for want
    // of a reference.
    EXPECT_EQ(ref, QStringLiteral("ATAX-0001"));

    // Any non-empty text meets the requirement, but the link's reference still replaces it.
    ref = QStringLiteral("chosen");
    EXPECT_TRUE(CheckFactorForTaxSend(year(), QStringLiteral("40"), QStringLiteral("BFO"), 1, ref,
                                      findings));
    EXPECT_TRUE(findings[1][2].isEmpty());
    EXPECT_EQ(ref, QStringLiteral("ATAX-0001"));
}

TEST_P(TaxSendCheck, UnknownKindOrNumberIsNotSent)
{
    QString ref;
    // An unknown kind is refused outright, whereas the call below passes: no lines means no line
    // faults, and level 2 leaves the buyer out.
    EXPECT_FALSE(
        CheckFactorForTaxSend(year(), QStringLiteral("1"), QStringLiteral("XX"), 1, ref, findings));
    // A number that is not one reads no lines and cannot reach another statement.
    EXPECT_TRUE(CheckFactorForTaxSend(year(), QStringLiteral("1; DROP TABLE D_FO"),
                                      QStringLiteral("FO"), 2, ref, findings));
    EXPECT_TRUE(db::tableExists(year(), QStringLiteral("D_FO")));
}

// TEST_P bodies run only for parameters that an instantiation supplies.
TAVRIK_INSTANTIATE_DB_TEST(TaxSendCheck);
