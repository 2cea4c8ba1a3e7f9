// tavrik-admin: what the back office does outside the program: creating and upgrading the
// databases on either engine and the demo company.
#include "accounting/Registration.h"
#include "app/report/ReportDemo.h"
#include "database/Demo.h"
#include "database/Installer.h"
#include "database/Registration.h"
#include "database/ReportReader.h"
#include "database/demo/login_demo.h"
#include "devices/Registration.h"
#include "documents/Registration.h"
#include "goods/Registration.h"
#include "persons/Registration.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "retail/Registration.h"
#include "tools/tavrik-admin/counter_commands.h"
#include "tools/tavrik-admin/goods_commands.h"
#include "tools/tavrik-admin/input_checks.h"
#include "tools/tavrik-admin/login_commands.h"
#include "treasury/Registration.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>
#include <QTextStream>
#include <cstdio>

using namespace tavrik;

namespace {

// The stream is built on the first call and then shared by main, the progress callback and the
// command handlers it is passed to, so their lines come out in the order they were written.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}
// Failures and warnings have a stream of their own, so they stay visible when standard output is
// redirected to a file.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Answers 1 so that a check in main can report and leave in one return statement; Qt::endl flushes
// the text before the process ends.
int fail(const QString& message)
{
    err() << "tavrik-admin: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrik-admin"));
    // The schema steps, procedures and demo steps of every library the tool links.
    accounting::registerAccounting();
    // The registrations run before the parser and the installer exist, so a command finds the
    // steps of each library in place whichever branch it takes.
    database::registerDatabase();
    goods::registerGoods();
    documents::registerDocuments();
    persons::registerPersons();
    devices::registerDevices();
    treasury::registerTreasury();
    retail::registerRetail();
    app::registerReportDemo();
    // Qt would read a broken byte as U+FFFD and store that.
    if (const int bad = admin::FirstNonUtf8Argument(argc, argv))
        return fail(QStringLiteral("argument %1 is not valid UTF-8").arg(bad));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Creates and upgrades the databases of a Tavrik installation.\n\n"
                       "Commands:\n"
                       "  init      create the master and branch databases\n"
                       "  upgrade   run the pending schema steps of every database\n"
                       "  create-year NAME  create a company-year database\n"
                       "  demo      create the demo company with its current fiscal year\n") +
        admin::loginCommandsHelp() + admin::goodsCommandsHelp() + admin::counterCommandsHelp() +
        QStringLiteral("\nThe PostgreSQL password is read from TAVRIK_DB_PASSWORD, never from the "
                       "command line."));
    p.addHelpOption();
    // This only feeds the help text. Qt's parser does not insist that a positional argument is
    // given, which is why main tests for an empty list itself.
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("init, upgrade, create-year, demo"));
    // The last argument of an option is its default, and p.value() returns it when the option is
    // left out; a bare `init` therefore works on SQLite in the folder "data".
    QCommandLineOption engineOpt(QStringLiteral("engine"), QStringLiteral("sqlite or postgresql"),
                                 QStringLiteral("engine"), QStringLiteral("sqlite"));
    QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("SQLite data folder"),
                               QStringLiteral("folder"), QStringLiteral("data"));
    QCommandLineOption hostOpt(QStringLiteral("host"),
                               QStringLiteral("PostgreSQL host or socket folder"),
                               QStringLiteral("host"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("PostgreSQL port"),
                               QStringLiteral("port"), QStringLiteral("5432"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("PostgreSQL user"),
                               QStringLiteral("user"));
    QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("PostgreSQL database"),
                             QStringLiteral("name"), QStringLiteral("tavrik"));
    QCommandLineOption hostNameOpt(
        QStringLiteral("station-host"),
        QStringLiteral("host name of the demo cash station (default: this computer)"),
        QStringLiteral("name"));
    p.addOptions({engineOpt, dataOpt, hostOpt, portOpt, userOpt, dbOpt, hostNameOpt});
    // The command groups add their options to this same parser. Qt refuses a second option of the
    // same name, so a new name must differ from those above and from the other group's, and it
    // must be added before process().
    admin::addLoginOptions(p);
    admin::addCounterOptions(p);
    // For --help or an unknown option this call prints its text and ends the process itself, so no
    // database has been touched by then.
    p.process(app);

    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return fail(
            QStringLiteral("no command given (init, upgrade, create-year, demo, ...); see --help"));
    // The command's own arguments follow it in args: `create-year Y1` gives args.size() == 2 with
    // the name at index 1.
    const QString command = args.first();

    db::ConnectionSettings s;
    const auto engine = db::parseEngine(p.value(engineOpt));
    if (!engine)
        return fail(QStringLiteral("unknown engine \"%1\": use sqlite or postgresql")
                        .arg(p.value(engineOpt)));
    s.engine = *engine;
    // QDir takes an empty path as the current directory, so without this check an empty --data
    // would quietly put the work there.
    if (p.value(dataOpt).trimmed().isEmpty())
        return fail(QStringLiteral("--data needs a folder"));
    // A relative folder is resolved against the directory the tool is started in: "data" started
    // from /srv/shop becomes /srv/shop/data.
    s.dataFolder = QDir(p.value(dataOpt)).absolutePath();
    s.host = p.value(hostOpt);
    // The port is parsed for either engine, so a --port that is not a number stops a SQLite run as
    // well; the default "5432" passes.
    bool portOk = false;
    s.port = p.value(portOpt).toInt(&portOk);
    if (!portOk)
        return fail(QStringLiteral("the port \"%1\" is not a number").arg(p.value(portOpt)));
    s.user = p.value(userOpt);
    s.pgDatabase = p.value(dbOpt);
    // An unset variable gives an empty password and is no error at this point.
    s.password = qEnvironmentVariable("TAVRIK_DB_PASSWORD");

    database::Installer installer(s);
    // Each progress line is flushed at once, so a long schema step shows what it is doing.
    installer.progress = [](const QString& m) { out() << m << Qt::endl; };
    try {
        if (command == u"init") {
            installer.ensureInstallation();
            out() << "installation ready: " << s.describe() << Qt::endl;
        } else if (command == u"upgrade") {
            // The list of years lives in the master database, so the installation is ensured
            // before the master is opened and read.
            installer.ensureInstallation();
            db::Connection master(
                installer.settingsFor(database::kMasterDb, database::Area::Master));
            master.open();
            db::Query q(master, QStringLiteral("SELECT Year_DbNAme FROM Years"));
            q.exec();
            // The names are collected first and the databases upgraded afterwards, so the rows are
            // all read before any year is changed.
            QStringList years;
            while (q.next())
                years << q.at(0).toString();
            for (const QString& y : years) {
                // A year that is listed but has no database is only reported, so that it does not
                // keep the others from being upgraded; the exit code stays 0.
                if (installer.exists(y))
                    installer.upgrade(y, database::Area::CompanyYear);
                else
                    err() << "tavrik-admin: company-year database " << y << " is missing"
                          << Qt::endl;
            }
            out() << "upgraded" << Qt::endl;
        } else if (command == u"create-year") {
            // Both checks on the name come before ensureInstallation(), so a missing or refused
            // name leaves nothing created.
            if (args.size() < 2)
                return fail(QStringLiteral("create-year needs the database name"));
            if (!admin::IsPlainDatabaseName(args.at(1)))
                return fail(QStringLiteral("\"%1\" is not a database name: letters, digits and _, "
                                           "a letter or _ first, at most 63")
                                .arg(args.at(1)));
            installer.ensureInstallation();
            installer.create(args.at(1), database::Area::CompanyYear);
            out() << "created " << args.at(1) << Qt::endl;
        } else if (command == u"demo") {
            // isSet() tells an option that was given from one left out, and only the latter falls
            // back to this computer's name.
            const QString host =
                p.isSet(hostNameOpt) ? p.value(hostNameOpt) : QHostInfo::localHostName();
            auto r = database::createDemo(installer, host,
                                          [](const QString& m) { out() << m << Qt::endl; });
            // The demo command can be repeated: r.yearDb names the company-year database in both
            // cases, and r.created tells whether this run made it. The banks below are added only
            // on that first run, so a repeat does not add them again.
            out() << (r.created ? "demo company created: " : "demo company already present: ")
                  << r.yearDb << Qt::endl;
            // A demo made on an earlier day gets today's shift.
            db::Connection year(installer.settingsFor(r.yearDb, database::Area::CompanyYear));
            year.open();
            if (database::OpenTodaysDemoShift(year))
                out() << "today's demo shift opened" << Qt::endl;
            // The banks a cheque is taken on, as add-bank lists them.
            if (r.created)
                for (const char* bank : {"ملی", "ملت", "صادرات", "تجارت"})
                    admin::AddBank(year, QString::fromUtf8(bank));
        } else if (admin::isCounterCommand(command)) {
            // Commands of the three groups return their own exit code from here and skip the step
            // after the chain. Only init, upgrade, create-year and demo go on to it.
            return admin::runCounterCommand(command, p, installer, out(), err());
        } else if (admin::isGoodsCommand(command)) {
            return admin::runGoodsCommand(command, p, installer, out(), err());
        } else if (admin::isLoginCommand(command)) {
            return admin::runLoginCommand(command, p, installer, out(), err());
        } else {
            return fail(QStringLiteral("unknown command \"%1\"; see --help").arg(command));
        }
        // Report templates' queries run under a read-only role on PostgreSQL.
        if (s.engine == db::Engine::PostgreSQL) {
            // This runs after each of those four commands, so grantReportReader() also meets
            // installations where it has already been run. The grant goes through a connection to
            // the master database.
            db::Connection c(installer.settingsFor(database::kMasterDb, database::Area::Master));
            c.open();
            database::grantReportReader(c);
        }
    } catch (const db::DbError& e) {
        // A database failure from any branch ends up here, including those that runLoginCommand()
        // lets through, and becomes one line on standard error with exit code 1.
        return fail(e.message());
    }
    return 0;
}
