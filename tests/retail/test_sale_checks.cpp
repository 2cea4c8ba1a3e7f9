// The checks before issue on both engines. An invoice that fails every check is mended one
// fault at a time: each answer is the next check in order, with its exact message, until the
// invoice passes. A commission line of the local store needs no seller.
#include "platform/station/ErrorLog.h"
#include "retail/SaleChecks.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <functional>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

// Puts one working invoice through RunChecksBeforeIssue with its faults all present at the start,
// and tries CheckCommissionSellers on the two stores. SetUp seeds the year database so that the
// goods OIL need a seller and fall under a sale condition, and so that an earlier invoice holds
// the buyer's national code. The table test keeps one input, customer, line and database, and each
// step changes them in place after its expectations, so the steps depend on their order.
class SaleChecksDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        // The non-zero Karmozd_Per makes OIL a commission item, so a line of it without a seller
        // is refused. K_PrRe equals the 10000 rials that addLine writes.
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, U_Code1, K_PrRe, Karmozd_Per) VALUES "
                     "('OIL', 'روغن', 1, 10000, 1)");
        exec(year(), "INSERT INTO SaleCondition_H (SCH_ID, SCH_AzDate, SCh_Active, SCH_DayCount) "
                     "VALUES (1, '2025-01-01 00:00:00.000', 1, 7)");
        // At most 2 units of OIL pass under condition 1: the test's line starts with 3 and is
        // later mended to 1.
        exec(year(), "INSERT INTO SaleCondition_D (HID, K_Code, SCD_MaxQty) VALUES (1, 'OIL', 2)");
        // Invoice 10 lies two days before the test's server date of 2025-03-08, inside the
        // condition's 7 days. Moving it to 2025-02-01 makes the gap 35 days, and the check lets
        // go.
        exec(year(), "INSERT INTO H_Retail (R_Nu, R_Date, B_NationalCode) VALUES (10, "
                     "'2025-03-06 10:00:00.000', '0012345679')");
        exec(year(), "INSERT INTO D_Retail (R_Nu, K_Code) VALUES (10, 'OIL')");
    }
    void TearDown() override
    {
        // The log name is set outside the fixture object, so it is cleared here, before the base
        // class tears down the folder it points into.
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // Adds a line of OIL without K_Desc, which leaves the seller missing. The returned row id is
    // what later steps use to update this very line.
    qint64 addLine(WorkingInvoiceStore& store, qint64 id, const char* qty)
    {
        LineValues v;
        v.A_Code = QStringLiteral("001");
        v.K_Code = QStringLiteral("OIL");
        v.K_Name1 = QStringLiteral("روغن");
        v.Price = Currency::fromRials(10000);
        v.K_Qty1 = qty3(qty);
        return store.insertLine(id, v);
    }
    // The parse result is dereferenced unchecked, so the text must be a valid number such as "3".
    static Quantity qty3(const char* s) { return *Quantity::parse(QString::fromLatin1(s)); }
};

TEST_P(SaleChecksDb, EachFaultIsFoundInItsTurnWithItsMessage)
{
    // The steps below change TmpDFactor through the year connection, so the invoice must live in
    // the server's store.
    WorkingInvoiceStore& store = *serverStore;
    const qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
    InvoiceCustomer cust;
    bool shiftOpen = false;
    IssueCheckInput in;
    in.store = &store;
    in.TmpFaktorID = id;
    // The input holds a pointer to the customer, and the shift callback captures its flag by
    // reference. Later changes to either are therefore seen by the next run without refilling the
    // input.
    in.customer = &cust;
    in.yearBegin = QDateTime(QDate(2025, 3, 1), QTime());
    in.invoiceDate = QDate(2025, 2, 28);
    in.serverDate = QDate(2025, 3, 8);
    in.cashDefaultGuyCode = QStringLiteral("1");
    in.unrecognised = QStringList{QStringLiteral("999")};
    in.shiftStillOpen = [&] { return shiftOpen; };
    qint64 row = 0;

    // One row of the walk: the refusal expected now, its text, and the change that removes just
    // that fault and so uncovers the next one.
    struct Step
    {
        IssueCheck expected;
        const char* message;
        bool plainBox; // the buyer-data refusals use the plain message box
        std::function<void()> mend;
    } steps[] = {
        {IssueCheck::DateBeforeYear, "تاريخ فاکتور نميتوان قبل از تاريخ شروع سال مالي باشد", false,
         [&] { in.invoiceDate = QDate(2025, 3, 1); }}, // the year's first day passes
        {IssueCheck::NoLines, "هيچ مقداري براي صدور وجود ندارد", false,
         [&] { row = addLine(store, id, "3"); }},
        {IssueCheck::SellerMissing,
         "کالایی وجود دارد که پرسنل مربوطه برای آن مشخص نشده است.\rنام کالا :روغن", false,
         [&] {
             Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Desc = 'P1' WHERE RowID = :R"))
                 .bind(QStringLiteral("R"), qlonglong(row))
                 .exec();
         }},
        {IssueCheck::NoParty, "لطفا\" طرف حساب فاکتور را انتخاب نماييد", false,
         [&] {
             // An account is enough to count as a party here, but it is refused three steps later,
             // where the buyer has to be a person or company.
             cust.party.CodeTarafHesabType = Ct_AccCode;
             cust.party.BedehCodeTarafHesab = cust.party.BestanCodeTarafHesab =
                 QStringLiteral("1201");
         }},
        {IssueCheck::NoNumber, "لطفا\" شماره فاکتور را وارد نماييد", false,
         [&] { in.invoiceNumber = QStringLiteral(" -5 "); }},
        {IssueCheck::NumberNotPositive,
         "همينطوريش هم دو ميليارد و خرده اي شماره فاکتور مثبت براي انتخاب وجود دارد\rميشه بي "
         "خيال شماره فاکتور کوچکتر از صفر بشين",
         false, [&] { in.invoiceNumber = QStringLiteral("۱۲"); }},
        {IssueCheck::NotAPerson, "مشتري فاکتور خرده فروشي حتماً بايد يک شخص يا شرکت باشد.", false,
         [&] {
             // The anonymous buyer, its default name still in the name box.
             cust.party.CodeTarafHesabType = Ct_GuyCode;
             // Code 1 equals cashDefaultGuyCode, which marks the anonymous buyer. Leaving the
             // panel's name equal to BeforeChangeG_Name sets up the later refusal for a missing
             // buyer name.
             cust.party.GuyCodeTarafHesab = QStringLiteral("1");
             cust.party.BeforeChangeG_Name = cust.panel.Name = QStringLiteral("مشتری عمومی");
         }},
        {IssueCheck::NationalCodeEmpty, "لطفا کد ملی را وارد نمایید.", true,
         [&] { cust.panel.NationalCode = QStringLiteral("0012345678"); }},
        {IssueCheck::NationalCodeWrong, "کد ملی وارد شده اشتباه می باشد.", true,
         [&] { cust.panel.NationalCode = QStringLiteral("0012345679"); }},
        {IssueCheck::BuyerNameMissing, "نام خریدار روزانه را وارد نمایید.", true,
         [&] { cust.panel.Name = QStringLiteral(" خریدار تازه "); }},
        {IssueCheck::MobileEmpty, "تلفن همراه را وارد نمایید.", true,
         [&] { cust.panel.Mobile = QStringLiteral("09121111111"); }},
        {IssueCheck::OverConditionQty, "تعداد کالای دارای شرایط فروش بیش از مقدار تعیین شده است. ",
         false,
         [&] {
             Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 1 WHERE RowID = :R"))
                 .bind(QStringLiteral("R"), qlonglong(row))
                 .exec();
         }},
        {IssueCheck::ConditionTooSoon,
         "با کد ملی وارد شده در کمتر از بازه ی زمانی تعیین شده کالای دارای شرایط فروش ، فاکتور ثبت "
         "شده است",
         false, [&] { exec(year(), "UPDATE H_Retail SET R_Date = '2025-02-01 10:00:00.000'"); }},
        {IssueCheck::UnknownBarcodes,
         "تعدادي از کالاهاي وارد شده با بارکد، در سيستم شناسايي نشده است . امکان صدور وجود ندارد.",
         false, [&] { in.unrecognised.clear(); }},
        {IssueCheck::ShiftOver,
         "کاربر محترم !\r\nشما ديگر شرايط صدور فاکتور را دارا نمي باشيد\r\nلطفاً جهت تحويل شيفت به "
         "سوپروايزر مراجعه نماييد",
         false, [&] { shiftOpen = true; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        test::ScriptedAnswerer answers;
        // Only the plain message box needs a scripted answer; the other refusals are just
        // recorded.
        if (s.plainBox)
            answers.answerMessage(mrOk);
        const IssueCheckAnswer a = RunChecksBeforeIssue(in);
        EXPECT_EQ(a.result, s.expected);
        // The list must hold exactly one text, which shows that checking stops at the first fault
        // although later ones are still there.
        EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8(s.message)});
        if (s.expected == IssueCheck::SellerMissing) {
            EXPECT_EQ(a.KCodeWithoutDesc, QStringLiteral("OIL"));
            EXPECT_EQ(a.sellerRowId, row);
        }
        // Mending comes after the expectations, because SellerMissing also compares the reported
        // goods code and row with the unmended line.
        s.mend();
    }
    test::ScriptedAnswerer answers;
    EXPECT_EQ(RunChecksBeforeIssue(in).result, IssueCheck::Passed);
    EXPECT_TRUE(answers.texts().isEmpty());

    // A known person buying condition goods needs no new name.
    cust.party.GuyCodeTarafHesab = QStringLiteral("2");
    // The unchanged name was a fault for the default buyer 1; for person 2 the same equality
    // passes.
    cust.panel.Name = cust.party.BeforeChangeG_Name;
    EXPECT_EQ(RunChecksBeforeIssue(in).result, IssueCheck::Passed);
    // Without an active condition no buyer data are asked for.
    exec(year(), "UPDATE SaleCondition_H SET SCh_Active = 0");
    // Both fields were demanded while the condition was active. Emptying them now shows that the
    // demand hangs on the condition and not on the goods.
    cust.panel.NationalCode.clear();
    cust.panel.Mobile.clear();
    EXPECT_EQ(RunChecksBeforeIssue(in).result, IssueCheck::Passed);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(SaleChecksDb, ACommissionLineOfTheLocalStoreNeedsNoSeller)
{
    const qint64 id = localStore->create(QStringLiteral("1"), QStringLiteral("7"));
    addLine(*localStore, id, "1");
    test::ScriptedAnswerer answers;
    EXPECT_TRUE(CheckCommissionSellers(*localStore, id));
    // The same line in the server's store is the counterpart: it is refused, so the pass above
    // comes from the store and not from the goods.
    const qint64 serverId = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    addLine(*serverStore, serverId, "1");
    EXPECT_FALSE(CheckCommissionSellers(*serverStore, serverId));
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(SaleChecksDb);
