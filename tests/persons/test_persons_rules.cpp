// The persons' rules without a database: the editor's checks in their order (the code bound,
// the tax kinds against the economic code, the duplicate lookups), the key names a duplicate
// is told by, the opening amount's '+', the tab order by position, the maker code, the
// personnel checks and the region finder's stepping search.
#include "persons/GuyEditorRules.h"
#include "persons/GuyRecord.h"
#include "persons/Personnel.h"
#include "persons/PhoneBook.h"
#include "persons/Regions.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::persons;

namespace {

// A person who passes the editor's checks when paired with noDuplicates(): a code, a name and a
// nature, with no opening amount and no tax kinds. The cases each change a little of it, so a
// failure can be traced to that change.
GuyFields validGuy()
{
    GuyFields f;
    f.code = QStringLiteral("120");
    f.name = QStringLiteral("رضا کریمی");
    f.kind = 0;
    return f;
}

// The rules reach the stored persons through these callbacks, so no database is needed. Here no
// code or name is taken, and nextCode answers 121, the number the taken-code case expects in its
// proposal. The flags keep their defaults until a case sets them.
GuyCheckContext noDuplicates()
{
    GuyCheckContext ctx;
    ctx.codeTaken = [](const QString&) { return false; };
    ctx.nameHolder = [](const QString&, const QString&) { return QString(); };
    ctx.nextCode = [] { return QStringLiteral("121"); };
    return ctx;
}

TEST(GuyChecks, TheFirstFailingCheckAnswersInItsOrder)
{
    struct Case
    {
        const char* what;
        std::function<void(GuyFields&, GuyCheckContext&)> change;
        QString message; // empty: the save may proceed
        CheckFocus focus;
    };
    const std::vector<Case> cases = {
        {"code bound", [](GuyFields& f, GuyCheckContext&) { f.code = QStringLiteral("99999"); },
         EditorTexts::CodeTooBig, CheckFocus::Code},
        {"code below the bound",
         [](GuyFields& f, GuyCheckContext&) { f.code = QStringLiteral("99998"); }, QString(),
         CheckFocus::None},
        {"empty code before empty name",
         [](GuyFields& f, GuyCheckContext&) {
             // Blanks count as no code. The name is emptied as well, so both checks would fail and
             // the answer shows that the code is looked at first.
             f.code = QStringLiteral("  ");
             f.name.clear();
         },
         EditorTexts::NoCode, CheckFocus::Code},
        {"taken code proposes the next",
         [](GuyFields&, GuyCheckContext& c) { c.codeTaken = [](const QString&) { return true; }; },
         EditorTexts::CodeTaken + u'\r' + EditorTexts::ProposedCode + u"121", CheckFocus::Code},
        {"opening amount without a side",
         [](GuyFields& f, GuyCheckContext&) { f.opening = Currency::fromRials(5); },
         EditorTexts::NoSide, CheckFocus::Side},
        {"no nature", [](GuyFields& f, GuyCheckContext&) { f.kind = -1; }, EditorTexts::NoNature,
         CheckFocus::Nature},
        {"club ticked without a code", [](GuyFields&, GuyCheckContext& c) { c.clubTicked = true; },
         EditorTexts::NoClubCode, CheckFocus::ClubCode},
        {"tax reporting without a kind",
         [](GuyFields&, GuyCheckContext& c) { c.taxSystemActive = true; }, EditorTexts::NoTaxKind,
         CheckFocus::TaxKind},
        {"real person without an economic code",
         [](GuyFields& f, GuyCheckContext&) {
             // With tax kind 1 and trade kind 5 the economic code is required, and validGuy()
             // leaves it unset. The next case, with tax kind 4, passes with the same gap because
             // its trade kind is 8.
             f.taxKind = 1;
             f.tradeKind = 5;
         },
         EditorTexts::NoTaxCode, CheckFocus::TaxCode},
        // A final consumer's trade kind ends the checks: the next year's check never runs.
        {"kinds 1-4 with trade kind 8 skip the next-year check",
         [](GuyFields& f, GuyCheckContext& c) {
             // nextYearCreated would bring the NextYear message if that check were reached, so the
             // empty message proves that the checks ended at trade kind 8.
             f.taxKind = 4;
             f.tradeKind = 8;
             c.nextYearCreated = true;
         },
         QString(), CheckFocus::None},
        {"final consumer never needs an economic code",
         [](GuyFields& f, GuyCheckContext&) {
             f.taxKind = 5;
             f.tradeKind = 6;
         },
         QString(), CheckFocus::None},
        {"economic code given reaches the next-year check",
         [](GuyFields& f, GuyCheckContext& c) {
             // With the economic code given, the checks go on past NoTaxCode. The next-year answer
             // stops the save but points to no box, so ok is false while the focus is None.
             f.taxKind = 2;
             f.taxCode = QStringLiteral("411111111111");
             c.nextYearCreated = true;
         },
         EditorTexts::NextYear, CheckFocus::None},
    };
    for (const Case& k : cases) {
        GuyFields f = validGuy();
        GuyCheckContext ctx = noDuplicates();
        k.change(f, ctx);
        const GuyCheck r = CheckGuyFields(f, ctx);
        EXPECT_EQ(r.ok, k.message.isEmpty()) << k.what;
        EXPECT_EQ(r.message, k.message) << k.what;
        EXPECT_EQ(r.focus, k.focus) << k.what;
    }
}

TEST(GuyChecks, AChangeKeepsItsOwnNameAndEmptiesAnotherPersonsName)
{
    GuyFields f = validGuy();
    GuyCheckContext ctx = noDuplicates();
    ctx.creating = false;
    // The holder of the name apart from the edited person: none for its own name.
    ctx.nameHolder = [](const QString& name, const QString& except) {
        // The edited person has code 120, so asking with 120 left out finds nobody and the
        // unchanged name passes. Asked with another code left out, the same name would be held by
        // 120.
        if (name == u"رضا کریمی" && except != u"120")
            return QStringLiteral("120");
        if (name == u"مریم")
            return QStringLiteral("7");
        return QString();
    };
    EXPECT_TRUE(CheckGuyFields(f, ctx).ok);
    f.name = QStringLiteral("مریم");
    const GuyCheck r = CheckGuyFields(f, ctx);
    EXPECT_EQ(r.message, EditorTexts::NameOfOther);
    EXPECT_TRUE(r.clearName);
    // On the create page the duplicate name is check 4, before the nature.
    ctx.creating = true;
    // Without a nature two checks fail at once, and getting NameTaken shows that the name is
    // looked at earlier. The flag also picks the text: NameTaken on a creation, NameOfOther on a
    // change.
    f.kind = -1;
    EXPECT_EQ(CheckGuyFields(f, ctx).message, EditorTexts::NameTaken);
}

TEST(GuyDuplicates, EachKeyNameGivesItsOwnMessageTheLongerNameFirst)
{
    // IX_Guys is the beginning of IX_Guys_Acc, so looking for the short name first would report a
    // used account as a duplicate person name. The lower-case row matters because PostgreSQL folds
    // unquoted identifiers to lower case. A key without a message of its own, or an empty key
    // name, falls back to DB_Insert_Err.
    const struct
    {
        const char* key;
        const char* message;
    } cases[] = {{"PK_Guys", "کد شخص نمي توان تکراري باشد"},
                 {"PK_Guy", "کد شخص نمي توان تکراري باشد"},
                 {"IX_Guys_Acc", "از کدهاي حسابداري اين شخص يکبار استفاده شده است"},
                 {"ix_guys_acc", "از کدهاي حسابداري اين شخص يکبار استفاده شده است"},
                 {"IX_Guys", "نام شخص نمي توان تکراري باشد"},
                 {"UQ_Guy_RFIDCode", "DB_Insert_Err"},
                 {"", "DB_Insert_Err"}};
    for (const auto& c : cases)
        EXPECT_EQ(NewGuyErrorMessage(db::DbError(db::DbError::Kind::UniqueViolation, "dup", "23505",
                                                 QString::fromLatin1(c.key))),
                  QString::fromUtf8(c.message))
            << c.key;
    // An error that is not a key violation is the generic text whatever it says.
    EXPECT_EQ(NewGuyErrorMessage(db::DbError(db::DbError::Kind::Other, "PK_Guys busy")),
              QStringLiteral("DB_Insert_Err"));
}

TEST(GuyEditorKeys, PlusMultipliesTheOpeningAmountAndTitlesCycle)
{
    EXPECT_EQ(OpeningTimesThousand(Currency::fromRials(25)), Currency::fromRials(25000));
    EXPECT_EQ(OpeningTimesThousand(Currency()), Currency());
    // 900000000000000 x 1000 would be 9e17, beyond what the function accepts, so it gives back the
    // amount it was handed and not a wrapped or cut one. The caller sees this only as an unchanged
    // value.
    const Currency huge = Currency::fromRials(900000000000000LL);
    EXPECT_EQ(OpeningTimesThousand(huge), huge) << "an overflow leaves the amount";

    // Form 0 stands before the first title. Each step feeds the last form back in, so four steps
    // give three different titles and then the first again.
    int form = 0;
    QStringList titles;
    for (int i = 0; i < 4; ++i) {
        form = NextTitleForm(form);
        titles << PrintTitle(form, QStringLiteral("رضا"));
    }
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("جناب آقاي رضا"), QStringLiteral("سرکارخانم رضا"),
                           QStringLiteral("مديريت محترم رضا"), QStringLiteral("جناب آقاي رضا")}));
}

TEST(GuyEditorKeys, TabOrderRunsTopToBottomAndRightToLeft)
{
    // Two rows: on one top edge the rightmost box comes first.
    const std::vector<QRect> rects = {QRect(10, 40, 50, 20), QRect(200, 10, 50, 20),
                                      QRect(100, 10, 50, 20), QRect(300, 40, 50, 20)};
    // The answer holds indexes into rects. Top edge 10 comes first with boxes 1 (left 200) and 2
    // (left 100), then top edge 40 with 3 (left 300) and 0 (left 10).
    EXPECT_EQ(TabOrderByPosition(rects), (std::vector<int>{1, 2, 3, 0}));
}

TEST(GuyEditorKeys, RandomPasswordsAreLettersAndDigitsAndDiffer)
{
    const QString a = RandomPassword(9), b = RandomPassword(9);
    EXPECT_EQ(a.size(), 9);
    EXPECT_NE(a, b);
    for (QChar ch : a)
        EXPECT_TRUE(ch.isLetterOrNumber() && ch.unicode() < 128) << a.toStdString();
    EXPECT_EQ(WithoutTrailingRtlMark(QStringLiteral("علی") + QChar(0x200F)), QStringLiteral("علی"));
    EXPECT_EQ(WithoutTrailingRtlMark(QStringLiteral("علی")), QStringLiteral("علی"));
}

TEST(MakerCode, ProposedFromThePersonCodeAndOnlyEightDigitsAccepted)
{
    // The person's code is padded to five digits behind 626: 12 gives 626 and 00012, while 54321
    // fills all five places.
    EXPECT_EQ(ProposedMakerCode(QStringLiteral("12")), QStringLiteral("62600012"));
    EXPECT_EQ(ProposedMakerCode(QStringLiteral("54321")), QStringLiteral("62654321"));
    for (const char* bad : {"6260001", "626000123", "6260001A", ""})
        EXPECT_FALSE(IsMakerCode(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsMakerCode(QStringLiteral("62600012")));
}

TEST(PersonnelChecks, DatesPhonesAndTheEndOfWork)
{
    const QString today = QStringLiteral("1403/05/10");
    const auto valid = [&today] {
        PersonnelFields f;
        f.name = QStringLiteral("حسن");
        f.birthDate = QStringLiteral("1370/01/01");
        f.mobile = QStringLiteral("0912");
        f.workStatus = 1;
        f.startDate = QStringLiteral("1402/01/01");
        f.endDate = QStringLiteral("1401/01/01"); // before the start: accepted while active
        f.active = true;
        Q_UNUSED(today);
        return f;
    };
    struct Case
    {
        const char* what;
        std::function<void(PersonnelFields&)> change;
        QString message;
    };
    // A birth on 1403/05/10 passes and one on 1403/05/11 doesn't, so today itself is allowed.
    // Month 13 is answered as a bad date. The end date is required even of an active member, but
    // its order against the start counts once the member is inactive.
    const std::vector<Case> cases = {
        {"active with an end before the start", [](PersonnelFields&) {}, QString()},
        {"birth today", [&](PersonnelFields& f) { f.birthDate = today; }, QString()},
        {"birth tomorrow", [](PersonnelFields& f) { f.birthDate = QStringLiteral("1403/05/11"); },
         PersonnelTexts::BirthLater},
        {"birth not a date", [](PersonnelFields& f) { f.birthDate = QStringLiteral("1403/13/01"); },
         PersonnelTexts::BadDate},
        {"only a telephone",
         [](PersonnelFields& f) {
             // One phone of the two is enough: with the mobile gone the telephone satisfies the
             // check, and the next case shows that losing both fails.
             f.mobile.clear();
             f.tel = QStringLiteral("021");
         },
         QString()},
        {"no phone at all", [](PersonnelFields& f) { f.mobile.clear(); }, PersonnelTexts::NoPhone},
        {"no work status", [](PersonnelFields& f) { f.workStatus.reset(); },
         PersonnelTexts::NoStatus},
        {"start after today",
         [](PersonnelFields& f) { f.startDate = QStringLiteral("1403/06/01"); },
         PersonnelTexts::StartLater},
        {"an active member still needs an end", [](PersonnelFields& f) { f.endDate.clear(); },
         PersonnelTexts::NoEnd},
        {"inactive with an end before the start", [](PersonnelFields& f) { f.active = false; },
         PersonnelTexts::EndBeforeStart},
    };
    for (const Case& k : cases) {
        PersonnelFields f = valid();
        k.change(f);
        const PersonnelCheck r = CheckPersonnelFields(f, today, false, {});
        EXPECT_EQ(r.message, k.message) << k.what;
        EXPECT_EQ(r.ok, k.message.isEmpty()) << k.what;
    }
}

TEST(RegionFinder, SteppingThroughEveryNameHoldingTheTextThenFromTheTop)
{
    const QList<Region> regions = {{1, QStringLiteral("شمال تهران"), 0, {}},
                                   {2, QStringLiteral("جنوب"), 0, {}},
                                   {3, QStringLiteral("تهران پارس"), 1, {}},
                                   {14, QStringLiteral("کرج"), 0, {}}};
    RegionSearch s(&regions);
    int row = -1;
    EXPECT_EQ(s.step(QStringLiteral("تهران"), row), RegionSearch::Step::Found);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(s.step(QStringLiteral("تهران"), row), RegionSearch::Step::Found);
    EXPECT_EQ(row, 2);
    // Rows 0 and 2 hold the text, so the third call reaches the end. NoMore also rewinds the
    // search, which is why the same call then finds row 0 again.
    EXPECT_EQ(s.step(QStringLiteral("تهران"), row), RegionSearch::Step::NoMore);
    EXPECT_EQ(s.step(QStringLiteral("تهران"), row), RegionSearch::Step::Found);
    EXPECT_EQ(row, 0);
    // The last find left the search at row 0, so a new text is first looked for below it and ends
    // in NoMore. The next call starts from the top, covers the whole list and can therefore say
    // NotFound.
    EXPECT_EQ(s.step(QStringLiteral("اصفهان"), row), RegionSearch::Step::NoMore);
    EXPECT_EQ(s.step(QStringLiteral("اصفهان"), row), RegionSearch::Step::NotFound);
    EXPECT_EQ(s.locateCode(QStringLiteral("1")), 0);
    EXPECT_EQ(s.locateCode(QStringLiteral("14")), 3);
    EXPECT_EQ(s.locateName(QStringLiteral("ج")), 1);

    const QList<Region> none;
    // An empty list has its own answer, so the caller can tell it from a text that no name holds.
    RegionSearch empty(&none);
    EXPECT_EQ(empty.step(QStringLiteral("x"), row), RegionSearch::Step::NothingToSearch);
}

} // namespace
