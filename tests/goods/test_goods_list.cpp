// The goods list on both engines: the list's bound filters (group, section, supply source and
// supplier, codes) and the sub-code fallback, the locks of the year and the installation, the
// codes the creation reopens with, Del_Kala's refusals, deletion of goods without use and the
// marked operations with their branch notices, sub-codes, the web description, the print and
// label statements, and the key names of a change.
#include "goods/entry/GoodsEntry.h"
#include "goods/list/GoodsList.h"
#include "goods/list/GoodsOperations.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/support/TestDatabase.h"

#include <QSet>

using namespace tavrik;
using namespace tavrik::goods::list;

namespace {

// A filter from its leading fields, the rest left at their defaults.
GoodsListFilter Filter(QString group = {}, QString section = {}, int supply = 0,
                       qint64 supplier = 0, QString codeText = {}, QString subCodeOf = {})
{
    // Starts from a default filter, so the fields that NarrowRareCodeText fills stay unset. For
    // supply, 0 sets no limit, 1 asks for external goods and 2 for internal ones, as the filter
    // cases show.
    GoodsListFilter f;
    f.group = std::move(group);
    f.section = std::move(section);
    f.supply = supply;
    f.supplier = supplier;
    f.codeText = std::move(codeText);
    f.subCodeOf = std::move(subCodeOf);
    return f;
}

const QString kListForm = QStringLiteral("FKala");

// Fills the year with four goods whose differences the tests count on: two internal ones in
// section 01001, and two external ones, in 01002 from supplier 7 and in 02001 from supplier 8.
// Many expected numbers follow from these rows, so a fifth goods item here would change counts in
// several tests.
class GoodsList : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The goods get a row in warehouse 001 alone. Tests that need stock in 002 insert that row
        // themselves, which would collide or count twice if the fixture made one too.
        y().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), "
                                   "('002', 'شعبه')"));
        // A section's code begins with its group's code, and GI_PCode names that group: 01001 lies
        // under 01. The middle part of a goods code follows the same scheme, 01-002-... belonging
        // to section 01002.
        y().execute(QStringLiteral(
            "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'لبنیات', "
            "NULL, 1), ('01001', 'شیر', '01', 2), ('01002', 'ماست', '01', 2), ('02', 'شوینده', "
            "NULL, 1), ('02001', 'مایع', '02', 2)"));
        y().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')"));
        // 7 and 8 are ExhCode values. An agreement row in BoKala refers to ExhRID instead, so a
        // check by supplier code has to join the two tables.
        y().execute(QStringLiteral("INSERT INTO BoExhibitors (ExhCode, ExhName) VALUES (7, "
                                   "'پخش البرز'), (8, 'پخش زاگرس')"));
        struct G
        {
            // The barcodes share 62600 and differ in the last digit, so a text can be made to hit
            // all four goods or exactly one.
            const char *code, *name, *gi, *kind, *user, *barcode;
            // 0 means no supplier and is written as NULL, which is the case for the two internal
            // goods.
            int supplier;
        } goods[] = {
            {"01-001-00000001", "شیر کم چرب", "01001", "I", "U1", "626001", 0},
            {"01-001-00000002", "شیر پرچرب", "01001", "I", "U2", "626002", 0},
            {"01-002-00000001", "ماست چکیده", "01002", "E", "U3", "626003", 7},
            {"02-001-00000001", "مایع ظرفشویی", "02001", "E", "U4", "626004", 8},
        };
        for (const G& g : goods) {
            db::Query(y(), QStringLiteral(
                               "INSERT INTO KalaId (K_Code, K_Name1, K_GI, K_ProviderKind, "
                               "K_ProviderCode, K_CodeUser, Barcode, U_Code1, Active) VALUES (:C, "
                               ":N, :G, :P, :S, :U, :B, 1, 1)"))
                .bind(QStringLiteral("C"), g.code)
                .bind(QStringLiteral("N"), g.name)
                .bind(QStringLiteral("G"), g.gi)
                .bind(QStringLiteral("P"), g.kind)
                .bind(QStringLiteral("S"), g.supplier ? db::Value(g.supplier) : db::Value())
                .bind(QStringLiteral("U"), g.user)
                .bind(QStringLiteral("B"), g.barcode)
                .exec();
            // The stock row the use cases later UPDATE. Without it those statements would change
            // nothing and the goods item would count as unused.
            db::Query(y(), QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', "
                                          ":C)"))
                .bind(QStringLiteral("C"), g.code)
                .exec();
        }
    }
    db::Connection& y() { return year(); }
    // Takes finished SQL without binds, so callers put codes into the text with arg() first.
    int count(const QString& sql) { return db::Query::scalar(y(), sql).toInt(); }
    // Reads the goods through the paged model with the condition built from the filter, and
    // returns their codes. No visibility means no limit by user, whereas an empty list lets
    // nothing through.
    QStringList listed(const GoodsListFilter& f,
                       const std::optional<QStringList>& visibility = std::nullopt)
    {
        ui::PagedTableModel m(y(), GoodsListSource(y().engine(), visibility, true, 8));
        const GoodsListCondition c = BuildGoodsListCondition(f);
        m.setCondition(c.sql, c.params);
        // The expected lists are compared in order, so the rows need a fixed one: ascending by
        // code, which is A1, A2, B1, C1.
        m.setSort(m.source().columnIndex(GoodsCols::Code), Qt::AscendingOrder);
        QStringList codes;
        for (int r = 0; r < m.rowCount(); ++r)
            codes << m.rawValue(r, m.source().columnIndex(GoodsCols::Code)).toString();
        return codes;
    }
    // Calls the procedure itself and returns its bare code, without the message DeleteKala adds.
    int delKala(const QString& code)
    {
        db::StoredProc sp(y(), QStringLiteral("Del_Kala;1"));
        sp.param(QStringLiteral("K_Code")) = code;
        sp.execProc();
        return sp.returnValue();
    }
};

// These four repeat the codes SetUp inserts and have to change along with them.
const QString A1 = QStringLiteral("01-001-00000001");
const QString A2 = QStringLiteral("01-001-00000002");
const QString B1 = QStringLiteral("01-002-00000001");
const QString C1 = QStringLiteral("02-001-00000001");

} // namespace

TEST_P(GoodsList, TheServerFiltersNarrowTheListByBoundValues)
{
    // Each row is one filter with the codes it should leave. Persian digits are read as Latin
    // ones, so ۶۲۶۰۰ becomes 62600 and finds every barcode, while "6003" is found inside 626003
    // and gives B1 alone.
    struct Case
    {
        const char* what;
        GoodsListFilter filter;
        QStringList expected;
    } cases[] = {
        {"everything", Filter(), {A1, A2, B1, C1}},
        {"a group", Filter(QStringLiteral("01")), {A1, A2, B1}},
        {"a section", Filter(QStringLiteral("01"), QStringLiteral("01002")), {B1}},
        {"internal supply", Filter({}, {}, 2), {A1, A2}},
        {"external supply, any supplier", Filter({}, {}, 1), {B1, C1}},
        {"external supply of one supplier", Filter({}, {}, 1, 8), {C1}},
        {"a code text in a user code", Filter({}, {}, 0, 0, QStringLiteral("u2")), {A2}},
        {"a code text in barcodes, Persian digits",
         Filter({}, {}, 0, 0, QStringLiteral("۶۲۶۰۰")),
         {A1, A2, B1, C1}},
        {"a quote is a value, not SQL", Filter({}, {}, 0, 0, QStringLiteral("' OR 1=1 --")), {}},
        {"a wildcard is a character", Filter({}, {}, 0, 0, QStringLiteral("%")), {}},
        {"one barcode, Persian digits", Filter({}, {}, 0, 0, QStringLiteral("۶۲۶۰۰۴")), {C1}},
        {"a barcode's end within a group",
         Filter(QStringLiteral("01"), {}, 0, 0, QStringLiteral("6003")),
         {B1}},
        {"the goods code is not a code the box reads",
         Filter({}, {}, 0, 0, QStringLiteral("01-001")),
         {}},
        {"a quote inside the index query", Filter({}, {}, 0, 0, QStringLiteral("62\"6")), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listed(c.filter), c.expected) << c.what;
        // Narrowed through the code trigram index where the text is rare: the same rows.
        GoodsListFilter narrowed = c.filter;
        // Works on a copy, since narrowing writes its result into the filter. The case's own
        // filter stays as it was, and both runs are held against the same expected codes.
        NarrowRareCodeText(y(), narrowed);
        EXPECT_EQ(listed(narrowed), c.expected) << c.what << " (narrowed)";
    }
    // "6003" occurs in one barcode, which is rare enough to narrow. The engines do it differently:
    // PostgreSQL gets the matching rows listed in codeRows, here one, and the other engine gets a
    // match text in codeMatch.
    GoodsListFilter rare = Filter({}, {}, 0, 0, QStringLiteral("6003"));
    NarrowRareCodeText(y(), rare);
    EXPECT_TRUE(y().isPostgreSQL() ? rare.codeRows && rare.codeRows->size() == 1
                                   : !rare.codeMatch.isEmpty());
    // A trigram needs three characters and "U2" has two. Both fields stay unset and the plain
    // search does the work.
    GoodsListFilter shortText = Filter({}, {}, 0, 0, QStringLiteral("U2"));
    NarrowRareCodeText(y(), shortText); // too short for trigrams
    EXPECT_TRUE(shortText.codeMatch.isEmpty() && !shortText.codeRows);
    // The user's goods list applies under every filter.
    EXPECT_EQ(listed(Filter(QStringLiteral("01")), QStringList{A2, C1}), QStringList{A2});
    // An empty list differs from none at all: a user who was given no goods sees nothing, not
    // everything.
    EXPECT_TRUE(listed(Filter(), QStringList{}).isEmpty());
}

TEST_P(GoodsList, ASubCodeFindsItsGoodsAndNarrowsTheListToIt)
{
    // X-77 goes to A2 and occurs in no goods code, user code or barcode, so a hit can come from
    // the sub-code alone.
    EXPECT_TRUE(AddSubCode(y(), A2, QStringLiteral("X-77"), kListForm).added);
    // No code of the list holds the text: the sub-code names its goods item.
    EXPECT_TRUE(listed(Filter({}, {}, 0, 0, QStringLiteral("X-77"))).isEmpty());
    // The blanks around the text are ignored in the lookup.
    const auto owner = FindSubCodeOwner(y(), QStringLiteral(" X-77 "));
    // The lines below read through owner, so the test has to stop here if nothing was found.
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->code, A2);
    EXPECT_EQ(owner->name, QStringLiteral("شیر پرچرب"));
    // The code text is still set and would match nothing by itself, as checked above. The owner's
    // code takes its place, so the list shows A2.
    EXPECT_EQ(listed(Filter({}, {}, 0, 0, QStringLiteral("X-77"), owner->code)), QStringList{A2});
    // Outside the group filter the list is empty.
    EXPECT_TRUE(listed(Filter(QStringLiteral("02"), {}, 0, 0, {}, owner->code)).isEmpty());
    // One character off finds no owner: the whole text has to agree.
    EXPECT_FALSE(FindSubCodeOwner(y(), QStringLiteral("X-78")));
}

TEST_P(GoodsList, TheThreeLocksCloseWhatTheyClose)
{
    // The first three flags go into LocksFor, the other four are what it should answer. Each row
    // turns one lock at most, so two locks at once are not covered here.
    struct Case
    {
        const char* what;
        bool editable, nextYear, branch;
        // changes stands for four answers that open and close together: new, edit, delete and
        // import. A branch and a year without changes close the same things and keep the
        // operations button though its items are shut; a created next year closes the button and
        // the scales too.
        bool changes, opsButton, opsItems, scales;
    } cases[] = {
        {"an open year", true, false, false, true, true, true, true},
        {"a year that takes no changes", false, false, false, false, true, false, true},
        {"a created next year", true, true, false, false, false, false, false},
        {"a branch", true, false, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        const GoodsListLocks l = LocksFor(c.editable, c.nextYear, c.branch);
        EXPECT_EQ(l.newEnabled, c.changes) << c.what;
        EXPECT_EQ(l.editEnabled, c.changes) << c.what;
        EXPECT_EQ(l.deleteEnabled, c.changes) << c.what;
        EXPECT_EQ(l.importEnabled, c.changes) << c.what;
        EXPECT_EQ(l.operationsButton, c.opsButton) << c.what;
        EXPECT_EQ(l.operationsItems, c.opsItems) << c.what;
        EXPECT_EQ(l.scales, c.scales) << c.what;
    }
}

TEST_P(GoodsList, ACreationRefusedForItsCodeReopensWithTheCodesGroupAndSection)
{
    // One entry is saved three times, each time with the previous obstacle removed, so that the
    // next check gets to answer.
    goods::entry::KalaEntry e;
    e.group = QStringLiteral("01");
    e.section = QStringLiteral("01001");
    // This is B1's code, in section 01002, while the entry names 01001. The mismatch is
    // deliberate: it shows below that the groups are taken from the code and not from the entry.
    e.code = e.codeMasked = QStringLiteral("01-002-00000001"); // another goods item's code
    e.name = QStringLiteral("کالای تازه");
    e.unit1 = 1;
    e.warehouses = {QStringLiteral("001")};
    goods::entry::SaveAnswer a = goods::entry::SaveNewKala(y(), e, kListForm);
    EXPECT_EQ(a.code, -3);
    EXPECT_EQ(a.message, goods::entry::EntryTexts::DupCode);
    // 01-002-00000001 splits into group 01 and section 01 + 002 = 01002.
    const CodeGroups g = GroupsOfCode(e.code);
    EXPECT_EQ(g.group, QStringLiteral("01"));
    EXPECT_EQ(g.section, QStringLiteral("01002"));
    // A barcode another goods item holds.
    e.code = e.codeMasked = QStringLiteral("01-001-00000009");
    // The code is now a free one, so the refusal moves on from -3 to the barcode, which B1 holds.
    e.barcode = QStringLiteral("626003");
    a = goods::entry::SaveNewKala(y(), e, kListForm);
    EXPECT_EQ(a.code, -4);
    EXPECT_EQ(a.message, goods::entry::EntryTexts::DupBarcode);
    // The code is another goods item's sub-code.
    AddSubCode(y(), A1, QStringLiteral("01-001-00000009"), kListForm);
    // With the barcode still set, -4 could be answered again; cleared, it leaves the sub-code just
    // given to A1 as the obstacle.
    e.barcode.clear();
    a = goods::entry::SaveNewKala(y(), e, kListForm);
    EXPECT_EQ(a.code, -7);
    EXPECT_EQ(a.message, goods::entry::EntryTexts::DupSubCode);
}

// Puts one kind of use on A1 at a time, tries to delete it, and takes the use away again. The undo
// after each case matters: a use left behind could answer in place of the next one.
TEST_P(GoodsList, DelKalaRefusesEachUseWithItsMessage)
{
    struct Case
    {
        const char* what;
        // SQL with %1 for the goods code. Several statements are parted by semicolons, so no value
        // in them may contain one.
        const char* setup;
        int code;
        const char* message;
    } cases[] = {
        {"stock", "UPDATE Inventory SET Mojodi = 3 WHERE K_Code = '%1'", -1,
         "کالاي مورد نظر داراي موجودي است"},
        {"stock in one warehouse",
         "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', '%1', -3); UPDATE "
         "Inventory SET Mojodi = 3 WHERE A_Code = '001' AND K_Code = '%1'",
         -2, "کالاي مورد نظر در بعضي انبار ها داراي موجودي است"},
        {"an opening value", "UPDATE Inventory SET BYearArzesh = 10 WHERE K_Code = '%1'", -3,
         "ارزش ريالي کالا صفر نمي باشد"},
        {"a movement",
         "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In) VALUES ('%1', '001', "
         "CURRENT_TIMESTAMP, 'KH', 0)",
         -6, "کالاي مورد نظر داراي کارکرد است"},
        {"a working invoice's line",
         "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1) VALUES (1, '001', '%1', 1)", -9,
         "اين کالا در يکي از فاکتورهاي موقت يا پيش فاکتورها استفاده شده است."},
        {"a supplier agreement", "INSERT INTO BoKala (ExhId, BoAg_Id, K_Code) VALUES (1, 1, '%1')",
         -20, "این کالا دارای قرارداد تامین کننده می باشد"},
    };
    for (const Case& c : cases) {
        // arg() replaces every %1 at once. The parts are then run one by one, trimmed of the blank
        // that follows a semicolon.
        for (const QString& st : QString::fromUtf8(c.setup).arg(A1).split(u';'))
            y().execute(st.trimmed());
        // In the second case -3 in warehouse 002 and 3 in 001 add up to 0. It is therefore refused
        // with -2, for stock in some warehouses, and not with -1.
        const DeleteAnswer a = DeleteKala(y(), A1, kListForm);
        EXPECT_EQ(a.code, c.code) << c.what;
        EXPECT_EQ(a.message, QString::fromUtf8(c.message)) << c.what;
        // A refusal has to leave the goods row in place, which the next case needs as well.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = '%1'").arg(A1)),
                  1)
            << c.what;
        // Undo the use for the next case.
        for (const char* undo :
             {"UPDATE Inventory SET Mojodi = 0, BYearArzesh = 0", "DELETE FROM Kardex",
              "DELETE FROM TmpDFactor", "DELETE FROM BoKala",
              "DELETE FROM Inventory WHERE A_Code = '002'"})
            y().execute(QString::fromLatin1(undo));
    }
    // -42 is none of the codes with a message of their own, so it gets the general text with the
    // number put in.
    EXPECT_EQ(DelKalaMessage(-42), QStringLiteral("خطای مدیریت نشده در حذف کالا \rError Code is "
                                                  "Equal : -42"));
    // -5 is the answer for a code that names no goods item.
    EXPECT_EQ(delKala(QStringLiteral("no-such")), -5);
    // Without use it goes with its warehouse rows and sub-codes.
    AddSubCode(y(), A1, QStringLiteral("S1"), kListForm);
    // Succeeds because the last undo left A1 without any use; a sub-code alone doesn't hold it
    // back.
    const DeleteAnswer a = DeleteKala(y(), A1, kListForm);
    EXPECT_TRUE(a.deleted);
    EXPECT_EQ(a.message, OpTexts::Deleted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = '%1'").arg(A1)),
              0);
    // S1 was the one sub-code in the table, so the count over the whole table has to be 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaOCode")), 0);
}

TEST_P(GoodsList, DeletingWithoutUseCountsWhatItKeptWithinTheUsersGoods)
{
    // A2 gets stock and B1 a movement, which leaves A1 as the one unused goods item the user sees.
    y().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 2 WHERE K_Code = '%1'").arg(A2));
    y().execute(QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind) VALUES "
                               "('%1', '001', CURRENT_TIMESTAMP, 'FO')")
                    .arg(B1));
    // A user who sees three goods deletes "all" of them: C1 stays, not in the list.
    const std::optional<QStringList> visible = QStringList{A1, A2, B1, QStringLiteral("ghost")};
    // The user's list also names "ghost", which has no goods row and is left out. It therefore
    // doesn't turn up in the kept count below.
    const QStringList codes = VisibleGoodsCodes(y(), visible);
    EXPECT_EQ(codes, (QStringList{A1, A2, B1}));
    const BulkDeleteAnswer r = DeleteWithoutUse(y(), codes, true, kListForm);
    // Of A1, A2 and B1, the first goes and the two with a use stay.
    EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.message, QStringLiteral("تعداد 2 کالا بدليل کارکرد حذف نشدند"));
    // Four goods less A1. C1 has no use either, but survives because it wasn't among the codes
    // asked for.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId")), 3);
    // With nothing kept the message is plain success instead of a count.
    const BulkDeleteAnswer none = DeleteWithoutUse(y(), {C1}, false, kListForm);
    EXPECT_EQ(none.message, ListTexts::Success);
}

// Many goods are checked and deleted in blocks of codes: each kind of use keeps its goods item
// wherever it falls in a block, the others go with their warehouse rows and sub-codes, and a
// code given twice or naming no goods item is counted as kept, as Del_Kala one at a time would.
TEST_P(GoodsList, DeletingWithoutUseOverManyBlocksKeepsEveryUsedGoodsItem)
{
    // The same six kinds of use as in the single deletion's cases, each as a template with %1 for
    // the code. The warehouse 002 row here has no counterpart in 001, so one statement is enough.
    const char* const uses[] = {
        "UPDATE Inventory SET Mojodi = 2 WHERE K_Code = '%1'",
        "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', '%1', -1)",
        "UPDATE Inventory SET BYearArzesh = 10 WHERE K_Code = '%1'",
        "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In) VALUES ('%1', '001', "
        "CURRENT_TIMESTAMP, 'KH', 0)",
        "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1) VALUES (1, '001', '%1', 1)",
        "INSERT INTO BoKala (ExhId, BoAg_Id, K_Code) VALUES (1, 1, '%1')",
    };
    // Every fifth of 620 goods gets a use: 124 are to stay and 496 to go.
    constexpr int kGoods = 620;
    QStringList codes;
    QSet<QString> used;
    for (int i = 0; i < kGoods; ++i) {
        // The number is padded to eight digits, so 7 gives 03-001-00000007. The 03 prefix sets
        // these goods apart from the fixture's four in the queries below.
        const QString code = QStringLiteral("03-001-%1").arg(i, 8, 10, QLatin1Char('0'));
        codes << code;
        y().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1) VALUES ('%1', "
                                   "'کالا %1', 1)")
                        .arg(code));
        y().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', '%1')")
                        .arg(code));
        // One sub-code for each goods item, S0 to S619. They are counted by the leading S at the
        // end.
        y().execute(QStringLiteral("INSERT INTO KalaOCode (K_Code, K_OCode) VALUES ('%1', 'S%2')")
                        .arg(code)
                        .arg(i));
        // Every fifth goods item has a use, the kinds taking turns across the blocks.
        if (i % 5 == 0) {
            // i / 5 numbers the used goods and the remainder picks the kind: item 0 takes the
            // first, 5 the second, 25 the sixth, and 30 starts again with the first.
            for (const QString& st :
                 QString::fromLatin1(uses[(i / 5) % std::size(uses)]).arg(code).split(u';'))
                y().execute(st);
            used.insert(code);
        }
    }
    QStringList asked = codes;
    // Item 301 has no use, as 301 is no multiple of 5. It now stands at 300 and, pushed back by
    // the insert, at 302: the first goes through and the second finds it gone.
    asked.insert(300, codes[301]);           // twice, the second in the next block
    asked << QStringLiteral("03-001-ghost"); // no goods item
    const BulkDeleteAnswer r = DeleteWithoutUse(y(), asked, false, kListForm);
    EXPECT_FALSE(r.stopped);
    // 620 - 124 = 496. The repeated code is deleted once and so counts once here.
    EXPECT_EQ(r.deleted, kGoods - int(used.size()));
    // The 124 used goods, the repeated code and the ghost make 126.
    EXPECT_EQ(r.kept, int(used.size()) + 2);
    EXPECT_EQ(r.message,
              QStringLiteral("تعداد %1 کالا بدليل کارکرد حذف نشدند").arg(used.size() + 2));
    // Compared as sets, because the query has no ORDER BY and its rows may come in any order.
    QSet<QString> left;
    db::Query q(y(), QStringLiteral("SELECT K_Code FROM KalaId WHERE K_Code LIKE '03-%'"));
    q.exec();
    while (q.next())
        left.insert(q.at(0).toString());
    EXPECT_EQ(left, used);
    // One sub-code for each goods item that stayed; a larger count would mean that deleted goods
    // left theirs behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaOCode WHERE K_OCode LIKE 'S%'")),
              int(used.size()));
    // Limited to warehouse 001, since the second kind of use adds rows in 002 that would raise the
    // count above one for each goods item.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code LIKE '03-%' AND "
                                   "A_Code = '001'")),
              int(used.size()));
}

TEST_P(GoodsList, ActivationOfAllAndOfMarkedGoodsNoticesTheBranches)
{
    // Two branches, so each goods item changed should leave two notices.
    y().execute(QStringLiteral("INSERT INTO branch.Branch (BrCode, BrName) VALUES ('1', 'شعبه ۱'), "
                               "('2', 'شعبه ۲')"));
    // No marked codes and no user's list: the change reaches all four goods.
    EXPECT_EQ(SetGoodsActive(y(), std::nullopt, std::nullopt, false), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE Active = 0")), 4);
    // 4 goods times 2 branches.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.CntEdObject WHERE EdtKind = "
                                   "'Edt' AND ObjKind = 'Kala'")),
              8);
    // Within a user's list "all" is the user's goods.
    EXPECT_EQ(SetGoodsActive(y(), std::nullopt, QStringList{A1}, true), 1);
    // Marked codes with no user's list. Together with A1 from the line before, three goods are
    // active again and A2 stays inactive.
    EXPECT_EQ(SetGoodsActive(y(), QStringList{B1, C1}, std::nullopt, true), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE Active = 1")), 3);
    // The notices add up and none replaces an earlier one, not even for goods changed twice: 4 x
    // 2, then 1 x 2, then 2 x 2, which is 14.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.CntEdObject")), 8 + 2 + 4);
    // A new section keeps the codes.
    EXPECT_EQ(ChangeGoodsSection(y(), {A1, A2}, QStringLiteral("02001")), 2);
    // A1 and A2 now lie in section 02001 while their codes still start with 01, so after such a
    // change a code's prefix no longer tells its section.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_GI = '02001' AND K_Code "
                                   "LIKE '01-%'")),
              2);
}

TEST_P(GoodsList, SubCodesAreRefusedWhereAnotherCodeHoldsTheText)
{
    // The cases run in order on A1 and the last leans on the one before it: N-1 is added first and
    // refused the second time. U3 and 626004 belong to B1 and C1, so codes of other goods block a
    // sub-code too.
    struct Case
    {
        QString text;
        int code;
        QString message;
    } cases[] = {
        {QString(), 0, OpTexts::SubEmpty},
        {A2, -1, OpTexts::SubIsCode},
        {QStringLiteral("U3"), -3, OpTexts::SubIsUser},
        {QStringLiteral("626004"), -4, OpTexts::SubIsBarcode},
        {QStringLiteral("N-1"), 1, OpTexts::SubAdded},
        {QStringLiteral("N-1"), -5, OpTexts::SubIsCode},
    };
    for (const Case& c : cases) {
        const SubCodeAnswer a = AddSubCode(y(), A1, c.text, kListForm);
        // The number is needed beside the message: -1 for a goods code and -5 for an existing
        // sub-code share the same text.
        EXPECT_EQ(a.code, c.code) << c.text.toStdString();
        EXPECT_EQ(a.message, c.message) << c.text.toStdString();
    }
    // N-1 alone, and once: the refused texts left no rows.
    EXPECT_EQ(SubCodesOf(y(), A1), QStringList{QStringLiteral("N-1")});
    RemoveSubCode(y(), A1, QStringLiteral("N-1"));
    EXPECT_TRUE(SubCodesOf(y(), A1).isEmpty());
}

TEST_P(GoodsList, AChangeRefusesASubCodeOfAnotherGoodsAndWritesTheAgreementInItsTransaction)
{
    // Used as B1's barcode below, where it is refused because it is A2's sub-code.
    AddSubCode(y(), A2, QStringLiteral("SUB-9"), kListForm);
    goods::entry::KalaEntry e;
    e.section = QStringLiteral("01002");
    e.code = B1;
    e.name = QStringLiteral("ماست چکیده");
    e.unit1 = 1;
    e.barcode = QStringLiteral("SUB-9");
    e.external = true;
    e.supplier = QStringLiteral("7");
    e.agreementId = 3;
    e.valueKind = QStringLiteral("P");
    e.share = Currency::fromRials(12);
    goods::entry::SaveAnswer a = goods::entry::SaveEditedKala(y(), e, kListForm);
    EXPECT_EQ(a.code, -13);
    EXPECT_EQ(a.message, goods::entry::EntryTexts::EditSubBarcode);
    // The entry already carries its agreement, so no row here means that the refused change didn't
    // write that part either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BoKala")), 0);
    // B1's own barcode, which must not count as a duplicate of itself.
    e.barcode = QStringLiteral("626003");
    a = goods::entry::SaveEditedKala(y(), e, kListForm);
    EXPECT_TRUE(a.done);
    // BoKala holds the supplier's ExhRID, so the join is needed to check for code 7. The share of
    // 12 is stored as the number that was given.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BoKala b JOIN BoExhibitors x ON "
                                   "x.ExhRID = b.ExhId WHERE x.ExhCode = 7 AND b.BoAg_Id = 3 AND "
                                   "b.K_ShareKind = 'P' AND b.K_Share = 12")),
              1);
    // Saved again: still one row of the agreement.
    a = goods::entry::SaveEditedKala(y(), e, kListForm);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BoKala")), 1);
    // A supplier not known refuses the change whole.
    e.supplier = QStringLiteral("99");
    // The new name serves as a marker: if any part of the refused change were kept, the count
    // below would find it.
    e.name = QStringLiteral("ماست تازه");
    a = goods::entry::SaveEditedKala(y(), e, kListForm);
    EXPECT_EQ(a.code, -123);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Name1 = 'ماست تازه'")), 0);
}

TEST_P(GoodsList, TheWebDescriptionAndScoreAreWritten)
{
    WebProperty w;
    w.description = QStringLiteral("شیر تازه");
    w.rate = 5;
    // Gives every goods item a score other than the 5 written next, so reading 5 back can't be a
    // leftover.
    y().execute(QStringLiteral("UPDATE KalaId SET K_WebRate = 3"));
    const WebAnswer a = WriteWebProperty(y(), A1, w, kListForm);
    EXPECT_TRUE(a.saved);
    EXPECT_EQ(a.message, OpTexts::WebSaved);
    const auto back = ReadWebProperty(y(), A1);
    // Stops the test if nothing was read, since the lines below look into the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rate, 5);
    EXPECT_EQ(back->description, w.description);
    // A code without a goods row is answered with the failure message.
    EXPECT_EQ(WriteWebProperty(y(), QStringLiteral("none"), w, kListForm).message,
              OpTexts::WebFailed);
}

TEST_P(GoodsList, ThePrintAndLabelStatementsBindTheirValues)
{
    // Runs a statement with its parameters bound by name and returns the goods codes. It doesn't
    // sort, so the checks see the order the statement itself gives.
    const auto rows = [this](const PrintStatement& s) {
        db::Query q(y(), s.sql);
        for (const auto& [n, v] : s.params)
            q.bind(n, v);
        q.exec();
        QStringList codes;
        while (q.next())
            codes << q[u"K_Code"].toString();
        return codes;
    };
    // A section alone; the code box plays no part.
    EXPECT_EQ(rows(BuildPrintStatement({}, {}, QStringLiteral("01001"), std::nullopt)),
              (QStringList{A1, A2}));
    // Name text and group together: two goods of group 01 are milk, and the text picks the
    // full-fat one, A2.
    EXPECT_EQ(
        rows(BuildPrintStatement(QStringLiteral("پرچرب"), QStringLiteral("01"), {}, std::nullopt)),
        QStringList{A2});
    // Put into the SQL as text, this would make the condition true for every row. Bound, it is a
    // name that no goods item has.
    EXPECT_EQ(rows(BuildPrintStatement(QStringLiteral("' OR '1'='1"), {}, {}, std::nullopt)),
              QStringList{});
    // A user's list of goods limits the print even when no other filter is set.
    EXPECT_EQ(rows(BuildPrintStatement({}, {}, {}, QStringList{C1})), QStringList{C1});
    // Checks the number of labels alone, as the codes were passed out of order and the order of
    // the rows isn't the point.
    EXPECT_EQ(rows(BuildLabelStatement({C1, A1})).size(), 2);
    // No codes must still give a statement that runs, and one that finds nothing instead of every
    // goods item.
    EXPECT_TRUE(rows(BuildLabelStatement({})).isEmpty());
}

// TEST_P bodies run through an instantiation like this one, so it has to stay in step with the
// fixture's name.
TAVRIK_INSTANTIATE_DB_TEST(GoodsList);
