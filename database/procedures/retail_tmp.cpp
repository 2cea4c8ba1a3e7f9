// Server procedures of the sale counter's working invoice: new headers, a goods line, an
// addition or deduction and the tracking rows attached to a new line. The temporary payment
// header and its lines are the treasury's (treasury/procedures/money_procs.cpp).
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <limits>

using tavrik::Clock;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::textOrNull;
using tavrik::db::Value;

namespace {

// Used for optional ids, whose absence is to be stored as NULL, where a plain toInt64() would give
// a number.
Value int64OrNull(ProcContext& c, const char* name)
{
    return tavrik::db::integerOrNull(c.in(name));
}

// Expects an INSERT ... RETURNING with its values bound but not yet run; first() runs it and steps
// to the returned row. No row gives -1, which both returnId and the goods line procedure treat as
// a failure, since they accept ids above 0 alone.
qint64 insertReturningTmpId(Query& q)
{
    if (!q.first())
        return -1;
    // The id is copied out before close(), as the row can't be read once the query is closed.
    const qint64 id = q.at(0).toInt64();
    q.close();
    return id;
}

// RETURN_VALUE is a 32-bit integer as the callers read it; an id past it is refused rather
// than handed back cut.
void returnId(ProcContext& c, qint64 id)
{
    // The range is tested on the 64-bit value, before the cast: 2147483647 is still returned,
    // 2147483648 is refused. The lower bound also catches the -1 that insertReturningTmpId gives
    // when no row came back.
    if (id <= 0 || id > std::numeric_limits<int>::max())
        c.refuse(-1);
    else
        c.setReturn(int(id));
}

} // namespace

// A counter header for a cash station and cashier, stamped now.
REGISTER_PROCEDURE(New_TmpHPos, {{"Ch_Code", In, Text}, {"Chr_Code", In, Text}},
                   [](ProcContext& c) {
                       // The clock is read once and :Now fills two columns, so Tarikh_faktor and
                       // TmpH_Time of a new header are equal to the last digit. Two readings could
                       // differ, even fall on two days around midnight.
                       const QDateTime now = Clock::now();
                       Query q(c.connection(),
                               QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code, "
                                              "Tarikh_faktor, TmpH_Time) VALUES (:Ch, :Chr, "
                                              ":Now, :Now) RETURNING Id"));
                       q.bind(QStringLiteral("Ch"), textOrNull(c.in("Ch_Code")))
                           .bind(QStringLiteral("Chr"), textOrNull(c.in("Chr_Code")))
                           .bind(QStringLiteral("Now"), now);
                       // The new Id travels as the return value, so it has to pass the 32-bit
                       // check in returnId.
                       returnId(c, insertReturningTmpId(q));
                   });

// A general header for the invoice editor and the documents prepared like invoices.
REGISTER_PROCEDURE(New_TmpHFactor, {}, [](ProcContext& c) {
    const QDateTime now = Clock::now();
    // Ch_Code and Chr_Code are not named in the INSERT, so they take the column defaults. That is
    // the one difference from the header New_TmpHPos makes.
    Query q(c.connection(), QStringLiteral("INSERT INTO TmpHFactor (Tarikh_faktor, TmpH_Time) "
                                           "VALUES (:Now, :Now) RETURNING Id"));
    q.bind(QStringLiteral("Now"), now);
    returnId(c, insertReturningTmpId(q));
});

// One goods line; RETURN_VALUE 1 and the line's 64-bit RowID in Id_NIR. The database derives
// the line's Sum_Price and the header's sums. A header that does not exist is refused.
REGISTER_PROCEDURE(N_TmpBill_Record,
                   {{"Tmp_Id", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"K_Desc", In, Text},
                    {"Price", In, Money},
                    {"K_Qty", In, Qty},
                    {"K_Qty2", In, Qty},
                    {"Takhfif", In, Money},
                    {"K_Tax", In, Money},
                    {"K_Duty", In, Money},
                    {"K_Profit", In, Money},
                    {"Hazineh", In, Money},
                    {"K_Kind", In, Text},
                    {"KAward_PId", In, Int64},
                    {"Id_NIR", InOut, Int64}},
                   [](ProcContext& c) {
                       // Id_NIR is InOut and may arrive with a value from the caller. It is set to
                       // 0 before the first check, so a refusal further down doesn't leave an old
                       // id that looks like a new line.
                       c.out(QStringLiteral("Id_NIR"), Value(qlonglong(0)));
                       const qint64 header = c.in("Tmp_Id").toInt64();
                       // The header is looked up first, so a wrong Tmp_Id ends in a refusal with
                       // code -1 and the INSERT is not attempted.
                       if (!Query::scalar(c.connection(),
                                          QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE "
                                                         "Id = :Id"),
                                          {{QStringLiteral("Id"), Value(qlonglong(header))}})
                                .toInt()) {
                           c.refuse(-1);
                           return;
                       }
                       // Blank counts as not given: an empty kind or one of spaces becomes F, and
                       // " F " is trimmed to F.
                       QString kind = c.in("K_Kind").toString().trimmed();
                       if (kind.isEmpty())
                           kind = QStringLiteral("F");
                       // The test follows the trim and the default, so it sees the text that will
                       // be stored. A kind such as "FO" is refused here and not cut to its first
                       // letter.
                       if (kind.size() != 1) {
                           c.refuse(-1);
                           return;
                       }
                       // Two names change on the way to the table: K_Qty is stored in K_Qty1, and
                       // KAward_PId in KAward_PID. RETURNING RowID gives the id of the line, while
                       // the Id column holds the header's id.
                       Query q(c.connection(),
                               QStringLiteral(
                                   "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                   "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, Hazineh, "
                                   "K_Kind, KAward_PID) VALUES (:Id, :A, :K, :D, :P, :Q1, :Q2, :T, "
                                   ":Tax, :Duty, :Pr, :H, :Kind, :Award) RETURNING RowID"));
                       // The value bound is the same `header` that was checked above. Amounts are
                       // read with toCurrency() and quantities with toQuantity(), to match the
                       // Money and Qty types declared for the parameters; a new column should keep
                       // to that pairing.
                       q.bind(QStringLiteral("Id"), qlonglong(header))
                           .bind(QStringLiteral("A"), textOrNull(c.in("A_Code")))
                           .bind(QStringLiteral("K"), textOrNull(c.in("K_Code")))
                           .bind(QStringLiteral("D"), textOrNull(c.in("K_Desc")))
                           .bind(QStringLiteral("P"), c.in("Price").toCurrency())
                           .bind(QStringLiteral("Q1"), c.in("K_Qty").toQuantity())
                           .bind(QStringLiteral("Q2"), c.in("K_Qty2").toQuantity())
                           .bind(QStringLiteral("T"), c.in("Takhfif").toCurrency())
                           .bind(QStringLiteral("Tax"), c.in("K_Tax").toCurrency())
                           .bind(QStringLiteral("Duty"), c.in("K_Duty").toCurrency())
                           .bind(QStringLiteral("Pr"), c.in("K_Profit").toCurrency())
                           .bind(QStringLiteral("H"), c.in("Hazineh").toCurrency())
                           .bind(QStringLiteral("Kind"), kind)
                           .bind(QStringLiteral("Award"), int64OrNull(c, "KAward_PId"));
                       const qint64 id = insertReturningTmpId(q);
                       // Covers the -1 for a missing row. Id_NIR is still 0 at this point, so a
                       // caller sees no line id beside the refusal.
                       if (id <= 0) {
                           c.refuse(-1);
                           return;
                       }
                       // The id goes out through the 64-bit parameter because setReturn takes an
                       // int. It is therefore free of the limit that returnId puts on header ids,
                       // and the return value 1 below means success and is not an id. This id is
                       // what the procedures at the end of the file expect as Parent_RowId.
                       c.out(QStringLiteral("Id_NIR"), Value(qlonglong(id)));
                       c.setReturn(1);
                   });

// An addition or deduction on a header; its kind comes from the item. A second row of the
// same item raises the unique violation of IX_TmpFOU_1 and leaves the first row as it was.
REGISTER_PROCEDURE(N_TmpBill_OU,
                   {{"Tmp_Id", In, Int64},
                    {"OU_Id", In, Int},
                    {"OU_Price", In, Money},
                    {"OU_SanadDesc", In, Text},
                    {"OU_DefKind", In, Text},
                    {"OU_DefValue", In, Money},
                    {"NPointID", In, Int},
                    {"SUsedPoint", In, Int}},
                   [](ProcContext& c) {
                       const qint64 header = c.in("Tmp_Id").toInt64();
                       // The kind is read from OU and not taken from the caller, so a row in
                       // TmpFOU can't carry a kind that disagrees with its item at the time of the
                       // insert. OU_DefKind is a separate value and is stored as the caller gives
                       // it.
                       Query kind(c.connection(),
                                  QStringLiteral("SELECT OU_Kind FROM OU WHERE OU_Id = :Id"));
                       kind.bind(QStringLiteral("Id"), c.in("OU_Id").toInt());
                       // Whether a row was found is kept apart from the kind itself, because a 0
                       // in ouKind could be either a stored kind or the fallback. The fallback
                       // doesn't reach the table: an unknown item is refused below.
                       const bool known = kind.first();
                       const int ouKind = known ? kind.at(0).toInt() : 0;
                       // The lookup is finished with before further statements run on the same
                       // connection; its result has already been copied to `known` and `ouKind`.
                       kind.close();
                       const bool headerExists =
                           Query::scalar(c.connection(),
                                         QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE "
                                                        "Id = :Id"),
                                         {{QStringLiteral("Id"), Value(qlonglong(header))}})
                               .toInt() > 0;
                       // An unknown item and a missing header get the same code, -1, so the caller
                       // can't tell from it which of the two was wrong.
                       if (!known || !headerExists) {
                           c.refuse(-1);
                           return;
                       }
                       Query q(c.connection(),
                               QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, "
                                              "OU_SanadDesc, OU_DefKind, OU_DefValue, OU_Kind, "
                                              "NPointID, SUsedPoint) VALUES (:H, :O, :P, :S, "
                                              ":DK, :DV, :K, :NP, :SP)"));
                       // The bound kind is `ouKind` from the lookup. NPointID and SUsedPoint go
                       // through int64OrNull, so they can be stored as NULL, unlike OU_Id, which
                       // has been matched to a row by now.
                       q.bind(QStringLiteral("H"), qlonglong(header))
                           .bind(QStringLiteral("O"), c.in("OU_Id").toInt())
                           .bind(QStringLiteral("P"), c.in("OU_Price").toCurrency())
                           .bind(QStringLiteral("S"), textOrNull(c.in("OU_SanadDesc")))
                           .bind(QStringLiteral("DK"), textOrNull(c.in("OU_DefKind")))
                           .bind(QStringLiteral("DV"), c.in("OU_DefValue").toCurrency())
                           .bind(QStringLiteral("K"), ouKind)
                           .bind(QStringLiteral("NP"), int64OrNull(c, "NPointID"))
                           .bind(QStringLiteral("SP"), int64OrNull(c, "SUsedPoint"))
                           .exec();
                       // The 1 says that the row was added; this INSERT returns no id. It is
                       // reached when exec() comes back normally.
                       c.setReturn(1);
                   });

// The tracking rows chosen for a goods of a header and not yet attached go to the new line.
#define TAVRIK_SET_PARENT(procName, table)                                                         \
    REGISTER_PROCEDURE(                                                                            \
        procName,                                                                                  \
        {{"TmpHeader_id", In, Int64},                                                              \
         {"A_Code", In, Text},                                                                     \
         {"K_Code", In, Text},                                                                     \
         {"Parent_RowId", In, Int64}},                                                             \
        [](ProcContext& c) {                                                                       \
            Query q(c.connection(), QStringLiteral("UPDATE " table " SET TmpDetail_RowId = :P "    \
                                                   "WHERE TmpHeader_id = :H AND A_Code = :A AND "  \
                                                   "K_Code = :K AND COALESCE(TmpDetail_RowId, 0) " \
                                                   "= 0"));                                        \
            q.bind(QStringLiteral("P"), qlonglong(c.in("Parent_RowId").toInt64()))                 \
                .bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))              \
                .bind(QStringLiteral("A"), c.in("A_Code").toString())                              \
                .bind(QStringLiteral("K"), c.in("K_Code").toString())                              \
                .exec();                                                                           \
            c.setReturn(int(q.rowsAffected()));                                                    \
        })

// Call it after N_TmpBill_Record, whose Id_NIR is the Parent_RowId to pass. Rows with a null or 0
// TmpDetail_RowId are taken, so attached rows stay with their line. With two free rows for a
// goods, a call with 41 marks both and returns 2; a second call with 42 finds none and returns 0.
TAVRIK_SET_PARENT(Set_TmpModelRowId_ToParent, "Tmp_Model");
// The same step for Tmp_Exp. Each table has its own procedure, so a line tracked in two tables
// needs two calls.
TAVRIK_SET_PARENT(Set_TmpExpRowId_ToParent, "Tmp_Exp");
// The same step for Tmp_Serial; the count returned is the number of its rows attached.
TAVRIK_SET_PARENT(Set_TmpSerialRowId_ToParent, "Tmp_Serial");
