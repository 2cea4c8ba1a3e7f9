/*
 * Computes the stock movements of one item in one warehouse over a date range, with a running
 * balance per row. BuildKardex reads everything at once, while KardexPages takes totals and a
 * movement count in its constructor and at() then reads pages on demand. Both paths end in
 * RunningBalance, which needs rows in movement order and the balance before the first of them.
 * Held pages also supply that balance for their neighbours, so scrolling in either direction can
 * avoid a further sum. The last two functions give a solar from-date and the document behind a
 * cell.
 */
#include "documents/Kardex.h"

#include "common/SolarCalendar.h"

#include <algorithm>
#include <optional>

namespace tavrik::documents {

void RunningBalance(QVector<KardexLine>& rows, Quantity broughtForward)
{
    // From 10 brought forward, a row with 5 in gives 15, and a next row with 3 out gives 12.
    Quantity running = broughtForward;
    for (KardexLine& r : rows) {
        running = running + r.Vorodi - r.Khoroji;
        r.Mandeh = running;
    }
}

KardexReport BuildKardex(db::Connection& c, const QString& aCode, const QString& kCode,
                         const QDate& az, const QDate& ta)
{
    KardexReport rep;
    const database::KardexTotals t = database::KardexBalance(c, aCode, kCode, az, ta);
    rep.MandehAzGhabl = t.MandehAzGhabl;
    rep.EdInput = t.Sum_Enter;
    rep.EdOutPut = t.Sum_Exit;
    rep.EdMandeh = t.MandehAzGhabl + t.Sum_Enter - t.Sum_Exit;
    QVector<database::KardexMovement> moves =
        database::Kardex_Kala(c, aCode, kCode, az, ta, qsizetype(t.movements));
    rep.rows.reserve(moves.size());
    for (database::KardexMovement& m : moves) {
        KardexLine l;
        // Only the base part is moved in; Mandeh keeps its default until RunningBalance runs over
        // the finished list.
        static_cast<database::KardexMovement&>(l) = std::move(m);
        rep.rows.push_back(std::move(l));
    }
    RunningBalance(rep.rows, rep.MandehAzGhabl);
    return rep;
}

KardexPages::KardexPages(db::Connection& c, QString aCode, QString kCode, QDate az, QDate ta,
                         qsizetype pageSize)
    : m_c(&c), m_aCode(std::move(aCode)), m_kCode(std::move(kCode)), m_az(az), m_ta(ta),
      m_pageSize(std::max<qsizetype>(1, pageSize))
{
    // This count and its totals are kept and handed to each later page read and sum, so they all
    // refer to the same set of movements.
    m_counted = database::KardexBalance(c, m_aCode, m_kCode, m_az, m_ta);
    m_totals.MandehAzGhabl = m_counted.MandehAzGhabl;
    m_totals.EdInput = m_counted.Sum_Enter;
    m_totals.EdOutPut = m_counted.Sum_Exit;
    m_totals.EdMandeh = m_counted.MandehAzGhabl + m_counted.Sum_Enter - m_counted.Sum_Exit;
}

const KardexLine& KardexPages::at(qsizetype row)
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (row >= it->first && row < it->first + it->rows.size()) {
            // Moves the found page to the end and keeps the others in order, so the front stays
            // the least recently used. The iterator then no longer points at that page, hence
            // back() below.
            if (it + 1 != m_held.end())
                std::rotate(it, it + 1, m_held.end());
            const Page& p = m_held.back();
            return p.rows[row - p.first];
        }
    }
    Page p;
    // Integer division rounds down to a page start: with 200 rows a page, row 450 gives 400.
    p.first = row / m_pageSize * m_pageSize;
    QVector<database::KardexMovement> moves =
        database::KardexPage(*m_c, m_aCode, m_kCode, m_az, m_ta, m_counted, p.first, m_pageSize);
    ++m_pagesRead;
    // The net change over this page, which lets the opening balance be worked out backwards from a
    // balance known at the page's end.
    Quantity moved;
    p.rows.reserve(moves.size());
    for (database::KardexMovement& m : moves) {
        moved = moved + m.Vorodi - m.Khoroji;
        KardexLine l;
        static_cast<database::KardexMovement&>(l) = std::move(m);
        p.rows.push_back(std::move(l));
    }
    // Rows deleted since the count leave a page short (or empty): what is there still shows.
    if (!p.rows.isEmpty())
        p.first = p.rows.front().RowID - 1;
    // The balance before the page: known at either end of the range or from a neighbour page
    // held (scrolling), else summed by the engine.
    std::optional<Quantity> opening;
    if (p.first == 0)
        opening = m_totals.MandehAzGhabl;
    else if (p.first + p.rows.size() == size())
        opening = m_totals.EdMandeh - moved;
    // A held page ending where this one starts gives its last balance. One starting where this one
    // ends is undone by its first row: balance 12 after 5 in means 7 before it, and if this page
    // moved 3, it opened at 4.
    for (const Page& h : m_held) {
        if (opening)
            break;
        if (!h.rows.isEmpty() && h.first + h.rows.size() == p.first)
            opening = h.rows.back().Mandeh;
        else if (!h.rows.isEmpty() && h.first == p.first + p.rows.size())
            opening =
                h.rows.front().Mandeh - h.rows.front().Vorodi + h.rows.front().Khoroji - moved;
    }
    if (!opening)
        opening = m_totals.MandehAzGhabl +
                  database::KardexSumBefore(*m_c, m_aCode, m_kCode, m_az, m_ta, m_counted, p.first);
    RunningBalance(p.rows, *opening);
    // Checked again because first may have shifted to the rows really read. Such a page isn't
    // held, so asking for the row again reads again.
    if (p.rows.isEmpty() || row < p.first || row >= p.first + p.rows.size()) {
        // A row that is no longer there: an empty line rather than another row's values.
        static const KardexLine gone;
        return gone;
    }
    constexpr size_t kHeldPages = 64;
    // Evicts only after the opening balance is found, since the page dropped may be the neighbour
    // that supplied it.
    if (m_held.size() >= kHeldPages)
        m_held.erase(m_held.begin());
    m_held.push_back(std::move(p));
    const Page& held = m_held.back();
    return held.rows[row - held.first];
}

QVector<KardexLine> KardexPages::all() const
{
    QVector<KardexLine> rows;
    // A default-constructed object has a null connection, which must not be dereferenced below.
    if (!m_c || size() == 0)
        return rows;
    QVector<database::KardexMovement> moves =
        database::KardexPage(*m_c, m_aCode, m_kCode, m_az, m_ta, m_counted, 0, size());
    rows.reserve(moves.size());
    for (database::KardexMovement& m : moves) {
        KardexLine l;
        static_cast<database::KardexMovement&>(l) = std::move(m);
        rows.push_back(std::move(l));
    }
    RunningBalance(rows, m_totals.MandehAzGhabl);
    return rows;
}

QString KardexFromDateOfStockRow(const QDate& today)
{
    CalendarWord y = 0, m = 0, d = 0;
    // addMonths falls back to the month's last day when the day doesn't exist, so 31 May becomes
    // the end of February. A failed conversion gives an empty string.
    if (!DateTimeToSolar(today.addMonths(-3), y, m, d))
        return {};
    return QString::asprintf("%4.4d/%2.2d/%2.2d", int(y), int(m), int(d));
}

KardexDoc KardexCellDocument(const KardexLine& row, int column)
{
    const auto invoice = [](KardexDocKind k, int n) {
        return n == 0 ? KardexDoc{} : KardexDoc{k, n};
    };
    switch (column) {
    case ColNubFO:
        return invoice(KardexDocKind::SalesReturn, row.NubFO);
    case ColNuBKH:
        return invoice(KardexDocKind::PurchaseReturn, row.NuBKH);
    case ColNuFO:
        return invoice(KardexDocKind::Sale, row.NuFO);
    case ColNuKH:
        return invoice(KardexDocKind::Purchase, row.NuKH);
    default:
        break;
    }
    if (row.NuGhabz == 0)
        return {};
    // Incoming quantity is tested first, so a row with both quantities set opens as a receipt.
    if (!row.Vorodi.isZero())
        return {KardexDocKind::Receipt, row.NuGhabz};
    if (!row.Khoroji.isZero())
        return {KardexDocKind::Issue, row.NuGhabz};
    return {};
}

} // namespace tavrik::documents
