// The date conversions every list and document calls: both directions and the date text.
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace tavrik;

namespace {

// Gives 4096 dates three days apart, from 2000-01-01 to 2033-08-20, so the conversions meet many
// months and leap years. The size is a power of two because the loops wrap their index with &
// 4095: index 4096 comes back to 0. Change the size and the masks together.
std::vector<QDate> days()
{
    std::vector<QDate> v;
    for (QDate d(2000, 1, 1); v.size() < 4096; d = d.addDays(3))
        v.push_back(d);
    return v;
}

void BM_GregorianToSolar(benchmark::State& state)
{
    const auto v = days();
    size_t i = 0;
    for (auto _ : state) {
        const QDate& d = v[i++ & 4095];
        // New variables on each pass, so nothing the conversion does to them reaches the table.
        CalendarWord y = CalendarWord(d.year()), m = CalendarWord(d.month()),
                     dd = CalendarWord(d.day());
        benchmark::DoNotOptimize(GregorianToSolar(y, m, dd));
        benchmark::DoNotOptimize(y + m + dd);
    }
}
BENCHMARK(BM_GregorianToSolar);

void BM_SolarToGregorian(benchmark::State& state)
{
    // The solar dates are converted before the loop, so only the way back is timed and each input
    // has a Gregorian counterpart.
    std::vector<std::array<CalendarWord, 3>> v;
    for (const QDate& d : days()) {
        CalendarWord y, m, dd;
        DateTimeToSolar(d, y, m, dd);
        v.push_back({y, m, dd});
    }
    size_t i = 0;
    for (auto _ : state) {
        // Binds to a copy of the entry, which leaves the table as it was for the next round.
        auto [y, m, dd] = v[i++ & 4095];
        benchmark::DoNotOptimize(SolarToGregorian(y, m, dd));
        benchmark::DoNotOptimize(y + m + dd);
    }
}
BENCHMARK(BM_SolarToGregorian);

void BM_DateTimeToSolar(benchmark::State& state)
{
    const auto v = days();
    size_t i = 0;
    for (auto _ : state) {
        CalendarWord y, m, d;
        benchmark::DoNotOptimize(DateTimeToSolar(v[i++ & 4095], y, m, d));
        // Reading the three parts makes the compiler keep the work that fills them.
        benchmark::DoNotOptimize(y + m + d);
    }
}
BENCHMARK(BM_DateTimeToSolar);

void BM_SolarToDateTime(benchmark::State& state)
{
    std::vector<std::array<CalendarWord, 3>> v;
    for (const QDate& d : days()) {
        CalendarWord y, m, dd;
        DateTimeToSolar(d, y, m, dd);
        v.push_back({y, m, dd});
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto& s = v[i++ & 4095];
        benchmark::DoNotOptimize(SolarToDateTime(s[0], s[1], s[2]));
    }
}
BENCHMARK(BM_SolarToDateTime);

void BM_DateTimeToSolarText(benchmark::State& state)
{
    std::vector<QDateTime> v;
    // Every date gets the same time of day, 10:30.
    for (const QDate& d : days())
        v.push_back(QDateTime(d, QTime(10, 30)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTimeToSolarText(v[i++ & 4095]));
}
BENCHMARK(BM_DateTimeToSolarText);

void BM_SolarTextToDateTime(benchmark::State& state)
{
    // The inputs are texts DateTimeToSolarText itself wrote, so the parser is timed on that form
    // only.
    std::vector<QString> v;
    for (const QDate& d : days())
        v.push_back(DateTimeToSolarText(d));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SolarTextToDateTime(v[i++ & 4095]));
}
BENCHMARK(BM_SolarTextToDateTime);

void BM_AmountToWords(benchmark::State& state)
{
    // One fixed amount, so the figure is for these digits and not an average over sizes.
    const Currency a = Currency::fromRials(1250375);
    for (auto _ : state)
        benchmark::DoNotOptimize(AmountToWords(a));
}
BENCHMARK(BM_AmountToWords);

} // namespace

// Supplies a main that runs what the BENCHMARK lines registered; no Qt application object is made
// here.
BENCHMARK_MAIN();
