/*
 * Checks goods prices, changes them for groups or marked goods, and builds the SQL of the price
 * grids, the printed price list and the price pairs. Input is checked first by functions that
 * return the first objection. Bulk changes then go through the stored procedure, in one call or
 * goods by goods, and are counted in a summary that becomes the user's message. The grids, the
 * list of goods codes and the print share one filter builder, which returns the condition and adds
 * its values to a parameter list, so text and parameters must travel together.
 */
#include "goods/prices/Prices.h"

#include "app/SaleRules.h"
#include "common/Rounding.h"
#include "platform/db/BoundList.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <algorithm>

namespace tavrik::goods {

using db::Query;
using db::SqlFragment;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

// Works in whole numbers, so no binary fraction enters a price. For a purchase of 1,250 rials, 10
// percent and nuRound 2, the scaled value 12,500,000 times 110 is divided by 10^8, giving 13.75,
// rounded to 14 hundreds, so 1,400 rials.
std::optional<Currency> PercentOverPurchase(Currency purchase, qint64 percent, int nuRound)
{
    // Without a positive purchase price or percent there is no price to suggest, and the caller
    // gets no value rather than zero.
    if (purchase <= Currency() || percent <= 0)
        return std::nullopt;
    // purchase x (100 + percent) / 100 in units of 10^-4 rial, then to 10^nuRound rials.
    __int128 step = 100;
    // The 4 removes the scale of Currency and the rest is the rounding place. A nuRound below 0
    // counts as 0 and one above 6 as 6, which keeps the divisor within 10^12.
    for (int i = 0; i < 4 + std::clamp(nuRound, 0, 6); ++i)
        step *= 10;
    // The product is formed in 128 bits because a large scaled price times the percent can pass
    // the 64-bit range before the division brings it down again.
    const __int128 num = __int128(purchase.scaled()) * (100 + percent);
    // A tie goes to the even unit: 1,000 rials plus 25 percent at nuRound 2 is 12.5 hundreds and
    // becomes 1,200, not 1,300.
    const __int128 units = divideRounded(num, step, Rounding::HalfToEven);
    // step / 100 is one rounding unit in scaled form, so the counted units turn back into a
    // Currency without a second rounding.
    return Currency::fromScaled(units * (step / 100));
}

namespace {

// In the checks below zero stands for a price that was not entered, so comparisons between two
// prices skip it.
const Currency kZero;

// Builds the result of a failed check and, with clear set, also empties the offending slot in the
// caller's own array. The form can then show the slot's new value from the same array.
PriceCheck fail(SevenPrices& p, int rule, const QString& msg, int slot, bool clear)
{
    if (clear)
        p[size_t(slot)] = kZero;
    return {rule, msg, slot, clear};
}

namespace M {
const QString NegKH = QStringLiteral("قيمت خريد کالا نمي توان منفي باشد");
const QString NegFo = QStringLiteral("قيمت فروش کالا نمي توان منفي باشد");
const QString FoBelowKH = QStringLiteral("قيمت فروش کالا نمي توان از قیمت خرید کالا کمتر باشد");
const QString NegRe = QStringLiteral("قيمت خرده فروشي کالا نمي توان منفي باشد");
const QString FoAboveRe = QStringLiteral("شما قیمت فروش عمده را بیشتر از قیمت خرده فروشی اعلان "
                                         "کرده اید\r\nآیا قیمتهای وارد شده صحیح می باشد؟");
const QString NegF2 = QStringLiteral("قيمت فروش دوم کالا نمي توان منفي باشد");
const QString F2BelowRe = QStringLiteral("قيمت فروش کالا نمي توان از مصرف کننده کالا بیشتر باشد");
const QString NegF3 = QStringLiteral("قيمت فروش سوم کالا نمي توان منفي باشد");
const QString NegF4 = QStringLiteral("قيمت فروش چهارم کالا نمي توان منفي باشد");
const QString NegF5 = QStringLiteral("قيمت فروش پنجم کالا نمي توان منفي باشد");
const QString NoneTicked = QStringLiteral("هیچ قیمتی برای تفییر انتخاب نشده است");
const QString NoKH = QStringLiteral("قیمت خرید را وارد نمایید.");
const QString NoFo = QStringLiteral("قیمت فروش را وارد نمایید");
const QString NoRe = QStringLiteral("قیمت خرده فروشی را وارد نمایید");
const QString NoF2 = QStringLiteral("قيمت فروش دوم را وارد نمایید ");
const QString NoF3 = QStringLiteral("قيمت فروش سوم کالارا وارد نمایید");
const QString NoF4 = QStringLiteral("قيمت فروش چهارم کالا را وارد نمایید");
const QString NoF5 = QStringLiteral("قيمت فروش پنجم کالا را وارد نمایید");
} // namespace M

} // namespace

// Checks in a fixed order and stops at the first objection, so at most one slot is cleared per
// call and later slots may still be wrong. The caller has to run it again after a correction.
// Prices are compared only when both are above zero.
PriceCheck ValidatePrices(SevenPrices& p, const AskFn& ask)
{
    // A read-only view of the same array, not a copy: the conditions read through v while fail
    // writes through p.
    const auto& v = p;
    if (v[SlotKH] < kZero)
        return fail(p, 1, M::NegKH, SlotKH, true);
    if (v[SlotFo] < kZero)
        return fail(p, 2, M::NegFo, SlotFo, true);
    // A purchase of 1,000 with a sale price of 900 fails as rule 3 and sets the sale price to
    // zero. Equal prices pass, and so does a zero on either side.
    if (v[SlotKH] > kZero && v[SlotFo] > kZero && v[SlotKH] > v[SlotFo])
        return fail(p, 3, M::FoBelowKH, SlotFo, true);
    if (v[SlotRe] < kZero)
        return fail(p, 4, M::NegRe, SlotRe, true);
    // A wholesale price above the retail price is a question, not an error: with 1,500 against
    // 1,400 the user may accept it and the checks go on. A no, or an empty ask, stops here with no
    // message and leaves both prices as they are.
    if (v[SlotRe] > kZero && v[SlotFo] > kZero && v[SlotFo] > v[SlotRe] &&
        !(ask && ask(M::FoAboveRe)))
        return {5, QString(), SlotRe, false};
    if (v[SlotF2] < kZero)
        return fail(p, 6, M::NegF2, SlotF2, true);
    // The second sale price is the consumer price, so it may equal the retail price but not lie
    // below it: 1,300 against a retail price of 1,400 is cleared.
    if (v[SlotF2] > kZero && v[SlotRe] > kZero && v[SlotF2] < v[SlotRe])
        return fail(p, 7, M::F2BelowRe, SlotF2, true);
    if (v[SlotF3] < kZero)
        return fail(p, 8, M::NegF3, SlotF3, true);
    if (v[SlotF4] < kZero)
        return fail(p, 9, M::NegF4, SlotF4, true);
    if (v[SlotF5] < kZero)
        return fail(p, 10, M::NegF5, SlotF5, true);
    return {};
}

// The stricter check for overwriting prices: a ticked slot must hold a price above zero, while an
// unticked slot is ignored whatever it holds. Like ValidatePrices it stops at the first objection
// and may clear that slot in p.
PriceCheck CheckReplacement(SevenPrices& p, const std::array<bool, SlotCount>& t, const AskFn& ask)
{
    const auto& v = p;
    bool any = false;
    for (bool b : t)
        any = any || b;
    // Slot -1 says that the objection belongs to no single price.
    if (!any)
        return {1, M::NoneTicked, -1, false};
    // Per slot: the "enter it" and the "not negative" checks.
    auto zeroOrNeg = [&](int slot, int rule, const QString& none, const QString& neg,
                         PriceCheck& out) {
        // Returning false means that the checks go on, and out is then left untouched.
        if (!t[size_t(slot)])
            return false;
        if (v[size_t(slot)] == kZero) {
            out = fail(p, rule, none, slot, true);
            return true;
        }
        if (v[size_t(slot)] < kZero) {
            // Each slot owns two neighbouring rule numbers, the given one for zero and the next
            // for a negative price. The purchase price uses 2 and 3, the sale price 4 and 5; a new
            // rule must not fall into such a pair.
            out = fail(p, rule + 1, neg, slot, true);
            return true;
        }
        return false;
    };
    PriceCheck r;
    // The || stops at the first slot that objects, so r holds that objection and no later slot is
    // cleared.
    if (zeroOrNeg(SlotKH, 2, M::NoKH, M::NegKH, r) || zeroOrNeg(SlotFo, 4, M::NoFo, M::NegFo, r))
        return r;
    // Two prices are compared only when both are being replaced; the stored price of an unticked
    // slot is not read here.
    if (t[SlotFo] && t[SlotKH] && v[SlotKH] > kZero && v[SlotFo] > kZero && v[SlotKH] > v[SlotFo])
        return fail(p, 6, M::FoBelowKH, SlotFo, true);
    if (zeroOrNeg(SlotRe, 7, M::NoRe, M::NegRe, r))
        return r;
    // The same question as in ValidatePrices, asked only when both slots are ticked, and with the
    // same outcome for a no or an empty ask.
    if (t[SlotRe] && t[SlotFo] && v[SlotRe] > kZero && v[SlotFo] > kZero && v[SlotFo] > v[SlotRe] &&
        !(ask && ask(M::FoAboveRe)))
        return {9, QString(), SlotRe, false};
    if (zeroOrNeg(SlotF2, 10, M::NoF2, M::NegF2, r))
        return r;
    if (t[SlotF2] && t[SlotRe] && v[SlotF2] > kZero && v[SlotRe] > kZero && v[SlotF2] < v[SlotRe])
        return fail(p, 12, M::F2BelowRe, SlotF2, true);
    if (zeroOrNeg(SlotF3, 13, M::NoF3, M::NegF3, r) ||
        zeroOrNeg(SlotF4, 15, M::NoF4, M::NegF4, r) || zeroOrNeg(SlotF5, 17, M::NoF5, M::NegF5, r))
        return r;
    return {};
}

// Marks the slots that are not to change. With only the sale price ticked at 1,200, that slot
// carries 1,200 and the other six carry kKeepPrice, so an unticked zero is not taken for a new
// price.
SevenPrices ReplacementValues(const SevenPrices& p, const std::array<bool, SlotCount>& ticked)
{
    SevenPrices out;
    for (size_t i = 0; i < SlotCount; ++i)
        out[i] = ticked[i] ? p[i] : kKeepPrice;
    return out;
}

// Builds the PriceKind text, in which spaces count: KH has one space before it and the other tags
// two. KH with Fo gives " KH,  Fo", and Fo alone gives "  Fo".
QString BuildPriceKind(const ChangeLines& ticked)
{
    // The order must match the order of the change lines, since the index of a tick picks its tag.
    static const char* const tags[] = {"KH", "Fo", "Re", "F3", "F4", "F5"};
    QStringList parts;
    for (size_t i = 0; i < ChangeLineCount; ++i)
        if (ticked[i])
            parts << QStringLiteral(" ") + QString::fromLatin1(tags[i]);
    QString s = parts.join(QStringLiteral(", "));
    // Without KH the first tag lacks the space that the separator gives to later ones, so it is
    // added here. With nothing ticked the result is a single space, not an empty text;
    // CheckChangeInput turns that case away.
    if (!ticked[LineKH])
        s.prepend(u' ');
    return s;
}

// Looks at the chosen kind of change first and the ticked lines last. The second text of the
// result names the input at fault.
ChangeInputCheck CheckChangeInput(bool percentChosen, const QString& percentText, Currency amount,
                                  const ChangeLines& ticked)
{
    // Only blankness is tested; whether the text is a usable number is not decided here.
    if (percentChosen && percentText.trimmed().isEmpty())
        return {PriceTexts::NoPercent, QStringLiteral("percent")};
    if (!percentChosen && amount == kZero)
        return {PriceTexts::NoAmount, QStringLiteral("amount")};
    bool any = false;
    for (bool b : ticked)
        any = any || b;
    if (!any)
        return {PriceTexts::NoLines, QStringLiteral("lines")};
    return {};
}

// Turns exceptions derived from std::exception into a failed result, so a caller looping over
// goods can count the failure and go on. It opens no transaction of its own. A refusal is not an
// exception: it arrives as a negative returnValue.
GroupPriceResult RunUpdateKPriceByGroup(db::Connection& c, const GroupPriceRequest& r)
{
    GroupPriceResult out;
    try {
        db::StoredProc sp(c, QStringLiteral("UpdateKPriceByGroup;1"));
        sp.param(QStringLiteral("FilterKid")) = r.filterKid;
        // A missing filter value is sent as a null with a text type, which is different from an
        // empty text.
        sp.param(QStringLiteral("FilterValue")) =
            r.filterValue ? db::Value(*r.filterValue) : db::Value::null(db::Value::Type::Text);
        sp.param(QStringLiteral("PriceKind")) = r.priceKind;
        sp.param(QStringLiteral("OPKind")) = r.subtract ? QStringLiteral("-") : QStringLiteral("+");
        sp.param(QStringLiteral("RoundNum")) = r.roundNum;
        sp.param(QStringLiteral("RoundKind")) =
            r.roundDown ? QStringLiteral("DN") : QStringLiteral("UP");
        sp.param(QStringLiteral("RValue_Percent")) = qlonglong(r.percent);
        sp.param(QStringLiteral("RValue_Price")) = r.amount;
        sp.param(QStringLiteral("UserCode")) = r.userCode;
        sp.execProc();
        out.returnValue = sp.returnValue();
    } catch (const std::exception& e) {
        out.failed = true;
        // A database error carries its message as a QString already; other exceptions offer only
        // bytes, which are read as UTF-8.
        const auto* dbe = dynamic_cast<const db::DbError*>(&e);
        out.error = dbe ? dbe->message() : QString::fromUtf8(e.what());
        // Logging has its own try block because an exception from it would otherwise leave this
        // handler and hide the first error from the caller.
        try {
            app::LogMessage(QStringLiteral("UpdateKPriceByGroup"), out.error);
        } catch (const std::exception&) {
            // The log could not be written; the caller still shows the error.
        }
    }
    return out;
}

// Meant for negative return values; a code without a text of its own falls back to the general
// procedure error.
QString GroupPriceRefusalText(int rv)
{
    if (rv == -10)
        return PriceTexts::NoData;
    if (rv == -1 || rv == -2)
        return PriceTexts::BadParams;
    return PriceTexts::ProcError;
}

namespace {

// A LIKE pattern that finds the text anywhere, its wildcards and the escape taken literally.
QString containsPattern(const QString& text)
{
    // The text is lowered to match the LOWER() on the column side, and the mark must be the same
    // as in the ESCAPE '!' clauses. For example 50%_A becomes %50!%!_a%.
    QString p;
    for (QChar ch : text.toLower()) {
        if (ch == u'%' || ch == u'_' || ch == u'!')
            p += u'!';
        p += ch;
    }
    return u'%' + p + u'%';
}

} // namespace

// Matches part of a name and counts inactive goods too, as there is no condition on Active. A
// blank name gives the pattern %% and so counts all goods whose name is not null.
int CountGoodsByName(db::Connection& c, const QString& name)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE LOWER(K_Name1) LIKE :P "
                                        "ESCAPE '!'"),
                         {{QStringLiteral("P"), containsPattern(name.trimmed())}})
        .toInt();
}

QString PriceRunMessage(const PriceRunSummary& s)
{
    if (s.allDone())
        return PriceTexts::ChangeDone;
    QString m = QStringLiteral("تغيير قيمت %1 کالا انجام شد، %2 کالا پذيرفته نشد و در %3 کالا "
                               "خطا رخ داد.")
                    .arg(s.changed)
                    .arg(s.refused)
                    .arg(s.failed);
    // Only the first error is added, so a run with many failures still gives a short message.
    if (!s.firstError.isEmpty())
        m += QStringLiteral("\r\n") + s.firstError;
    return m;
}

// Tries the whole list in one procedure call and falls back to one call per goods if that call is
// neither done nor answered with -10. Both ways run in a single transaction and count into the
// same summary. r is taken by value because the fallback rewrites its filter.
PriceRunSummary ChangeMarkedGoods(db::Connection& c, const QStringList& goodsCodes,
                                  GroupPriceRequest r,
                                  const std::function<void(const QString&)>& onRefusal)
{
    PriceRunSummary s;
    // Returns before a transaction is opened; the summary of an empty run has no changes.
    if (goodsCodes.isEmpty())
        return s;
    db::Transaction t(c);
    // Every marked goods in one call: the rows the list names, changed in one go.
    GroupPriceRequest all = r;
    all.filterKid = QStringLiteral("KL");
    // The codes travel as one bound text, so the number of marked goods does not alter the
    // statement.
    all.filterValue = db::BoundList(goodsCodes).variant().toString();
    const GroupPriceResult one = RunUpdateKPriceByGroup(c, all);
    // When done, the return value is the number of goods changed. With -10 no goods matched, which
    // is a complete answer too, so trying them one by one would add nothing.
    if (one.done() || one.returnValue == -10) {
        s.changed = one.done() ? one.returnValue : 0;
        // A marked goods gone since it was marked is refused as its own change would be.
        s.refused = int(goodsCodes.size()) - s.changed;
        // The procedure tells how many goods were left out but not which. With 10 marked and 8
        // changed, onRefusal is called twice with the same text.
        for (int i = 0; i < s.refused; ++i)
            if (onRefusal)
                onRefusal(GroupPriceRefusalText(-10));
        t.commit();
        return s;
    }
    // A price that cannot take the change undid the call: each goods is changed on its own,
    // still in the one transaction, so that the others are changed and that one is counted.
    r.filterKid = QStringLiteral("KC");
    // The outcome is read in this order: a failed call first, since its returnValue is no answer,
    // then a negative value as a refusal, and the rest as changed.
    for (const QString& code : goodsCodes) {
        r.filterValue = code;
        const GroupPriceResult g = RunUpdateKPriceByGroup(c, r);
        if (g.failed) {
            ++s.failed;
            // Keeps the error of the first failing goods, the one PriceRunMessage shows; later
            // ones are only counted.
            if (s.firstError.isEmpty())
                s.firstError = g.error;
        } else if (g.returnValue < 0) {
            ++s.refused;
            if (onRefusal)
                onRefusal(GroupPriceRefusalText(g.returnValue));
        } else {
            ++s.changed;
        }
    }
    t.commit();
    return s;
}

// Goes goods by goods with no transaction around the loop, and a failure does not stop the goods
// after it. A false from UpdateKalaPrices counts as failed, so the refused count is not used here.
PriceRunSummary ReplaceMarkedGoods(db::Connection& c, const QStringList& goodsCodes,
                                   const SevenPrices& v)
{
    PriceRunSummary s;
    for (const QString& code : goodsCodes) {
        // UpdateKalaPrices shows a refusal and logs an error itself.
        if (app::UpdateKalaPrices(c, code, v[SlotKH], v[SlotFo], v[SlotRe], v[SlotF2], v[SlotF3],
                                  v[SlotF4], v[SlotF5]))
            ++s.changed;
        else
            ++s.failed;
    }
    // The single reasons were already reported, so the summary carries only a general text.
    if (s.failed)
        s.firstError = app::RuleTexts::PriceChangeFailed;
    return s;
}

// ---- Lists ----

namespace {

// Which code the user sees is a setting read in the database. The grids, the print and the search
// by code all use this one expression, so a search matches the code that is shown.
const SqlFragment kPriceUserCode =
    "CASE (SELECT WhichKalaCode()) WHEN 'AC' THEN K.K_Code WHEN 'FC' THEN K.K_CodeFani WHEN 'BC' "
    "THEN K.Barcode ELSE K.K_CodeUser END";
const SqlFragment kPriceName =
    "CASE WHEN (SELECT WhichKalaName()) = 'FN' THEN KalaFullName(K.K_Code) ELSE K.K_Name1 END";

// Joins without brackets, so a part that contains OR must bring its own or it would loosen the
// conditions before it.
void andPriceCondition(SqlFragment& where, const SqlFragment& part)
{
    where = where.text().isEmpty() ? part : where + SqlFragment(" AND ") + part;
}

// The filter's conditions; its values in `params` under names of its own.
SqlFragment filterCondition(const GoodsFilter& f, bool withProps, bool withText,
                            std::vector<std::pair<QString, db::Value>>& params)
{
    // Starting with a condition means the WHERE text is not empty even for an empty filter, and
    // inactive goods stay out of all lists built here.
    SqlFragment w("K.Active = 1");
    // Adds a condition and its value together; the name must equal the one after the colon in the
    // condition.
    auto bound = [&](const SqlFragment& cond, const char* name, const QString& v) {
        andPriceCondition(w, cond);
        params.emplace_back(QString::fromLatin1(name), v);
    };
    // The group is the first two characters of the section code in K_GI, so a group filter covers
    // all its sections.
    if (!f.group.trimmed().isEmpty())
        bound("substr(K.K_GI, 1, 2) = :FGroup", "FGroup", f.group.trimmed());
    if (!f.section.trimmed().isEmpty())
        bound("K.K_GI = :FSection", "FSection", f.section.trimmed());
    if (!f.maker.trimmed().isEmpty())
        bound("K.M_Code = :FMaker", "FMaker", f.maker.trimmed());
    if (withProps) {
        static const SqlFragment props[] = {"K.K_PropID1 = :FProp1", "K.K_PropID2 = :FProp2",
                                            "K.K_PropID3 = :FProp3", "K.K_PropID4 = :FProp4"};
        for (int i = 0; i < 4; ++i)
            if (!f.props[size_t(i)].trimmed().isEmpty()) {
                andPriceCondition(w, props[i]);
                // The id is bound as a number, not as text. Text that is not a number becomes 0.
                params.emplace_back(QStringLiteral("FProp%1").arg(i + 1),
                                    f.props[size_t(i)].trimmed().toLongLong());
            }
    }
    // A missing stock counts as zero and is left out, while a negative stock stays in.
    if (f.nonZeroStock)
        andPriceCondition(w, "COALESCE(K.All_Inventory, 0) <> 0");
    if (withText) {
        // Each word must occur, in any order: "tea green" finds "Green Tea 100". Runs of blanks
        // count as one, and words after the eighth are ignored because there are eight prepared
        // conditions.
        const QStringList words = f.nameWords.simplified().split(u' ', Qt::SkipEmptyParts);
        static const SqlFragment wordConds[] = {
            "LOWER(K.K_Name1) LIKE :FW0 ESCAPE '!'", "LOWER(K.K_Name1) LIKE :FW1 ESCAPE '!'",
            "LOWER(K.K_Name1) LIKE :FW2 ESCAPE '!'", "LOWER(K.K_Name1) LIKE :FW3 ESCAPE '!'",
            "LOWER(K.K_Name1) LIKE :FW4 ESCAPE '!'", "LOWER(K.K_Name1) LIKE :FW5 ESCAPE '!'",
            "LOWER(K.K_Name1) LIKE :FW6 ESCAPE '!'", "LOWER(K.K_Name1) LIKE :FW7 ESCAPE '!'"};
        for (int i = 0; i < words.size() && i < 8; ++i) {
            andPriceCondition(w, wordConds[i]);
            params.emplace_back(QStringLiteral("FW%1").arg(i), containsPattern(words[i]));
        }
        if (!f.codeText.trimmed().isEmpty()) {
            andPriceCondition(w, SqlFragment("LOWER(") + kPriceUserCode +
                                     SqlFragment(") LIKE :FCode ESCAPE '!'"));
            params.emplace_back(QStringLiteral("FCode"), containsPattern(f.codeText.trimmed()));
        }
    }
    // An unset list means no restriction, but an empty one means that no goods may be seen. That
    // case needs 1 = 0, since an empty IN () is not valid in standard SQL.
    if (f.visibleGoods)
        andPriceCondition(w, f.visibleGoods->isEmpty()
                                 ? SqlFragment("1 = 0")
                                 : SqlFragment("K.K_Code IN (") +
                                       SqlFragment::quotedList(*f.visibleGoods) + SqlFragment(")"));
    return w;
}

GridColumn priceGridColumn(const char* name, const QString& title, SqlFragment expr,
                           ColumnKind kind, int width, bool visible = true)
{
    GridColumn c = GridColumn::of(name, title, expr, kind);
    c.width = width;
    c.visible = visible;
    c.sortable = false;
    return c;
}

// The row key differs by engine: PostgreSQL uses a column of the table, the other engine its
// built-in rowid.
SqlFragment goodsKey(db::Engine e)
{
    return e == db::Engine::PostgreSQL ? SqlFragment("K.K_RowId") : SqlFragment("K.rowid");
}

} // namespace

// Ignores the property filter. The unit is joined from the left so that goods without one still
// appear.
GridSource ActiveGoodsSource(db::Engine engine, const GoodsFilter& f)
{
    GridSource g;
    g.from = "KalaId K LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1";
    g.where = filterCondition(f, false, true, g.params);
    g.key = goodsKey(engine);
    g.columns = {
        priceGridColumn("K_UserCode", QStringLiteral("كد کاربر"), kPriceUserCode, ColumnKind::Text,
                        110),
        priceGridColumn("K_Name1", QStringLiteral("نام کالا"), kPriceName, ColumnKind::Text, 260),
        priceGridColumn("L_P_Forosh", QStringLiteral("قيمت فروش عمده"), "K.K_PrFo",
                        ColumnKind::Money, 125),
        priceGridColumn("K_PrRe", QStringLiteral("قيمت فروش خرده"), "K.K_PrRe", ColumnKind::Money,
                        125),
        priceGridColumn("Name", QStringLiteral("واحد"), "U.Name", ColumnKind::Text, 70),
        priceGridColumn("L_P_Kharid", QStringLiteral("قيمت خريد"), "K.K_PrKH", ColumnKind::Money,
                        100, false),
        priceGridColumn("P_Fo2", QStringLiteral("قيمت مصرف کننده"), "K.P_Fo2", ColumnKind::Money,
                        100, false),
        priceGridColumn("P_Fo3", QStringLiteral("قيمت فروش سوم"), "K.P_Fo3", ColumnKind::Money, 100,
                        false),
        priceGridColumn("P_Fo4", QStringLiteral("قيمت فروش چهارم"), "K.P_Fo4", ColumnKind::Money,
                        100, false),
        priceGridColumn("P_Fo5", QStringLiteral("قيمت فروش پنجم"), "K.P_Fo5", ColumnKind::Money,
                        100, false),
        priceGridColumn("All_Inventory", QStringLiteral("موجودي"), "K.All_Inventory",
                        ColumnKind::Quantity, 80, false),
        priceGridColumn("K_Code", QStringLiteral("کد کالا"), "K.K_Code", ColumnKind::Text, 110,
                        false),
    };
    return g;
}

// Passes the same filter switches as ActiveGoodsSource, so it yields the codes of the goods in
// that grid; change both together. It reads KalaId alone, so the shared filter may refer only to
// the alias K.
QStringList ActiveGoodsCodes(db::Connection& c, const GoodsFilter& f)
{
    std::vector<std::pair<QString, db::Value>> params;
    const SqlFragment w = filterCondition(f, false, true, params);
    Query q(c, QStringLiteral("SELECT K.K_Code FROM KalaId K WHERE &W ORDER BY &Key"));
    // The macros put program text into the statement, while the filter's values are bound
    // separately afterwards.
    q.macro(QStringLiteral("W"), w).macro(QStringLiteral("Key"), goodsKey(c.engine()));
    for (const auto& [n, v] : params)
        q.bind(n, v);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.at(0).toString();
    return out;
}

namespace {

SqlFragment priceListFrom(const PriceListRequest& r)
{
    SqlFragment from("KalaId K LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 LEFT JOIN GI_Kala I ON "
                     "I.GI_Code = K.K_GI LEFT JOIN GI_Kala G ON G.GI_Code = I.GI_PCode");
    if (r.pictures)
        from = from + SqlFragment(" JOIN Kala_WebProp KP ON KP.K_Code = K.K_Code");
    return from;
}

// Chooses between the last sale price, worked out by a database function for each row, and the
// price stored with the goods.
SqlFragment saleExpr(PriceMode m)
{
    return m == PriceMode::Last ? SqlFragment("LastPr_FO(K.K_Code, NULL)")
                                : SqlFragment("K.K_PrFo");
}
SqlFragment purchaseExpr(PriceMode m)
{
    return m == PriceMode::Last ? SqlFragment("LastPr_Kh(K.K_Code, NULL)")
                                : SqlFragment("K.K_PrKH");
}

} // namespace

// Unlike the active goods grid this one applies the property filter. The stock value uses the same
// purchase expression as the purchase column, so both follow the chosen mode: a stock of 12 at
// 5,000 gives 60,000, and a missing stock or price gives 0.
GridSource PriceListSource(db::Engine engine, const PriceListRequest& r)
{
    GridSource g;
    g.from = priceListFrom(r);
    g.where = filterCondition(r.filter, true, true, g.params);
    g.key = goodsKey(engine);
    // Decides which footer sums are made. The summed columns are looked up by name, so renaming
    // one means changing the loop as well.
    const bool last = r.mode == PriceMode::Last;
    auto money = [](const char* n, const QString& t, SqlFragment e, int w, bool vis = true) {
        // Money columns get 20 more than the width given, so 100 below means 120.
        return priceGridColumn(n, t, e, ColumnKind::Money, w + 20, vis);
    };
    g.columns = {
        priceGridColumn("K_UserCode", QStringLiteral("كد کاربر"), kPriceUserCode, ColumnKind::Text,
                        110),
        priceGridColumn("K_Name1", QStringLiteral("نام كالا"), kPriceName, ColumnKind::Text, 250),
        priceGridColumn("All_Inventory", QStringLiteral("موجودي "), "K.All_Inventory",
                        ColumnKind::Quantity, 80),
        priceGridColumn("K_NuInBox", QStringLiteral("تعداد در کارتن"), "K.K_NuInBox",
                        ColumnKind::Quantity, 80, false),
        money("L_P_Kharid", QStringLiteral("قيمت خريد كالا"), purchaseExpr(r.mode), 100, false),
        money("L_P_Forosh", QStringLiteral("قيمت فروش عمده"), saleExpr(r.mode), 100),
        money("K_PrRe", QStringLiteral("قيمت فروش خرده"), "K.K_PrRe", 100),
        money("P_Fo2", QStringLiteral("قيمت مصرف کننده"), "K.P_Fo2", 100, false),
        money("P_Fo3", QStringLiteral("قيمت فروش سوم"), "K.P_Fo3", 100, false),
        money("P_Fo4", QStringLiteral("قيمت فروش چهارم"), "K.P_Fo4", 100, false),
        money("P_Fo5", QStringLiteral("قيمت فروش پنجم"), "K.P_Fo5", 100, false),
        money("KArzesh", QStringLiteral("ارزش ريالي کالا"),
              SqlFragment("COALESCE(K.All_Inventory, 0) * COALESCE(") + purchaseExpr(r.mode) +
                  SqlFragment(", 0)"),
              120),
        priceGridColumn("Name", QStringLiteral("واحد"), "U.Name", ColumnKind::Text, 70),
        priceGridColumn("K_Code", QStringLiteral("کد کالا"), "K.K_Code", ColumnKind::Text, 110,
                        false),
        priceGridColumn("IName", QStringLiteral("بخش کالا"), "I.GI_Name", ColumnKind::Text, 110,
                        false),
        priceGridColumn("GName", QStringLiteral("گروه کالا"), "G.GI_Name", ColumnKind::Text, 110,
                        false),
        priceGridColumn("Barcode", QStringLiteral("بارکد"), "K.Barcode", ColumnKind::Text, 110,
                        false),
    };
    // The sums of the footer: stock, purchase price and the value of the stock. The last
    // prices are a function per goods, summed only in list mode.
    for (const char* n : {"All_Inventory", "L_P_Kharid", "KArzesh"})
        if (!last || QByteArray(n) == "All_Inventory")
            g.columns[size_t(g.columnIndex(QString::fromLatin1(n)))].summed = true;
    return g;
}

// Returns the text and its parameters separately; the values are still to be bound under the names
// in the text. Sorting by name and then code gives goods with equal names a fixed order.
PriceListStatement PriceListPrintStatement(db::Engine, const PriceListRequest& r)
{
    PriceListStatement s;
    GoodsFilter f = r.filter;
    f.props = {};
    // The print holds the name as typed: one text, not its words in any order.
    const QString name = f.nameWords.trimmed();
    // Emptied so that the shared filter adds no conditions for single words; the search by code in
    // the same filter still applies.
    f.nameWords.clear();
    SqlFragment w = filterCondition(f, false, true, s.params);
    if (!name.isEmpty()) {
        // Here "green tea" must occur as one piece, so a name with the two words apart is found by
        // the grid but not by the print.
        andPriceCondition(w, "LOWER(K.K_Name1) LIKE :PName ESCAPE '!'");
        s.params.emplace_back(QStringLiteral("PName"), containsPattern(name));
    }
    // The report guard allows no full-name function: the print shows the stored name.
    s.sql = QStringLiteral(
                "SELECT K.K_Code, %1 AS K_UserCode, K.K_Name1, K.All_Inventory, K.Barcode, "
                "K.K_NuInBox, %2 AS L_P_Forosh, %3 AS L_P_KHArid, K.K_PrRe, K.P_Fo5, K.P_Fo4, "
                "K.P_Fo3, K.P_Fo2, U.Name AS Name, K.K_PropID1, K.K_PropID2, K.K_PropID3, "
                "K.K_PropID4, G.GI_Name AS GName, I.GI_Name AS IName, COALESCE(K.All_Inventory, "
                "0) * COALESCE(%3, 0) AS KArzesh FROM %4 WHERE %5 ORDER BY K.K_Name1, K.K_Code")
                .arg(kPriceUserCode.text(), saleExpr(r.mode).text(), purchaseExpr(r.mode).text(),
                     priceListFrom(r).text(), w.text());
    return s;
}

// ---- KalaPrices ----

QList<PricePair> ReadPricePairs(db::Connection& c, const QString& goodsCode)
{
    Query q(c, QStringLiteral("SELECT RowId, K_PriceFo, K_PriceMasraf FROM KalaPrices WHERE "
                              "K_Code = :K ORDER BY RowId"));
    q.bind(QStringLiteral("K"), goodsCode).exec();
    QList<PricePair> out;
    while (q.next())
        out.push_back({q.at(0).toInt64(), q.at(1).toCurrency(), q.at(2).toCurrency()});
    return out;
}

// Returns an empty text when the pair is good. Equal prices pass: 900 and 900 is accepted, 900
// with a consumer price of 800 is not.
QString CheckPricePair(Currency single, Currency consumer)
{
    if (consumer == kZero)
        return PriceTexts::NoConsumer;
    if (consumer < single)
        return PriceTexts::ConsumerBelowSingle;
    return {};
}

// Returns a plain false for bad prices and for unknown goods alike, so a caller that wants the
// reason asks CheckPricePair first.
bool AddPricePair(db::Connection& c, const QString& goodsCode, Currency single, Currency consumer)
{
    // The sign of the single price is tested here because CheckPricePair would let -10 with -5
    // through. With a single price of at least zero, the consumer price is then above zero.
    if (!CheckPricePair(single, consumer).isEmpty() || single < kZero)
        return false;
    db::Transaction t(c);
    // The goods are looked up in the same transaction as the insert, so no pair is stored for a
    // code that is not found.
    if (Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = :K"),
                      {{QStringLiteral("K"), goodsCode}})
            .toInt() == 0)
        return false;
    Query(c, QStringLiteral("INSERT INTO KalaPrices (K_Code, K_PriceFo, K_PriceMasraf) VALUES (:K, "
                            ":F, :M)"))
        .bind(QStringLiteral("K"), goodsCode)
        .bind(QStringLiteral("F"), single)
        .bind(QStringLiteral("M"), consumer)
        .exec();
    t.commit();
    return true;
}

bool SetPairConsumerPrice(db::Connection& c, qint64 rowId, Currency consumer)
{
    if (consumer < kZero)
        return false;
    db::Transaction t(c);
    Query q(c, QStringLiteral("UPDATE KalaPrices SET K_PriceMasraf = :M WHERE RowId = :R"));
    q.bind(QStringLiteral("M"), consumer).bind(QStringLiteral("R"), rowId).exec();
    // No row means that the pair is gone; the function then returns without a commit and the
    // caller learns that nothing was stored.
    if (q.rowsAffected() != 1)
        return false;
    t.commit();
    return true;
}

// Deleting a pair that is already gone returns false, so a repeated delete can be told from the
// first.
bool DeletePricePair(db::Connection& c, qint64 rowId)
{
    db::Transaction t(c);
    Query q(c, QStringLiteral("DELETE FROM KalaPrices WHERE RowId = :R"));
    q.bind(QStringLiteral("R"), rowId).exec();
    if (q.rowsAffected() != 1)
        return false;
    t.commit();
    return true;
}

} // namespace tavrik::goods
