#include "documents/Kardex.h"

#include "common/SolarCalendar.h"

namespace tavrik::documents {

void RunningBalance(QVector<KardexLine>& rows, Quantity broughtForward)
{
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
        static_cast<database::KardexMovement&>(l) = std::move(m);
        rep.rows.push_back(std::move(l));
    }
    RunningBalance(rep.rows, rep.MandehAzGhabl);
    return rep;
}

QString KardexFromDateOfStockRow(const QDate& today)
{
    CalendarWord y = 0, m = 0, d = 0;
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
    if (!row.Vorodi.isZero())
        return {KardexDocKind::Receipt, row.NuGhabz};
    if (!row.Khoroji.isZero())
        return {KardexDocKind::Issue, row.NuGhabz};
    return {};
}

} // namespace tavrik::documents
