/*
 * Copies a working invoice from the local database to the server, where it gets a working header,
 * lines, tracking links, additions and deductions, and payments. CopyLocalInvoiceToServer first
 * checks whether the invoice was issued already, then reads and merges the local lines and runs
 * the copy steps in one server transaction. A step that fails shows its message and throws
 * CopyStopped, which undoes the whole attempt. The server ids of a completed copy are kept in the
 * InvoiceIssue, so that a later attempt can replace that copy.
 */
#include "retail/LocalCopy.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "database/procedures/stop_points.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/IssueInvoice.h"
#include "rules/WorkingInvoice.h"

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::textOrNull;
using db::Value;

namespace {

// Stops the copy after its message was shown; the transaction is rolled back.
struct CopyStopped
{
};

// Rounds halves away from zero: 12.5 becomes 13 and -12.5 becomes -13. Not every amount passes
// through here: K_Profit, OU_DefValue, MarketManPrice and Un_Takhfif are sent as they are read.
Currency whole(Currency c)
{
    return c.rounded(0, Rounding::HalfAwayFromZero);
}

// The order set here is also the one in which ConsolidateLines meets the lines and copyLines
// inserts them. Lines that merge share a name, so the one with the lowest RowID takes in the
// others.
QList<CopyLine> readLocalLines(db::Connection& local, qint64 id)
{
    const bool duty =
        db::columnExists(local, QStringLiteral("TmpDFactor"), QStringLiteral("K_Duty"));
    Query q(local, QStringLiteral("SELECT A_Code, K_Code, K_Name1, K_Qty1, K_Qty2, Price, Takhfif, "
                                  "K_Tax, &Duty AS K_Duty, K_Profit, K_PointFlag FROM TmpDFactor "
                                  "WHERE Id = :Id ORDER BY K_Name1, RowID"));
    // A local table without K_Duty yields 0 under the same name, so the read by name below works
    // either way.
    q.macro(QStringLiteral("Duty"), duty ? db::SqlFragment("K_Duty") : db::SqlFragment("0"));
    q.bind(QStringLiteral("Id"), qlonglong(id)).exec();
    QList<CopyLine> lines;
    while (q.next()) {
        CopyLine l;
        l.A_Code = q[u"A_Code"].toString();
        l.K_Code = q[u"K_Code"].toString();
        l.K_Name1 = q[u"K_Name1"].toString();
        l.K_Qty1 = q[u"K_Qty1"].toQuantity();
        l.K_Qty2 = q[u"K_Qty2"].toQuantity();
        l.Price = q[u"Price"].toCurrency();
        l.Takhfif = q[u"Takhfif"].toCurrency();
        l.K_Tax = q[u"K_Tax"].toCurrency();
        l.K_Duty = q[u"K_Duty"].toCurrency();
        l.K_Profit = q[u"K_Profit"].toCurrency();
        l.weighed = q[u"K_PointFlag"].toInt() != 0;
        lines << l;
    }
    return lines;
}

// One transaction, so the local invoice goes as a whole or stays. The first four deletes go by the
// invoice id, the last two by the payment header id. A delete that matches nothing is no error, so
// this can run again.
void removeLocalRows(db::Connection& local, qint64 id, qint64 vajh)
{
    InOneTransaction(local, [&] {
        for (const char* sql :
             {"DELETE FROM TmpDFactor WHERE Id = :Id", "DELETE FROM TmpFOU WHERE H_Id = :Id",
              "DELETE FROM TmpHFactor WHERE Id = :Id", "DELETE FROM TmpHVajh WHERE TmpHFoID = :Id"})
            Query(local, QString::fromLatin1(sql)).bind(QStringLiteral("Id"), qlonglong(id)).exec();
        for (const char* sql :
             {"DELETE FROM TmpDVajh WHERE V_Id = :Id", "DELETE FROM TmpHVajh WHERE Id_Vajh = :Id"})
            Query(local, QString::fromLatin1(sql))
                .bind(QStringLiteral("Id"), qlonglong(vajh))
                .exec();
    });
}

// The server's working header of the copy, emptied of an earlier attempt's lines, additions and
// deductions: the local invoice's own id when the server holds it still empty, else a new one.
qint64 serverCopyHeader(InvoiceIssue& issue, db::Connection& server, qint64 T)
{
    // An earlier attempt's copy is replaced.
    if (issue.LastSErverTmpFactorID > 0 && issue.LastSErverTmpFactorID != T)
        Query(server, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :S AND Src_TmpId = :T"))
            .bind(QStringLiteral("S"), qlonglong(issue.LastSErverTmpFactorID))
            .bind(QStringLiteral("T"), qlonglong(T))
            .exec();
    // The header under T is emptied in place rather than deleted, since it may be reused below. If
    // the server has no such header, the update changes nothing.
    Query(server, QStringLiteral("DELETE FROM TmpFOU WHERE H_Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(T))
        .exec();
    Query(server, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(T))
        .exec();
    Query(server, QStringLiteral("UPDATE TmpHFactor SET Items = 0, Sum_Kahandeh = 0, "
                                 "Sum_Afzayandeh = 0, Sum_Takhfif = 0, Sum_Price = 0, "
                                 "Un_Takhfif = 0, Sum_Karmozd = 0, Sum_Profit = 0 WHERE Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(T))
        .exec();
    // Tot_Price is read after the reset and decides on reuse: 0 keeps T as the server's id, while
    // a null answer or any other amount takes a new header from the procedure.
    const db::Field tot =
        Query::scalar(server, QStringLiteral("SELECT Tot_Price FROM TmpHFactor WHERE Id = :T"),
                      {{QStringLiteral("T"), Value(qlonglong(T))}});
    qint64 serverId = -1;
    if (!tot.isNull() && tot.toCurrency().isZero()) {
        serverId = T;
    } else {
        StoredProc sp(server, QStringLiteral("New_TmpHPos;1"));
        sp.param(QStringLiteral("Ch_Code")) = issue.station.cashCode;
        sp.param(QStringLiteral("Chr_Code")) = issue.station.cashierCode;
        sp.execProc();
        serverId = sp.returnValue();
    }
    if (serverId <= 0) {
        ShowInfoMessage(InvoiceTexts::CreateFailed);
        throw CopyStopped{};
    }
    return serverId;
}

void copyLines(db::Connection& server, qint64 serverId, const QList<CopyLine>& lines)
{
    StoredProc line(server, QStringLiteral("N_TmpBill_Record;1"));
    for (const CopyLine& l : lines) {
        line.clearParams();
        line.param(QStringLiteral("Tmp_Id")) = qlonglong(serverId);
        line.param(QStringLiteral("A_Code")) = l.A_Code;
        line.param(QStringLiteral("K_Code")) = l.K_Code;
        line.param(QStringLiteral("K_Desc")) = QString();
        // Rounding comes after the merge: two merged discounts of 0.5 go out as 1, while two
        // separate lines would each go out as 1.
        line.param(QStringLiteral("Price")) = whole(l.Price);
        line.param(QStringLiteral("K_Qty")) = l.K_Qty1;
        line.param(QStringLiteral("K_Qty2")) = l.K_Qty2;
        line.param(QStringLiteral("Takhfif")) = whole(l.Takhfif);
        line.param(QStringLiteral("K_Tax")) = whole(l.K_Tax);
        line.param(QStringLiteral("K_Duty")) = whole(l.K_Duty);
        line.param(QStringLiteral("K_Profit")) = l.K_Profit;
        line.param(QStringLiteral("Hazineh")) = Currency();
        line.execProc();
        // The procedure reports this refusal by its return value, not by an exception, so without
        // the test the copy would go on with a line missing.
        if (line.returnValue() == -1) {
            ShowInfoMessage(InvoiceTexts::ServerInsertFailed);
            throw CopyStopped{};
        }
    }
}

// The tracking rows the dialogs wrote on the server for the local lines (under the header's
// id, at row 0 for new lines or at a line's local row id) go with the copied lines: each to the
// server line of its warehouse and goods, the first one when the copy kept several.
void attachTracking(db::Connection& server, qint64 T, qint64 serverId)
{
    const char* const tables[] = {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"};
    // When a new header was taken, the tracking rows are still filed under the local invoice's id.
    // They must move first, because the updates below look them up under serverId. Tmp_Color
    // changes only its header here and gets no line id.
    if (serverId != T) {
        for (const char* t : tables)
            Query(server, QStringLiteral("UPDATE %1 SET TmpHeader_id = :S WHERE TmpHeader_id = :T")
                              .arg(QLatin1String(t)))
                .bind(QStringLiteral("S"), qlonglong(serverId))
                .bind(QStringLiteral("T"), qlonglong(T))
                .exec();
        Query(server, QStringLiteral("UPDATE Tmp_Color SET TmpHeader_Id = :S WHERE TmpHeader_Id = "
                                     ":T"))
            .bind(QStringLiteral("S"), qlonglong(serverId))
            .bind(QStringLiteral("T"), qlonglong(T))
            .exec();
    }
    struct Line
    {
        qint64 row;
        QString A, K;
    };
    QList<Line> lines;
    {
        Query q(server, QStringLiteral("SELECT RowID, A_Code, K_Code FROM TmpDFactor WHERE Id = :S "
                                       "ORDER BY RowID"));
        q.bind(QStringLiteral("S"), qlonglong(serverId)).exec();
        while (q.next())
            lines << Line{q.at(0).toInt64(), q.at(1).toString(), q.at(2).toString()};
    }
    for (const Line& l : lines)
        for (const char* t : tables)
            Query(server, QStringLiteral("UPDATE %1 SET TmpDetail_RowId = :R WHERE TmpHeader_id = "
                                         ":S AND A_Code = :A AND K_Code = :K AND "
                                         "COALESCE(TmpDetail_RowId, 0) NOT IN (SELECT RowID FROM "
                                         "TmpDFactor WHERE Id = :S)")
                              .arg(QLatin1String(t)))
                .bind(QStringLiteral("R"), qlonglong(l.row))
                .bind(QStringLiteral("S"), qlonglong(serverId))
                .bind(QStringLiteral("A"), l.A)
                .bind(QStringLiteral("K"), l.K)
                .exec();
}

// The additions and deductions, with the points columns when the scratch database has them.
void copyItems(db::Connection& local, db::Connection& server, qint64 T, qint64 serverId)
{
    const bool points =
        db::columnExists(local, QStringLiteral("TmpFOU"), QStringLiteral("NPointID"));
    Query ou(local, QStringLiteral("SELECT OU_ID, OU_Price, OU_SanadDesc, OU_DefKind, "
                                   "OU_DefValue, &P FROM TmpFOU WHERE H_Id = :Id ORDER BY OU_ID"));
    // Null columns under the same names stand in when the points columns are absent, so the loop
    // reads both layouts alike.
    ou.macro(QStringLiteral("P"), points ? db::SqlFragment("NPointID, SUsedPoint")
                                         : db::SqlFragment("NULL AS NPointID, NULL AS SUsedPoint"));
    ou.bind(QStringLiteral("Id"), qlonglong(T)).exec();
    StoredProc item(server, QStringLiteral("N_TmpBill_OU;1"));
    while (ou.next()) {
        // Clearing matters because the points parameters are set only when the item has them: one
        // item's NPointID could otherwise go out with the next.
        item.clearParams();
        item.param(QStringLiteral("Tmp_Id")) = qlonglong(serverId);
        item.param(QStringLiteral("OU_Id")) = ou[u"OU_ID"].toInt();
        item.param(QStringLiteral("OU_Price")) = whole(ou[u"OU_Price"].toCurrency());
        item.param(QStringLiteral("OU_SanadDesc")) = textOrNull(ou[u"OU_SanadDesc"]);
        item.param(QStringLiteral("OU_DefKind")) = textOrNull(ou[u"OU_DefKind"]);
        item.param(QStringLiteral("OU_DefValue")) = ou[u"OU_DefValue"].toCurrency();
        if (!ou[u"NPointID"].isNull())
            item.param(QStringLiteral("NPointID")) = ou[u"NPointID"].toInt();
        if (!ou[u"SUsedPoint"].isNull())
            item.param(QStringLiteral("SUsedPoint")) = ou[u"SUsedPoint"].toInt();
        try {
            item.execProc();
        } catch (const db::DbError& e) {
            app::LogFormError(QStringLiteral("FRetail"), e.message());
            // A clash on this index ends the copy with its own message. Any other database error
            // is rethrown to CopyLocalInvoiceToServer, which shows the general one.
            if (e.message().contains(QStringLiteral("IX_TmpFOU_1")) ||
                e.isDuplicate(QStringLiteral("IX_TmpFOU_1"))) {
                ShowInfoMessage(InvoiceTexts::ItemDuplicate + e.nativeCode());
                throw CopyStopped{};
            }
            throw;
        }
        if (item.returnValue() == -1) {
            ShowInfoMessage(InvoiceTexts::ItemFailed);
            throw CopyStopped{};
        }
    }
}

// The header fields the cashier set. Answers the invoice's date.
QDateTime copyHeaderFields(InvoiceIssue& issue, db::Connection& local, db::Connection& server,
                           qint64 T, qint64 serverId)
{
    Query h(local, QStringLiteral("SELECT Tarikh_faktor, Note, PCode_MarketMan, MarketManDesc, "
                                  "PCode_Messenger, MarketManPrice, Un_Takhfif FROM TmpHFactor "
                                  "WHERE Id = :Id"));
    h.bind(QStringLiteral("Id"), qlonglong(T));
    if (!h.first()) {
        ShowInfoMessage(IssueRefusalText(-2));
        throw CopyStopped{};
    }
    // Without a date on the local header, the station's server date is taken at the start of its
    // day, and the clock only when that date is invalid. The same value goes to the payment header
    // in copyPayments.
    const QDateTime date =
        h[u"Tarikh_faktor"].isNull()
            ? QDateTime(issue.station.serverDate.isValid() ? issue.station.serverDate.startOfDay()
                                                           : Clock::now())
            : h[u"Tarikh_faktor"].toDateTime();
    // Src_TmpId records the local id. A later attempt's delete in serverCopyHeader matches on it,
    // so a header made for another invoice is not removed. Un_Takhfif was reset there and gets its
    // value here, so this step must come after it.
    Query(server, QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = :D, Note = :N, "
                                 "PCode_MarketMan = :MC, MarketManDesc = :MD, PCode_Messenger = "
                                 ":Msg, MarketManPrice = :MP, Un_Takhfif = :U, Src_TmpId = :T "
                                 "WHERE Id = :S"))
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"), textOrNull(h[u"Note"].toString().trimmed()))
        .bind(QStringLiteral("MC"), textOrNull(h[u"PCode_MarketMan"].toString().trimmed()))
        .bind(QStringLiteral("MD"), textOrNull(h[u"MarketManDesc"].toString().trimmed()))
        .bind(QStringLiteral("Msg"), textOrNull(h[u"PCode_Messenger"].toString().trimmed()))
        .bind(QStringLiteral("MP"), h[u"MarketManPrice"].toCurrency())
        .bind(QStringLiteral("U"), h[u"Un_Takhfif"].toCurrency())
        .bind(QStringLiteral("T"), qlonglong(T))
        .bind(QStringLiteral("S"), qlonglong(serverId))
        .exec();
    return date;
}

// The payments, under a new header that replaces the previous attempt's copy. Answers the
// server's payment header.
qint64 copyPayments(InvoiceIssue& issue, db::Connection& local, db::Connection& server,
                    qint64 serverId, const QDateTime& date)
{
    if (issue.LastTmpFactorVajhID != -1)
        Query(server, QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :V"))
            .bind(QStringLiteral("V"), qlonglong(issue.LastTmpFactorVajhID))
            .exec();
    StoredProc head(server, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
    head.param(QStringLiteral("TmpHFoID")) = qlonglong(serverId);
    head.param(QStringLiteral("Ch_Code")) = issue.station.cashCode;
    head.param(QStringLiteral("Chr_Code")) = issue.station.cashierCode;
    head.execProc();
    const qint64 serverVajh = head.returnValue();
    if (serverVajh <= 0) {
        ShowInfoMessage(CopyTexts::PaymentFailed);
        throw CopyStopped{};
    }
    // A card terminal's numbers, when the scratch database has their columns.
    const bool terminal =
        db::columnExists(local, QStringLiteral("TmpDVajh"), QStringLiteral("V_TraceNo"));
    // The terminal columns are selected only when they exist, and the loop reads them under the
    // same flag, as the result has no such names otherwise.
    Query pv(local, QStringLiteral("SELECT V_kind, V_No, V_Price, V_Date, Ch_UserCode, V_Desc, "
                                   "Ch_Jary, Ch_Place, Se_Acc, Dt_Acc%1 FROM TmpDVajh WHERE "
                                   "V_Id = :V ORDER BY V_kind, V_Price")
                        .arg(terminal ? QStringLiteral(", V_TraceNo, V_RefNo") : QString()));
    pv.bind(QStringLiteral("V"), qlonglong(issue.TmpFactorVajhID)).exec();
    StoredProc row(server, QStringLiteral("N_TmpVajh_Record;1"));
    while (pv.next()) {
        row.clearParams();
        row.param(QStringLiteral("V_Id")) = qlonglong(serverVajh);
        row.param(QStringLiteral("V_kind")) = pv[u"V_kind"].toString();
        row.param(QStringLiteral("V_No")) = textOrNull(pv[u"V_No"]);
        if (!pv[u"V_Date"].isNull())
            row.param(QStringLiteral("V_Date")) = pv[u"V_Date"].toDateTime();
        row.param(QStringLiteral("Ch_UserCode")) = textOrNull(pv[u"Ch_UserCode"]);
        row.param(QStringLiteral("V_Desc")) = textOrNull(pv[u"V_Desc"]);
        row.param(QStringLiteral("Ch_Jary")) = textOrNull(pv[u"Ch_Jary"]);
        row.param(QStringLiteral("Ch_Place")) = textOrNull(pv[u"Ch_Place"]);
        row.param(QStringLiteral("Se_Acc")) = textOrNull(pv[u"Se_Acc"]);
        row.param(QStringLiteral("Dt_Acc")) = textOrNull(pv[u"Dt_Acc"]);
        row.param(QStringLiteral("V_Price")) = whole(pv[u"V_Price"].toCurrency());
        if (terminal) {
            row.param(QStringLiteral("V_TraceNo")) = textOrNull(pv[u"V_TraceNo"]);
            row.param(QStringLiteral("V_RefNo")) = textOrNull(pv[u"V_RefNo"]);
        }
        row.execProc();
        if (row.returnValue() == -1) {
            ShowInfoMessage(CopyTexts::PaymentFailed);
            throw CopyStopped{};
        }
    }
    pv.close();
    // COALESCE keeps the date the payment header was created with if the one passed is null.
    Query(server, QStringLiteral("UPDATE TmpHVajh SET Acc_TarafHesab = :A, Tarikh_Vajh = "
                                 "COALESCE(:D, Tarikh_Vajh), Note_Vajh = :N WHERE Id_Vajh = :V"))
        .bind(QStringLiteral("A"), issue.customer.bestanAcc.trimmed())
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"),
              QString(IssueTexts::PaymentNote + issue.invoiceNumberText.trimmed()))
        .bind(QStringLiteral("V"), qlonglong(serverVajh))
        .exec();
    return serverVajh;
}

} // namespace

// Merges lines alike in warehouse, goods, name, price, profit and per-line discount into the first
// of them, keeping the order of first appearance. Weighed lines are left out on both sides: they
// neither join another line nor take one in.
QList<CopyLine> ConsolidateLines(const QList<CopyLine>& lines)
{
    QList<CopyLine> out;
    QList<Currency> lineDiscount; // the per-line discount each merged line was made of
    for (const CopyLine& l : lines) {
        bool merged = false;
        // `out` and lineDiscount share an index, so they must grow together. The comparison uses
        // lineDiscount because t.Takhfif grows with each merge: after two lines of 50 it is 100,
        // and a third line of 50 must still match.
        for (qsizetype i = 0; !l.weighed && i < out.size(); ++i) {
            CopyLine& t = out[i];
            if (t.weighed || t.A_Code != l.A_Code || t.K_Code != l.K_Code || t.Price != l.Price ||
                lineDiscount[i] != l.Takhfif || t.K_Profit != l.K_Profit || t.K_Name1 != l.K_Name1)
                continue;
            // The merged line's sum must equal the two separate sums, or merging would shift the
            // invoice's total. On a mismatch the search goes on, and the line stands on its own if
            // no other fits.
            const Quantity q = t.K_Qty1 + l.K_Qty1;
            if (LineSumPrice(t.Price, q) !=
                LineSumPrice(t.Price, t.K_Qty1) + LineSumPrice(l.Price, l.K_Qty1))
                continue;
            t.K_Qty1 = q;
            // Packages are added, not worked out again: 5 and 5 pieces at 12 a package give 0.42 +
            // 0.42 = 0.84, where 10 / 12 would give 0.83.
            t.K_Qty2 += l.K_Qty2;
            t.Takhfif += l.Takhfif;
            t.K_Tax += l.K_Tax;
            t.K_Duty += l.K_Duty;
            merged = true;
            break;
        }
        if (!merged) {
            out << l;
            lineDiscount << l.Takhfif;
        }
    }
    return out;
}

// Looks in H_Retail for an invoice issued from this working id and takes over its numbers and
// total; with several rows the lowest R_Nu is used. Database errors pass to the caller, and a null
// `local` skips the clean-up.
bool FindIssuedInvoice(InvoiceIssue& issue, db::Connection* local)
{
    const qint64 T = issue.TmpFaktorID;
    Query done(issue.server(), QStringLiteral("SELECT R_Nu, R_NuOnDAte, Tot_Price, Sanad_Num FROM "
                                              "H_Retail WHERE TmpH_Id = :T ORDER BY R_Nu"));
    done.bind(QStringLiteral("T"), qlonglong(T));
    if (!done.first())
        return false;
    issue.R_Nu = done.at(0).toInt();
    issue.dailyNumber = done.at(1).toInt();
    issue.totPrice = done.at(2).toCurrency();
    issue.sanadNumber = done.at(3).toInt();
    done.close();
    // Set before the clean-up, so the caller still learns of the earlier issue when deleting the
    // local rows fails.
    issue.issuedBefore = true;
    if (local)
        removeLocalRows(*local, T, issue.TmpFactorVajhID);
    ShowInfoMessage(CopyTexts::AlreadyIssued + QString::number(issue.R_Nu));
    return true;
}

// False covers an invoice issued already, a copy stopped with a message and a caught database
// error; issue.issuedBefore, set by FindIssuedInvoice, marks the first case.
bool CopyLocalInvoiceToServer(InvoiceIssue& issue, db::Connection& local)
{
    db::Connection& server = issue.server();
    const qint64 T = issue.TmpFaktorID;
    try {
        // Issued already: the program stopped after the issue, before the local clean-up.
        if (FindIssuedInvoice(issue, &local))
            return false;
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        ShowInfoMessage(IssueTexts::InsertDbError + QStringLiteral("\r\n") + e.nativeCode() +
                        QStringLiteral("\r\n") + e.message());
        return false;
    }

    const QList<CopyLine> lines = ConsolidateLines(readLocalLines(local, T));
    qint64 serverId = -1, serverVajh = -1;
    try {
        // The order follows from what each step hands on: the header gives serverId, the inserted
        // lines give the RowIDs attachTracking needs, and the header fields give the date for the
        // payments. The steps write only to the server; the local database is just read.
        InOneTransaction(server, [&] {
            serverId = serverCopyHeader(issue, server, T);
            copyLines(server, serverId, lines);
            attachTracking(server, T, serverId);
            database::IssueStopPoint("copy-lines");
            copyItems(local, server, T, serverId);
            const QDateTime date = copyHeaderFields(issue, local, server, T, serverId);
            serverVajh = copyPayments(issue, local, server, serverId, date);
        });
    } catch (const CopyStopped&) {
        return false;
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        ShowInfoMessage(IssueTexts::InsertDbError + QStringLiteral("\r\n") + e.nativeCode() +
                        QStringLiteral("\r\n") + e.message());
        return false;
    }
    // Stored only once the transaction has gone through. A failed attempt keeps the earlier ids,
    // whose rows the rollback brought back, so the next attempt can still find and delete that
    // copy.
    issue.LastSErverTmpFactorID = serverId;
    issue.LastTmpFactorVajhID = serverVajh;
    return true;
}

} // namespace tavrik::retail
