#pragma once

// The goods list of the goods back office as its window pages it: every goods item the user
// may see with its unit, section, group and supplier, in code order, narrowed on the server by
// bound values (group or section, supply source and supplier, the code search over user code,
// barcode and technical code, or one goods item found by its sub-code). The name search is the
// grid's word search over the name. Also the locks the year and the installation put on the
// window's actions, and what the window reads of the current goods item.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrik::goods::list {

namespace ListTexts {
inline const QString Caption = QStringLiteral("مديريت کالا و اطلاعات مربوط به کالا و انبار");
inline const QString SubCodeOf = QStringLiteral("این کد بعنوان کد فرعی کالای ");
inline const QString SubCodeTail = QStringLiteral(" تعریف شده است.");
inline const QString Success = QStringLiteral("عمليات با موفقيت انجام شد.");
inline const QString CodeNotInList = QStringLiteral(
    "کد کالاي انتخاب شده صحيح نيست\rلطفا کالاي مورد نظر را با کليک کردن بر روي آن انتخاب نماييد");
inline const QString Edited = QStringLiteral("اصلاح شما انجام شد");
inline const QString Created = QStringLiteral("کالاي مورد نظر به درستي ايجاد شد!");
inline const QString OfferOpening = QStringLiteral(
    "آيا مايل هستيد در صورتي که کالا داراي موجودي اوليه باشد ، هماکنون موجودي را مقدار دهي "
    "نماييد؟");
inline const QString AgreementAdded =
    QStringLiteral("کالای مورد نظر به درستی به قرارداد تامین کننده اضافه شد");
inline const QString AgreementFailed = QStringLiteral("خطا در افزودن کالا به قرارداد تامین کننده");
inline const QString NoModelMaker = QStringLiteral("براي کالاي مورد نظر طرح بندي انتخاب نشده است.");
inline const QString NotRegistered = QStringLiteral("اين بخش از برنامه هنوز نصب نشده است: ");
inline const QString ImportDone = QStringLiteral("فراخواني کالاها بدرستي انجام شد");
inline const QString ExportName = QStringLiteral("ليست کالاها ");
} // namespace ListTexts

// The user's visible goods: nullopt for every goods item (no list, "ALL", no such user).
std::optional<QStringList> GoodsVisibility(db::Connection& c, const QString& userCode);

// What narrows the list on the server.
struct GoodsListFilter
{
    QString group;       // two characters; empty: every group
    QString section;     // five characters; empty: every section of the group
    int supply = 0;      // 0 every source, 1 external, 2 internal
    qint64 supplier = 0; // ExhCode for external supply, 0 every supplier
    QString codeText;    // contains, in user code, barcode or technical code
    QString subCodeOf;   // when set: only this goods item (found by its sub-code)
    // With the code text, where few goods hold it (NarrowRareCodeText; the LIKEs still decide):
    // on SQLite the query of the code trigram index that finds the rows that can hold it, on
    // PostgreSQL the keys (K_RowId) of the rows that hold it. Neither: no narrowing.
    QString codeMatch;
    std::optional<QList<qint64>> codeRows;
};

struct GoodsListCondition
{
    db::SqlFragment sql; // empty when nothing narrows the list
    std::vector<std::pair<QString, db::Value>> params;
};
GoodsListCondition BuildGoodsListCondition(const GoodsListFilter& f);

// Narrows `f`'s code text, when few goods hold it, to the rows that can: on SQLite through the
// code trigram index (at most 2,000 of its rows), on PostgreSQL to the keys of at most 200
// goods found through its trigram indexes. A text shorter than three letters or one that many
// goods hold is left to the LIKEs over the list's own order, which fills a page sooner.
void NarrowRareCodeText(db::Connection& c, GoodsListFilter& f);

// The list: visible goods in code order; `withSuppliers` when the suppliers' table exists.
tavrik::ui::GridSource GoodsListSource(db::Engine engine,
                                       const std::optional<QStringList>& visibility,
                                       bool withSuppliers, int businessKind);

// Column names the window reads.
namespace GoodsCols {
inline const QString Code = QStringLiteral("K_Code");
inline const QString Name = QStringLiteral("K_Name1");
inline const QString Barcode = QStringLiteral("Barcode");
inline const QString UserCode = QStringLiteral("K_CodeUser");
inline const QString Provider = QStringLiteral("K_ProviderKind");
} // namespace GoodsCols

// The goods item whose sub-code the text is: its code and name; nullopt when none.
struct SubCodeOwner
{
    QString code, name;
};
std::optional<SubCodeOwner> FindSubCodeOwner(db::Connection& c, const QString& text);

// The locks of the window, decided once when it opens.
struct GoodsListLocks
{
    bool newEnabled = true, editEnabled = true, deleteEnabled = true, importEnabled = true;
    bool operationsButton = true; // the operations menu button
    bool operationsItems = true;  // its items
    bool scales = true;           // its scales sub-menu
    bool componentGoods = true;
};
GoodsListLocks LocksFor(bool yearEditable, bool nextYearCreated, bool branchInstall);

// What the window reads of one goods item (a fresh read, not the grid's row).
struct GoodsRow
{
    QString code, name, barcode, userCode, techCode, section, maker;
    bool active = true, external = false, webView = false;
    bool pointFlag = false, modelFlag = false, expFlag = false, serialFlag = false;
    Quantity perBox, openingQty;
    Currency purchase, sale, retail, fo2, fo3, fo4, fo5;
    qint64 unit1 = 0;
    int webRate = 0;
};
std::optional<GoodsRow> ReadGoodsRow(db::Connection& c, const QString& code);

// Every visible goods code, in code order (the operations over all goods).
QStringList VisibleGoodsCodes(db::Connection& c, const std::optional<QStringList>& visibility);

// The first fiscal year of the company: the year whose database is `yearDbName` follows no
// other year, read from the master database's Years through the year's connection.
bool IsFirstFiscalYear(db::Connection& c, const QString& yearDbName);

// After a refused creation the window opens again with the group and section of the typed
// code ("GG-SSS-NNNNNNNN": the group GG and the section GGSSS).
struct CodeGroups
{
    QString group, section;
};
CodeGroups GroupsOfCode(const QString& code);

// An activity-log entry of the goods windows (only with a known user).
void LogGoodsActivity(int kind, const QString& description, const QString& reference);

} // namespace tavrik::goods::list
