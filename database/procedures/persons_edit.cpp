// Server procedures of persons beside their creation: the change of a person (its opening
// balance moved in the opening voucher with it), the deletion of a person without activity,
// the detail accounts a person is given under further account groups, and the goods maker a
// new supplier may become.
#include "database/procedures/persons_procs.h"

#include "database/procedures/save_fields.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QStringList>

using tavrik::Currency;
using tavrik::db::Connection;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// A text as it is stored: NULL when it holds nothing, else whole (checked first).
Value wholeText(ProcContext& c, const char* name)
{
    const QString s = c.in(name).toString();
    // Trimming serves the blank test alone: "   " becomes NULL, while " Ali " keeps both its
    // spaces when stored.
    if (s.trimmed().isEmpty())
        return Value::null(Value::Type::Text);
    return Value(s);
}

// The same cut to the column, for the saves beside the person's own.
Value text(ProcContext& c, const char* name, int width)
{
    const QString s = c.in(name).toString();
    if (s.trimmed().isEmpty())
        return Value::null(Value::Type::Text);
    // The cut counts from the first character of the untrimmed text, so leading spaces use up part
    // of the width. No refusal is raised for what is cut off, unlike the fields that go through
    // FieldCheck.
    return Value(s.left(width));
}

// Keeps "not given" apart from zero: a null parameter is stored as NULL, a given 0 as 0.
Value optionalIntParam(ProcContext& c, const char* name)
{
    const Field f = c.in(name);
    return f.isNull() ? Value::null(Value::Type::Integer) : Value(f.toInt());
}

// Callers use the number as a yes or no. A is the value looked for; B matters just to the
// statements that name :B, the two in Edit_Guys that leave out the person being edited.
int count(Connection& c, const QString& sql, const QString& a, const QString& b = {})
{
    return Query::scalar(c, sql, {{QStringLiteral("A"), Value(a)}, {QStringLiteral("B"), Value(b)}})
        .toInt();
}

// Rewrites the advertising groups of a person from the list "id,id,...".
void writeGroups(Connection& db, const QString& code, const QString& list)
{
    // The old memberships go first, so the list is the complete new set and not an addition. An
    // empty list leaves the person in no group.
    Query(db, QStringLiteral("DELETE FROM Guy_Group_Member WHERE Guy_Code = :G"))
        .bind(QStringLiteral("G"), code)
        .exec();
    for (const QString& g : list.split(u',', Qt::SkipEmptyParts)) {
        // An entry that is not a number is skipped without failing the save. With "3, x,3" the
        // first 3 is inserted, "x" is passed over, and the second 3 inserts nothing because of the
        // NOT EXISTS below.
        bool ok = false;
        const int id = g.trimmed().toInt(&ok);
        if (!ok)
            continue;
        Query(db, QStringLiteral("INSERT INTO Guy_Group_Member (GG_ID, Guy_Code) SELECT :I, :G "
                                 "WHERE NOT EXISTS (SELECT 1 FROM Guy_Group_Member WHERE GG_ID = "
                                 ":I AND Guy_Code = :G)"))
            .bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("G"), code)
            .exec();
    }
}

using namespace tavrik::db;

// Answers 1 for a change; -1 the person is gone, -2 the opening balance changes while the
// opening voucher is fixed, -3 the club membership code or -4 the mobile is another person's,
// -123 the opening balance could not be written (no opening-capital account), -70 a value that
// cannot be stored whole (its message in Field_Refusal).
REGISTER_PROCEDURE(
    Edit_Guys,
    {{"O_G_Code", In, Text},
     {"N_G_Name", In, Text},
     {"G_Kind", In, Int},
     {"BuyerKind", In, Text},
     {"G_Credit", In, Money},
     {"N_BYPrice", In, Money},
     {"N_BYKind", In, Bool},
     {"Addr", In, Text},
     {"Tel", In, Text},
     {"mobile", In, Text},
     {"Fax", In, Text},
     {"Postal_Code", In, Text},
     {"National_Code", In, Text},
     {"Tax_Code", In, Text},
     {"Office_Name", In, Text},
     {"Office_Adr", In, Text},
     {"Office_Tel1", In, Text},
     {"Office_Tel2", In, Text},
     {"Mail", In, Text},
     {"Web", In, Text},
     {"Note", In, Text},
     {"Print_Title", In, Text},
     {"G_Group", In, Int},
     {"G_Region", In, Int},
     {"PersonelCode", In, Text},
     {"G_Active", In, Bool},
     {"GurantName", In, Text},
     {"GurantTel", In, Text},
     {"GurantMobile", In, Text},
     {"GurantAddr", In, Text},
     {"GurantDesc", In, Text},
     {"G_RFIDCode", In, Text},
     {"G_RFIDPass", In, Text},
     {"LoyaltySitePass", In, Text},
     {"G_SMSNumber", In, Text},
     {"RecommenderID", In, Text},
     {"Tax_GKind", In, Int},
     {"Tax_Skind", In, Int},
     {"Tax_OstanCode", In, Int},
     {"Tax_CityCode", In, Int},
     {"Tax_PreTelCode", In, Text},
     {"GG_MemList", In, Text},
     {"Field_Refusal", Out, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = c.in("O_G_Code").toString().trimmed();
        // The stored balance is read before anything changes. It is compared with the new one
        // further down to decide whether the opening voucher must be touched at all.
        Query old(db, QStringLiteral("SELECT BYPrice, BYKind FROM Guys WHERE Guy_Code = :G"));
        old.bind(QStringLiteral("G"), code);
        if (!old.first())
            return c.refuse(-1);
        const Currency oldPrice = old.at(0).toCurrency();
        const bool oldKind = old.at(1).toInt() != 0;
        old.close();
        // Each row drives three steps: the field check, the SET list and the binding. The column
        // name doubles as the placeholder name and is joined into the SQL text, so it must stay a
        // constant of this table. Column and parameter differ only for G_Name and Mobile. A new
        // row also needs its parameter declared in the list above.
        static const struct
        {
            const char* column;
            const char* param;
        } texts[] = {{"G_Name", "N_G_Name"},
                     {"BuyerKind", "BuyerKind"},
                     {"Addr", "Addr"},
                     {"Tel", "Tel"},
                     {"Mobile", "mobile"},
                     {"Fax", "Fax"},
                     {"Postal_Code", "Postal_Code"},
                     {"National_Code", "National_Code"},
                     {"Tax_Code", "Tax_Code"},
                     {"Office_Name", "Office_Name"},
                     {"Office_Adr", "Office_Adr"},
                     {"Office_Tel1", "Office_Tel1"},
                     {"Office_Tel2", "Office_Tel2"},
                     {"Mail", "Mail"},
                     {"Web", "Web"},
                     {"Note", "Note"},
                     {"Print_Title", "Print_Title"},
                     {"PersonelCode", "PersonelCode"},
                     {"GurantName", "GurantName"},
                     {"GurantTel", "GurantTel"},
                     {"GurantMobile", "GurantMobile"},
                     {"GurantAddr", "GurantAddr"},
                     {"GurantDesc", "GurantDesc"},
                     {"G_RFIDCode", "G_RFIDCode"},
                     {"G_RFIDPass", "G_RFIDPass"},
                     {"LoyaltySitePass", "LoyaltySitePass"},
                     {"G_SMSNumber", "G_SMSNumber"},
                     {"RecommenderID", "RecommenderID"}};
        // Every value is stored whole or the change is refused, before anything is written.
        FieldCheck f(tavrik::database::GuyFieldRules);
        // These three are checked outside the table because they are bound differently: two are
        // money, and the prefix is stored as an empty text where the others become NULL.
        f.param(c, "G_Credit", "G_Credit")
            .param(c, "BYPrice", "N_BYPrice")
            .param(c, "Tax_PreTelCode", "Tax_PreTelCode");
        for (const auto& t : texts)
            f.param(c, t.column, t.param);
        if (f.refuse(c))
            return;
        const QString rfid = c.in("G_RFIDCode").toString();
        // A blank code is not compared, as it is stored as NULL and many persons may have none.
        // The person's own row is left out of the count, so saving with the code unchanged passes.
        if (!rfid.trimmed().isEmpty() &&
            count(db,
                  QStringLiteral("SELECT COUNT(*) FROM Guys WHERE G_RFIDCode = :A AND Guy_Code "
                                 "<> :B"),
                  rfid, code))
            return c.refuse(-3);
        const QString mobile = c.in("mobile").toString().trimmed();
        if (!mobile.isEmpty() &&
            count(db,
                  QStringLiteral("SELECT COUNT(*) FROM Guys WHERE Mobile = :A AND Guy_Code <> :B"),
                  mobile, code))
            return c.refuse(-4);

        const Currency price = c.in("N_BYPrice").toCurrency();
        const bool kind = c.in("N_BYKind").toBool();
        // The side matters only when there is an amount. From 500 debtor to 500 creditor the
        // voucher is rewritten; from 0 to 0 with the side flipped it is left alone. An edit that
        // keeps the balance skips this block, so a name or an address can still be changed while
        // the opening voucher is fixed.
        if (price != oldPrice || (!price.isZero() && kind != oldKind)) {
            // The old articles must go before new ones are posted, or both balances would count.
            // False means that a voucher holding this person's opening articles is fixed, and
            // nothing was deleted.
            if (!tavrik::database::RemoveOpeningBalance(db, code))
                return c.refuse(-2);
            // A person may have several accounts; the balance goes to the one with the lowest
            // code. A missing account is refused only when there is an amount to post, since going
            // to zero needs just the removal above.
            const QString account = tavrik::database::GuyAccountCode(db, code);
            if (!price.isZero()) {
                if (account.isEmpty())
                    return c.refuse(-123);
                // VoucherFixed can still come up here. For a person going from 0 to 500 the
                // removal finds no linked voucher and succeeds, and only the posting meets the
                // fixed one. A negative price is posted as a positive amount on the other side,
                // while the Guys row keeps the sign and side as given.
                switch (tavrik::database::PostOpeningBalance(db, code, account, price, kind)) {
                case tavrik::database::OpeningResult::Posted:
                    break;
                case tavrik::database::OpeningResult::VoucherFixed:
                    return c.refuse(-2);
                case tavrik::database::OpeningResult::NoCapitalAccount:
                    return c.refuse(-123);
                }
            }
        }

        // Builds one assignment for each table row, such as "Mobile = :Mobile". The bindings below
        // must supply a value for every placeholder made here and in the fixed part that follows.
        QStringList sets;
        for (const auto& t : texts)
            sets << QString::fromLatin1(t.column) + QStringLiteral(" = :") +
                        QString::fromLatin1(t.column);
        sets << QStringLiteral("G_Kind = :G_Kind") << QStringLiteral("G_Credit = :G_Credit")
             << QStringLiteral("BYPrice = :BYPrice") << QStringLiteral("BYKind = :BYKind")
             << QStringLiteral("G_Group = :G_Group") << QStringLiteral("G_Region = :G_Region")
             << QStringLiteral("G_Active = :G_Active") << QStringLiteral("Tax_GKind = :Tax_GKind")
             << QStringLiteral("Tax_Skind = :Tax_Skind")
             << QStringLiteral("Tax_OstanCode = :Tax_OstanCode")
             << QStringLiteral("Tax_CityCode = :Tax_CityCode")
             << QStringLiteral("Tax_PreTelCode = COALESCE(:Tax_PreTelCode, '')");
        // Guy_Code is not among the columns set: the accounts, group memberships and opening links
        // refer to the person by it.
        Query up(db, QStringLiteral("UPDATE Guys SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE Guy_Code = :Code"));
        // Every column is rewritten, not only those that changed. A text parameter left null or
        // blank clears its column, so a caller has to send the person's full data.
        for (const auto& t : texts)
            up.bind(QString::fromLatin1(t.column), wholeText(c, t.param));
        // A null credit leaves none: the person has no limit.
        const Field credit = c.in("G_Credit");
        // Nulls are not treated alike here: a null G_Kind becomes 0, a null G_Active counts as
        // active (null gives 1, true 1, false 0), and a null group, region or city stays NULL. The
        // credit is bound as text, the price as money.
        up.bind(QStringLiteral("G_Kind"), c.in("G_Kind").isNull() ? 0 : c.in("G_Kind").toInt())
            .bind(QStringLiteral("G_Credit"), credit.isNull()
                                                  ? Value::null(Value::Type::Text)
                                                  : Value(credit.toCurrency().toString()))
            .bind(QStringLiteral("BYPrice"), price)
            .bind(QStringLiteral("BYKind"), kind ? 1 : 0)
            .bind(QStringLiteral("G_Group"), optionalIntParam(c, "G_Group"))
            .bind(QStringLiteral("G_Region"), optionalIntParam(c, "G_Region"))
            .bind(QStringLiteral("G_Active"),
                  c.in("G_Active").isNull() || c.in("G_Active").toBool() ? 1 : 0)
            .bind(QStringLiteral("Tax_GKind"), c.in("Tax_GKind").toInt())
            .bind(QStringLiteral("Tax_Skind"), optionalIntParam(c, "Tax_Skind"))
            .bind(QStringLiteral("Tax_OstanCode"), optionalIntParam(c, "Tax_OstanCode"))
            .bind(QStringLiteral("Tax_CityCode"), optionalIntParam(c, "Tax_CityCode"))
            .bind(QStringLiteral("Tax_PreTelCode"), c.in("Tax_PreTelCode").toString())
            .bind(QStringLiteral("Code"), code)
            .exec();
        writeGroups(db, code, c.in("GG_MemList").toString());
        c.setReturn(1);
    });

// Answers 1 for a deletion; -1 the person's accounts carry articles, -3 its opening balance lies
// in a fixed opening voucher, -5 the person is the party of counter invoices or holds a
// customer card; 0 for no such person.
REGISTER_PROCEDURE(Del_Guy, {{"G_Code", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = c.in("G_Code").toString().trimmed();
    if (!count(db, QStringLiteral("SELECT COUNT(*) FROM Guys WHERE Guy_Code = :A"), code))
        return c.refuse(0);
    // Tested ahead of every deletion. It is also the one case in which RemoveOpeningBalance
    // answers false, which is why its result can be ignored further down.
    if (tavrik::database::OpeningBalanceFixed(db, code))
        return c.refuse(-3);
    // The opening articles are the person's own and go with it; any other article is activity.
    if (count(db,
              QStringLiteral("SELECT COUNT(*) FROM Sanad s WHERE s.Acc_Code IN (SELECT a.Acc_Code "
                             "FROM Guys_Acc a WHERE a.G_Code = :A) AND NOT EXISTS (SELECT 1 FROM "
                             "LinkNewItem l WHERE l.G_Code = :A AND l.Row_Id = s.Act_Code AND "
                             "l.A_Num = s.Num)"),
              code))
        return c.refuse(-1);
    // Counter invoices are matched through the person's accounts, customer cards through the
    // person code itself.
    if (count(db,
              QStringLiteral("SELECT COUNT(*) FROM H_Retail WHERE Debit_AccCode IN (SELECT "
                             "a.Acc_Code FROM Guys_Acc a WHERE a.G_Code = :A)"),
              code) ||
        count(db, QStringLiteral("SELECT COUNT(*) FROM GCard WHERE GuyCode = :A"), code))
        return c.refuse(-5);
    // Takes out both sides of the opening entry, the person's and the capital's, as both articles
    // carry the same link id; the voucher stays balanced. It has to run before the account
    // deletion below, which spares any account that still has articles.
    tavrik::database::RemoveOpeningBalance(db, code);
    // The order matters: the accounts to delete are found through Guys_Acc, so that table can be
    // emptied for the person only after Accounting_Code. The person's own row goes last.
    const QStringList statements = {
        QStringLiteral("DELETE FROM Guy_Group_Member WHERE Guy_Code = :A"),
        QStringLiteral("DELETE FROM Accounting_Code WHERE Acc_Code IN (SELECT a.Acc_Code FROM "
                       "Guys_Acc a WHERE a.G_Code = :A) AND NOT EXISTS (SELECT 1 FROM Sanad s "
                       "WHERE s.Acc_Code = Accounting_Code.Acc_Code)"),
        QStringLiteral("DELETE FROM Guys_Acc WHERE G_Code = :A"),
        QStringLiteral("DELETE FROM Guys WHERE Guy_Code = :A"),
    };
    for (const QString& sql : statements)
        Query(db, sql).bind(QStringLiteral("A"), code).exec();
    c.setReturn(1);
});

// Deletes an account: Message 0 deleted; -1 it carries articles, -2 it has sub-accounts, -3 it
// is a person's account.
REGISTER_PROCEDURE(
    Del_Acc_Code, {{"Acc_Code", In, Text}, {"Message", Out, Int}}, [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = c.in("Acc_Code").toString().trimmed();
        int message = 0;
        // The first test that matches decides, so an account with both articles and sub-accounts
        // answers -1. Sub-accounts are found by their parent code or by prefix: for "12", the code
        // "1201" is longer and begins with "12". Requiring a greater length keeps the account from
        // matching itself.
        if (count(db, QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = :A"), code))
            message = -1;
        else if (count(db,
                       QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE "
                                      "P_Code = :A OR (LENGTH(Acc_Code) > "
                                      "LENGTH(:A) AND SUBSTR(Acc_Code, 1, "
                                      "LENGTH(:A)) = :A)"),
                       code))
            message = -2;
        else if (count(db,
                       QStringLiteral("SELECT COUNT(*) FROM Guys_Acc WHERE "
                                      "Acc_Code = :A"),
                       code))
            message = -3;
        // An unknown code passes all three tests too; the deletion then matches no row and Message
        // is still 0.
        if (message == 0)
            Query(db, QStringLiteral("DELETE FROM Accounting_Code WHERE Acc_Code "
                                     "= :A"))
                .bind(QStringLiteral("A"), code)
                .exec();
        c.out(QStringLiteral("Message"), message);
    });

// A goods maker, whose eight-character code prefixes the barcodes generated for its goods, with
// its picture: -2 a code in use (IX_MCode), -1 a name in use (IX_Sazandeh), 1 created.
REGISTER_PROCEDURE(
    New_Sazandeh,
    {{"SZ_Name", In, Text},
     {"SZ_B_Name", In, Text},
     {"M_Code", In, Text},
     {"sz_Pic", In, Bytes},
     {"sz_PicType", In, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        // The cut comes before the duplicate test, so what is compared is what is stored.
        // "1234567890" becomes "12345678" and is refused if that code exists.
        const QString code = c.in("M_Code").toString().trimmed().left(8);
        const QString name = c.in("SZ_Name").toString().trimmed().left(50);
        // The code is tested before the name, so when both are in use the answer is -2.
        if (count(db,
                  QStringLiteral("SELECT COUNT(*) FROM Sazandeh WHERE "
                                 "M_Code = :A"),
                  code)) {
            c.refuse(-2);
            return;
        }
        if (count(db,
                  QStringLiteral("SELECT COUNT(*) FROM Sazandeh WHERE "
                                 "SZ_Name = :A"),
                  name)) {
            c.refuse(-1);
            return;
        }
        const QByteArray pic = c.in("sz_Pic").toBytes();
        // An empty picture counts as none. The picture and its type are stored together or are
        // both NULL, so a type sent without a picture is dropped.
        const bool hasPic = !c.in("sz_Pic").isNull() && !pic.isEmpty();
        Query(db, QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name, "
                                 "SZ_B_Name, sz_Pic, sz_PicType) VALUES (:M, :N, "
                                 ":B, :P, :T)"))
            .bind(QStringLiteral("M"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("B"), text(c, "SZ_B_Name", 80))
            .bind(QStringLiteral("P"), hasPic ? Value(pic) : Value::null(Value::Type::Bytes))
            .bind(QStringLiteral("T"),
                  hasPic ? Value(c.in("sz_PicType").toString().trimmed().toLower().left(3))
                         : Value::null(Value::Type::Text))
            .exec();
        c.setReturn(1);
    });

} // namespace
