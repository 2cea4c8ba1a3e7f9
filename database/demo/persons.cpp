// Demo data of persons: every demo person gets an account under the debtors' heading, as a
// person made by New_Guy has, so that the station's default customer can be an invoice's party.
#include "database/Demo.h"
#include "platform/db/Query.h"

namespace {

using tavrik::database::DemoContext;
using tavrik::db::Query;

// Only persons without a Guys_Acc row are handled, so a repeated run leaves earlier accounts
// alone. Without a debtors' heading nothing is written.
REGISTER_DEMO_STEP(6000, "persons: accounts of the demo persons", [](DemoContext& c) {
    const QString heading =
        Query::scalar(c.year, QStringLiteral("SELECT Acc_Bedeh FROM AutoCode ORDER BY RowId"))
            .toString();
    if (heading.isEmpty())
        return;
    Query persons(c.year, QStringLiteral("SELECT Guy_Code, G_Name FROM Guys WHERE Guy_Code NOT IN "
                                         "(SELECT G_Code FROM Guys_Acc) ORDER BY Guy_Code"));
    // The whole list is read before the loop, because the loop inserts into Guys_Acc, the table
    // this query tests.
    const QList<tavrik::db::Row> rows = persons.exec().fetchAll();
    // Acc_Code is text, but MAX still gives the highest number because the codes compared share
    // one length and heading.
    const QString highest =
        Query::scalar(c.year,
                      QStringLiteral("SELECT MAX(Acc_Code) FROM Accounting_Code WHERE "
                                     "LENGTH(Acc_Code) = :L AND SUBSTR(Acc_Code, 1, :N) = :H"),
                      {{QStringLiteral("L"), int(heading.size()) + 4},
                       {QStringLiteral("N"), int(heading.size())},
                       {QStringLiteral("H"), heading}})
            .toString();
    // Under heading "1103", a highest code of "11030007" leaves "0007", so the next number is 8
    // and the account "11030008". With no account yet the text is empty, toInt() gives 0 and
    // numbering starts at 1.
    int next = highest.mid(heading.size()).toInt() + 1;
    for (const tavrik::db::Row& r : rows) {
        const QString account = heading + QStringLiteral("%1").arg(next++, 4, 10, QLatin1Char('0'));
        // Level 4 fits the eight-digit code: four digits of heading and four of number.
        Query(c.year, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                     "Has_Child) VALUES (:A, :N, 4, 0)"))
            .bind(QStringLiteral("A"), account)
            .bind(QStringLiteral("N"), r[u"G_Name"].toString().left(60))
            .exec();
        Query(c.year, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES (:G, :A)"))
            .bind(QStringLiteral("G"), r[u"Guy_Code"].toString())
            .bind(QStringLiteral("A"), account)
            .exec();
    }
});

} // namespace
