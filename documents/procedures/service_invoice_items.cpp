// Service items and their groups: the next free six-digit service code (Last_KalaS_Code), a
// new service item (New_KalaS) and a new service group (New_KalaS_Group). Duplicates are
// answered before the insert, so that the unique indexes only meet a concurrent writer.
#include "documents/procedures/service_invoice.h"

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::Currency;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Allots codes for service items and groups, and inserts new rows after checking them.
// Last_KalaS_Code only proposes a code and reserves nothing, so two callers can be given the same
// one; the second to save it through New_KalaS is answered with a refusal. New_KalaS_Group can
// allot its code and insert the row in the same call. An item needs an existing group and unit, so
// its group has to be created first.
QString textIn(const ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? QString() : c.in(name).toString().trimmed();
}

// The SQL must be a count with the single parameter :V. It serves the group table as well as the
// items.
bool serviceRowExists(tavrik::db::Connection& db, const QString& sql, const QString& value)
{
    return Query::scalar(db, sql, {{QStringLiteral("V"), Value(value)}}).toInt() > 0;
}

// Accepts only the ASCII digits 0 to 9, so Persian digits are refused. Anything that passes
// converts to an int without failing, as 999999 fits easily.
bool sixDigits(const QString& s)
{
    if (s.size() != 6)
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// Limits only the codes that New_KalaS_Group allots itself. The last of them, 10000, has five
// characters, the longest code it accepts from a caller.
constexpr int kMaxServiceGroups = 10000;

} // namespace

using namespace tavrik::database;

// The next free six-digit service code after the highest one in use, "000000" when the last
// code (999999) is taken.
REGISTER_PROCEDURE(Last_KalaS_Code, {{"LastCode", InOut, Text}}, [](ProcContext& c) {
    Query q(c.connection(), QStringLiteral("SELECT KS_Code FROM KalaS WHERE LENGTH(KS_Code) = 6"));
    q.exec();
    // Six-character codes that are not all digits are passed over. Gaps are not filled: with
    // 000001 and 000005 in use the next is 000006, and an empty table gives 000001.
    int highest = 0;
    while (q.next()) {
        const QString code = q.at(0).toString();
        if (sixDigits(code))
            highest = std::max(highest, code.toInt());
    }
    // Padded to six places, so 41 leads to 000042. The marker cannot be mistaken for a proposed
    // code, since the smallest of those is 000001.
    const QString next = highest >= 999999
                             ? QString::fromLatin1(kNoServiceCodeLeft)
                             : QStringLiteral("%1").arg(highest + 1, 6, 10, QChar(u'0'));
    c.out(QStringLiteral("LastCode"), Value(next));
    c.setReturn(1);
});

// A new service item. RETURN_VALUE 1, or a refusal of ServiceItemAnswer.
REGISTER_PROCEDURE(
    New_KalaS,
    {{"Ks_Code", In, Text},
     {"Ks_Name", In, Text},
     {"Ks_UCode", In, Int},
     {"Ks_GCode", In, Text},
     {"Ks_Desc", In, Text},
     {"Ks_PrFO", In, Money},
     {"Ks_PrKH", In, Money},
     {"Ks_PKarmozd", In, Money},
     {"Ks_CodeUser", In, Text},
     {"Ks_Kind", In, Text},
     {"Ks_IsActive", In, Bool},
     {"Ks_HasTax", In, Bool},
     {"Ks_TaxRate", In, Money},
     {"Ks_DutyRate", In, Money}},
    [](ProcContext& c) {
        auto& db = c.connection();
        const QString code = textIn(c, "Ks_Code"), name = textIn(c, "Ks_Name"),
                      group = textIn(c, "Ks_GCode"), kind = textIn(c, "Ks_Kind"),
                      user = textIn(c, "Ks_CodeUser");
        const Currency prFo = c.in("Ks_PrFO").toCurrency(), prKh = c.in("Ks_PrKH").toCurrency(),
                       tax = c.in("Ks_TaxRate").toCurrency(),
                       duty = c.in("Ks_DutyRate").toCurrency();
        // A missing Ks_HasTax counts as no tax, and both rates are then stored as zero whatever
        // was passed. A missing Ks_IsActive, by contrast, makes the item active.
        const bool hasTax = !c.in("Ks_HasTax").isNull() && c.in("Ks_HasTax").toBool();
        // The plain tests run before the two lookups, and Ks_UCode is tested for null before its
        // value is read. Kind 0 later has Ks_PrFO stored as zero, kind 1 has Ks_PrKH stored as
        // zero, and kind 2 keeps both prices.
        if (!sixDigits(code) || name.isEmpty() || name.size() > 100 ||
            (kind != u"0" && kind != u"1" && kind != u"2") || c.in("Ks_UCode").isNull() ||
            prFo.scaled() < 0 || prKh.scaled() < 0 || tax.scaled() < 0 || duty.scaled() < 0 ||
            user.size() > 15 ||
            !serviceRowExists(
                db, QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE Ks_GCode = :V"), group) ||
            Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE U_Code1 = :U"),
                          {{QStringLiteral("U"), Value(c.in("Ks_UCode").toInt())}})
                    .toInt() == 0) {
            c.refuse(ServiceItemAnswer::Failed);
            return;
        }
        // The first duplicate found decides the answer: an item that repeats both a name and a
        // code gets DuplicateName.
        if (serviceRowExists(db, QStringLiteral("SELECT COUNT(*) FROM KalaS WHERE KS_Name = :V"),
                             name)) {
            c.refuse(ServiceItemAnswer::DuplicateName);
            return;
        }
        if (serviceRowExists(db, QStringLiteral("SELECT COUNT(*) FROM KalaS WHERE KS_Code = :V"),
                             code)) {
            c.refuse(ServiceItemAnswer::DuplicateCode);
            return;
        }
        // The user code is optional. Empty ones are not compared, so several items may do without.
        if (!user.isEmpty() &&
            serviceRowExists(
                db, QStringLiteral("SELECT COUNT(*) FROM KalaS WHERE Ks_UserCode = :V"), user)) {
            c.refuse(ServiceItemAnswer::DuplicateUserCode);
            return;
        }
        // A kind that only buys or only sells keeps the other price at 0.
        Query(db,
              QStringLiteral("INSERT INTO KalaS (KS_Code, KS_Name, Ks_GCode, Ks_UCode, Ks_Desc, "
                             "Ks_PrFo, Ks_PrKh, Ks_PKarmozd, Ks_UserCode, Ks_Kind, Ks_IsActive, "
                             "Ks_HasTax, Ks_TaxRate, Ks_DutyRate) VALUES (:C, :N, :G, :U, :D, "
                             ":PF, :PK, :PP, :UC, :K, :A, :H, :T, :Du)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("G"), group)
            .bind(QStringLiteral("U"), c.in("Ks_UCode").toInt())
            .bind(QStringLiteral("D"), tavrik::db::textOrNull(textIn(c, "Ks_Desc")))
            .bind(QStringLiteral("PF"), kind == u"0" ? Currency() : prFo)
            .bind(QStringLiteral("PK"), kind == u"1" ? Currency() : prKh)
            .bind(QStringLiteral("PP"), c.in("Ks_PKarmozd").toCurrency())
            .bind(QStringLiteral("UC"), tavrik::db::textOrNull(user))
            .bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("A"),
                  c.in("Ks_IsActive").isNull() || c.in("Ks_IsActive").toBool() ? 1 : 0)
            .bind(QStringLiteral("H"), hasTax ? 1 : 0)
            .bind(QStringLiteral("T"), hasTax ? tax : Currency())
            .bind(QStringLiteral("Du"), hasTax ? duty : Currency())
            .exec();
        c.setReturn(ServiceItemAnswer::Created);
    });

// A new service group; without Ks_GCode the next code is allotted. RETURN_VALUE 1, or a
// refusal of ServiceGroupAnswer.
REGISTER_PROCEDURE(
    New_KalaS_Group, {{"Ks_GName", In, Text}, {"Ks_GCode", In, Text}}, [](ProcContext& c) {
        auto& db = c.connection();
        const QString name = textIn(c, "Ks_GName");
        QString code = textIn(c, "Ks_GCode");
        if (name.isEmpty() || name.size() > 100) {
            c.refuse(ServiceGroupAnswer::Failed);
            return;
        }
        if (code.isEmpty()) {
            Query q(db, QStringLiteral("SELECT Ks_GCode FROM Ks_Group WHERE Ks_GCode IS NOT NULL"));
            q.exec();
            // Codes that do not read as an int are skipped, so 3, 12 and AB give 13. Starting from
            // 0 makes the first group 1.
            int highest = 0;
            while (q.next()) {
                bool ok = false;
                const int n = q.at(0).toString().toInt(&ok);
                if (ok)
                    highest = std::max(highest, n);
            }
            // A highest code of 9999 still leads to 10000, but once 10000 or more is in use
            // nothing further is allotted, even if lower codes are free.
            if (highest >= kMaxServiceGroups) {
                c.refuse(ServiceGroupAnswer::TooMany);
                return;
            }
            code = QString::number(highest + 1);
        } else if (code.size() > 5) {
            c.refuse(ServiceGroupAnswer::Failed);
            return;
        }
        // Runs for an allotted code too. The code is tested before the name, the reverse of
        // New_KalaS, so a group that repeats both gets DuplicateCode.
        if (serviceRowExists(
                db, QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE Ks_GCode = :V"), code)) {
            c.refuse(ServiceGroupAnswer::DuplicateCode);
            return;
        }
        if (serviceRowExists(
                db, QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE Ks_GName = :V"), name)) {
            c.refuse(ServiceGroupAnswer::DuplicateName);
            return;
        }
        // Ks_GName and KsG_Name both take the parameter :N, so they start out equal.
        Query(db, QStringLiteral(
                      "INSERT INTO Ks_Group (Ks_GCode, Ks_GName, KsG_Name) VALUES (:C, :N, :N)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .exec();
        c.setReturn(ServiceGroupAnswer::Created);
    });
