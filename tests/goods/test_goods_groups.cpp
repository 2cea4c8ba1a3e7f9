// Goods groups and sections on both engines: the group-code rules of the new-group dialog,
// the codes the server gives, its limits and refusals with the window's messages, the rights
// the service checks whatever window calls it, and pictures kept byte for byte.
#include "goods/master/GoodsGroups.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::goods::master;
namespace GT = GroupTexts;

namespace {

// Grants the four goods-group rights and sets nothing else. The fixture hands this set to its
// writes, and the rights test takes one item out of a new copy for each case, so a refusal there
// comes from that single missing item.
app::TAccess allGroupRights()
{
    app::TAccess a;
    a.F_GroupItem = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
    return a;
}

// Goes as the last argument into every create, rename and delete call below, so the outcomes of
// the tests never differ because of the calling window.
const QString kGroupForm = QStringLiteral("FGroupItem");

// Each test starts by planting its own rows and counts on GI_Kala being empty before that: several
// expect the first code to be 01, or exactly one row at the end.
class GoodsGroups : public test::DbTest
{
protected:
    // Inserts a level 1 row by plain SQL, past the service and its checks. That lets a test plant
    // codes such as 97 or 99 and the ReadOnly mark, which CreateGroup has no argument for.
    void addGroup(const QString& code, const QString& name, bool readOnly = false)
    {
        db::Query(year(), QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl, ReadOnly) "
                                         "VALUES (:C, :N, 1, :R)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("R"), readOnly ? 1 : 0)
            .exec();
    }
    // Matches the whole code, so '01' doesn't count its section '01001'; the result tells whether
    // that one row is still there.
    int rows(const QString& code)
    {
        return db::Query::scalar(year(),
                                 QStringLiteral("SELECT COUNT(*) FROM GI_Kala WHERE "
                                                "GI_Code = :C"),
                                 {{QStringLiteral("C"), code}})
            .toInt();
    }
    // Counts groups and sections together, so a row written by a call that should have been
    // refused shows up whatever its code or level.
    int allRows()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM GI_Kala")).toInt();
    }
    app::TAccess rights = allGroupRights();
};

} // namespace

// CheckGroupCodeProposal answers with an empty message when it accepts the text and gives the
// number through the pointer. Text made up only of digits but outside the range gets the range
// message, so "00" and "100" land there; a sign, a point, letters or empty text get the digits
// message.
TEST(GroupCodeProposal, TheInputTakesTwoDigitCodesFromTenTo99)
{
    struct Case
    {
        const char* typed;
        QString message;
        int code;
    } cases[] = {
        {"10", {}, 10},
        {"99", {}, 99},
        {"95", {}, 95}, // passes the input; the confirm refuses it
        {"۴۵", {}, 45}, // Persian digits
        {"٤٦", {}, 46}, // Arabic-Indic digits
        {"9", GT::ProposalRange, 0},
        {"100", GT::ProposalRange, 0},
        {"00", GT::ProposalRange, 0},
        {"ab", GT::ProposalDigits, 0},
        {"1.5", GT::ProposalDigits, 0},
        {"-12", GT::ProposalDigits, 0},
        {"", GT::ProposalDigits, 0},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a number accepted earlier can't pass for the result of a later
        // refusal.
        int code = 0;
        EXPECT_EQ(CheckGroupCodeProposal(QString::fromUtf8(c.typed), &code), c.message) << c.typed;
        EXPECT_EQ(code, c.code) << c.typed;
    }
    // The messages as the dialog shows them.
    EXPECT_EQ(GT::ProposalRange, QStringLiteral("کد گروه حتماً بايد بين 10 تا 99 باشد"));
    EXPECT_EQ(GT::ProposalDigits, QStringLiteral("کد گروه حتماً بايد از رقم تشکيل شده باشد"));
    // The comparison is exact, down to the two spaces in the middle and the space before the full
    // stop; tidying the text in the source breaks this line.
    EXPECT_EQ(GT::CodeBelow95, QStringLiteral("کد پیشنهادی  باید از 95 کوچکتر باشد ."));
}

// With no proposal the check looks at the code that would come next, the greatest plus one, and
// refuses once that reaches 95. Greatest 93 gives 94, which passes; greatest 94 gives 95, which
// doesn't.
TEST_P(GoodsGroups, TheGreatestGroupCodeDecidesTheUpperBound)
{
    // No group yet: the first is 01.
    EXPECT_EQ(CheckNewGroupCode(year(), std::nullopt), QString());
    addGroup(QStringLiteral("01"), QStringLiteral("الف"));
    addGroup(QStringLiteral("93"), QStringLiteral("ب"));
    EXPECT_EQ(CheckNewGroupCode(year(), std::nullopt), QString()); // 94 is free
    addGroup(QStringLiteral("94"), QStringLiteral("پ"));
    EXPECT_EQ(CheckNewGroupCode(year(), std::nullopt), GT::CodeBelow95);
    // Both numbers pass the dialog's input check, which allows up to 99, so this second check is
    // the one that stops them.
    for (int proposal : {95, 99})
        EXPECT_EQ(CheckNewGroupCode(year(), proposal), GT::CodeBelow95) << proposal;
    // A proposal is judged by its own value: 50 passes although 94 is in the table and the
    // automatic code is already refused.
    EXPECT_EQ(CheckNewGroupCode(year(), 50), QString());

    // Groups 95 and above from elsewhere: the greatest code still decides, not the gaps.
    db::Query(year(), QStringLiteral("DELETE FROM GI_Kala WHERE GI_Code IN ('93', '94')")).exec();
    // Only 01 and 97 are left, so 02 to 94 are free, yet the next code would be 98 and the answer
    // is still a refusal.
    addGroup(QStringLiteral("97"), QStringLiteral("مرکز"));
    EXPECT_EQ(CheckNewGroupCode(year(), std::nullopt), GT::CodeBelow95);
}

// Without a proposal the new code is the greatest one plus one, so a proposed 40 moves the
// numbering on: the next group gets 41, not 02.
TEST_P(GoodsGroups, NewGroupsTakeTheNextCodeOrTheProposedOne)
{
    auto r = CreateGroup(year(), rights, QStringLiteral("  لبنیات  "), {}, {}, kGroupForm);
    ASSERT_TRUE(r.done()) << r.messages.join(u'|').toStdString();
    EXPECT_EQ(r.newCode, QStringLiteral("01"));
    EXPECT_EQ(r.messages, QStringList{GT::GroupCreated});
    EXPECT_EQ(ReadGroupRow(year(), QStringLiteral("01"))->name, QStringLiteral("لبنیات"));

    r = CreateGroup(year(), rights, QStringLiteral("نوشیدنی"), QStringLiteral("40"), {},
                    kGroupForm);
    EXPECT_EQ(r.newCode, QStringLiteral("40"));
    r = CreateGroup(year(), rights, QStringLiteral("شوینده"), {}, {}, kGroupForm);
    EXPECT_EQ(r.newCode, QStringLiteral("41"));

    // A code in use and a name in use each get their message; nothing is written.
    const int before = allRows();
    // The name is new, so the code 40 is the only clash. Clashes come back as DbError, unlike the
    // limits and rules, which come back as Refused.
    r = CreateGroup(year(), rights, QStringLiteral("دیگر"), QStringLiteral("40"), {}, kGroupForm);
    EXPECT_EQ(r.kind, MasterResult::Kind::DbError);
    EXPECT_EQ(r.messages, QStringList{GT::DupCode});
    // No code is proposed here, so the name is the only thing that can clash.
    r = CreateGroup(year(), rights, QStringLiteral("شوینده"), {}, {}, kGroupForm);
    EXPECT_EQ(r.messages, QStringList{GT::DupGroupName});
    EXPECT_EQ(allRows(), before);
}

// After 99 the next number would need three digits, and group codes have two. CreateGroup refuses
// this itself with code -1, without the dialog's check having run first.
TEST_P(GoodsGroups, TheServerGivesNoGroupCodeAfter99)
{
    addGroup(QStringLiteral("99"), QStringLiteral("آخر"));
    const auto r = CreateGroup(year(), rights, QStringLiteral("تازه"), {}, {}, kGroupForm);
    EXPECT_EQ(r.kind, MasterResult::Kind::Refused);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.messages, QStringList{GT::GroupsFull});
    EXPECT_EQ(allRows(), 1);
}

// A section code is the group's two digits followed by a three-digit number, so group 07 gives
// 07001, then 07002. The three digits leave room for 1000 sections, 000 to 999.
TEST_P(GoodsGroups, SectionsAreNumberedWithinTheirGroupUpTo1000)
{
    addGroup(QStringLiteral("07"), QStringLiteral("پوشاک"));
    auto r =
        CreateSection(year(), rights, QStringLiteral("07"), QStringLiteral("کفش"), {}, kGroupForm);
    EXPECT_EQ(r.newCode, QStringLiteral("07001"));
    EXPECT_EQ(r.messages, QStringList{GT::SectionCreated});
    r = CreateSection(year(), rights, QStringLiteral("07"), QStringLiteral("کیف"), {}, kGroupForm);
    EXPECT_EQ(r.newCode, QStringLiteral("07002"));
    const auto row = ReadGroupRow(year(), QStringLiteral("07002"));
    EXPECT_EQ(row->parent, QStringLiteral("07"));
    EXPECT_EQ(row->level, 2);

    // Group 08 doesn't exist, while 07001 exists but is itself a section. Both get the same
    // answer, since a section can only stand under a level 1 group.
    struct Refusal
    {
        QString group, name;
        int code;
        QString message;
    } refusals[] = {
        {QStringLiteral("08"), QStringLiteral("هیچ"), -1, GT::WrongGroup},
        {QStringLiteral("07001"), QStringLiteral("زیر بخش"), -1, GT::WrongGroup},
    };
    for (const Refusal& f : refusals) {
        r = CreateSection(year(), rights, f.group, f.name, {}, kGroupForm);
        EXPECT_EQ(r.code, f.code) << f.group.toStdString();
        EXPECT_EQ(r.messages, QStringList{f.message});
    }
    r = CreateSection(year(), rights, QStringLiteral("07"), QStringLiteral("کفش"), {}, kGroupForm);
    EXPECT_EQ(r.messages, QStringList{GT::DupSectionName});

    // A group with 1000 sections takes no more.
    {
        // One transaction covers the whole filling, so the 998 inserts are committed together
        // rather than one by one.
        db::Transaction t(year());
        // Fills 07003 to 07999, 997 rows; the padding to three digits turns 3 into 07003. With the
        // two sections created above that makes 999.
        for (int n = 3; n < 1000; ++n)
            db::Query(year(), QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, "
                                             "GI_Lvl) VALUES (:C, :N, '07', 2)"))
                .bind(QStringLiteral("C"), QStringLiteral("07%1").arg(n, 3, 10, QLatin1Char('0')))
                .bind(QStringLiteral("N"), QStringLiteral("بخش %1").arg(n))
                .exec();
        // The number 000 is never handed out in this test, so it is planted by hand as the
        // thousandth section.
        db::Query(year(), QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) "
                                         "VALUES ('07000', 'صفر', '07', 2)"))
            .exec();
        t.commit();
    }
    r = CreateSection(year(), rights, QStringLiteral("07"), QStringLiteral("یکی بیشتر"), {},
                      kGroupForm);
    // A full group has its own code, -2, apart from the -1 of a wrong group.
    EXPECT_EQ(r.code, -2);
    EXPECT_EQ(r.messages, QStringList{GT::SectionsFull});
}

// DeleteGroup serves groups and sections alike, by code. Sections below a group, goods in a
// section and the read-only mark each block it with a message of their own.
TEST_P(GoodsGroups, DeletionKeepsGroupsWithSectionsGoodsOrTheCentresMark)
{
    addGroup(QStringLiteral("01"), QStringLiteral("لبنیات"));
    addGroup(QStringLiteral("02"), QStringLiteral("مرکزی"), true);
    addGroup(QStringLiteral("03"), QStringLiteral("خالی"));
    CreateSection(year(), rights, QStringLiteral("01"), QStringLiteral("شیر"), {}, kGroupForm);
    CreateSection(year(), rights, QStringLiteral("01"), QStringLiteral("ماست"), {}, kGroupForm);
    // The goods item points to section 01001 through K_GI, which blocks that section and leaves
    // its sibling 01002 free to be deleted.
    db::Query(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI) VALUES "
                                     "('01-001-00000001', 'شیر کم چرب', '01001')"))
        .exec();

    // Stands in for the user's Yes to the confirming question.
    const auto yes = [] { return true; };
    struct Case
    {
        const char* code;
        MasterResult::Kind kind;
        QString message;
        bool kept;
    } cases[] = {
        {"01", MasterResult::Kind::Refused, GT::HasSections, true},
        {"01001", MasterResult::Kind::Refused, GT::HasActivity, true},
        {"02", MasterResult::Kind::Refused, GT::ReadOnlyRow, true},
        {"01002", MasterResult::Kind::Done, GT::Deleted, false},
        {"03", MasterResult::Kind::Done, GT::Deleted, false},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        const auto r = DeleteGroup(year(), rights, code, yes, kGroupForm);
        EXPECT_EQ(r.kind, c.kind) << c.code;
        EXPECT_EQ(r.messages, QStringList{c.message}) << c.code;
        EXPECT_EQ(rows(code), c.kept ? 1 : 0) << c.code;
    }
    // Anything but Yes to the question deletes nothing and says nothing.
    addGroup(QStringLiteral("04"), QStringLiteral("دیگر"));
    // Group 04 has no sections, goods or mark, so the answer to the question is all that keeps it.
    const auto r = DeleteGroup(
        year(), rights, QStringLiteral("04"), [] { return false; }, kGroupForm);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("04")), 1);
}

TEST_P(GoodsGroups, RenamingTrimsAndRefusesTheCentresRowsAndNamesInUse)
{
    addGroup(QStringLiteral("01"), QStringLiteral("لبنیات"));
    addGroup(QStringLiteral("02"), QStringLiteral("شوینده"));
    addGroup(QStringLiteral("03"), QStringLiteral("مرکزی"), true);
    // The spaces around the new name must be gone from the stored row.
    auto r =
        RenameGroup(year(), rights, QStringLiteral("01"), QStringLiteral(" لبنی "), {}, kGroupForm);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(ReadGroupRow(year(), QStringLiteral("01"))->name, QStringLiteral("لبنی"));

    r = RenameGroup(year(), rights, QStringLiteral("01"), QStringLiteral("شوینده"), {}, kGroupForm);
    EXPECT_EQ(r.kind, MasterResult::Kind::DbError);
    ASSERT_EQ(r.messages.size(), 1);
    // Only the beginning is compared, because the message may carry more text after the fixed
    // part.
    EXPECT_TRUE(r.messages[0].startsWith(GT::DupRename)) << r.messages[0].toStdString();
    // The name is still the one from the first rename, so the failed one changed nothing.
    EXPECT_EQ(ReadGroupRow(year(), QStringLiteral("01"))->name, QStringLiteral("لبنی"));

    // The rights are complete and the name is unused, so the refusal comes from the row's ReadOnly
    // mark alone.
    r = RenameGroup(year(), rights, QStringLiteral("03"), QStringLiteral("نو"), {}, kGroupForm);
    EXPECT_EQ(r.messages, QStringList{GT::ReadOnlyRow});
    EXPECT_EQ(ReadGroupRow(year(), QStringLiteral("03"))->name, QStringLiteral("مرکزی"));
}

// Whatever window calls them, the writes check the groups window's rights themselves.
TEST_P(GoodsGroups, EveryWriteChecksItsRight)
{
    // A real, writable group without sections: the calls below would have a valid target, so the
    // missing right is what stops them.
    addGroup(QStringLiteral("01"), QStringLiteral("لبنیات"));
    // Pairs a right with a write that needs it. Creating a group and creating a section both
    // depend on TI_Create.
    struct Case
    {
        app::TypeItem missing;
        std::function<MasterResult(const app::TAccess&)> call;
    } cases[] = {
        {app::TI_Create,
         [this](const app::TAccess& a) {
             return CreateGroup(year(), a, QStringLiteral("تازه"), {}, {}, kGroupForm);
         }},
        {app::TI_Create,
         [this](const app::TAccess& a) {
             return CreateSection(year(), a, QStringLiteral("01"), QStringLiteral("تازه"), {},
                                  kGroupForm);
         }},
        {app::TI_Edit,
         [this](const app::TAccess& a) {
             return RenameGroup(year(), a, QStringLiteral("01"), QStringLiteral("تازه"), {},
                                kGroupForm);
         }},
        {app::TI_Delete,
         [this](const app::TAccess& a) {
             return DeleteGroup(
                 year(), a, QStringLiteral("01"), [] { return true; }, kGroupForm);
         }},
    };
    for (const Case& c : cases) {
        // A new full set for each case, so that a right removed for one case is back for the next.
        app::TAccess a = allGroupRights();
        a.F_GroupItem.remove(c.missing);
        const auto r = c.call(a);
        EXPECT_EQ(r.kind, MasterResult::Kind::NoRight);
        EXPECT_EQ(r.messages, QStringList{NoRightText});
    }
    // One row with its old name shows that none of the four calls wrote before checking.
    EXPECT_EQ(allRows(), 1);
    EXPECT_EQ(ReadGroupRow(year(), QStringLiteral("01"))->name, QStringLiteral("لبنیات"));
}

TEST_P(GoodsGroups, PicturesKeepTheirBytesAndType)
{
    // A GIF (which Qt cannot write) with a byte that a re-encoding would not keep.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                   "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                   43);
    // These 16 bytes lie after the end of the image data, where decoding and saving the picture
    // again would drop them.
    gif.append("trailing comment", 16);
    const GoodsPicture pic{gif, PictureTypeOf(gif)};
    ASSERT_EQ(pic.type, QStringLiteral("gif"));
    auto r = CreateGroup(year(), rights, QStringLiteral("عکس دار"), {}, pic, kGroupForm);
    ASSERT_TRUE(r.done());
    GoodsPicture back;
    // Starts on a failure value, so Ok below can only have been set by the read.
    PictureFile state = PictureFile::Unreadable;
    ASSERT_TRUE(ReadGroupRow(year(), r.newCode, &back, &state));
    EXPECT_EQ(state, PictureFile::Ok);
    EXPECT_EQ(back.bytes, gif);
    EXPECT_EQ(back.type, QStringLiteral("gif"));

    // A type the table cannot say is refused before anything is written; a stored one that is
    // none of the four cannot be loaded.
    r = CreateGroup(year(), rights, QStringLiteral("تیف"), {}, {QByteArray("II*\0", 4), "tif"},
                    kGroupForm);
    EXPECT_EQ(r.messages, QStringList{PictureTexts::CannotSave});
    // Goes round the service to store a type that it has just refused to write.
    db::Query(year(), QStringLiteral("UPDATE GI_Kala SET GI_PicType = 'tif'")).exec();
    // The code is written out because r now holds the refused call; 01 is the first group made in
    // this test.
    ReadGroupRow(year(), QStringLiteral("01"), &back, &state);
    EXPECT_EQ(state, PictureFile::Unsupported);
}

// ReadPictureFile takes the type from the leading bytes, not from the file name, and fills in the
// picture only when the state is Ok.
TEST(GroupPictureFiles, TheChosenFileIsTakenAsItIsUpTo50K)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope on return, so its bytes are on disk before the
    // returned path is read.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The lengths of these two beginnings count towards the sizes below: 8 plus
    // kMaxPictureFileBytes - 8 is exactly the limit and is accepted, while 4 plus
    // kMaxPictureFileBytes - 3 is one byte over and is refused.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8);
    const QByteArray jpg = QByteArray("\xFF\xD8\xFF\xE0", 4);
    struct Case
    {
        const char* file;
        QByteArray bytes;
        PictureFile state;
        const char* type;
    } cases[] = {
        {"exact.png", png + QByteArray(kMaxPictureFileBytes - 8, 'x'), PictureFile::Ok, "png"},
        {"over.jpg", jpg + QByteArray(kMaxPictureFileBytes - 3, 'x'), PictureFile::TooLarge, ""},
        {"small.jpg", jpg + "rest", PictureFile::Ok, "jpg"},
        {"named.png", QByteArray("GIF87a....", 10), PictureFile::Ok, "gif"}, // the bytes decide
        {"text.gif", QByteArray("not a picture"), PictureFile::Unsupported, ""},
    };
    for (const Case& c : cases) {
        GoodsPicture p;
        EXPECT_EQ(ReadPictureFile(write(c.file, c.bytes), p), c.state) << c.file;
        EXPECT_EQ(p.type, QString::fromLatin1(c.type)) << c.file;
        // A refused file must leave the bytes empty, so a caller can't go on to store part of it.
        EXPECT_EQ(p.bytes, c.state == PictureFile::Ok ? c.bytes : QByteArray()) << c.file;
    }
    GoodsPicture p;
    // Nothing was written under this name; a missing file is reported as a state of its own, apart
    // from one with the wrong content.
    EXPECT_EQ(ReadPictureFile(dir.filePath(QStringLiteral("missing.png")), p),
              PictureFile::Unreadable);
    EXPECT_EQ(PictureTexts::TooLarge, QStringLiteral("حجم فایل انتخابی باید کمتر از 50 K باشد"));
}

// Gives the TEST_P bodies their database engines; without it they would have no parameter to run
// with. The two plain TESTs use no database and don't depend on it.
TAVRIK_INSTANTIATE_DB_TEST(GoodsGroups);
