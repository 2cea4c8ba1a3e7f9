// The rules of the shared short-input dialog, the lookup lists and the label sheets, and their
// database work on both engines: voucher numbers and the missing ones, the lookup insert and
// its duplicate key, the label-sheet checks and the label queue of each station.
#include "app/ShareForm.h"
#include "database/procedures/shared_lists.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::app;
using tavrik::db::Query;

namespace {

// Runs one statement that takes no parameters and throws its result away; used to prepare tables.
void exec(db::Connection& c, const QString& sql)
{
    Query(c, sql).exec();
}

// Adds one voucher per number, with A_Num and M_Num both set to it and the flag in Fiexd. A table
// name cannot be bound like a value, so it goes in through a macro as an identifier, which lets
// one helper fill HeadS and HeadS2.
void addVouchers(db::Connection& c, const char* table, const QList<int>& numbers, int fixed = 0)
{
    for (int n : numbers) {
        Query q(c, QStringLiteral("INSERT INTO &T (A_Num, M_Num, Fiexd) VALUES (:A, :M, :F)"));
        q.macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(table)));
        q.bind(QStringLiteral("A"), n)
            .bind(QStringLiteral("M"), n)
            .bind(QStringLiteral("F"), fixed);
        q.exec();
    }
}

// Mind the order of the arguments: the page takes width before height, but the label takes height
// before width. All of them are doubles, so the compiler does not notice a swap.
TLabelModel model(double wPage, double hPage, double columns, double rowGap, double columnGap,
                  double height, double width, double top, double left)
{
    TLabelModel m;
    m.L_Name = QStringLiteral("A4");
    m.L_WPage = wPage;
    m.L_HPage = hPage;
    m.L_ColumnNo = columns;
    m.L_RowGap = rowGap;
    m.L_ColumnGap = columnGap;
    m.L_Height = height;
    m.L_Witdh = width;
    m.L_FTop = top;
    m.L_FLeft = left;
    return m;
}

} // namespace

TEST(SanadNumberChecks, EachTextGetsTheMessageOfTheFirstCheckItFails)
{
    // An empty message means the text is accepted. The value in lower is the smallest number
    // allowed: with -1 the text "-1" passes and "-2" does not, while with 1 the text "-1" is
    // refused.
    struct Case
    {
        const char16_t* text;
        qint64 lower;
        bool absolute;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {u"", 1, false, ShareTexts::SanadEmpty},
        {u"   ", 1, false, ShareTexts::SanadEmpty},
        {u"12a", 1, false, ShareTexts::SanadNotNumber},
        {u"0", 1, false, ShareTexts::SanadRange},
        {u"2147483601", 1, false, ShareTexts::SanadRange},
        {u"2147483600", 1, false, std::nullopt},
        {u"۱۷", 1, false, std::nullopt},
        {u"-1", 1, true, ShareTexts::SanadRange},
        {u"-1", -1, true, std::nullopt},
        {u"-2", -1, true, ShareTexts::SanadRange},
    };
    // The rows also fix the upper edge, where 2147483600 passes and 2147483601 fails, and show
    // that blanks alone count as empty and that Persian digits are read as a number.
    for (const Case& c : cases)
        EXPECT_EQ(CheckSanadNumberText(QString::fromUtf16(c.text), c.lower, c.absolute), c.message)
            << QString::fromUtf16(c.text).toStdString() << " from " << c.lower;
    // The whole sentence is compared because it repeats both limits as text; a changed limit has
    // to be changed here and in the message too.
    EXPECT_EQ(ShareTexts::SanadRange,
              QStringLiteral("شماره سند خود را با دقت وارد نماييد.\r\nاين عدد مي توان بين بازه 1 "
                             "الي 2147483600 باشد."));
}

TEST(LabelModelChecks, EveryRuleAcceptsAndRefusesWithItsMessage)
{
    // A valid model has neither a field nor a message. For a refused one the field names the input
    // at fault, so both the place and the wording are checked.
    struct Case
    {
        const char* what;
        TLabelModel m;
        std::optional<LabelField> field;
        QString message;
    };
    // Takes the model by value, so renaming the copy leaves the valid model usable for the other
    // cases.
    auto named = [](TLabelModel m, const QString& name) {
        m.L_Name = name;
        return m;
    };
    // The valid starting point: 30 wide plus a gap of 2 makes 32 for each label but the last, and
    // the last one takes 30 plus the left margin of 5. That gives 32 x 2 + 35 = 99, just within
    // the page width of 100.
    const TLabelModel ok = model(100, 200, 3, 0, 2, 20, 30, 0, 5);
    // Most refused rows change a single value of the valid model. A page height of -1 stands for a
    // roll and is accepted, while -2 is refused. The label 101 wide also makes its row too wide,
    // yet the width is what gets reported, so that check has to come before the one for the whole
    // row.
    const Case cases[] = {
        {"three labels: 32 x 2 + 35 = 99", ok, std::nullopt, {}},
        {"four labels: 32 x 3 + 35 = 131", model(100, 200, 4, 0, 2, 20, 30, 0, 5),
         LabelField::ColumnNo,
         QStringLiteral("در وارد كردن اعداد دقت كنيد . تعداد و طول برچسب ها با پهناي صفحه "
                        "هماهنگي ندارد ")},
        {"a roll", model(100, -1, 3, 0, 2, 30, 30, 0, 5), std::nullopt, {}},
        {"no name", named(ok, QStringLiteral("  ")), LabelField::Name, LabelTexts::NoName},
        {"page width 0", model(0, 200, 3, 0, 2, 20, 30, 0, 5), LabelField::PageWidth,
         LabelTexts::NoPageWidth},
        {"page height -2", model(100, -2, 3, 0, 2, 20, 30, 0, 5), LabelField::PageHeight,
         LabelTexts::NoPageHeight},
        {"no labels per row", model(100, 200, 0, 0, 2, 20, 30, 0, 5), LabelField::ColumnNo,
         LabelTexts::NoColumnNo},
        {"column gap 0", model(100, 200, 3, 0, 0, 20, 30, 0, 5), LabelField::ColumnGap,
         LabelTexts::BadColumnGap},
        {"label wider than the page", model(100, 200, 1, 0, 2, 20, 101, 0, 0), LabelField::Width,
         LabelTexts::WidthOverPage},
        {"label higher than the page", model(100, 20, 3, 0, 2, 21, 30, 0, 5), LabelField::Height,
         LabelTexts::HeightOverPage},
        {"label height 0", model(100, 200, 3, 0, 2, 0, 30, 0, 5), LabelField::Height,
         LabelTexts::NoHeight},
    };
    for (const Case& c : cases) {
        const auto r = CheckLabelModel(c.m);
        // This must be an ASSERT: the lines below read c.field whenever r holds a value, which is
        // allowed only if both are set or both are empty.
        ASSERT_EQ(r.has_value(), c.field.has_value()) << c.what;
        if (r) {
            EXPECT_EQ(r->field, *c.field) << c.what;
            EXPECT_EQ(r->message, c.message) << c.what;
        }
    }
    EXPECT_EQ(LabelRowWidth(ok), 99);
    // Fractional box values are made whole upward before they are multiplied.
    EXPECT_EQ(LabelRowWidth(model(100, 200, 3, 0, 1.5, 20, 30, 0, 5)), 32 * 2 + 35);
}

TEST(LookupLists, KindsTitlesAndChangeCaptions)
{
    // Kind and Typ together identify a list in Defined_Value. The pair 13 and 1 expected here is
    // the one the test of AddDefinedValue further down writes to.
    const TDefinedValueList services = DefinedValueList(DFT_FKH_Khadamat);
    EXPECT_EQ(services.Kind, 13);
    EXPECT_EQ(services.Typ, 1);
    const TDefinedValueList bank = DefinedValueList(DFT_Bank);
    EXPECT_EQ(bank.title, u"معرفي يا جستجوي بانک");
    // The caption for banks ends in a word that the caption for future commitments lacks, so the
    // captions do not follow one common pattern.
    EXPECT_EQ(bank.changeCaption, u"اصلاح بانک جديد");
    EXPECT_EQ(DefinedValueList(DFT_FutureCommiment).changeCaption, u"اصلاح نوع تعهدات آتي");
    EXPECT_EQ(DefinedValueList(DFT_ReasonOfReturn).Kind, 16);
    EXPECT_EQ(DefinedValueList(DFT_PVajhAzSandogh).Typ, 2);
}

TEST(LabelCodes, ThePrintedCodeFollowsTheCodeShown)
{
    // The first four values differ from one another, so a result shows which of them was picked.
    const TLabelGoods g{QStringLiteral("K1"), QStringLiteral("6260001"), QStringLiteral("U1"),
                        QStringLiteral("F1"), QStringLiteral("x")};
    // AC and BC both lead to the barcode.
    EXPECT_EQ(PrintedLabelCode(QStringLiteral("AC"), g), u"6260001");
    EXPECT_EQ(PrintedLabelCode(QStringLiteral("BC"), g), u"6260001");
    EXPECT_EQ(PrintedLabelCode(QStringLiteral("UC"), g), u"U1");
    EXPECT_EQ(PrintedLabelCode(QStringLiteral("FC"), g), u"F1");
    // An unknown setting gives an empty code; it does not fall back to the barcode.
    EXPECT_EQ(PrintedLabelCode(QStringLiteral("XX"), g), u"");
}

// Adds nothing to its base; it gives the database tests a suite name of their own.
class SharedDialogsDb : public test::DbTest
{
};
// Parameterised tests run only once their suite is instantiated, so without this line none of the
// TEST_P cases below would run.
TAVRIK_INSTANTIATE_DB_TEST(SharedDialogsDb);

TEST_P(SharedDialogsDb, MissingVoucherNumbersAreTheGapsUpToTheHighest)
{
    EXPECT_TRUE(database::FindMissSanad(year()).isEmpty()) << "no voucher yet";
    EXPECT_EQ(HighestSanadNumber(year(), false), 0);
    // The numbers start at 3 on purpose, so that 1 and 2 are gaps as well: counting begins at 1,
    // not at the lowest voucher present. HeadS2 holds exactly 1 and 2, which must not fill the
    // gaps of HeadS.
    addVouchers(year(), "HeadS", {3, 4, 7, 10});
    addVouchers(year(), "HeadS2", {1, 2});
    EXPECT_EQ(database::FindMissSanad(year()), (QList<int>{1, 2, 5, 6, 8, 9}));
    // The limit keeps the lowest gaps, here the first three of the six found above.
    EXPECT_EQ(database::FindMissSanad(year(), false, 3), (QList<int>{1, 2, 5}));
    // The flag switches to HeadS2, where 1 and 2 leave no gap.
    EXPECT_TRUE(database::FindMissSanad(year(), true).isEmpty());
    EXPECT_EQ(HighestSanadNumber(year(), false), 10);
    EXPECT_EQ(HighestSanadNumber(year(), true), 2);
    // A huge jump answers a bounded list.
    addVouchers(year(), "HeadS", {2000000000});
    // The jump from 10 to 2000000000 opens almost two billion gaps, and the answer has to stop at
    // the limit.
    EXPECT_EQ(database::FindMissSanad(year()).size(), database::kMissingVoucherLimit);
}

TEST_P(SharedDialogsDb, AVoucherIsFinalUnlessItsFlagIsZero)
{
    addVouchers(year(), "HeadS", {5}, 0);
    addVouchers(year(), "HeadS", {6}, 1);
    // Written out as SQL because addVouchers binds an int and so cannot store NULL.
    exec(year(), QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, Fiexd) VALUES (7, 7, NULL)"));
    // The result is an optional, and one that holds false still counts as true in a condition. It
    // is therefore compared with a value and not passed to EXPECT_FALSE.
    EXPECT_EQ(SanadIsFinal(year(), 5), false);
    EXPECT_EQ(SanadIsFinal(year(), 6), true);
    EXPECT_EQ(SanadIsFinal(year(), 7), true) << "Null counts as final";
    // No voucher has the number 8. That is a third answer, neither final nor open, which a caller
    // must handle on its own.
    EXPECT_EQ(SanadIsFinal(year(), 8), std::nullopt);
}

TEST_P(SharedDialogsDb, ALookupTextIsAddedAtTheEndOfItsListOnceOnly)
{
    AddDefinedValue(year(), 13, 1, QStringLiteral("نصب"));
    AddDefinedValue(year(), 13, 1, QStringLiteral("حمل"));
    AddDefinedValue(year(), 13, 2, QStringLiteral("نصب")); // the same text in another list
    // Sorting by ID returns the rows in the order they were added, so the index of a row matches
    // the call above.
    Query q(year(), QStringLiteral("SELECT Kind, Typ, Num, Note FROM Defined_Value ORDER BY ID"));
    const auto rows = q.exec().fetchAll();
    ASSERT_EQ(rows.size(), 3);
    // Num counts within one Kind and Typ: the second text of list 13/1 gets 2, and the first text
    // of list 13/2 starts at 1 again.
    EXPECT_EQ(rows[1][u"Num"].toInt(), 2);
    EXPECT_EQ(rows[2][u"Num"].toInt(), 1);
    try {
        AddDefinedValue(year(), 13, 1, QStringLiteral("حمل"));
        FAIL() << "a duplicate text was stored";
    } catch (const db::DbError& e) {
        // The error has to be recognisable by the name of the unique index on either engine, so
        // that a caller can tell a duplicate from other database failures.
        EXPECT_TRUE(e.isDuplicate(QStringLiteral("IX_Defined_Value"))) << e.message().toStdString();
    }
    // The refused insert must leave no row behind.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Defined_Value")).toInt(),
              3);
}

TEST_P(SharedDialogsDb, ALabelModelIsStoredWholeAndItsNameStaysUnique)
{
    exec(year(), QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, L_ColumnNo) "
                                "VALUES ('A4', 210, 297, 3)"));
    // The second model is a roll, with the page height of -1 that must survive storing.
    exec(year(), QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, L_ColumnNo) "
                                "VALUES ('Roll', 100, -1, 2)"));
    const QList<TLabelModel> models = ReadLabelModels(year());
    ASSERT_EQ(models.size(), 2);
    // The copy keeps the Row_Id of the roll. Its new name A4 therefore belongs to a different row
    // and is reported as taken, while Roll 50 is free.
    TLabelModel m = models[1];
    m.L_Name = QStringLiteral("A4");
    EXPECT_TRUE(LabelNameTaken(year(), m));
    m.L_Name = QStringLiteral("Roll 50");
    EXPECT_FALSE(LabelNameTaken(year(), m));
    // 40.2 is stored as 41. Rounding down would describe a label smaller than the real one.
    m.L_Witdh = 40.2; // made whole upward
    m.L_KNFont = QStringLiteral("Noto Sans Arabic");
    m.L_KNSize = 12;
    UpdateLabelModel(year(), m);
    const auto back = ReadLabelModel(year(), m.Row_Id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->L_Name, u"Roll 50");
    EXPECT_EQ(back->L_Witdh, 41);
    // The marker for a roll comes back as -1, unchanged by the rounding applied to the measures.
    EXPECT_EQ(back->L_HPage, -1);
    EXPECT_EQ(back->L_KNFont, u"Noto Sans Arabic");
    EXPECT_EQ(back->L_KNSize, 12);
    // The other model keeps its name, so the update reached only the row with the given Row_Id.
    EXPECT_EQ(ReadLabelModel(year(), models[0].Row_Id)->L_Name, u"A4");
}

TEST_P(SharedDialogsDb, EachStationPrintsItsOwnLabels)
{
    // KalaCodeShow is UC, so the printed code is the third value of the goods, U1 for tea, and not
    // the barcode.
    exec(year(), QStringLiteral("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES "
                                "(1, 'UC', 'FN')"));
    const TLabelGoods tea{QStringLiteral("K1"), QStringLiteral("6260001000014"),
                          QStringLiteral("U1"), QStringLiteral("F1"), QStringLiteral("tea")};
    const TLabelGoods rice{QStringLiteral("K2"), QStringLiteral("6260001000021"),
                           QStringLiteral("U2"), QStringLiteral("F2"), QStringLiteral("rice")};
    // The second station works over a connection of its own, as a separate workstation would.
    auto other = inst().newYearConnection();
    EXPECT_EQ(PrintKalaLabels(year(), QStringLiteral("C:1"), tea, 3), u"U1");
    PrintKalaLabels(*other, QStringLiteral("C:2"), rice, 2);
    // Printing again replaces the station's earlier entry. The row must then hold 4 labels, not 3
    // + 4 = 7, and there must be no second row for C:1.
    PrintKalaLabels(year(), QStringLiteral("C:1"), tea, 4); // printing again
    Query q(year(), QStringLiteral("SELECT L_Station, L_KCode, L_Barcode, L_Num FROM "
                                   "TmpPrintLabel ORDER BY L_Station"));
    const auto rows = q.exec().fetchAll();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"L_KCode"].toString(), u"K1");
    // L_Barcode takes the code that is printed, so it holds U1 although the goods have a different
    // barcode.
    EXPECT_EQ(rows[0][u"L_Barcode"].toString(), u"U1");
    EXPECT_EQ(rows[0][u"L_Num"].toInt(), 4);
    // The rows of C:2 are still there after C:1 has printed twice, so a station clears its own
    // entries only.
    EXPECT_EQ(rows[1][u"L_Station"].toString(), u"C:2");
    EXPECT_EQ(rows[1][u"L_KCode"].toString(), u"K2");
}

TEST_P(SharedDialogsDb, TheLabelDescriptionsAreKeptPerCompany)
{
    // Adds the row for company 1 only if there is none, so the statement works whether or not the
    // test database already contains it.
    exec(year(), QStringLiteral("INSERT INTO qv_mdb.Co_Options (Co_Id) SELECT 1 WHERE NOT "
                                "EXISTS (SELECT 1 FROM qv_mdb.Co_Options WHERE Co_Id = 1)"));
    // The values are, in order, whether the top text is shown, the top text, and the same two for
    // the bottom. The bottom text is a null string and must read back as empty.
    SaveLabelDescriptions(year(), 1, {true, QStringLiteral("حراج"), false, QString()});
    const TLabelDescriptions d = ReadLabelDescriptions(year(), 1);
    EXPECT_TRUE(d.topVisible);
    EXPECT_EQ(d.topText, u"حراج");
    EXPECT_FALSE(d.bottomVisible);
    EXPECT_EQ(d.bottomText, u"");
}

TEST(BasketLines, ALineIsQuantityTimesPriceRoundedUpOnlyOnARealRemainder)
{
    EXPECT_EQ(BasketLineTotal(*Quantity::parse(QStringLiteral("2")),
                              *Currency::parse(QStringLiteral("5000"))),
              *Currency::parse(QStringLiteral("10000")));
    // 1.1 has no exact binary form, so a product worked out in floating point may lie a hair above
    // 1100. Such an excess is not a real remainder and must not be rounded up to 1101.
    EXPECT_EQ(BasketLineTotal(*Quantity::parse(QStringLiteral("1.1")),
                              *Currency::parse(QStringLiteral("1000"))),
              *Currency::parse(QStringLiteral("1100")));
}

namespace {

// Two wholesale invoices, a counter invoice and a sales return, three of them Ali's.
void issuedInvoices(db::Connection& c)
{
    // The rows are linked so that each column of the list has a source. The account 1103001 leads
    // through Guys_Acc to Ali, and link 40 ties invoice 101 to receipt 77. Invoice 102 has no
    // link, and 101 has two lines so that the adding up can be seen.
    const QStringList sql = {
        QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'Ali'), ('2', 'Sara')"),
        QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '1103001'), ('2', "
                       "'1103002')"),
        QStringLiteral("INSERT INTO LinkNumber (LinkId, NuFO, NuMoney) VALUES (40, 101, 77)"),
        QStringLiteral("INSERT INTO H_FO (NuFO, FO_Date, Debit_AccCode, IdLinkNumber) VALUES "
                       "(101, :D1, '1103001', 40), (102, :D4, '1103002', NULL)"),
        QStringLiteral("INSERT INTO D_FO (NuFO, K_Code, Sum_FO, Sum_Takhfif, Tax, Duty) VALUES "
                       "(101, 'K1', 5000, 500, 450, 50), (101, 'K2', 3000, 0, 270, 30), (102, "
                       "'K1', 1000, 0, 0, 0)"),
        QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Date, Debit_AccCode, SumPrice, SumTakhfif, "
                       "Tot_Af, Tot_Ka) VALUES (5, :D3, '1103001', 2000, 100, 50, 30)"),
        QStringLiteral("INSERT INTO D_Retail (R_Nu, K_Code, Sum_Price, Tax, Duty) VALUES (5, "
                       "'K1', 2000, 160, 20)"),
        QStringLiteral("INSERT INTO H_BFO (NuBFO, BFO_Date, Credit_AccCode) VALUES (7, :D2, "
                       "'1103001')"),
        QStringLiteral("INSERT INTO D_BFO (NuBFO, K_Code, Sum_BFO) VALUES (7, 'K1', 1500)"),
    };
    // A date is bound only where the statement's text contains its marker. The insert into H_FO,
    // for example, takes D1 and D4, and the statements without a date take none.
    for (const QString& s : sql) {
        db::Query q(c, s);
        // 1405/01/05, 1405/01/06, the afternoon of 1405/01/10, 1405/01/13
        for (const auto& [name, when] :
             {std::pair{"D1", QDateTime(QDate(2026, 3, 25), QTime(9, 0))},
              std::pair{"D2", QDateTime(QDate(2026, 3, 26), QTime(9, 0))},
              std::pair{"D3", QDateTime(QDate(2026, 3, 30), QTime(16, 30))},
              std::pair{"D4", QDateTime(QDate(2026, 4, 2), QTime(9, 0))}})
            if (s.contains(u':' + QLatin1String(name)))
                q.bind(QString::fromLatin1(name), when);
        q.exec();
    }
}

} // namespace

TEST_P(SharedDialogsDb, TheInvoiceListFiltersByKindDateAndPartyAndAddsUpEachInvoice)
{
    using namespace tavrik::database;
    issuedInvoices(year());
    struct Case
    {
        // A null date leaves that end of the period open, and an empty party means every party.
        const char* what;
        int kind;
        QDate from, to;
        QString party;
        QStringList expected; // "kind number" in the list's order
    };
    const QString W = RepFactorKindText::Wholesale, R = RepFactorKindText::Retail,
                  B = RepFactorKindText::SalesReturn;
    // The counter invoice is dated 16:30 on 30 March, so the one-day case passes only if the end
    // date covers the whole day and not just its midnight. The return of 26 March falls within
    // several of the periods but stays out of the sales because its kind differs.
    const Case cases[] = {
        {"every sale, by date", RF_Sale, {}, {}, {}, {W + " 101", R + " 5", W + " 102"}},
        {"one party's sales", RF_Sale, {}, {}, QStringLiteral("1103001"), {W + " 101", R + " 5"}},
        {"one day, its afternoon included",
         RF_Sale,
         QDate(2026, 3, 30),
         QDate(2026, 3, 30),
         {},
         {R + " 5"}},
        {"from a day on", RF_Sale, QDate(2026, 3, 26), {}, {}, {R + " 5", W + " 102"}},
        {"up to a day", RF_Sale, {}, QDate(2026, 3, 29), {}, {W + " 101"}},
        {"sales returns", RF_SalesReturn, {}, {}, QStringLiteral("1103001"), {B + " 7"}},
        {"purchases have no book here", RF_Purchase, {}, {}, {}, {}},
        {"purchase returns have no book here", RF_PurchaseReturn, {}, {}, {}, {}},
        {"a party text is a value, not SQL", RF_Sale, {}, {}, QStringLiteral("' OR 1=1 --"), {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        // Kind and number are joined into one text, so a single comparison checks which invoices
        // are listed and also their order.
        for (const RepFactorRow& r : usp_RepFactor(year(), c.kind, c.from, c.to, c.party))
            got << r.kind + u' ' + QString::number(r.NuFactor);
        EXPECT_EQ(got, c.expected) << c.what;
    }

    const QList<RepFactorRow> rows = usp_RepFactor(year(), RF_Sale, {}, {}, {});
    // Stops the test here if the count is wrong, because the checks below index up to rows[2].
    ASSERT_EQ(rows.size(), 3);
    const RepFactorRow& fo = rows[0];
    // Invoice 101 has two lines: 5000 + 3000 = 8000 for the price and 500 + 0 = 500 for the
    // discount.
    EXPECT_EQ(fo.SumPrice, Currency::fromRials(8000));
    EXPECT_EQ(fo.SumTakhfif, Currency::fromRials(500));
    // 450 + 50 from the first line and 270 + 30 from the second make 800.
    EXPECT_EQ(fo.Sum_Tax, Currency::fromRials(800)) << "tax and duty of the lines";
    // 8000 - 500 + 800 = 8300, the price less the discount plus tax and duty.
    EXPECT_EQ(fo.Mande(), Currency::fromRials(8300));
    EXPECT_EQ(fo.TarafFactor, u"Ali");
    EXPECT_EQ(fo.NuGhabz, 77);
    EXPECT_EQ(fo.ShDate, u"1405/01/05");
    const RepFactorRow& retail = rows[1];
    // For a counter invoice the additions come from Tot_Af and the deductions from Tot_Ka in its
    // header; both go into the balance checked below.
    EXPECT_EQ(retail.Ezafat, Currency::fromRials(50));
    EXPECT_EQ(retail.Kosorat, Currency::fromRials(30));
    EXPECT_EQ(retail.Mande(), Currency::fromRials(2100)) << "180 + 50 + 2000 - (30 + 100)";
    // Only the date is shown, so the afternoon hour of the invoice does not appear.
    EXPECT_EQ(retail.ShDate, u"1405/01/10");
    EXPECT_EQ(rows[2].TarafFactor, u"Sara");
    // An invoice without a link must stay in the list with receipt number 0; joining the links
    // strictly would drop it.
    EXPECT_EQ(rows[2].NuGhabz, 0) << "no receipt linked";
}
