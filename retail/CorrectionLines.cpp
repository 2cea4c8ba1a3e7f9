/*
 * Edits the lines of a working invoice copy on the server and reads the lines of issued and
 * working invoices for display. Scanned text goes through Enter, which either changes the current
 * line's quantity or resolves a goods code and stores it by one of three routes: counted units, a
 * weight barcode or the goods-line dialog. Line changes run in one transaction that also renews
 * the invoice's rule discount and percentage items and calls the window's refresh hook. The
 * methods share the chosen warehouse A_Code, the invoice context ctx, and RepeatKala, which the
 * dialog preset sets and the storing step reads.
 */
#include "retail/CorrectionLines.h"

#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/Query.h"
#include "platform/win/Beep.h"

namespace tavrik::retail {

using db::Query;

namespace {

// Baskets past this many units of one goods are refused as broken data: the quantity
// shorthand's bound is the most a line is meant to take in one step.
constexpr qint64 kBasketUnitsLimit = kShorthandLimit;

// Fields are taken by position, so the SELECT lists of IssuedLines and WorkingCopyLines must keep
// the same column order although their column names differ. A change to one list has to be made in
// the other and here.
QList<ReviewLine> readReviewLines(Query& q)
{
    QList<ReviewLine> lines;
    q.exec();
    while (q.next()) {
        ReviewLine l;
        l.RowID = q.at(0).toInt64();
        l.A_Code = q.at(1).toString();
        l.A_Name = q.at(2).toString();
        l.K_Code = q.at(3).toString();
        l.K_Name1 = q.at(4).toString();
        l.UnitName = q.at(5).toString();
        l.K_Desc = q.at(6).toString();
        l.K_Qty1 = q.at(7).toQuantity();
        l.K_Qty2 = q.at(8).toQuantity();
        l.Price = q.at(9).toCurrency();
        l.Takhfif = q.at(10).toCurrency();
        l.Tax = q.at(11).toCurrency();
        l.Duty = q.at(12).toCurrency();
        // The shown total is the stored price sum less discount plus tax and duty: 100,000 with
        // 5,000 discount, 9,000 tax and no duty gives 104,000.
        l.Sum_Price = q.at(13).toCurrency() - l.Takhfif + l.Tax + l.Duty;
        lines.append(l);
    }
    return lines;
}

// Both factors carry Currency's scale, so the product is scaled twice and the divisor takes out
// both scales and the hundred in one rounding. 10 percent of 12,345 rials is 1,234.5, and `mode`
// decides which whole rial that becomes. The 128-bit product keeps large sums from overflowing
// before the division.
Currency percentRounded(Currency base, Currency percent, Rounding mode)
{
    const __int128 product = __int128(base.scaled()) * percent.scaled();
    return Currency::fromRials(
        divideRounded(product, __int128(100) * Currency::scale * Currency::scale, mode));
}

} // namespace

QList<ReviewLine> IssuedLines(db::Connection& year, qint64 R_Id)
{
    // The left joins keep a line in the list when its goods, unit or warehouse record is gone;
    // only its names are then empty.
    Query q(year, QStringLiteral(
                      "SELECT D.RowId, D.A_Code, A.A_Name, D.K_Code, K.K_Name1, U.Name, D.K_Desc, "
                      "D.K_Qty1, D.K_Qty2, D.Price, D.Sum_Takhfif, D.Tax, D.Duty, D.Sum_Price "
                      "FROM D_Retail D JOIN H_Retail H ON H.R_Nu = D.R_Nu LEFT JOIN KalaId K ON "
                      "K.K_Code = D.K_Code LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 LEFT JOIN "
                      "AnbarId A ON A.A_Code = D.A_Code WHERE H.R_Id = :R ORDER BY D.RowId"));
    q.bind(QStringLiteral("R"), qlonglong(R_Id));
    return readReviewLines(q);
}

QList<ReviewLine> WorkingCopyLines(db::Connection& year, qint64 tmpId)
{
    Query q(year, QStringLiteral(
                      "SELECT D.RowID, D.A_Code, A.A_Name, D.K_Code, K.K_Name1, U.Name, D.K_Desc, "
                      "D.K_Qty1, D.K_Qty2, D.Price, D.Takhfif, D.K_Tax, D.K_Duty, D.Sum_Price "
                      "FROM TmpDFactor D LEFT JOIN KalaId K ON K.K_Code = D.K_Code LEFT JOIN "
                      "Unit1 U ON U.U_Code1 = K.U_Code1 LEFT JOIN AnbarId A ON A.A_Code = "
                      "D.A_Code WHERE D.Id = :Id ORDER BY D.RowID"));
    q.bind(QStringLiteral("Id"), qlonglong(tmpId));
    return readReviewLines(q);
}

// The whole-invoice discount of a rule: kind 0 is a fixed amount, kind 1 a percentage of price
// plus tax, both in whole rials. Other kinds, other rules and an invoice without lines give zero.
// With 100,000 price, 9,000 tax and 5 percent the answer is 5,450.
Currency CorrectionRuleDiscount(const DiscountRule& rule, bool hasLines, Currency sumPrice,
                                Currency sumTax)
{
    if (!rule.wholeInvoice() || !hasLines)
        return {};
    if (rule.Dis_FreeKind == 0)
        return rule.Dis_FreeQt.rounded(0, ProcessRounding);
    if (rule.Dis_FreeKind == 1)
        return percentRounded(sumPrice + sumTax, rule.Dis_FreeQt, ProcessRounding);
    return {};
}

Currency ExactPercentOf(Currency base, Currency percent)
{
    return base.percent(percent, ProcessRounding);
}

void ApplyInvoiceRuleDiscount(WorkingInvoiceStore& store, qint64 id, const DiscountRule& rule)
{
    // A rule that is not for the whole invoice leaves the stored discount untouched, while a
    // whole-invoice rule writes its result even when that is zero. Deleting the last line
    // therefore resets the discount.
    if (!rule.wholeInvoice())
        return;
    const auto h = store.header(id);
    if (!h)
        return;
    store.setInvoiceDiscount(id,
                             CorrectionRuleDiscount(rule, h->Items > 0, h->Sum_Price, h->Sum_Tax));
}

// Sets the percentage items again from price plus tax less Un_Takhfif, then sums them into the
// header. With 100,000 price, 9,000 tax and 4,000 discount the base is 105,000, so a 2 percent
// item becomes 2,100. When Tot_Price is zero the items keep their amounts and nothing is summed.
void RecalcCorrectionPercentages(WorkingInvoiceStore& store, qint64 id)
{
    const auto h = store.header(id);
    if (!h || h->Tot_Price.isZero())
        return;
    const Currency base = h->Sum_Price + h->Sum_Tax - h->Un_Takhfif;
    for (const PercentItem& item : store.percentItems(id))
        store.setItemPrice(id, item.OU_ID, ExactPercentOf(base, item.OU_DefValue));
    store.sumItems(id);
}

// True when an active sale condition that has begun by the end of `day` names the goods. The bound
// is midnight of the following day, so for the 10th a condition starting at 15:00 on the 10th
// already counts. Only the start is compared.
bool IsSalePlanGoods(db::Connection& year, const QString& K_Code, const QDate& day)
{
    return !Query::scalar(
                year,
                QStringLiteral("SELECT 1 FROM SaleCondition_D D JOIN SaleCondition_H H "
                               "ON D.HID = H.SCH_ID WHERE D.K_Code = :K AND "
                               "H.SCh_Active = 1 AND H.SCH_AzDate < :D LIMIT 1"),
                {{QStringLiteral("K"), K_Code}, {QStringLiteral("D"), day.addDays(1).startOfDay()}})
                .isNull();
}

// The rows of the basket bound to a key, in the order they were stored. The key is looked up in
// lower case, so both cases of a letter open the same basket.
QList<BasketUnits> BasketOf(db::Connection& year, QChar key)
{
    Query q(year, QStringLiteral("SELECT b.K_Code, b.K_Num, b.K_Qty FROM Pos_Basket b JOIN "
                                 "Pos_Key_Redifinition r ON b.Pr_Row_Id = r.Row_Id WHERE "
                                 "r.Pos_KeyTitle = :Key AND r.Pos_Isbasket = 1 ORDER BY b.RowId"));
    q.bind(QStringLiteral("Key"), QString(key.toLower()));
    q.exec();
    QList<BasketUnits> rows;
    while (q.next()) {
        BasketUnits b;
        b.K_Code = q.at(0).toString();
        // K_Num wins when it is set. Otherwise K_Qty is brought to a whole number, halves going to
        // the even side: 2.5 gives 2 units and 3.5 gives 4.
        if (!q.at(1).isNull())
            b.units = q.at(1).toInt64();
        else
            b.units = std::int64_t(q.at(2).toQuantity().rounded(0, Rounding::HalfToEven).scaled() /
                                   Quantity::scale);
        rows.append(b);
    }
    return rows;
}

CorrectionLines::CorrectionLines(db::Connection& year)
    : m_year(year), m_store(MakeServerStore(year))
{
    // ctx only borrows the store; m_store owns it, so ctx.store must not be used after this object
    // is gone.
    ctx.store = m_store.get();
}

CorrectionLines::~CorrectionLines() = default;

// When the `tone` hook is set it receives both calls and the speaker is left alone. Otherwise the
// same pair, the tone and then a zero one, goes to the platform's beep.
void CorrectionLines::beep(int ms)
{
    if (tone) {
        tone(3300, ms);
        tone(0, 0);
        return;
    }
    win::PlayBeep(3300, ms);
    win::PlayBeep(0, 0);
}

// Answers false even when the chooseWarehouse hook has just set a warehouse, so the current entry
// stops here and has to be given again.
bool CorrectionLines::CheckWarehouseChosen()
{
    if (!A_Code.isEmpty())
        return true;
    ShowInfoMessage(CorrectionTexts::ChooseWarehouse);
    if (chooseWarehouse)
        chooseWarehouse();
    return false;
}

std::optional<GoodsRow> CorrectionLines::goodsRow(const QString& a, const QString& k)
{
    return OpenGoodsRow(m_year, a, k, ctx.PosPriceField);
}

// The same goods can stand on several lines when a repeat was allowed, and the smallest RowID, the
// earliest such line, is the one grown or changed. MIN over no rows yields a null, which is why a
// null means there is no line.
std::optional<InvoiceLine> CorrectionLines::FindWorkingLine(const QString& a, const QString& k)
{
    const db::Field row = Query::scalar(
        m_year,
        QStringLiteral("SELECT MIN(RowID) FROM TmpDFactor WHERE Id = :Id AND A_Code = :A AND "
                       "K_Code = :K"),
        {{QStringLiteral("Id"), qlonglong(ctx.id)},
         {QStringLiteral("A"), a},
         {QStringLiteral("K"), k}});
    if (row.isNull())
        return std::nullopt;
    return m_store->line(ctx.id, row.toInt64());
}

// Runs a line write and, when it answers a RowID, the totals and the refresh hook in the same
// transaction, so the lines and the totals change together. An answer of 0 means nothing was
// stored, and the totals stay as they are.
qint64 CorrectionLines::write(const std::function<qint64()>& w)
{
    qint64 row = 0;
    InOneTransaction(m_year, [&] {
        row = w();
        if (row > 0) {
            RefreshCorrectionTotals();
            if (refresh)
                refresh(row);
        }
    });
    return row;
}

// Called after the write's transaction has ended, so no message box holds it open. A RowID above
// kTrackingIdBound only brings a message: the line stays stored and insert still answers its id.
void CorrectionLines::afterInsert(qint64 rowId)
{
    if (rowId <= 0)
        ShowInfoMessage(InvoiceTexts::ServerInsertFailed);
    else if (rowId > kTrackingIdBound)
        ShowInfoMessage(InvoiceTexts::RowIdTooLarge);
}

// Warehouse, code, name and the weighed flag come from the goods row whatever `values` holds, so
// callers fill in only amounts and description.
qint64 CorrectionLines::insert(const GoodsRow& g, const LineValues& values)
{
    LineValues v = values;
    v.A_Code = g.A_Code;
    v.K_Code = g.K_Code;
    v.K_Name1 = g.K_Name1;
    v.weighed = g.Point_Flag;
    const qint64 row = write([&] { return m_store->insertLine(ctx.id, v); });
    afterInsert(row);
    return row;
}

// Keeps the line's own warehouse, code and name, so an update cannot turn it into another goods.
// If the store finds no line to change, the write answers 0, the totals are not touched and the
// cashier is told.
bool CorrectionLines::update(const InvoiceLine& line, LineValues v)
{
    v.A_Code = line.A_Code;
    v.K_Code = line.K_Code;
    v.K_Name1 = line.K_Name1;
    const qint64 row = write([&] { return m_store->updateLine(line.RowID, v) ? line.RowID : 0; });
    if (row <= 0)
        ShowInfoMessage(InvoiceTexts::LineVanished);
    return row > 0;
}

// The customer's own price comes first, but it is asked for only with a business kind, a customer
// group and a customer code all set. If it is not above zero the list price is used, and zero
// means there is no price. ValueOfFormul is left holding the customer's price, or zero.
Currency CorrectionLines::unitPrice(const GoodsRow& g)
{
    ValueOfFormul = Currency();
    if (settings.businessKind != 0 && settings.customerGroup != 0 &&
        !settings.customerCode.isEmpty())
        ValueOfFormul = app::PriceForCustomer(m_year, settings.customerCode, g.K_Code);
    if (ValueOfFormul > Currency())
        return ValueOfFormul;
    if (g.listPrice > Currency())
        return g.listPrice;
    return {};
}

// A per-line rule works the discount out again for the new quantity and ignores `typed`. Any other
// active rule gives the line no discount, and only without an active rule does the typed one stay.
Currency CorrectionLines::changeDiscount(const QString& K_Code, Currency price, Quantity q,
                                         Currency typed)
{
    if (ctx.rule.perLine()) {
        CalcMyKalaTakhfif = app::RetailDiscountOf(m_year, K_Code, price, q);
        return CalcMyKalaTakhfif;
    }
    if (ctx.rule.active())
        return {};
    return typed;
}

// Both amounts are cleared first, so with tax calculation off the line is stored without tax or
// duty rather than with what `v` held before.
void CorrectionLines::taxOf(const QString& K_Code, Quantity q, Currency price, Currency discount,
                            LineValues& v)
{
    v.K_Tax = Currency();
    v.K_Duty = Currency();
    if (ctx.CalcTaxIsEnable)
        app::KalaTaxAmounts(m_year, K_Code, q, price, discount, v.K_Tax, v.K_Duty);
}

// Asked only before a new line is inserted; growing or editing a line already on the invoice does
// not pass here.
bool CorrectionLines::CheckSalePlanGoods(const QString& K_Code)
{
    if (!IsSalePlanGoods(m_year, K_Code, serverDate))
        return true;
    ShowInfoMessage(CorrectionTexts::SalePlan);
    return false;
}

// Takes one entry of the scan box. The box is to be cleared unless a branch says otherwise:
// opening the search and a missing warehouse keep the text, and ScanGoods sets its own answer. A
// quantity change clears it whatever the result, as ChangeQuantity shows its own messages.
EnterResult CorrectionLines::Enter(const QString& text, qint64 currentRowId)
{
    EnterResult e;
    e.add.box = BoxAfter::Clear;
    const ScanAction a =
        ParseScanText(text, currentRowId > 0, settings.layouts, ReducedScanSyntax());
    switch (a.command) {
    case ScanCommand::OpenSearch:
        e.openSearch = true;
        e.add.box = BoxAfter::Keep;
        return e;
    case ScanCommand::QuantityTypo:
        ShowInfoMessage(ScanTexts::NotANumberTypo);
        return e;
    case ScanCommand::QuantityRefused:
        ShowInfoMessage(ScanTexts::NotANumber);
        return e;
    case ScanCommand::ChangeQuantity:
        ChangeQuantity(currentRowId, a.change);
        return e;
    case ScanCommand::Goods:
        break;
    default:
        return e; // the reduced syntax reads nothing else
    }
    if (!CheckWarehouseChosen()) {
        e.add.box = BoxAfter::Keep;
        return e;
    }
    e.add = ScanGoods(a);
    return e;
}

// The goods part of a weight barcode is tried first, and it counts only if it is a technical code
// and the goods is found in the chosen warehouse. Otherwise the code goes through the normal
// lookup. The full text is passed on, because decoding the weight needs the whole barcode.
AddResult CorrectionLines::ScanGoods(const ScanAction& a)
{
    if (!a.weightGoodsPart.isEmpty()) {
        if (const auto k = GoodsByTechnicalCode(m_year, a.weightGoodsPart)) {
            if (goodsRow(A_Code, *k))
                return AddGoodsByCode(*k, true, a.text);
        }
    }
    QString K_Code;
    if (app::LookUpKalaCode(m_year, A_Code, a.code, K_Code) && !K_Code.isEmpty())
        return AddGoodsByCode(K_Code, false, a.text);
    beep(50);
    ShowInfoMessage(CorrectionTexts::NotFound);
    AddResult r;
    r.outcome = AddOutcome::NotFound;
    r.box = BoxAfter::Select;
    return r;
}

AddResult CorrectionLines::AddGoodsByCode(const QString& K_Code, bool weightMark,
                                          const QString& boxText)
{
    AddResult r;
    if (K_Code.isEmpty())
        return r;
    const auto g = goodsRow(A_Code, K_Code);
    if (!g)
        return r;
    // Weighed goods need any stock above zero, counted goods at least one whole unit: 0.4 is
    // enough for the first and counts as none for the second. It matters only for goods whose
    // stock is controlled.
    const bool noStock =
        g->Point_Flag ? !(g->Mojodi > Quantity()) : g->Mojodi < Quantity::fromWhole(1);
    if (g->Ctrl && noStock) {
        beep(50);
        ShowInfoMessage(CorrectionTexts::ZeroStock);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Select;
        return r;
    }
    const bool simple = !g->tracked() && !g->Point_Flag;
    if (!g->listPrice.isZero() || weightMark) {
        // Plain goods and weight barcodes are added without the dialog; tracked goods, and weighed
        // goods entered by their ordinary code, go through it. A weight-marked text is decoded
        // only if its length is exactly that of the layout, else one unit is added.
        if (simple || weightMark) {
            const QString text = boxText.trimmed();
            r = weightMark && text.size() == settings.layouts.weight.barLen
                    ? AddWeighedGoods(*g, text)
                    : AddUnits(*g, 1);
            // Replaces the box answer of the called method, so the box is emptied even when the
            // adding was refused.
            r.box = BoxAfter::Clear;
            return r;
        }
        r.outcome = RunGoodsLineDialog(*g) ? AddOutcome::Added : AddOutcome::Nothing;
        r.box = r.outcome == AddOutcome::Added ? BoxAfter::Clear : BoxAfter::Keep;
        return r;
    }
    beep(100);
    // The button pressed is not looked at. What follows depends on canChangePrice: with it the
    // dialog opens so that a price can be typed, without it the goods is refused.
    ShowQuestionMessage(CorrectionTexts::NoPrice, mtConfirmation, mbOK | mbRetry);
    if (settings.canChangePrice) {
        r.outcome = RunGoodsLineDialog(*g) ? AddOutcome::Added : AddOutcome::Nothing;
        r.box = r.outcome == AddOutcome::Added ? BoxAfter::Clear : BoxAfter::Select;
        return r;
    }
    r.outcome = AddOutcome::Refused;
    r.box = BoxAfter::Select;
    return r;
}

// Adds whole units without the dialog. A goods not yet on the invoice is inserted with one unit
// and then grown by the rest: 5 units become a line of 1 grown by 4. Each of the two steps is a
// write of its own. Zero or fewer units do nothing.
AddResult CorrectionLines::AddUnits(const GoodsRow& g, qint64 units)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    if (units <= 0)
        return r;
    const Currency price = unitPrice(g);
    const Currency salePrice = g.listPrice;
    // The grown line keeps its own price and description. Packages, discount and tax are worked
    // out again from the whole new quantity, not only from the added part.
    auto grow = [&](const InvoiceLine& line, Quantity by) {
        LineValues v;
        v.Price = line.Price;
        v.K_Qty1 = line.K_Qty1 + by;
        v.K_Qty2 = PackagesOf(v.K_Qty1, g.K_NuInBox);
        v.Takhfif = changeDiscount(g.K_Code, salePrice, v.K_Qty1, line.Takhfif);
        taxOf(g.K_Code, v.K_Qty1, salePrice, v.Takhfif, v);
        v.K_Desc = line.K_Desc;
        return update(line, v);
    };
    auto line = FindWorkingLine(g.A_Code, g.K_Code);
    if (!line) {
        if (!CheckSalePlanGoods(g.K_Code)) {
            r.outcome = AddOutcome::Refused;
            return r;
        }
        LineValues v;
        v.K_Qty1 = Quantity::fromWhole(1);
        v.K_Qty2 = PackagesOf(v.K_Qty1, g.K_NuInBox);
        v.Price = price;
        CalcMyKalaTakhfif = ctx.rule.perLine()
                                ? app::RetailDiscountOf(m_year, g.K_Code, salePrice, v.K_Qty1)
                                : Currency();
        v.Takhfif = CalcMyKalaTakhfif;
        taxOf(g.K_Code, v.K_Qty1, salePrice, v.Takhfif, v);
        r.rowId = insert(g, v);
        if (r.rowId <= 0) {
            r.outcome = AddOutcome::Refused;
            return r;
        }
        // Set before the growing step, so the answer is Added with the line's id as soon as the
        // first unit is stored, even if the rest could not be.
        r.outcome = AddOutcome::Added;
        if (--units == 0)
            return r;
        line = m_store->line(ctx.id, r.rowId);
        if (!line)
            return r;
    }
    if (grow(*line, Quantity::fromWhole(units))) {
        r.rowId = line->RowID;
        r.outcome = AddOutcome::Added;
    }
    return r;
}

AddResult CorrectionLines::AddWeighedGoods(const GoodsRow& g, const QString& barcode)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    const WeightBarcodeLayout& l = settings.layouts.weight;
    const auto w = DecodeWeighedBarcode(barcode, l, r);
    if (!w)
        return r;
    // A price in the barcode goes before the customer's and the list price. The refusal for a
    // missing price applies only when the barcode carries none.
    Currency price = w->price ? *w->price : unitPrice(g);
    if (!w->price && !(price > Currency())) {
        ShowInfoMessage(AddTexts::WeighedNoPrice);
        r.outcome = AddOutcome::Refused;
        return r;
    }
    const auto line = FindWorkingLine(g.A_Code, g.K_Code);
    if (!line && !CheckSalePlanGoods(g.K_Code)) {
        r.outcome = AddOutcome::Refused;
        return r;
    }
    Quantity q;
    // A line of 1.250 and a barcode of 0.400 make 1.650. If the layout has no weight digits, a
    // repeated scan grows the line by one unit.
    if (line)
        q = line->K_Qty1 + (l.weightLen != 0 ? w->weight : Quantity::fromWhole(1));
    else
        q = w->weight;
    LineValues v;
    v.Price = line ? line->Price : price;
    v.K_Qty1 = q;
    // Packages of the whole quantity, for a new line as for a grown one.
    v.K_Qty2 = PackagesOf(q, g.K_NuInBox);
    CalcMyKalaTakhfif =
        ctx.rule.perLine() ? app::RetailDiscountOf(m_year, g.K_Code, price, q) : Currency();
    // If the layout has a discount field, the barcode's discount is stored, zero when it gave
    // none; otherwise the per-line rule's.
    v.Takhfif = l.discountLen != 0 ? w->discount.value_or(Currency()) : CalcMyKalaTakhfif;
    if (ctx.CalcTaxIsEnable) {
        const Currency tax = w->tax.value_or(Currency());
        // A tax read from the barcode is stored as it is; only a missing or zero one is calculated
        // from the goods.
        if (!tax.isZero())
            v.K_Tax = tax;
        else
            app::KalaTaxAmounts(m_year, g.K_Code, q, price, CalcMyKalaTakhfif, v.K_Tax, v.K_Duty);
    }
    if (line) {
        v.K_Desc = line->K_Desc;
        if (update(*line, v))
            r.rowId = line->RowID;
    } else {
        r.rowId = insert(g, v);
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Refused;
    return r;
}

// Adds the basket goods by goods, each with its own writes, so a skipped goods does not undo the
// ones before it. The answer counts goods added, not units. Goods with zero or fewer units are
// passed over by AddUnits and do not bring the message.
int CorrectionLines::AddBasket(QChar key)
{
    if (!CheckWarehouseChosen())
        return 0;
    const QList<BasketUnits> rows = BasketOf(m_year, key);
    if (rows.isEmpty())
        return 0;
    int added = 0;
    bool skipped = false;
    for (const BasketUnits& b : rows) {
        const auto g = goodsRow(A_Code, b.K_Code);
        if (!g || (g->Ctrl && g->Mojodi < Quantity::fromWhole(1)) || g->listPrice.isZero() ||
            b.units > kBasketUnitsLimit) {
            skipped = true;
            continue;
        }
        if (AddUnits(*g, b.units).outcome == AddOutcome::Added)
            ++added;
    }
    if (skipped)
        ShowInfoMessage(AddTexts::BasketSkipped);
    return added;
}

// Presets the dialog and decides in RepeatKala whether its OK inserts a line (true) or changes the
// found one (false). With action 0 the invoice is not searched. Action 1 gives a notice and edits
// the found line; action 2 asks which of the two is wanted. selectionsCorrect turns false once a
// line is found.
DialogLine CorrectionLines::SelectGoodsRow(const GoodsRow& g, bool& selectionsCorrect)
{
    ValueOfFormul = Currency();
    RepeatKala = true;
    selectionsCorrect = true;
    DialogLine d;
    d.RecordId = 0;
    d.quantity = Quantity::fromWhole(1);
    d.packing = SP_Kala;
    d.price = unitPrice(g);
    if (SysActionOnRepeatKala != 1 && SysActionOnRepeatKala != 2)
        return d;
    const auto line = FindWorkingLine(g.A_Code, g.K_Code);
    if (!line)
        return d;
    // The dialog starts from the line found, without its discount.
    d.quantity = line->K_Qty1;
    d.price = line->Price;
    d.RecordId = line->RowID;
    d.desc = line->K_Desc;
    selectionsCorrect = false;
    if (SysActionOnRepeatKala == 1) {
        ShowInfoMessage(CorrectionTexts::RepeatedNotice);
        RepeatKala = false;
    } else if (ShowQuestionMessage(AddTexts::RepeatedQuestion, mtConfirmation, mbYes | mbNo) ==
               mrYes) {
        // A wanted repeat starts as a new line with quantity zero, but with the price and
        // description of the line found.
        d.quantity = Quantity();
        d.RecordId = 0;
        RepeatKala = true;
    } else {
        RepeatKala = false;
    }
    return d;
}

bool CorrectionLines::RunGoodsLineDialog(const GoodsRow& g)
{
    if (!goodsLineDialog)
        return false;
    // SelectGoodsRow has to run before StoreDialogLine, which relies on the RepeatKala it leaves
    // behind.
    bool selectionsCorrect = true;
    DialogLine d = SelectGoodsRow(g, selectionsCorrect);
    if (!goodsLineDialog(g, d, selectionsCorrect))
        return false;
    return StoreDialogLine(g, d) > 0;
}

// The choice rests on the repeat action and RepeatKala, not on d.RecordId. An action other than 0,
// 1 or 2 stores nothing.
qint64 CorrectionLines::StoreDialogLine(const GoodsRow& g, const DialogLine& d)
{
    if (SysActionOnRepeatKala == 0)
        return InsertTempLine(g, d);
    if (SysActionOnRepeatKala == 1 || SysActionOnRepeatKala == 2)
        return RepeatKala ? InsertTempLine(g, d) : UpdateTempLine(g, d);
    return 0;
}

// Fills in quantity, price, discount and tax in that order, as each step uses the ones before. 3
// packs of 12 are stored as 36 main units. Without a packing a message is shown and the quantities
// the caller put into `v` stay, so a caller changing a line must set them first.
void CorrectionLines::dialogValues(const GoodsRow& g, const DialogLine& d, LineValues& v)
{
    if (const auto q = DialogQuantities(d, g.K_NuInBox, false)) {
        v.K_Qty1 = q->first;
        v.K_Qty2 = q->second;
    } else {
        ShowInfoMessage(AddTexts::DialogPackingError);
    }
    v.Price = d.price;
    v.Takhfif = changeDiscount(g.K_Code, v.Price, v.K_Qty1, d.discount);
    taxOf(g.K_Code, v.K_Qty1, v.Price, v.Takhfif, v);
}

qint64 CorrectionLines::InsertTempLine(const GoodsRow& g, const DialogLine& d)
{
    if (!CheckSalePlanGoods(g.K_Code))
        return 0;
    LineValues v;
    dialogValues(g, d, v);
    v.K_Desc = d.desc;
    return insert(g, v);
}

qint64 CorrectionLines::UpdateTempLine(const GoodsRow& g, const DialogLine& d)
{
    // The line is looked up again after the dialog, since it may have gone in the meantime; then
    // nothing is stored and 0 is answered.
    const auto line = FindWorkingLine(g.A_Code, g.K_Code);
    if (!line)
        return 0;
    LineValues v;
    v.K_Qty1 = line->K_Qty1;
    v.K_Qty2 = line->K_Qty2;
    dialogValues(g, d, v);
    v.K_Desc = line->K_Desc; // the line keeps its description
    return update(*line, v) ? line->RowID : 0;
}

bool CorrectionLines::EditLine(qint64 rowId)
{
    const auto line = m_store->line(ctx.id, rowId);
    if (!line || !goodsLineDialog)
        return false;
    // The line's warehouse becomes the chosen one and stays so after the dialog, even on cancel,
    // so later scans go to it as well. The hook lets the window follow.
    if (line->A_Code != A_Code) {
        A_Code = line->A_Code;
        if (warehouseChanged)
            warehouseChanged(A_Code);
    }
    auto g = goodsRow(line->A_Code, line->K_Code);
    if (!g) {
        ShowInfoMessage(CorrectionTexts::GoodsRemoved);
        return false;
    }
    // What the line holds is the cashier's to give back: it counts as stock.
    g->Mojodi += line->K_Qty1;
    DialogLine d;
    d.RecordId = g->tracked() ? line->RowID : 0;
    d.quantity = line->K_Qty1;
    d.packing = SP_Kala;
    d.price = line->Price;
    d.discount = line->Takhfif;
    d.desc = line->K_Desc;
    if (!goodsLineDialog(*g, d, true))
        return false;
    LineValues v;
    // The line's own quantities stand in case the dialog comes back without a packing.
    v.K_Qty1 = line->K_Qty1;
    v.K_Qty2 = line->K_Qty2;
    if (const auto q = DialogQuantities(d, g->K_NuInBox, false)) {
        v.K_Qty1 = q->first;
        v.K_Qty2 = q->second;
    } else {
        ShowInfoMessage(AddTexts::DialogPackingError);
    }
    v.Price = d.price;
    v.Takhfif = changeDiscount(line->K_Code, v.Price, v.K_Qty1, d.discount);
    taxOf(line->K_Code, v.K_Qty1, v.Price, v.Takhfif, v);
    v.K_Desc = d.desc;
    return update(*line, v);
}

bool CorrectionLines::DeleteLine(qint64 rowId)
{
    if (rowId <= 0 || !m_store->line(ctx.id, rowId))
        return false;
    // Asked before the transaction opens, so it is not held while the cashier decides.
    if (ShowQuestionMessage(InvoiceTexts::AskDelete, mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    InOneTransaction(m_year, [&] {
        m_store->deleteLine(ctx.id, rowId);
        RefreshCorrectionTotals();
        if (refresh)
            refresh(-1);
    });
    return true;
}

// Runs inside the transaction that ChangeQuantity opens. It therefore writes through the store
// directly and reports by its result, where update would start a write of its own and show a
// message.
QuantityResult CorrectionLines::changeLineQuantity(qint64 rowId, const QuantityChange& change)
{
    const auto line = m_store->line(ctx.id, rowId);
    if (!line)
        return QuantityResult::LineVanished;
    // A goods the warehouse's goods query no longer returns counts as one counted by the piece
    // without packages.
    const auto g = goodsRow(line->A_Code, line->K_Code);
    if (g && g->tracked())
        return QuantityResult::Tracked;
    const auto q = NewLineQuantity(change, line->K_Qty1, g && g->Point_Flag, ProcessRounding);
    if (!q)
        return QuantityResult::NotPositive;
    LineValues v;
    v.K_Qty1 = *q;
    v.K_Qty2 = PackagesOf(*q, g ? g->K_NuInBox : Quantity());
    v.Price = line->Price;
    v.Takhfif = changeDiscount(line->K_Code, v.Price, v.K_Qty1, line->Takhfif);
    taxOf(line->K_Code, v.K_Qty1, v.Price, v.Takhfif, v);
    v.K_Desc = line->K_Desc; // the line keeps its description
    v.A_Code = line->A_Code;
    v.K_Code = line->K_Code;
    return m_store->updateLine(rowId, v) ? QuantityResult::Changed : QuantityResult::LineVanished;
}

// The old quantity is read and the new one written in one transaction, and the messages wait until
// it has ended. LineVanished is shown to nobody here; the caller learns it from the result.
QuantityResult CorrectionLines::ChangeQuantity(qint64 rowId, const QuantityChange& change)
{
    QuantityResult result = QuantityResult::LineVanished;
    InOneTransaction(m_year, [&] {
        result = changeLineQuantity(rowId, change);
        if (result == QuantityResult::Changed) {
            RefreshCorrectionTotals();
            if (refresh)
                refresh(rowId);
        }
    });
    if (result == QuantityResult::Tracked)
        ShowInfoMessage(LineTexts::Tracked);
    else if (result == QuantityResult::NotPositive)
        ShowInfoMessage(LineTexts::NotPositive);
    return result;
}

// The rule discount must be stored first, because the percentage items read the header again and
// take the discount off their base. Callers run this inside the transaction of their line change.
// A missing header gives an empty one.
InvoiceHeader CorrectionLines::RefreshCorrectionTotals()
{
    ApplyInvoiceRuleDiscount(*m_store, ctx.id, ctx.rule);
    RecalcCorrectionPercentages(*m_store, ctx.id);
    return m_store->header(ctx.id).value_or(InvoiceHeader{});
}

} // namespace tavrik::retail
