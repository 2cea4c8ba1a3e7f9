#pragma once

// The goods' prices: the seven-price dialog's arithmetic and checks, the checks and the runs of
// a price change of marked goods and of a group price change (UpdateKPriceByGroup), the price
// list's statements and the additional retail price pairs (KalaPrices).

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace tavrik::goods {

// The seven prices in the order of KalaId's columns.
enum PriceSlot
{
    SlotKH, // K_PrKH purchase
    SlotFo, // K_PrFo wholesale
    SlotRe, // K_PrRe retail
    SlotF2, // P_Fo2 consumer (second sale price)
    SlotF3, // P_Fo3
    SlotF4, // P_Fo4
    SlotF5, // P_Fo5
    SlotCount
};
using SevenPrices = std::array<Currency, SlotCount>;
// -1: the price the procedures keep as it is.
inline const Currency kKeepPrice = Currency::fromWhole(-1);

// Whether the second to fifth sale prices are offered.
inline bool OtherPricesOffered(int businessKind, int editionLevel)
{
    return businessKind > 1 || (businessKind == 1 && editionLevel > 1);
}

// purchase + purchase x percent / 100 to the nearest multiple of 10^nuRound rials, an exact
// half to the even multiple; nothing when the purchase price or the percent is not above 0.
std::optional<Currency> PercentOverPurchase(Currency purchase, qint64 percent, int nuRound);

// The answer of a check list: rule 0 is a pass; otherwise the failing rule, its message, the
// slot to focus (-1 none) and whether that slot was set to 0.
struct PriceCheck
{
    int rule = 0;
    QString message;
    int slot = -1;
    bool cleared = false;
    bool ok() const { return rule == 0; }
};
// The question a check asks (Yes = true).
using AskFn = std::function<bool(const QString&)>;

// The seven-price dialog's ten rules in their order; a rule that clears a price sets it to 0
// in `p`. The wholesale-above-retail rule asks `ask` and fails on No with no message.
PriceCheck ValidatePrices(SevenPrices& p, const AskFn& ask);

// The replacement of chosen prices of marked goods: the eighteen checks; only ticked prices
// are looked at and compared.
PriceCheck CheckReplacement(SevenPrices& p, const std::array<bool, SlotCount>& ticked,
                            const AskFn& ask);
// The seven values the replacement writes: a ticked price as typed, -1 for the others.
SevenPrices ReplacementValues(const SevenPrices& p, const std::array<bool, SlotCount>& ticked);

// The price lines of a percent or amount change: purchase, wholesale, retail, third, fourth,
// fifth (the consumer price is not offered).
enum ChangeLine
{
    LineKH,
    LineFo,
    LineRe,
    LineF3,
    LineF4,
    LineF5,
    ChangeLineCount
};
using ChangeLines = std::array<bool, ChangeLineCount>;
// The procedure's PriceKind: each ticked tag with one blank before it, joined by ", ", with
// one more blank first when purchase is not ticked (" KH,  Fo" or "  Fo,  F3").
QString BuildPriceKind(const ChangeLines& ticked);

// The parameters of one UpdateKPriceByGroup call.
struct GroupPriceRequest
{
    QString filterKid = QStringLiteral("AL"); // AL, KG, KI, KN, KC
    std::optional<QString> filterValue;       // none: NULL
    QString priceKind;
    bool subtract = false;  // OPKind "+" or "-"
    int roundNum = 0;       // 0..4: multiples of 10^n rials
    bool roundDown = false; // RoundKind "UP" or "DN"
    qint64 percent = 0;     // RValue_Percent when a percent is chosen
    Currency amount;        // RValue_Price when an amount is chosen
    QString userCode;
};

// The input checks of a percent or amount change, in their order; an empty message passes.
// `focus`: "percent", "amount" or "lines".
struct ChangeInputCheck
{
    QString message;
    QString focus;
};
ChangeInputCheck CheckChangeInput(bool percentChosen, const QString& percentText, Currency amount,
                                  const ChangeLines& ticked);

// One call's outcome: the procedure's answer, or the database error (logged under the source
// "UpdateKPriceByGroup").
struct GroupPriceResult
{
    int returnValue = 0;
    bool failed = false; // a database error
    QString error;
    bool refused() const { return !failed && returnValue < 0; }
    bool done() const { return !failed && returnValue >= 0; }
};
GroupPriceResult RunUpdateKPriceByGroup(db::Connection& c, const GroupPriceRequest& r);
// The message of a refusal (-123, -10, -1, -2, any other negative).
QString GroupPriceRefusalText(int returnValue);

// The goods whose stored name contains the text (the group change's count question).
int CountGoodsByName(db::Connection& c, const QString& name);

// A run over many goods: how many were changed, refused and failed, and the first error.
struct PriceRunSummary
{
    int changed = 0;
    int refused = 0;
    int failed = 0;
    QString firstError;
    bool allDone() const { return refused == 0 && failed == 0; }
};
// "تغيير قيمت با موفقيت انجام شد." when everything was changed, else the counts and the error.
QString PriceRunMessage(const PriceRunSummary& s);

// The percent or amount change of the marked goods by their keys, in one transaction: one call
// for the whole list (filter kind "KL"); when a price cannot take the change, each goods by its
// key ("KC") so that the others are still changed. `onRefusal` is told each refusal's message
// (a marked goods no longer there is one).
PriceRunSummary ChangeMarkedGoods(db::Connection& c, const QStringList& goodsCodes,
                                  GroupPriceRequest r,
                                  const std::function<void(const QString&)>& onRefusal);

// The replacement of each goods' prices through UpdateKalaPrices (-1 keeps a price).
PriceRunSummary ReplaceMarkedGoods(db::Connection& c, const QStringList& goodsCodes,
                                   const SevenPrices& values);

// ---- Goods lists of the price windows ----

// The group, section and maker filter (and for the price list the property values and the
// stock); every value is bound.
struct GoodsFilter
{
    QString group;
    QString section;
    QString maker;
    std::array<QString, 4> props; // value ids of properties 1 to 4
    bool nonZeroStock = false;
    // Typed text: the name holds every word / the shown code contains the text.
    QString nameWords;
    QString codeText;
    std::optional<QStringList> visibleGoods; // none: every goods item
};

// The active goods with their shown code, name, unit and prices (the marked-goods change and the
// additional prices windows); key: the goods row.
tavrik::ui::GridSource ActiveGoodsSource(db::Engine engine, const GoodsFilter& f);
// The codes of that list in the list's order.
QStringList ActiveGoodsCodes(db::Connection& c, const GoodsFilter& f);

enum class PriceMode
{
    List, // the prices stored with the goods
    Last  // the last sale and purchase prices of the stock movements
};
struct PriceListRequest
{
    PriceMode mode = PriceMode::List;
    bool pictures = false; // only goods with a web-property row, with their picture
    GoodsFilter filter;
};
tavrik::ui::GridSource PriceListSource(db::Engine engine, const PriceListRequest& r);

// The print statement of the list: the screen's filters without the property values, the name
// as typed (one text, not words) and the code text, all bound.
struct PriceListStatement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};
PriceListStatement PriceListPrintStatement(db::Engine engine, const PriceListRequest& r);

// ---- Additional retail prices (KalaPrices) ----

struct PricePair
{
    qint64 rowId = 0;
    Currency single;   // K_PriceFO
    Currency consumer; // K_PriceMasraf
};
QList<PricePair> ReadPricePairs(db::Connection& c, const QString& goodsCode);
// The add's checks: an empty message passes.
QString CheckPricePair(Currency single, Currency consumer);
// Adds a pair (after the checks); false when the goods does not exist.
bool AddPricePair(db::Connection& c, const QString& goodsCode, Currency single, Currency consumer);
bool SetPairConsumerPrice(db::Connection& c, qint64 rowId, Currency consumer);
bool DeletePricePair(db::Connection& c, qint64 rowId);

namespace PriceTexts {
inline const QString EditCaption = QStringLiteral("اصلاح قيمت کالا");
inline const QString EditDone = QStringLiteral("اصلاح شما انجام شد");
inline const QString ChangeCaption = QStringLiteral("تغییر قیمت کالاهای انتخابی");
inline const QString GroupCaption = QStringLiteral("تغيير قيمت کالاها بصورت گروهي");
inline const QString ListCaption = QStringLiteral("ليست قيمت كالاهاي تمامي انبارها");
inline const QString PairsCaption = QStringLiteral("تعیین قیمت های کالا");
inline const QString ChangeDone = QStringLiteral("تغيير قيمت با موفقيت انجام شد.");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
inline const QString ProcError = QStringLiteral("خطا در اجرا پروسه");
inline const QString NoData = QStringLiteral("هیج دادهای برای تغییر وجود ندارد");
inline const QString BadParams =
    QStringLiteral("پارامترهای رورودی تابع بصورت کامل مقدار دهی نشده اند");
inline const QString AskAll = QStringLiteral(
    "توجه نمایید که قیمت های وارد شده از سمت شما بر روی تمامی کالاهای انتخابی اعمال می شود.آیا "
    "مطمئن به انجام این کار می باشید؟");
inline const QString AskMarked = QStringLiteral(
    "با انجام این عمل همه کالا های انتخاب شده تغییر قیمت خواهند داشت\r\n و امکان "
    "محاسبه قیمت قبلی توسط سیستم وجود ندارد\r\nآیا مطمئن به انجام این کار می باشید؟");
inline const QString AskGroup =
    QStringLiteral("با انجام این عمل همه کالا های مربوط به این گروه تغییر قیمت خواهند داشت\r\n و "
                   "امکان محاسبه قیمت قبلی توسط سیستم وجود ندارد\r\nآیا مطمئن به انجام این کار می "
                   "باشید؟");
inline const QString NoGroup = QStringLiteral("لطفا گروه کالاها را مشخص نمائيد.");
inline const QString NoName = QStringLiteral("قسمتي از نام کالا را تعيين نماييد.");
inline const QString NoPercent = QStringLiteral("مقدار درصد را وارد نمائيد.");
inline const QString NoAmount = QStringLiteral("مقدار مبلغ را وارد نمائيد.");
inline const QString NoLines =
    QStringLiteral("نوع مبالغی را که خواهان تغییر آن هستید انتخاب نمایید");
inline const QString BadAmount = QStringLiteral("مبلغ را صحيح وارد نمائيد.");
inline const QString GroupActivity = QStringLiteral("تغییر قیمت گروهی کالا");
inline const QString NoConsumer = QStringLiteral("قیمت مصرف کننده را وارد نمایید");
inline const QString ConsumerBelowSingle =
    QStringLiteral("قیمت مصرف کننده نمی تواند کمتر از قیمت فروش تکی باشد");
inline const QString AskDelete = QStringLiteral("آیا مطمئن به حذف هستید ؟");
inline const QString NothingToSave = QStringLiteral("داده اي براي ثبت وجود ندارد.");
inline const QString ReportName = QStringLiteral("Rep_Pricelist");
inline const QString AllMakers = QStringLiteral("تمامي سازندگان");
inline const QString AllSections = QStringLiteral("تمامي بخش ها");
inline const QString AllGroups = QStringLiteral("تمامي گروه ها");
} // namespace PriceTexts

} // namespace tavrik::goods
