// Sector goods and their conversion on both engines: the new sector code in the master's
// section, the link checks and answers, the rate of one master's link, the finest-unit
// arithmetic, the conversion's checks, a conversion stored with its stock and its voucher, the
// refusals that leave nothing (a number in use, a missing heading, values that do not balance),
// a production's voucher, and the picker's goods list read whole or on demand, its serials
// found by bound words and its rows sought beyond the page read.
#include "goods/procedures/goods_sector.h"
#include "goods/sector/Conversion.h"
#include "goods/sector/SectorGoods.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/goods/SerialCatalogue.h"
#include "tests/support/Amounts.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::sector;
using db::Query;
using db::StoredProc;

namespace {

// Three parts: group, section within the group and an eight-digit serial. The group and section
// parts joined give the section code 01001.
const QString kMaster = QStringLiteral("01-001-00000001");
const QString kSectorForm = QStringLiteral("FKalaSector");

using tavrik::test::money;
using tavrik::test::qty;

// Offers two routes to a conversion. RunConversion is the one with the window's form and lines;
// workingDocuments followed by register_ calls the stored procedures directly and so passes by the
// window's checks. The readers value, stock, articles and written query the tables themselves, so
// a result is judged by what was stored and not by what a call reported.
class Sector : public test::DbTest
{
protected:
    void exec(const QString& sql) { year().execute(sql); }
    QString value(const QString& sql, const QList<std::pair<QString, db::Value>>& b = {})
    {
        // Everything comes back as text, so a test can join several columns or counts with || and
        // compare them in one go.
        return Query::scalar(year(), sql, b).toString();
    }
    QString stock(const QString& a, const QString& k)
    {
        // Goes through Quantity so that an engine's own way of writing decimals does not reach the
        // comparison. Without an Inventory row there is nothing to parse and the answer is -999,
        // while a stocked zero gives 0; the tests rely on that difference.
        return Quantity::parse(value(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = "
                                                    ":A AND K_Code = :K"),
                                     {{QStringLiteral("A"), a}, {QStringLiteral("K"), k}}))
            .value_or(Quantity::fromWhole(-999))
            .toString();
    }

    // Units box (1), pack (2), piece (3); section 01001 of group 01 and 02001 of group 02; the
    // master (a box, stock 10 in 001, tax 9 %, weighed, maker 01) and two warehouses.
    void SetUp() override
    {
        // The base has to come first, since the inserts below need the database it prepares.
        test::DbTest::SetUp();
        exec(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'کارتن'), (2, 'بسته'), "
                            "(3, 'عدد')"));
        exec(
            QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                           "('01', 'خوراکی', NULL, 1), ('01001', 'چای', '01', 2), ('02', 'شوینده', "
                           "NULL, 1), ('02001', 'صابون', '02', 2)"));
        exec(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('01', 'سازنده')"));
        exec(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), "
                            "('002', 'شعبه')"));
        addGoods(kMaster, QStringLiteral("چای کارتنی"), 1, "10");
        // addGoods writes only the basic columns. The section, tax, weighing flag and maker added
        // here are what a new sector goods has to take over from its master, and the first test
        // reads them back.
        exec(QStringLiteral("UPDATE KalaId SET K_GI = '01001', HasTax = 1, TaxRate = 9, DutyRate "
                            "= 1, Point_Flag = 1, CtrMojodi = 1, M_Code = '01', K_PrKH = 400 "
                            "WHERE K_Code = '01-001-00000001'"));
        // The conversion's headings: goods in conversion, materials sent, products received.
        exec(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                            "Has_Child) VALUES ('1107', 'در جریان تبدیل', 3, 0), ('1108', "
                            "'ارسال به تبدیل', 3, 0), ('1109', 'دریافت از تبدیل', 3, 0)"));
        // Names the account each side of a conversion posts to. The tests of missing headings
        // change this row and leave the chart of accounts as it is.
        exec(QStringLiteral("INSERT INTO AutoCode (Acc_Tabdil_Mojodi, Acc_Tabdil_Ersal, "
                            "Acc_Tabdil_Daryaft) VALUES ('1107', '1108', '1109')"));
    }

    // The articles of the voucher of M_Num `sanad`: account debit/credit, by account and side.
    QString articles(int sanad)
    {
        // Articles point to the header's A_Num and not to its M_Num, hence the join. Sorting by
        // account and then by both amounts fixes the text whatever order the articles were written
        // in.
        Query q(year(), QStringLiteral("SELECT S.Acc_Code, S.BEDEH, S.BESTAN FROM Sanad S JOIN "
                                       "HeadS H ON H.A_Num = S.Num WHERE H.M_Num = :M ORDER BY "
                                       "S.Acc_Code, S.BEDEH, S.BESTAN"));
        q.bind(QStringLiteral("M"), sanad).exec();
        QStringList out;
        // One article reads as account, debit/credit: "1108 0/400" is a credit of 400 on 1108. A
        // voucher that does not exist gives an empty text.
        while (q.next())
            out << q.at(0).toString() + u' ' + q.at(1).toCurrency().toString() + u'/' +
                       q.at(2).toCurrency().toString();
        return out.join(QStringLiteral(", "));
    }

    // Two working documents: the materials (warehouse, goods, quantity, price) and the products.
    struct DocLine
    {
        QString A_Code, K_Code;
        // Kept as text until qty() and money() parse them, so a price such as 33.3333 never passes
        // through a double.
        const char *qty, *price;
    };
    // Makes one header for each side and then fills in the lines. The pair holds the materials
    // first and the products second, and register_ hands them on in that order.
    std::pair<qint64, qint64> workingDocuments(const QList<DocLine>& out, const QList<DocLine>& in)
    {
        const auto header = [&] {
            // The procedure gives the id of the new header as its return value, so there is no
            // output parameter to read.
            StoredProc h(year(), QStringLiteral("New_TmpHFactor;1"));
            h.execProc();
            return qint64(h.returnValue());
        };
        const auto fill = [&](qint64 id, const QList<DocLine>& lines) {
            for (const DocLine& l : lines) {
                // The procedure takes a single line, so it is called once per line; Tmp_Id ties
                // the line to its header.
                StoredProc sp(year(), QStringLiteral("N_TmpBill_Record;1"));
                sp.param(QStringLiteral("Tmp_Id")) = qlonglong(id);
                sp.param(QStringLiteral("A_Code")) = l.A_Code;
                sp.param(QStringLiteral("K_Code")) = l.K_Code;
                sp.param(QStringLiteral("K_Qty")) = qty(l.qty);
                sp.param(QStringLiteral("Price")) = money(l.price);
                sp.execProc();
            }
        };
        const qint64 h = header(), r = header();
        fill(h, out);
        fill(r, in);
        return {h, r};
    }

    // Sabte_TabdilKala over the two documents: its answer and the voucher number it gave.
    std::pair<int, int> register_(std::pair<qint64, qint64> docs, const char* kind, int number)
    {
        // The underscore in the method's name is there because register is a reserved word in C++.
        StoredProc sp(year(), QStringLiteral("Sabte_TabdilKala;1"));
        sp.param(QStringLiteral("TmpId_Manf_H")) = qlonglong(docs.first);
        sp.param(QStringLiteral("TmpId_Manf_R")) = qlonglong(docs.second);
        sp.param(QStringLiteral("Sg_Nu_ManF")) = number;
        sp.param(QStringLiteral("Manf_Kind")) = QString::fromLatin1(kind);
        sp.execProc();
        // The return value is the conversion's number when it was stored and a negative answer
        // when it was refused. Sg_NuSanad is read after the call because the procedure fills it
        // in; it is 0 when no voucher was made.
        return {sp.returnValue(), int(sp.param(QStringLiteral("Sg_NuSanad")).asInteger())};
    }

    // What a registration writes: the stored rows, the Kardex rows and the vouchers.
    QString written()
    {
        // Four counts in a fixed order, so "2:4:1:4" means two conversions, four Kardex rows, one
        // voucher and four articles. A refusal must leave "0:0:0:0". The working documents are not
        // counted.
        return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM ManFKala) || ':' || (SELECT "
                                    "COUNT(*) FROM Kardex) || ':' || (SELECT COUNT(*) FROM HeadS) "
                                    "|| ':' || (SELECT COUNT(*) FROM Sanad)"));
    }

    // A null stock001 and "0" are not the same: null leaves the goods without an Inventory row in
    // 001, any text writes one. All_Inventory is filled in both cases, with 0 for null.
    void addGoods(const QString& code, const QString& name, int unit, const char* stock001,
                  int active = 1)
    {
        Query(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active, "
                                     "All_Inventory) VALUES (:C, :N, :U, :A, :S)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("U"), unit)
            .bind(QStringLiteral("A"), active)
            .bind(QStringLiteral("S"), qty(stock001 ? stock001 : "0"))
            .exec();
        if (stock001)
            Query(year(), QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                                         "('001', :C, :S)"))
                .bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("S"), qty(stock001))
                .exec();
    }

    SectorEntry entry(int unit, const char* rate, const QString& name)
    {
        SectorEntry e;
        e.U_Code1 = unit;
        // Stays text because reading it is part of what is tested: Persian digits, an empty box
        // and a word all go through here. The prices below are fixed, as no test looks at them.
        e.rateText = QString::fromUtf8(rate);
        e.name = name;
        e.purchase = money("40");
        e.sale = money("50");
        return e;
    }

    // The pack (rate 10) and the piece (rate 100) of the master, as the sector window makes them.
    void makeSectors(QString* pack, QString* piece)
    {
        // A failing ASSERT leaves the function with a plain return, so the helper must be void and
        // the codes go out through pointers. The pack is made first and takes the lower serial.
        const MasterResult p =
            CreateSectorGoods(year(), kMaster, entry(2, "10", "چای بسته"), kSectorForm);
        ASSERT_TRUE(p.done()) << p.messages.join(u'\n').toStdString();
        const MasterResult s =
            CreateSectorGoods(year(), kMaster, entry(3, "100", "چای عددی"), kSectorForm);
        ASSERT_TRUE(s.done()) << s.messages.join(u'\n').toStdString();
        *pack = p.newCode;
        *piece = s.newCode;
    }
};

TEST_P(Sector, ANewSectorGoodsTakesTheNextCodeOfTheMastersSectionAndItsSettings)
{
    // A goods of another section with a higher serial does not move this section's numbering.
    addGoods(QStringLiteral("02-001-00000077"), QStringLiteral("صابون"), 3, nullptr);
    // The rate is typed in Persian digits and has to be stored as 12.
    const MasterResult r =
        CreateSectorGoods(year(), kMaster, entry(2, "۱۲", "چای بسته"), kSectorForm);
    ASSERT_TRUE(r.done()) << r.messages.join(u'\n').toStdString();
    EXPECT_EQ(r.newCode, QStringLiteral("01-001-00000002"));
    EXPECT_EQ(r.messages, QStringList{SectorText::Linked});
    // Reads back section, tax flag, weighing flag, maker and goods type in that order. The flags
    // are cast so that || joins text with text on both engines.
    EXPECT_EQ(value(QStringLiteral("SELECT K_GI || ':' || CAST(HasTax AS VARCHAR(2)) || ':' || "
                                   "CAST(Point_Flag AS VARCHAR(2)) || ':' || M_Code || ':' || "
                                   "K_Type FROM KalaId WHERE K_Code = '01-001-00000002'")),
              QStringLiteral("01001:1:1:01:GO"));
    // 0 and not -999: the new goods gets a row in warehouse 001 with no stock in it.
    EXPECT_EQ(stock(QStringLiteral("001"), r.newCode), QStringLiteral("0"));
    const QList<SectorLink> links = SectorLinksOf(year(), kMaster);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].SectorCode, r.newCode);
    EXPECT_EQ(links[0].SectorRate, qty("12"));

    // Codes of the master's section: the next after the sector made.
    struct Case
    {
        // The section is the first two parts of the code without the dash, so 01-001-00000001
        // gives 01001. A code without these parts gives an empty section.
        QString master, section;
    } cases[] = {{kMaster, QStringLiteral("01001")},
                 {QStringLiteral("02-001-00000077"), QStringLiteral("02001")},
                 {QStringLiteral("X"), QString()}};
    for (const Case& c : cases)
        EXPECT_EQ(SectionOfCode(c.master), c.section) << c.master.toStdString();
    // Serials 1 and 2 are taken in this section, so 3 is next; the other section goes on from its
    // own 77.
    EXPECT_EQ(NextSectorCode(year(), kMaster), QStringLiteral("01-001-00000003"));
    EXPECT_EQ(NextSectorCode(year(), QStringLiteral("02-001-00000077")),
              QStringLiteral("02-001-00000078"));
}

TEST_P(Sector, ASectionWithoutSerialsOrABadEntryCreatesNothing)
{
    // The highest serial eight digits can hold, so the section has no next code to give.
    addGoods(QStringLiteral("01-001-99999999"), QStringLiteral("آخر"), 3, nullptr);
    const QString before = value(QStringLiteral("SELECT COUNT(*) FROM KalaId"));
    struct Case
    {
        SectorEntry e;
        QString message;
    } cases[] = {
        {entry(2, "10", QStringLiteral("چای بسته")), SectorText::CodeRangeFull},
        {entry(0, "10", QStringLiteral("چای بسته")), SectorText::NoUnit},
        {entry(2, "", QStringLiteral("چای بسته")), SectorText::NoRate},
        {entry(2, "ده", QStringLiteral("چای بسته")), SectorText::NoRate},
        {entry(2, "10", QStringLiteral("  ")), SectorText::NoName},
    };
    // The section is full in all five cases, yet the last four answer with their own message: the
    // entry is checked before a code is looked for.
    for (const Case& c : cases) {
        const MasterResult r = CreateSectorGoods(year(), kMaster, c.e, kSectorForm);
        EXPECT_FALSE(r.done());
        EXPECT_EQ(r.messages, QStringList{c.message}) << c.message.toStdString();
    }
    // Both tables are counted, so neither a goods without its link nor a link without its goods
    // may be left behind.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM KalaId")), before);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM KalaSector")), QStringLiteral("0"));
    // The rate 0 passes the dialog's check.
    EXPECT_TRUE(CheckSectorEntry(entry(2, "0", QStringLiteral("چای"))).isEmpty());
}

TEST_P(Sector, LinksAreRefusedForTheMastersUnitAndAnsweredByTheProcedure)
{
    // P is counted in pieces and B in boxes, which is the master's unit, so the unit check accepts
    // P and refuses B.
    addGoods(QStringLiteral("P"), QStringLiteral("چای عددی"), 3, nullptr);
    addGoods(QStringLiteral("B"), QStringLiteral("کارتن دیگر"), 1, nullptr);
    const MasterGoods m = ReadMasterGoods(year(), kMaster);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.UnitName, QStringLiteral("کارتن"));
    EXPECT_EQ(CheckLinkUnit(year(), m.U_Code1, QStringLiteral("B")), SectorText::SameUnit);
    EXPECT_TRUE(CheckLinkUnit(year(), m.U_Code1, QStringLiteral("P")).isEmpty());

    struct Case
    {
        QString master, sector;
        int answer;
        QString message;
    } cases[] = {
        {kMaster, QStringLiteral("P"), 1, SectorText::Linked},
        {kMaster, QStringLiteral("P"), -2, AssignSectorAnswerText(-2)},
        {QStringLiteral("NONE"), QStringLiteral("P"), -3, AssignSectorAnswerText(-3)},
        {kMaster, kMaster, -1, QString()},
    };
    // The cases depend on their order: the second repeats the first and gets -2 because the link
    // now exists. A goods linked to itself answers -1 with an empty message, so there the code
    // alone tells what happened.
    for (const Case& c : cases) {
        const MasterResult r = LinkSectorGoods(year(), c.master, c.sector, qty("24"), kSectorForm);
        EXPECT_EQ(r.code, c.answer) << c.sector.toStdString();
        EXPECT_EQ(r.messages.join(u'|'), c.message);
    }
    // COALESCE turns a null into '-', because joining a null with || would make the whole text
    // null and hide the other columns.
    EXPECT_EQ(value(QStringLiteral("SELECT changekind || ':' || COALESCE(SectorACode, '-') || ':' "
                                   "|| COALESCE(MasterACode, '-') FROM KalaSector")),
              QStringLiteral("SE:-:-"));
    const MasterResult gone = UnlinkSectorGoods(year(), kMaster, QStringLiteral("P"), kSectorForm);
    EXPECT_EQ(gone.messages, QStringList{SectorText::Unlinked});
    // The second unlink finds no link and answers -1. Unlinking removes the link alone, so the
    // goods P must still be counted afterwards.
    EXPECT_EQ(UnlinkSectorGoods(year(), kMaster, QStringLiteral("P"), kSectorForm).code, -1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = 'P'")),
              QStringLiteral("1"));

    // A linked goods cannot be deleted, whichever side of the link it is (B: no stock).
    ASSERT_TRUE(
        LinkSectorGoods(year(), QStringLiteral("B"), QStringLiteral("P"), qty("24"), kSectorForm)
            .done());
    const auto del = [&](const QString& code) {
        StoredProc sp(year(), QStringLiteral("Del_Kala;1"));
        sp.param(QStringLiteral("K_Code")) = code;
        sp.execProc();
        return sp.returnValue();
    };
    // B is the master in this link and P the sector goods, so the two different answers show which
    // side of a link stopped the delete.
    EXPECT_EQ(del(QStringLiteral("B")), -15);
    EXPECT_EQ(del(QStringLiteral("P")), -16);
}

TEST_P(Sector, ARateChangeTouchesOnlyTheCurrentMastersLink)
{
    // P gets two masters, at rates 24 and 50. A change that went by the sector goods' code alone
    // would overwrite both, which is why the untouched 50 is checked as well as the new 12.
    addGoods(QStringLiteral("M2"), QStringLiteral("چای فله"), 1, nullptr);
    addGoods(QStringLiteral("P"), QStringLiteral("چای عددی"), 3, nullptr);
    ASSERT_TRUE(
        LinkSectorGoods(year(), kMaster, QStringLiteral("P"), qty("24"), kSectorForm).done());
    ASSERT_TRUE(
        LinkSectorGoods(year(), QStringLiteral("M2"), QStringLiteral("P"), qty("50"), kSectorForm)
            .done());
    const MasterResult r =
        ChangeSectorRate(year(), kMaster, QStringLiteral("P"), qty("12"), kSectorForm);
    EXPECT_EQ(r.messages, QStringList{SectorText::RateChanged});
    // value(0) gives a default link when the list is empty, so a lost link fails as a wrong rate
    // instead of reading past the end.
    EXPECT_EQ(SectorLinksOf(year(), kMaster).value(0).SectorRate, qty("12"));
    EXPECT_EQ(SectorLinksOf(year(), QStringLiteral("M2")).value(0).SectorRate, qty("50"));
    // M2 is a goods but not a sector of this master, so there is no link whose rate could change.
    EXPECT_FALSE(
        ChangeSectorRate(year(), kMaster, QStringLiteral("M2"), qty("3"), kSectorForm).done());
}

TEST(SectorArithmetic, MasterUnitsBecomeFinestUnitsByTheRates)
{
    struct Case
    {
        // The finest quantity is num / rate x quantity: num finest units make one master unit, and
        // rate sector units do. So 100 / 10 x 3 = 30. The rate 0 answers 0 instead of dividing by
        // it.
        const char *num, *rate, *quantity, *finest;
    } finest[] = {
        {"100", "1", "2", "200"},     // two master units
        {"100", "10", "3", "30"},     // three packs of ten
        {"100", "10", "0.5", "5"},    // half a pack
        {"100", "3", "1", "33.3333"}, // a third, to four decimals
        {"100", "0", "1", "0"},       // no rate
    };
    for (const Case& c : finest)
        EXPECT_EQ(FinestQuantity(qty(c.num), qty(c.rate), qty(c.quantity)), money(c.finest))
            << c.num << "/" << c.rate << "x" << c.quantity;
    struct Rate
    {
        // Here perUnit is num / rate to two decimals, with a tie going to the even digit: 1 / 8 =
        // 0.125 gives 0.12 and 5 / 8 = 0.625 gives 0.62, while 3 / 8 = 0.375 gives 0.38. Rounding
        // halves up would give 0.13 and 0.63.
        const char *num, *rate, *perUnit;
    } rates[] = {{"100", "10", "10"}, {"100", "100", "1"}, {"100", "3", "33.33"},
                 {"1", "8", "0.12"},  {"5", "8", "0.62"},  {"3", "8", "0.38"},
                 {"100", "0", "0"}};
    for (const Rate& r : rates)
        EXPECT_EQ(SectorQtyRate(qty(r.num), qty(r.rate)), qty(r.perUnit)) << r.num << "/" << r.rate;
}

TEST(SectorArithmetic, TheChecksRefuseInTheirOrder)
{
    // Two master units (200 finest) into 15 packs at 20 and 50 pieces at 2: 400 rials.
    const auto lines = [](const char* piecePrice) {
        // Made on the heap and handed over in a unique_ptr, so each case owns a set of lines at
        // its own piece price.
        auto* m = new ConversionLines;
        ConversionLine pack;
        pack.Sector_KCode = QStringLiteral("PK");
        pack.Sector_Qty = qty("15");
        pack.Sector_Price = money("20");
        // The second argument is how many finest units one of this goods holds. 15 x 10 + 50 x 1 =
        // 200 equals the form's finest count; the "count" case breaks this by asking for 210.
        m->add(pack, qty("10"));
        ConversionLine piece;
        piece.Sector_KCode = QStringLiteral("PC");
        piece.Sector_Qty = qty("50");
        piece.Sector_Price = money(piecePrice);
        m->add(piece, qty("1"));
        return std::unique_ptr<ConversionLines>(m);
    };
    ConversionForm f;
    f.number = 1001;
    f.description = QStringLiteral("تبدیل");
    f.stock = qty("10");
    f.quantity = qty("2");
    f.finest = money("200");
    struct Case
    {
        const char* why;
        std::function<void(ConversionForm&)> change;
        const char* piecePrice;
        QString message;
    } cases[] = {
        {"balanced", [](ConversionForm&) {}, "2", QString()},
        {"a rial off (401)", [](ConversionForm&) {}, "2.02", ConversionText::ValueMismatch},
        {"402 passes", [](ConversionForm&) {}, "2.04", QString()},
        {"over stock", [](ConversionForm& x) { x.stock = qty("1"); }, "2",
         ConversionText::OverStock},
        {"no number", [](ConversionForm& x) { x.number = 0; }, "2", ConversionText::NoNumber},
        {"no description", [](ConversionForm& x) { x.description = QStringLiteral(" "); }, "2",
         ConversionText::NoDescription},
        {"count", [](ConversionForm& x) { x.finest = money("210"); }, "2",
         ConversionText::CountMismatch},
    };
    for (const Case& c : cases) {
        // Each case changes a copy of the form that passes, so the message it gets comes from that
        // one change or from the piece price.
        ConversionForm g = f;
        c.change(g);
        const auto l = lines(c.piecePrice);
        // The piece price sets the total: 15 x 20 + 50 x 2.02 = 401, which two boxes cannot carry
        // at a whole price each. At 2.04 the total is 402, or 201 a box, and the check lets it
        // through.
        EXPECT_EQ(CheckConversion(g, *l).message, c.message) << c.why;
    }
    // The value of the products is divided by the quantity taken out: 400 / 2 and 300 / 1.5 both
    // give 200. For 401 / 2 = 200.5 there is no price, and the result is empty.
    EXPECT_EQ(SourceUnitPrice(money("400"), qty("2")), money("200"));
    EXPECT_EQ(SourceUnitPrice(money("300"), qty("1.5")), money("200"));
    EXPECT_FALSE(SourceUnitPrice(money("401"), qty("2")));
}

TEST_P(Sector, AConversionMovesTheStockAtEqualValueAndAFailureLeavesNothing)
{
    QString pack, piece;
    makeSectors(&pack, &piece);
    // The box divides into 10 packs or 100 pieces, and the larger rate is the number of finest
    // units.
    EXPECT_EQ(NumOfSector(year(), kMaster), qty("100"));
    const QList<ConversionGoods> units = ConversionUnits(year(), kMaster);
    // The master and its two sector goods, with the master at the head of the list.
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[0].K_Code, kMaster);
    EXPECT_EQ(ConversionDestinations(year(), kMaster, qty("10")).size(), 1);
    // No conversion is stored yet, and the numbering begins at 1001.
    EXPECT_EQ(NextConversionNumber(year()), 1001);

    // 2 boxes out of 001: 15 packs into 001 at 20, 50 pieces into 002 (not stocked there) at 2.
    ConversionLines lines;
    ConversionLine a;
    a.Sector_KCode = pack;
    a.Sector_ACode = QStringLiteral("001");
    a.Sector_Qty = qty("15");
    a.Sector_Price = money("20");
    // Tells whether the goods already has a place in the destination warehouse. The pack got its
    // row in 001 when it was made; the piece has none in 002, so the run has to create it.
    a.IsKalaInAnbar = IsKalaInAnbar(year(), QStringLiteral("001"), pack);
    // 100 / 10 = 10 finest units in a pack; for the piece below it is 100 / 100 = 1.
    lines.add(a, SectorQtyRate(qty("100"), qty("10")));
    ConversionLine b = a;
    b.Sector_KCode = piece;
    b.Sector_ACode = QStringLiteral("002");
    b.Sector_Qty = qty("50");
    b.Sector_Price = money("2");
    b.IsKalaInAnbar = IsKalaInAnbar(year(), QStringLiteral("002"), piece);
    EXPECT_FALSE(b.IsKalaInAnbar);
    lines.add(b, SectorQtyRate(qty("100"), qty("100")));
    ConversionForm f;
    f.dateText = QStringLiteral("1403/05/10");
    f.number = 1001;
    f.description = QStringLiteral("تبدیل کارتن");
    f.sourceCode = kMaster;
    f.A_Code = QStringLiteral("001");
    f.stock = qty("10");
    f.quantity = qty("2");
    // The source is the master itself, so its rate is 1 and two boxes make 100 / 1 x 2 = 200, the
    // same as 15 x 10 + 50 x 1 in the lines.
    f.finest = FinestQuantity(qty("100"), qty("1"), f.quantity);
    // The form must pass here, so that the refusal below can come only from the number already
    // stored.
    ASSERT_TRUE(CheckConversion(f, lines).ok());

    // A number in use: refused with its message, and neither the link into 002 nor a working
    // document remains.
    exec(QStringLiteral("INSERT INTO ManFKala (Nu_ManF, Manf_Kind, Manf_Date) VALUES (1001, 'TO', "
                        "CURRENT_TIMESTAMP)"));
    const ConversionOutcome refused = RunConversion(year(), f, lines);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.code, -6);
    EXPECT_EQ(refused.messages, QStringList{ConversionAnswerText(-6, 1001)});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM HeadS")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TmpDFactor")), QStringLiteral("0"));
    // -999 is what stock() answers for a missing row, so this shows that 002 has no place for the
    // piece at all, not merely no stock of it.
    EXPECT_EQ(stock(QStringLiteral("002"), piece), QStringLiteral("-999"));
    EXPECT_EQ(stock(QStringLiteral("001"), kMaster), QStringLiteral("10"));
    // The lines survive a refusal, so the same conversion can be sent again with another number,
    // as happens next.
    EXPECT_EQ(lines.rowCount(), 2);

    // 1001 now belongs to the row inserted above, so the next number is 1002.
    f.number = NextConversionNumber(year());
    EXPECT_EQ(f.number, 1002);
    const ConversionOutcome done = RunConversion(year(), f, lines);
    ASSERT_TRUE(done.done) << done.messages.join(u'\n').toStdString();
    // The voucher gets the first number: the refused run before it used none up.
    EXPECT_EQ(done.sanad, 1);
    EXPECT_EQ(done.messages,
              QStringList{QStringLiteral("عمل تبديل با موفقيت انجام شد\r\nشماره تبديل كالا : "
                                         "1002\r\nسند مورد نظر جهت ثبت حسابهاي مرتبط با تبديل  "
                                         ": 1")});
    // The 400 rials issued pass through the goods in conversion into the products' receipt.
    EXPECT_EQ(articles(done.sanad), QStringLiteral("1107 0/400, 1107 400/0, 1108 0/400, 1109 "
                                                   "400/0"));
    // Follows the keys from the conversion to its voucher, the articles and the link back to the
    // conversion's number. Four rows are the four articles; a broken key on the way would lower
    // the count.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ManFKala M JOIN HeadS H ON H.A_Num = "
                                   "M.Sanad_Num JOIN Sanad S ON S.Num = H.A_Num JOIN LinkNumber L "
                                   "ON L.LinkId = S.Act_Code AND L.NuManF = M.Nu_ManF WHERE "
                                   "M.Nu_ManF = 1002 AND H.M_Num = 1")),
              QStringLiteral("4"));
    // 10 - 2 = 8 boxes remain. The two destinations hold exactly what their lines asked for, the
    // piece in a row of 002 that did not exist before.
    EXPECT_EQ(stock(QStringLiteral("001"), kMaster), QStringLiteral("8"));
    EXPECT_EQ(stock(QStringLiteral("001"), pack), QStringLiteral("15"));
    EXPECT_EQ(stock(QStringLiteral("002"), piece), QStringLiteral("50"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), QStringLiteral("0"));
    // The value out equals the value in: 2 x 200 = 15 x 20 + 50 x 2.
    EXPECT_EQ(Currency::parse(value(QStringLiteral("SELECT SUM(Kr_Out * Kr_Price) FROM Kardex "
                                                   "WHERE Kr_Kind = 'HV'"))),
              Currency::parse(value(QStringLiteral("SELECT SUM(Kr_In * Kr_Price) FROM Kardex "
                                                   "WHERE Kr_Kind = 'RS'"))));
    // The form above sets no kind, so Tb is what RunConversion stores by itself, together with the
    // description as the note.
    EXPECT_EQ(value(QStringLiteral("SELECT Manf_Kind || ':' || Order_Note FROM ManFKala WHERE "
                                   "Nu_ManF = 1002")),
              QStringLiteral("Tb:تبدیل کارتن"));
}

TEST_P(Sector, AConversionWithoutItsHeadingsOrBalanceIsRefusedAndWritesNothing)
{
    QString pack, piece;
    makeSectors(&pack, &piece);
    const QString a = QStringLiteral("001");
    // Written past the window's check: 1 box out at 400, 10 packs in at the price given.
    struct Case
    {
        const char* why;
        // Appended as it stands to the UPDATE below, so it has to be a complete SQL assignment.
        // With nullptr the three headings stay filled.
        const char* setHeading; // an AutoCode assignment, or none
        const char* kind;
        const char *boxPrice, *packPrice;
        // For kind Tb each heading has its own answer, -7, -8 or -9. The same missing heading that
        // gives -7 there gives -22 for kind TO.
        int answer;
    } cases[] = {
        {"values apart by a rial", nullptr, "Tb", "400", "41", -10},
        {"values below zero", nullptr, "Tb", "-400", "-40", -10},
        {"no goods in conversion", "Acc_Tabdil_Mojodi = NULL", "Tb", "400", "40", -7},
        {"materials sent unknown to the chart", "Acc_Tabdil_Ersal = '9999'", "Tb", "400", "40", -8},
        {"no products received", "Acc_Tabdil_Daryaft = ' '", "Tb", "400", "40", -9},
        {"a production without a heading", "Acc_Tabdil_Mojodi = NULL", "TO", "400", "40", -22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // All three headings are put back before each case, so a heading cleared by one case
        // cannot decide the answer of the next.
        exec(QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', Acc_Tabdil_Ersal = "
                            "'1108', Acc_Tabdil_Daryaft = '1109'"));
        if (c.setHeading)
            exec(QStringLiteral("UPDATE AutoCode SET ") + QString::fromLatin1(c.setHeading));
        // One box must be worth ten packs: 400 = 10 x 40 passes and 10 x 41 = 410 does not. -400
        // and 10 x -40 are equal too, yet a value below zero is refused with the same answer.
        const auto docs =
            workingDocuments({{a, kMaster, "1", c.boxPrice}}, {{a, pack, "10", c.packPrice}});
        // The 0 is the voucher number: a refusal gives none.
        EXPECT_EQ(register_(docs, c.kind, 1001), std::make_pair(c.answer, 0));
        EXPECT_EQ(written(), QStringLiteral("0:0:0:0"));
        EXPECT_EQ(stock(a, kMaster), QStringLiteral("10"));
    }
    // With every heading the same documents pass, their voucher balanced.
    exec(QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', Acc_Tabdil_Ersal = "
                        "'1108', Acc_Tabdil_Daryaft = '1109'"));
    // Number 1001 is used again here and is still free, which shows that none of the refused runs
    // kept it.
    const auto docs = workingDocuments({{a, kMaster, "1", "400"}}, {{a, pack, "10", "40"}});
    EXPECT_EQ(register_(docs, "Tb", 1001), std::make_pair(1001, 1));
    EXPECT_EQ(articles(1), QStringLiteral("1107 0/400, 1107 400/0, 1108 0/400, 1109 400/0"));
}

TEST_P(Sector, AProductionPostsItsMaterialsCostThroughTheGoodsInConversion)
{
    QString pack, piece;
    makeSectors(&pack, &piece);
    const QString a = QStringLiteral("001");
    exec(QStringLiteral("UPDATE Inventory SET Mojodi = 30 WHERE K_Code = '01-001-00000001'"));
    // 3 boxes at 33.3333 make 7 packs: the product enters at the materials' 99.9999.
    const auto docs = workingDocuments({{a, kMaster, "3", "33.3333"}}, {{a, pack, "7", "1"}});
    // The price of 1 given for the packs plays no part: 7 x 1 need not equal 3 x 33.3333 =
    // 99.9999, and it is the latter that is posted. Kind Tb would refuse such documents.
    EXPECT_EQ(register_(docs, "TO", 1001), std::make_pair(1001, 1));
    EXPECT_EQ(articles(1), QStringLiteral("1107 0/99.9999, 1107 99.9999/0, 1108 0/99.9999, 1109 "
                                          "99.9999/0"));
    // Materials of no cost yet make no voucher.
    const auto free = workingDocuments({{a, kMaster, "1", "0"}}, {{a, pack, "2", "0"}});
    // Stored under its number 1002, but with voucher number 0.
    EXPECT_EQ(register_(free, "TO", 1002), std::make_pair(1002, 0));
    // Two productions with one issue and one receipt each make four Kardex rows. The single
    // voucher and its four articles belong to the first production.
    EXPECT_EQ(written(), QStringLiteral("2:4:1:4"));
}

TEST_P(Sector, ThePickersGoodsListFollowsWarehouseAndActiveChoice)
{
    // Z is inactive but stocked in 001. Y, added next, is active but has no Inventory row, so each
    // of the two tests one condition of the list.
    addGoods(QStringLiteral("Z"), QStringLiteral("الف غیر فعال"), 3, "4", 0);
    addGoods(QStringLiteral("Y"), QStringLiteral("ب بی انبار"), 3, nullptr);
    exec(QStringLiteral("UPDATE Options SET KalaCodeShow = 'AC'"));
    // Codes with stock, sorted (the names' order is the engine's collation).
    const auto codes = [&](const QString& a, int active) {
        QStringList out;
        for (const database::TreeListRow& r :
             database::TreeListOfKala(year(), QStringLiteral("Kala_Only"), a, active))
            out << r.K_Code + u'=' + r.Mojodi.toString();
        out.sort();
        return out.join(u' ');
    };
    // With 1 the inactive Z is left out, with 2 it is listed as well. Y is missing from both
    // because it has no row in 001.
    EXPECT_EQ(codes(QStringLiteral("001"), 1), QStringLiteral("01-001-00000001=10"));
    EXPECT_EQ(codes(QStringLiteral("001"), 2), QStringLiteral("01-001-00000001=10 Z=4"));
    // Without a warehouse a goods needs no Inventory row, so Y appears with a stock of 0.
    EXPECT_EQ(codes(QString(), 1), QStringLiteral("01-001-00000001=10 Y=0"));
    EXPECT_EQ(codes(QStringLiteral("002"), 2), QString());
    // A list kind the function does not know gives an empty list, although 001 has goods to show.
    EXPECT_TRUE(database::TreeListOfKala(year(), QStringLiteral("Other"), QStringLiteral("001"), 2)
                    .isEmpty());
}

TEST_P(Sector, ThePickersPageIsBoundedAndNarrowedByBoundWords)
{
    addGoods(QStringLiteral("P1"), QStringLiteral("شیر کم چرب"), 3, "4");
    addGoods(QStringLiteral("P2"), QStringLiteral("Milk 100% o'clock"), 3, "3");
    // Here to catch wildcards: if '%' in "100%" or '_' in "1_00" worked as a pattern, the 1000 in
    // this name would match.
    addGoods(QStringLiteral("P3"), QStringLiteral("Milk 1000 x"), 3, "2");
    exec(QStringLiteral("UPDATE Options SET KalaCodeShow = 'AC'"));
    const auto codes = [&](const char* codeWords, const char* nameWords, int limit = 500) {
        database::TreeListQuery q;
        q.List_Kind = QStringLiteral("Kala_Only");
        q.A_Code = QStringLiteral("001");
        q.codeWords = QString::fromUtf8(codeWords);
        q.nameWords = QString::fromUtf8(nameWords);
        q.limit = limit;
        QStringList out;
        for (const database::TreeListRow& r : database::TreeListGoods(year(), q))
            out << r.K_Code;
        // Sorted by code, because the page comes in name order and that depends on the engine's
        // collation.
        out.sort();
        return out.join(u' ');
    };
    struct Case
    {
        const char *code, *name, *codes;
    } cases[] = {
        {"", "چرب+شیر", "P1"},  // every word, any order
        {"", "شیر ماست", ""},   // a word no name holds
        {"", "MILK", "P2 P3"},  // Latin letters without regard to case
        {"", "100%", "P2"},     // '%' is a letter, not a wildcard
        {"", "o'clock", "P2"},  // a quote is only a letter
        {"", "1_00", ""},       // '_' neither
        {"p-", "", "P1 P2 P3"}, // the code box: "P" and nothing
        {"01-001", "چای", "01-001-00000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(c.code, c.name), QString::fromUtf8(c.codes)) << c.code << "/" << c.name;
    // Four goods have stock in 001. The codes are joined by blanks, so one blank means two rows,
    // the limit asked for.
    EXPECT_EQ(codes("", "", 2).count(u' '), 1); // the page holds at most what is asked

    // A tree kind lists the goods nodes alone; a node's batches come when it is opened.
    exec(QStringLiteral("UPDATE KalaId SET Exp_Flag = 1 WHERE K_Code = 'P1'"));
    Query(year(), QStringLiteral("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Exp_Date, "
                                 "Mojodi) VALUES ('001', 'P1', 'B-1', :D, 4)"))
        .bind(QStringLiteral("D"), QDateTime(QDate(2025, 3, 21), QTime(0, 0)))
        .exec();
    database::TreeListQuery q;
    q.List_Kind = QStringLiteral("Kala_Exp");
    q.A_Code = QStringLiteral("001");
    // P1 is the one goods with Exp_Flag set, so it is the single node of this kind.
    const QList<database::TreeListRow> nodes = database::TreeListGoods(year(), q);
    ASSERT_EQ(nodes.size(), 1);
    // The node itself is passed back to find its batches, and each batch names that node's
    // Child_Code as its parent.
    const QList<database::TreeListRow> batches =
        database::TreeListChildren(year(), q.List_Kind, q.A_Code, nodes[0]);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].Parent_Code, nodes[0].Child_Code);
    // The expiry is stored as a Gregorian date and comes out as text in the Jalali calendar.
    EXPECT_EQ(batches[0].BatchNo + u' ' + batches[0].Exp_Date, QStringLiteral("B-1 1404/01/01"));
    // A batch is a leaf, so opening it gives an empty list.
    EXPECT_TRUE(database::TreeListChildren(year(), q.List_Kind, q.A_Code, batches[0]).isEmpty());
}

TEST_P(Sector, ThePickersSerialsAreFoundByBoundWordsAndSoughtBeyondThePage)
{
    test::AddSerialCatalogue(year());
    // Gives a new query for each use, so that a seek or a start set for one check does not stay on
    // for the next.
    const auto query = [] {
        database::TreeListQuery q;
        q.List_Kind = QStringLiteral("Kala_Serial");
        q.A_Code = QStringLiteral("001");
        return q;
    };
    // The goods holding a serial with every word, each with the serials that hold them.
    const auto serials = [&](const char* words) {
        database::TreeListQuery q = query();
        q.serialWords = QString::fromUtf8(words);
        QStringList out;
        // Works in two steps, as the tree is opened: first the goods with a matching serial, then
        // the serials under each. The words go to both calls; without them in the second, a goods
        // would list serials that do not match.
        for (const database::TreeListRow& g : database::TreeListGoods(year(), q)) {
            QStringList s;
            for (const database::TreeListRow& r :
                 database::TreeListChildren(year(), q.List_Kind, q.A_Code, g, q.serialWords))
                s << r.SerialNu;
            out << g.K_Code + u'[' + s.join(u',') + u']';
        }
        return out.join(u' ');
    };
    struct Case
    {
        const char *words, *found;
    } cases[] = {
        {"q-777", "SZ[Q-777]"},                  // beyond the first page; not 002's
        {"ab", "SA[AB-200,ab-300] SZ[AB-100%]"}, // without regard to case
        {"777 Q", "SZ[Q-777]"},                  // every word, any order
        {"100%", "SZ[AB-100%]"},                 // '%' is a letter
        {"X_1'9", "SZ[X_1'9]"},                  // '_' and the quote too
        {"1_0", ""},                             // '_' is no wildcard
        {"F-1599", "F1599[F-1599]"},
        {"nothing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serials(c.words), QString::fromUtf8(c.found)) << c.words;
    // The goods are joined by blanks, so there is one more goods than there are blanks. No limit
    // is set here, so 500 is the query's own page size.
    EXPECT_EQ(serials("").count(u' ') + 1, 500); // no words: the page
    // Words 600 goods' serials hold: the page of them, read from the serials by key.
    EXPECT_TRUE(serials("f 1").startsWith(QStringLiteral("F1001[F-1001] F1002[F-1002] ")));
    // 600 goods match and the page still ends at 500, so the words do not lift the limit.
    EXPECT_EQ(serials("f 1").count(u' ') + 1, 500);

    // One row sought in the list's order: a goods whose name, or one of whose serials, begins
    // with or holds the text, from the top or after a goods.
    const auto seek = [&](database::TreeListSeek how, const char* text, const char* after) {
        database::TreeListQuery q = query();
        q.seek = how;
        q.seekText = QString::fromUtf8(text);
        q.fromName = QString::fromUtf8(after);
        // Leaves out the goods named in fromName, so a repeated search moves on: "ab" finds SA
        // first and, after "Alpha tab", SZ. An empty fromName starts at the top of the list.
        q.pastFromName = true;
        q.limit = 1;
        const auto rows = database::TreeListGoods(year(), q);
        return rows.isEmpty() ? QString() : rows.first().K_Code;
    };
    using enum database::TreeListSeek;
    struct SeekCase
    {
        database::TreeListSeek how;
        const char *text, *after, *found;
    } seeks[] = {
        {Begins, "zeta", "", "SZ"},       // by name, beyond the page
        {Begins, "q-7", "", "SZ"},        // by a serial
        {Begins, "phone", "", ""},        // a name holds it, none begins with it
        {Holds, "phone", "", "SZ"},       // 002's phone is not in 001
        {Holds, "ab", "", "SA"},          // the first in name order
        {Holds, "ab", "Alpha tab", "SZ"}, // the next after a goods
        {Holds, "1599", "", "F1599"},     // name and serial alike
        {Holds, "%", "", "SZ"},           // plain text
        {Holds, "ab", "Zeta phone", ""},  // none after the last
    };
    for (const SeekCase& c : seeks)
        EXPECT_EQ(seek(c.how, c.text, c.after), QString::fromUtf8(c.found))
            << c.text << " after " << c.after;

    // One goods by its bound code, and a page from a goods on.
    database::TreeListQuery one = query();
    // A given code selects the goods outright, so SZ is found although it lies beyond the first
    // page.
    one.K_Code = QStringLiteral("SZ");
    ASSERT_EQ(database::TreeListGoods(year(), one).size(), 1);
    database::TreeListQuery from = query();
    // Without pastFromName the start is included, so Filler 1600 itself is the first of the two
    // rows.
    from.fromName = QStringLiteral("Filler 1600");
    QStringList names;
    for (const database::TreeListRow& r : database::TreeListGoods(year(), from))
        names << r.Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Filler 1600"), QStringLiteral("Zeta phone")}));
}

TAVRIK_INSTANTIATE_DB_TEST(Sector);

} // namespace
