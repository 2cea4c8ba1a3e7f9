/*
 * Adds, changes and deletes the lines of a working return invoice, from a scan, a dialog or an
 * aggregate barcode. A scan is resolved to a goods code, and AddGoodsByCode then picks a one-unit
 * add, a weighed-label add or the dialog. Single-line inserts and updates end in write, which puts
 * the change, ShareCopiedSale and the refresh callback into one transaction. TmpFaktorID names the
 * invoice and SelectedAnbarCode the warehouse, so both must be set before goods are added. Lines
 * are read through the line connection, goods and prices through the server connection.
 */
#include "retail/ReturnLines.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/win/Beep.h"
#include "retail/procedures/retail_return.h"

namespace tavrik::retail {

using db::Query;

// Takes a snapshot of the options, so a later change of an option does not reach a ReturnLines
// already built. The customer's code and group are not filled here, and priceOf asks for a
// customer price only when both are set.
ReturnSettings ReturnSettingsFromOptions()
{
    ReturnSettings s;
    s.weight = AddSettingsFromOptions().layouts.weight;
    s.CalcTaxIsEnable = app::Opt.CalcTaxIsEnable;
    s.PosPriceField =
        app::PosPriceField.isEmpty() ? QStringLiteral("List_PrRe") : app::PosPriceField;
    s.SysActionOnRepeatKala = app::Opt.SysActionOnRepeatKala;
    s.canChangePrice = app::HasCapability(3);
    s.editionLevel = app::FeatureLevel;
    s.useLocalTmpDB = app::UseLocalTmpDB;
    return s;
}

// Every path that writes a quantity in units gets its box count here, so that the rounding
// direction stays the same for all of them.
Quantity ReturnBoxCount(Quantity q, Quantity nuInBox)
{
    return PackagesOf(q, nuInBox, Rounding::Upward);
}

// The pair is units first, packages second, matching K_Qty1 and K_Qty2. An empty result means the
// answer can't be turned into units, and the callers then write nothing.
std::optional<std::pair<Quantity, Quantity>> ReturnDialogQuantities(const DialogLine& d,
                                                                    Quantity nuInBox)
{
    if (d.packing == SP_Kala)
        return std::pair{d.quantity, ReturnBoxCount(d.quantity, nuInBox)};
    if (d.packing == SP_Pack && !nuInBox.isZero()) {
        // Both factors are scaled, so the product carries the scale twice and one division takes
        // it out again. With a scale of 1000, 2.5 packs of 12 are 2500 * 12000 = 30000000, divided
        // by 1000 gives 30000, which is 30 units. The 128-bit type keeps the product from
        // overflowing before the division.
        const __int128 units = divideRounded(__int128(d.quantity.scaled()) * nuInBox.scaled(),
                                             Quantity::scale, Rounding::Upward);
        return std::pair{Quantity::fromScaled(std::int64_t(units)), d.quantity};
    }
    // Reached by a pack answer for goods without a box size, and by any packing other than the two
    // above.
    return std::nullopt;
}

// AddAggregateBarcode reads an empty text as acceptance, so a refusal code needs its own case
// here, or its row is shared and refreshed like a stored one.
QString AggregateBarcodeMessage(int answer)
{
    switch (answer) {
    case -1:
        return QStringLiteral("در درج کالا در جدول تمپ خطايي بوجود آمده است.");
    case -2:
        return QStringLiteral("تنظيمات مربوط به نوع بارکد تجميعي انتخاب شده صحيح نمي باشد.");
    case -3:
        return QStringLiteral("طول کد وارد شده با طول کد تعيين شده در تنظيمات يکسان نمي باشد.");
    case -4:
        return QStringLiteral("کد کاربر مورد نظر در جدول کالا موجود نمي باشد.");
    case -5:
        return QStringLiteral("کد کاربر وارد شده معادل هيچ کد کالايي نمي باشد.");
    case -6:
        return QStringLiteral("سريال وارد شده در سيستم موجود نمي باشد.");
    case -7:
        return QStringLiteral("تاريخ انقضاي وارد شده در سيستم موحود نمي باشد.");
    case -8:
        return QStringLiteral("اين شماره سريال قبلاً براي کالاي شما انتخاب شده است");
    default:
        return {};
    }
}

ReturnLines::ReturnLines(WorkingInvoiceStore& store, ReturnSettings settings)
    : m_store(store), m_s(std::move(settings))
{
}

void ReturnLines::beep(int ms)
{
    if (tone) {
        tone(ms);
        return;
    }
    win::PlayBeep(3300, ms);
    win::PlayBeep(0, 0);
}

// The callback returns the written row's id, or 0 when nothing was written; in that case neither
// the sharing nor the refresh runs. The refresh comes last and still inside the transaction, so it
// sees the line after the sharing.
qint64 ReturnLines::write(const std::function<qint64()>& w)
{
    qint64 row = 0;
    InOneTransaction(m_store.lineConnection(), [&] {
        row = w();
        // A copy of a sale gives back what was paid for the quantities it now holds.
        if (row > 0)
            database::ShareCopiedSale(m_store.lineConnection(), TmpFaktorID);
        if (row > 0 && refresh)
            refresh(row);
    });
    return row;
}

// Does not go through write, because no row is left to refresh. The sharing is still needed, since
// the invoice's quantities have changed.
void ReturnLines::DeleteLine(qint64 rowId)
{
    InOneTransaction(m_store.lineConnection(), [&] {
        m_store.deleteLine(TmpFaktorID, rowId);
        database::ShareCopiedSale(m_store.lineConnection(), TmpFaktorID);
    });
}

std::optional<GoodsRow> ReturnLines::goodsRow(const QString& A_Code, const QString& K_Code)
{
    return OpenGoodsRow(m_store.serverConnection(), A_Code, K_Code, m_s.PosPriceField);
}

// Finds the line that a repeated goods is merged into. If the goods stands on several lines, the
// one with the lowest RowID is taken.
std::optional<InvoiceLine> ReturnLines::lineOf(const QString& A_Code, const QString& K_Code)
{
    const db::Field row = Query::scalar(
        m_store.lineConnection(),
        QStringLiteral("SELECT MIN(RowID) FROM TmpDFactor WHERE Id = :Id AND A_Code = :A AND "
                       "K_Code = :K"),
        {{QStringLiteral("Id"), qlonglong(TmpFaktorID)},
         {QStringLiteral("A"), A_Code},
         {QStringLiteral("K"), K_Code}});
    // MIN without a matching row still yields one row, holding NULL, so the test is for null and
    // not for an empty result.
    if (row.isNull())
        return std::nullopt;
    return m_store.line(TmpFaktorID, row.toInt64());
}

// The amounts are cleared first, so with tax switched off the line gets zeros and not old values.
// The quantity must be the line's whole new quantity, not the part just added, because the result
// replaces the line's tax.
void ReturnLines::taxOf(const QString& K_Code, Currency price, Quantity q, LineValues& v)
{
    v.K_Tax = Currency();
    v.K_Duty = Currency();
    if (m_s.CalcTaxIsEnable)
        app::KalaTaxAmounts(m_store.serverConnection(), K_Code, q, price, Currency(), v.K_Tax,
                            v.K_Duty);
}

qint64 ReturnLines::insert(const GoodsRow& g, LineValues v)
{
    v.A_Code = g.A_Code;
    v.K_Code = g.K_Code;
    v.K_Name1 = g.K_Name1;
    v.weighed = g.Point_Flag;
    v.Takhfif = Currency();
    return write([&] { return m_store.insertLine(TmpFaktorID, v); });
}

// The line's identity and description come from the stored line, so callers fill only price,
// quantities and tax. Keeping K_Desc matters because FirstLineWithoutPersonnel treats a line with
// an empty one as lacking its personnel.
bool ReturnLines::update(const InvoiceLine& line, LineValues v)
{
    v.A_Code = line.A_Code;
    v.K_Code = line.K_Code;
    v.K_Name1 = line.K_Name1;
    v.K_Desc = line.K_Desc;
    v.Takhfif = Currency();
    // Turns the store's yes or no into the row id that write expects, with 0 for a line that was
    // not updated.
    return write([&] { return m_store.updateLine(line.RowID, v) ? line.RowID : 0; }) > 0;
}

// A positive customer price wins, then a positive list price, else zero: with no customer price
// and a list price of 500 the result is 500. It also leaves the customer price in the
// CustomerPrice member, cleared at each call so that the previous goods' price can't linger.
Currency ReturnLines::priceOf(const GoodsRow& g)
{
    CustomerPrice = Currency();
    if (m_s.editionLevel >= 2 && m_s.groupId != 0 && !m_s.guyCode.isEmpty())
        CustomerPrice = app::PriceForCustomer(m_store.serverConnection(), m_s.guyCode, g.K_Code);
    if (CustomerPrice > Currency())
        return CustomerPrice;
    if (g.listPrice > Currency())
        return g.listPrice;
    return {};
}

AddResult ReturnLines::ScanGoods(const ScanAction& a)
{
    AddResult r;
    db::Connection& server = m_store.serverConnection();
    // If the goods part of a weighed label leads to no goods of this warehouse, control falls
    // through and the whole text is looked up as an ordinary code.
    if (!a.weightGoodsPart.isEmpty()) {
        // Only a goods of the chosen warehouse's list counts.
        if (const auto k = GoodsByTechnicalCode(server, a.weightGoodsPart))
            if (goodsRow(SelectedAnbarCode, *k))
                return AddGoodsByCode(*k, true, a.text);
    }
    QString K_Code;
    if (app::LookUpKalaCode(server, SelectedAnbarCode, a.text, K_Code) && !K_Code.isEmpty())
        return AddGoodsByCode(K_Code, false, a.text);
    beep(50);
    ShowInfoMessage(ReturnTexts::NotFound);
    r.outcome = AddOutcome::NotFound;
    r.box = BoxAfter::Select;
    return r;
}

AddResult ReturnLines::dialog(const GoodsRow& g, BoxAfter onCancel)
{
    return DialogAnswer(RunGoodsLineDialog(g), onCancel);
}

// The order of the checks matters: the missing price comes before the tracking and weighing test,
// and weighed labels skip both because they bring or look up their own price. An empty or unknown
// code returns the default result without a message.
AddResult ReturnLines::AddGoodsByCode(const QString& K_Code, bool weightMode,
                                      const QString& boxText)
{
    AddResult r;
    if (K_Code.isEmpty())
        return r;
    const auto g = goodsRow(SelectedAnbarCode, K_Code);
    if (!g)
        return r;
    // Goods come back into the warehouse: no stock is needed, so none is asked for.
    if (g->listPrice.isZero() && !weightMode) {
        beep(100);
        ShowInfoMessage(ReturnTexts::NoPrice);
        // A cashier with the right to change prices may still enter the goods through the dialog;
        // without it the goods is refused.
        if (m_s.canChangePrice)
            return dialog(*g, BoxAfter::Select);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Select;
        return r;
    }
    // One scan can't tell the serial or weight of such goods, so the dialog asks for the details.
    if ((g->tracked() || g->Point_Flag) && !weightMode)
        return dialog(*g, BoxAfter::Keep);
    const QString text = boxText.trimmed();
    // Only a text of exactly the configured label length is decoded. With barLen 13, a
    // 12-character text in weight mode is added as one unit instead.
    if (weightMode && text.size() == m_s.weight.barLen)
        return AddWeighedKala(*g, text);
    return AddOneKala(*g);
}

AddResult ReturnLines::AddOneKala(const GoodsRow& g)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    const Currency price = priceOf(g);
    LineValues v;
    // A repeated scan raises the existing line by one and keeps that line's price, even if the
    // goods' price has changed since. The boxes are counted afresh from the new total: 3 units
    // become 4, and the box count is that of 4, not the old count plus one.
    if (const auto existing = lineOf(g.A_Code, g.K_Code)) {
        v.Price = existing->Price;
        v.K_Qty1 = existing->K_Qty1 + Quantity::fromWhole(1);
        v.K_Qty2 = ReturnBoxCount(v.K_Qty1, g.K_NuInBox);
        taxOf(g.K_Code, g.listPrice, v.K_Qty1, v);
        if (update(*existing, v))
            r.rowId = existing->RowID;
    } else {
        v.Price = price;
        v.K_Qty1 = Quantity::fromWhole(1);
        v.K_Qty2 = ReturnBoxCount(v.K_Qty1, g.K_NuInBox);
        taxOf(g.K_Code, g.listPrice, v.K_Qty1, v);
        r.rowId = insert(g, v);
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    return r;
}

AddResult ReturnLines::AddWeighedKala(const GoodsRow& goods, const QString& barcode)
{
    AddResult r;
    r.box = BoxAfter::Clear;
    // On a label that can't be decoded, the decoder has already put the outcome into r, so it is
    // returned as it stands.
    const auto w = DecodeWeighedBarcode(barcode, m_s.weight, r);
    if (!w)
        return r;
    GoodsRow g = goods;
    // The box size is read afresh from the server before it is used.
    if (const auto fresh = goodsRow(goods.A_Code, goods.K_Code))
        g = *fresh;
    Currency price;
    if (w->price) {
        price = *w->price;
    } else {
        // The goods' own retail price; a customer price plays no part for a label.
        price = Query::scalar(m_store.serverConnection(),
                              QStringLiteral("SELECT COALESCE(K_PrRe, 0) FROM KalaId WHERE "
                                             "K_Code = :K"),
                              {{QStringLiteral("K"), g.K_Code}})
                    .toCurrency();
        if (price.isZero()) {
            ShowInfoMessage(AddTexts::WeighedNoPrice);
            r.outcome = AddOutcome::Refused;
            return r;
        }
    }
    // The label's discount is read (a bad one refuses the label above) and never applied.
    const Currency labelTax = w->tax.value_or(Currency());
    // Tax switched off overrides everything, even a tax printed on the label. Otherwise a non-zero
    // label tax is taken as K_Tax with no duty, and only without one are both computed from price
    // and quantity.
    const auto taxes = [&](Quantity q, LineValues& v) {
        if (!m_s.CalcTaxIsEnable) {
            v.K_Tax = v.K_Duty = Currency();
        } else if (!labelTax.isZero()) {
            v.K_Tax = labelTax;
            v.K_Duty = Currency();
        } else {
            taxOf(g.K_Code, price, q, v);
        }
    };
    const Quantity weight = m_s.weight.weightLen != 0 ? w->weight : Quantity::fromWhole(1);
    if (!(w->weight > Quantity())) {
        // A label of no weight names no quantity to take back.
        ShowInfoMessage(LineTexts::NotPositive);
        r.outcome = AddOutcome::Refused;
        r.box = BoxAfter::Select;
        return r;
    }
    LineValues v;
    // The price applies to the whole line, also when the label is merged into an existing one: 1.5
    // at 100 followed by a label of 0.5 at 120 becomes 2.0 at 120. AddOneKala, by contrast, keeps
    // the old price.
    v.Price = price;
    if (const auto existing = lineOf(g.A_Code, g.K_Code)) {
        v.K_Qty1 = existing->K_Qty1 + weight;
        v.K_Qty2 = ReturnBoxCount(v.K_Qty1, g.K_NuInBox);
        taxes(v.K_Qty1, v);
        if (update(*existing, v))
            r.rowId = existing->RowID;
    } else {
        v.K_Qty1 = w->weight;
        v.K_Qty2 = ReturnBoxCount(v.K_Qty1, g.K_NuInBox);
        taxes(v.K_Qty1, v);
        r.rowId = insert(g, v);
    }
    r.outcome = r.rowId > 0 ? AddOutcome::Added : AddOutcome::Nothing;
    return r;
}

bool ReturnLines::RunGoodsLineDialog(const GoodsRow& g)
{
    if (!goodsLineDialog)
        return false;
    // Tells SaveSelectedKala to insert a new line. It is cleared only when an existing line is
    // found and is to be edited.
    RepeatKala = true;
    DialogLine d;
    d.quantity = Quantity::fromWhole(1);
    d.price = priceOf(g);
    // With setting 1 the cashier is told of the repeat and edits the found line; with 2 a question
    // decides, Yes for a new line and No for the found one. With 0 no search is made and a new
    // line always results.
    if (m_s.SysActionOnRepeatKala == 1 || m_s.SysActionOnRepeatKala == 2) {
        if (const auto found = lineOf(g.A_Code, g.K_Code)) {
            d.quantity = found->K_Qty1;
            d.price = found->Price;
            d.RecordId = found->RowID;
            d.desc = found->K_Desc;
            if (m_s.SysActionOnRepeatKala == 1) {
                ShowInfoMessage(ReturnTexts::RepeatedNotice);
                RepeatKala = false;
            } else if (ShowQuestionMessage(AddTexts::RepeatedQuestion, mtWarning, mbYes | mbNo) ==
                       mrYes) {
                // For a new line the found quantity, record and description are dropped, while the
                // found line's price stays as the dialog's starting price.
                d.quantity = Quantity();
                d.RecordId = 0;
                d.desc.clear();
            } else {
                RepeatKala = false;
            }
        }
    }
    if (!goodsLineDialog(g, d))
        return false;
    return SaveSelectedKala(g, d) > 0;
}

// Returns the row written, or 0 when nothing was. It relies on RepeatKala as RunGoodsLineDialog
// left it, so it must follow that dialog for the same goods.
qint64 ReturnLines::SaveSelectedKala(const GoodsRow& g, const DialogLine& d)
{
    if (m_s.SysActionOnRepeatKala < 0 || m_s.SysActionOnRepeatKala > 2)
        return 0;
    const auto qty = ReturnDialogQuantities(d, g.K_NuInBox);
    if (!qty) {
        // A quantity of unknown packing is not written at all.
        ShowInfoMessage(AddTexts::DialogPackingError);
        return 0;
    }
    LineValues v;
    v.K_Qty1 = qty->first;
    v.K_Qty2 = qty->second;
    v.Price = d.price;
    taxOf(g.K_Code, v.Price, v.K_Qty1, v);
    const bool newLine = m_s.SysActionOnRepeatKala == 0 || RepeatKala;
    if (newLine)
        return insert(g, v);
    // The line is looked up again after the dialog, and if it has gone in the meantime nothing is
    // written.
    const auto line = lineOf(g.A_Code, g.K_Code);
    if (!line)
        return 0;
    return update(*line, v) ? line->RowID : 0;
}

QuantityResult ReturnLines::ChangeRowQty(qint64 rowId, const QuantityChange& change)
{
    const auto line = m_store.line(TmpFaktorID, rowId);
    if (!line)
        return QuantityResult::LineVanished;
    // A goods no longer offered counts as one without tracking, weighing or boxes.
    GoodsRow g;
    if (const auto row = goodsRow(line->A_Code, line->K_Code))
        g = *row;
    // A tracked line's quantity belongs to its serial or expiry details, so it can't be changed by
    // a bare number.
    if (g.tracked())
        return QuantityResult::Tracked;
    const auto q = NewLineQuantity(change, line->K_Qty1, g.Point_Flag, Rounding::Upward);
    if (!q)
        return QuantityResult::NotPositive;
    LineValues v;
    v.Price = line->Price;
    v.K_Qty1 = *q;
    v.K_Qty2 = ReturnBoxCount(*q, g.K_NuInBox);
    taxOf(line->K_Code, line->Price, *q, v);
    // The line was there at the start, so a failed update is reported as a line that has vanished.
    return update(*line, v) ? QuantityResult::Changed : QuantityResult::LineVanished;
}

// The vanished flag is raised only when the line exists but its goods can no longer be opened. A
// missing line, a cancelled dialog and an unusable packing return false with the flag down.
bool ReturnLines::EditLine(qint64 rowId, bool* vanished)
{
    if (vanished)
        *vanished = false;
    const auto line = m_store.line(TmpFaktorID, rowId);
    if (!line || !goodsLineDialog)
        return false;
    const auto g = goodsRow(line->A_Code, line->K_Code);
    if (!g) {
        if (vanished)
            *vanished = true;
        return false;
    }
    DialogLine d;
    d.RecordId = g->tracked() ? line->RowID : 0;
    d.quantity = line->K_Qty1;
    d.price = line->Price;
    d.discount = line->Takhfif;
    d.desc = line->K_Desc;
    if (!goodsLineDialog(*g, d))
        return false;
    const auto qty = ReturnDialogQuantities(d, g->K_NuInBox);
    if (!qty) {
        ShowInfoMessage(AddTexts::DialogPackingError);
        return false;
    }
    // Read again because the line may have changed or gone while the dialog was open; update
    // copies the description from this fresh state.
    const auto current = m_store.line(TmpFaktorID, rowId);
    if (!current)
        return false;
    LineValues v;
    v.Price = d.price;
    v.K_Qty1 = qty->first;
    v.K_Qty2 = qty->second;
    taxOf(g->K_Code, v.Price, v.K_Qty1, v);
    return update(*current, v);
}

// Bypasses write because setting the seller changes no quantity, so nothing has to be shared
// again.
bool ReturnLines::SetPersonnel(qint64 rowId, const QString& P_Code)
{
    bool set = false;
    InOneTransaction(m_store.lineConnection(), [&] {
        set = SetLineSeller(m_store, rowId, P_Code);
        if (set && refresh)
            refresh(rowId);
    });
    return set;
}

// The query joins the invoice lines with the goods table on the server connection, so it is
// skipped when the lines are kept in a local database. NULL and empty K_Desc both count as
// missing, and the lowest RowID is reported first.
std::optional<LineWithoutPersonnel> ReturnLines::FirstLineWithoutPersonnel()
{
    if (m_s.useLocalTmpDB || TmpFaktorID <= 0)
        return std::nullopt;
    Query q(m_store.serverConnection(),
            QStringLiteral("SELECT D.RowID, D.K_Code, K.K_Name1 FROM TmpDFactor D JOIN KalaId K "
                           "ON K.K_Code = D.K_Code WHERE D.Id = :Id AND K.Karmozd_Per = 1 AND "
                           "COALESCE(D.K_Desc, '') = '' ORDER BY D.RowID LIMIT 1"));
    q.bind(QStringLiteral("Id"), qlonglong(TmpFaktorID));
    if (!q.first())
        return std::nullopt;
    return LineWithoutPersonnel{q.at(0).toInt64(), q.at(1).toString(), q.at(2).toString()};
}

// The procedure writes the line itself, so the sharing and refresh that write would do are
// repeated here, and only for an accepted answer. The caller gets the raw answer and can turn it
// into text with AggregateBarcodeMessage.
int ReturnLines::AddAggregateBarcode(const QString& code, Quantity qty, qint64* rowId)
{
    db::StoredProc sp(m_store.serverConnection(), QStringLiteral("N_TmpBill_Record_BAB;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(TmpFaktorID);
    sp.param(QStringLiteral("A_Code")) = SelectedAnbarCode;
    sp.param(QStringLiteral("BAB_Kind")) = QStringLiteral("E");
    sp.param(QStringLiteral("BAB_Code")) = code;
    for (const char* zero : {"K_Qty2", "Takhfif", "K_Profit", "Hazineh", "Price", "K_Tax",
                             "K_Height", "K_Width", "K_Weight", "K_Num"})
        sp.param(QString::fromLatin1(zero)) = qlonglong(0);
    sp.param(QStringLiteral("K_Kind")) = QStringLiteral("F");
    sp.param(QStringLiteral("K_Qty")) = qty;
    sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
    // The parameter goes in as 0 and comes back with the row's id, so it must be marked before the
    // call for the value to be read afterwards.
    sp.param(QStringLiteral("Id_NIR")).setInputOutput();
    int answer = 0;
    qint64 row = 0;
    InOneTransaction(m_store.lineConnection(), [&] {
        sp.execProc();
        answer = sp.returnValue();
        row = sp.param(QStringLiteral("Id_NIR")).asInt64();
        if (AggregateBarcodeMessage(answer).isEmpty())
            database::ShareCopiedSale(m_store.lineConnection(), TmpFaktorID);
        if (AggregateBarcodeMessage(answer).isEmpty() && refresh)
            refresh(row);
    });
    // The row is handed out whatever the answer was, so the answer has to be checked before the
    // row is used.
    if (rowId)
        *rowId = row;
    return answer;
}

} // namespace tavrik::retail
