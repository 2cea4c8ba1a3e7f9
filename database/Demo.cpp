#include "database/Demo.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <map>

namespace tavrik::database {

using db::Query;

namespace {
std::multimap<int, std::pair<QString, std::function<void(DemoContext&)>>>& demoSteps()
{
    static std::multimap<int, std::pair<QString, std::function<void(DemoContext&)>>> m;
    return m;
}

// The solar year a date falls in, with the Gregorian days of its first and last day.
struct SolarYear
{
    int year;
    QDate first;
    QDate last;
};
SolarYear solarYearOf(const QDate& d)
{
    CalendarWord y = 0, m = 0, day = 0;
    DateTimeToSolar(d, y, m, day);
    return {int(y), SolarToDateTime(y, 1, 1),
            SolarToDateTime(CalendarWord(y + 1), 1, 1).addDays(-1)};
}
} // namespace

bool DemoRegistry::add(int order, QString name, std::function<void(DemoContext&)> fn)
{
    demoSteps().emplace(order, std::make_pair(std::move(name), std::move(fn)));
    return true;
}

std::vector<std::pair<int, QString>> DemoRegistry::steps()
{
    std::vector<std::pair<int, QString>> out;
    for (const auto& [order, step] : demoSteps())
        out.emplace_back(order, step.first);
    return out;
}

void DemoRegistry::run(DemoContext& c)
{
    for (auto& [order, step] : demoSteps()) {
        // Each file is locked as the step writes it: a step writes the new year's file, or the
        // master through the year's qualified names, never both (not one commit in WAL).
        db::Transaction t(c.year, db::Connection::Lock::Deferred);
        step.second(c);
        t.commit();
    }
}

DemoResult createDemo(Installer& installer, const QString& hostName,
                      const std::function<void(const QString&)>& progress)
{
    auto say = [&](const QString& s) {
        if (progress)
            progress(s);
    };
    installer.ensureInstallation();
    const auto [solarYear, begin, end] = solarYearOf(Clock::today());
    DemoResult r;
    r.coId = 1;
    r.yearId = solarYear;
    r.yearDb = QStringLiteral("Tavrik_%1").arg(solarYear);

    // The master's rows of the demo company go in one transaction; the company-year
    // database with its demo data is built whole under a name of its own and then renamed
    // (Installer::create). Whatever point a run is stopped at, the next run finds either the
    // whole demo or the pieces it rebuilds.
    db::Connection master(installer.settingsFor(kMasterDb, Area::Master));
    master.open();
    const bool haveCompany =
        Query::scalar(master, QStringLiteral("SELECT COUNT(*) FROM Company WHERE Co_Id = 1"))
            .toInt() > 0;
    if (!haveCompany) {
        say(QStringLiteral("creating the demo company"));
        {
            db::Transaction t(master);
            Query(master, QStringLiteral("INSERT INTO Company (Co_Id, Co_Name, Co_DbName, Co_Tel1) "
                                         "VALUES (1, :N, :D, :T)"))
                .bind(QStringLiteral("N"), QStringLiteral("فروشگاه نمونه"))
                .bind(QStringLiteral("D"), QStringLiteral("Tavrik"))
                .bind(QStringLiteral("T"), QStringLiteral("021-00000000"))
                .exec();
            Query(master, QStringLiteral("INSERT INTO Years (Co_Id, Year_Id, Year_Name, "
                                         "Year_DbNAme, Year_BeginDate, Year_LastDate) "
                                         "VALUES (1, :Y, :YN, :DB, :B, :E)"))
                .bind(QStringLiteral("Y"), solarYear)
                .bind(QStringLiteral("YN"), QString::number(solarYear))
                .bind(QStringLiteral("DB"), r.yearDb)
                .bind(QStringLiteral("B"), begin.startOfDay())
                .bind(QStringLiteral("E"), end.startOfDay())
                .exec();
            Query(master, QStringLiteral("INSERT INTO Active_Co (Co_Id) VALUES (1)")).exec();
            Query(master, QStringLiteral(
                              "INSERT INTO Active_Year (Co_Id, A_Year, L_Year) VALUES (1, :Y, :Y)"))
                .bind(QStringLiteral("Y"), solarYear)
                .exec();
            Query(master, QStringLiteral("INSERT INTO Co_Options (Co_Id) VALUES (1)")).exec();
            t.commit();
        }
    } else {
        // The year the demo company was made in, which need not be this one.
        Query y(master, QStringLiteral("SELECT Year_Id, Year_DbNAme FROM Years WHERE Co_Id = 1 "
                                       "ORDER BY Year_Id DESC"));
        if (y.first()) {
            r.yearId = y.at(0).toInt();
            r.yearDb = y.at(1).toString();
        }
    }
    master.close();
    if (installer.exists(r.yearDb))
        return r;
    r.created = true;
    say(QStringLiteral("creating %1").arg(r.yearDb));
    installer.create(r.yearDb, Area::CompanyYear, [&](db::Connection& year) {
        // The demo steps read the company's rows through the year's own connection, which
        // reaches the master database by its qualified name.
        db::Connection m(installer.settingsFor(kMasterDb, Area::Master));
        m.open();
        DemoContext ctx{installer, m, year, 1, r.yearId, r.yearDb, hostName};
        DemoRegistry::run(ctx);
    });
    return r;
}

} // namespace tavrik::database
