// Service invoices: the working copy of an issued invoice (Create_View_FS), its lines
// (N_TmpBillS_Record), the issued invoice written again from its copy with its voucher
// (Correction_F_S), its cancellation (Del_F_S), and the issue of a new invoice from a copy
// (New_TmpH_FS, Sodore_F_S), which the wholesale side and the centre's exchange use.
//
// A service invoice has no stock: its voucher carries the party, the services' income (sale)
// or expense (purchase), the line and invoice discounts, tax and duty, and on a sale the
// marketer's commission. A correction keeps the invoice's number, its link and its voucher's
// numbers and writes the articles again. Each call is one transaction: a refusal or an error
// leaves the issued invoice and the copy as they were.
#include "documents/procedures/service_invoice.h"

#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "database/schema/numbering_lock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <limits>
#include <optional>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace tavrik::database {
namespace {

// Moves service invoices between their issued form (H_FS, D_FS) and a working copy (TmpH_FS,
// TmpD_FS). Create_View_FS fills a copy from an issued invoice, New_TmpH_FS opens an empty one,
// and N_TmpBillS_Record adds lines to either. Sodore_F_S and Correction_F_S load the copy with
// readCopy and copySums, let copyCheck refuse an unusable one, build the voucher with
// serviceArticles, write header and lines, and delete the copy's header last. Nothing is kept in
// memory between calls; the caller carries the copy's id from one to the next.
bool validKind(const QString& k)
{
    return k == u"0" || k == u"1";
}

// Null becomes an empty string and other text is trimmed, so callers test emptiness alone. The
// party parameters go through it too, not just the kind.
QString kindParam(const ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? QString() : c.in(name).toString().trimmed();
}

qint64 idParam(const ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? 0 : c.in(name).toInt64();
}

// What is known of an issued invoice before it is changed. Its number identifies it only together
// with the kind, as each kind has its own series.
struct IssuedServiceInvoice
{
    qint64 id = 0;
    int number = 0;
    QString kind;
    int aNum = 0;
    qint64 linkId = 0;
    QDateTime date;
};

// Gives nullopt when no row matches. A null voucher or link number is folded to 0, which the
// callers read as having none.
std::optional<IssuedServiceInvoice> readIssued(db::Connection& db, int number, const QString& kind)
{
    Query q(db, QStringLiteral("SELECT H_FS_Id, H_FS_S_A_Num, IdLinkNumber, H_FS_Date FROM H_FS "
                               "WHERE H_FS_Nu = :N AND H_FS_Kind = :K"));
    q.bind(QStringLiteral("N"), number).bind(QStringLiteral("K"), kind);
    if (!q.first())
        return std::nullopt;
    IssuedServiceInvoice r;
    r.id = q.at(0).toInt64();
    r.number = number;
    r.kind = kind;
    r.aNum = q.at(1).isNull() ? 0 : q.at(1).toInt();
    r.linkId = q.at(2).isNull() ? 0 : q.at(2).toInt64();
    r.date = q.at(3).toDateTime();
    return r;
}

// The copy's header, read once. The Value members keep null apart from text because they are bound
// to SQL again as they are.
struct CopyHeader
{
    QString kind;
    QString account;
    QDateTime date;
    Currency sumPrice, kTakhfif, takhfif, sumTax, marketPrice;
    Value note, desc, refNu, refNote, refDate, marketCode, marketDesc, expenseCenter;
    QString marketDescText;
};

std::optional<CopyHeader> readCopy(db::Connection& db, qint64 id)
{
    Query q(db, QStringLiteral("SELECT FS_Kind, FS_AccTarafHesab, FS_Date, FS_SumPrice, "
                               "FS_KTakhfif, FS_Takhfif, Fs_Sum_Tax, MarketManPrice, FS_Note, "
                               "FS_Desc, RefNu, RefNote, RefDate, PCode_MarketMan, MarketManDesc, "
                               "ExC_Code FROM TmpH_FS WHERE FS_Id = :F"));
    q.bind(QStringLiteral("F"), qlonglong(id));
    if (!q.first())
        return std::nullopt;
    CopyHeader h;
    h.kind = q[u"FS_Kind"].toString().trimmed();
    h.account = q[u"FS_AccTarafHesab"].toString().trimmed();
    // A copy without a date is issued under the present moment. It is taken once here, so voucher
    // and invoice get the same date.
    h.date = q[u"FS_Date"].isNull() ? Clock::now() : q[u"FS_Date"].toDateTime();
    h.sumPrice = q[u"FS_SumPrice"].toCurrency();
    h.kTakhfif = q[u"FS_KTakhfif"].toCurrency();
    h.takhfif = q[u"FS_Takhfif"].toCurrency();
    h.sumTax = q[u"Fs_Sum_Tax"].toCurrency();
    h.marketPrice = q[u"MarketManPrice"].toCurrency();
    auto text = [&q](const char16_t* n) { return db::textOrNull(q[QStringView(n)]); };
    h.note = text(u"FS_Note");
    h.desc = text(u"FS_Desc");
    h.refNu = text(u"RefNu");
    h.refNote = text(u"RefNote");
    h.refDate = text(u"RefDate");
    h.marketCode = text(u"PCode_MarketMan");
    h.marketDesc = text(u"MarketManDesc");
    h.marketDescText = q[u"MarketManDesc"].toString().trimmed();
    h.expenseCenter = text(u"ExC_Code");
    return h;
}

// The lines of the copy, each checked; the sums the server keeps are taken again from the rows
// so that a copy written by hand cannot post a voucher that disagrees with its lines.
struct CopySums
{
    int lines = 0;
    bool zeroLine = false;
    Currency gross, lineDiscounts, taxes;
};

// An id without lines gives a count of 0 and zero sums, not an error, so this may run before the
// header is known to exist.
CopySums copySums(db::Connection& db, qint64 id)
{
    CopySums s;
    Query q(db, QStringLiteral("SELECT Ks_Qty, Ks_Price, Ks_SumPrice, Ks_Takhfif, Ks_Tax, "
                               "Ks_Duty FROM TmpD_FS WHERE D_FS_Id = :F"));
    q.bind(QStringLiteral("F"), qlonglong(id));
    q.exec();
    while (q.next()) {
        ++s.lines;
        if (q.at(0).toQuantity().scaled() <= 0 || q.at(1).toCurrency().scaled() <= 0)
            s.zeroLine = true;
        // Ks_SumPrice is the amount before discount, already cut to whole units when the line was
        // stored. Multiplying again with another rounding could make the gross differ from its
        // lines.
        s.gross += q.at(2).toCurrency();
        s.lineDiscounts += q.at(3).toCurrency();
        // Tax and duty are one sum from here on: tax 60 and duty 30 add 90 and share one article.
        s.taxes += q.at(4).toCurrency() + q.at(5).toCurrency();
    }
    return s;
}

struct Headings
{
    QString services, discount, tax, commission, marketer;
};

// An empty result means either no marketer or a marketer without an account. Among several rows
// the lowest RowId wins, so the choice is repeatable.
QString marketerAccount(db::Connection& db, const Value& code)
{
    if (code.isNull())
        return {};
    Query q(db, QStringLiteral("SELECT Acc_Code FROM Personnel_Acc WHERE Personnel_Code = :P "
                               "ORDER BY RowId LIMIT 1"));
    q.bind(QStringLiteral("P"), code);
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// The articles of the invoice's voucher, or nullopt when a heading it needs is not defined.
std::optional<QList<VoucherArticle>> serviceArticles(db::Connection& db, const QString& kind,
                                                     const QString& party, const CopyHeader& h,
                                                     const CopySums& s, int number)
{
    const bool sale = kind == u"1";
    Headings a;
    {
        // The first AutoCode row holds the headings. With no row they all stay empty, and the
        // check below ends in nullopt because the services heading is always required.
        Query q(db, QStringLiteral("SELECT Acc_FO_S_Kala, Acc_KH_S_Kala, Acc_FO_Takhfif, "
                                   "Acc_KH_Tkhafif, Acc_FO_Tax, Acc_KH_Tax, Acc_Hazine FROM "
                                   "AutoCode ORDER BY RowId LIMIT 1"));
        if (q.first()) {
            auto t = [&q](const char16_t* n) { return q[QStringView(n)].toString().trimmed(); };
            a.services = sale ? t(u"Acc_FO_S_Kala") : t(u"Acc_KH_S_Kala");
            a.discount = sale ? t(u"Acc_FO_Takhfif") : t(u"Acc_KH_Tkhafif");
            a.tax = sale ? t(u"Acc_FO_Tax") : t(u"Acc_KH_Tax");
            // A purchase without a tax heading of its own falls back to the sale's. For a sale
            // this reads the same column again and changes nothing.
            if (a.tax.isEmpty())
                a.tax = t(u"Acc_FO_Tax");
            a.commission = t(u"Acc_Hazine");
        }
    }
    // Line discounts and the invoice discount share one article. Say the lines come to 1000 with
    // 50 off, the invoice takes off 30 more, and tax with duty is 90: the discount is 80 and the
    // total 1000 - 80 + 90 = 1010.
    const Currency discount = s.lineDiscounts + h.takhfif;
    const Currency total = s.gross - discount + s.taxes;
    // Commission exists on a sale only. On a purchase a stored MarketManPrice is ignored here and
    // writeHeader saves it as zero, so invoice and voucher agree.
    const Currency commission = sale ? h.marketPrice : Currency();
    if (sale && commission.scaled() > 0)
        a.marketer = marketerAccount(db, h.marketCode);
    // Party and services are required in every case, the other headings only where there is an
    // amount to post. The callers answer NoHeadings for any of these gaps, an empty party
    // included.
    if (party.isEmpty() || a.services.isEmpty() || (!discount.isZero() && a.discount.isEmpty()) ||
        (!s.taxes.isZero() && a.tax.isEmpty()) ||
        (commission.scaled() > 0 && (a.commission.isEmpty() || a.marketer.isEmpty())))
        return std::nullopt;

    const QString text = (sale ? QStringLiteral("فاکتور فروش خدمات شماره %1")
                               : QStringLiteral("فاکتور خرید خدمات شماره %1"))
                             .arg(number);
    // The second member is true for a credit. With the figures above, a sale debits 1010 and 80
    // and credits 1000 and 90, so 1090 stands on each side. The first four articles are listed
    // even when the discount or tax is zero, so the list is never empty.
    QList<VoucherArticle> list;
    // A sale: the party and the discounts are debited, the services and the tax credited; a
    // purchase the other way round.
    list << VoucherArticle{party, !sale, total, text};
    list << VoucherArticle{a.discount, !sale, discount, text};
    list << VoucherArticle{a.services, sale, s.gross, text};
    list << VoucherArticle{a.tax, sale, s.taxes, text};
    // The commission is a pair of its own, debiting the expense heading and crediting the marketer
    // by the same amount, so it does not upset the balance of the articles above.
    if (commission.scaled() > 0) {
        const QString ct = h.marketDescText.isEmpty() ? text : h.marketDescText.left(240);
        list << VoucherArticle{a.commission, false, commission, ct};
        list << VoucherArticle{a.marketer, true, commission, ct};
    }
    return list;
}

// Ks_SumPrice is left behind, as Create_View_FS works it out again from quantity and price. The
// ordering carries the order of entry over to D_FS. This has to run before the copy is deleted.
void writeLines(db::Connection& db, qint64 copyId, qint64 invoiceId)
{
    Query(db, QStringLiteral("INSERT INTO D_FS (De_FS_Id, De_FS_KsCode, De_FS_KQty, De_FS_KPrice, "
                             "De_FS_Takhfif, De_FS_Tax, De_FS_Duty, De_FS_Note, De_FS_Desc) SELECT "
                             ":H, Ks_Code, Ks_Qty, Ks_Price, Ks_Takhfif, Ks_Tax, Ks_Duty, Ks_Note, "
                             "Ks_Desc FROM TmpD_FS WHERE D_FS_Id = :F ORDER BY D_FS_RowId"))
        .bind(QStringLiteral("H"), qlonglong(invoiceId))
        .bind(QStringLiteral("F"), qlonglong(copyId))
        .exec();
}

// Fills an H_FS row that already exists. Number, kind and link are not among the columns set,
// which is how a correction keeps them. Gross, line discounts and taxes come from the summed
// lines, so the invoice shows the same figures as its voucher.
void writeHeader(db::Connection& db, qint64 invoiceId, const CopyHeader& h, const CopySums& s,
                 const QString& party, const Value& expenseCenter, int aNum)
{
    Query(db, QStringLiteral("UPDATE H_FS SET H_FS_Date = :D, H_FS_AccTarafHesab = :A, "
                             "H_FS_SumPrice = :G, H_FS_KTakhfif = :KT, H_FS_Takhfif = :T, "
                             "H_FS_Sum_Tax = :X, H_FS_Note = :N, H_FS_Desc = :De, H_FS_S_A_Num = "
                             ":S, ExC_Code = :E, PCode_MarketMan = :MC, MarketManPrice = :MP, "
                             "MarketManDesc = :MD WHERE H_FS_Id = :H"))
        .bind(QStringLiteral("D"), h.date)
        .bind(QStringLiteral("A"), party)
        .bind(QStringLiteral("G"), s.gross)
        .bind(QStringLiteral("KT"), s.lineDiscounts)
        .bind(QStringLiteral("T"), h.takhfif)
        .bind(QStringLiteral("X"), s.taxes)
        .bind(QStringLiteral("N"), h.note)
        .bind(QStringLiteral("De"), h.desc)
        .bind(QStringLiteral("S"), aNum)
        .bind(QStringLiteral("E"), expenseCenter)
        .bind(QStringLiteral("MC"), h.marketCode)
        .bind(QStringLiteral("MP"), h.kind == u"1" ? h.marketPrice : Currency())
        .bind(QStringLiteral("MD"), h.marketDesc)
        .bind(QStringLiteral("H"), qlonglong(invoiceId))
        .exec();
}

// The reference data of the copy go to the invoice's link row, each only when given.
void writeReference(db::Connection& db, qint64 linkId, const CopyHeader& h)
{
    if (linkId <= 0)
        return;
    // COALESCE keeps the stored value where the copy has null, so a correction can replace a
    // reference, but a null does not wipe one out.
    Query(db, QStringLiteral("UPDATE LinkNumber SET RefNu = COALESCE(:RN, RefNu), RefNote = "
                             "COALESCE(:RT, RefNote), RefShDate = COALESCE(:RD, RefShDate) WHERE "
                             "LinkId = :L"))
        .bind(QStringLiteral("RN"), h.refNu)
        .bind(QStringLiteral("RT"), h.refNote)
        .bind(QStringLiteral("RD"), h.refDate)
        .bind(QStringLiteral("L"), qlonglong(linkId))
        .exec();
}

// Refuses on the caller's behalf, which then only has to return. The missing header is tested
// first because such an id may show no lines either. After true, both callers rely on the optional
// holding a header.
bool copyCheck(ProcContext& c, const std::optional<CopyHeader>& h, const CopySums& s)
{
    if (!h) {
        c.refuse(ServiceCorrectionAnswer::Failed);
        return false;
    }
    if (s.lines == 0) {
        c.refuse(ServiceCorrectionAnswer::NoLines);
        return false;
    }
    if (s.zeroLine) {
        c.refuse(ServiceCorrectionAnswer::ZeroLine);
        return false;
    }
    return true;
}

// The parameter goes before the copy's own ExC_Code, and a blank one counts as not given. Without
// a header the result is a typed null, not an empty string.
Value expenseCenterParam(const ProcContext& c, const std::optional<CopyHeader>& h)
{
    const QString e =
        c.in("ExpenseCenter").isNull() ? QString() : c.in("ExpenseCenter").toString().trimmed();
    if (!e.isEmpty())
        return Value(e);
    return h ? h->expenseCenter : Value::null(Value::Type::Text);
}

} // namespace
} // namespace tavrik::database

using namespace tavrik::database;

// A working copy of the issued service invoice Nu_FS of kind FS_Kind ('1' sale, '0' purchase):
// its header with the reference data of its link, and its lines. RETURN_VALUE the copy's id,
// or a refusal of ServiceViewAnswer.
REGISTER_PROCEDURE(Create_View_FS, {{"Nu_FS", In, Int}, {"FS_Kind", In, Text}}, [](ProcContext& c) {
    auto& db = c.connection();
    const QString kind = kindParam(c, "FS_Kind");
    if (c.in("Nu_FS").isNull() || !validKind(kind)) {
        c.refuse(ServiceViewAnswer::NoInvoice);
        return;
    }
    const auto issued = readIssued(db, c.in("Nu_FS").toInt(), kind);
    if (!issued) {
        c.refuse(ServiceViewAnswer::NoInvoice);
        return;
    }
    if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM D_FS WHERE De_FS_Id = :H"),
                      {{QStringLiteral("H"), Value(qlonglong(issued->id))}})
            .toInt() == 0) {
        c.refuse(ServiceViewAnswer::NoLines);
        return;
    }
    // Correction_F_S would refuse a fixed voucher anyway; asking here spares the user from editing
    // a copy that cannot be written back.
    if (issued->aNum > 0 && VoucherIsFixed(db, issued->aNum)) {
        c.refuse(ServiceViewAnswer::VoucherFixed);
        return;
    }
    // The left join keeps an invoice without a link row, whose reference columns then come out
    // null; an inner join would insert nothing and end in Failed. FS_Time takes the moment of
    // copying.
    Query ins(db, QStringLiteral(
                      "INSERT INTO TmpH_FS (FS_Nu, FS_Date, FS_Time, FS_Kind, FS_AccTarafHesab, "
                      "FS_Note, FS_Desc, FS_Takhfif, Fs_Sum_Tax, RefNu, RefNote, RefDate, "
                      "MarketManPrice, MarketManDesc, PCode_MarketMan, ExC_Code) SELECT H_FS_Nu, "
                      "H_FS_Date, :Now, H_FS_Kind, H_FS_AccTarafHesab, H_FS_Note, H_FS_Desc, "
                      "H_FS_Takhfif, H_FS_Sum_Tax, L.RefNu, L.RefNote, L.RefShDate, "
                      "MarketManPrice, MarketManDesc, PCode_MarketMan, ExC_Code FROM H_FS LEFT "
                      "JOIN LinkNumber L ON L.LinkId = H_FS.IdLinkNumber WHERE H_FS_Id = :H "
                      "RETURNING FS_Id"));
    ins.bind(QStringLiteral("Now"), Clock::now()).bind(QStringLiteral("H"), qlonglong(issued->id));
    if (!ins.first()) {
        c.refuse(ServiceViewAnswer::Failed);
        return;
    }
    const qint64 id = ins.at(0).toInt64();
    ins.close();
    // The id travels back as an int in which negative values mean refusal, so one beyond
    // 2147483647 must be refused rather than narrowed.
    if (id <= 0 || id > std::numeric_limits<int>::max()) {
        c.refuse(ServiceViewAnswer::Failed);
        return;
    }
    // Each line's amount before its discount, as N_TmpBillS_Record keeps it.
    Query lines(db, QStringLiteral("SELECT De_FS_KsCode, De_FS_KQty, De_FS_KPrice, De_FS_Takhfif, "
                                   "De_FS_Tax, De_FS_Duty, De_FS_Note, De_FS_Desc FROM D_FS WHERE "
                                   "De_FS_Id = :H ORDER BY De_FS_RowID"));
    lines.bind(QStringLiteral("H"), qlonglong(issued->id));
    lines.exec();
    Query put(db, QStringLiteral("INSERT INTO TmpD_FS (D_FS_Id, Ks_Code, Ks_Qty, Ks_Price, "
                                 "Ks_Takhfif, Ks_Tax, Ks_Duty, Ks_SumPrice, Ks_Note, Ks_Desc) "
                                 "VALUES (:F, :C, :Q, :P, :T, :X, :U, :S, :N, :D)"));
    while (lines.next()) {
        // The amount is cut, not rounded, to whole units: 2.5 at 1001 is 2502.5 and is kept as
        // 2502. The formula must match the one in N_TmpBillS_Record, because copySums adds up
        // lines from both.
        const Quantity q = lines.at(1).toQuantity();
        const Currency p = lines.at(2).toCurrency();
        put.bind(QStringLiteral("F"), qlonglong(id))
            .bind(QStringLiteral("C"), lines.at(0).toString())
            .bind(QStringLiteral("Q"), q)
            .bind(QStringLiteral("P"), p)
            .bind(QStringLiteral("T"), lines.at(3).toCurrency())
            .bind(QStringLiteral("X"), lines.at(4).toCurrency())
            .bind(QStringLiteral("U"), lines.at(5).toCurrency())
            .bind(QStringLiteral("S"),
                  p.times(q, tavrik::Rounding::Truncate).rounded(0, tavrik::Rounding::Truncate))
            .bind(QStringLiteral("N"), tavrik::db::textOrNull(lines.at(6)))
            .bind(QStringLiteral("D"), tavrik::db::textOrNull(lines.at(7)))
            .exec();
    }
    c.setReturn(int(id));
});

// A line of the working copy D_FS_Id. RETURN_VALUE 1 with Id_NIR the line's row id, or -1
// when the copy or the service does not exist or the values cannot make a line.
REGISTER_PROCEDURE(
    N_TmpBillS_Record,
    {{"D_FS_Id", In, Int64},
     {"Ks_Code", In, Text},
     {"Ks_Qty", In, Qty},
     {"Ks_Price", In, Money},
     {"Ks_Takhfif", In, Money},
     {"Ks_Note", In, Text},
     {"Ks_Desc", In, Text},
     {"Ks_Tax", In, Money},
     {"Ks_Duty", In, Money},
     {"Id_NIR", InOut, Int64}},
    [](ProcContext& c) {
        auto& db = c.connection();
        const qint64 id = idParam(c, "D_FS_Id");
        const QString code =
            c.in("Ks_Code").isNull() ? QString() : c.in("Ks_Code").toString().trimmed();
        // Quantity and price are not tested here. A zero or negative one is stored, and the whole
        // copy is then refused with ZeroLine when it is issued or corrected.
        const Quantity q = c.in("Ks_Qty").toQuantity();
        const Currency p = c.in("Ks_Price").toCurrency();
        const Currency t = c.in("Ks_Takhfif").toCurrency();
        Currency tax = c.in("Ks_Tax").toCurrency();
        Currency duty = c.in("Ks_Duty").toCurrency();
        if (id <= 0 || code.isEmpty() || t.scaled() < 0 || tax.scaled() < 0 || duty.scaled() < 0 ||
            Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM TmpH_FS WHERE FS_Id = :F"),
                          {{QStringLiteral("F"), Value(qlonglong(id))}})
                    .toInt() == 0) {
            c.refuse(ServiceLineAnswer::Failed);
            return;
        }
        // No row means an unknown service. Otherwise its tax settings decide whether the caller's
        // tax and duty stand.
        Query service(db, QStringLiteral("SELECT Ks_HasTax, Ks_TaxRate FROM KalaS WHERE "
                                         "KS_Code = :C"));
        if (!service.bind(QStringLiteral("C"), code).first()) {
            c.refuse(ServiceLineAnswer::Failed);
            return;
        }
        // A service without tax, or of tax rate 0, bears no duty either, whatever its duty rate
        // and whatever a caller computed.
        if (service.at(0).toInt() != 1 || service.at(1).toCurrency().isZero()) {
            tax = Currency();
            duty = Currency();
        }
        service.close();
        const auto text = [&c](const char* n) {
            return tavrik::db::textOrNull(c.in(n).isNull() ? QString()
                                                           : c.in(n).toString().trimmed());
        };
        // The amount is worked out here and not taken from the caller. The discount is stored
        // beside it, not subtracted, since copySums adds the two up separately.
        Query ins(db, QStringLiteral("INSERT INTO TmpD_FS (D_FS_Id, Ks_Code, Ks_Qty, Ks_Price, "
                                     "Ks_Takhfif, Ks_Tax, Ks_Duty, Ks_SumPrice, Ks_Note, Ks_Desc) "
                                     "VALUES (:F, :C, :Q, :P, :T, :X, :U, :S, :N, :D) RETURNING "
                                     "D_FS_RowId"));
        ins.bind(QStringLiteral("F"), qlonglong(id))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("Q"), q)
            .bind(QStringLiteral("P"), p)
            .bind(QStringLiteral("T"), t)
            .bind(QStringLiteral("X"), tax)
            .bind(QStringLiteral("U"), duty)
            .bind(QStringLiteral("S"),
                  p.times(q, tavrik::Rounding::Truncate).rounded(0, tavrik::Rounding::Truncate))
            .bind(QStringLiteral("N"), text("Ks_Note"))
            .bind(QStringLiteral("D"), text("Ks_Desc"));
        if (!ins.first()) {
            c.refuse(ServiceLineAnswer::Failed);
            return;
        }
        c.out(QStringLiteral("Id_NIR"), Value(qlonglong(ins.at(0).toInt64())));
        c.setReturn(ServiceLineAnswer::Added);
    });

// An empty working copy for a new service invoice of kind FS_Kind. RETURN_VALUE its id, or -1.
REGISTER_PROCEDURE(New_TmpH_FS,
                   {{"FS_Kind", In, Text}, {"FS_Date", In, DateTime}, {"Acc_Taraf_FS", In, Text}},
                   [](ProcContext& c) {
                       const QString kind = kindParam(c, "FS_Kind");
                       if (!validKind(kind)) {
                           c.refuse(-1);
                           return;
                       }
                       Query ins(c.connection(),
                                 QStringLiteral("INSERT INTO TmpH_FS (FS_Date, FS_Time, FS_Kind, "
                                                "FS_AccTarafHesab) VALUES (:D, :Now, :K, :A) "
                                                "RETURNING FS_Id"));
                       // FS_Time is the present moment even when FS_Date is given. The party may
                       // be left out here, but Sodore_F_S takes it from the copy alone and answers
                       // NoHeadings if it is still empty.
                       ins.bind(QStringLiteral("D"), c.in("FS_Date").isNull()
                                                         ? Value(Clock::now())
                                                         : Value(c.in("FS_Date").toDateTime()))
                           .bind(QStringLiteral("Now"), Clock::now())
                           .bind(QStringLiteral("K"), kind)
                           .bind(QStringLiteral("A"),
                                 tavrik::db::textOrNull(kindParam(c, "Acc_Taraf_FS")));
                       if (!ins.first() || ins.at(0).toInt64() > std::numeric_limits<int>::max()) {
                           c.refuse(-1);
                           return;
                       }
                       c.setReturn(int(ins.at(0).toInt64()));
                   });

// Issues the working copy FS_Id as the next service invoice of its kind, with its voucher.
// RETURN_VALUE the voucher number with Nu_FS the invoice number, or a refusal of
// ServiceCorrectionAnswer.
REGISTER_PROCEDURE(
    Sodore_F_S, {{"FS_Id", In, Int64}, {"ExpenseCenter", In, Text}, {"Nu_FS", Out, Int}},
    [](ProcContext& c) {
        auto& db = c.connection();
        const qint64 copyId = idParam(c, "FS_Id");
        const auto h = readCopy(db, copyId);
        const CopySums s = copySums(db, copyId);
        if (!copyCheck(c, h, s))
            return;
        // The kind's next number: one writer at a time, a deleted invoice's never again.
        const int number = tavrik::database::TakeSeriesNumber(
            db, tavrik::database::Series::ServiceInvoices(h->kind));
        // The number has to be taken before this, because it is part of the articles' text.
        const auto articles = serviceArticles(db, h->kind, h->account, *h, s, number);
        if (!articles) {
            c.refuse(ServiceCorrectionAnswer::NoHeadings);
            return;
        }
        // The link row is made first because both the voucher and the header refer to its id. A
        // sale's number goes into NuFO_S, a purchase's into NuKH_S.
        Query link(db, h->kind == u"1" ? QStringLiteral("INSERT INTO LinkNumber (NuFO_S) VALUES "
                                                        "(:N) RETURNING LinkId")
                                       : QStringLiteral("INSERT INTO LinkNumber (NuKH_S) VALUES "
                                                        "(:N) RETURNING LinkId"));
        link.bind(QStringLiteral("N"), number);
        link.first();
        const qint64 linkId = link.at(0).toInt64();
        link.close();
        writeReference(db, linkId, *h);
        // Only the invoice's identity is inserted for now; writeHeader fills in the rest once the
        // voucher number is known.
        Query hd(db, QStringLiteral("INSERT INTO H_FS (H_FS_Nu, H_FS_Kind, "
                                    "IdLinkNumber) VALUES (:N, :K, :L) RETURNING "
                                    "H_FS_Id"));
        hd.bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("K"), h->kind)
            .bind(QStringLiteral("L"), qlonglong(linkId));
        hd.first();
        const qint64 invoiceId = hd.at(0).toInt64();
        hd.close();
        const PostedVoucher v =
            PostAutomaticVoucher(db, h->date, (*articles).first().note, *articles, linkId);
        writeHeader(db, invoiceId, *h, s, h->account, expenseCenterParam(c, h), v.aNum);
        writeLines(db, copyId, invoiceId);
        // Deleted last, since writeLines reads the copy. With the header gone, a second call with
        // the same FS_Id ends in Failed instead of issuing the invoice twice.
        Query(db, QStringLiteral("DELETE FROM TmpH_FS WHERE FS_Id = :F"))
            .bind(QStringLiteral("F"), qlonglong(copyId))
            .exec();
        c.out(QStringLiteral("Nu_FS"), Value(number));
        // The caller gets mNum, whereas the invoice stores aNum; the two are not interchangeable.
        c.setReturn(v.mNum);
    });

// The issued service invoice Nu_FS of kind FS_Kind written again from its working copy FS_Id,
// with the party Acc_Taraf_FS and the cost centre ExpenseCenter; its voucher's articles are
// written again under the same numbers. RETURN_VALUE the voucher number (above 0), or a
// refusal of ServiceCorrectionAnswer.
REGISTER_PROCEDURE(Correction_F_S,
                   {{"FS_Id", In, Int64},
                    {"Nu_FS", In, Int},
                    {"FS_Kind", In, Text},
                    {"Nu_Sanad", In, Text},
                    {"Acc_Taraf_FS", In, Text},
                    {"ExpenseCenter", In, Text}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       const QString kind = kindParam(c, "FS_Kind");
                       if (c.in("Nu_FS").isNull() || !validKind(kind)) {
                           c.refuse(ServiceCorrectionAnswer::NoInvoice);
                           return;
                       }
                       const auto issued = readIssued(db, c.in("Nu_FS").toInt(), kind);
                       if (!issued) {
                           c.refuse(ServiceCorrectionAnswer::NoInvoice);
                           return;
                       }
                       // Asked again although Create_View_FS asked, because the voucher may have
                       // been fixed while the copy was being edited.
                       if (issued->aNum > 0 && VoucherIsFixed(db, issued->aNum)) {
                           c.refuse(ServiceCorrectionAnswer::VoucherFixed);
                           return;
                       }
                       const qint64 copyId = idParam(c, "FS_Id");
                       const auto h = readCopy(db, copyId);
                       const CopySums s = copySums(db, copyId);
                       if (!copyCheck(c, h, s))
                           return;
                       // The kinds must agree because serviceArticles follows the parameter while
                       // writeHeader follows the copy; a mismatch would save a commission that the
                       // voucher does not match.
                       if (h->kind != kind) {
                           c.refuse(ServiceCorrectionAnswer::Failed);
                           return;
                       }
                       // The parameter overrides the copy's party, and the result goes to both
                       // voucher and header so that they name the same account.
                       QString party = kindParam(c, "Acc_Taraf_FS");
                       if (party.isEmpty())
                           party = h->account;
                       const auto articles =
                           serviceArticles(db, kind, party, *h, s, issued->number);
                       if (!articles) {
                           c.refuse(ServiceCorrectionAnswer::NoHeadings);
                           return;
                       }
                       PostedVoucher v =
                           issued->aNum > 0 ? VoucherNumbers(db, issued->aNum) : PostedVoucher{};
                       // A voucher that is found has its articles replaced under its numbers;
                       // otherwise a new one is posted on the invoice's existing link. Either way
                       // v holds the numbers that the header and the return value need.
                       if (v.mNum > 0)
                           ReplaceAutomaticVoucher(db, v, h->date, (*articles).first().note,
                                                   *articles, issued->linkId);
                       else
                           v = PostAutomaticVoucher(db, h->date, (*articles).first().note,
                                                    *articles, issued->linkId);
                       writeReference(db, issued->linkId, *h);
                       writeHeader(db, issued->id, *h, s, party, expenseCenterParam(c, h), v.aNum);
                       // The old lines must go before writeLines runs, because the new ones carry
                       // the same De_FS_Id and would be deleted with them.
                       Query(db, QStringLiteral("DELETE FROM D_FS WHERE De_FS_Id = :H"))
                           .bind(QStringLiteral("H"), qlonglong(issued->id))
                           .exec();
                       writeLines(db, copyId, issued->id);
                       Query(db, QStringLiteral("DELETE FROM TmpH_FS WHERE FS_Id = :F"))
                           .bind(QStringLiteral("F"), qlonglong(copyId))
                           .exec();
                       c.setReturn(v.mNum);
                   });

// Cancels the issued service invoice NuF_S of kind FS_Kind with its voucher and link.
// RETURN_VALUE 1, or a refusal of ServiceDeleteAnswer.
REGISTER_PROCEDURE(Del_F_S, {{"NuF_S", In, Int}, {"FS_Kind", In, Text}}, [](ProcContext& c) {
    auto& db = c.connection();
    const QString kind = kindParam(c, "FS_Kind");
    if (c.in("NuF_S").isNull() || !validKind(kind)) {
        c.refuse(ServiceDeleteAnswer::NoInvoice);
        return;
    }
    const auto issued = readIssued(db, c.in("NuF_S").toInt(), kind);
    if (!issued) {
        c.refuse(ServiceDeleteAnswer::NoInvoice);
        return;
    }
    if (issued->aNum > 0 && VoucherIsFixed(db, issued->aNum)) {
        c.refuse(ServiceDeleteAnswer::VoucherFixed);
        return;
    }
    // The voucher goes first, then the lines before the header that owns them, and the header
    // before the link row it names.
    if (issued->aNum > 0)
        DeleteVoucher(db, issued->aNum);
    Query(db, QStringLiteral("DELETE FROM D_FS WHERE De_FS_Id = :H"))
        .bind(QStringLiteral("H"), qlonglong(issued->id))
        .exec();
    Query(db, QStringLiteral("DELETE FROM H_FS WHERE H_FS_Id = :H"))
        .bind(QStringLiteral("H"), qlonglong(issued->id))
        .exec();
    // A working copy opened earlier is left in place, but Correction_F_S can no longer write it
    // back, since the invoice is not found.
    if (issued->linkId > 0)
        Query(db, QStringLiteral("DELETE FROM LinkNumber WHERE LinkId = :L"))
            .bind(QStringLiteral("L"), qlonglong(issued->linkId))
            .exec();
    c.setReturn(ServiceDeleteAnswer::Deleted);
});
