// dbo.G_HaveCredit(person code, today, new debt) on SQLite: 1 when the person's debt after the
// new one stays within the credit G_Credit of Guys (or no credit limit is set), 0 when it
// would pass it, 2 when it cannot be computed (no such person, a credit that is not a number).
// The debt is the balance (debit - credit) of the person's accounts in Guys_Acc. PostgreSQL
// gets the same rule as a plpgsql function (database/schema/companyyear_cards.cpp).
#include "common/Money.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace {

using tavrik::Currency;
using tavrik::Rounding;

QString textOf(const unsigned char* t, int n)
{
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), n) : QString();
}

std::optional<Currency> decimalOf(int type, sqlite3_int64 i, double d, const QString& text)
{
    if (type == SQLITE_NULL)
        return Currency();
    if (type == SQLITE_INTEGER)
        return Currency::fromWhole(i);
    if (type == SQLITE_FLOAT)
        return Currency::fromDouble(d, Rounding::HalfAwayFromZero);
    return Currency::parse(text);
}

int haveCredit(sqlite3* h, const QString& code, sqlite3_value* newDebt)
{
    const auto fresh = decimalOf(sqlite3_value_type(newDebt), sqlite3_value_int64(newDebt),
                                 sqlite3_value_double(newDebt),
                                 textOf(sqlite3_value_text(newDebt), sqlite3_value_bytes(newDebt)));
    if (!fresh || sqlite3_value_type(newDebt) == SQLITE_NULL)
        return 2;
    const QByteArray c = code.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT G_Credit FROM Guys WHERE Guy_Code = ?1", -1, &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        return 2;
    }
    sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    const QString creditText =
        found ? textOf(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0)) : QString();
    sqlite3_finalize(st);
    if (!found)
        return 2;
    QString t = creditText.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return 1;
    const auto credit = Currency::parse(t);
    if (!credit)
        return 2;
    if (*credit <= Currency())
        return 1;
    if (sqlite3_prepare_v2(h,
                           "SELECT a.Bedeh, a.Bestan FROM Guys_Acc g JOIN Accounting_Code a ON "
                           "a.Acc_Code = g.Acc_Code WHERE g.G_Code = ?1",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return 2;
    }
    sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    Currency debt = *fresh;
    bool ok = true;
    try {
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < 2; ++i) {
                const auto v =
                    decimalOf(sqlite3_column_type(st, i), sqlite3_column_int64(st, i),
                              sqlite3_column_double(st, i),
                              textOf(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i)));
                if (!v) {
                    ok = false;
                    break;
                }
                debt = i == 0 ? debt + *v : debt - *v;
            }
        }
    } catch (const std::exception&) {
        ok = false; // an overflow of the sum
    }
    sqlite3_finalize(st);
    if (!ok)
        return 2;
    return debt <= *credit ? 1 : 0;
}

void gHaveCredit(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString code = textOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, haveCredit(sqlite3_context_db_handle(ctx), code, argv[2]));
}

// The SQLite functions of this file, installed on every SQLite connection opened after this
// runs; registerDatabase() calls it.
extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(cards_credit)()
{
    tavrik::db::addSqliteFunctionInstaller([](sqlite3* h) {
        sqlite3_create_function_v2(h, "G_HaveCredit", 3, SQLITE_UTF8, nullptr, gHaveCredit, nullptr,
                                   nullptr, nullptr);
    });
}

} // namespace
