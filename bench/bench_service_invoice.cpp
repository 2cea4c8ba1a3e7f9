// The save of a corrected service invoice of 20 lines: the header values written into its
// working copy and Correction_F_S, which writes the invoice again from the copy with its
// voucher's articles (one transaction). The copy and the changed quantity are made outside the
// timing. Beside it, the working copy itself (Create_View_FS) and one line changed in it.
#include "bench/BenchSupport.h"
#include "documents/Registration.h"
#include "documents/ServiceInvoice.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::documents;

namespace {

// Seeds one test installation per database engine, on first use, and times three operations on the
// single service invoice it issues there. installation() leaves the invoice's number in g_number,
// so each benchmark calls it before reading that number. Save corrects the same invoice in every
// pass, while Copy and ChangeLine touch only working copies and delete them. main registers the
// procedures first and drops the installations last, while the application object still exists.
constexpr int kLines = 20;
std::unique_ptr<test::TestInstallation> g_installations[2];
// Same index as g_installations, 0 for SQLite and 1 for PostgreSQL; zero until installation() has
// issued that engine's invoice.
int g_number[2] = {};

void exec(db::Connection& c, const char* sql)
{
    db::Query(c, QString::fromUtf8(sql)).exec();
}

test::TestInstallation& installation(db::Engine e)
{
    const int i = e == db::Engine::SQLite ? 0 : 1;
    // A reference to the slot, so the object made below stays for later calls. The library may
    // call a benchmark function several times to settle its iteration count, and the seeding must
    // not be repeated.
    auto& p = g_installations[i];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    exec(c, "INSERT INTO AutoCode (Acc_FO_S_Kala, Acc_FO_Tax, Acc_FO_Takhfif, Acc_Bedeh) VALUES "
            "('6105', '3103', '6103', '1103')");
    exec(c, "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) VALUES ('1103', 'b', 3), "
            "('11030001', 'c', 4), ('3103', 't', 3), ('6103', 'd', 3), ('6105', 's', 3)");
    exec(c, "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('S1', 'مشتری')");
    exec(c, "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('S1', '11030001')");
    exec(c, "INSERT INTO Unit1 (U_Code1, Name) VALUES (71, 'ساعت')");
    exec(c, "INSERT INTO Ks_Group (Ks_GCode, Ks_GName) VALUES ('1', 'خدمات')");
    db::Query k(c, QStringLiteral("INSERT INTO KalaS (KS_Code, KS_Name, Ks_GCode, Ks_UCode, "
                                  "Ks_PrFo, Ks_HasTax, Ks_TaxRate, Ks_DutyRate) VALUES (:C, :N, "
                                  "'1', 71, 100000, 1, 9, 3)"));
    // Codes are padded to six digits, 1 giving 000001 and 20 giving 000020. The invoice lines
    // below build their codes the same way and must keep matching these.
    for (int n = 1; n <= kLines; ++n)
        k.bind(QStringLiteral("C"), QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')))
            .bind(QStringLiteral("N"), QStringLiteral("خدمت %1").arg(n))
            .exec();
    db::StoredProc t(c, QStringLiteral("New_TmpH_FS"));
    t.param(QStringLiteral("FS_Kind")) = QStringLiteral("1");
    t.param(QStringLiteral("Acc_Taraf_FS")) = QStringLiteral("11030001");
    t.execProc();
    // The procedure's return value is the id of the new draft header; the lines and the issuing
    // call below both hang on it.
    const int id = t.returnValue();
    for (int n = 1; n <= kLines; ++n) {
        LineValues v{QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')),
                     *Quantity::parse(QString::number(n)),
                     Currency::fromRials(1000 * n + 1),
                     {},
                     QStringLiteral("شرح"),
                     {}};
        qint64 row = 0;
        AddServiceLine(c, id, v, true, row);
    }
    db::StoredProc s(c, QStringLiteral("Sodore_F_S"));
    s.param(QStringLiteral("FS_Id")) = qlonglong(id);
    s.param(QStringLiteral("Nu_FS")).setOutput();
    s.execProc();
    // Readable only after execProc, as Nu_FS is an output parameter.
    g_number[i] = s.param(QStringLiteral("Nu_FS")).asInteger();
    // Gives the planner statistics for the rows just loaded instead of leaving it to default
    // estimates.
    if (e == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

// A copy with its first line's quantity changed, as the editor has it when Save is pressed.
qint64 changedCopy(db::Connection& c, int number, int n)
{
    const int id = CreateServiceCopy(c, number, EditBillSKind::EBS_FO);
    const QList<ServiceLine> lines = CopyServiceLines(c, id, EditBillSKind::EBS_FO);
    const ServiceLine& l = lines.first();
    // The quantity cycles with n, 1 giving 2, 4 giving 5 and 5 giving 1, so consecutive saves
    // carry different quantities. The other values go back as they were read.
    UpdateServiceLine(
        c, l.rowId,
        {l.code, *Quantity::parse(QString::number(1 + n % 5)), l.price, l.takhfif, l.note, l.desc},
        true);
    return id;
}

void Save(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const int number = g_number[e == db::Engine::SQLite ? 0 : 1];
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = changedCopy(c, number, ++n);
        state.ResumeTiming();
        // Must come before the correction, which takes the header from the copy.
        WriteCopyForSave(c, id, {Currency(), QStringLiteral("یادداشت"), {}, {}, {}, {}});
        const int rv = CorrectServiceInvoice(c, id, number, EditBillSKind::EBS_FO,
                                             QStringLiteral("1"), QStringLiteral("11030001"), {});
        if (rv <= 0)
            state.SkipWithError("the save was refused");
    }
}

void Copy(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const int number = g_number[e == db::Engine::SQLite ? 0 : 1];
    for (auto _ : state) {
        const int id = CreateServiceCopy(c, number, EditBillSKind::EBS_FO);
        if (id <= 0)
            state.SkipWithError("no copy");
        // Deleting is untimed, and keeps copies from piling up over the passes.
        state.PauseTiming();
        DeleteServiceCopy(c, id);
        state.ResumeTiming();
    }
}

void ChangeLine(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const int number = g_number[e == db::Engine::SQLite ? 0 : 1];
    const int id = CreateServiceCopy(c, number, EditBillSKind::EBS_FO);
    // Held by value because the list is a temporary that ends with this statement; a reference
    // into it would dangle.
    const ServiceLine l = CopyServiceLines(c, id, EditBillSKind::EBS_FO).first();
    int n = 0;
    for (auto _ : state)
        UpdateServiceLine(c, l.rowId,
                          {l.code, *Quantity::parse(QString::number(1 + ++n % 5)), l.price,
                           l.takhfif, l.note, l.desc},
                          true);
    DeleteServiceCopy(c, id);
}

} // namespace

int main(int argc, char** argv)
{
    // The documents' procedures are the documents library's own.
    documents::registerDocuments();
    QCoreApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        // A fixed count, since the untimed copy making in each pass would otherwise stretch the
        // run well beyond its measured time.
        benchmark::RegisterBenchmark(("Save20Lines/" + n).c_str(), Save, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
        benchmark::RegisterBenchmark(("Copy20Lines/" + n).c_str(), Copy, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ChangeLine/" + n).c_str(), ChangeLine, e)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here because globals would otherwise be destroyed after main returns, when the
    // QCoreApplication is already gone.
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
