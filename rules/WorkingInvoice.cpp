/*
 * Keeps a working invoice (header, lines, additions and deductions) in temporary tables behind one
 * interface, either in a local database or on the server. In both modes the invoice id comes from
 * the server's New_TmpHPos; the local store then repeats the header under that id and keeps the
 * lines locally. The shared WorkingInvoiceStore methods reach the right database through
 * lineConnection(). In local mode the header sums change only when rewriteLineSums and sumItems
 * are called after an edit, while on the server store both do nothing. PrepareLocalStore has to
 * run before local invoices are removed, since removal also deletes from TmpHVajh.
 */
#include "rules/WorkingInvoice.h"

#include "common/Clock.h"
#include "database/schema/RetailTables.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

namespace tavrik::retail {

using db::Connection;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// readHeader takes these columns by position, so a column added or moved here must be moved there
// as well.
const QString kHeaderColumns =
    QStringLiteral("SELECT Id, Items, Sum_Price, Sum_Takhfif, Un_Takhfif, Sum_Tax, Sum_Profit, "
                   "Sum_Kahandeh, Sum_Afzayandeh, Tot_Price FROM TmpHFactor WHERE Id = :Id");

// Answers nullopt when the id has no header row, which lets callers tell a missing invoice from
// one whose sums are zero.
std::optional<InvoiceHeader> readHeader(Connection& c, qint64 id)
{
    Query q(c, kHeaderColumns);
    q.bind(QStringLiteral("Id"), qlonglong(id));
    if (!q.first())
        return std::nullopt;
    InvoiceHeader h;
    h.Id = q.at(0).toInt64();
    h.Items = q.at(1).toInt();
    h.Sum_Price = q.at(2).toCurrency();
    h.Sum_Takhfif = q.at(3).toCurrency();
    h.Un_Takhfif = q.at(4).toCurrency();
    h.Sum_Tax = q.at(5).toCurrency();
    h.Sum_Profit = q.at(6).toCurrency();
    h.Sum_Kahandeh = q.at(7).toCurrency();
    h.Sum_Afzayandeh = q.at(8).toCurrency();
    h.Tot_Price = q.at(9).toCurrency();
    return h;
}

// Shared by both stores: `sql` must bind :Id and select the same fourteen columns in this order,
// because they are read by position. A different order would put values into the wrong fields
// without an error.
QList<InvoiceLine> readLines(Connection& c, const QString& sql, qint64 id)
{
    Query q(c, sql);
    q.bind(QStringLiteral("Id"), qlonglong(id)).exec();
    QList<InvoiceLine> out;
    while (q.next()) {
        InvoiceLine l;
        l.RowID = q.at(0).toInt64();
        l.A_Code = q.at(1).toString();
        l.K_Code = q.at(2).toString();
        l.K_Name1 = q.at(3).toString();
        l.K_Desc = q.at(4).toString();
        l.K_Kind = q.at(5).toString();
        l.K_Qty1 = q.at(6).toQuantity();
        l.K_Qty2 = q.at(7).toQuantity();
        l.Price = q.at(8).toCurrency();
        l.Takhfif = q.at(9).toCurrency();
        l.Sum_Price = q.at(10).toCurrency();
        l.K_Tax = q.at(11).toCurrency();
        l.K_Duty = q.at(12).toCurrency();
        l.K_PointFlag = q.at(13).toBool();
        out.append(l);
    }
    return out;
}

// Takes only items of OU_DefKind 'D', whose OU_DefValue is the percentage and not an amount.
// Ordering by OU_ID keeps the walk over them the same each time.
QList<PercentItem> readPercentItems(Connection& c, qint64 id)
{
    Query q(c, QStringLiteral("SELECT OU_ID, OU_DefValue FROM TmpFOU WHERE H_Id = :Id AND "
                              "OU_DefKind = 'D' ORDER BY OU_ID"));
    q.bind(QStringLiteral("Id"), qlonglong(id)).exec();
    QList<PercentItem> out;
    while (q.next())
        out.append({q.at(0).toInt(), q.at(1).toCurrency()});
    return out;
}

// Changes the amount of the item only; the sums in the header stay as they are until they are
// rewritten.
void writeItemPrice(Connection& c, qint64 id, int ouId, Currency price)
{
    Query(c, QStringLiteral("UPDATE TmpFOU SET OU_Price = :P WHERE H_Id = :H AND OU_ID = :O"))
        .bind(QStringLiteral("P"), price)
        .bind(QStringLiteral("H"), qlonglong(id))
        .bind(QStringLiteral("O"), ouId)
        .exec();
}

// Runs `work` in one transaction of `c` (or inside the caller's).
template <typename F> auto inTransaction(Connection& c, F work)
{
    // An exception from `work` leaves this function before commit is reached, so its writes are
    // not committed here.
    db::Transaction t(c);
    // A void result cannot be held in a variable, so that case needs its own branch.
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        t.commit();
    } else {
        // The result is taken before the commit but handed out after it, so a caller never gets an
        // answer for work whose commit threw.
        auto r = work();
        t.commit();
        return r;
    }
}

// Folds 0 and negative answers of the procedure into -1, so callers have a single failure value
// and a valid id is above 0.
qint64 newServerHeader(Connection& server, const QString& chCode, const QString& chrCode)
{
    StoredProc sp(server, QStringLiteral("New_TmpHPos;1"));
    sp.param(QStringLiteral("Ch_Code")) = chCode;
    sp.param(QStringLiteral("Chr_Code")) = chrCode;
    sp.execProc();
    return sp.returnValue() > 0 ? sp.returnValue() : -1;
}

// Deletes the invoice header and its payment header together or not at all. The two codes are part
// of the condition, so an id belonging to another pair of codes is left alone.
void removeServerHeader(Connection& server, qint64 id, const QString& chCode,
                        const QString& chrCode)
{
    inTransaction(server, [&] {
        Query(server, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :Id AND Ch_Code = :Ch "
                                     "AND Chr_Code = :Chr"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("Ch"), chCode)
            .bind(QStringLiteral("Chr"), chrCode)
            .exec();
        Query(server, QStringLiteral("DELETE FROM TmpHVajh WHERE TmpHFoID = :Id AND Ch_Code = :Ch "
                                     "AND Chr_Code = :Chr"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("Ch"), chCode)
            .bind(QStringLiteral("Chr"), chrCode)
            .exec();
    });
}

// Lines, items and sums live in `local`; the server is used for the invoice id, the item
// definitions and the removal of its header. Both connections are held by reference and must
// outlive the store.
class LocalStore final : public WorkingInvoiceStore
{
public:
    LocalStore(Connection& server, Connection& local) : m_server(server), m_local(local) {}
    bool isLocal() const override { return true; }
    Connection& lineConnection() override { return m_local; }
    Connection& serverConnection() override { return m_server; }

    qint64 create(const QString& chCode, const QString& chrCode) override
    {
        // The server goes first because the local header needs its id. When it refuses, nothing
        // has been written locally.
        const qint64 id = newServerHeader(m_server, chCode, chrCode);
        if (id <= 0)
            return -1;
        Query(m_local, QStringLiteral("INSERT INTO TmpHFactor (Id, Items, Tarikh_faktor) VALUES "
                                      "(:Id, 0, :Now)"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("Now"), Clock::now())
            .exec();
        // Done for each new invoice, so definitions added on the server since the last one arrive
        // here; those already present are kept.
        CopyItemDefinitionsToLocal(m_server, m_local);
        return id;
    }

    void remove(qint64 id, const QString& chCode, const QString& chrCode) override
    {
        // The local rows go in one transaction and the server's in another, as the two databases
        // share none. If the local part throws, the server header is not touched.
        inTransaction(m_local, [&] {
            // Lines and items are deleted before the header they hang on.
            for (const char* sql :
                 {"DELETE FROM TmpDFactor WHERE Id = :Id", "DELETE FROM TmpFOU WHERE H_Id = :Id",
                  "DELETE FROM TmpHFactor WHERE Id = :Id",
                  "DELETE FROM TmpHVajh WHERE TmpHFoID = :Id"})
                Query(m_local, QString::fromLatin1(sql))
                    .bind(QStringLiteral("Id"), qlonglong(id))
                    .exec();
        });
        removeServerHeader(m_server, id, chCode, chrCode);
    }

    // Works out the line's Sum_Price itself from price and first quantity; the discount, tax and
    // duty are stored beside it and not worked into it. The header is not updated, so
    // rewriteLineSums has to follow.
    qint64 insertLine(qint64 id, const LineValues& v) override
    {
        Query q(m_local,
                QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Name1, Price, "
                               "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, Sum_Price, "
                               "K_PointFlag) VALUES (:Id, :A_Code, :K_Code, :K_Name1, :Price, "
                               ":K_Qty1, :K_Qty2, :Takhfif, :K_Tax, :K_Duty, 0, :Sum_Price, "
                               ":K_PointFlag) RETURNING RowID"));
        q.bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("A_Code"), v.A_Code)
            .bind(QStringLiteral("K_Code"), v.K_Code)
            .bind(QStringLiteral("K_Name1"), v.K_Name1)
            .bind(QStringLiteral("Price"), v.Price)
            .bind(QStringLiteral("K_Qty1"), v.K_Qty1)
            .bind(QStringLiteral("K_Qty2"), v.K_Qty2)
            .bind(QStringLiteral("Takhfif"), v.Takhfif)
            .bind(QStringLiteral("K_Tax"), v.K_Tax)
            .bind(QStringLiteral("K_Duty"), v.K_Duty)
            .bind(QStringLiteral("Sum_Price"), LineSumPrice(v.Price, v.K_Qty1))
            .bind(QStringLiteral("K_PointFlag"), v.weighed ? 1 : 0);
        // The insert answers one row through RETURNING, and that row carries the new RowID.
        q.first();
        const qint64 rowId = q.at(0).toInt64();
        // The id is copied out first, because the row is gone once the query is closed.
        q.close();
        return rowId;
    }

    // Sum_Price is written along with price and quantity, otherwise it would keep the old product
    // and rewriteLineSums would add up a stale value. The item codes, name and weighed flag stay
    // as inserted. False means that no line has this RowID.
    bool updateLine(qint64 rowId, const LineValues& v) override
    {
        Query q(m_local, QStringLiteral("UPDATE TmpDFactor SET K_Tax = :K_Tax, K_Duty = :K_Duty, "
                                        "Price = :Price, K_Qty1 = :K_Qty1, K_Qty2 = :K_Qty2, "
                                        "Takhfif = :Takhfif, K_Profit = 0, Sum_Price = "
                                        ":Sum_Price WHERE RowID = :SRowID"));
        q.bind(QStringLiteral("K_Tax"), v.K_Tax)
            .bind(QStringLiteral("K_Duty"), v.K_Duty)
            .bind(QStringLiteral("Price"), v.Price)
            .bind(QStringLiteral("K_Qty1"), v.K_Qty1)
            .bind(QStringLiteral("K_Qty2"), v.K_Qty2)
            .bind(QStringLiteral("Takhfif"), v.Takhfif)
            .bind(QStringLiteral("Sum_Price"), LineSumPrice(v.Price, v.K_Qty1))
            .bind(QStringLiteral("SRowID"), qlonglong(rowId))
            .exec();
        return q.rowsAffected() > 0;
    }

    // The name and flag come from the line itself, as stored by insertLine, so no item table is
    // needed locally.
    QList<InvoiceLine> lines(qint64 id) override
    {
        return readLines(
            m_local,
            QStringLiteral("SELECT RowID, A_Code, K_Code, K_Name1, K_Desc, K_Kind, "
                           "K_Qty1, K_Qty2, Price, Takhfif, Sum_Price, K_Tax, K_Duty, "
                           "K_PointFlag FROM TmpDFactor WHERE Id = :Id ORDER BY RowID"),
            id);
    }

    // Rebuilds the header's count and sums from the lines and stores the given invoice discount
    // with them. Sum_Kahandeh, Sum_Afzayandeh and Tot_Price are not written here.
    void rewriteLineSums(qint64 id, Currency unTakhfif) override
    {
        Query s(m_local, QStringLiteral("SELECT COUNT(RowID), SUM(Takhfif), SUM(K_Tax), "
                                        "SUM(K_Duty), SUM(Sum_Price) FROM TmpDFactor WHERE Id = "
                                        ":Id"));
        s.bind(QStringLiteral("Id"), qlonglong(id));
        // There is one row even for an invoice without lines: the count is 0 and the sums are
        // NULL.
        s.first();
        // Rounds each total once, after the adding, so fractions of single lines are not rounded
        // one by one. Lines with a tax of 0.4, 0.4 and 0.4 give 1.2 and so 1, where rounding per
        // line would give 0.
        auto whole = [&](int i) {
            return s.at(i).toCurrency().rounded(0, Rounding::HalfAwayFromZero);
        };
        const int count = s.at(0).toInt();
        const Currency takhfif = whole(1), tax = whole(2), duty = whole(3), price = whole(4);
        // The totals are already copied into variables, so the read can end before the same
        // connection writes the header.
        s.close();
        Query(m_local, QStringLiteral("UPDATE TmpHFactor SET Items = :Items, Sum_Tax = :Sum_Tax, "
                                      "Sum_Takhfif = :Sum_Takhfif, Sum_Price = :Sum_Price, "
                                      "Un_Takhfif = :Un_Takhfif WHERE ID = :ID"))
            .bind(QStringLiteral("Items"), count)
            .bind(QStringLiteral("Sum_Tax"), tax + duty)
            .bind(QStringLiteral("Sum_Takhfif"), takhfif)
            .bind(QStringLiteral("Sum_Price"), price)
            .bind(QStringLiteral("Un_Takhfif"), unTakhfif)
            .bind(QStringLiteral("ID"), qlonglong(id))
            .exec();
    }

    // Item kind 0 is a deduction and goes to Sum_Kahandeh, kind 1 is an addition and goes to
    // Sum_Afzayandeh. It must run after item amounts change, so with percentage items setItemPrice
    // comes first.
    void sumItems(qint64 id) override
    {
        auto sum = [&](int kind) {
            return Query::scalar(m_local,
                                 QStringLiteral("SELECT SUM(OU_Price) AS SPrice FROM TmpFOU WHERE "
                                                "H_Id = :HID AND OU_Kind = :K"),
                                 {{QStringLiteral("HID"), Value(qlonglong(id))},
                                  {QStringLiteral("K"), Value(kind)}})
                .toCurrency();
        };
        Query(m_local, QStringLiteral("UPDATE TmpHFactor SET Sum_Kahandeh = :Sum_Kahandeh, "
                                      "Sum_Afzayandeh = :Sum_Afzayandeh WHERE Id = :HID"))
            .bind(QStringLiteral("Sum_Kahandeh"), sum(0))
            .bind(QStringLiteral("Sum_Afzayandeh"), sum(1))
            .bind(QStringLiteral("HID"), qlonglong(id))
            .exec();
    }

    // There is no refusal in local mode, so the answer is true whenever the insert returns; a
    // database error arrives as an exception.
    bool addItem(qint64 id, int ouId, int ouKind, Currency price, const QString& desc,
                 const QString& defKind, Currency defValue) override
    {
        Query(m_local, QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_SanadDesc, "
                                      "OU_DefKind, OU_DefValue, OU_Kind) VALUES (:Tmpid, :OU_ID, "
                                      ":OU_Price, :OU_SanadDesc, :OU_DefKind, :OU_DefValue, "
                                      ":OU_Kind)"))
            .bind(QStringLiteral("Tmpid"), qlonglong(id))
            .bind(QStringLiteral("OU_ID"), ouId)
            .bind(QStringLiteral("OU_Price"), price)
            .bind(QStringLiteral("OU_SanadDesc"), desc)
            .bind(QStringLiteral("OU_DefKind"), defKind)
            .bind(QStringLiteral("OU_DefValue"), defValue)
            .bind(QStringLiteral("OU_Kind"), ouKind)
            .exec();
        return true;
    }

private:
    Connection& m_server;
    Connection& m_local;
};

// Leaves the work to the server's tables and procedures, with lines and header on the same
// connection. It holds that connection by reference, so the connection must outlive the store.
class ServerStore final : public WorkingInvoiceStore
{
public:
    explicit ServerStore(Connection& server) : m_server(server) {}
    bool isLocal() const override { return false; }
    Connection& lineConnection() override { return m_server; }
    Connection& serverConnection() override { return m_server; }

    qint64 create(const QString& chCode, const QString& chrCode) override
    {
        return newServerHeader(m_server, chCode, chrCode);
    }
    void remove(qint64 id, const QString& chCode, const QString& chrCode) override
    {
        removeServerHeader(m_server, id, chCode, chrCode);
    }

    // Writes the line through N_TmpBill_Record and then hands its row id to the three tracking
    // procedures. Answers -1 when the line is refused. Unlike the local store it sends no
    // Sum_Price.
    qint64 insertLine(qint64 id, const LineValues& v) override
    {
        StoredProc sp(m_server, QStringLiteral("N_TmpBill_Record;1"));
        sp.param(QStringLiteral("Tmp_Id")) = qlonglong(id);
        sp.param(QStringLiteral("A_Code")) = v.A_Code;
        sp.param(QStringLiteral("K_Code")) = v.K_Code;
        sp.param(QStringLiteral("K_Desc")) = v.K_Desc;
        sp.param(QStringLiteral("Price")) = v.Price;
        sp.param(QStringLiteral("K_Qty")) = v.K_Qty1;
        sp.param(QStringLiteral("K_Qty2")) = v.K_Qty2;
        sp.param(QStringLiteral("Takhfif")) = v.Takhfif;
        sp.param(QStringLiteral("K_Tax")) = v.K_Tax;
        sp.param(QStringLiteral("K_Duty")) = v.K_Duty;
        sp.param(QStringLiteral("K_Profit")) = Currency();
        sp.param(QStringLiteral("Hazineh")) = Currency();
        sp.param(QStringLiteral("K_Kind")) = QStringLiteral("F");
        sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
        // The procedure returns the new row id through this parameter, so it must be marked for
        // both directions before the call; the 0 is only its starting value.
        sp.param(QStringLiteral("Id_NIR")).setInputOutput();
        sp.execProc();
        // Only 1 means written. Every other answer stops here, before anything could be attached
        // to a line that does not exist.
        if (sp.returnValue() != 1)
            return -1;
        const qint64 rowId = sp.param(QStringLiteral("Id_NIR")).asInt64();
        // The line is already stored at this point. An id equal to the bound still goes on to the
        // procedures below; only a larger one skips them.
        if (rowId > kTrackingIdBound)
            return rowId; // the caller shows RowIdTooLarge; nothing is attached
        // These need the row id as Parent_RowId, so they can only run after the line is written.
        // Their return values are not read; a database error would leave the loop, with the line
        // already recorded.
        for (const char* proc : {"Set_TmpModelRowId_ToParent;1", "Set_TmpExpRowId_ToParent;1",
                                 "Set_TmpSerialRowId_ToParent;1"}) {
            StoredProc t(m_server, QString::fromLatin1(proc));
            t.param(QStringLiteral("TmpHeader_id")) = qlonglong(id);
            t.param(QStringLiteral("A_Code")) = v.A_Code;
            t.param(QStringLiteral("K_Code")) = v.K_Code;
            t.param(QStringLiteral("Parent_RowId")) = qlonglong(rowId);
            t.execProc();
        }
        return rowId;
    }

    // Writes K_Desc, which the local update leaves alone, and does not set Sum_Price, which the
    // local update does. False means that no line has this RowID.
    bool updateLine(qint64 rowId, const LineValues& v) override
    {
        Query q(m_server, QStringLiteral("UPDATE TmpDFactor SET K_Tax = :K_Tax, K_Duty = :K_Duty, "
                                         "Price = :Price, K_Qty1 = :K_Qty1, K_Qty2 = :K_Qty2, "
                                         "Takhfif = :Takhfif, K_Profit = 0, K_Desc = :K_Desc "
                                         "WHERE RowID = :SRowID"));
        q.bind(QStringLiteral("K_Tax"), v.K_Tax)
            .bind(QStringLiteral("K_Duty"), v.K_Duty)
            .bind(QStringLiteral("Price"), v.Price)
            .bind(QStringLiteral("K_Qty1"), v.K_Qty1)
            .bind(QStringLiteral("K_Qty2"), v.K_Qty2)
            .bind(QStringLiteral("Takhfif"), v.Takhfif)
            .bind(QStringLiteral("K_Desc"), v.K_Desc)
            .bind(QStringLiteral("SRowID"), qlonglong(rowId))
            .exec();
        return q.rowsAffected() > 0;
    }

    // The left join keeps a line whose code is not in KalaId; its name and Point_Flag are then
    // NULL, whereas an inner join would drop the line from the invoice. The columns follow the
    // order readLines expects.
    QList<InvoiceLine> lines(qint64 id) override
    {
        return readLines(
            m_server,
            QStringLiteral("SELECT D.RowID, D.A_Code, D.K_Code, K.K_Name1, D.K_Desc, D.K_Kind, "
                           "D.K_Qty1, D.K_Qty2, D.Price, D.Takhfif, D.Sum_Price, D.K_Tax, "
                           "D.K_Duty, K.Point_Flag FROM TmpDFactor D LEFT JOIN KalaId K ON "
                           "K.K_Code = D.K_Code WHERE D.Id = :Id ORDER BY D.RowID"),
            id);
    }
    // Empty on purpose of the interface: callers may ask either store to rewrite its sums, and
    // only the local one has to act.
    void rewriteLineSums(qint64, Currency) override {}
    void sumItems(qint64) override {}

    // The item kind is ignored because the procedure is given only the OU_Id. An answer of -1 is a
    // refusal and gives false; any other answer counts as added.
    bool addItem(qint64 id, int ouId, int, Currency price, const QString& desc,
                 const QString& defKind, Currency defValue) override
    {
        StoredProc sp(m_server, QStringLiteral("N_TmpBill_OU;1"));
        sp.param(QStringLiteral("Tmp_Id")) = qlonglong(id);
        sp.param(QStringLiteral("OU_Id")) = ouId;
        sp.param(QStringLiteral("OU_Price")) = price;
        sp.param(QStringLiteral("OU_SanadDesc")) = desc;
        sp.param(QStringLiteral("OU_DefKind")) = defKind;
        sp.param(QStringLiteral("OU_DefValue")) = defValue;
        sp.execProc();
        return sp.returnValue() != -1;
    }

private:
    Connection& m_server;
};

} // namespace

// Multiplies the scaled integers and divides once by both scales, so there is a single rounding to
// whole rials and no floating point. 12,501 x 1.5 = 18,751.5 gives 18,752, and -18,751.5 gives
// -18,752.
Currency LineSumPrice(Currency price, Quantity qty)
{
    // Widened before multiplying, since the product of two scaled values may not fit in 64 bits
    // even when the result in rials does.
    const __int128 product = __int128(price.scaled()) * qty.scaled();
    return Currency::fromRials(divideRounded(product, __int128(Currency::scale) * Quantity::scale,
                                             Rounding::HalfAwayFromZero));
}

// Gives other files the transaction helper, which is a template private to this one. An exception
// from `work` passes through to the caller and the commit is skipped.
void InOneTransaction(Connection& c, const std::function<void()>& work)
{
    inTransaction(c, work);
}

// Needs both ids to match, so a row of another invoice is not deleted, and a pair that matches
// nothing passes silently. In local mode the header keeps counting the line until rewriteLineSums
// runs.
void WorkingInvoiceStore::deleteLine(qint64 id, qint64 rowId)
{
    Query(lineConnection(),
          QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :id AND RowID = :RowId"))
        .bind(QStringLiteral("id"), qlonglong(id))
        .bind(QStringLiteral("RowId"), qlonglong(rowId))
        .exec();
}

std::optional<InvoiceHeader> WorkingInvoiceStore::header(qint64 id)
{
    return readHeader(lineConnection(), id);
}

// Sets the discount on the whole invoice alone; the discounts of the lines are in Sum_Takhfif, and
// Tot_Price is not recomputed by this statement.
void WorkingInvoiceStore::setInvoiceDiscount(qint64 id, Currency unTakhfif)
{
    Query(lineConnection(), QStringLiteral("UPDATE TmpHFactor SET Un_Takhfif = :U WHERE Id = :Id"))
        .bind(QStringLiteral("U"), unTakhfif)
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
}

QList<PercentItem> WorkingInvoiceStore::percentItems(qint64 id)
{
    return readPercentItems(lineConnection(), id);
}

void WorkingInvoiceStore::setItemPrice(qint64 id, int ouId, Currency price)
{
    writeItemPrice(lineConnection(), id, ouId, price);
}

// Reads all lines of the invoice and searches them, which reuses each store's own query at the
// cost of a full read per call. A row id of another invoice gives nullopt.
std::optional<InvoiceLine> WorkingInvoiceStore::line(qint64 id, qint64 rowId)
{
    for (const InvoiceLine& l : lines(id))
        if (l.RowID == rowId)
            return l;
    return std::nullopt;
}

std::unique_ptr<WorkingInvoiceStore> MakeLocalStore(Connection& server, Connection& local)
{
    return std::make_unique<LocalStore>(server, local);
}

std::unique_ptr<WorkingInvoiceStore> MakeServerStore(Connection& server)
{
    return std::make_unique<ServerStore>(server);
}

// Can be called at every start: the presence of TmpHVajh stands for the whole set of payment
// tables, and nothing is created when it is there.
void PrepareLocalStore(Connection& local)
{
    if (db::tableExists(local, QStringLiteral("TmpHVajh")))
        return;
    database::createTmpPaymentTables(local);
    // Has to follow the creation, so that the schema information is read with the new tables in
    // it.
    local.refreshSchemaInfo();
}

// Adds the server's item definitions that the local OU table does not have yet. Failure to read
// the server reaches the caller, while failure of a local insert does not, as the try covers only
// the insert.
void CopyItemDefinitionsToLocal(Connection& server, Connection& local)
{
    Query s(server, QStringLiteral("SELECT OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, OU_Def_Desc, "
                                   "OU_Amalkard, OU_TIS FROM OU ORDER BY OU_Id"));
    // The comma runs the query first and then fetches all rows, so the server read is finished
    // before the first local insert.
    const QList<db::Row> rows = (s.exec(), s.fetchAll());
    for (const db::Row& r : rows) {
        try {
            // An OU_Id already present keeps its local values, even when the server's definition
            // has changed since. This also makes repeated copies harmless.
            Query(local, QStringLiteral("INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, "
                                        "OU_Def_Desc, OU_Amalkard, OU_TIS) VALUES (:I, :U, :K, "
                                        ":A, :D, :M, :T) ON CONFLICT (OU_Id) DO NOTHING"))
                .bind(QStringLiteral("I"), r.at(0).toInt())
                .bind(QStringLiteral("U"), r.at(1).toInt())
                .bind(QStringLiteral("K"), r.at(2).toInt())
                .bind(QStringLiteral("A"), r.at(3).toString())
                .bind(QStringLiteral("D"), r.at(4).toString())
                .bind(QStringLiteral("M"), r.at(5).toString())
                .bind(QStringLiteral("T"), r.at(6).toInt())
                .exec();
        } catch (const db::DbError&) {
            // Rows inserted before the failure stay, since no transaction is opened here, and the
            // caller is not told that the copy is incomplete.
            return; // the first failing row ends the copy
        }
    }
}

} // namespace tavrik::retail
