#pragma once

// The goods kardex of one goods item in one warehouse: the balance brought forward, the
// movements of the range with their running balance, and the totals. The running balance is
// summed here over the rows, exactly: each movement's quantity at the stored column's three
// decimals, the running value never rounded on the way.

#include "common/Money.h"
#include "documents/procedures/kardex.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <vector>

namespace tavrik::documents {

struct KardexLine : database::KardexMovement
{
    Quantity Mandeh; // the running balance after this movement
};

struct KardexReport
{
    Quantity MandehAzGhabl; // brought forward
    Quantity EdInput;       // total in
    Quantity EdOutPut;      // total out
    Quantity EdMandeh;      // brought forward + in - out
    QVector<KardexLine> rows;
};

// Sets each row's running balance, starting from `broughtForward`.
void RunningBalance(QVector<KardexLine>& rows, Quantity broughtForward);

// The kardex of the range (both days inclusive): the totals through MandehKala, the
// movements through Kardex_Kala. Throws DbError.
KardexReport BuildKardex(db::Connection& c, const QString& aCode, const QString& kCode,
                         const QDate& az, const QDate& ta);

// The kardex as a window shows it: the totals at once, the movements a page at a time as they
// are looked at. A page's running balance starts from the balance before it (the rows before
// it summed exactly by the engine, or the remaining balance less the page for the last one),
// so the first screen reads one page however long the range is. The pages hold the movements
// as they were counted: rows written later are left out until the kardex is computed again.
class KardexPages
{
public:
    KardexPages() = default;
    // Reads the totals. Throws DbError.
    KardexPages(db::Connection& c, QString aCode, QString kCode, QDate az, QDate ta,
                qsizetype pageSize = 200);

    const KardexReport& totals() const { return m_totals; } // its rows are empty
    qsizetype size() const { return qsizetype(m_counted.movements); }
    qsizetype pageSize() const { return m_pageSize; }
    // Movement `row` with its running balance, its page read when it is not held. Throws
    // DbError; `row` must be below size(). The reference holds until the next call.
    const KardexLine& at(qsizetype row);
    // Every movement with its running balance, read at once (print, export).
    QVector<KardexLine> all() const;
    // The pages read so far (a read costs the engine a statement or two).
    int pagesRead() const { return m_pagesRead; }

private:
    db::Connection* m_c = nullptr;
    QString m_aCode, m_kCode;
    QDate m_az, m_ta;
    qsizetype m_pageSize = 200;
    database::KardexTotals m_counted;
    KardexReport m_totals;
    struct Page
    {
        qsizetype first = 0;
        QVector<KardexLine> rows;
    };
    std::vector<Page> m_held; // the pages read, the most recently used last
    int m_pagesRead = 0;
};

// The from-date a stock row opens the kardex with: `today`'s Gregorian date with the month
// moved back by three, as solar text.
QString KardexFromDateOfStockRow(const QDate& today);

// The document a movement's cell opens.
enum class KardexDocKind
{
    None,
    SalesReturn,
    PurchaseReturn,
    Sale,
    Purchase,
    Receipt, // warehouse receipt
    Issue,   // warehouse issue
};

struct KardexDoc
{
    KardexDocKind kind = KardexDocKind::None;
    int number = 0;
};

// The grid's columns, in their order; opening a document depends on the focused column.
enum KardexColumn
{
    ColMandeh,
    ColKhoroji,
    ColVorodi,
    ColNote,
    ColShDate,
    ColNubFO,
    ColNuBKH,
    ColNuFO,
    ColNuKH,
    ColNuGhabz,
    KardexColumnCount
};

// What a double click (or the plus key) on column `column` of `row` opens: an invoice number's
// column opens that invoice (nothing when it is 0); any other column the warehouse document, a
// receipt when the row brings goods in, an issue when it takes them out, nothing when it does
// neither.
KardexDoc KardexCellDocument(const KardexLine& row, int column);

} // namespace tavrik::documents
