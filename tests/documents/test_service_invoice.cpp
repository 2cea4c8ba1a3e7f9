// Service invoices on both engines: the kinds' table, the tax, duty, discount and line rules,
// the answers the editor takes for success, the working copy and its server-kept sums, the
// correction with its voucher, the cancellation, the direct updates and their rights, the
// predefined notes and the service items' procedures.
#include "documents/procedures/service_invoice.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "tests/documents/ServiceFixture.h"
#include "tests/support/Amounts.h"

using namespace tavrik;
using namespace tavrik::documents;
using db::Query;
using db::StoredProc;
using db::Value;
using test::serviceExec;

namespace {

using tavrik::test::qty;
using tavrik::test::rials;

// A sale and a purchase are coded in two opposite ways: the editor and the picker use 0 for a sale
// and 1 for a purchase, while the stored kind and the dialogs' selected kind use 1 for a sale and
// 0 for a purchase. Code that passes a number from one coding to another without going through
// this table turns a sale into a purchase.
TEST(ServiceKinds, OneTableMapsEveryCodingOfBothKinds)
{
    const ServiceKindInfo& fo = ServiceKind(EditBillSKind::EBS_FO);
    const ServiceKindInfo& kh = ServiceKind(EditBillSKind::EBS_KH);
    // The editor's kind 0 is a sale, stored as '1'; the dialogs' kind 1 is a sale.
    EXPECT_EQ(int(fo.editKind), 0);
    EXPECT_STREQ(fo.fsKind, "1");
    EXPECT_EQ(int(fo.selectedKind), 1);
    EXPECT_EQ(int(fo.pickerKind), 0);
    EXPECT_EQ(fo.voucherActionKind, 9);
    EXPECT_STREQ(fo.partyParent, "Acc_Bedeh");
    EXPECT_STREQ(fo.defaultPriceCol, "Ks_PrFo");
    EXPECT_EQ(fo.notesType, 2);
    EXPECT_EQ(fo.allowedKinds[0], u"1");
    EXPECT_EQ(int(kh.editKind), 1);
    EXPECT_STREQ(kh.fsKind, "0");
    EXPECT_EQ(int(kh.selectedKind), 0);
    EXPECT_EQ(int(kh.pickerKind), 1);
    EXPECT_EQ(kh.voucherActionKind, 10);
    EXPECT_STREQ(kh.partyParent, "Acc_Bestan");
    EXPECT_STREQ(kh.defaultPriceCol, "Ks_PrKh");
    EXPECT_EQ(kh.notesType, 1);
    EXPECT_EQ(kh.allowedKinds[0], u"0");
    // Every way in leads to the same row.
    for (const ServiceKindInfo* k : {&fo, &kh}) {
        // The addresses are compared, not the contents, so the three lookups must return
        // references to the same table entries. A lookup that built an equal copy would fail here.
        EXPECT_EQ(&ServiceKindOfSelected(k->selectedKind), k);
        EXPECT_EQ(&ServiceKindOfValue(QString::fromLatin1(k->fsKind)), k);
        EXPECT_EQ(&ServiceKind(k->editKind), k);
    }
}

// Tax and duty are both taken from quantity x price less the line's discount, and fractions are
// dropped, not rounded. A tax rate of 0 also switches off the duty, whatever the duty rate says.
TEST(ServiceRules, TaxAndDutyOfALineComeFromTheirRatesAndNoneAtTaxRateZero)
{
    struct Case
    {
        const char* what;
        bool hasTax;
        int taxRate, dutyRate;
        const char* q;
        qint64 price, discount, tax, duty;
    };
    // First case: 3 x 100000 - 10000 = 290000, of which 9% is 26100 and 3% is 8700. Second: 2.5 x
    // 1001 = 2502.5, cut to 2502, gives 225.18 and 75.06, kept as 225 and 75. Third: 5% of 100000
    // would be a duty of 5000, but the zero tax rate makes it 0. Last: 1234 gives 111.06 and
    // 37.02, kept as 111 and 37.
    const Case cases[] = {
        {"taxed, on quantity x price - discount", true, 9, 3, "3", 100000, 10000, 26100, 8700},
        {"the base truncated first", true, 9, 3, "2.5", 1001, 0, 225, 75},
        {"tax rate 0: no duty either", true, 0, 5, "2", 50000, 0, 0, 0},
        {"no tax on the service", false, 9, 3, "1", 100000, 0, 0, 0},
        {"each truncated", true, 9, 3, "1", 1234, 0, 111, 37},
    };
    for (const Case& c : cases) {
        const app::TaxDuty td = ServiceInvoiceLineTax(c.hasTax, rials(c.taxRate), rials(c.dutyRate),
                                                      qty(c.q), rials(c.price), rials(c.discount));
        EXPECT_EQ(td.tax, rials(c.tax)) << c.what;
        EXPECT_EQ(td.duty, rials(c.duty)) << c.what;
    }
}

// Unlike the line tax, which truncates, the percent discount rounds to the nearest rial, and an
// exact half goes up for the positive amounts tried here.
TEST(ServiceRules, PercentDiscountRoundsHalfAwayFromZero)
{
    struct Case
    {
        qint64 gross;
        const char* percent;
        qint64 amount;
    };
    // 10% of 12345 is 1234.5 and becomes 1235, and 50% of 1001 is 500.5 and becomes 501; rounding
    // halves to the even number would give 1234 and 500. 2.5% of 12345 is 308.625, so 309, and
    // 33.33% of 1000 is 333.3, so 333.
    const Case cases[] = {{12345, "10", 1235},  {12345, "2.5", 309}, {1001, "50", 501},
                          {1000, "33.33", 333}, {0, "10", 0},        {5000, "0", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(InvoiceDiscountFromPercent(rials(c.gross),
                                             *Currency::parse(QString::fromLatin1(c.percent))),
                  rials(c.amount))
            << c.gross << " " << c.percent;
}

TEST(ServiceRules, TheLineDialogRefusesWhatCannotBeALine)
{
    // 2.5 x 1001 is 2502.5 and the line amount drops the half. The first two cases below sit on
    // this limit: a discount of 2502 equals the amount and is refused, 2501 leaves one rial and is
    // accepted.
    EXPECT_EQ(ServiceLineAmount(qty("2.5"), rials(1001), {}), rials(2502));
    struct Case
    {
        const char* q;
        qint64 price, discount;
        const char* note;
        LineField focus;
        const char* message; // null: accepted
    };
    // Each refused row is wrong in one value, so the expected focus names the box the dialog must
    // return to. A note of spaces counts as empty, and a discount may be zero but not negative.
    const Case cases[] = {
        {"2.5", 1001, 2502, "x", LineField::Price,
         "مبلغ تخفيف نمي توان بيشتر يا برابر با مبلغ كالا باشد"},
        {"2.5", 1001, 2501, "x", LineField::None, nullptr},
        {"0", 1001, 0, "x", LineField::Quantity, "لطفا\" تعداد يا مقدار کالا را وارد نماييد"},
        {"-1", 1001, 0, "x", LineField::Quantity, nullptr},
        {"1", 0, 0, "x", LineField::Price, "قيمت کالا نمي توان کوچکتر يا برابر با صفر باشد"},
        {"1", 100, -1, "x", LineField::Discount, "مبلغ تخفيف نمي توان کوچکتر از صفر باشد"},
        {"1", 100, 0, "  ", LineField::Note, "شرح خدمات را وارد کنيد."},
    };
    for (const Case& c : cases) {
        const LineCheck r = ValidateServiceLine(qty(c.q), rials(c.price), rials(c.discount),
                                                QString::fromUtf8(c.note));
        EXPECT_EQ(r.focus, c.focus) << c.q << " " << c.price << " " << c.discount;
        // Where no text is given, the message must be empty exactly when the line is accepted. The
        // quantity of -1 is therefore still refused and still needs some message; just its wording
        // is left open.
        if (c.message)
            EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        else
            EXPECT_EQ(r.message.isEmpty(), c.focus == LineField::None);
    }
}

TEST(ServiceRules, OnlyTheDocumentedAnswersCountAsSuccess)
{
    // Correction_F_S: a voucher number only.
    for (int rv : {1, 7, 1402})
        EXPECT_TRUE(CorrectionAnswerOf(rv).success) << rv;
    // Zero is a failure here, not a neutral result, and each of these answers must bring a message
    // for the cashier.
    for (int rv : {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11}) {
        const Answer a = CorrectionAnswerOf(rv);
        EXPECT_FALSE(a.success) << rv;
        EXPECT_FALSE(a.message.isEmpty()) << rv;
    }
    // Two of the failures also steer the window: -5 closes it, while -6 sends the focus to the
    // lines. In the correction test below, -5 comes from a missing service heading and -6 from a
    // line with zero quantity or price.
    EXPECT_TRUE(CorrectionAnswerOf(-5).closeWindow);
    EXPECT_TRUE(CorrectionAnswerOf(-6).focusLines);
    // The success message ends with the voucher number, so the positive answer is used as data and
    // not just as a flag.
    EXPECT_TRUE(CorrectionAnswerOf(7).message.endsWith(u"= 7"));
    // Create_View_FS: a positive id only.
    EXPECT_TRUE(ViewAnswerOf(3).success);
    for (int rv : {0, -1, -2, -3, -4, -5, -6})
        EXPECT_FALSE(ViewAnswerOf(rv).success) << rv;
    // Del_F_S.
    EXPECT_TRUE(DeleteAnswerOf(1).success);
    // Deletion succeeds on exactly 1, unlike the correction and the copy, where a positive answer
    // is a number or an id. That is why 2 is listed among the failures.
    for (int rv : {0, -1, -2, -5, 2})
        EXPECT_FALSE(DeleteAnswerOf(rv).success) << rv;
    // Answer 0 is not a success, yet it has no text, so a caller must test the success flag and
    // not infer success from an empty message.
    EXPECT_TRUE(DeleteAnswerOf(0).message.isEmpty());
}

// Three conditions must hold together: a sale, a credit that is neither empty nor zero, and a
// chosen person. The credit arrives as text and may carry thousands separators, as in 1,000,000.
TEST(ServiceRules, TheCreditIsAskedOnlyOnSalesToAPersonWithACredit)
{
    struct Case
    {
        EditBillSKind k;
        const char* credit;
        const char* person;
        bool asked;
    };
    const Case cases[] = {
        {EditBillSKind::EBS_FO, "1,000,000", "S1", true},
        {EditBillSKind::EBS_KH, "1000000", "S1", false},
        {EditBillSKind::EBS_FO, "", "S1", false},
        {EditBillSKind::EBS_FO, "0", "S1", false},
        {EditBillSKind::EBS_FO, "500", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreditCheckNeeded(c.k, QString::fromUtf8(c.credit), QString::fromUtf8(c.person)),
                  c.asked)
            << c.credit << " " << c.person;
}

TEST(ServiceRules, AServiceItemIsCheckedInTheDialogsOrder)
{
    // This item passes every check and is the starting point for the ones below. The values are
    // matched to the fields by position, so a field added or moved in the struct shifts them,
    // possibly without an error from the compiler.
    ServiceItemInput ok{QStringLiteral("1"),
                        QStringLiteral("000007"),
                        {},
                        QStringLiteral("نام"),
                        {},
                        71,
                        2,
                        rials(10),
                        rials(5),
                        {},
                        {},
                        false};
    EXPECT_TRUE(ValidateServiceItem(ok).message.isEmpty());
    ServiceItemInput v = ok;
    v.code.clear(); // no code left: the six-character check refuses
    EXPECT_EQ(ValidateServiceItem(v).message,
              QStringLiteral("براي صحت عملکرد برنامه بايد طول کد کالا 6 کاراکتر در نظر گرفته شود"));
    // Starting again from the accepted item keeps one thing wrong at a time; a leftover empty code
    // would be reported in place of the check under test.
    v = ok;
    v.hasTax = true;
    // Marked as taxed with no rate filled in, the item is refused at the tax rate box.
    EXPECT_EQ(ValidateServiceItem(v).focus, ItemField::TaxRate);
    v.dutyRate = rials(5); // duty only is accepted
    EXPECT_TRUE(ValidateServiceItem(v).message.isEmpty());
    v = ok;
    v.groupCode.clear();
    EXPECT_EQ(ValidateServiceItem(v).focus, ItemField::Group);
}

// Shared ground for the database tests: a prepared year database, a shortcut for integer queries,
// the voucher totals of an invoice and the making of a working copy. The tests built on it are
// parameterized, so their bodies run once for each engine listed by the macro at the end.
class ServiceInvoiceDb : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the service data is written into the database
        // that year() returns.
        DbTest::SetUp();
        test::PrepareServiceData(year());
    }
    int scalarInt(const QString& sql, QList<std::pair<QString, Value>> b = {})
    {
        return Query::scalar(year(), sql, b).toInt();
    }
    // Debits and credits of the invoice's voucher.
    std::pair<Currency, Currency> voucherSums(int number, EditBillSKind k)
    {
        // The voucher is reached through the invoice's header, by number and kind together, since
        // a sale and a purchase may share a number. With no matching articles both sums come back
        // as 0 and would look balanced, so a test should also compare them with a real amount.
        Query q(year(),
                QStringLiteral("SELECT COALESCE(SUM(S.BEDEH), 0), COALESCE(SUM(S.BESTAN), 0) "
                               "FROM Sanad S JOIN H_FS H ON H.H_FS_S_A_Num = S.Num WHERE "
                               "H.H_FS_Nu = :N AND H.H_FS_Kind = :K"));
        q.bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("K"), QString::fromLatin1(ServiceKind(k).fsKind));
        // A query of sums without grouping gives one row even when nothing matches, so a false
        // result here means the query itself went wrong.
        EXPECT_TRUE(q.first());
        return {q.at(0).toCurrency(), q.at(1).toCurrency()};
    }
    int copyOf(int number, EditBillSKind k)
    {
        const int id = CreateServiceCopy(year(), number, k);
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a
        // refused copy is recorded here but the test goes on with the bad id.
        EXPECT_GT(id, 0);
        return id;
    }
};

TEST_P(ServiceInvoiceDb, ASaleAndAPurchaseWithTheSameNumberAreIndependent)
{
    const int fo = test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO,
                                             QStringLiteral("11030001"), {{"000001", "2", 100000}});
    const int kh = test::IssueServiceInvoice(year(), EditBillSKind::EBS_KH,
                                             QStringLiteral("31010001"), {{"000004", "1", 60000}});
    // Both kinds start at 1 because each counts its own numbers. Number 1 alone is therefore
    // ambiguous, and every call below passes the kind with it.
    ASSERT_EQ(fo, 1);
    ASSERT_EQ(kh, 1);
    const auto sale = LoadServiceInvoice(year(), 1, EditBillSKind::EBS_FO);
    const auto purchase = LoadServiceInvoice(year(), 1, EditBillSKind::EBS_KH);
    ASSERT_TRUE(sale && purchase);
    EXPECT_EQ(sale->sumPrice, rials(200000));
    EXPECT_EQ(purchase->sumPrice, rials(60000));
    EXPECT_NE(sale->voucherNumber, purchase->voucherNumber);
    EXPECT_EQ(ServiceInvoiceNumbers(year(), EditBillSKind::EBS_KH), QList<int>{1});

    // The note and the date of one kind leave the other alone.
    app::TAccess a;
    // The note needs the edit right for sales, and the date is also given its own change-date
    // right. No purchase right is set, since the updates below are made on the sale.
    a.F_FO_Services.insert(app::FA_Edit);
    a.FGM_FOS_ChangeDate = true;
    EXPECT_TRUE(UpdateIssuedNote(year(), a, true, 1, EditBillSKind::EBS_FO, QStringLiteral("فروش"))
                    .isEmpty());
    EXPECT_EQ(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_FO)->note, u"فروش");
    EXPECT_TRUE(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_KH)->note.isEmpty());
    const QDateTime d(QDate(2024, 5, 1), QTime(10, 0));
    EXPECT_TRUE(UpdateIssuedDate(year(), a, true, 1, EditBillSKind::EBS_FO, d).isEmpty());
    EXPECT_EQ(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_FO)->date.date(), d.date());
    EXPECT_NE(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_KH)->date.date(), d.date());

    // A correction and a cancellation of the sale touch no purchase.
    const int t = copyOf(1, EditBillSKind::EBS_FO);
    // The correction is given the voucher number and the account read from the issued sale and
    // returns a positive voucher number. It uses up the working copy, so no DeleteServiceCopy
    // follows.
    EXPECT_GT(CorrectServiceInvoice(year(), t, 1, EditBillSKind::EBS_FO,
                                    QString::number(sale->voucherNumber), sale->account, {}),
              0);
    EXPECT_EQ(DeleteServiceInvoice(year(), 1, EditBillSKind::EBS_FO), 1);
    EXPECT_FALSE(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_FO));
    EXPECT_TRUE(LoadServiceInvoice(year(), 1, EditBillSKind::EBS_KH));
    EXPECT_EQ(IssuedServiceLines(year(), 1, EditBillSKind::EBS_KH).size(), 1);

    // The deleted sale's number is not given out again; the purchases count on by themselves.
    EXPECT_EQ(test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO, QStringLiteral("11030001"),
                                        {{"000001", "1", 100000}}),
              2);
    EXPECT_EQ(test::IssueServiceInvoice(year(), EditBillSKind::EBS_KH, QStringLiteral("31010001"),
                                        {{"000004", "1", 60000}}),
              2);
}

TEST_P(ServiceInvoiceDb, AnInvoiceWithoutItsVoucherHeaderIsNotFound)
{
    const int n = test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO,
                                            QStringLiteral("11030001"), {{"000003", "1", 70000}});
    // No WHERE is needed, as this test issues a single invoice. Its link now points to a voucher
    // number that has no header, and loading must give nothing at all, not an invoice without its
    // voucher.
    serviceExec(year(), "UPDATE H_FS SET H_FS_S_A_Num = 999999");
    EXPECT_FALSE(LoadServiceInvoice(year(), n, EditBillSKind::EBS_FO));
}

TEST_P(ServiceInvoiceDb, TheCopyKeepsItsSumsAndTaxFromTheServicesRates)
{
    // 000001: tax 9, duty 3. 000002: tax rate 0 with a duty rate of 5, so neither tax nor duty
    // on any path: the issue, the tax switch, a changed line, a new line and the procedure.
    const int n =
        test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO, QStringLiteral("11030001"),
                                  {{"000001", "3", 100000, 10000}, {"000002", "2", 50000}});
    // Tax and duty of the taxed service on 290000.
    auto issued = IssuedServiceLines(year(), n, EditBillSKind::EBS_FO);
    ASSERT_EQ(issued.size(), 2);
    EXPECT_EQ(issued[0].tax, rials(26100));
    EXPECT_EQ(issued[0].duty, rials(8700));
    EXPECT_EQ(issued[1].tax, rials(0));
    EXPECT_EQ(issued[1].duty, rials(0));
    // The header's tax sum holds tax and duty together: 26100 + 8700 = 34800, with nothing from
    // the second line.
    EXPECT_EQ(LoadServiceInvoice(year(), n, EditBillSKind::EBS_FO)->sumTax, rials(34800));

    const int t = copyOf(n, EditBillSKind::EBS_FO);
    auto h = ReadCopyHeader(year(), t);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->items, 2);
    // The price sum is gross, before discounts: 3 x 100000 + 2 x 50000 = 400000. The total to pay
    // then takes off the line discount of 10000 and adds 34800, which gives 424800.
    EXPECT_EQ(h->sumPrice, rials(400000));
    EXPECT_EQ(h->kTakhfif, rials(10000));
    EXPECT_EQ(h->sumTax, rials(34800));
    EXPECT_EQ(h->totPrice, rials(424800));

    // The switch off clears every tax; on computes them again.
    ApplyServiceTax(year(), t, false);
    // Without tax the total is 400000 - 10000 = 390000. The header is read again after each change
    // because the sums are kept in the database; the earlier h still holds the old ones.
    EXPECT_EQ(ReadCopyHeader(year(), t)->totPrice, rials(390000));
    ApplyServiceTax(year(), t, true);
    auto lines = CopyServiceLines(year(), t, EditBillSKind::EBS_FO);
    EXPECT_EQ(lines[0].duty, rials(8700));
    EXPECT_EQ(lines[1].tax, rials(0));
    EXPECT_EQ(lines[1].duty, rials(0));
    EXPECT_EQ(ReadCopyHeader(year(), t)->totPrice, rials(424800));

    // A changed line and new lines at tax 0 and tax 9.
    const LineValues atZero{QStringLiteral("000002"), qty("4"), rials(50000), {},
                            QStringLiteral("حمل"),    {}};
    const LineValues atNine{QStringLiteral("000001"), qty("1"), rials(100000), {},
                            QStringLiteral("نصب"),    {}};
    UpdateServiceLine(year(), lines[1].rowId, atZero, true);
    lines = CopyServiceLines(year(), t, EditBillSKind::EBS_FO);
    EXPECT_EQ(lines[1].tax, rials(0));
    EXPECT_EQ(lines[1].duty, rials(0));
    qint64 nine = 0, zero = 0;
    // The answer 1 means the line was added; the new row's id comes back through the last argument
    // and is what later deletes that line.
    EXPECT_EQ(AddServiceLine(year(), t, atNine, true, nine), 1);
    EXPECT_EQ(AddServiceLine(year(), t, atZero, true, zero), 1);
    EXPECT_GT(nine, 0);
    lines = CopyServiceLines(year(), t, EditBillSKind::EBS_FO);
    ASSERT_EQ(lines.size(), 4);
    // One piece at 100000 gives 9000 tax and 3000 duty. The added lines are read back after the
    // two copied ones, in the order they were added, and the indexes rely on that.
    EXPECT_EQ(lines[2].tax, rials(9000));
    EXPECT_EQ(lines[2].duty, rials(3000));
    EXPECT_EQ(lines[3].duty, rials(0));
    // The procedure keeps the rule against a caller that computed a duty.
    StoredProc sp(year(), QStringLiteral("N_TmpBillS_Record;1"));
    sp.param(QStringLiteral("D_FS_Id")) = qlonglong(t);
    sp.param(QStringLiteral("Ks_Code")) = QStringLiteral("000002");
    sp.param(QStringLiteral("Ks_Qty")) = qty("1");
    sp.param(QStringLiteral("Ks_Price")) = rials(50000);
    sp.param(QStringLiteral("Ks_Takhfif")) = rials(0);
    sp.param(QStringLiteral("Ks_Tax")) = rials(0);
    // 2500 is 5% of 50000, the duty a caller would send if it ignored the zero tax rate. Calling
    // the procedure directly goes round the C++ calculation and shows that the database holds the
    // rule by itself.
    sp.param(QStringLiteral("Ks_Duty")) = rials(2500);
    // The parameter must be marked as input-output before the call, or the id of the inserted row
    // could not be read from it afterwards.
    sp.param(QStringLiteral("Id_NIR")).setInputOutput();
    sp.execProc();
    ASSERT_EQ(sp.returnValue(), 1);
    const qint64 forced = sp.param(QStringLiteral("Id_NIR")).asInt64();
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT Ks_Duty FROM TmpD_FS WHERE D_FS_RowId = :R"),
                            {{QStringLiteral("R"), Value(forced)}})
                  .toCurrency(),
              rials(0));
    // The extra line is taken out again so that the sums below count just the four lines made
    // through the normal functions.
    DeleteServiceLine(year(), forced);
    h = ReadCopyHeader(year(), t);
    EXPECT_EQ(h->items, 4);
    // 300000 for the first line, 200000 for the changed one, 100000 and 200000 for the two added
    // ones make 800000.
    EXPECT_EQ(h->sumPrice, rials(800000));
    EXPECT_EQ(h->sumTax, rials(26100 + 8700 + 9000 + 3000));

    // The invoice discount and a deleted line follow into the payable total.
    SetCopyDiscount(year(), t, rials(1000));
    DeleteServiceLine(year(), zero);
    h = ReadCopyHeader(year(), t);
    EXPECT_EQ(h->items, 3);
    // Deleting the zero-tax line takes 200000 from the gross. The remaining 600000, less 10000
    // line discount and 1000 invoice discount, plus 46800 tax and duty, gives 635800.
    EXPECT_EQ(h->totPrice, rials(600000 - 10000 - 1000 + 26100 + 8700 + 9000 + 3000));
    LineValues v = atNine;
    qint64 row = 0;
    // An unknown service or copy adds nothing.
    v.code = QStringLiteral("999");
    EXPECT_EQ(AddServiceLine(year(), t, v, true, row), -1);
    v.code = QStringLiteral("000001");
    // No copy has the id t + 100. The line must be refused, since a row stored under that id would
    // belong to no header.
    EXPECT_EQ(AddServiceLine(year(), t + 100, v, true, row), -1);
    // Closing the window deletes the copy with its lines.
    DeleteServiceCopy(year(), t);
    // The count runs over the whole table, which works because this test makes a single copy; a
    // line left behind without its header would show up here.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM TmpD_FS")), 0);
}

TEST_P(ServiceInvoiceDb, ACorrectionRewritesTheBalancedVoucherAndKeepsItsNumber)
{
    // The marketer needs both rows: the person, marked as a marketer, and the link to account
    // 31010002, so that the commission has an account of its own in the voucher.
    serviceExec(year(), "INSERT INTO Personnel (P_Code, P_Name, P_IsMarketMan) VALUES ('M1', "
                        "'بازاریاب', 1)");
    serviceExec(year(), "INSERT INTO Personnel_Acc (Personnel_Code, Acc_Code) VALUES ('M1', "
                        "'31010002')");
    const int n = test::IssueServiceInvoice(
        year(), EditBillSKind::EBS_FO, QStringLiteral("11030001"), {{"000001", "1", 100000}}, 5000);
    const auto before = LoadServiceInvoice(year(), n, EditBillSKind::EBS_FO);
    ASSERT_TRUE(before);
    auto s = voucherSums(n, EditBillSKind::EBS_FO);
    EXPECT_EQ(s.first, s.second);
    EXPECT_EQ(s.first, rials(100000 + 9000 + 3000)); // party 107000 + discount 5000

    const int t = copyOf(n, EditBillSKind::EBS_FO);
    auto lines = CopyServiceLines(year(), t, EditBillSKind::EBS_FO);
    // The quantity goes from 1 to 3, so the gross becomes 300000 and the tax and duty 27000 + 9000
    // = 36000.
    UpdateServiceLine(
        year(), lines[0].rowId,
        {QStringLiteral("000001"), qty("3"), rials(100000), rials(0), QStringLiteral("نصب"), {}},
        true);
    SetCopyMarketer(year(), t, QStringLiteral("M1"), rials(2000), QStringLiteral("حق العمل"));
    // The discount, note and reference go into the working copy before the correction, which takes
    // the invoice's new content from there. The text "bad" stands in the place of the reference
    // date.
    WriteCopyForSave(year(), t,
                     {rials(5000),
                      QStringLiteral("یادداشت"),
                      {},
                      QStringLiteral("R-7"),
                      {},
                      QStringLiteral("bad")});
    const int rv =
        CorrectServiceInvoice(year(), t, n, EditBillSKind::EBS_FO,
                              QString::number(before->voucherNumber), before->account, {});
    // On success the answer is the voucher's own number, and it must be the old one: the voucher
    // is rewritten in place and not replaced by a new one.
    EXPECT_EQ(rv, before->voucherNumber);
    const auto after = LoadServiceInvoice(year(), n, EditBillSKind::EBS_FO);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->number, n);
    EXPECT_EQ(after->voucherNumber, before->voucherNumber);
    EXPECT_EQ(after->sumPrice, rials(300000));
    EXPECT_EQ(after->sumTax, rials(36000));
    // 300000 + 36000 - 5000 = 331000. The marketer's 2000 is not part of what the party pays.
    EXPECT_EQ(after->payable(), rials(331000));
    EXPECT_EQ(after->note, u"یادداشت");
    EXPECT_EQ(after->refNu, u"R-7");
    EXPECT_TRUE(after->refDate.isEmpty()); // an invalid reference date is not written
    EXPECT_EQ(after->marketPrice, rials(2000));
    s = voucherSums(n, EditBillSKind::EBS_FO);
    EXPECT_EQ(s.first, s.second);
    // The debit side is the party's 331000, the discount of 5000 and the commission of 2000,
    // together 338000. The fixed amount matters because equal sums alone would also hold for an
    // empty voucher.
    EXPECT_EQ(s.first, rials(331000 + 5000 + 2000));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM HeadS")), 1);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT Balance FROM HeadS")), 1);
    // The party's article carries the payable total.
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT BEDEH FROM Sanad WHERE Acc_Code = '11030001'"))
            .toCurrency(),
        rials(331000));
    // The copy went with the save.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM TmpH_FS")), 0);
}

TEST_P(ServiceInvoiceDb, EveryAnswerOfTheCorrectionAndTheCancellation)
{
    const int n = test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO,
                                            QStringLiteral("11030001"), {{"000001", "1", 100000}});
    const int kh = test::IssueServiceInvoice(year(), EditBillSKind::EBS_KH,
                                             QStringLiteral("31010001"), {{"000004", "1", 60000}});
    const QString acc = QStringLiteral("11030001");
    struct Case
    {
        const char* what;
        const char* before; // SQL on the copy (:T) before the correction
        int number;
        int expected;
    };
    // A number of 0 stands for the invoice issued above; just the first case names one that does
    // not exist. Each statement spoils one thing, so the answer can be traced to it.
    const Case cases[] = {
        {"no such invoice", nullptr, 99, -1},
        {"no lines", "DELETE FROM TmpD_FS WHERE D_FS_Id = :T", 0, -3},
        {"a zero quantity", "UPDATE TmpD_FS SET Ks_Qty = 0 WHERE D_FS_Id = :T", 0, -6},
        {"a zero price", "UPDATE TmpD_FS SET Ks_Price = 0 WHERE D_FS_Id = :T", 0, -6},
        {"no service heading", "UPDATE AutoCode SET Acc_FO_S_Kala = NULL", 0, -5},
        {"a copy of the other kind", "UPDATE TmpH_FS SET FS_Kind = '0' WHERE FS_Id = :T", 0, -10},
        {"a registered voucher", "UPDATE HeadS SET Fiexd = 1", 0, -2},
    };
    for (const Case& c : cases) {
        // The copy is made before the transaction begins, so undoing the case leaves it in place
        // and it has to be deleted by hand at the end of the loop.
        const int t = copyOf(n, EditBillSKind::EBS_FO);
        {
            // The transaction is never committed, so leaving the block rolls it back. Some cases
            // change shared tables such as AutoCode and HeadS, and without the rollback a missing
            // heading or a registered voucher would carry over into the next cases.
            db::Transaction tr(year());
            if (c.before)
                Query(year(), QString::fromUtf8(c.before))
                    .bind(QStringLiteral("T"), qlonglong(t))
                    .exec();
            const int rv =
                CorrectServiceInvoice(year(), t, c.number ? c.number : n, EditBillSKind::EBS_FO,
                                      QStringLiteral("1"), acc, {});
            EXPECT_EQ(rv, c.expected) << c.what;
            EXPECT_FALSE(CorrectionAnswerOf(rv).success) << c.what;
            // Nothing of the invoice changed; the copy stays for another try.
            EXPECT_EQ(IssuedServiceLines(year(), n, EditBillSKind::EBS_FO).size(), 1) << c.what;
            // Undo the case's change.
        }
        DeleteServiceCopy(year(), t);
    }
    // Create_View_FS refuses what it cannot copy.
    EXPECT_EQ(CreateServiceCopy(year(), 99, EditBillSKind::EBS_FO), -1);
    // The voucher is found through the sale's header, so just the sale becomes registered. The
    // purchase must stay open, because it is cancelled further down.
    serviceExec(year(), "UPDATE HeadS SET Fiexd = 1 WHERE A_Num = (SELECT H_FS_S_A_Num FROM H_FS "
                        "WHERE H_FS_Kind = '1')");
    EXPECT_TRUE(ServiceVoucherFixed(year(), n, EditBillSKind::EBS_FO));
    EXPECT_FALSE(ServiceVoucherFixed(year(), kh, EditBillSKind::EBS_KH));
    // The numbers belong to their own procedure: a registered voucher is -3 when making a copy but
    // -2 for the correction and the deletion, where the correction's -3 means no lines. Each
    // answer must go through the function made for it.
    EXPECT_EQ(CreateServiceCopy(year(), n, EditBillSKind::EBS_FO), -3);
    // Del_F_S: a registered voucher, no such invoice, then a cancellation with its voucher.
    EXPECT_EQ(DeleteServiceInvoice(year(), n, EditBillSKind::EBS_FO), -2);
    EXPECT_EQ(DeleteServiceInvoice(year(), 99, EditBillSKind::EBS_KH), -1);
    EXPECT_EQ(DeleteServiceInvoice(year(), kh, EditBillSKind::EBS_KH), 1);
    // The one header left is the registered sale's voucher; the purchase's went with its invoice.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM HeadS")), 1);
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM D_FS D JOIN H_FS H ON H.H_FS_Id = "
                                       "D.De_FS_Id WHERE H.H_FS_Kind = '0'")),
              0);
}

TEST_P(ServiceInvoiceDb, DirectUpdatesNeedTheEditRightAndAnOpenYear)
{
    const int n = test::IssueServiceInvoice(year(), EditBillSKind::EBS_KH,
                                            QStringLiteral("31010001"), {{"000004", "1", 60000}});
    const auto inv = LoadServiceInvoice(year(), n, EditBillSKind::EBS_KH);
    app::TAccess none;
    app::TAccess saleOnly;
    // The rights are kept apart by kind, so the edit right for sales must not open a purchase.
    saleOnly.F_FO_Services.insert(app::FA_Edit);
    app::TAccess purchase;
    purchase.F_KH_Services.insert(app::FA_Edit);
    EXPECT_EQ(UpdateIssuedNote(year(), none, true, n, EditBillSKind::EBS_KH, QStringLiteral("x")),
              ServiceTexts::NoRight);
    EXPECT_EQ(
        UpdateIssuedNote(year(), saleOnly, true, n, EditBillSKind::EBS_KH, QStringLiteral("x")),
        ServiceTexts::NoRight);
    // The right is present here and the year is given as closed by the third argument, so the
    // refusal names the year and not the right.
    EXPECT_EQ(
        UpdateIssuedNote(year(), purchase, false, n, EditBillSKind::EBS_KH, QStringLiteral("x")),
        ServiceTexts::YearClosed);
    // The reference is updated by the invoice's link id, while the note and the date go by number
    // and kind. The two are both integers and must not be swapped.
    EXPECT_EQ(UpdateIssuedReference(year(), none, true, inv->linkId, EditBillSKind::EBS_KH,
                                    QStringLiteral("1"), QStringLiteral("1403/01/01"), {}),
              ServiceTexts::NoRight);
    EXPECT_EQ(UpdateIssuedDate(year(), purchase, true, n, EditBillSKind::EBS_KH,
                               QDateTime::currentDateTime()),
              ServiceTexts::NoRight); // the change-date right is its own
    // The refused calls must also have written nothing; the returned text alone would not show
    // that.
    EXPECT_TRUE(LoadServiceInvoice(year(), n, EditBillSKind::EBS_KH)->note.isEmpty());
    EXPECT_TRUE(UpdateIssuedReference(year(), purchase, true, inv->linkId, EditBillSKind::EBS_KH,
                                      QStringLiteral("R1"), QStringLiteral("1403/01/01"),
                                      QStringLiteral("مرجع"))
                    .isEmpty());
    const auto after = LoadServiceInvoice(year(), n, EditBillSKind::EBS_KH);
    EXPECT_EQ(after->refNu, u"R1");
    EXPECT_EQ(after->refDate, u"1403/01/01");
}

TEST_P(ServiceInvoiceDb, PredefinedNotesOfTheKind)
{
    // Number 12 exists for both kinds with different texts, so the number has to be looked up
    // within its kind. A number with no note gives an empty text.
    EXPECT_EQ(PredefinedNoteByNumber(year(), SelectedFSKind::S_FS_FO, 12), u"ارسال به منزل");
    EXPECT_EQ(PredefinedNoteByNumber(year(), SelectedFSKind::S_FS_KH, 12), u"حمل بار از انبار");
    EXPECT_TRUE(PredefinedNoteByNumber(year(), SelectedFSKind::S_FS_FO, 3).isEmpty());
    // The typed beginning is completed to the full note, and the same beginning leads to a
    // different note for a purchase.
    EXPECT_EQ(CompletePredefinedNote(year(), SelectedFSKind::S_FS_FO, QStringLiteral("بسته")),
              u"بسته بندی ویژه");
    EXPECT_EQ(CompletePredefinedNote(year(), SelectedFSKind::S_FS_KH, QStringLiteral("بسته")),
              u"بسته بندی خرید");
}

TEST_P(ServiceInvoiceDb, ServiceItemsGroupsAndTheirCodes)
{
    // The list offers each kind its services and those of both kinds.
    auto codes = [this](EditBillSKind k) {
        QStringList r;
        for (const ServiceItem& s : ServiceItemsFor(year(), k))
            r << s.code;
        return r;
    };
    // 000001 and 000002 belong to both kinds, 000003 to sales and 000004 to purchases.
    EXPECT_EQ(codes(EditBillSKind::EBS_FO), (QStringList{"000001", "000002", "000003"}));
    EXPECT_EQ(codes(EditBillSKind::EBS_KH), (QStringList{"000001", "000002", "000004"}));
    // The filter is a pattern with its own percent signs, put there by the caller to match
    // anywhere in the name.
    EXPECT_EQ(ServiceItemsFor(year(), EditBillSKind::EBS_FO, {}, QStringLiteral("%مشا%")).size(),
              1);

    // The proposal follows the highest code, 000004, and keeps the leading zeros so that it stays
    // six characters long.
    EXPECT_EQ(NextServiceCode(year()), u"000005");
    ServiceItemInput v{QStringLiteral("1"),
                       QStringLiteral("000005"),
                       QStringLiteral("U5"),
                       QStringLiteral("نظافت"),
                       {},
                       71,
                       0,
                       rials(9),
                       rials(8),
                       {},
                       rials(5),
                       true};
    EXPECT_EQ(CreateServiceItem(year(), v), 1);
    // Purchase services only: no sale price, offered in purchases only.
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT Ks_PrFo FROM KalaS WHERE KS_Code = '000005'"))
            .toCurrency(),
        Currency());
    EXPECT_TRUE(ServiceItemFor(year(), EditBillSKind::EBS_KH, QStringLiteral("000005")));
    EXPECT_FALSE(ServiceItemFor(year(), EditBillSKind::EBS_FO, QStringLiteral("000005")));
    struct Case
    {
        const char* code;
        const char* name;
        const char* user;
        int expected;
    };
    // Each row is set against the stored 000005: the same name gives -2, the same code -3, the
    // same user code -4, and a code of five characters -1.
    const Case cases[] = {{"000006", "نظافت", nullptr, -2},
                          {"000005", "دیگر", nullptr, -3},
                          {"000006", "دیگر", "U5", -4},
                          {"00006", "دیگر", nullptr, -1}};
    for (const Case& c : cases) {
        ServiceItemInput w = v;
        w.code = QString::fromUtf8(c.code);
        w.name = QString::fromUtf8(c.name);
        // The user code is cleared unless the case sets it; otherwise U5 copied from v would clash
        // with the stored service and could hide the answer under test.
        w.userCode = c.user ? QString::fromUtf8(c.user) : QString();
        EXPECT_EQ(CreateServiceItem(year(), w), c.expected) << c.code << " " << c.name;
    }
    // The last code of the range leaves none to propose; creation is then refused.
    serviceExec(year(), "INSERT INTO KalaS (KS_Code, KS_Name) VALUES ('999999', 'آخر')");
    EXPECT_TRUE(NextServiceCode(year()).isEmpty());
    ServiceItemInput last = v;
    last.code = NextServiceCode(year());
    last.name = QStringLiteral("بعدی");
    EXPECT_FALSE(ValidateServiceItem(last).message.isEmpty());
    // The empty code is refused by the procedure too, so creation does not depend on the dialog's
    // check having run first.
    EXPECT_EQ(CreateServiceItem(year(), last), -1);

    // Groups: allotted codes, duplicates, and the limit.
    EXPECT_EQ(CreateServiceGroup(year(), QStringLiteral("نصب و راه اندازی")), 1);
    // The caller gives just the name; the new group receives the next free code, here 2.
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE Ks_GCode = '2'")), 1);
    EXPECT_EQ(CreateServiceGroup(year(), QStringLiteral("خدمات")), -2);
    EXPECT_EQ(CreateServiceGroup(year(), QStringLiteral(" ")), -5);
    // A group stored with code 10000 uses up the range, so the next creation finds no code to
    // allot and answers -3.
    serviceExec(year(), "INSERT INTO Ks_Group (Ks_GCode, Ks_GName) VALUES ('10000', 'پایان')");
    EXPECT_EQ(CreateServiceGroup(year(), QStringLiteral("بیشتر")), -3);
}

// Tests written with TEST_P do not run until they are instantiated, so without this line the
// database tests above would not be carried out.
TAVRIK_INSTANTIATE_DB_TEST(ServiceInvoiceDb);

} // namespace
