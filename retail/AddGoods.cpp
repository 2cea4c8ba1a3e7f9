/*
 * Turns a scanned, typed or stored goods code into a line of the working invoice. A scan enters at
 * ScanGoods and goes on to AddGoodsByCode, which loads the goods row, applies the stock and price
 * gates and then picks the goods-line dialog, the weight-barcode path or the plain scan path.
 * Baskets and scale receipts loop over stored rows instead and skip those gates. New and changed
 * lines go through insert or update to the line connection, while goods and prices are read from
 * the server connection. UnitPriceOf leaves its pick in IsMultiPrice, which later steps of the
 * same add read, so it has to run before them.
 */
#include "retail/AddGoods.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "common/ConversionError.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/win/Beep.h"

namespace tavrik::retail {

using db::Query;

// Gives nothing when the goods has no Inventory row for this A_Code, is inactive, or is hidden
// from the search while its stock is not above 0. Callers take the empty result as goods that
// cannot be sold here.
std::optional<GoodsRow> OpenGoodsRow(db::Connection& server, const QString& A_Code,
                                     const QString& K_Code, const QString& posPriceField)
{
    if (A_Code.isEmpty() || K_Code.isEmpty())
        return std::nullopt;
    Query q(server,
            QStringLiteral(
                "SELECT K.K_Name1, I.Mojodi, COALESCE(K.K_NuInBox, 0), I.L_P_Kharid, K.Point_Flag, "
                "K.Serial_Flag, K.Exp_Flag, K.Model_Flag, COALESCE(A.CtrlMojodi, 0), K.CtrMojodi, "
                "K.&Price, K.K_CodeFani FROM Inventory I JOIN KalaId K ON K.K_Code = I.K_Code "
                "LEFT JOIN AnbarId A ON A.A_Code = I.A_Code WHERE I.A_Code = :A AND I.K_Code = :K "
                "AND K.Active = 1 AND (K.VisibilityOnFactorSearch = 1 OR I.Mojodi > 0)"));
    // A column name cannot be a bound value, so the price column goes in as an identifier macro,
    // while both codes are bound.
    q.macro(QStringLiteral("Price"), db::SqlFragment::identifier(GoodsPriceColumn(posPriceField)))
        .bind(QStringLiteral("A"), A_Code)
        .bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return std::nullopt;
    GoodsRow g;
    g.A_Code = A_Code;
    g.K_Code = K_Code;
    g.K_Name1 = q.at(0).toString();
    g.Mojodi = q.at(1).toQuantity();
    g.K_NuInBox = q.at(2).toQuantity();
    g.L_P_Kharid = q.at(3).toCurrency();
    g.Point_Flag = q.at(4).toBool();
    g.Serial_Flag = q.at(5).toBool();
    g.Exp_Flag = q.at(6).toBool();
    g.Model_Flag = q.at(7).toBool();
    // Either flag alone turns stock control on. The AnbarId join may find no row; its flag then
    // reads as 0 and the goods' own flag decides.
    g.Ctrl = q.at(8).toBool() || q.at(9).toBool();
    g.listPrice = q.at(10).toCurrency();
    g.K_CodeFani = q.at(11).toString();
    return g;
}

// Maps K_CodeFani to K_Code among active goods. An empty code returns before the query, so it
// cannot match goods whose own K_CodeFani is blank.
std::optional<QString> GoodsByTechnicalCode(db::Connection& server, const QString& K_CodeFani)
{
    if (K_CodeFani.isEmpty())
        return std::nullopt;
    Query q(server,
            QStringLiteral("SELECT K_Code FROM KalaId WHERE K_CodeFani = :F AND Active = 1"));
    q.bind(QStringLiteral("F"), K_CodeFani);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toString();
}

// Takes a snapshot of the options: a later change to them reaches an adder only through a new
// AddSettings. customerGroup and customerCode are not filled here, yet formulaPrice needs both
// before it asks for a customer's price.
AddSettings AddSettingsFromOptions()
{
    AddSettings s;
    const app::TOptionValues& o = app::Opt;
    s.AlertOnMojodi = o.RPBarcode_AlertOnMojodi;
    s.AlertOnPrice = o.RPBarcode_AlertOnPrice;
    s.OnRepeatBarcodeR = o.OnRepeatBarcode;
    s.SingleErrorOnNotFound = o.RP_SingleErrorOnNotFindBarcode;
    // With this right, a missing price or one below the purchase price opens the goods-line
    // dialog; without it the goods is refused.
    s.canChangePrice = app::HasCapability(3);
    s.businessKind = app::Installation.BusinessKind;
    WeightBarcodeLayout& w = s.layouts.weight;
    w.active = o.BAB_IsActive;
    w.prefix = o.BAB_ScalePerfix;
    w.barLen = o.BAB_BarLen;
    w.kCodeSP = o.BAB_KCodeSP;
    w.kCodeLen = o.BAB_KCodeLen;
    w.weightLen = o.BAB_WeightLen;
    w.intSP = o.BAB_IntSP;
    w.intLen = o.BAB_IntLen;
    w.decSP = o.BAB_DecSP;
    w.decLen = o.BAB_DecLen;
    w.priceSP = o.BAB_KPriceSP;
    w.priceLen = o.BAB_KPriceLen;
    w.priceIsRial = o.BAB_KPriceIsRial;
    w.discountSP = o.BAB_DiscountPriceSP;
    w.discountLen = o.BAB_DiscountPriceLen;
    w.taxSP = o.BAB_TaxPriceSP;
    w.taxLen = o.BAB_TaxPriceLen;
    ScaleReceiptLayout& r = s.layouts.receipt;
    r.active = o.BABT_IsActive;
    r.barLen = o.BABT_BarLen;
    r.receiptSP = o.BABT_ReceiptSP;
    r.receiptLen = o.BABT_ReceiptLen;
    r.nuFactorSP = o.BABT_NuFactorSP;
    r.nuFactorLen = o.BABT_NuFactorLen;
    r.boothSP = o.BABT_BoothNuSP;
    r.boothLen = o.BABT_BoothNuLen;
    r.deviceSP = o.BABT_DeviceNuSP;
    r.deviceLen = o.BABT_DeviceNuLen;
    return s;
}

GoodsAdder::GoodsAdder(LineContext& line, AddSettings settings)
    : m_ctx(line), m_s(std::move(settings))
{
}

void GoodsAdder::beep()
{
    // An installed tone callback replaces the platform beep entirely.
    if (tone) {
        tone();
        return;
    }
    win::PlayBeep(3300, 100);
    win::PlayBeep(0, 0);
}

QString GoodsAdder::lastName()
{
    return currentLineName ? currentLineName() : QString();
}

// Runs w through the runWrite callback when there is one, otherwise in its own transaction on the
// line connection. The result is the row id from w; it stays 0 if runWrite never calls w, and
// callers read 0 as nothing written.
qint64 GoodsAdder::write(const std::function<qint64()>& w)
{
    if (runWrite) {
        qint64 row = 0;
        // The assignment keeps the id for this method and also returns it to runWrite.
        runWrite([&] { return row = w(); });
        return row;
    }
    qint64 row = 0;
    InOneTransaction(m_ctx.store->lineConnection(), [&] { row = w(); });
    return row;
}

// Finds the invoice line holding this goods under the adder's own A_Code. If several lines hold
// it, the one with the lowest RowID is taken, so repeated scans keep adding to the same line.
std::optional<InvoiceLine> GoodsAdder::WorkingLineOf(const QString& K_Code)
{
    // One indexed look first: most scans add goods the invoice does not hold yet.
    const db::Field row = Query::scalar(
        m_ctx.store->lineConnection(),
        QStringLiteral("SELECT MIN(RowID) FROM TmpDFactor WHERE Id = :Id AND A_Code = :A AND "
                       "K_Code = :K"),
        {{QStringLiteral("Id"), qlonglong(m_ctx.id)},
         {QStringLiteral("A"), A_Code},
         {QStringLiteral("K"), K_Code}});
    // MIN gives one row even when nothing matches, so a null value, not a missing row, means the
    // goods is not on the invoice.
    if (row.isNull())
        return std::nullopt;
    return m_ctx.store->line(m_ctx.id, row.toInt64());
}

// Fills code, name and weighed flag from the goods row, overwriting what v held, so callers only
// set amounts.
qint64 GoodsAdder::insert(const GoodsRow& g, LineValues v)
{
    v.A_Code = g.A_Code;
    v.K_Code = g.K_Code;
    v.K_Name1 = g.K_Name1;
    v.weighed = g.Point_Flag;
    return write([&] { return m_ctx.store->insertLine(m_ctx.id, v); });
}

// Keeps the A_Code and name already on the line rather than the current goods row's. recalc goes
// straight to UpdateTempLine: the dialog and plain scan paths send true, while the weighed and
// receipt paths, whose amounts may come from the barcode or receipt, send false.
bool GoodsAdder::update(const InvoiceLine& line, LineValues v, bool recalc)
{
    v.A_Code = line.A_Code;
    v.K_Name1 = line.K_Name1;
    const qint64 row = write(
        [&] { return UpdateTempLine(m_ctx, line.K_Code, recalc, v, line.RowID) ? line.RowID : 0; });
    return row > 0;
}

// A zero result means that no customer price applies, so callers test for a value above 0 before
// using it. The price is looked up only when a business kind, a customer group and a customer code
// are all set.
Currency GoodsAdder::formulaPrice(const QString& K_Code, bool allowed)
{
    if (!allowed || m_s.businessKind == 0 || m_s.customerGroup == 0 || m_s.customerCode.isEmpty())
        return {};
    return app::PriceForCustomer(m_ctx.store->serverConnection(), m_s.customerCode, K_Code);
}

// Tries the price the user picks, then the customer's formula price, then the list price, and
// gives 0 when none is above 0. The state of the previous goods is cleared first, or its picked
// price would leak into this one.
Currency GoodsAdder::UnitPriceOf(const GoodsRow& g)
{
    SecondPOSPrice = Currency();
    IsMultiPrice = false;
    // The picker opens only if it is installed and the goods has at least one KalaPrices row;
    // without a picker the query is not run at all.
    const bool hasPrices =
        pickPrice && !Query::scalar(m_ctx.store->serverConnection(),
                                    QStringLiteral("SELECT 1 FROM KalaPrices WHERE K_Code = :K "
                                                   "LIMIT 1"),
                                    {{QStringLiteral("K"), g.K_Code}})
                          .isNull();
    if (hasPrices) {
        if (const auto picked = pickPrice(g, g.listPrice)) {
            SecondPOSPrice = *picked;
            IsMultiPrice = true;
        }
    }
    // A picked price of 0 falls through to the formula and list prices, but IsMultiPrice stays
    // true, so AddScannedGoods still starts a new line for it.
    if (IsMultiPrice && !SecondPOSPrice.isZero())
        return SecondPOSPrice;
    ValueOfFormul = formulaPrice(g.K_Code, true);
    if (ValueOfFormul > Currency())
        return ValueOfFormul;
    if (g.listPrice > Currency())
        return g.listPrice;
    return {};
}

std::optional<std::pair<Quantity, Quantity>> DialogQuantities(const DialogLine& d, Quantity nuInBox,
                                                              bool newLine)
{
    if (d.packing == SP_Kala) {
        if (!newLine)
            return std::pair{d.quantity, PackagesOf(d.quantity, nuInBox)};
        if (nuInBox.isZero())
            return std::pair{d.quantity, Quantity()};
        // Dividing two scaled numbers cancels the scale, so the dividend is multiplied by it once
        // more. The product is formed in 128 bits because it can outgrow 64.
        const auto packs = divideRounded(__int128(d.quantity.scaled()) * Quantity::scale,
                                         __int128(nuInBox.scaled()), Rounding::HalfToEven);
        return std::pair{d.quantity, Quantity::fromScaled(std::int64_t(packs))};
    }
    if (d.packing == SP_Pack) {
        // Without a box size a package count cannot be turned into units, so both parts come back
        // as 0.
        if (nuInBox.isZero())
            return std::pair{Quantity(), Quantity()};
        // Here the product carries the scale twice and one division removes the extra. Halves
        // round away from zero, unlike the half-to-even rounding of the package count above.
        const __int128 units = divideRounded(__int128(d.quantity.scaled()) * nuInBox.scaled(),
                                             Quantity::scale, Rounding::HalfAwayFromZero);
        return std::pair{Quantity::fromScaled(std::int64_t(units)), d.quantity};
    }
    return std::nullopt;
}

// Cuts the product to whole currency before the discount comes off, never rounding up. For 1.5 at
// 333 the product 499.5 becomes 499, and a discount of 99 leaves 400.
Currency GoodsLineTotal(Quantity q, Currency price, Currency discount)
{
    return price.times(q, Rounding::Truncate).rounded(0, Rounding::Truncate) - discount;
}

// The first rule that fails gives the verdict, so the order decides which message the user sees; a
// default verdict means that the line passed. On a sale with the price alert on, for instance, a
// price of 0 under a purchase price of 1000 is reported as step 5, not as the missing price of
// step 6.
GoodsLineVerdict CheckSelectedKala(const GoodsLineInput& in)
{
    const auto verdict = [](int step, const QString& m, LineField f) {
        GoodsLineVerdict v;
        v.step = step;
        v.message = m;
        v.focus = f;
        return v;
    };
    // When the price field is disabled the focus goes to the quantity, the field the user can
    // still change.
    const LineField priceOrQty = in.priceEnabled ? LineField::Price : LineField::Quantity;
    if (!in.computable)
        return verdict(1, AddTexts::CheckNumbers, LineField::None);
    if (in.q.isZero())
        return verdict(2, AddTexts::CheckNoQuantity, LineField::Quantity);
    if (in.q < Quantity())
        return verdict(3, AddTexts::CheckNegativeQuantity, LineField::Quantity);
    if (in.price < Currency())
        return verdict(4, AddTexts::CheckNegativePrice, priceOrQty);
    // A price equal to the last purchase price passes; 900 against 1000 does not.
    if (in.sale && in.alertOnPrice && in.lastPurchase > in.price)
        return verdict(5, AddTexts::BelowPurchase,
                       in.priceEnabled ? LineField::Price : LineField::None);
    if (in.price.isZero())
        return in.priceEnabled ? verdict(6, AddTexts::CheckNoPrice, LineField::Price)
                               : verdict(6, AddTexts::CheckNotPriced, LineField::Quantity);
    // The line must be worth at least 1 rial after its discount. Two at 500 with a discount of
    // 1000 give 0 and fail, while a discount of 999 leaves 1 and passes.
    if (GoodsLineTotal(in.q, in.price, in.discount) < Currency::fromRials(1))
        return verdict(7, AddTexts::CheckNumbers, priceOrQty);
    // A shortage counts only on a sale of stock-controlled goods, and a quantity equal to the
    // stock is still allowed.
    const bool short_ = in.sale && in.q > in.mojodi && in.stockControlled;
    // Production is offered only when model, expiry and serial are all in order. Otherwise the
    // shortage itself is reported, and steps 10 to 12 are not reached until it is gone.
    if (short_ && in.hasFormula && in.modelOk && in.expOk && in.serialOk) {
        GoodsLineVerdict v = verdict(8, AddTexts::CheckProduce, LineField::Quantity);
        v.askProduce = true;
        return v;
    }
    if (short_)
        return verdict(9, AddTexts::OverStock, LineField::Quantity);
    if (!in.modelOk)
        return verdict(10, AddTexts::CheckModels, LineField::Model);
    if (!in.expOk)
        return verdict(11, AddTexts::CheckExpiries, LineField::Exp);
    if (!in.serialOk)
        return verdict(12, AddTexts::CheckSerials, LineField::Serial);
    return {};
}

// Prepares the dialog's starting values, shows it and stores the answer. True means that a row was
// written; no dialog installed, a cancel and a failed store all give false.
bool GoodsAdder::RunGoodsLineDialog(const GoodsRow& g, std::optional<Quantity> preset)
{
    if (!goodsLineDialog)
        return false;
    ValueOfFormul = Currency();
    // True means the answer is stored as a new line. Only a repeat that is to be edited in place
    // clears it below, and StoreDialogLine reads it afterwards.
    RepeatKala = true;
    DialogLine d;
    d.quantity = Quantity::fromWhole(1);
    d.price = UnitPriceOf(g);
    // Mode 1 tells the user about the repeat and edits the line found. Mode 2 asks: yes starts a
    // new line from quantity 0 but keeps the found line's price and discount, anything else edits
    // the line. Mode 0 does not look for a repeat.
    if (SysActionOnRepeatKala == 1 || SysActionOnRepeatKala == 2) {
        if (const auto found = WorkingLineOf(g.K_Code)) {
            // The dialog starts from the line found.
            d.quantity = found->K_Qty1;
            // A price just picked for this goods takes precedence over the one on the line.
            if (!IsMultiPrice)
                d.price = found->Price;
            d.discount = found->Takhfif;
            d.RecordId = found->RowID;
            if (!m_ctx.store->isLocal())
                d.desc = found->K_Desc;
            if (SysActionOnRepeatKala == 1) {
                ShowInfoMessage(AddTexts::RepeatedNotice);
                RepeatKala = false;
            } else if (ShowQuestionMessage(AddTexts::RepeatedQuestion, mtWarning, mbYes | mbNo) ==
                       mrYes) {
                d.quantity = Quantity();
                d.RecordId = 0;
            } else {
                RepeatKala = false;
            }
        }
    }
    // The typed quantity applies only to a new line. With 3 typed, a yes to the repeat question
    // starts the dialog at 3, while editing the found line keeps that line's own quantity.
    if (preset && d.RecordId == 0)
        d.quantity = *preset;
    if (!goodsLineDialog(g, d))
        return false;
    return StoreDialogLine(g, d) > 0;
}

// Writes the dialog's answer as a new line or over the existing one and returns its row id, or 0
// when nothing was stored. A repeat mode outside 0 to 2 stores nothing.
qint64 GoodsAdder::StoreDialogLine(const GoodsRow& g, const DialogLine& d)
{
    if (SysActionOnRepeatKala < 0 || SysActionOnRepeatKala > 2)
        return 0;
    const bool newLine = SysActionOnRepeatKala == 0 || RepeatKala;
    const auto qty = DialogQuantities(d, g.K_NuInBox, newLine);
    LineValues v;
    if (!qty)
        ShowInfoMessage(AddTexts::DialogPackingError);
    else {
        v.K_Qty1 = qty->first;
        v.K_Qty2 = qty->second;
    }
    v.Price = d.price;
    db::Connection& server = m_ctx.store->serverConnection();
    if (newLine) {
        // A per-line rule computes the discount itself, and the typed discount counts only when no
        // rule is active. Under an active rule of another kind this line is inserted without one.
        if (m_ctx.rule.perLine())
            v.Takhfif = app::RetailDiscountOf(server, g.K_Code, v.Price, v.K_Qty1);
        else if (!m_ctx.rule.active())
            v.Takhfif = d.discount;
        // Tax is worked out from the discount, so this must follow the discount step.
        if (m_ctx.CalcTaxIsEnable)
            app::KalaTaxAmounts(server, g.K_Code, v.K_Qty1, v.Price, v.Takhfif, v.K_Tax, v.K_Duty);
        if (!m_ctx.store->isLocal())
            v.K_Desc = d.desc;
        return insert(g, v);
    }
    // The line is looked up again by goods code, and the dialog's quantity replaces the old one
    // instead of being added to it.
    const auto line = WorkingLineOf(g.K_Code);
    if (!line)
        return 0;
    v.Takhfif = d.discount;
    return update(*line, v, true) ? line->RowID : 0;
}

// A database failure is rethrown as GoodsLookupError, which lets callers tell a failed lookup from
// goods that do not exist. An empty code found counts as not found.
std::optional<QString> LookUpGoods(db::Connection& server, const QString& A_Code,
                                   const QString& text)
{
    std::optional<QString> K_Code;
    try {
        K_Code = app::FindKalaCode(server, A_Code, text);
    } catch (const db::DbError& e) {
        throw GoodsLookupError(e);
    }
    if (K_Code && K_Code->isEmpty())
        return std::nullopt;
    return K_Code;
}

// A cancel and a failed store look the same here: both give Refused with the caller's choice for
// the box. An accepted answer carries no row id, as RunGoodsLineDialog reports only success.
AddResult DialogAnswer(bool accepted, BoxAfter onCancel)
{
    AddResult r;
    if (accepted) {
        r.outcome = AddOutcome::Added;
        r.box = BoxAfter::Clear;
        return r;
    }
    r.outcome = AddOutcome::Refused;
    r.box = onCancel;
    return r;
}

// On failure it shows the decoder's message and fills r with the refusal, so the caller can return
// r as it is; on success r is left untouched.
std::optional<WeightBarcode> DecodeWeighedBarcode(const QString& barcode,
                                                  const WeightBarcodeLayout& layout, AddResult& r)
{
    QString error;
    auto w = DecodeWeightBarcode(barcode, layout, &error);
    if (!w) {
        ShowInfoMessage(error);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Select;
    }
    return w;
}

AddResult GoodsAdder::dialog(const GoodsRow& g, BoxAfter onCancel, std::optional<Quantity> preset)
{
    return DialogAnswer(RunGoodsLineDialog(g, preset), onCancel);
}

// The goods part of a weight barcode is tried first as a technical code. If no active goods has
// it, the whole scan is looked up like an ordinary code, without weight mode.
AddResult GoodsAdder::ScanGoods(const ScanAction& a)
{
    AddResult r;
    db::Connection& server = m_ctx.store->serverConnection();
    if (!a.weightGoodsPart.isEmpty()) {
        if (const auto k = GoodsByTechnicalCode(server, a.weightGoodsPart))
            return AddGoodsByCode(*k, true, false, a.text);
    }
    if (const auto K_Code = LookUpGoods(server, A_Code, a.code))
        return AddGoodsByCode(*K_Code, false, a.quantityMode, a.text);
    beep();
    // No message appears in this mode; the separate outcome lets the caller tell this case from
    // the one already shown to the user.
    if (m_s.SingleErrorOnNotFound) {
        r.outcome = AddOutcome::NotFoundListed;
        r.box = BoxAfter::Clear;
        return r;
    }
    // The answer is not used: both buttons end in NotFound.
    ShowQuestionMessage(AddTexts::NotFound + lastName(), mtConfirmation, mbOK | mbRetry);
    r.outcome = AddOutcome::NotFound;
    r.box = BoxAfter::Clear;
    return r;
}

// The gates run in a fixed order: stock, list price, typed quantity, then the choice of path. An
// empty code or goods not offered here returns the default result without a message.
AddResult GoodsAdder::AddGoodsByCode(const QString& K_Code, bool weightMode, bool quantityMode,
                                     const QString& boxText, Quantity q)
{
    AddResult r;
    if (K_Code.isEmpty())
        return r;
    const auto g =
        OpenGoodsRow(m_ctx.store->serverConnection(), A_Code, K_Code, m_ctx.PosPriceField);
    if (!g)
        return r;
    // Weighed goods run out at 0, counted goods as soon as less than one whole unit is left. A
    // stock of 0.4 is therefore enough for the first kind but not for the second.
    const bool noStock =
        g->Point_Flag ? !(g->Mojodi > Quantity()) : g->Mojodi < Quantity::fromWhole(1);
    if (g->Ctrl && noStock) {
        beep();
        // OK refuses the goods; any other answer continues the add despite the empty stock.
        if (ShowQuestionMessage(AddTexts::ZeroStock + lastName(), mtConfirmation, mbOK | mbRetry) ==
            mrOk) {
            r.outcome = AddOutcome::Refused;
            r.box = BoxAfter::Select;
            return r;
        }
    }
    // Weight mode passes without a list price because the barcode may carry its own;
    // AddWeighedGoods looks for a price itself.
    if (g->listPrice.isZero() && !weightMode) {
        beep();
        ShowQuestionMessage(AddTexts::NoPrice + lastName(), mtConfirmation, mbOK | mbRetry);
        if (m_s.canChangePrice)
            return dialog(*g, BoxAfter::Select);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Select;
        return r;
    }
    const QString text = boxText.trimmed();
    // "code#n": n is the line's quantity, also where the goods-line dialog takes it.
    std::optional<Quantity> typed;
    if (quantityMode) {
        // From "123#5" the part after the sign gives 5. Without a sign typed stays empty and the
        // caller's q is used.
        const qsizetype hash = text.indexOf(u'#');
        if (hash >= 0) {
            const QString after = text.mid(hash + 1);
            const auto n = ParseQuantityText(after);
            // Not a number: the adding ends with the conversion's error, which the window
            // hands to the application's error handler.
            if (!n)
                throw ConversionError(ScanTexts::NotAFloat.arg(after));
            // A quantity the box cannot mean: none, a negative one, or beyond the shorthand's
            // bound.
            if (!(*n > Quantity()) || *n > Quantity::fromWhole(kShorthandLimit)) {
                ShowInfoMessage(AddTexts::BadQuantity);
                r.outcome = AddOutcome::Refused;
                r.box = BoxAfter::Select;
                return r;
            }
            typed = *n;
        }
    }
    // An ordinary scan brings neither a weight nor tracking details, so such goods go to the
    // dialog, with the typed quantity as its starting value.
    if ((g->tracked() || g->Point_Flag) && !weightMode)
        return dialog(*g, BoxAfter::Keep, typed);
    // Only a text of exactly the layout's length is decoded; weight mode with any other length
    // continues as a plain scan.
    if (weightMode && text.size() == m_s.layouts.weight.barLen)
        return AddWeighedGoods(*g, text);
    if (typed)
        q = *typed;
    return AddScannedGoods(*g, q);
}

// True means the caller may go on and write. On false r is already the final answer, which may
// even be Added when the dialog stored the line, so the caller must return it and write nothing
// more.
bool GoodsAdder::CheckStockAndPrice(const GoodsRow& g, Currency price, Quantity q, AddResult& r)
{
    // q must be the quantity the line will hold in the end, not just the part being added. With a
    // stock of 5 and 3 on the line, another 3 makes 6 and is refused.
    if (m_s.AlertOnMojodi && q > g.Mojodi && g.Ctrl) {
        ShowInfoMessage(AddTexts::OverStock);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Clear;
        return false;
    }
    if (m_s.AlertOnPrice && g.L_P_Kharid > price) {
        ShowInfoMessage(AddTexts::BelowPurchase);
        if (m_s.canChangePrice) {
            r = dialog(g, BoxAfter::Keep);
            return false;
        }
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Clear;
        return false;
    }
    return true;
}

// Tests a quantity edit on an existing line, against the line's own price. True allows the change;
// a missing line, tracked goods and a change that gives no quantity pass without a test.
bool GoodsAdder::CheckQuantityChange(qint64 rowId, const QuantityChange& change, AddResult& r)
{
    const auto line = m_ctx.store->line(m_ctx.id, rowId);
    if (!line)
        return true;
    // A goods no longer offered is tested with a stock and a purchase price of 0.
    GoodsRow g;
    g.A_Code = line->A_Code;
    g.K_Code = line->K_Code;
    g.K_Name1 = line->K_Name1;
    if (const auto row = OpenGoodsRow(m_ctx.store->serverConnection(), line->A_Code, line->K_Code,
                                      m_ctx.PosPriceField))
        g = *row;
    if (g.tracked())
        return true;
    const auto q = NewLineQuantity(change, line->K_Qty1, g.Point_Flag);
    if (!q)
        return true;
    return CheckStockAndPrice(g, line->Price, *q, r);
}

AddResult GoodsAdder::AddScannedGoods(const GoodsRow& g, Quantity q)
{
    AddResult r;
    // Must come before the search for a repeat, which depends on the IsMultiPrice set here.
    const Currency p = UnitPriceOf(g);
    db::Connection& server = m_ctx.store->serverConnection();
    // A new line is forced by the repeat option, or by a picked price, which would otherwise
    // overwrite the price of the units already on the line.
    const auto existing =
        m_s.OnRepeatBarcodeR || IsMultiPrice ? std::nullopt : WorkingLineOf(g.K_Code);
    if (!existing) {
        if (!CheckStockAndPrice(g, p, q, r))
            return r;
        LineValues v;
        v.Price = p;
        v.K_Qty1 = q;
        v.K_Qty2 = PackagesOf(q, g.K_NuInBox);
        if (m_ctx.rule.perLine())
            v.Takhfif = app::RetailDiscountOf(server, g.K_Code, p, q);
        if (m_ctx.CalcTaxIsEnable)
            app::KalaTaxAmounts(server, g.K_Code, q, p, v.Takhfif, v.K_Tax, v.K_Duty);
        r.rowId = insert(g, v);
    } else {
        // Stock is tested against the sum, and the line's units all take the current price p. The
        // old discount is carried over, and the update is asked to recalculate.
        const Quantity total = existing->K_Qty1 + q;
        if (!CheckStockAndPrice(g, p, total, r))
            return r;
        LineValues v;
        v.Price = p;
        v.K_Qty1 = total;
        v.K_Qty2 = PackagesOf(total, g.K_NuInBox);
        v.Takhfif = existing->Takhfif;
        if (update(*existing, v, true))
            r.rowId = existing->RowID;
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    r.box = BoxAfter::Clear;
    return r;
}

// Adds a new line in every case, with no search for a repeat and no stock or purchase-price check.
// The price stored in the basket gives way to a formula price above 0, if IsFormaulAble allows
// one.
AddResult GoodsAdder::AddBasketGoods(const GoodsRow& g, Currency price, Quantity q)
{
    AddResult r;
    db::Connection& server = m_ctx.store->serverConnection();
    ValueOfFormul = formulaPrice(g.K_Code, IsFormaulAble);
    if (ValueOfFormul > Currency())
        price = ValueOfFormul;
    LineValues v;
    v.Price = price;
    v.K_Qty1 = q;
    v.K_Qty2 = PackagesOf(q, g.K_NuInBox);
    // The basket's own flag can switch the per-line discount off, which also changes the tax
    // computed next.
    if (m_ctx.rule.perLine() && ISTakhfifable)
        v.Takhfif = app::RetailDiscountOf(server, g.K_Code, price, q);
    if (m_ctx.CalcTaxIsEnable)
        app::KalaTaxAmounts(server, g.K_Code, q, price, v.Takhfif, v.K_Tax, v.K_Duty);
    r.rowId = insert(g, v);
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    r.box = BoxAfter::Clear;
    return r;
}

// Builds the line from the barcode's own figures where it has them, and from the goods, the
// customer and the discount rule where it does not.
AddResult GoodsAdder::AddWeighedGoods(const GoodsRow& g, const QString& barcode)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    const WeightBarcodeLayout& l = m_s.layouts.weight;
    const auto w = DecodeWeighedBarcode(barcode, l, r);
    if (!w)
        return r;
    db::Connection& server = m_ctx.store->serverConnection();
    Currency price;
    // A price in the barcode wins, and then neither the formula nor the list price is consulted.
    if (w->price) {
        price = *w->price;
    } else {
        // The formula price of this goods, never one left from the goods before it.
        ValueOfFormul = formulaPrice(g.K_Code, true);
        price = ValueOfFormul > Currency() ? ValueOfFormul : g.listPrice;
        if (!(price > Currency())) {
            ShowInfoMessage(AddTexts::WeighedNoPrice);
            r.outcome = AddOutcome::Refused;
            return r;
        }
    }
    // A layout without a weight part stands for one unit. The quantity already on the line is
    // added before the rule discount and tax are computed, so these cover the whole line: 0.750
    // plus 0.500 is worked out as 1.250.
    Quantity q = l.weightLen != 0 ? w->weight : Quantity::fromWhole(1);
    const auto existing = WorkingLineOf(g.K_Code);
    if (existing)
        q += existing->K_Qty1;
    LineValues v;
    v.Price = price;
    v.K_Qty1 = q;
    v.K_Qty2 = PackagesOf(q, g.K_NuInBox);
    CalcMyKalaTakhfif =
        m_ctx.rule.perLine() ? app::RetailDiscountOf(server, g.K_Code, price, q) : Currency();
    // A layout with a discount part settles the discount, even when the barcode yields none.
    // Otherwise an active rule supplies it, which is 0 unless the rule works per line.
    if (l.discountLen != 0)
        v.Takhfif = w->discount.value_or(Currency());
    else if (m_ctx.rule.active())
        v.Takhfif = CalcMyKalaTakhfif;
    if (m_ctx.CalcTaxIsEnable) {
        const Currency tax = w->tax.value_or(Currency());
        // A tax above or below 0 in the barcode is taken as it stands, and K_Duty keeps its
        // default; only without one are both computed.
        if (!tax.isZero())
            v.K_Tax = tax;
        else
            app::KalaTaxAmounts(server, g.K_Code, q, price, v.Takhfif, v.K_Tax, v.K_Duty);
    }
    if (existing) {
        if (update(*existing, v, false))
            r.rowId = existing->RowID;
    } else {
        r.rowId = insert(g, v);
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    return r;
}

// Price, discount and tax are taken from the receipt as given, with no stock check, formula price
// or discount rule. Goods not offered here give the default outcome.
AddResult GoodsAdder::AddScaleReceiptLine(const QString& K_Code, Currency tax, Currency discount,
                                          Currency price, Quantity q)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    const auto g =
        OpenGoodsRow(m_ctx.store->serverConnection(), A_Code, K_Code, m_ctx.PosPriceField);
    if (!g)
        return r;
    // A weighed goods comes in grams.
    if (g->Point_Flag)
        q = Quantity::fromScaled(
            std::int64_t(divideRounded(q.scaled(), 1000, Rounding::HalfAwayFromZero)));
    LineValues v;
    v.Price = price;
    v.Takhfif = discount;
    v.K_Tax = tax;
    const auto existing = WorkingLineOf(K_Code);
    if (existing) {
        v.K_Qty1 = existing->K_Qty1 + q;
        v.K_Qty2 = PackagesOf(v.K_Qty1, g->K_NuInBox);
        if (update(*existing, v, false))
            r.rowId = existing->RowID;
    } else {
        v.K_Qty1 = q;
        v.K_Qty2 = PackagesOf(q, g->K_NuInBox);
        r.rowId = insert(*g, v);
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    return r;
}

// With no box text and both modes off, q reaches AddScannedGoods unchanged unless one of the gates
// or the dialog steps in.
AddResult GoodsAdder::AddCardGoods(const QString& K_Code, Quantity q)
{
    return AddGoodsByCode(K_Code, false, false, QString(), q);
}

// Adds the goods stored under a key and returns how many lines were written. An empty A_Code or a
// key without a basket gives 0.
int GoodsAdder::AddBasket(QChar key)
{
    ISTakhfifable = true;
    IsFormaulAble = true;
    if (A_Code.isEmpty())
        return 0;
    struct BasketLine
    {
        QString K_Code;
        Quantity qty;
        Currency price;
        bool formula, discount;
    };
    // The rows are read into a list first, so the query is finished before the loop runs others on
    // the same connection.
    QList<BasketLine> lines;
    {
        Query q(m_ctx.store->serverConnection(),
                QStringLiteral("SELECT b.K_Code, b.K_Qty, b.K_Price, r.B_FormaulAble, "
                               "r.B_Takhfifable FROM Pos_Basket b JOIN Pos_Key_Redifinition r ON "
                               "b.Pr_Row_Id = r.Row_Id WHERE r.Pos_KeyTitle = :Key AND "
                               "r.Pos_Isbasket = 1 ORDER BY b.RowId"));
        q.bind(QStringLiteral("Key"), QString(key.toLower()));
        q.exec();
        while (q.next())
            lines.append({q.at(0).toString(), q.at(1).toQuantity(), q.at(2).toCurrency(),
                          q.at(3).toBool(), q.at(4).toBool()});
    }
    if (lines.isEmpty())
        return 0;
    // The flags belong to the key, not to single goods, so the first row's values serve the whole
    // basket. AddBasketGoods reads them from the object, so they must be set before the loop.
    ISTakhfifable = lines.first().discount;
    IsFormaulAble = lines.first().formula;
    int added = 0, skipped = 0;
    for (const BasketLine& b : lines) {
        if (showCode)
            showCode(b.K_Code);
        const auto g =
            OpenGoodsRow(m_ctx.store->serverConnection(), A_Code, b.K_Code, m_ctx.PosPriceField);
        if (!g) {
            ++skipped;
            continue;
        }
        if (AddBasketGoods(*g, b.price, b.qty).outcome == AddOutcome::Added)
            ++added;
        else
            ++skipped;
        if (showCode)
            showCode(QString());
    }
    // Goods not offered here and failed inserts share one message at the end, so a long basket
    // does not stop at each of them.
    if (skipped > 0)
        ShowInfoMessage(AddTexts::BasketSkipped);
    return added;
}

// Finds a receipt by all four parts of its key and adds its rows in order. The scale's product ids
// are matched as technical codes; rows without a match are passed over, so the count returned can
// be lower than the number of rows.
int GoodsAdder::ImportScaleReceipt(const ScaleReceiptKey& key)
{
    struct ReceiptRow
    {
        QString product;
        Quantity qty;
        Currency price, discount, tax;
    };
    QList<ReceiptRow> rows;
    {
        Query q(m_ctx.store->serverConnection(),
                QStringLiteral("SELECT RD.Product_id, RD.Weight_quantity, RD.Price, RD.Discount, "
                               "RD.Plu_tax FROM ReceiptHeader RH JOIN ReceiptDetail RD ON "
                               "RH.RowID = RD.HeaderRowID WHERE RH.Serial_no = :S AND "
                               "RH.Receipt_no = :R AND RH.Gorfeh_name = :B AND "
                               "RH.Workstation_number = :D ORDER BY RD.RowID"));
        q.bind(QStringLiteral("S"), key.serial)
            .bind(QStringLiteral("R"), key.receipt)
            .bind(QStringLiteral("B"), key.booth)
            .bind(QStringLiteral("D"), key.device);
        q.exec();
        while (q.next())
            rows.append({q.at(0).toString(), q.at(1).toQuantity(), q.at(2).toCurrency(),
                         q.at(3).toCurrency(), q.at(4).toCurrency()});
    }
    int added = 0;
    for (const ReceiptRow& row : rows) {
        const auto k = GoodsByTechnicalCode(m_ctx.store->serverConnection(), row.product);
        if (!k)
            continue;
        if (AddScaleReceiptLine(*k, row.tax, row.discount, row.price, row.qty).outcome ==
            AddOutcome::Added)
            ++added;
    }
    return added;
}

// Lists a default price first, if there is one above 0, then the stored prices numbered in RowId
// order. With no formula price, a callerPrice of 500 and two stored rows, the list has three
// entries: 500, then numbers 1 and 2.
QList<PriceChoice> PriceChoicesOf(db::Connection& server, const QString& K_Code,
                                  Currency callerPrice, int businessKind, qint64 groupId,
                                  const QString& customerCode)
{
    QList<PriceChoice> rows;
    Currency def;
    if (businessKind != 0 && groupId != 0 && !customerCode.isEmpty())
        def = app::PriceForCustomer(server, customerCode, K_Code);
    // The caller's price is only a fallback for a missing formula price.
    if (!(def > Currency()) && callerPrice > Currency())
        def = callerPrice;
    if (def > Currency())
        rows.append({QStringLiteral("قیمت پیش فرض "), def, Currency()});
    Query q(server, QStringLiteral("SELECT K_PriceFo, K_PriceMasraf FROM KalaPrices WHERE "
                                   "K_Code = :K ORDER BY RowId"));
    q.bind(QStringLiteral("K"), K_Code);
    q.exec();
    int n = 0;
    while (q.next())
        rows.append({QStringLiteral("قیمت تعریف شده") + QString::number(++n), q.at(0).toCurrency(),
                     q.at(1).toCurrency()});
    return rows;
}

// Rounds to whole currency with halves away from zero, so 1250.5 becomes 1251.
Currency ChosenPrice(const PriceChoice& row)
{
    return row.K_MPrice.rounded(0, Rounding::HalfAwayFromZero);
}

// Checks the code on the server connection but writes on the line connection, where the invoice
// lines are kept. An unknown code returns false and leaves the line as it was; true says only that
// the code exists.
bool SetLineSeller(WorkingInvoiceStore& store, qint64 rowId, const QString& P_Code)
{
    const db::Field found =
        Query::scalar(store.serverConnection(),
                      QStringLiteral("SELECT P_Code FROM Personnel WHERE P_Code = :P LIMIT 1"),
                      {{QStringLiteral("P"), P_Code}});
    if (found.isNull())
        return false;
    // Stores the code as Personnel holds it, not as it was passed in.
    Query(store.lineConnection(),
          QStringLiteral("UPDATE TmpDFactor SET K_Desc = :KDesc WHERE RowID = :SRowID"))
        .bind(QStringLiteral("KDesc"), found.toString())
        .bind(QStringLiteral("SRowID"), qlonglong(rowId))
        .exec();
    return true;
}

} // namespace tavrik::retail
