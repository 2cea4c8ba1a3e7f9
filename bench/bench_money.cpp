// Money on the paths every row read takes: a double from SQLite read as an amount, decimal
// text from PostgreSQL, and the checked arithmetic of line totals.
#include "common/Money.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <vector>

using namespace tavrik;

namespace {

// Gives 4,096 amounts from 0 to 99,999,999.9999 with four decimals. The fixed seed repeats the
// same values in every run, so figures can be compared. Dividing by 3 leaves most of them with
// digits past the fourth decimal, which forces a real rounding.
std::vector<double> amountDoubles(bool withRemainder)
{
    QRandomGenerator rng(1403);
    std::vector<double> v;
    for (int i = 0; i < 4096; ++i) {
        const double a = double(rng.bounded(quint64(1'000'000'000'000))) / 10000.0;
        v.push_back(withRemainder ? a / 3.0 : a);
    }
    return v;
}

void BM_CurrencyFromDoubleOfAnAmount(benchmark::State& state)
{
    const auto v = amountDoubles(false);
    // The mask 4095 wraps the index without a division; it works only because the vector holds
    // 4,096 values, a power of two.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Currency::fromDouble(v[i++ & 4095], Rounding::HalfAwayFromZero));
}
BENCHMARK(BM_CurrencyFromDoubleOfAnAmount);

void BM_CurrencyFromDoubleWithARemainder(benchmark::State& state)
{
    const auto v = amountDoubles(true);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Currency::fromDouble(v[i++ & 4095], Rounding::Upward));
}
BENCHMARK(BM_CurrencyFromDoubleWithARemainder);

void BM_CurrencyFromVariantText(benchmark::State& state)
{
    // The texts are made before the loop, so only reading them back is timed.
    std::vector<QVariant> v;
    for (double d : amountDoubles(false))
        v.push_back(QVariant(Currency::fromDouble(d, Rounding::Truncate).toFixed(4)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Currency::fromVariant(v[i++ & 4095]));
}
BENCHMARK(BM_CurrencyFromVariantText);

void BM_LineTotal(benchmark::State& state)
{
    // One line is 125000.5 × 1.125 = 140625.5625.
    const Currency price = *Currency::parse(u"125000.5");
    const Quantity qty = *Quantity::parse(u"1.125");
    Currency sum;
    for (auto _ : state) {
        sum = sum + price.times(qty, Rounding::HalfAwayFromZero);
        // Starting again from zero keeps the running sum far from overflow; at 140625.5625 a line
        // this happens after about 711 million iterations.
        if (sum > Currency::fromRials(100'000'000'000'000))
            sum = Currency();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LineTotal);

} // namespace

BENCHMARK_MAIN();
