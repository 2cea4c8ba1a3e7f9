/*
 * Decides whether a counter sale may be issued, stopping at the first refusal so that the cashier
 * has one problem to correct at a time. RunChecksBeforeIssue is the way in: it looks for a line
 * without a seller, then hands over to ValidateInvoiceHeader, which calls CheckSaleConditions part
 * of the way through. Nothing is kept between calls, so a corrected invoice is simply checked
 * again from the start. The input's store and customer pointers must be set by the caller.
 */
#include "retail/SaleChecks.h"

#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QSet>

namespace tavrik::retail {

using db::Query;

namespace {

// The buyer-data refusals go to the plain message box, the others to the information box.
void plainMessage(const QString& text)
{
    ShowMessageDialog(text, mtInformation, mbOK, true, true);
}

IssueCheck refuse(IssueCheck r, const QString& text)
{
    ShowInfoMessage(text);
    return r;
}

} // namespace

IssueCheckAnswer CheckCommissionSellers(WorkingInvoiceStore& store, qint64 tmpFaktorId)
{
    IssueCheckAnswer a;
    if (store.isLocal())
        return a;
    // NULL and an empty K_Desc both count as no seller. Ordering by RowID makes the single row
    // read below the earliest such line.
    Query q(store.serverConnection(),
            QStringLiteral("SELECT D.RowID, D.K_Code, K.K_Name1 FROM TmpDFactor D JOIN KalaId K ON "
                           "K.K_Code = D.K_Code WHERE D.Id = :Id AND K.Karmozd_Per = 1 AND "
                           "(D.K_Desc IS NULL OR D.K_Desc = '') ORDER BY D.RowID"));
    q.bind(QStringLiteral("Id"), qlonglong(tmpFaktorId));
    if (!q.first())
        return a;
    a.result = IssueCheck::SellerMissing;
    a.sellerRowId = q.at(0).toInt64();
    a.KCodeWithoutDesc = q.at(1).toString();
    const QString name = q.at(2).toString();
    // The values are copied out before the close, so no result stays open on the connection while
    // the message is up.
    q.close();
    ShowInfoMessage(CheckTexts::SellerMissing + name);
    return a;
}

IssueCheck CheckSaleConditions(const IssueCheckInput& in)
{
    db::Connection& server = in.store->serverConnection();
    // The end of the day lets a condition count on its whole starting day: one dated today at
    // 14:00 already applies in the morning.
    const QDateTime at(in.serverDate, QTime(23, 59, 59));
    // The left join keeps an active header that has no goods rows. It comes back with a null
    // K_Code, which sets anyHeader but adds nothing to the set.
    Query active(server, QStringLiteral("SELECT d.K_Code FROM SaleCondition_H h LEFT JOIN "
                                        "SaleCondition_D d ON d.HID = h.SCH_ID WHERE "
                                        "h.SCh_Active = 1 AND h.SCH_AzDate <= :D"));
    active.bind(QStringLiteral("D"), at).exec();
    bool anyHeader = false;
    QSet<QString> conditionGoods;
    while (active.next()) {
        anyHeader = true;
        if (!active.at(0).isNull())
            conditionGoods.insert(active.at(0).toString());
    }
    if (!anyHeader)
        return IssueCheck::Passed;

    QString list;
    bool conditionGoodsSold = false;
    for (const InvoiceLine& l : in.store->lines(in.TmpFaktorID)) {
        // One "code, tab, quantity, newline" entry per invoice line. Goods standing on two lines
        // appear twice; the quantities are not summed here.
        list += l.K_Code + u'\t' + l.K_Qty1.toString() + u'\n';
        conditionGoodsSold = conditionGoodsSold || conditionGoods.contains(l.K_Code);
    }
    const CustomerPanel& panel = in.customer->panel;
    const QString nationalCode = panel.NationalCode.trimmed();
    // Buyer data is demanded only when a condition's goods is on the invoice. The procedure below
    // runs either way once an active header exists.
    if (conditionGoodsSold) {
        if (nationalCode.isEmpty()) {
            plainMessage(CheckTexts::NationalCodeEmpty);
            return IssueCheck::NationalCodeEmpty;
        }
        if (!app::CheckNationalCode(nationalCode)) {
            plainMessage(CheckTexts::NationalCodeWrong);
            return IssueCheck::NationalCodeWrong;
        }
        const InvoiceParty& p = in.customer->party;
        // For the cash desk's default person the name must have been changed from
        // BeforeChangeG_Name, since that party stands for no particular buyer. An empty default
        // code skips this test.
        if (!in.cashDefaultGuyCode.isEmpty() && p.GuyCodeTarafHesab == in.cashDefaultGuyCode) {
            const QString name = panel.Name.trimmed();
            if (name.isEmpty() || name == p.BeforeChangeG_Name) {
                plainMessage(CheckTexts::BuyerNameMissing);
                return IssueCheck::BuyerNameMissing;
            }
        }
        if (panel.Mobile.trimmed().isEmpty()) {
            plainMessage(CheckTexts::MobileEmpty);
            return IssueCheck::MobileEmpty;
        }
    }

    db::StoredProc sp(server, QStringLiteral("CheckConditionSale;1"));
    sp.param(QStringLiteral("B_NationalCode")) = panel.NationalCode;
    // With a valid date, Qt turns the null time into midnight, so the procedure gets the bare day.
    sp.param(QStringLiteral("FactorDate")) = QDateTime(in.serverDate, QTime());
    sp.param(QStringLiteral("KalaList")) = list;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        ShowInfoMessage(CustomerTexts::InsertFailed);
        return IssueCheck::Passed;
    }
    // Only -4 and -3 refuse; every other return value passes.
    switch (sp.returnValue()) {
    case -4:
        return refuse(IssueCheck::OverConditionQty, CheckTexts::OverConditionQty);
    case -3:
        return refuse(IssueCheck::ConditionTooSoon, CheckTexts::ConditionTooSoon);
    default:
        return IssueCheck::Passed;
    }
}

IssueCheck ValidateInvoiceHeader(const IssueCheckInput& in)
{
    // Only the date part is compared, so the first day of the year is accepted. An invalid
    // yearBegin switches the test off.
    if (in.yearBegin.isValid() && in.invoiceDate < in.yearBegin.date())
        return refuse(IssueCheck::DateBeforeYear, CheckTexts::DateBeforeYear);
    if (in.store->lines(in.TmpFaktorID).isEmpty())
        return refuse(IssueCheck::NoLines, CheckTexts::NoLines);
    const InvoiceParty& p = in.customer->party;
    if (p.CodeTarafHesabType == Ct_NonSelected || p.BedehCodeTarafHesab.isEmpty() ||
        p.BestanCodeTarafHesab.isEmpty())
        return refuse(IssueCheck::NoParty, CheckTexts::NoParty);
    const QString number = in.invoiceNumber.trimmed();
    if (number.isEmpty())
        return refuse(IssueCheck::NoNumber, CheckTexts::NoNumber);
    // Persian and Arabic-Indic digits count as the Western ones; anything not a number is not
    // a positive number either.
    QString western;
    // For example U+06F3 less U+06F0 is 3, which is added to '0' and gives '3'. Other characters
    // are kept, so a letter makes the conversion below fail.
    for (QChar ch : number) {
        const ushort u = ch.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            western += QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            western += QChar(u'0' + (u - 0x0660));
        else
            western += ch;
    }
    bool ok = false;
    const qlonglong n = western.toLongLong(&ok);
    if (!ok || n <= 0)
        return refuse(IssueCheck::NumberNotPositive, CheckTexts::NumberNotPositive);
    if (p.GuyCodeTarafHesab.isEmpty())
        return refuse(IssueCheck::NotAPerson, CheckTexts::NotAPerson);
    // CheckSaleConditions has already shown its message, so its answer is returned directly and
    // not through refuse, which would show a second one.
    const IssueCheck conditions = CheckSaleConditions(in);
    if (conditions != IssueCheck::Passed)
        return conditions;
    if (!in.unrecognised.isEmpty())
        return refuse(IssueCheck::UnknownBarcodes, CheckTexts::UnknownBarcodes);
    // Asked last, so the callback runs only for an invoice that has passed everything else.
    if (in.shiftStillOpen && !in.shiftStillOpen())
        return refuse(IssueCheck::ShiftOver, CheckTexts::ShiftOver);
    return IssueCheck::Passed;
}

IssueCheckAnswer RunChecksBeforeIssue(const IssueCheckInput& in)
{
    IssueCheckAnswer a = CheckCommissionSellers(*in.store, in.TmpFaktorID);
    if (!a)
        return a;
    // Only the result is replaced; the seller fields keep their defaults because the first check
    // passed.
    a.result = ValidateInvoiceHeader(in);
    return a;
}

} // namespace tavrik::retail
