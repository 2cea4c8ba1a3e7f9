/*
 * Adds generated goods to one company-year database in answer to the add-goods command.
 * runGoodsCommand checks the number of goods and the warehouse code first, then asks yearDatabase
 * which database to use, so bad input is refused before any connection is opened. The goods
 * themselves are made by database::AddGeneratedGoods, which reports back through a callback that
 * prints progress. Refusals go to err with exit code 1, while database errors pass through to the
 * caller.
 */
#include "tools/tavrik-admin/goods_commands.h"

#include "database/demo/GoodsDemo.h"
#include "platform/db/Query.h"

namespace tavrik::admin {

namespace {

// The --year database, else the active company's active fiscal year.
QString yearDatabase(database::Installer& installer, const QCommandLineParser& p)
{
    // A given --year is returned unchecked, so the master database is not opened for it; the
    // caller tests that the database exists.
    if (p.isSet(QStringLiteral("year")))
        return p.value(QStringLiteral("year"));
    db::Connection master(installer.settingsFor(database::kMasterDb, database::Area::Master));
    master.open();
    db::Query q(master, QStringLiteral(
                            "SELECT y.Year_DbNAme FROM Active_Co c JOIN Active_Year a ON a.Co_Id "
                            "= c.Co_Id JOIN Years y ON y.Co_Id = a.Co_Id AND y.Year_Id = "
                            "a.A_Year"));
    // No active company or year gives an empty string, which runGoodsCommand refuses.
    return q.first() ? q.at(0).toString() : QString();
}

constexpr int kMaxGoods = 5'000'000;

} // namespace

QString goodsCommandsHelp()
{
    return QStringLiteral(
        "  add-goods N  add N generated goods with barcodes, codes, prices and stock\n"
        "               (--warehouse, default 001; --year)\n");
}

bool isGoodsCommand(const QString& command)
{
    return command == u"add-goods";
}

int runGoodsCommand(const QString& command, const QCommandLineParser& p,
                    database::Installer& installer, QTextStream& out, QTextStream& err)
{
    Q_UNUSED(command);
    const QStringList args = p.positionalArguments();
    bool ok = false;
    // The first positional argument is the command itself, so the number is the second. A missing,
    // non-numeric or overflowing number leaves ok false and is refused below together with the
    // range.
    const int count = args.size() >= 2 ? args.at(1).toInt(&ok) : 0;
    if (!ok || count < 1 || count > kMaxGoods) {
        err << "tavrik-admin: add-goods needs a number of goods from 1 to " << kMaxGoods
            << Qt::endl;
        return 1;
    }
    const QString warehouse = p.isSet(QStringLiteral("warehouse"))
                                  ? p.value(QStringLiteral("warehouse")).trimmed()
                                  : QStringLiteral("001");
    if (warehouse.isEmpty() || warehouse.size() > 5) {
        err << "tavrik-admin: a warehouse code has 1 to 5 characters" << Qt::endl;
        return 1;
    }
    const QString yearDb = yearDatabase(installer, p);
    if (yearDb.isEmpty() || !installer.exists(yearDb)) {
        err << "tavrik-admin: no company-year database to add goods to; give --year" << Qt::endl;
        return 1;
    }
    db::Connection year(installer.settingsFor(yearDb, database::Area::CompanyYear));
    year.open();
    // For 25000 goods the lines come at 10000, 20000 and 25000; the test against count reports an
    // end that is no multiple of 10000.
    const auto r = database::AddGeneratedGoods(year, count, warehouse, [&](int done) {
        if (done % 10000 == 0 || done == count)
            out << done << " goods added" << Qt::endl;
    });
    out << "added " << r.added << " goods to " << yearDb << " (warehouse " << warehouse
        << "), numbers from " << r.first << Qt::endl;
    return 0;
}

} // namespace tavrik::admin
