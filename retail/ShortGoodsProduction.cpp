/*
 * Makes the missing amount of a product from its materials when the stock does not cover a
 * request. ProduceShortKala reads the product's formula, fills one temporary document with the
 * materials and a second with the product, and hands both to Sabte_TabdilKala within one
 * transaction. MaterialNeed sizes the material lines, and ProductUnitPrice spreads their total
 * over the units made. Messages are gathered on the way and shown at the end, and the caller gets
 * back the stock of the product.
 */
#include "retail/ShortGoodsProduction.h"

#include "app/SaleRules.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "rules/WorkingInvoice.h"

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

void deleteHeader(db::Connection& c, qint64 id)
{
    Query(c, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :Id"))
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
}

// Adds one line to a temporary document, with the discount, profit, tax, duty and cost amounts all
// zero. A return value of -1 means the line was refused; any other counts as added.
bool addLine(db::Connection& c, qint64 header, const QString& A_Code, const QString& K_Code,
             Quantity qty, Currency price)
{
    StoredProc sp(c, QStringLiteral("N_TmpBill_Record;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(header);
    sp.param(QStringLiteral("A_Code")) = A_Code;
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("K_Qty")) = qty;
    sp.param(QStringLiteral("Price")) = price;
    for (const char* zero : {"Takhfif", "K_Profit", "K_Tax", "K_Duty", "Hazineh"})
        sp.param(QString::fromLatin1(zero)) = Currency();
    sp.execProc();
    return sp.returnValue() != -1;
}

qint64 newHeader(db::Connection& c)
{
    StoredProc sp(c, QStringLiteral("New_TmpHFactor;1"));
    sp.execProc();
    return sp.returnValue();
}

// MAX over no rows is NULL, which COALESCE turns into 0, so goods without an Inventory row count
// as out of stock.
Quantity stockOf(db::Connection& c, const QString& A_Code, const QString& K_Code)
{
    return Query::scalar(
               c,
               QStringLiteral("SELECT COALESCE(MAX(Mojodi), 0) FROM Inventory WHERE "
                              "A_Code = :A AND K_Code = :K"),
               {{QStringLiteral("A"), Value(A_Code)}, {QStringLiteral("K"), Value(K_Code)}})
        .toQuantity();
}

} // namespace

// The need is sectorRate * shortfall / masterRate. With rates 3 and 2 and a shortfall of 3 that is
// 4.5: weighed goods need 4.5, counted goods 4, as a half goes to the even number. Without a
// positive master rate the answer is 1.
Quantity MaterialNeed(Quantity sectorRate, Quantity shortfall, Quantity masterRate, bool weighed)
{
    if (masterRate <= Quantity())
        return Quantity::fromWhole(1);
    // Both factors are scaled, so the product carries the scale twice and may outgrow 64 bits.
    // Dividing by the scaled master rate takes one scale away; counted goods divide by the scale
    // once more to round to whole units, then multiply it back.
    const __int128 num = __int128(sectorRate.scaled()) * shortfall.scaled();
    const __int128 units = weighed
                               ? divideRounded(num, masterRate.scaled(), Rounding::HalfToEven)
                               : divideRounded(num, __int128(masterRate.scaled()) * Quantity::scale,
                                               Rounding::HalfToEven) *
                                     Quantity::scale;
    // A need that rounds to nothing still takes one whole unit: rate 1, master rate 10 and a
    // shortfall of 5 give 0.5, which rounds to 0 and becomes 1.
    if (units == 0)
        return Quantity::fromWhole(1);
    return Quantity::fromScaled(units);
}

QString ProductionAnswerText(int rv, int number, int sanad)
{
    switch (rv) {
    case -22:
        return QStringLiteral("حساب مرتبط با هزينه هاي توليد براي نرم افزار تعيين نشده "
                              "است\r\nلطفاً در ابتدا حساب مورد نظر را تعيين نماييد");
    case -21:
        return QStringLiteral("در عمليات توليد شما ، موادي به كار رفته كه سيستم قادر به محاسبه "
                              "بهاي تمام شده آن نمي باشد");
    case -20:
        return QStringLiteral("كالاي محصول جهت توليد با سريال هاي انتخاب شده مطابقت ندارد");
    case -19:
        return QStringLiteral("بعضي از سريال هايي که انتخاب شده اند موجودي ندارند");
    case -18:
        return QStringLiteral("کالاهاي آماده جهت توليد با سريال هاي انتخاب شده اند مطابقت ندارند");
    case -17:
        return QStringLiteral("كالاي محصول جهت توليد با تاريخ انقضاي انتخاب شده مطابقت ندارد.");
    case -16:
        return QStringLiteral("بعضي از تاريخ انقضاهايي که انتخاب شده اند موجودي ندارند");
    case -15:
        return QStringLiteral(
            "کالاهاي آماده جهت توليد با تاريخ انقضاي انتخاب شده اند مطابقت ندارند");
    case -14:
        return QStringLiteral("كالاي محصول جهت توليد با رنگ و يا شكل انتخاب شده مطابقت ندارد.");
    case -13:
        return QStringLiteral("بعضي از رنگ هاي کالاهايي که جهت توليد انتخاب شده اند موجودي ندارند");
    case -12:
        return QStringLiteral("کالاهاي انتخاب شده جهت توليد با شکل يارنگ انتخاب شده مطابقت ندارند");
    case -11:
        return QStringLiteral("بعضي از شکل هاي کالاهايي که جهت حواله از انبارمبدا انتخاب شده اند "
                              "موجودي ندارند");
    case -10:
        return QStringLiteral("عمل توليد با بروز خطا مواجه شد");
    case -6:
        return QStringLiteral("شماره توليد پيشنهاد شده تکراري است");
    case -5:
        return QStringLiteral("شماره رسيد دريافت  محصول از توليد پيشنهادي تکراري است");
    case -4:
        return QStringLiteral("شماره فاکتور ارسال مواد به توليد پيشنهادي تکراري است ");
    case -3:
        return QStringLiteral("بعضي از کالاها در انبار مبدا موجودي ندارند");
    case -2:
        return QStringLiteral("هيج موردي براي صدور وجود ندارد");
    case -1:
        return QStringLiteral("شماره سري تمپ اشتباه است و هيچ هدري با اين شماره وجود ندارد");
    default: {
        QString t = QStringLiteral("عمل توليد با موفقيت انجام شد\r\nشماره توليد كالا : ") +
                    QString::number(number);
        // A zero sanad leaves the last line out, so the text ends with the production number.
        if (sanad != 0)
            t += QStringLiteral("\r\nسند مورد نظر جهت ثبت حسابهاي مرتبط با توليد  : ") +
                 QString::number(sanad);
        return t;
    }
    }
}

// The query can only yield 1, so a null scalar means that no row matched.
bool HasProductionFormula(db::Connection& year, const QString& K_Code)
{
    return !Query::scalar(year,
                          QStringLiteral("SELECT 1 FROM KalaSector WHERE MasterCode = :K AND "
                                         "ChangeKind = 'TO' LIMIT 1"),
                          {{QStringLiteral("K"), Value(K_Code)}})
                .isNull();
}

// Materials of 90000 for 4 units made give a unit price of 22500. Nothing made gives a zero price
// and avoids a division by zero.
Currency ProductUnitPrice(Currency materials, Quantity made)
{
    if (made <= Quantity())
        return {};
    // Four decimals by the process rounding; the product line carries the quantity made.
    return Currency::fromScaled(divideRounded(__int128(materials.scaled()) * Quantity::scale,
                                              made.scaled(), Rounding::Upward));
}

Quantity ProduceShortKala(db::Connection& c, const ProductionRequest& r)
{
    // Only the difference is made: a request of 10 with 4 in stock makes 6. A covered request
    // returns here, with no transaction opened and no message shown.
    const Quantity shortfall = r.requested - r.stock;
    if (shortfall <= Quantity())
        return r.stock;
    // The temporary documents live only inside the transaction: a refusal or an error leaves
    // nothing behind. The messages come after it.
    QStringList messages;
    // Starts as the old stock, which is what the caller gets back when a refusal leaves the
    // transaction early.
    Quantity after = r.stock;
    InOneTransaction(c, [&] {
        // H takes the materials used up and R the product made; the procedure below expects them
        // under separate parameters.
        const qint64 H = newHeader(c);
        const qint64 R = newHeader(c);
        // The refusals below leave by a plain return, not by an exception, so both headers have to
        // be deleted by hand first.
        const auto drop = [&] {
            deleteHeader(c, H);
            deleteHeader(c, R);
        };
        Query f(c, QStringLiteral("SELECT KS.SectorCode, KS.SectorACode, KS.SectorRate, "
                                  "KS.MasterRate, K.K_Name1, K.Point_Flag FROM KalaSector KS "
                                  "INNER JOIN KalaId K ON KS.SectorCode = K.K_Code WHERE "
                                  "KS.MasterCode = :K AND KS.changekind = 'TO' ORDER BY KS.RowId"));
        f.bind(QStringLiteral("K"), r.K_Code).exec();
        struct Material
        {
            QString code, warehouse, name;
            Quantity rate;
            bool weighed;
        };
        QList<Material> materials;
        Quantity masterRate;
        while (f.next()) {
            // Taken from the first row by RowId and applied to every material of the formula.
            if (materials.isEmpty())
                masterRate = f[u"MasterRate"].toQuantity();
            // Point_Flag 1 marks goods that may be used in fractions; for the others MaterialNeed
            // rounds to whole units.
            materials << Material{f[u"SectorCode"].toString(), f[u"SectorACode"].toString(),
                                  f[u"K_Name1"].toString(), f[u"SectorRate"].toQuantity(),
                                  f[u"Point_Flag"].toInt() == 1};
        }
        // The formula is read to its end and closed before the loop below sends its own queries
        // over the same connection.
        f.close();
        for (const Material& m : materials) {
            const Quantity need = MaterialNeed(m.rate, shortfall, masterRate, m.weighed);
            // A stock equal to the need is enough. The first material that falls short ends the
            // production, so the user hears of that one only.
            if (need > stockOf(c, m.warehouse, m.code)) {
                messages << QStringLiteral("كالاي مصرفي ") + m.name +
                                QStringLiteral("در تعريف فرمول ثبت شده است ولي تعداد موجودي آن  ") +
                                QStringLiteral("كمتر از تعداد تعريف شده مي باشد.") +
                                QStringLiteral("سيستم قادر به ادامه روند توليد نمي باشد");
                drop();
                return;
            }
            const Currency cost = app::KalaUnitCost(c, m.code, Quantity::fromWhole(1));
            if (!addLine(c, H, m.warehouse, m.code, need, cost))
                messages << QStringLiteral("Error In Insert Record To Temp Factor");
        }
        // Read back from the header instead of being summed here, so it has to come after the
        // material lines. It becomes the cost of the product.
        const Currency total =
            Query::scalar(c, QStringLiteral("SELECT Tot_Price FROM TmpHFactor WHERE Id = :Id"),
                          {{QStringLiteral("Id"), Value(qlonglong(H))}})
                .toCurrency();
        if (!addLine(c, R, r.S_ACode, r.K_Code, shortfall, ProductUnitPrice(total, shortfall))) {
            messages << QStringLiteral("Error In Insert Record To Temp Factor");
            drop();
            return;
        }
        // One above the greatest number in use; an empty table gives 1000 + 1 = 1001. The same
        // number goes to the procedure as Order_Num and into the message.
        const int number =
            Query::scalar(c, QStringLiteral("SELECT COALESCE(MAX(Nu_ManF), 1000) FROM ManFKala"))
                .toInt() +
            1;
        // A product without a ManfFormula row goes to the procedure with formula 0 and an empty
        // account.
        int formula = 0;
        QString costAcc;
        {
            Query q(c, QStringLiteral("SELECT MFFormula_ID, MFF_AccHazineh FROM ManfFormula WHERE "
                                      "MFF_MasterCode = :M"));
            q.bind(QStringLiteral("M"), r.K_Code);
            if (q.first()) {
                formula = q.at(0).toInt();
                costAcc = q.at(1).toString();
            }
        }
        StoredProc sp(c, QStringLiteral("Sabte_TabdilKala;1"));
        sp.param(QStringLiteral("Sg_NuManf_H")) = 0;
        sp.param(QStringLiteral("Sg_NuManf_R")) = 0;
        // Goes in as 0 and is read again after the call, when it holds the number for the message.
        sp.param(QStringLiteral("Sg_NuSanad")) = 0;
        sp.param(QStringLiteral("TmpId_Manf_H")) = qlonglong(H);
        sp.param(QStringLiteral("TmpId_Manf_R")) = qlonglong(R);
        sp.param(QStringLiteral("Sg_Nu_ManF")) = number;
        sp.param(QStringLiteral("Manf_Kind")) = QStringLiteral("TO");
        sp.param(QStringLiteral("Manf_Date")) = Clock::now();
        sp.param(QStringLiteral("ManF_Desc")) = QStringLiteral(" توليد اتوماتيک در فاکتور فروش");
        sp.param(QStringLiteral("Order_Num")) = number;
        sp.param(QStringLiteral("Order_Client")) = costAcc;
        sp.param(QStringLiteral("ManF_ID")) = formula;
        sp.param(QStringLiteral("Order_FDate")) = DateTimeToSolarText(Clock::today());
        sp.execProc();
        // A refusal arrives as a return value and not as an exception, so it too runs on through
        // the cleanup and the stock query below.
        const int rv = sp.returnValue();
        messages << ProductionAnswerText(rv, number,
                                         sp.param(QStringLiteral("Sg_NuSanad")).asInteger());
        drop();
        // Read from the database instead of adding the shortfall, so the caller gets the stock as
        // it stands, whatever the procedure answered.
        after = stockOf(c, r.S_ACode, r.K_Code);
    });
    // Shown only now because a message box waits for the user, and inside the transaction it would
    // hold that open.
    for (const QString& m : messages)
        ShowInfoMessage(m);
    return after;
}

} // namespace tavrik::retail
