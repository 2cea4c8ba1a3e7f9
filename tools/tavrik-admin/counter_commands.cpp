/*
 * Carries out the tavrik-admin commands that prepare a company-year database for the sales
 * counter: its bank list, the anonymous buyer option, the loyalty scheme, a person's points and
 * production formulas. runCounterCommand finds and opens the database, then runs one command
 * inside one transaction. The command functions check their input through the small helpers before
 * they write, and report a wrong value by throwing SetupError. That error is caught in
 * runCounterCommand, which prints it and returns 1 without committing. AddBank can also be called
 * from outside with an open connection, and then the transaction is the caller's concern.
 */
#include "tools/tavrik-admin/counter_commands.h"

#include "common/Clock.h"
#include "common/Money.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tools/tavrik-admin/input_checks.h"

namespace tavrik::admin {

using database::SetupError;
using db::Connection;
using db::Query;
using db::Value;

namespace {

// Each name here needs its own branch in runCounterCommand. The last branch there has no test of
// its own, so a name added only to this list would run addFormula.
const QStringList kCounterCommands = {
    QStringLiteral("add-bank"), QStringLiteral("keep-buyer-mobiles"), QStringLiteral("set-loyalty"),
    QStringLiteral("set-points"), QStringLiteral("add-formula")};

// The bank box of the cheque dialog holds 20 characters.
constexpr int kBankWidth = 20;
// The bank list is the lookup list of banks (kind 0, type 0).
constexpr int kBankKind = 0;
constexpr int kBankTyp = 0;
// Stays below the largest 32-bit int, 2,147,483,647, so a count of points fits the int that
// wholeNumber returns.
constexpr int kMaxPoints = 1'000'000'000;

// Names the database to work on: the one given with --year, or else the active year of the active
// company, looked up in the master database. It throws when neither leads to a database name.
QString yearOf(database::Installer& installer, const QCommandLineParser& p)
{
    if (p.isSet(QStringLiteral("year"))) {
        const QString y = p.value(QStringLiteral("year")).trimmed();
        // The form of the name is checked before the installer is asked about it, so a mistyped
        // value gets its own message instead of being reported as a missing database.
        if (!IsPlainDatabaseName(y))
            throw SetupError(QStringLiteral("--year \"%1\" is not a database name").arg(y));
        if (!installer.exists(y))
            throw SetupError(QStringLiteral("no company-year database \"%1\"").arg(y));
        return y;
    }
    Connection master(installer.settingsFor(database::kMasterDb, database::Area::Master));
    master.open();
    // Active_Year holds the year chosen for a company, so the active company is found first and
    // its year is then matched to Years by company and year together.
    Query q(master,
            QStringLiteral("SELECT y.Year_DbNAme FROM Active_Co c JOIN Active_Year a ON a.Co_Id = "
                           "c.Co_Id JOIN Years y ON y.Co_Id = a.Co_Id AND y.Year_Id = a.A_Year"));
    // No row comes back if there is no active company, if it has no active year, or if that year
    // is not in Years; the one message covers all three.
    if (!q.first())
        throw SetupError(QStringLiteral("no active company and fiscal year; give --year"));
    return q.at(0).toString();
}

// Index 0 of the positional arguments is the command's own name, so callers count from 1. An
// argument left out and one made of blanks are refused alike, and what is returned is trimmed and
// not empty.
QString argument(const QStringList& args, int i, const char* what)
{
    const QString v = args.size() > i ? args.at(i).trimmed() : QString();
    if (v.isEmpty())
        throw SetupError(QStringLiteral("%1 is needed").arg(QString::fromLatin1(what)));
    return v;
}

// A whole number typed with Western, Persian or Arabic-Indic digits, within [low, high].
int wholeNumber(const QString& text, const char* what, int low, int high)
{
    const auto q = Quantity::parse(text.trimmed());
    // The order matters: the value is looked at only after parsing succeeded, and a fraction such
    // as 2.5 is refused before its whole part is compared with the limits.
    if (!q || !q->isWhole() || q->whole() < low || q->whole() > high)
        throw SetupError(QStringLiteral("%1 \"%2\" is not a whole number from %3 to %4")
                             .arg(QString::fromLatin1(what), text)
                             .arg(low)
                             .arg(high));
    // The cast loses nothing, because the value has just been held between two ints.
    return int(q->whole());
}

// Unlike wholeNumber this lets fractions through, since a formula may take half a unit of a
// material; 0 and negative quantities are refused.
Quantity positiveQuantity(const QString& text, const char* what)
{
    const auto q = Quantity::parse(text.trimmed());
    if (!q || *q <= Quantity())
        throw SetupError(QStringLiteral("%1 \"%2\" is not a quantity above 0")
                             .arg(QString::fromLatin1(what), text));
    return *q;
}

// Tells whether the statement finds a row. It must have exactly the one placeholder :V, and the
// value is bound to it, so quotes in a typed code stay part of the code.
bool exists(Connection& c, const char* sql, const QString& v)
{
    Query q(c, QString::fromLatin1(sql));
    q.bind(QStringLiteral("V"), v);
    return q.first();
}

void checkWidth(Connection& c, const char* table, const char* column, const QString& v,
                const char* what)
{
    // The limit is read from the database itself. When no width is returned there is nothing to
    // compare with, and the text passes.
    const auto w = TextColumnWidth(c, QString::fromLatin1(table), QString::fromLatin1(column));
    if (w && v.size() > *w)
        throw SetupError(QStringLiteral("%1 is longer than its column (%2 characters at most)")
                             .arg(QString::fromLatin1(what))
                             .arg(*w));
}

// A posting account: one that exists and has no accounts under it.
void checkPostingAccount(Connection& c, const QString& code, const char* what)
{
    Query q(c, QStringLiteral("SELECT Has_Child FROM Accounting_Code WHERE Acc_Code = :A"));
    q.bind(QStringLiteral("A"), code);
    if (!q.first())
        throw SetupError(
            QStringLiteral("%1 \"%2\" is no account").arg(QString::fromLatin1(what), code));
    // Only the lowest level takes postings: an account that heads others is refused even though it
    // exists.
    if (q.at(0).toInt() != 0)
        throw SetupError(QStringLiteral("%1 \"%2\" has accounts under it; give one of them")
                             .arg(QString::fromLatin1(what), code));
}

QDate dateOption(const QCommandLineParser& p, const char* name, const QDate& fallback)
{
    const QString n = QString::fromLatin1(name);
    // The fallback is used only when the option is absent. An option that is given but cannot be
    // read is an error, so a mistyped date never turns silently into the default.
    if (!p.isSet(n))
        return fallback;
    const QString t = p.value(n).trimmed();
    const auto d = ParseAdminDate(t);
    if (!d)
        throw SetupError(
            QStringLiteral("--%1 \"%2\" is not a date (yyyy-mm-dd, solar yyyy/mm/dd or today)")
                .arg(n, t));
    return *d;
}

// keep-buyer-mobiles on|off
void keepBuyerMobiles(Connection& y, const QString& how, QTextStream& out)
{
    // The comparison is exact, so ON or yes is refused.
    if (how != u"on" && how != u"off")
        throw SetupError(QStringLiteral("keep-buyer-mobiles takes on or off, not \"%1\"").arg(how));
    // The update below would change nothing in an empty table and the command would still report
    // success, so the row is looked for first.
    if (Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM Options_Store")).toInt() == 0)
        throw SetupError(QStringLiteral("the store has no options row; create the company first"));
    // There is no WHERE because the options apply to the whole store.
    Query(y, QStringLiteral("UPDATE Options_Store SET SaveAnynomusGuysFactor = :On"))
        .bind(QStringLiteral("On"), how == u"on" ? 1 : 0)
        .exec();
    out << "anonymous buyers' names and mobiles are " << (how == u"on" ? "kept" : "not kept")
        << Qt::endl;
}

// set-loyalty: the one active scheme of points (so many points give so much off), and the
// deduction item the payment window takes points with.
void setLoyalty(Connection& y, const QCommandLineParser& p, QTextStream& out)
{
    const int points = wholeNumber(p.value(QStringLiteral("points")), "--points", 1, kMaxPoints);
    const auto credit = Currency::parse(p.value(QStringLiteral("credit")).trimmed());
    // Both limits count: 0 would be a discount of nothing, and a fraction of a rial is refused
    // because the summary prints the whole part only.
    if (!credit || *credit <= Currency() || !credit->isWhole())
        throw SetupError(QStringLiteral("--credit \"%1\" is not a whole amount above 0 rials")
                             .arg(p.value(QStringLiteral("credit"))));
    const QString account = p.value(QStringLiteral("account")).trimmed();
    if (account.isEmpty())
        throw SetupError(QStringLiteral("--account (the account the points' deduction is "
                                        "posted to) is needed"));
    checkPostingAccount(y, account, "--account");
    const QDate from = dateOption(p, "from", Clock::today());
    // The default end depends on the start that was just read: --from 2024-03-01 alone runs to
    // 2025-03-01. From 29 February it ends on 28 February when the next year has no such day.
    const QDate to = dateOption(p, "to", from.addYears(1));
    // Equal dates are allowed and give a scheme of one day.
    if (to < from)
        throw SetupError(QStringLiteral("--to is before --from"));
    const QString name = p.isSet(QStringLiteral("name")) ? p.value(QStringLiteral("name")).trimmed()
                                                         : QStringLiteral("امتیاز باشگاه مشتریان");
    // Checked before anything is written, so a name that is too long is answered with the option's
    // name and the limit.
    checkWidth(y, "Lu_NPointH", "NP_Desc", name, "--name");
    int item = 0;
    {
        // The earlier schemes are switched off, not deleted, and this must come before the insert:
        // run after it, the update would switch off the new scheme as well.
        Query(y, QStringLiteral("UPDATE Lu_NPointH SET NP_IsActive = 0 WHERE NP_Kind = 'DI'"))
            .exec();
        // The scheme runs from 00:00:00 on its first day to 23:59:59 on its last, so the whole
        // last day is included.
        Query(y, QStringLiteral("INSERT INTO Lu_NPointH (NP_Kind, NP_Desc, NP_IsActive, "
                                "RequirePoint, GainedCredit, NP_AzDate, NP_TaDate) VALUES ('DI', "
                                ":D, 1, :P, :C, :F, :T)"))
            .bind(QStringLiteral("D"), name)
            .bind(QStringLiteral("P"), points)
            .bind(QStringLiteral("C"), *credit)
            .bind(QStringLiteral("F"), QDateTime(from, QTime(0, 0)))
            .bind(QStringLiteral("T"), QDateTime(to, QTime(23, 59, 59)))
            .exec();
        // MIN gives a row even when no item has use type 4, with a null in it; the null is what
        // tells a first run from a later one. With several such items the lowest id is taken.
        const db::Field existing =
            Query::scalar(y, QStringLiteral("SELECT MIN(OU_Id) FROM OU WHERE OU_Use_Type = 4"));
        if (existing.isNull()) {
            // The id is set here and not by the table: 1 when OU is empty, 8 when the highest id
            // is 7.
            item = Query::scalar(y, QStringLiteral("SELECT COALESCE(MAX(OU_Id), 0) + 1 FROM OU"))
                       .toInt();
            Query(y, QStringLiteral("INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, "
                                    "OU_Def_Desc, OU_IsActive) VALUES (:Id, 4, 0, :A, :D, 1)"))
                .bind(QStringLiteral("Id"), item)
                .bind(QStringLiteral("A"), account)
                .bind(QStringLiteral("D"), QStringLiteral("کسر امتیاز"))
                .exec();
        } else {
            item = existing.toInt();
            // Running the command again reuses the item instead of adding a second one. It moves
            // to the account given now and is switched on again, while its description stays as it
            // was.
            Query(y, QStringLiteral("UPDATE OU SET OU_AccCode = :A, OU_IsActive = 1, OU_Kind = 0 "
                                    "WHERE OU_Id = :Id"))
                .bind(QStringLiteral("A"), account)
                .bind(QStringLiteral("Id"), item)
                .exec();
        }
    }
    out << "loyalty: " << points << " points give " << credit->whole() << " rials off, from "
        << from.toString(Qt::ISODate) << " to " << to.toString(Qt::ISODate) << "; deduction item "
        << item << " on account " << account << Qt::endl;
}

// set-points PERSON N
void setPoints(Connection& y, const QStringList& args, QTextStream& out)
{
    const QString person = argument(args, 1, "the person's code");
    // 0 is allowed here, unlike in set-loyalty, so that a person's points can be cleared.
    const int points =
        wholeNumber(argument(args, 2, "the number of points"), "the points", 0, kMaxPoints);
    // An update for an unknown code would touch no row and still be reported as done.
    if (!exists(y, "SELECT 1 FROM Guys WHERE Guy_Code = :V", person))
        throw SetupError(QStringLiteral("no person with the code \"%1\"").arg(person));
    // The number replaces the old score and is not added to it: 50 and then 30 leaves 30.
    Query(y, QStringLiteral("UPDATE Guys SET LoyaltyScore = :P WHERE Guy_Code = :G"))
        .bind(QStringLiteral("P"), points)
        .bind(QStringLiteral("G"), person)
        .exec();
    out << "person " << person << " has " << points << " points" << Qt::endl;
}

// add-formula PRODUCT MATERIAL RATE: RATE of the material (from --warehouse) make --yield of
// the product; the product's provider kind becomes I, so that its stock is controlled and a
// shortage asks to produce it.
void addFormula(Connection& y, const QCommandLineParser& p, QTextStream& out)
{
    // All the checks come before the first write. For example, "add-formula P M 0.5 --yield 10"
    // records that 0.5 of M makes 10 of P.
    const QStringList args = p.positionalArguments();
    const QString product = argument(args, 1, "the product's goods code");
    const QString material = argument(args, 2, "the material's goods code");
    const Quantity rate =
        positiveQuantity(argument(args, 3, "the material's quantity"), "the material's quantity");
    const Quantity yield = p.isSet(QStringLiteral("yield"))
                               ? positiveQuantity(p.value(QStringLiteral("yield")), "--yield")
                               : Quantity::fromWhole(1);
    const QString warehouse = p.isSet(QStringLiteral("warehouse"))
                                  ? p.value(QStringLiteral("warehouse")).trimmed()
                                  : QStringLiteral("001");
    const QString kind = p.isSet(QStringLiteral("provider-kind"))
                             ? p.value(QStringLiteral("provider-kind")).trimmed().toUpper()
                             : QStringLiteral("I");
    if (kind != u"I" && kind != u"E")
        throw SetupError(QStringLiteral("--provider-kind takes I (stock controlled) or E"));
    if (product == material)
        throw SetupError(QStringLiteral("a goods cannot be made of itself"));
    for (const QString& code : {product, material})
        if (!exists(y, "SELECT 1 FROM KalaId WHERE K_Code = :V", code))
            throw SetupError(QStringLiteral("no goods with the code \"%1\"").arg(code));
    // The default 001 goes through this check too, since a store need not have a warehouse with
    // that code.
    if (!exists(y, "SELECT 1 FROM AnbarId WHERE A_Code = :V", warehouse))
        throw SetupError(QStringLiteral("no warehouse with the code \"%1\"").arg(warehouse));
    {
        // Asks only whether the material has a row in that warehouse; the quantity in stock plays
        // no part.
        Query q(y, QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND K_Code = :K"));
        q.bind(QStringLiteral("A"), warehouse).bind(QStringLiteral("K"), material);
        if (!q.first())
            throw SetupError(QStringLiteral("the material \"%1\" is not kept in warehouse \"%2\"")
                                 .arg(material, warehouse));
    }
    {
        // A material may stand once in a product's formula, whatever its warehouse, so running the
        // command again does not change a rate already entered.
        Query q(y, QStringLiteral("SELECT 1 FROM KalaSector WHERE MasterCode = :M AND SectorCode "
                                  "= :S AND changekind = 'TO'"));
        q.bind(QStringLiteral("M"), product).bind(QStringLiteral("S"), material);
        if (q.first())
            throw SetupError(
                QStringLiteral("the formula of \"%1\" has \"%2\" already").arg(product, material));
    }
    // Every row of a formula makes the same quantity of the product.
    const db::Field made = Query::scalar(
        y,
        QStringLiteral("SELECT MIN(MasterRate) FROM KalaSector WHERE MasterCode = :M AND "
                       "changekind = 'TO'"),
        {{QStringLiteral("M"), Value(product)}});
    // The first material sets the yield freely, as MIN over no rows is null. After that it is
    // fixed: if the formula makes 10, a second material given without --yield would mean 1 and is
    // refused with the advice to give --yield 10. As this holds for each row added here, the
    // minimum stands for all of them.
    if (!made.isNull() && made.toQuantity() != yield)
        throw SetupError(QStringLiteral("the formula of \"%1\" makes %2 of it; give --yield %2")
                             .arg(product, made.toQuantity().toString()));
    {
        // A formula is one row per material, and the yield is repeated in each row as MasterRate.
        Query(y, QStringLiteral("INSERT INTO KalaSector (MasterCode, MasterRate, SectorCode, "
                                "SectorACode, SectorRate, changekind) VALUES (:M, :MR, :S, :A, "
                                ":SR, 'TO')"))
            .bind(QStringLiteral("M"), product)
            .bind(QStringLiteral("MR"), yield)
            .bind(QStringLiteral("S"), material)
            .bind(QStringLiteral("A"), warehouse)
            .bind(QStringLiteral("SR"), rate)
            .exec();
        Query(y, QStringLiteral("UPDATE KalaId SET K_ProviderKind = :P WHERE K_Code = :K"))
            .bind(QStringLiteral("P"), kind)
            .bind(QStringLiteral("K"), product)
            .exec();
    }
    out << "formula: " << yield.toString() << " of " << product << " takes " << rate.toString()
        << " of " << material << " from warehouse " << warehouse << Qt::endl;
}

} // namespace

// Adds a bank at the end of the list, or throws SetupError if the name is empty, too long or
// already there. The name is trimmed first, so surrounding blanks count neither towards the length
// nor as a difference between two names.
void AddBank(Connection& year, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw SetupError(QStringLiteral("add-bank needs the bank's name"));
    if (n.size() > kBankWidth)
        throw SetupError(QStringLiteral("a bank's name has at most %1 characters").arg(kBankWidth));
    // The search is limited to the bank list's kind and type; the same text in another lookup list
    // does not matter.
    Query q(year, QStringLiteral("SELECT 1 FROM Defined_Value WHERE Kind = :K AND Typ = :T AND "
                                 "Note = :N"));
    q.bind(QStringLiteral("K"), kBankKind)
        .bind(QStringLiteral("T"), kBankTyp)
        .bind(QStringLiteral("N"), n);
    if (q.first())
        throw SetupError(QStringLiteral("the bank \"%1\" is listed already").arg(n));
    q.close();
    // The number is worked out in the insert itself. An aggregate without GROUP BY gives one row
    // even for an empty list, so the first bank gets 1, and one added after number 4 gets 5.
    Query(year, QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) SELECT :K, :T, "
                               "COALESCE(MAX(Num), 0) + 1, :N FROM Defined_Value WHERE Kind = :K "
                               "AND Typ = :T"))
        .bind(QStringLiteral("K"), kBankKind)
        .bind(QStringLiteral("T"), kBankTyp)
        .bind(QStringLiteral("N"), n)
        .exec();
}

// Written by hand, so a command or default changed elsewhere has to be changed here too, such as
// the 20 characters of kBankWidth or the warehouse 001.
QString counterCommandsHelp()
{
    return QStringLiteral(
        "  add-bank NAME      a bank the cheque dialog offers (at most 20 characters)\n"
        "  keep-buyer-mobiles on|off  keep the name and mobile typed for an anonymous buyer\n"
        "  set-loyalty        the loyalty scheme: --points N give --credit RIALS off, posted to\n"
        "                     --account CODE [--from DATE --to DATE --name TEXT]\n"
        "  set-points PERSON N  a customer's loyalty points\n"
        "  add-formula PRODUCT MATERIAL QTY  QTY of MATERIAL (in --warehouse, default 001)\n"
        "                     make --yield (default 1) of PRODUCT; a short PRODUCT is produced\n"
        "                     at the counter (--provider-kind I, or E for no stock control)\n");
}

// Declares only the options that belong to these commands alone. The commands also read --year,
// --account, --from, --to, --name and --warehouse, which the same parser must know as well before
// it processes the command line.
void addCounterOptions(QCommandLineParser& p)
{
    p.addOption(QCommandLineOption(QStringLiteral("points"),
                                   QStringLiteral("points a loyalty discount takes"),
                                   QStringLiteral("n")));
    p.addOption(QCommandLineOption(QStringLiteral("credit"),
                                   QStringLiteral("rials off for those points"),
                                   QStringLiteral("rials")));
    p.addOption(QCommandLineOption(QStringLiteral("yield"),
                                   QStringLiteral("quantity of product a formula makes"),
                                   QStringLiteral("qty")));
    p.addOption(QCommandLineOption(QStringLiteral("provider-kind"),
                                   QStringLiteral("I: the product's stock is controlled, E: not"),
                                   QStringLiteral("kind")));
}

// Exact and case-sensitive. Callers should ask this before runCounterCommand, which does not
// reject an unknown name itself.
bool isCounterCommand(const QString& command)
{
    return kCounterCommands.contains(command);
}

// Returns the exit code: 0 once the command is committed, 1 after a SetupError, whose message goes
// to err. Exceptions of other types are not caught here and pass on to the caller.
int runCounterCommand(const QString& command, const QCommandLineParser& p,
                      database::Installer& installer, QTextStream& out, QTextStream& err)
{
    try {
        const QString yearDb = yearOf(installer, p);
        // Declared before the transaction and so destroyed after it: when a command throws, the
        // transaction ends while its connection still exists.
        Connection y(installer.settingsFor(yearDb, database::Area::CompanyYear));
        y.open();
        // The command is written whole or not at all.
        db::Transaction t(y);
        const QStringList args = p.positionalArguments();
        if (command == u"add-bank") {
            // The words after the command are joined with spaces, so a bank's name of several
            // words needs no quotes: add-bank North Shore adds "North Shore".
            AddBank(y, args.mid(1).join(u' '));
            out << "bank " << args.mid(1).join(u' ').trimmed() << " added" << Qt::endl;
        } else if (command == u"keep-buyer-mobiles") {
            keepBuyerMobiles(y, argument(args, 1, "on or off"), out);
        } else if (command == u"set-loyalty") {
            setLoyalty(y, p, out);
        } else if (command == u"set-points") {
            setPoints(y, args, out);
        } else {
            addFormula(y, p, out);
        }
        // Reached only when the command returned normally; a SetupError jumps past it and leaves
        // its writes uncommitted.
        t.commit();
    } catch (const SetupError& e) {
        err << "tavrik-admin: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace tavrik::admin
