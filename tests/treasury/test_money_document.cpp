// The money documents being prepared: the header sums the database keeps for every write
// (the procedures and plain statements alike) in the company-year database on both engines and
// in the station's local store, the lines' account sides, a returned cheque's register ids, the
// checks of a deposit number and of a paid cheque's number, the party's balance, and the new
// bank and fund procedures.
#include "app/TmpDb.h"
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"
#include "treasury/MoneyDocument.h"

#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::treasury;
using tavrik::db::Connection;
using tavrik::db::Query;
using tavrik::db::StoredProc;
using tavrik::db::Value;

namespace {

Currency rials(qint64 n)
{
    return Currency::fromRials(n);
}

// Holds the header's sums as one value, so one comparison covers all seven figures and also
// catches a write that moves the wrong sum. The discount is left out and checked on the header
// itself.
struct Sums
{
    Currency cash, cheques, returned, assigned, cards, total;
    int items = 0;
    bool operator==(const Sums&) const = default;
};

// Googletest uses this to print both sides of a failed comparison.
std::ostream& operator<<(std::ostream& o, const Sums& s)
{
    return o << "cash " << s.cash.whole() << " cheques " << s.cheques.whole() << " returned "
             << s.returned.whole() << " assigned " << s.assigned.whole() << " cards "
             << s.cards.whole() << " total " << s.total.whole() << " items " << s.items;
}

// A missing header reads as all zeros, the same as a new one, so where existence matters the tests
// ask ReadMoneyHeader() directly.
Sums sumsOf(Connection& c, qint64 id)
{
    const std::optional<MoneyHeader> h = ReadMoneyHeader(c, id);
    if (!h)
        return {};
    return {h->cash, h->cheques, h->returned, h->assigned, h->cards, h->total, h->items};
}

// Records a line through the stored procedure and returns its answer: 1 when taken, -1 when
// refused. The accounts are fixed whatever the direction, because the callers look at sums and not
// at sides.
int addLine(Connection& c, qint64 id, LineKind kind, qint64 price)
{
    StoredProc sp(c, QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(id);
    sp.param(QStringLiteral("V_kind")) = KindCode(kind);
    sp.param(QStringLiteral("V_Price")) = rials(price);
    sp.param(QStringLiteral("Se_Acc")) = QStringLiteral("1030101");
    sp.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1010001");
    sp.execProc();
    return sp.returnValue();
}

// The sums through every write path, on one store: a new header of each direction starts at
// zero, each kind of line moves its own sum, the count and the total, a plain update and a
// plain delete of a line too, and the discount moves the total.
void checkSumsFollowEveryWrite(Connection& c)
{
    // True makes a receipt, false a payment. Both stay open together, so a write to one can be
    // checked for effects on the other.
    const qint64 receipt = NewMoneyDocument(c, true), payment = NewMoneyDocument(c, false);
    ASSERT_GT(receipt, 0);
    ASSERT_GT(payment, receipt);
    EXPECT_EQ(sumsOf(c, receipt), Sums{});
    EXPECT_EQ(sumsOf(c, payment), Sums{});
    EXPECT_FALSE(ReadMoneyHeader(c, receipt)->payment);
    EXPECT_TRUE(ReadMoneyHeader(c, payment)->payment);

    // The prices leave separate marks in the total, which reads 1234 after four lines. Rows build
    // on one another and must keep their order. The last adds a second cash line to a sum already
    // filled: 1000 + 1 = 1001, total 1240.
    const struct
    {
        LineKind kind;
        qint64 price;
        Sums after;
    } lines[] = {
        {LineKind::Cash, 1000, {rials(1000), {}, {}, {}, {}, rials(1000), 1}},
        {LineKind::Cheque, 200, {rials(1000), rials(200), {}, {}, {}, rials(1200), 2}},
        {LineKind::Returned, 30, {rials(1000), rials(200), rials(30), {}, {}, rials(1230), 3}},
        {LineKind::Assigned, 4, {rials(1000), rials(200), rials(30), rials(4), {}, rials(1234), 4}},
        {LineKind::Card,
         5,
         {rials(1000), rials(200), rials(30), rials(4), rials(5), rials(1239), 5}},
        {LineKind::Cash,
         1,
         {rials(1001), rials(200), rials(30), rials(4), rials(5), rials(1240), 6}},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.price);
        // A refused line would throw off the sums of the rows after it, so the test stops here.
        ASSERT_EQ(addLine(c, receipt, l.kind, l.price), 1);
        EXPECT_EQ(sumsOf(c, receipt), l.after);
    }
    // The other document is untouched.
    EXPECT_EQ(sumsOf(c, payment), Sums{});
    // A refused line changes nothing: a kind past "4", a header that does not exist.
    StoredProc bad(c, QStringLiteral("N_TmpVajh_Record;1"));
    bad.param(QStringLiteral("V_Id")) = qlonglong(receipt);
    bad.param(QStringLiteral("V_kind")) = QStringLiteral("5");
    bad.param(QStringLiteral("V_Price")) = rials(9);
    bad.execProc();
    EXPECT_EQ(bad.returnValue(), -1);
    EXPECT_EQ(addLine(c, payment + 1000, LineKind::Cash, 9), -1);
    EXPECT_EQ(sumsOf(c, receipt).items, 6);

    // The windows correct and delete lines with plain statements.
    QList<qint64> cash;
    // Sorting by row id makes first() the line of 1000 and last() the line of 1 added at the end;
    // the sums expected below rest on that.
    Query rows(c, QStringLiteral("SELECT V_SysNo FROM TmpDVajh WHERE V_Id = :I AND V_kind = '0' "
                                 "ORDER BY V_SysNo"));
    rows.bind(QStringLiteral("I"), qlonglong(receipt)).exec();
    while (rows.next())
        cash << rows.at(0).toInt64();
    ASSERT_EQ(cash.size(), 2);
    c.execute(
        QStringLiteral("UPDATE TmpDVajh SET V_Price = 700 WHERE V_SysNo = %1").arg(cash.first()));
    // Cash becomes 700 + 1 = 701, and the total falls by the same 300, from 1240 to 940. The count
    // stays at 6.
    EXPECT_EQ(sumsOf(c, receipt),
              (Sums{rials(701), rials(200), rials(30), rials(4), rials(5), rials(940), 6}));
    c.execute(QStringLiteral("DELETE FROM TmpDVajh WHERE V_SysNo = %1").arg(cash.last()));
    EXPECT_EQ(sumsOf(c, receipt),
              (Sums{rials(700), rials(200), rials(30), rials(4), rials(5), rials(939), 5}));
    // A line moved to another document moves its sums with it.
    c.execute(QStringLiteral("UPDATE TmpDVajh SET V_Id = %1 WHERE V_SysNo = %2")
                  .arg(payment)
                  .arg(cash.first()));
    // The move is taken off one header and added to the other: 939 - 700 = 239 with 4 lines left
    // here, and 700 with 1 line on the payment.
    EXPECT_EQ(sumsOf(c, receipt),
              (Sums{{}, rials(200), rials(30), rials(4), rials(5), rials(239), 4}));
    EXPECT_EQ(sumsOf(c, payment), (Sums{rials(700), {}, {}, {}, {}, rials(700), 1}));

    SetDiscount(c, receipt, rials(11));
    // The discount is added to the total, 239 + 11 = 250, and net() takes it off again, which
    // leaves the sum of the lines.
    EXPECT_EQ(ReadMoneyHeader(c, receipt)->total, rials(250));
    EXPECT_EQ(ReadMoneyHeader(c, receipt)->net(), rials(239));

    DropMoneyDocument(c, receipt);
    EXPECT_FALSE(ReadMoneyHeader(c, receipt));
    // Four lines were still on the receipt, so a count of 0 shows that they went with their
    // header.
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_Id = :I"),
                            {{QStringLiteral("I"), Value(qlonglong(receipt))}})
                  .toInt(),
              0);
}

// Sets up the account headings for funds (101) and banks (102). New funds and banks take their
// accounts under these, so the test of New_Bank and New_Sandogh depends on them.
class MoneyDocumentDb : public test::DbTest
{
protected:
    void SetUp() override
    {
        // Must come first, since year() is used right after it.
        DbTest::SetUp();
        // The statements run in this order: AutoCode is emptied before its insert, so the headings
        // come from a single row.
        for (const char* sql : {
                 "DELETE FROM AutoCode",
                 "INSERT INTO AutoCode (Acc_Sandogh, Acc_Bank_Jary, Acc_Bedeh, Acc_Bestan) VALUES "
                 "('101', '102', '103', '201')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('101', 'Funds', 3, 1)",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('102', 'Banks', 3, 1)",
             })
            Query(year(), QString::fromUtf8(sql)).exec();
    }
};

TAVRIK_INSTANTIATE_DB_TEST(MoneyDocumentDb);

TEST_P(MoneyDocumentDb, SumsFollowEveryWriteAndAHeaderTakesItsLinesAndLinks)
{
    checkSumsFollowEveryWrite(year());
    // The invoice links go with their header as well.
    const qint64 id = NewMoneyDocument(year(), true);
    ASSERT_EQ(addLine(year(), id, LineKind::Cash, 10), 1);
    // Without a link and a line in place, the zero counts after the drop would prove nothing.
    year().execute(QStringLiteral("INSERT INTO TmpFo_Vajh (Id_Vajh, Nu_Fo, HowMoney) VALUES "
                                  "(%1, 7, 10)")
                       .arg(id));
    DropMoneyDocument(year(), id);
    // Counts the whole table, so no other document in this test may have links.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TmpFo_Vajh")).toInt(), 0);
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_Id = %1").arg(id))
                  .toInt(),
              0);
}

TEST(MoneyDocumentLocal, SumsFollowEveryWriteInTheStationsLocalStore)
{
    // Declared before the connection and therefore destroyed after it: the store is closed before
    // its directory is removed.
    QTemporaryDir dir;
    Connection local;
    app::OpenTmpDb(dir.path(), local);
    checkSumsFollowEveryWrite(local);
}

TEST_P(MoneyDocumentDb, LinesTakeTheirSidesAndAReturnedChequeItsRegisterRows)
{
    Connection& c = year();
    const QString party = QStringLiteral("1030101");
    CashLine cash{QStringLiteral("1010001"), QDate(2024, 4, 1), rials(500), rials(7), {}, {}};
    // A receipt has the party in seAcc and the cash account in dtAcc; a payment swaps them. Both
    // get the same input, with a bank cost of 7 that the payment keeps and the receipt drops to
    // zero.
    const struct
    {
        bool receipt;
        const char* se;
        const char* dt;
        bool cost;
    } sides[] = {{true, "1030101", "1010001", false}, {false, "1010001", "1030101", true}};
    for (const auto& s : sides) {
        const qint64 id = NewMoneyDocument(c, s.receipt);
        ASSERT_EQ(AddCashLine(c, id, s.receipt, party, cash), 1);
        // If no line was read, value(0) gives a default one, so the checks below fail without
        // reading past the end.
        const MoneyLine l = ReadMoneyLines(c, id, LineKind::Cash, s.receipt).value(0);
        EXPECT_EQ(l.seAcc, QLatin1String(s.se));
        EXPECT_EQ(l.dtAcc, QLatin1String(s.dt));
        EXPECT_EQ(l.bankCost, s.cost ? rials(7) : Currency());
        // Nothing typed is NULL, not an empty text.
        EXPECT_TRUE(Query::scalar(c,
                                  QStringLiteral("SELECT V_Desc FROM TmpDVajh WHERE V_SysNo "
                                                 "= :R"),
                                  {{QStringLiteral("R"), Value(qlonglong(l.rowId))}})
                        .isNull());
        EXPECT_TRUE(Query::scalar(c,
                                  QStringLiteral("SELECT V_No FROM TmpDVajh WHERE V_SysNo = "
                                                 ":R"),
                                  {{QStringLiteral("R"), Value(qlonglong(l.rowId))}})
                        .isNull());
    }

    // Paid cheques not cleared, drawn to the party: a first row of its chain and a later one.
    c.execute(QStringLiteral(
        "INSERT INTO Cheqe (Ch_AutoId, Ch_Status, Ch_Type, Ch_IsLastStatus, Ch_Price, Ch_No, "
        "Ch_SeAcc, Ch_DtAcc, PS_AutoId, FS_AutoId) VALUES (41, 7, '1', '1', 900, 'A-1', "
        "'2010001', '1030101', 0, 0), (52, 7, '1', '1', 800, 'B-2', '2010001', '1030101', 50, "
        "48), (60, 0, '0', '1', 100, 'C-3', '1030101', '1020001', 0, 0)"));
    // Cheque 41 has no earlier rows, 52 follows row 50 in a chain begun by 48, and 60 is of the
    // other type. The receipt is offered 41 and 52 but not 60.
    const qint64 id = NewMoneyDocument(c, true);
    QList<RegisterCheque> rows = ReturnableCheques(c, id, true, party);
    ASSERT_EQ(rows.size(), 2);
    // The line stores the cheque's own id as ps and the first row of its chain as fs. Cheque 52
    // gives 52 and 48; cheque 41 has FS_AutoId 0, so its own id fills both.
    const struct
    {
        int row;
        qint64 ps, fs;
    } chains[] = {{0, 41, 41}, {1, 52, 48}};
    for (const auto& ch : chains) {
        ASSERT_EQ(AddReturnedLine(c, id, true, party, rows.at(ch.row)), 1);
        Query q(c, QStringLiteral("SELECT AutoId_SelectedExistsCheqe, T_PS_AutoId, T_FS_AutoId, "
                                  "Se_Acc, Dt_Acc, V_No FROM TmpDVajh WHERE V_Id = :I AND "
                                  "AutoId_SelectedExistsCheqe = :A"));
        q.bind(QStringLiteral("I"), qlonglong(id))
            .bind(QStringLiteral("A"), qlonglong(rows.at(ch.row).autoId));
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q.at(1).toInt64(), ch.ps);
        EXPECT_EQ(q.at(2).toInt64(), ch.fs);
        // Returning a cheque reverses its sides: the register has 2010001 in Ch_SeAcc and the
        // party in Ch_DtAcc, the line the other way round.
        EXPECT_EQ(q.at(3).toString(), party);
        EXPECT_EQ(q.at(4).toString(), QStringLiteral("2010001"));
        EXPECT_EQ(q.at(5).toString(), rows.at(ch.row).number);
    }
    // A cheque on a line of the document is not offered again; its line deleted, it is.
    EXPECT_TRUE(ReturnableCheques(c, id, true, party).isEmpty());
    DeleteLine(c, ReadMoneyLines(c, id, LineKind::Returned, true).first().rowId);
    EXPECT_EQ(ReturnableCheques(c, id, true, party).size(), 1);
    // A payment returns the received cheque still held; no second account, no list.
    EXPECT_EQ(ReturnableCheques(c, NewMoneyDocument(c, false), false, party).value(0).autoId, 60);
    EXPECT_TRUE(ReturnableCheques(c, id, true, QString()).isEmpty());
}

TEST_P(MoneyDocumentDb, DepositAndPaidChequeNumbersAreRefusedTwiceButNotAgainstTheirOwnLine)
{
    Connection& c = year();
    const qint64 a = NewMoneyDocument(c, true), b = NewMoneyDocument(c, false);
    CashLine cash{QStringLiteral("1010001"), QDate(2024, 4, 1), rials(5), {}, {}, {}};
    cash.number = QStringLiteral("F-10");
    ASSERT_EQ(AddCashLine(c, a, true, QStringLiteral("1030101"), cash), 1);
    const qint64 own = ReadMoneyLines(c, a, LineKind::Cash, true).first().rowId;
    // An issued document is kept in H_Vajh and D_Vajh, apart from those being prepared, and a
    // deposit number is looked up in both places.
    c.execute(QStringLiteral("INSERT INTO H_Vajh (Id_Vajh, Nu_Vajh, Type_Vajh) VALUES (900, 12, "
                             "0)"));
    c.execute(QStringLiteral("INSERT INTO D_Vajh (Id_Vajh, V_kind, Ch_No) VALUES (900, '0', "
                             "'F-20')"));
    // ownRow is the prepared line under edit, 0 for a new one; ownNumber is the issued document
    // under edit, if there is one. Document 12 may keep F-20, but 13 may not take it. An empty
    // number does not count as used, so lines without one do not block each other.
    const struct
    {
        const char* number;
        qint64 ownRow;
        std::optional<int> ownNumber;
        bool used;
    } deposits[] = {
        {"F-10", 0, {}, true},    // on a line of a document being prepared
        {"F-10", own, {}, false}, // the line under edit itself
        {"F-20", 0, {}, true},    // on an issued cash line
        {"F-20", 0, 12, false},   // the issued document under edit itself
        {"F-20", 0, 13, true},    {"F-30", 0, {}, false}, {"", 0, {}, false},
    };
    for (const auto& d : deposits) {
        SCOPED_TRACE(d.number);
        EXPECT_EQ(DepositNumberUsed(c, QString::fromLatin1(d.number), d.ownRow, d.ownNumber),
                  d.used);
    }

    // A paid cheque's number is one bank account's once: on the register or another line.
    c.execute(QStringLiteral("INSERT INTO Cheqe (Ch_Status, Ch_Type, Ch_IsLastStatus, Ch_No, "
                             "Ch_P_AccBank) VALUES (7, '1', '1', '500', '1020001')"));
    // Filled in by hand, because addLine() sets neither the cheque number nor the bank account.
    StoredProc sp(c, QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(b);
    sp.param(QStringLiteral("V_kind")) = QStringLiteral("1");
    sp.param(QStringLiteral("V_Price")) = rials(9);
    sp.param(QStringLiteral("V_No")) = QStringLiteral("600");
    sp.param(QStringLiteral("Ch_P_AccBank")) = QStringLiteral("1020001");
    sp.execProc();
    const qint64 cheque = ReadMoneyLines(c, b, LineKind::Cheque, false).first().rowId;
    // Number and bank account are matched together. ownRow excuses the line itself but not the
    // register, so the same row may keep 600 and is still refused 500.
    const struct
    {
        const char* number;
        const char* bank;
        qint64 ownRow;
        bool used;
    } cheques[] = {
        {"500", "1020001", cheque, true},  // on the register
        {"500", "1020002", cheque, false}, // another bank account
        {"600", "1020001", 0, true},       // another line of the document
        {"600", "1020001", cheque, false}, // the line under edit
    };
    for (const auto& ch : cheques) {
        SCOPED_TRACE(ch.number);
        EXPECT_EQ(PaidChequeNumberUsed(c, b, QString::fromLatin1(ch.number),
                                       QString::fromLatin1(ch.bank), ch.ownRow),
                  ch.used);
    }
}

TEST_P(MoneyDocumentDb, NewBanksAndFundsTakeTheirCodesAccountsAndAnswers)
{
    Connection& c = year();
    // With no banks or funds yet, the codes start at 1000 and 2000.
    EXPECT_EQ(NextBankCode(c), QStringLiteral("1000"));
    EXPECT_EQ(NextFundCode(c), QStringLiteral("2000"));
    // The answer is 1 for a new bank, -3 for a code already taken and -4 for a name and branch
    // taken together. B_JARY is the same for both banks made below, and that is not refused.
    auto bank = [&](const QString& code, const QString& name, const QString& branch) {
        StoredProc sp(c, QStringLiteral("New_Bank;1"));
        sp.param(QStringLiteral("B_CODE")) = code;
        sp.param(QStringLiteral("B_NAME")) = name;
        sp.param(QStringLiteral("B_SHOBE")) = branch;
        sp.param(QStringLiteral("B_JARY")) = QStringLiteral("123");
        sp.param(QStringLiteral("B_BYMOJODY")) = Currency();
        sp.execProc();
        return sp.returnValue();
    };
    // A fund has no branch, so its name alone must be new. The opening balance defaults to zero,
    // which needs no further account.
    auto fund = [&](const QString& code, const QString& name, Currency opening = {}) {
        StoredProc sp(c, QStringLiteral("New_Sandogh;1"));
        sp.param(QStringLiteral("S_CODE")) = code;
        sp.param(QStringLiteral("S_NAME")) = name;
        sp.param(QStringLiteral("S_BYMOJODY")) = opening;
        sp.execProc();
        return sp.returnValue();
    };
    EXPECT_EQ(bank(QStringLiteral("1000"), QStringLiteral("Melli"), QStringLiteral("Azadi")), 1);
    EXPECT_EQ(bank(QStringLiteral("1000"), QStringLiteral("Saderat"), QString()), -3);
    EXPECT_EQ(bank(QStringLiteral("1001"), QStringLiteral("Melli"), QStringLiteral("Azadi")), -4);
    // The same name at another branch is a different bank.
    EXPECT_EQ(bank(QStringLiteral("1001"), QStringLiteral("Melli"), QStringLiteral("Enghelab")), 1);
    EXPECT_EQ(NextBankCode(c), QStringLiteral("1002"));
    EXPECT_EQ(fund(QStringLiteral("2000"), QStringLiteral("Main")), 1);
    EXPECT_EQ(fund(QStringLiteral("2001"), QStringLiteral("Main")), -4);
    // An opening balance needs the opening-capital account.
    EXPECT_EQ(fund(QStringLiteral("2001"), QStringLiteral("Second"), rials(10)), -2);
    // The refused calls left no fund behind, so 2001 is still free. The -2 above comes from the
    // fixture, whose AutoCode row sets no opening-capital account.
    EXPECT_EQ(NextFundCode(c), QStringLiteral("2001"));
    // Each took a final account under its heading, which the cash line dialog lists.
    const QList<CashAccount> banks = CashAccounts(c, true), funds = CashAccounts(c, false);
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(banks.size(), 2);
    EXPECT_TRUE(banks.first().code.startsWith(QLatin1String("102")));
    ASSERT_EQ(funds.size(), 1);
    EXPECT_TRUE(IsBankAccount(c, banks.first().code));
    EXPECT_FALSE(IsBankAccount(c, funds.first().code));
    // The third argument narrows the list: one of the two banks matches 1001.
    EXPECT_EQ(CashAccounts(c, true, QStringLiteral("1001")).size(), 1);
    // Without the heading nothing is made.
    c.execute(QStringLiteral("UPDATE AutoCode SET Acc_Sandogh = NULL"));
    // Code and name are both new, so the answer can come from the missing heading alone.
    EXPECT_EQ(fund(QStringLiteral("2005"), QStringLiteral("Third")), -5);
}

TEST(MoneyBalance, SideAndFinalBalanceOfEachKindAndSide)
{
    const QString bd = MoneyTexts::Debtor, bs = MoneyTexts::Creditor;
    const struct
    {
        qint64 debit, credit, amount;
        QString side;
    } balances[] = {{100, 30, 70, bd}, {30, 100, 70, bs}, {50, 50, 0, QString()}};
    // The amount is the difference without a sign, and the side tells which total is larger: 30
    // against 100 gives 70 for the creditor. Equal totals give 0 and an empty side.
    for (const auto& b : balances) {
        const Balance got = BalanceOf(rials(b.debit), rials(b.credit));
        EXPECT_EQ(got.amount, rials(b.amount)) << b.debit << "/" << b.credit;
        EXPECT_EQ(got.side, b.side);
    }
    // A receipt moves the balance toward the creditor side, a payment toward the debtor side. On
    // the same side the amounts add up, 100 + 40 = 140. On the other they are subtracted, and the
    // side flips when the document is larger: debtor 100 with a receipt of 150 becomes creditor
    // 50. An exact match ends at 0 with no side.
    const struct
    {
        bool receipt;
        qint64 before;
        QString side;
        qint64 total, after;
        QString afterSide;
    } finals[] = {
        {true, 100, bs, 40, 140, bs},        {true, 100, bd, 40, 60, bd},
        {true, 100, bd, 100, 0, QString()},  {true, 100, bd, 150, 50, bs},
        {true, 0, QString(), 20, 20, bs},    {false, 100, bd, 40, 140, bd},
        {false, 0, QString(), 20, 20, bd},   {false, 100, bs, 40, 60, bs},
        {false, 100, bs, 100, 0, QString()}, {false, 100, bs, 130, 30, bd},
    };
    for (const auto& f : finals) {
        const Balance got = FinalBalance(f.receipt, {rials(f.before), f.side}, rials(f.total));
        EXPECT_EQ(got.amount, rials(f.after)) << f.receipt << " " << f.before << " " << f.total;
        EXPECT_EQ(got.side, f.afterSide) << f.receipt << " " << f.before << " " << f.total;
    }
}

} // namespace
