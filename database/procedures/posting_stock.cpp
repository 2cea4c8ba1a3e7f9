/*
 * Records stock movements in the Kardex together with the matching change of Inventory and KalaId,
 * and takes them back. Posting writes a Kardex row for each movement, then changes the stock by
 * the merged totals. Taking back works from the recorded Kardex rows, not from the document's
 * lines, so a document edited since is still undone by what was posted. The shortage check only
 * reads, so a caller that may refuse runs it before posting. No transaction is begun or ended
 * here: after an error the caller must roll back.
 */
#include "database/procedures/posting_stock.h"

#include "platform/db/BoundList.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QHash>

namespace tavrik::database {

using db::Query;

// The kind is part of the key, so a receipt and an issue of the same goods in one warehouse stay
// two entries. Price, account and document of a merged entry are those of the first movement met.
QList<StockMovement> MergeMovements(const QList<StockMovement>& movements)
{
    // `at` holds positions in `merged`, not pointers, because the list may move its items as it
    // grows.
    QList<StockMovement> merged;
    QHash<QString, qsizetype> at;
    for (const StockMovement& m : movements) {
        // The NUL keeps the parts apart: without it "A1" with "2" and "A" with "12" would share a
        // key.
        const QString key = m.A_Code + QChar(0) + m.K_Code + QChar(0) + m.kind;
        const auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, merged.size());
            merged << m;
            continue;
        }
        StockMovement& t = merged[*it];
        t.in += m.in;
        t.out += m.out;
    }
    return merged;
}

QList<StockMovement> StockShortages(db::Connection& c, const QList<StockMovement>& movements)
{
    // What leaves, by warehouse: each warehouse's goods read in one statement.
    const QList<StockMovement> merged = MergeMovements(movements);
    QHash<QString, QStringList> goodsOf;
    QStringList warehouses;
    for (const StockMovement& m : merged) {
        // A movement that brings in at least what it takes out cannot lower the stock, so its
        // goods are not read.
        if (m.out <= m.in)
            continue;
        // This test must come before goodsOf[...] below, which creates the entry; otherwise no
        // warehouse would be listed.
        if (!goodsOf.contains(m.A_Code))
            warehouses << m.A_Code;
        goodsOf[m.A_Code] << m.K_Code;
    }
    struct Stock
    {
        Quantity stock;
        bool controlled = false;
    };
    QHash<QString, Stock> stockOf; // warehouse, NUL, goods
    for (const QString& a : std::as_const(warehouses)) {
        // The query starts from KalaId, so goods without an Inventory row answer with stock 0.
        // Goods missing from KalaId give no row and are not reported.
        Query q(c, QStringLiteral("SELECT K.K_Code, COALESCE(I.Mojodi, 0) AS Mojodi, "
                                  "COALESCE(A.CtrlMojodi, 0) AS CA, COALESCE(K.CtrMojodi, 0) AS "
                                  "CK FROM KalaId K LEFT JOIN Inventory I ON I.K_Code = K.K_Code "
                                  "AND I.A_Code = :A LEFT JOIN AnbarId A ON A.A_Code = :A WHERE ") +
                       db::InBoundList(c, QStringLiteral("K.K_Code"), QStringLiteral("Ks")));
        q.bind(QStringLiteral("A"), a).bind(QStringLiteral("Ks"), db::BoundList(goodsOf.value(a)));
        q.exec();
        while (q.next())
            stockOf.insert(
                a + QChar(0) + q.at(0).toString(),
                Stock{q[u"Mojodi"].toQuantity(), q[u"CA"].toInt() == 1 || q[u"CK"].toInt() == 1});
    }
    QList<StockMovement> shortages;
    for (const StockMovement& m : merged) {
        if (m.out <= m.in)
            continue;
        const auto it = stockOf.constFind(m.A_Code + QChar(0) + m.K_Code);
        // With stock 3, in 1 and out 5, 3 + 1 < 5 is a shortage; out 4 leaves exactly 0 and
        // passes.
        if (it != stockOf.constEnd() && it->controlled && it->stock + m.in < m.out)
            shortages << m;
    }
    return shortages;
}

namespace {

// Adds the movements' change of the stock (sign 1) or takes it back (sign -1).
void applyStock(db::Connection& c, const QList<StockMovement>& movements, int sign)
{
    Query upd(c, QStringLiteral("UPDATE Inventory SET Mojodi = Mojodi + :D WHERE A_Code = :A AND "
                                "K_Code = :K"));
    Query add(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES (:A, :K, "
                                ":D)"));
    // Writes sent ahead (PostgreSQL's pipeline) are not waited for to learn whether the row
    // was there: the row is added when it is missing, by a statement of its own (its lookup
    // binds the keys again, since PostgreSQL gives a parameter one type for all its uses).
    Query addMissing(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) SELECT :A, "
                                       ":K, :D WHERE NOT EXISTS (SELECT 1 FROM Inventory WHERE "
                                       "A_Code = :WA AND K_Code = :WK)"));
    const bool ahead = c.pipelining() && c.isPostgreSQL();
    Query all(c, QStringLiteral("UPDATE KalaId SET All_Inventory = All_Inventory + :D WHERE "
                                "K_Code = :K"));
    for (const StockMovement& m : MergeMovements(movements)) {
        // In 2 and out 5 give -3 when posting and +3 when taking back.
        const Quantity delta = sign > 0 ? m.in - m.out : m.out - m.in;
        if (delta.isZero())
            continue;
        upd.bind(QStringLiteral("D"), delta)
            .bind(QStringLiteral("A"), m.A_Code)
            .bind(QStringLiteral("K"), m.K_Code)
            .exec();
        // The update must run first. If the row exists it has its change and NOT EXISTS stops the
        // insert; if not, the update touched nothing and the insert starts the row at `delta`. The
        // other way round a new row would count twice.
        if (ahead)
            addMissing.bind(QStringLiteral("A"), m.A_Code)
                .bind(QStringLiteral("K"), m.K_Code)
                .bind(QStringLiteral("WA"), m.A_Code)
                .bind(QStringLiteral("WK"), m.K_Code)
                .bind(QStringLiteral("D"), delta)
                .exec();
        else if (upd.rowsAffected() == 0)
            add.bind(QStringLiteral("A"), m.A_Code)
                .bind(QStringLiteral("K"), m.K_Code)
                .bind(QStringLiteral("D"), delta)
                .exec();
        all.bind(QStringLiteral("D"), delta).bind(QStringLiteral("K"), m.K_Code).exec();
    }
}

} // namespace

void PostStockMovements(db::Connection& c, const QDateTime& date,
                        const QList<StockMovement>& movements)
{
    Query kardex(c, QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, "
                                   "Kr_Out, Kr_Price, Acc_Code, Doc_Kind, Doc_Nu) VALUES (:K, :A, "
                                   ":D, :Kind, :In, :Out, :P, :Acc, :DocKind, :Doc)"));
    for (const StockMovement& m : movements) {
        // UnpostStockDocument finds rows by series and number, so a row without a series could not
        // be taken back. Earlier movements of the list may already be written when this throws.
        if (m.docKind.isEmpty())
            throw db::DbError(
                db::DbError::Kind::Other,
                QStringLiteral("a stock movement of kind %1 names no document").arg(m.kind));
        kardex.bind(QStringLiteral("K"), m.K_Code)
            .bind(QStringLiteral("A"), m.A_Code)
            .bind(QStringLiteral("D"), date)
            .bind(QStringLiteral("Kind"), m.kind)
            .bind(QStringLiteral("In"), m.in)
            .bind(QStringLiteral("Out"), m.out)
            .bind(QStringLiteral("P"), m.price)
            .bind(QStringLiteral("Acc"), m.accCode.isEmpty()
                                             ? db::Value::null(db::Value::Type::Text)
                                             : db::Value(m.accCode))
            .bind(QStringLiteral("DocKind"), m.docKind)
            .bind(QStringLiteral("Doc"), m.docNu)
            .exec();
    }
    // The stock follows from the same list as the Kardex rows, which keeps the two in step.
    applyStock(c, movements, 1);
}

QList<StockMovement> UnpostStockDocument(db::Connection& c, const QString& docKind, int docNu)
{
    QList<StockMovement> posted;
    {
        // The rows are read before they are deleted, as they are the only source for the stock
        // change below.
        Query q(c, QStringLiteral("SELECT A_Code, K_Code, Kr_Kind, Kr_In, Kr_Out, Kr_Price, "
                                  "Acc_Code FROM Kardex WHERE Doc_Kind = :DocKind AND Doc_Nu = "
                                  ":Doc ORDER BY RowId"));
        q.bind(QStringLiteral("DocKind"), docKind).bind(QStringLiteral("Doc"), docNu).exec();
        while (q.next()) {
            StockMovement m;
            m.A_Code = q[u"A_Code"].toString();
            m.K_Code = q[u"K_Code"].toString();
            m.kind = q[u"Kr_Kind"].toString().trimmed();
            m.docKind = docKind;
            m.in = q[u"Kr_In"].toQuantity();
            m.out = q[u"Kr_Out"].toQuantity();
            m.price = q[u"Kr_Price"].toCurrency();
            m.accCode = q[u"Acc_Code"].toString();
            m.docNu = docNu;
            posted << m;
        }
    }
    // With nothing recorded the stock is left alone, so a second call for the same document
    // changes nothing.
    if (posted.isEmpty())
        return posted;
    Query(c, QStringLiteral("DELETE FROM Kardex WHERE Doc_Kind = :DocKind AND Doc_Nu = :Doc"))
        .bind(QStringLiteral("DocKind"), docKind)
        .bind(QStringLiteral("Doc"), docNu)
        .exec();
    applyStock(c, posted, -1);
    return posted;
}

} // namespace tavrik::database
