// The invoice customer on both engines: loading a person and the party picker's answer under
// tax reporting, the customer card, the repricing of the lines for a new customer in both
// stores (price, tax, duty and sums together), the quick creation of a person with its phone
// book and visibility lists, the checks of the quick-create window, and the sale window's
// picker end to end.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "platform/station/ErrorLog.h"
#include "retail/InvoiceCustomer.h"
#include "retail/procedures/retail_issue.h"
#include "retail/ui/CustomerStrip.h"
#include "retail/ui/UDraftGuys_NE.h"
#include "retail/ui/URetail.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

// Types each character as a key with its text (QTest's own typing knows only Latin-1).
void typeInto(QWidget* w, const QString& text)
{
    // Qt's key codes for Latin letters are those of the capitals, so 'a' goes out as Key_A with
    // the text "a"; digits and signs have no other case and keep their own code. A Persian letter
    // passes its code point as the key, and the box takes the letter from the text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w,
                            c.unicode() < 128 ? Qt::Key(c.toUpper().unicode())
                                              : Qt::Key(c.unicode()),
                            QString(c), Qt::NoModifier);
}

// The year database and the program's settings for the tests below: four persons, one piece of
// goods, one stock and a default customer. Each test adds the rows that it alone needs (cards,
// users, phone entries), so a change to these rows moves the expected names, codes and sums in
// several tests at once.
class CustomerDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because every row below is written to the database that year()
        // hands out.
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')");
        // Each person stands for one case: 1 is the default customer with no group or title, 2 has
        // a print title, group 3, price kind '02' and a mobile, 3 will get no account, and 4 has
        // tax kind 5, which tax reporting turns away.
        exec(year(), "INSERT INTO Guys (Guy_Code, G_Name, Print_Title, G_Credit, G_Group, "
                     "G_PriceKind, Mobile, Tax_GKind, Tax_Skind, LoyaltyScore) VALUES "
                     "('1', 'مشتری عمومی', NULL, '0', NULL, NULL, NULL, 1, 8, 0), "
                     "('2', 'رضا', 'جناب آقای رضا', '5000000', 3, '02', '09121234567', 1, 8, "
                     "40), "
                     "('3', 'بی حساب', NULL, NULL, NULL, NULL, NULL, 1, 8, 0), "
                     "('4', 'مصرف کننده نهایی', NULL, NULL, NULL, NULL, NULL, 5, 8, 0)");
        // Person 3 is left out on purpose: loading it must give empty account codes and a message,
        // and the picker must not list it.
        exec(year(), "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '11030001'), ('2', "
                     "'11030002'), ('4', '11030004')");
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        // The two prices and the two rates give the sums checked later: one piece at 10,000 with 9
        // % tax and 1 % duty costs 11,000, and at 9,000 it costs 9,900.
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, K_PrRe, P_Fo2, "
                     "K_NuInBox, HasTax, TaxRate, DutyRate) VALUES ('0001', 'روغن', "
                     "'6260000000019', 1, 10000, 9000, 0, 1, 9, 1)");
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100)");
        app::AppName = QStringLiteral("TAVRIK");
        app::TaxSystemActive = false;
        app::CashDefaultGuyCode = QStringLiteral("1");
        app::CashDefaultAnbarCode = QStringLiteral("001");
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        app::CashierAccessibility = {true, true};
        // These globals outlive a test, so the options are replaced as a whole before the tax flag
        // is set; a flag left by an earlier test would change the sums.
        app::Opt = app::TOptionValues();
        app::Opt.CalcTaxIsEnable = true;
        app::PosPriceField = QStringLiteral("List_PrRe");
    }
    void TearDown() override
    {
        app::AppName.clear();
        app::CashDefaultGuyCode.clear();
        app::TaxSystemActive = false;
        // The log's path points into this test's folder, so it is dropped before the base takes
        // its own set-up down.
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    QString scalar(const char* sql)
    {
        // The value is compared as text, and SQL NULL becomes an empty string here, so a check
        // that must tell the two apart needs its own query.
        return Query::scalar(year(), QString::fromUtf8(sql)).toString();
    }
};

// Covers what a code gives with and without tax reporting: whether the person loads, the name
// shown, the accounts and the message. Person 2 shows its print title instead of its name; persons
// with no title show the name. Person 4 is refused under tax reporting and loads without it.
TEST_P(CustomerDb, LoadingAPersonFollowsTheTaxKindsAndItsTitle)
{
    struct Case
    {
        const char* code;
        bool tax;
        // Loading and having a message are separate: person 3 loads and still brings a message
        // about its missing account, while 404 does not load and says nothing.
        bool loads;
        const char* name;    // shown when loaded
        const char* account; // both account codes
        const char* message; // nullptr: none
    } cases[] = {
        {"1", true, true, "مشتری عمومی", "11030001", nullptr},
        {"4", true, false, "", "", nullptr}, // tax kind 5: nothing loads, no message
        {"4", false, true, "مصرف کننده نهایی", "11030004", nullptr},
        {"2", false, true, "جناب آقای رضا", "11030002", nullptr},
        {"3", false, true, "بی حساب", "",
         "براي شخص يا شرکت انتخاب شده کد حسابداري متناسب ايجاد "
         "نشده است. لطفاً شخص ديگري را انتخاب نماييد."},
        {"404", false, false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.tax ? " tax" : ""));
        // A new answerer and a new customer for each case, so that texts() holds this case's
        // messages alone and an empty field was not left over from the case before.
        test::ScriptedAnswerer answers;
        InvoiceCustomer cust;
        EXPECT_EQ(LoadInvoiceCustomer(year(), QString::fromUtf8(c.code), c.tax, cust), c.loads);
        // The party becomes a person even when it has no account, as with person 3; the type alone
        // does not say that the account codes are filled.
        EXPECT_EQ(cust.party.CodeTarafHesabType, c.loads ? Ct_GuyCode : Ct_NonSelected);
        EXPECT_EQ(cust.panel.Name, QString::fromUtf8(c.name));
        // The name is kept a second time beside the panel's, and right after loading the two must
        // agree.
        EXPECT_EQ(cust.party.BeforeChangeG_Name, QString::fromUtf8(c.name));
        // Both sides get the same account: 11030002 for person 2, and nothing for person 3.
        EXPECT_EQ(cust.party.BedehCodeTarafHesab, QString::fromUtf8(c.account));
        EXPECT_EQ(cust.party.BestanCodeTarafHesab, QString::fromUtf8(c.account));
        EXPECT_EQ(answers.texts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    // The default customer of a station leaves the panel open for the buyer's data.
    InvoiceCustomer cust;
    // Tax reporting is on here, and person 1 passes it with the kinds 1 and 8.
    DefaultInvoiceCustomer(year(), QStringLiteral("1"), true, cust);
    EXPECT_TRUE(cust.panel.editing);
    EXPECT_EQ(cust.party.GuyCodeTarafHesab, QStringLiteral("1"));
}

// Feeds ApplyPartySelection the answers that a picker could give and checks the choice, the party
// left behind and the message. A person is taken under tax reporting with the kinds 1 and 8; an
// account is taken whatever its tax kinds, and without tax reporting the kinds 0 and 0 do no harm.
TEST_P(CustomerDb, ThePickersAnswerUnderTaxReporting)
{
    struct Case
    {
        const char* what;
        // 1 is a person, 2 an account and 0 no selection at all, as the expected party types show.
        int kind; // TH_SelectedKind
        bool tax;
        int gKind, sKind;
        PartyChoice choice;
        CT_Type party;
        const char* message;
    } cases[] = {
        {"tax kind not set", 1, true, 0, 8, PartyChoice::TaxRefused, Ct_NonSelected,
         "به دلیل ارسال فاکتور به سامانه مودیان ، نوع شخص مالیاتی باید تعیین گردد"},
        {"final consumer kind 5", 1, true, 5, 8, PartyChoice::TaxRefused, Ct_NonSelected,
         "به دلیل ارسال فاکتور به سامانه مودیان ، امکان انتخاب شخص غیر از مصرف کننده وجود ندارد"},
        {"a trade kind other than 8", 1, true, 1, 5, PartyChoice::TaxRefused, Ct_NonSelected,
         "به دلیل ارسال فاکتور به سامانه مودیان ، امکان انتخاب شخص غیر از مصرف کننده وجود ندارد"},
        {"a consumer", 1, true, 1, 8, PartyChoice::Chosen, Ct_GuyCode, nullptr},
        {"no tax reporting", 1, false, 0, 0, PartyChoice::Chosen, Ct_GuyCode, nullptr},
        {"an account", 2, true, 0, 0, PartyChoice::Chosen, Ct_AccCode, nullptr},
        {"nothing", 0, false, 0, 0, PartyChoice::Nothing, Ct_NonSelected,
         "لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedAnswerer answers;
        InvoiceCustomer cust;
        // The customer starts as person 1 with an address, so the checks below prove that the old
        // party and its address are gone even when the new choice is refused.
        LoadInvoiceCustomer(year(), QStringLiteral("1"), false, cust);
        cust.panel.Address = QStringLiteral("آدرس قبلی");
        TSelectedTH th;
        th.TH_SelectedKind = c.kind;
        th.TH_Code = QStringLiteral("2");
        th.TH_Name = QStringLiteral("رضا");
        th.TH_Dem_AccCode = QStringLiteral("11030002");
        th.TH_Credit = QStringLiteral("5000000");
        th.TH_Group = 3;
        // The kinds come from the case and not from the database, where person 2 has 1 and 8. The
        // refusals therefore show that the picker's answer is what gets judged.
        th.TH_Tax_GKind = c.gKind;
        th.TH_Tax_SKind = c.sKind;
        EXPECT_EQ(ApplyPartySelection(year(), th, c.tax, QStringLiteral("1"), cust), c.choice);
        EXPECT_EQ(cust.party.CodeTarafHesabType, c.party);
        EXPECT_TRUE(cust.panel.Address.isEmpty());
        EXPECT_EQ(answers.texts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // A refusal does not fall back to the earlier customer: neither an account nor a person
        // code may stay, or the invoice would still be tied to person 1.
        if (c.party == Ct_NonSelected) {
            EXPECT_TRUE(cust.party.BedehCodeTarafHesab.isEmpty() &&
                        cust.party.GuyCodeTarafHesab.isEmpty());
        }
        // An account has no person behind it, so the code of person 1 must not survive beside the
        // new account.
        if (c.party == Ct_AccCode) {
            EXPECT_TRUE(cust.party.GuyCodeTarafHesab.isEmpty());
        }
        // The group and the account come from the answer, which has one account code, and the
        // panel is locked because a known person was chosen.
        if (c.party == Ct_GuyCode) {
            EXPECT_EQ(cust.party.GroupId, 3);
            EXPECT_EQ(cust.party.BestanCodeTarafHesab, QStringLiteral("11030002"));
            EXPECT_FALSE(cust.panel.editing);
        }
    }
    // The picker lists the persons with an account under the debtors' heading.
    QStringList listed;
    // Person 3 is missing from the list, having no account that begins with 1103. The comparison
    // is of lists, so the order of the codes counts too.
    for (const TSelectedTH& th : PickablePersons(year(), QStringLiteral("1103"), QString()))
        listed << th.TH_Code;
    EXPECT_EQ(listed, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    // Part of a name is enough: of the persons with an account, only person 2 has these letters.
    ASSERT_EQ(PickablePersons(year(), QStringLiteral("1103"), QStringLiteral("رض")).size(), 1);
}

TEST_P(CustomerDb, TheCustomerCardByItsState)
{
    // All three cards belong to person 2 and differ in their status, so a different result can
    // come only from the status. Z9 is not stored and stands for a card with no owner.
    exec(year(), "INSERT INTO GCard (CardSn, GuyCode, LastStatus, LastValue) VALUES ('A1', '2', "
                 "'A', 12500), ('B1', '2', 'B', 0), ('D1', '2', 'D', 0)");
    struct Case
    {
        const char* card;
        CardResult result;
        const char* message;
    } cases[] = {
        {"A1", CardResult::Loaded, nullptr},
        {"B1", CardResult::Cancelled, "کارت انتخاب شده . ابطال شده است."},
        {"D1", CardResult::Deactivated, "کارت انتخاب شده ، غير فعال شده است."},
        {"Z9", CardResult::NoOwner, "کارت مورد نظر به هيچ شخصي انتساب داده نشده است"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        test::ScriptedAnswerer answers;
        InvoiceCustomer cust;
        // Person 1 is loaded first to show that a card that fails leaves the present customer in
        // place, unlike a refused choice in the picker, which clears it.
        LoadInvoiceCustomer(year(), QStringLiteral("1"), false, cust);
        EXPECT_EQ(ApplyCustomerCard(year(), QString::fromUtf8(c.card), cust), c.result);
        const bool loaded = c.result == CardResult::Loaded;
        EXPECT_EQ(cust.party.GuyCodeTarafHesab, loaded ? QStringLiteral("2") : QStringLiteral("1"));
        // The balance is the card's last value, 12500 for A1; a card that is not accepted shows no
        // balance.
        EXPECT_EQ(cust.panel.CardBalance, loaded ? QStringLiteral("12500") : QString());
        EXPECT_EQ(answers.texts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
}

// A line's price, tax, duty and the invoice's sums must move together when the customer changes,
// and in the same way in the local and the server store. The numbers are followed from two pieces
// at 10,000 to two at 9,000 and back.
TEST_P(CustomerDb, ANewCustomerRepricesEveryLineWithItsTaxAndSums)
{
    for (WorkingInvoiceStore* store : {localStore.get(), serverStore.get()}) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx;
        ctx.store = store;
        ctx.id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        ctx.CalcTaxIsEnable = true;
        const auto row =
            AddGoodsByCode(ctx, QStringLiteral("001"), QStringLiteral("6260000000019"));
        ASSERT_TRUE(row);
        // "+2" leaves the line at two pieces, not three, although the scan had already put one
        // there. The tax of 1,800 below is 9 % of 2 x 10,000.
        ASSERT_EQ(ChangeLineQuantity(ctx, *row, *ParseQuantityChange(QStringLiteral("+2"))),
                  QuantityResult::Changed);
        auto before = store->line(ctx.id, *row);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->K_Tax, Currency::fromRials(1800));

        // Customer 2 buys at the second price list: 9,000 a piece.
        EXPECT_EQ(RepriceLinesForCustomer(ctx, QStringLiteral("2"), 3, ctx.PosPriceField), 1);
        const auto after = store->line(ctx.id, *row);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->Price, Currency::fromRials(9000));
        EXPECT_EQ(after->Sum_Price, Currency::fromRials(18000));
        EXPECT_EQ(after->K_Tax, Currency::fromRials(1620));
        EXPECT_EQ(after->K_Duty, Currency::fromRials(180));
        // The totals are worked out before the header is read. 18,000 + 1,620 + 180 gives 19,800,
        // and the header's Sum_Tax holds tax and duty together: 1,620 + 180 = 1,800.
        const InvoiceTotals t = retail::AssighHeadTemp(*store, ctx.id, DiscountRule());
        EXPECT_EQ(t.KalasPrice, Currency::fromRials(19800)); // with tax and duty
        EXPECT_EQ(store->header(ctx.id)->Sum_Tax, Currency::fromRials(1800));

        // Back to a customer of no group: the sale price again.
        RepriceLinesForCustomer(ctx, QStringLiteral("1"), 0, ctx.PosPriceField);
        EXPECT_EQ(store->line(ctx.id, *row)->Price, Currency::fromRials(10000));
        EXPECT_EQ(store->line(ctx.id, *row)->K_Tax, Currency::fromRials(1800));
    }
}

// Follows a new person into the three tables it touches: Guys, Telephone and the list of persons
// that each user may see. The cases build on each other, since the last one is refused for the
// name that the first one made.
TEST_P(CustomerDb, AQuickPersonGetsItsPhoneBookEntryAndEveryUsersList)
{
    // The three kinds of list: everything, some codes, and none yet.
    exec(year(), "INSERT INTO Users (User_Code, User_Name, Vi_Guys) VALUES ('1', 'a', 'ALL'), "
                 "('2', 'b', '1,2'), ('3', 'c', NULL)");
    // This entry holds the mobile of the second case, so that case must add no row. It also
    // explains the counts: one row here, two after the first case, and two from then on.
    exec(year(), "INSERT INTO Telephone (T_Name, Mobile) VALUES ('قبلی', '09350000000')");
    struct Case
    {
        const char* name;
        const char* mobile;
        bool club;
        const char* message;
        bool made;
        int phoneRows; // phone-book rows afterwards
    } cases[] = {
        {"سارا", "09351111111", true, "شخص يا شرکت مورد نظر به درستي ايجاد شد", true, 2},
        // a mobile already in the phone book: the person is made, the phone book kept
        {"نگار", "09350000000", false, "شخص يا شرکت مورد نظر به درستي ايجاد شد", true, 2},
        {"سارا", "09352222222", false, "نام شخص يا شرکت تکراري ميباشد", false, 2},
    };
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedAnswerer answers;
        DraftGuy g;
        // The spaces before the name must not be stored; the row is compared with the bare name
        // further down.
        g.name = QStringLiteral("  ") + QString::fromUtf8(c.name);
        g.mobile = QString::fromUtf8(c.mobile);
        g.address = QStringLiteral("تهران");
        g.clubMember = c.club;
        // False means that this is no branch, so the empty function for asking the centre is not
        // needed.
        const QString code = CreateDraftGuy(year(), g, false, {});
        EXPECT_EQ(!code.isEmpty(), c.made);
        EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Telephone")).toInt(),
                  c.phoneRows);
        // A refused person has no row to look at, and its code must stay out of the list that the
        // users' rows are compared with.
        if (code.isEmpty())
            continue;
        made << code;
        Query q(year(), QStringLiteral("SELECT G_Name, G_RFIDCode, Tax_GKind, Tax_Skind, Addr "
                                       "FROM Guys WHERE Guy_Code = :G"));
        q.bind(QStringLiteral("G"), code);
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q[u"G_Name"].toString(), QString::fromUtf8(c.name));
        // A club member's own code becomes its card code; for others the field reads as empty.
        EXPECT_EQ(q[u"G_RFIDCode"].toString(), c.club ? code : QString());
        // 1 and 8 are the kinds that the picker accepts under tax reporting, so a person made here
        // can be chosen at once.
        EXPECT_EQ(q[u"Tax_GKind"].toInt(), 1);
        EXPECT_EQ(q[u"Tax_Skind"].toInt(), 8);
    }
    // An ASSERT, because made[0] is read below.
    ASSERT_EQ(made.size(), 2);
    // "ALL" already covers the new persons and must stay as it is; codes added to it would spoil
    // the word.
    EXPECT_EQ(scalar("SELECT Vi_Guys FROM Users WHERE User_Code = '1'"), QStringLiteral("ALL"));
    EXPECT_EQ(scalar("SELECT Vi_Guys FROM Users WHERE User_Code = '2'"),
              QStringLiteral("1,2,") + made.join(u','));
    // A list that was NULL starts with the first new code and no comma before it. With new codes 5
    // and 6, user 2 would have "1,2,5,6" and user 3 "5,6".
    EXPECT_EQ(scalar("SELECT Vi_Guys FROM Users WHERE User_Code = '3'"), made.join(u','));
    // The phone-book row points back to its person through the code.
    EXPECT_EQ(scalar("SELECT Guys_Code FROM Telephone WHERE Mobile = '09351111111'"), made[0]);

    // A branch asks the centre for the code; an unreachable centre makes nothing here.
    test::ScriptedAnswerer answers;
    DraftGuy g;
    g.name = QStringLiteral("شعبه");
    g.mobile = QStringLiteral("09353333333");
    // An empty optional is how the centre's failure is told; the caller gets an empty code and the
    // user the message below.
    EXPECT_TRUE(CreateDraftGuy(year(), g, true, [](const DraftGuy&) {
                    return std::optional<QString>();
                }).isEmpty());
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral(
                                   "خطا در ایجاد شخص جدید در مرکز\r\nلطفاً پس از گذشت چند دقیقه "
                                   "مجدداً تلاش نمایید")});
    // The same draft again, with a centre that answers: its code is taken as it is, and no code is
    // made up locally.
    EXPECT_EQ(CreateDraftGuy(year(), g, true,
                             [](const DraftGuy&) { return std::optional(QStringLiteral("77")); }),
              QStringLiteral("77"));
}

TEST(NewGuyMessages, ADatabaseErrorIsToldByTheKeyItNames)
{
    EXPECT_EQ(NewGuyErrorMessage(QStringLiteral("duplicate key value violates \"pk_guys\"")),
              QStringLiteral("کد شخص نمي توان تکراري باشد"));
    // IX_Guys is the beginning of IX_Guys_Acc, so the longer key must be looked for first;
    // otherwise a repeated account would be reported as a repeated name.
    EXPECT_EQ(NewGuyErrorMessage(QStringLiteral("UNIQUE constraint IX_Guys_Acc")),
              QStringLiteral("از کدهاي حسابداري اين شخص يکبار استفاده شده است"));
    EXPECT_EQ(NewGuyErrorMessage(QStringLiteral("UNIQUE constraint IX_Guys")),
              QStringLiteral("نام شخص نمي توان تکراري باشد"));
    // An error that names none of the keys gives this fixed text and not the database's own words.
    EXPECT_EQ(NewGuyErrorMessage(QStringLiteral("disk full")), QStringLiteral("DB_Insert_Err"));
}

// Each refusal gives one message and puts the focus on the box to correct. A name of spaces counts
// as empty, and a mobile needs eleven digits beginning with 09: 0912111111 is one short, and
// 08121111111 has the wrong start. The repeated name and the repeated mobile both report person 2.
TEST_P(CustomerDb, TheQuickCreateWindowRefusesWhatCannotBeAPerson)
{
    struct Case
    {
        const char* name;
        const char* mobile;
        bool nextYear;
        const char* message; // nullptr: accepted
        // nullptr leaves the focus unchecked, as for the closed year, where no box is at fault.
        const char* focus;
    } cases[] = {
        {"  ", "09121111111", false, "نام مشتری را مشخص نماييد", "EdGName"},
        {"تازه", "", false, "تلفن همراه مشتری را مشخص نماييد", "EdMobile"},
        {"تازه", "0912111111", false, "شماره تلفن همراه مشترک را با دقت وارد نمایید", "EdMobile"},
        {"تازه", "08121111111", false, "شماره تلفن همراه مشترک را با دقت وارد نمایید", "EdMobile"},
        {"رضا", "09129999999", false,
         "اطلاعات مشترک وارد شده تکراری میباشد\r\nکد مشترک عبارت است از : 2 ", "EdGName"},
        {"تازه", "09121234567", false,
         "اطلاعات مشترک وارد شده تکراری میباشد\r\nکد مشترک عبارت است از : 2 ", "EdMobile"},
        {"تازه", "09121111111", true,
         "سال مالي آتي ايجاد شده است\r\nجهت جلوگيري از بروز هرگونه ايراد در هنگام انتقال "
         "اطلاعات به سال مالي آتي\r\nايجاد حساب در اين سال غير ممکن مي باشد",
         nullptr},
        {"تازه", "09121111111", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mobile);
        // The year's flag is set before the window is made. That case has the same name and mobile
        // as the accepted one, so only the flag can cause the refusal.
        app::ActiveYearFlags =
            c.nextYear ? app::TActiveYearFlags(app::Create_Next_Year) : app::TActiveYearFlags();
        test::ScriptedAnswerer answers;
        retail::ui::TFDraftGuys_NE form(nullptr, year());
        form.show();
        form.EdGName->setText(QString::fromUtf8(c.name));
        form.EdMobile->setText(QString::fromUtf8(c.mobile));
        EXPECT_EQ(form.ValidateDraftGuy(), c.message == nullptr);
        EXPECT_EQ(answers.texts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        if (c.focus) {
            // The window's own focusWidget() is asked, not the application's, because it remembers
            // the box given the focus even when the window is not the active one.
            EXPECT_EQ(form.focusWidget() ? form.focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focus));
        }
    }
    // The flag is global and would make later windows refuse every person.
    app::ActiveYearFlags = {};

    // The boxes of numbers take digits (Persian ones as Western) and '-', the e-mail box
    // Latin text; the rest is dropped.
    retail::ui::TFDraftGuys_NE form(nullptr, year());
    form.show();
    // The 'a' is dropped and the hyphen kept. The last two digits are from different sets, Persian
    // 2 and Arabic 3, and both must turn into Western ones.
    typeInto(form.EdMobile, QStringLiteral("09a1-۲٣"));
    EXPECT_EQ(form.EdMobile->text(), QStringLiteral("091-23"));
    typeInto(form.EdMail, QStringLiteral("a.b@c_d-1 ش"));
    EXPECT_EQ(form.EdMail->text(), QStringLiteral("a.b@c_d-1"));
    // Esc with a typed name asks first; No keeps the window open.
    form.EdGName->setText(QStringLiteral("نام"));
    test::ScriptedAnswerer answers;
    // The answer is queued before the key, because the question is put and answered while keyClick
    // is still running.
    answers.answerMessage(mrNo);
    QTest::keyClick(form.EdGName, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا "
                                                          "واقعاً مي خواهيد از اين قسمت خارج "
                                                          "شويد")});
    answers.answerMessage(mrYes);
    QTest::keyClick(form.EdGName, Qt::Key_Escape);
    // Yes ends the window with mrAbort, which tells the caller that no person was made.
    EXPECT_EQ(form.result(), int(mrAbort));
}

// The whole way through the sale window: scan, F1, filter by name, choose, and the amount payable
// changes by itself. It runs with the local store and then with the server's, with a new window
// each time.
TEST_P(CustomerDb, TheSaleWindowsPickerRepricesTheInvoiceShown)
{
    test::ScriptedAnswerer answers;
    for (bool useLocal : {true, false}) {
        SCOPED_TRACE(useLocal ? "local" : "server");
        auto w = std::make_unique<retail::ui::TFRetail>(nullptr, year(), &local, useLocal);
        w->show();
        // Nothing has been chosen yet; this is the station's default customer from the set-up.
        EXPECT_EQ(w->Customer.party.GuyCodeTarafHesab, QStringLiteral("1"));
        EXPECT_EQ(w->customerStrip()->Lb_GOrgName->text(), QStringLiteral("مشتری عمومی"));
        auto* scan = w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"));
        scan->setText(QStringLiteral("6260000000019"));
        w->ScanEntered();
        const auto payable = [&] {
            return w->findChild<QLineEdit*>(QStringLiteral("cxTotPrice"))->text();
        };
        // 10,000 with 9 % tax and 1 % duty, at the default customer's price.
        EXPECT_EQ(payable(), QStringLiteral("11,000ريال"));
        QTest::keyClick(scan, Qt::Key_F1);
        auto* picker = w->findChild<app::ui::TFSelectTarafHesab*>();
        ASSERT_TRUE(picker);
        picker->cxTextEdit1->setText(QStringLiteral("رض"));
        // The filter is called directly, so the test does not depend on when the window would
        // start it after typing.
        picker->FilterGuysByName();
        ASSERT_EQ(picker->guysModel()->rowCount(), 1);
        // The first Return goes to the name box and the second to the grid; the customer is
        // checked after both.
        QTest::keyClick(picker->cxTextEdit1, Qt::Key_Return);
        QTest::keyClick(picker->cxGrid1, Qt::Key_Return);
        EXPECT_EQ(w->Customer.party.GuyCodeTarafHesab, QStringLiteral("2"));
        EXPECT_EQ(w->customerStrip()->Lb_GOrgName->text(), QStringLiteral("جناب آقای رضا"));
        EXPECT_EQ(payable(), QStringLiteral("9,900ريال")); // 9,000 with 9 % tax and 1 % duty
        // Yes is queued beforehand for a question that closing the window may ask while the
        // invoice is still open.
        answers.answerMessage(mrYes);
        w->close();
    }
}

} // namespace

// Each box of the customer strip takes no more than its column of the issued invoice holds;
// the address memo takes back what is pasted beyond it.
TEST(CustomerStripBoxes, EachBoxTakesWhatItsColumnHolds)
{
    retail::ui::CustomerStrip strip(nullptr);
    const std::pair<QLineEdit*, const char*> boxes[] = {{strip.Lb_GOrgName, "B_Name"},
                                                        {strip.Lb_GMobile, "B_Mobile"},
                                                        {strip.Lb_GTel, "B_Tel"},
                                                        {strip.Lb_NationalCode, "B_NationalCode"}};
    for (const auto& [box, column] : boxes) {
        SCOPED_TRACE(column);
        // Both sides must follow the column: a wider box would take text that the issued invoice
        // cannot hold.
        EXPECT_EQ(box->maxLength(), database::BuyerColumnWidth(column));
    }
    strip.Lb_GAdd->setReadOnly(false);
    // QPlainTextEdit has no maximum length of its own, so the strip has to cut the text after it
    // changes. The 300 letters must stay more than the column's width, or this would prove
    // nothing.
    strip.Lb_GAdd->setPlainText(QString(300, u'آ'));
    EXPECT_EQ(strip.Lb_GAdd->toPlainText().size(), database::BuyerColumnWidth("B_Addr"));
}

// The TEST_P cases above run through this line, once for each engine; the plain TESTs need no
// database and run once.
TAVRIK_INSTANTIATE_DB_TEST(CustomerDb);
