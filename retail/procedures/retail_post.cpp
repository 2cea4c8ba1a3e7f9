// The one path by which a working invoice of the server becomes a stored counter invoice (see
// retail_post.h), in named steps: the working header, its lines and the settings it is posted
// with are read and checked, then its payments, additions and deductions, commission and stock;
// every refusal comes before the first write. Then the numbers are taken and the voucher, the
// invoice with its lines, its stock, its payments, its points and its card deductions are
// written, and the working rows are consumed.
#include "retail/procedures/retail_post.h"

#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_tracking.h"
#include "database/procedures/retail_stock.h"
#include "database/procedures/stop_points.h"
#include "database/schema/numbering_lock.h"
#include "platform/db/PipelinedWrites.h"
#include "platform/db/Query.h"
#include "retail/procedures/retail_issue.h"

#include <QHash>

namespace tavrik::database {

namespace {

using db::Query;
using db::Value;
using R = RetailRefusal;

// The sums and texts of the working header.
struct WorkingHeader
{
    QDateTime factorDate;
    Currency sumPrice, sumTakhfif, unTakhfif, sumTax, kahandeh, afzayandeh, total;
    QString note, marketDesc, marketCode, messenger;
    Currency marketPrice;
    qint64 sourceId = 0; // the working invoice the stored one comes from (TmpH_Id)

    Currency discount() const { return sumTakhfif + unTakhfif; }
};

std::optional<WorkingHeader> readWorkingHeader(db::Connection& db, qint64 F,
                                               const IssuedRetail* keep)
{
    Query h(db, QStringLiteral("SELECT Tarikh_faktor, Sum_Price, Sum_Takhfif, Un_Takhfif, "
                               "Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price, Note, "
                               "MarketManDesc, MarketManPrice, PCode_MarketMan, "
                               "PCode_Messenger, Src_TmpId FROM TmpHFactor WHERE Id = :F"));
    h.bind(QStringLiteral("F"), qlonglong(F));
    if (!h.first())
        return std::nullopt;
    WorkingHeader w;
    w.factorDate = h[u"Tarikh_faktor"].isNull() ? Clock::now() : h[u"Tarikh_faktor"].toDateTime();
    w.sumPrice = h[u"Sum_Price"].toCurrency();
    w.sumTakhfif = h[u"Sum_Takhfif"].toCurrency();
    w.unTakhfif = h[u"Un_Takhfif"].toCurrency();
    w.sumTax = h[u"Sum_Tax"].toCurrency();
    w.kahandeh = h[u"Sum_Kahandeh"].toCurrency();
    w.afzayandeh = h[u"Sum_Afzayandeh"].toCurrency();
    w.total = h[u"Tot_Price"].toCurrency();
    w.note = h[u"Note"].toString();
    w.marketDesc = h[u"MarketManDesc"].toString();
    w.marketPrice = h[u"MarketManPrice"].toCurrency();
    w.marketCode = h[u"PCode_MarketMan"].toString().trimmed();
    w.messenger = h[u"PCode_Messenger"].toString();
    w.sourceId = keep ? keep->tmpHId : h[u"Src_TmpId"].isNull() ? F : h[u"Src_TmpId"].toInt64();
    return w;
}

// The count of tracking rows chosen for each line must equal its quantity.
bool trackingMatches(db::Connection& c, const char* table, qint64 header,
                     const QList<WorkingLine>& lines)
{
    Query q(c, QStringLiteral("SELECT TmpDetail_RowId AS R, SUM(Qty) AS Q, COUNT(*) AS N FROM "
                              "&T WHERE TmpHeader_id = :H GROUP BY TmpDetail_RowId"));
    q.macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(table)));
    q.bind(QStringLiteral("H"), qlonglong(header)).exec();
    QHash<qint64, Quantity> chosen;
    while (q.next())
        chosen[q[u"R"].toInt64()] += q[u"Q"].toQuantity();
    q.close();
    for (const WorkingLine& l : lines) {
        const auto it = chosen.constFind(l.rowId);
        if (it != chosen.constEnd() && *it != l.K_Qty1)
            return false;
    }
    return !chosen.contains(0) || chosen.value(0).isZero();
}

// Every line sells a quantity at a price, with as many models and expiry dates as it sells.
R checkLines(db::Connection& db, qint64 F, const QList<WorkingLine>& lines)
{
    if (lines.isEmpty())
        return R::NoLines;
    for (const WorkingLine& l : lines) {
        if (l.K_Qty1 <= Quantity() || l.Price <= Currency())
            return R::ZeroLine;
    }
    if (!trackingMatches(db, "Tmp_Model", F, lines))
        return R::ModelCountMismatch;
    if (!trackingMatches(db, "Tmp_Exp", F, lines))
        return R::ExpiryCountMismatch;
    return R::None;
}

// What the station, the cashier and the store post an invoice with.
struct PostingSetup
{
    QString defaultGuy, defaultWarehouse; // the station's
    QString cashierAcc;
    QString accFo, accTakhfif, accTax, accHazine; // AutoCode's headings
};

R readSetup(db::Connection& db, const QString& cashCode, const QString& cashierCode,
            Currency discount, PostingSetup& s)
{
    {
        Query q(db, QStringLiteral("SELECT Defult_G_Code, Defult_A_Code FROM Cash WHERE "
                                   "Ch_Code = :C"));
        q.bind(QStringLiteral("C"), cashCode);
        if (q.first()) {
            s.defaultGuy = q[u"Defult_G_Code"].toString().trimmed();
            s.defaultWarehouse = q[u"Defult_A_Code"].toString().trimmed();
        }
    }
    if (s.defaultGuy.isEmpty())
        return R::NoDefaultCustomer;
    {
        Query q(db, QStringLiteral("SELECT Chr_AccCode FROM Cashier WHERE Chr_Code = :C"));
        q.bind(QStringLiteral("C"), cashierCode);
        if (q.first())
            s.cashierAcc = q.at(0).toString().trimmed();
    }
    {
        Query q(db, QStringLiteral("SELECT Acc_FO, Acc_FO_Takhfif, Acc_FO_Tax, Acc_Hazine "
                                   "FROM AutoCode ORDER BY RowId LIMIT 1"));
        if (q.first()) {
            s.accFo = q[u"Acc_FO"].toString().trimmed();
            s.accTakhfif = q[u"Acc_FO_Takhfif"].toString().trimmed();
            s.accTax = q[u"Acc_FO_Tax"].toString().trimmed();
            s.accHazine = q[u"Acc_Hazine"].toString().trimmed();
        }
    }
    if (s.accFo.isEmpty())
        return R::NoSaleHeading;
    if (s.accTax.isEmpty())
        s.accTax = s.accFo;
    if (!discount.isZero() && s.accTakhfif.isEmpty())
        return R::NoDiscountHeading;
    return R::None;
}

QString accountOfPerson(db::Connection& c, const QString& guy)
{
    if (guy.trimmed().isEmpty())
        return {};
    Query q(c, QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :G ORDER BY RowId "
                              "LIMIT 1"));
    q.bind(QStringLiteral("G"), guy.trimmed());
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

struct Payment
{
    QString kind, no, desc, seAcc, dtAcc;
    QString traceNo, refNo; // a card terminal's numbers
    QString jary, place;    // a cheque's account number and bank
    QDateTime date;
    Currency price;
};

// Who pays the invoice and how: the temporary payment rows that carry an amount, and the party
// whose account takes what they leave open (or what they pay over).
struct InvoicePayments
{
    QString guy;      // the buyer as given
    QString partyAcc; // the temporary payment's party, else the buyer's own account
    QList<Payment> rows;
    Currency paid;
    bool cardRows = false;  // a row paid by the store's card (kind 4), of any amount
    bool anonymous = false; // the station's default customer, or no party at all
};

R readPayments(db::Connection& db, qint64 V, bool correction, const PostingSetup& s, Currency total,
               InvoicePayments& p)
{
    if (V > 0) {
        Query q(db, QStringLiteral("SELECT Acc_TarafHesab FROM TmpHVajh WHERE Id_Vajh = :V"));
        q.bind(QStringLiteral("V"), qlonglong(V));
        if (!q.first())
            return R::WrongPaymentHeader;
        p.partyAcc = q.at(0).toString().trimmed();
        q.close();

        Query d(db, QStringLiteral("SELECT V_kind, V_No, V_Price, V_Date, V_Desc, Se_Acc, "
                                   "Dt_Acc, V_TraceNo, V_RefNo, Ch_Jary, Ch_Place FROM TmpDVajh "
                                   "WHERE V_Id = :V ORDER BY V_kind, V_Price"));
        d.bind(QStringLiteral("V"), qlonglong(V)).exec();
        while (d.next()) {
            Payment r;
            r.kind = d[u"V_kind"].toString().trimmed();
            r.no = d[u"V_No"].toString();
            r.price = d[u"V_Price"].toCurrency();
            r.date = d[u"V_Date"].toDateTime();
            r.desc = d[u"V_Desc"].toString();
            r.seAcc = d[u"Se_Acc"].toString().trimmed();
            r.dtAcc = d[u"Dt_Acc"].toString().trimmed();
            r.traceNo = d[u"V_TraceNo"].toString();
            r.refNo = d[u"V_RefNo"].toString();
            r.jary = d[u"Ch_Jary"].toString();
            r.place = d[u"Ch_Place"].toString();
            p.cardRows = p.cardRows || r.kind == u"4";
            if (!r.price.isZero())
                p.rows << r;
        }
    } else if (correction) {
        // A correction is always paid again through its own temporary payment.
        return R::WrongPaymentHeader;
    }
    // The station's default customer stands for a buyer without a file; so does an invoice
    // without any party.
    p.anonymous = p.guy == s.defaultGuy || (p.guy.isEmpty() && p.partyAcc.isEmpty());
    for (const Payment& r : p.rows)
        p.paid += r.price;
    if (p.anonymous && p.rows.isEmpty() && !total.isZero())
        return R::NoPayments;
    if (p.anonymous && p.paid != total)
        return R::CashBuyerNotPaid;
    if (p.partyAcc.isEmpty())
        p.partyAcc = accountOfPerson(db, p.guy);
    if (p.paid != total && p.partyAcc.isEmpty())
        return R::NoPartyAccount;
    if (total < Currency())
        return R::NegativeTotal;
    for (const Payment& r : p.rows) {
        if (r.kind == u"0" && s.cashierAcc.isEmpty())
            return R::NoCashierAccount;
        if (r.price < Currency() || (r.kind != u"0" && r.dtAcc.isEmpty()))
            return R::BadPaymentAccount;
    }
    return R::None;
}

// The marketer's commission: an expense of the store owed to the marketer.
struct Commission
{
    bool with = false;
    QString marketAcc;
};

R readCommission(db::Connection& db, const WorkingHeader& h, const PostingSetup& s, Commission& c)
{
    c.with = h.marketPrice > Currency() && !h.marketCode.isEmpty();
    c.marketAcc = c.with ? accountOfPerson(db, h.marketCode) : QString();
    if (c.with && (c.marketAcc.isEmpty() || s.accHazine.isEmpty()))
        return R::BadCommissionAccount;
    return R::None;
}

struct InvoiceNumbers
{
    int rNu = 0, daily = 0, dayKey = 0, hvNu = 0;
    int ghabzNu = 0; // the warehouse issue document's number (H_Ghabz.NuGhabz)
    qint64 linkId = 0;
    QDateTime rTime;
};

// A new invoice's sequence number is the next of its series (never a deleted invoice's), its
// daily number follows what the day holds; a corrected one keeps its own. The warehouse document is
// numbered when the invoice moves stock, and the operation link is opened when the invoice has
// none.
InvoiceNumbers takeNumbers(db::Connection& db, const IssuedRetail* keep, const QDateTime& now,
                           bool movesStock)
{
    InvoiceNumbers n;
    n.rTime = now;
    if (keep) {
        n.rNu = keep->R_Nu;
        n.daily = keep->daily;
        n.dayKey = keep->dayKey;
        n.linkId = keep->linkId;
        n.hvNu = keep->hvNu;
        if (keep->rTime.isValid())
            n.rTime = keep->rTime;
    } else {
        n.dayKey = now.date().toString(QStringLiteral("yyyyMMdd")).toInt();
        n.rNu = TakeSeriesNumber(db, Series::CounterInvoices());
        // What the day holds, else the store's starting number (one statement: it is read
        // under the numbering row).
        n.daily = Query::scalar(db,
                                QStringLiteral("SELECT CASE WHEN COALESCE(D.N, 0) = 0 THEN "
                                               "COALESCE(O.N, 0) ELSE D.N END FROM (SELECT "
                                               "MAX(R_NuOnDAte) AS N FROM H_Retail WHERE R_DayKey "
                                               "= :D) D, (SELECT MAX(NuRetailDailyRefrence) AS N "
                                               "FROM Options_Store) O"),
                                {{QStringLiteral("D"), Value(n.dayKey)}})
                      .toInt();
        ++n.daily;
    }
    // The invoice's issue-document number (Hv_Nu) is the number of its warehouse document: a new
    // one takes the next of the warehouse documents' series, a corrected one keeps both.
    if (keep)
        n.ghabzNu = keep->ghabzNu;
    if (movesStock && n.ghabzNu == 0)
        n.ghabzNu = TakeGhabzNumber(db);
    if (n.hvNu == 0)
        n.hvNu = n.ghabzNu;
    if (n.linkId == 0)
        n.linkId = NewLinkNumber(db, LinkOf::RetailInvoice, n.rNu);
    return n;
}

// The sale's voucher: the payments and what stays open are debited with the discount and the
// deductions, the sale, the tax and the additions are credited, and a commission moves from
// the expense heading to the marketer. A buyer with a file of their own is charged the whole
// invoice and credited each payment on their account, so that their statement lists the sale
// and every payment of it; an anonymous buyer's payments go straight against the sale.
QList<VoucherArticle> saleArticles(const QString& text, const WorkingHeader& h,
                                   const PostingSetup& s, const InvoicePayments& p,
                                   const QList<WorkingItem>& items, const Commission& c)
{
    QList<VoucherArticle> articles;
    const bool onAccount = !p.anonymous && !p.partyAcc.isEmpty();
    if (onAccount)
        articles << VoucherArticle{p.partyAcc, false, h.total, text};
    for (const Payment& r : p.rows) {
        const QString note = r.desc.isEmpty() ? text : r.desc;
        articles << VoucherArticle{r.kind == u"0" ? s.cashierAcc : r.dtAcc, false, r.price, note};
        if (onAccount)
            articles << VoucherArticle{p.partyAcc, true, r.price, note};
    }
    if (!onAccount && p.paid < h.total)
        articles << VoucherArticle{p.partyAcc, false, h.total - p.paid, text};
    articles << VoucherArticle{s.accTakhfif, false, h.discount(), text};
    for (const WorkingItem& it : items)
        articles << VoucherArticle{it.accCode, it.kind == 1, it.price,
                                   it.desc.isEmpty() ? text : it.desc};
    articles << VoucherArticle{s.accFo, true, h.sumPrice, text};
    articles << VoucherArticle{s.accTax, true, h.sumTax, text};
    if (!onAccount && p.paid > h.total)
        articles << VoucherArticle{p.partyAcc, true, p.paid - h.total, text};
    if (c.with) {
        const QString d = h.marketDesc.isEmpty() ? text : h.marketDesc;
        articles << VoucherArticle{s.accHazine, false, h.marketPrice, d};
        articles << VoucherArticle{c.marketAcc, true, h.marketPrice, d};
    }
    return articles;
}

struct InvoiceVoucher
{
    bool with = false;
    int sanadNum = 0; // the number users see
    int sanadA = 0;   // the number H_Retail keeps
};

// A new invoice gets a voucher when the store posts one with each invoice; a corrected
// invoice's voucher is written again under its numbers.
InvoiceVoucher postVoucher(db::Connection& db, const IssuedRetail* keep, const QString& text,
                           qint64 linkId, const QList<VoucherArticle>& articles,
                           const QDateTime& date)
{
    InvoiceVoucher v;
    v.with = keep ? keep->sanadA > 0
                  : Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(SodoreWithSanad), 0) "
                                                     "FROM Options_Store"))
                            .toInt() == 1;
    if (!v.with)
        return v;
    PostedVoucher posted;
    if (keep) {
        posted = VoucherNumbers(db, keep->sanadA);
        if (posted.mNum == 0)
            posted.mNum = NextVoucherNumbers(db).mNum;
        ReplaceAutomaticVoucher(db, posted, date, text, articles, linkId);
    } else {
        posted = PostAutomaticVoucher(db, date, text, articles, linkId);
    }
    v.sanadNum = posted.mNum;
    v.sanadA = posted.aNum;
    return v;
}

// The buyer's texts are kept for an anonymous buyer only; a buyer with a file has them there.
struct BuyerTexts
{
    Value name, addr, tel, mobile, nationalCode;
};

BuyerTexts buyerTexts(const RetailPostInput& in, bool anonymous)
{
    const IssuedRetail* keep = in.keep;
    const Value none = Value::null(Value::Type::Text);
    return BuyerTexts{anonymous ? (keep ? keep->B_Name : in.B_Name) : none,
                      anonymous ? (keep ? keep->B_Addr : in.B_Addr) : none,
                      anonymous ? (keep ? keep->B_Tel : in.B_Tel) : none,
                      anonymous ? (keep ? keep->B_Mobile : in.B_Mobile) : none,
                      keep ? keep->B_NationalCode : in.B_NationalCode};
}

struct RetailHeader
{
    const WorkingHeader& h;
    const PostingSetup& setup;
    const InvoicePayments& pay;
    const InvoiceNumbers& numbers;
    const InvoiceVoucher& voucher;
    bool movesStock;
};

void writeRetailHeader(db::Connection& db, const RetailPostInput& in, const QString& cashCode,
                       const QString& cashierCode, const RetailHeader& r)
{
    const IssuedRetail* keep = in.keep;
    const WorkingHeader& h = r.h;
    const InvoiceNumbers& n = r.numbers;
    const BuyerTexts buyer = buyerTexts(in, r.pay.anonymous);
    Query q(db,
            QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Id, PSh_ID, Cashier_Code, Cash_Code, "
                           "SumPrice, SumTakhfif, UnTakhfif, Tot_Af, Tot_Ka, Sum_Tax, Tot_Price, "
                           "Tot_Paid, WithSaveSanadForosh, Debit_AccCode, R_Date, R_NuOnDAte, "
                           "R_DayKey, R_Time, Guy_Code, B_Name, B_Addr, B_Tel, B_Mobile, "
                           "B_NationalCode, MarketManPrice, MarketManDesc, PCode_MarketMan, "
                           "PCode_Messenger, Note, Sanad_Num, LinkId, Hv_Nu, TmpH_Id, R_FDate, "
                           "IS_Paid) VALUES (:R, :RId, :Sh, :Chr, :Ch, :SP, :ST, :UT, :Af, :Ka, "
                           ":Tax, :Tot, :Paid, :WS, :DA, :D, :Daily, :Day, :Now, :G, :BN, :BA, "
                           ":BT, :BM, :BNC, :MP, :MD, :MC, :Msg, :Note, :San, :Link, :Hv, :Src, "
                           ":FD, 0)"));
    q.bind(QStringLiteral("R"), n.rNu)
        .bind(QStringLiteral("RId"), keep ? Value(qlonglong(keep->R_Id)) : Value(n.rNu))
        .bind(QStringLiteral("Sh"), keep ? keep->shiftId : in.shiftId)
        .bind(QStringLiteral("Chr"), cashierCode)
        .bind(QStringLiteral("Ch"), cashCode)
        .bind(QStringLiteral("SP"), h.sumPrice)
        .bind(QStringLiteral("ST"), h.sumTakhfif)
        .bind(QStringLiteral("UT"), h.unTakhfif)
        .bind(QStringLiteral("Af"), h.afzayandeh)
        .bind(QStringLiteral("Ka"), h.kahandeh)
        .bind(QStringLiteral("Tax"), h.sumTax)
        .bind(QStringLiteral("Tot"), h.total)
        .bind(QStringLiteral("Paid"), r.pay.paid)
        .bind(QStringLiteral("WS"), r.voucher.with ? 1 : 0)
        .bind(QStringLiteral("DA"), db::textOrNull(r.pay.partyAcc.trimmed()))
        .bind(QStringLiteral("D"), h.factorDate)
        .bind(QStringLiteral("Daily"),
              n.daily > 0 ? Value(n.daily) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Day"),
              n.dayKey > 0 ? Value(n.dayKey) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Now"), n.rTime)
        .bind(QStringLiteral("G"), r.pay.anonymous ? r.setup.defaultGuy : r.pay.guy)
        .bind(QStringLiteral("BN"), buyer.name)
        .bind(QStringLiteral("BA"), buyer.addr)
        .bind(QStringLiteral("BT"), buyer.tel)
        .bind(QStringLiteral("BM"), buyer.mobile)
        .bind(QStringLiteral("BNC"), buyer.nationalCode)
        .bind(QStringLiteral("MP"), h.marketPrice)
        .bind(QStringLiteral("MD"), db::textOrNull(h.marketDesc.trimmed()))
        .bind(QStringLiteral("MC"), db::textOrNull(h.marketCode.trimmed()))
        .bind(QStringLiteral("Msg"), db::textOrNull(h.messenger.trimmed()))
        .bind(QStringLiteral("Note"), db::textOrNull(h.note.trimmed()))
        .bind(QStringLiteral("San"),
              r.voucher.with ? Value(r.voucher.sanadA) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Link"), qlonglong(n.linkId))
        .bind(QStringLiteral("Hv"),
              r.movesStock ? Value(n.hvNu) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Src"),
              h.sourceId > 0 ? Value(qlonglong(h.sourceId)) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("FD"), DateTimeToSolarText(h.factorDate.date()))
        .exec();
}

// The lines, and the additions and deductions as the working invoice held them, so that a
// correction starts from them.
void writeRetailLines(db::Connection& db, int rNu, qint64 F, const QList<WorkingLine>& lines,
                      const QString& defaultWarehouse)
{
    WriteDocumentLines(
        db,
        QStringLiteral("INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Kind, K_Qty1, K_Qty2, Price, "
                       "Sum_Price, Sum_Takhfif, Tax, Duty, K_Profit, K_Desc) VALUES (:N, :A, :K, "
                       ":Kind, :Q1, :Q2, :P, :SP, :T, :Tax, :Duty, :Pr, :Desc)"),
        rNu, lines, defaultWarehouse, false);
    Query(db, QStringLiteral("INSERT INTO D_RetailOU (R_Nu, OU_ID, OU_Price, OU_SanadDesc, "
                             "OU_DefKind, OU_DefValue, OU_Kind, NPointID, SUsedPoint) SELECT :R, "
                             "OU_ID, OU_Price, OU_SanadDesc, OU_DefKind, OU_DefValue, OU_Kind, "
                             "NPointID, SUsedPoint FROM TmpFOU WHERE H_Id = :F"))
        .bind(QStringLiteral("R"), rNu)
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
}

void writeRetailPayments(db::Connection& db, int rNu, const QList<Payment>& rows,
                         const QDateTime& now)
{
    // A cheque's date is its due date and stays as the payment row gives it; its number is
    // also its serial, the column the received-payments list reads.
    Query q(db, QStringLiteral("INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc, "
                               "PV_No, PV_Date, PV_ShDate, PV_SeAcc, PV_Desc, PV_TraceNo, "
                               "PV_RefNo, PV_Serial, PV_Jary, PV_Place) VALUES (:R, :K, :P, "
                               ":Dt, :No, :D, :ShD, :Se, :Desc, :Tr, :Rf, :Ser, :Jary, :Place)"));
    for (const Payment& p : rows)
        q.bind(QStringLiteral("R"), rNu)
            .bind(QStringLiteral("K"), p.kind.toInt())
            .bind(QStringLiteral("P"), p.price)
            .bind(QStringLiteral("Dt"), db::textOrNull(p.dtAcc.trimmed()))
            .bind(QStringLiteral("No"), db::textOrNull(p.no.trimmed()))
            .bind(QStringLiteral("D"), p.date.isValid() ? Value(p.date) : Value(now))
            .bind(QStringLiteral("ShD"),
                  DateTimeToSolarText((p.date.isValid() ? p.date : now).date()))
            .bind(QStringLiteral("Se"), db::textOrNull(p.seAcc.trimmed()))
            .bind(QStringLiteral("Desc"), db::textOrNull(p.desc.trimmed()))
            .bind(QStringLiteral("Tr"), db::textOrNull(p.traceNo.trimmed()))
            .bind(QStringLiteral("Rf"), db::textOrNull(p.refNo.trimmed()))
            .bind(QStringLiteral("Ser"),
                  db::textOrNull(p.kind == u"1" ? p.no.trimmed() : QString()))
            .bind(QStringLiteral("Jary"), db::textOrNull(p.jary.trimmed()))
            .bind(QStringLiteral("Place"), db::textOrNull(p.place.trimmed()))
            .exec();
}

// The card deductions that paid the invoice become final with it (until now they were
// pending, to be given back if the sale were abandoned), linked to the invoice so that a
// correction or deletion finds them.
void commitCardDeductions(db::Connection& db, qint64 V, qint64 linkId)
{
    Query k(db, QStringLiteral("SELECT Ch_UserCode FROM TmpDVajh WHERE V_Id = :V AND "
                               "V_kind = '4'"));
    k.bind(QStringLiteral("V"), qlonglong(V)).exec();
    QList<qlonglong> actions;
    while (k.next()) {
        bool ok = false;
        const qlonglong n = k.at(0).toString().trimmed().toLongLong(&ok);
        if (ok)
            actions << n;
    }
    k.close();
    for (const qlonglong n : actions)
        Query(db, QStringLiteral("UPDATE GCard_TAction SET TA_IsCommit = 1, LinkID = :L "
                                 "WHERE TA_NU = :N AND TA_IsCommit = 0 AND TA_IsCancel = 0"))
            .bind(QStringLiteral("L"), qlonglong(linkId))
            .bind(QStringLiteral("N"), n)
            .exec();
}

// The serials, batches, models and colours of the lines leave stock with them.
R checkTracking(db::Connection& db, qint64 F, const QList<WorkingLine>& lines,
                const QString& defaultWarehouse)
{
    QList<TrackedLine> tracked;
    for (const WorkingLine& l : lines) {
        if (!l.stocked)
            continue;
        TrackedLine t;
        t.workRowId = l.rowId;
        t.A_Code = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
        t.K_Code = l.K_Code;
        t.qty = l.K_Qty1;
        tracked << t;
    }
    switch (CheckTracking(db, F, tracked, TrackingSide::Issue)) {
    case TrackingRefusal::None:
        return R::None;
    case TrackingRefusal::SerialCount:
        return R::SerialCountMismatch;
    case TrackingRefusal::SerialShort:
    case TrackingRefusal::SerialNotSold:
    case TrackingRefusal::SerialInStock:
        return R::SerialShort;
    case TrackingRefusal::ExpiryShort:
        return R::ExpiryShort;
    case TrackingRefusal::ModelShort:
        return R::ModelShort;
    case TrackingRefusal::ColourShort:
        return R::ColourShort;
    }
    return R::SerialShort;
}

// The lines' tracking rows go to the invoice's warehouse document of their warehouse, and the
// lines of its warehouse issue document (one a goods line, in their order) name where they are.
void postTracking(db::Connection& db, qint64 F, const InvoiceNumbers& numbers,
                  const QList<WorkingLine>& working)
{
    const QList<TrackedLine> lines = PairTrackedLines(
        db, F, QStringLiteral("D_Retail"), QStringLiteral("R_Nu"), numbers.rNu,
        [&db, &numbers, byWarehouse = QHash<QString, qint64>()](const QString& A) mutable {
            // Most lines leave one warehouse: its document is looked up once.
            if (const auto it = byWarehouse.constFind(A); it != byWarehouse.constEnd())
                return *it;
            const qint64 id =
                Query::scalar(
                    db,
                    QStringLiteral("SELECT Hv_Id FROM H_Havaleh WHERE Hv_Kind = 'RE' "
                                   "AND Hv_Nu = :N AND A_Code = :A"),
                    {{QStringLiteral("N"), Value(numbers.hvNu)}, {QStringLiteral("A"), Value(A)}})
                    .toInt64();
            byWarehouse.insert(A, id);
            return id;
        });
    PostTracking(db, F, lines, TrackingSide::Issue);
    LinkGhabzTracking(db, QStringLiteral("RE"), numbers.rNu, StockedLineKeys(working, lines));
}

// The working rows are consumed with the invoice.
void consumeWorkingRows(db::Connection& db, qint64 V, qint64 F)
{
    Query(db, QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :V OR TmpHFoID = :F"))
        .bind(QStringLiteral("V"), qlonglong(V))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
}

} // namespace

RetailPostResult PostRetailInvoice(db::Connection& db, const RetailPostInput& in)
{
    RetailPostResult result;
    auto refuse = [&result](R r) {
        result.refusal = r;
        return result;
    };
    const IssuedRetail* keep = in.keep;
    const QString cashCode = keep ? keep->cashCode : in.cashCode;
    const QString cashierCode = keep ? keep->cashierCode : in.cashierCode;

    // The checks, before anything is written.
    const std::optional<WorkingHeader> header = readWorkingHeader(db, in.F, keep);
    if (!header)
        return refuse(R::NoHeader);
    const WorkingHeader& h = *header;
    const QList<WorkingLine> lines = ReadWorkingLines(db, in.F);
    if (const R r = checkLines(db, in.F, lines); r != R::None)
        return refuse(r);
    PostingSetup setup;
    if (const R r = readSetup(db, cashCode, cashierCode, h.discount(), setup); r != R::None)
        return refuse(r);
    InvoicePayments pay;
    pay.guy = keep ? keep->guyCode : in.guy.trimmed();
    if (const R r = readPayments(db, in.V, keep != nullptr, setup, h.total, pay); r != R::None)
        return refuse(r);
    const std::optional<QList<WorkingItem>> items = ReadWorkingItems(db, in.F);
    if (!items)
        return refuse(R::BadItemAccount);
    Commission commission;
    if (const R r = readCommission(db, h, setup, commission); r != R::None)
        return refuse(r);
    // A new invoice takes its series' row only now, after every check that reads no stock:
    // on PostgreSQL it is a row lock that orders the stations until the commit, on SQLite the
    // write lock (a station that wrote since this one began reading makes it run again whole).
    // The stock is read under it, so that two stations never both sell the last of a goods.
    if (!keep) {
        LockNumberSeries(db, Series::CounterInvoices());
        IssueStopPoint("issue-locked");
    }
    // Every goods line leaves its warehouse (the station's when the line names none).
    QList<StockMovement> moves = WorkingLineMovements(
        lines, setup.defaultWarehouse, LineMovement{QStringLiteral("RE"), false, pay.partyAcc, 0});
    if (!StockShortages(db, moves).isEmpty())
        return refuse(R::StockShort);
    if (const R r = checkTracking(db, in.F, lines, setup.defaultWarehouse); r != R::None)
        return refuse(r);

    // The writes, sent to PostgreSQL without waiting for each one's answer: only the few
    // statements whose answer the posting needs (the numbers, the documents' keys) wait.
    db::PipelinedWrites ahead(db);
    const QDateTime now = Clock::now();
    const InvoiceNumbers numbers = takeNumbers(db, keep, now, !moves.isEmpty());
    for (StockMovement& m : moves)
        m.docNu = numbers.rNu;
    const QString text = QStringLiteral("فروش خرده شماره %1").arg(numbers.rNu);
    const InvoiceVoucher voucher =
        postVoucher(db, keep, text, numbers.linkId,
                    saleArticles(text, h, setup, pay, *items, commission), h.factorDate);
    IssueStopPoint("issue-voucher");
    writeRetailHeader(db, in, cashCode, cashierCode,
                      RetailHeader{h, setup, pay, numbers, voucher, !moves.isEmpty()});
    writeRetailLines(db, numbers.rNu, in.F, lines, setup.defaultWarehouse);
    PostRetailStock(db, numbers.hvNu, numbers.rNu, h.factorDate, moves, numbers.ghabzNu);
    postTracking(db, in.F, numbers, lines);
    writeRetailPayments(db, numbers.rNu, pay.rows, now);
    AwardRetailPoints(db,
                      IssuedInvoiceRef{numbers.rNu, keep ? keep->R_Id : numbers.rNu,
                                       pay.anonymous ? setup.defaultGuy : pay.guy, pay.anonymous});
    if (pay.cardRows)
        commitCardDeductions(db, in.V, numbers.linkId);
    consumeWorkingRows(db, in.V, in.F);
    ahead.finish();
    IssueStopPoint("issue-written");

    result.R_Nu = numbers.rNu;
    result.sanadNum = voucher.sanadNum;
    return result;
}

} // namespace tavrik::database
