/*
 * Walks stock moves in the order given, keeping a running quantity and a moving average cost, and
 * values a quantity at the average left after the last move.
 */
#include "database/procedures/StockValue.h"

namespace tavrik::database {

bool entersAtOwnPrice(const QString& kind)
{
    return kind == u"AV" || kind == u"KH" || kind == u"RS";
}

StockAverage averageCost(const std::vector<StockMove>& moves)
{
    StockAverage s;
    for (const StockMove& m : moves) {
        if (m.in.scaled() > 0) {
            if (entersAtOwnPrice(m.kind)) {
                // With nothing on hand there is no old value to blend, so the average restarts at
                // this price.
                if (s.stock.scaled() <= 0) {
                    s.average = m.price;
                } else {
                    // The quantity scale cancels in the division: 10 at 100 joined by 5 at 130
                    // gives 1650 / 15 = 110.
                    const __int128 num = __int128(s.average.scaled()) * s.stock.scaled() +
                                         __int128(m.price.scaled()) * m.in.scaled();
                    const __int128 den = __int128(s.stock.scaled()) + m.in.scaled();
                    s.average = Currency::fromScaled(divideRounded(num, den, Rounding::HalfToEven));
                }
            }
            s.stock += m.in;
        }
        if (m.out.scaled() > 0)
            s.stock -= m.out;
    }
    return s;
}

Currency stockValue(const std::vector<StockMove>& moves, Quantity qty)
{
    return averageCost(moves).average.times(qty, Rounding::HalfToEven);
}

} // namespace tavrik::database
