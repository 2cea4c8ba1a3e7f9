/*
 * Turns the goods lines of a working invoice into stock movements, and writes or takes back the
 * warehouse papers of counter invoices. WorkingLineMovements touches no database: it builds the
 * list that the posting functions then read. PostRetailStock inserts the H_Havaleh headers, posts
 * the movements and ends in WriteStockDocument, which makes the H_Ghabz document from the same
 * list. UnpostRetailStock works from the invoice number alone, so the old lines are not needed to
 * take the stock back.
 */
#include "database/procedures/retail_stock.h"

#include "database/procedures/posting_ghabz.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace tavrik::database {

using db::Query;

QList<StockMovement> WorkingLineMovements(const QList<WorkingLine>& lines,
                                          const QString& defaultWarehouse, const LineMovement& how)
{
    QList<StockMovement> moves;
    for (const WorkingLine& l : lines) {
        if (!l.stocked)
            continue;
        StockMovement m;
        m.A_Code = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
        m.K_Code = l.K_Code;
        m.kind = how.kind;
        (how.intoWarehouse ? m.in : m.out) = l.K_Qty1;
        m.price = l.Price;
        m.accCode = how.accCode;
        m.docKind = how.kind; // a counter sale's and a return's series are their kinds
        m.docNu = how.docNu;
        moves << m;
    }
    return moves;
}

void PostRetailStock(db::Connection& c, int hvNu, int rNu, const QDateTime& date,
                     const QList<StockMovement>& moves, int ghabzNu)
{
    QStringList warehouses;
    for (const StockMovement& m : moves)
        if (!warehouses.contains(m.A_Code))
            warehouses << m.A_Code;
    Query q(c, QStringLiteral("INSERT INTO H_Havaleh (Hv_Kind, Hv_Nu, Hv_Date, A_Code, Doc_Nu, "
                              "Note) VALUES ('RE', :N, :D, :A, :R, :Note)"));
    // One prepared query is bound again for each warehouse. Movements out of 01, 02 and 01 give
    // two headers, both numbered hvNu.
    for (const QString& a : warehouses)
        q.bind(QStringLiteral("N"), hvNu)
            .bind(QStringLiteral("D"), date)
            .bind(QStringLiteral("A"), a)
            .bind(QStringLiteral("R"), rNu)
            .bind(QStringLiteral("Note"), QStringLiteral("حواله فروش خرده شماره %1").arg(rNu))
            .exec();
    PostStockMovements(c, date, moves);
    WriteStockDocument(c, GhabzType::Issue, GhabzKind::RetailSale, QStringLiteral("RE"), rNu, date,
                       moves, QStringLiteral("حواله فروش خرده شماره %1").arg(rNu), ghabzNu);
}

void WriteStockDocument(db::Connection& c, GhabzType type, int ghKind, const QString& krKind,
                        int docNu, const QDateTime& date, const QList<StockMovement>& moves,
                        const QString& note, int number)
{
    if (moves.isEmpty())
        return;
    GhabzHeader h;
    h.type = type;
    h.number = number;
    h.kind = ghKind;
    h.date = date;
    h.krKind = krKind;
    // The kind here and the party account below come from the first movement, so `moves` must
    // belong to one document. The empty check above keeps first() valid.
    h.docKind = moves.first().docKind;
    h.docNu = docNu;
    h.note = note;
    h.partyAcc = moves.first().accCode;
    QList<GhabzLine> lines;
    for (const StockMovement& m : moves) {
        GhabzLine l;
        l.A_Code = m.A_Code;
        l.K_Code = m.K_Code;
        // The quantity is net in the document's own direction: an issue with out 5 and in 0 gives
        // 5, and any other type with in 3 and out 0 gives 3. A movement against that direction
        // comes out negative.
        l.qty = type == GhabzType::Issue ? m.out - m.in : m.in - m.out;
        l.price = m.price;
        lines << l;
    }
    WriteGhabz(c, h, lines);
}

void UnpostRetailStock(db::Connection& c, int rNu)
{
    UnpostStockDocument(c, StockDocKind::CounterSale, rNu);
    DeleteGhabzOf(c, StockDocKind::CounterSale, rNu);
    Query(c, QStringLiteral("DELETE FROM H_Havaleh WHERE Hv_Kind = 'RE' AND Doc_Nu = :R"))
        .bind(QStringLiteral("R"), rNu)
        .exec();
}

} // namespace tavrik::database
