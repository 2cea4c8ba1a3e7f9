#pragma once

// The person editor's rules without its window: the checks before a save in their order, the
// opening amount's '+' key, the print title's forms of address, the tab order by position,
// the codes a new person and the next one are proposed, the fill from personnel or a
// shareholder, and the random club passwords.

#include "common/Money.h"
#include "persons/GuyRecord.h"
#include "platform/db/Connection.h"

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

namespace tavrik::persons {

// Where a refused check sends the focus, and what it does to the box.
enum class CheckFocus
{
    None,
    Code,
    Name,
    Side,     // the side list, its first item selected
    Nature,   // the nature list, its first item selected
    ClubCode, // the club page and its membership code
    TaxKind,  // the tax page, its kind list opened
    TaxCode   // the tax page and the economic code
};

struct GuyCheck
{
    bool ok = true;
    QString message;
    CheckFocus focus = CheckFocus::None;
    bool selectText = false; // the box's text is selected
    bool clearName = false;  // the name box is emptied
};

// What the checks read beside the fields.
struct GuyCheckContext
{
    bool creating = true; // page "CREATE"; false on "MOD" (caption "اصلاح اشخاص")
    bool clubTicked = false;
    bool taxSystemActive = false;
    bool nextYearCreated = false;
    // Among the persons the user may see: a row with this code; the code of a row with this
    // exact name (empty for none); the next free code.
    std::function<bool(const QString& code)> codeTaken;
    std::function<QString(const QString& name, const QString& exceptCode)> nameHolder;
    std::function<QString()> nextCode;
};

// The checks in order; the first that fails answers.
GuyCheck CheckGuyFields(const GuyFields& f, const GuyCheckContext& ctx);

// The lookups of the checks over the persons the user may see (visibility "ALL" or a list).
GuyCheckContext VisibleGuysContext(db::Connection& c, const QString& visibility);

// The next free person code from Last_Guy_Code; empty when none is left.
QString NextGuyCode(db::Connection& c);

// '+' in the opening amount: the amount times 1,000 (unchanged when that would overflow).
Currency OpeningTimesThousand(Currency amount);

// The Up arrow in the print title: the next form of address (1, 2, 3, then 1) and the title.
int NextTitleForm(int current);
QString PrintTitle(int form, const QString& name);

// The order of a container's children by position: top edge ascending, and on one top edge
// the left edge descending (right to left). Answers the indexes of `rects` in tab order.
std::vector<int> TabOrderByPosition(const std::vector<QRect>& rects);

// A text of `length` letters and digits from the system's cryptographic random source.
QString RandomPassword(int length = 9);

// A name filled from another record loses a trailing right-to-left mark.
QString WithoutTrailingRtlMark(const QString& name);

// The data a new person takes from a personnel member or shareholder.
struct SourceData
{
    bool found = false;
    QString name, mobile, tel, address, nationalCode;
    std::optional<Currency> credit; // personnel only
};
// kind "PERSONNEL" or "SAHAM" (or "GUYS" for the personnel editor's fill from a person).
SourceData ReadSourceData(db::Connection& c, const QString& kind, const QString& code);

// The person's row as the editor loads it for a change, with what the load decides: the
// opening box enabled (the balance is linked to the opening voucher), the nature locked (its
// accounts carry articles), the active state locked (an open balance while active); the
// region's and recommender's names. False when there is no such person.
struct LoadedGuy
{
    GuyFields fields;
    QString regionName, recommenderName;
    Currency loyaltyScore;
    bool openingEnabled = false;
    bool natureLocked = false;
    bool activeLocked = false;
    bool reviewFailed = false; // usp_Guy_ReView raised a database error (groups not loaded)
};
bool LoadGuyForEdit(db::Connection& c, const QString& code, LoadedGuy& out);

// The advertising groups (GG_IsPriceGroup 0) and customer groups (1): id and name in id order.
struct GroupRow
{
    int id = 0;
    QString name;
};
QList<GroupRow> ReadGroups(db::Connection& c, bool priceGroups);

namespace EditorTexts {
inline const QString NoCode = QStringLiteral("کد شرکت را مشخص نماييد");
inline const QString NoName = QStringLiteral("نام شرکت را مشخص نماييد");
inline const QString CodeTaken = QStringLiteral("کد شرکت نمي توان تکراري باشد");
inline const QString ProposedCode = QStringLiteral("کد پيشنهادي براي اين شخص : ");
inline const QString NameTaken = QStringLiteral("نام شرکت نمي توان تکراري باشد");
inline const QString NoSide = QStringLiteral("لطفاً نوع مانده حساب شرکت جديد را مشخص نماييد");
inline const QString NoNature = QStringLiteral("لطفاً نوع ماهيت شخص جديد را انتخاب نماييد");
inline const QString CodeTooBig = QStringLiteral("کد شخص نميتوان از حداکثر ذکر شده بيشتر گردد");
inline const QString NameOfOther = QStringLiteral("نام شخص تکراري مي باشد");
inline const QString NoClubCode = QStringLiteral("کد عضويت را وارد نمائيد");
inline const QString NoTaxKind = QStringLiteral("لطفا نوع شخص را مشخص نمایید.");
inline const QString NoTaxCode = QStringLiteral("لطفا کد اقتصادی را وارد نمایید.");
inline const QString NextYear = QStringLiteral(
    "سال مالي آتي ايجاد شده است\r\nجهت جلوگيري از بروز هرگونه ايراد در هنگام انتقال اطلاعات به "
    "سال مالي آتي\r\nايجاد حساب در اين سال غير ممکن مي باشد");
inline const QString LeaveUnsaved =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
// The club page's recommender picker on an empty list.
inline const QString NoPersonToPick =
    QStringLiteral("هنوز هيچ شخص يا شرکتي براي مشاهده صورتحسابش ساخته نشده است");
// The placeholder of a club password box whose stored password is kept (never shown).
inline const QString PassKept = QStringLiteral("(بدون تغيير)");
} // namespace EditorTexts

} // namespace tavrik::persons
