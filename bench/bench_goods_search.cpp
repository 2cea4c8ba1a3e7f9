// The goods search window over a catalogue of 200,000 generated goods in one warehouse: its
// first screen (window made, lookup built, first page read) and one keystroke in each typed
// box (the word filter with a word most goods hold and with one few hold, the code filter,
// the name positioning).
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "database/demo/GoodsDemo.h"
#include "goods/ui/USearchKala.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;

namespace {

// The generator receives this count, so both engines are measured over a catalogue of the same
// size.
constexpr int kGoods = 200'000;

// Slot 0 holds the SQLite installation and slot 1 the PostgreSQL one. Each stays null until a
// benchmark first asks for it.
std::unique_ptr<test::TestInstallation> g_installations[2];

// Generates the goods once for each engine and hands back the same installation afterwards. The
// benchmarks call it ahead of their loops, so the generating is never timed, even when the library
// runs a function several times to settle its iteration count.
test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001"));
        // Gives the planner statistics on the freshly loaded tables; without them it could choose
        // its plans by default guesses.
        if (e == db::Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

std::unique_ptr<TFSearchKala> openWindow(db::Connection& c)
{
    auto w = std::make_unique<TFSearchKala>(nullptr, c);
    w->Factor_Kind = F_kind::FK_Retail;
    // The warehouse code must be the one the goods were generated with, or the list could come up
    // empty.
    w->SetLookup(KalaLookup::MsKalaExits, QStringLiteral("001"));
    return w;
}

void FirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        // The window is also destroyed at the end of each pass, so its teardown is part of the
        // measured time.
        auto w = openWindow(c);
        if (w->model()->rowCount() == 0)
            state.SkipWithError("the list is empty");
        benchmark::DoNotOptimize(w.get());
    }
}

// One keystroke: the box's text goes from one of two texts to the other.
void Keystroke(benchmark::State& state, db::Engine e, SearchBox box, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    // Opened once before the loop, so the passes time only the change of text and the reading it
    // causes.
    auto w = openWindow(c);
    QLineEdit* edit = box == SearchBox::WordFilter   ? w->Ed_Filter
                      : box == SearchBox::CodeFilter ? w->ED_CodeFilter
                                                     : w->Edit1;
    const QString texts[2] = {QString::fromUtf8(a), QString::fromUtf8(b)};
    int i = 0;
    for (auto _ : state) {
        // QLineEdit emits textEdited only for a user's typing, not for setText, so the name box
        // needs the signal sent by hand.
        if (box == SearchBox::Name) {
            edit->setText(texts[i]);
            Q_EMIT edit->textEdited(texts[i]);
        } else {
            edit->setText(texts[i]);
        }
        if (w->model()->rowCount() == 0)
            state.SkipWithError("the filter kept nothing");
        // Alternates 0, 1, 0 and so on. Setting the text a box already holds emits no change
        // signal, so a repeated text would measure nothing.
        i = 1 - i;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor loads the platform plugin; no display is needed
    // then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::Opt.KindOfSearchKala = 1;
    app::PosPriceField = QStringLiteral("List_PrRe");
    app::CashierCapability.fill(true);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        // Adds the engine to the name and passes it as the first argument, giving for example
        // WordFilter_rare/SQLite.
        auto reg = [&](const std::string& name, auto fn, auto... args) {
            benchmark::RegisterBenchmark((name + "/" + n).c_str(), fn, e, args...)
                ->Unit(benchmark::kMillisecond);
        };
        reg("FirstScreen", FirstScreen);
        reg("WordFilter_common", Keystroke, SearchBox::WordFilter, "آزمایشی", "آزمایش");
        reg("WordFilter_rare", Keystroke, SearchBox::WordFilter, "0123456", "0123457");
        reg("CodeFilter_common", Keystroke, SearchBox::CodeFilter, "U01", "U00");
        reg("CodeFilter_rare", Keystroke, SearchBox::CodeFilter, "0123456", "0123457");
        reg("NamePosition", Keystroke, SearchBox::Name, "کالای آزمایشی 01234",
            "کالای آزمایشی 01999");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here, while the application object still exists; left to static destruction they
    // would outlive it.
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
