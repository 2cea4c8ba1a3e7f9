// Server procedures of the sale counter's working invoice: new headers, a goods line, an
// addition or deduction, the tracking rows attached to a new line, and the temporary payment
// header and its lines. The payment procedures run on the local scratch database too, which
// holds the same payment tables.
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

// A text parameter bound as it came: NULL stays NULL.
Value int64OrNull(ProcContext& c, const char* name)
{
    const Field f = c.in(name);
    return f.isNull() ? Value::null(Value::Type::Integer) : Value(qlonglong(f.toInt64()));
}

qint64 insertReturningTmpId(Query& q)
{
    if (!q.first())
        return -1;
    const qint64 id = q.at(0).toInt64();
    q.close();
    return id;
}

// RETURN_VALUE is a 32-bit integer as the callers read it; an id past it is refused rather
// than handed back cut.
void returnId(ProcContext& c, qint64 id)
{
    if (id <= 0 || id > std::numeric_limits<int>::max())
        c.refuse(-1);
    else
        c.setReturn(int(id));
}

} // namespace

// A counter header for a cash station and cashier, stamped now.
REGISTER_PROCEDURE(New_TmpHPos, {{"Ch_Code", In, Text}, {"Chr_Code", In, Text}},
                   [](ProcContext& c) {
                       const QDateTime now = Clock::now();
                       Query q(c.connection(),
                               QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code, "
                                              "Tarikh_faktor, TmpH_Time) VALUES (:Ch, :Chr, "
                                              ":Now, :Now) RETURNING Id"));
                       q.bind(QStringLiteral("Ch"), textOrNull(c.in("Ch_Code")))
                           .bind(QStringLiteral("Chr"), textOrNull(c.in("Chr_Code")))
                           .bind(QStringLiteral("Now"), now);
                       returnId(c, insertReturningTmpId(q));
                   });

// A general header for the invoice editor and the documents prepared like invoices.
REGISTER_PROCEDURE(New_TmpHFactor, {}, [](ProcContext& c) {
    const QDateTime now = Clock::now();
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
                       c.out(QStringLiteral("Id_NIR"), Value(qlonglong(0)));
                       const qint64 header = c.in("Tmp_Id").toInt64();
                       if (!Query::scalar(c.connection(),
                                          QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE "
                                                         "Id = :Id"),
                                          {{QStringLiteral("Id"), Value(qlonglong(header))}})
                                .toInt()) {
                           c.refuse(-1);
                           return;
                       }
                       QString kind = c.in("K_Kind").toString().trimmed();
                       if (kind.isEmpty())
                           kind = QStringLiteral("F");
                       if (kind.size() != 1) {
                           c.refuse(-1);
                           return;
                       }
                       Query q(c.connection(),
                               QStringLiteral(
                                   "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                   "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, Hazineh, "
                                   "K_Kind, KAward_PID) VALUES (:Id, :A, :K, :D, :P, :Q1, :Q2, :T, "
                                   ":Tax, :Duty, :Pr, :H, :Kind, :Award) RETURNING RowID"));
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
                       if (id <= 0) {
                           c.refuse(-1);
                           return;
                       }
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
                       Query kind(c.connection(),
                                  QStringLiteral("SELECT OU_Kind FROM OU WHERE OU_Id = :Id"));
                       kind.bind(QStringLiteral("Id"), c.in("OU_Id").toInt());
                       const bool known = kind.first();
                       const int ouKind = known ? kind.at(0).toInt() : 0;
                       kind.close();
                       const bool headerExists =
                           Query::scalar(c.connection(),
                                         QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE "
                                                        "Id = :Id"),
                                         {{QStringLiteral("Id"), Value(qlonglong(header))}})
                               .toInt() > 0;
                       if (!known || !headerExists) {
                           c.refuse(-1);
                           return;
                       }
                       Query q(c.connection(),
                               QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, "
                                              "OU_SanadDesc, OU_DefKind, OU_DefValue, OU_Kind, "
                                              "NPointID, SUsedPoint) VALUES (:H, :O, :P, :S, "
                                              ":DK, :DV, :K, :NP, :SP)"));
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

TAVRIK_SET_PARENT(Set_TmpModelRowId_ToParent, "Tmp_Model");
TAVRIK_SET_PARENT(Set_TmpExpRowId_ToParent, "Tmp_Exp");
TAVRIK_SET_PARENT(Set_TmpSerialRowId_ToParent, "Tmp_Serial");

// A temporary receipt header for the payments of a counter invoice.
REGISTER_PROCEDURE(New_TmpH_Daryaft_VajhPOS,
                   {{"TmpHFoID", In, Int64}, {"Ch_Code", In, Text}, {"Chr_Code", In, Text}},
                   [](ProcContext& c) {
                       Query q(c.connection(),
                               QStringLiteral("INSERT INTO TmpHVajh (Type_Vajh, TmpHFoID, "
                                              "Ch_Code, Chr_Code, Tarikh_Vajh) VALUES (0, :F, "
                                              ":Ch, :Chr, :Now) RETURNING Id_Vajh"));
                       q.bind(QStringLiteral("F"), int64OrNull(c, "TmpHFoID"))
                           .bind(QStringLiteral("Ch"), textOrNull(c.in("Ch_Code")))
                           .bind(QStringLiteral("Chr"), textOrNull(c.in("Chr_Code")))
                           .bind(QStringLiteral("Now"), Clock::now());
                       returnId(c, insertReturningTmpId(q));
                   });

// One line of a temporary receipt: kind "0" money, "1" term cheque, "2" returned cheque,
// "3" assigned cheque, "4" card deduction. A header that does not exist, another kind or a
// missing amount is refused with -1; the database keeps the header's sums.
REGISTER_PROCEDURE(
    N_TmpVajh_Record, {{"V_Id", In, Int64},        {"V_kind", In, Text},
                       {"V_No", In, Text},         {"V_Price", In, Money},
                       {"V_Date", In, DateTime},   {"V_Desc", In, Text},
                       {"Ch_UserCode", In, Text},  {"Ch_Jary", In, Text},
                       {"Ch_Place", In, Text},     {"Ch_City", In, Text},
                       {"Ch_BrName", In, Text},    {"Ch_BrCode", In, Text},
                       {"Ch_Sayad", In, Text},     {"Ch_P_AccBank", In, Text},
                       {"Se_Acc", In, Text},       {"Dt_Acc", In, Text},
                       {"Bank_Cost", In, Money},   {"AutoId_SelectedExistsCheqe", In, Int64},
                       {"T_PS_AutoId", In, Int64}, {"T_FS_AutoId", In, Int64},
                       {"V_TraceNo", In, Text},    {"V_RefNo", In, Text}},
    [](ProcContext& c) {
        const qint64 header = c.in("V_Id").toInt64();
        const QString kind = c.in("V_kind").toString().trimmed();
        const bool kindOk = kind.size() == 1 && kind[0] >= u'0' && kind[0] <= u'4';
        if (!kindOk || c.in("V_Price").isNull() ||
            Query::scalar(c.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM TmpHVajh WHERE Id_Vajh = :Id"),
                          {{QStringLiteral("Id"), Value(qlonglong(header))}})
                    .toInt() == 0) {
            c.refuse(-1);
            return;
        }
        const Field date = c.in("V_Date");
        // A card terminal's numbers are written only when it gave them: the scratch database
        // of an older installation lacks their columns, and needs them only for such lines.
        const Value trace = textOrNull(c.in("V_TraceNo")), ref = textOrNull(c.in("V_RefNo"));
        const bool terminal = !trace.isNull() || !ref.isNull();
        Query q(c.connection(),
                QStringLiteral(
                    "INSERT INTO TmpDVajh (V_Id, V_kind, V_No, V_Price, V_Date, V_Desc, "
                    "Ch_UserCode, Ch_Jary, Ch_Place, Ch_City, Ch_BrName, Ch_BrCode, Ch_Sayad, "
                    "Ch_P_AccBank, Se_Acc, Dt_Acc, Bank_Cost, AutoId_SelectedExistsCheqe, "
                    "T_PS_AutoId, T_FS_AutoId%1) VALUES (:Id, :Kind, :No, :Price, :Date, :Desc, "
                    ":UC, :Jary, :Place, :City, :BrName, :BrCode, :Sayad, :PAcc, :Se, :Dt, "
                    ":Cost, :Ex, :PS, :FS%2)")
                    .arg(terminal ? QStringLiteral(", V_TraceNo, V_RefNo") : QString(),
                         terminal ? QStringLiteral(", :Tr, :Rf") : QString()));
        q.bind(QStringLiteral("Id"), qlonglong(header))
            .bind(QStringLiteral("Kind"), kind)
            .bind(QStringLiteral("No"), textOrNull(c.in("V_No")))
            .bind(QStringLiteral("Price"), c.in("V_Price").toCurrency())
            .bind(QStringLiteral("Desc"), textOrNull(c.in("V_Desc")))
            .bind(QStringLiteral("UC"), textOrNull(c.in("Ch_UserCode")))
            .bind(QStringLiteral("Jary"), textOrNull(c.in("Ch_Jary")))
            .bind(QStringLiteral("Place"), textOrNull(c.in("Ch_Place")))
            .bind(QStringLiteral("City"), textOrNull(c.in("Ch_City")))
            .bind(QStringLiteral("BrName"), textOrNull(c.in("Ch_BrName")))
            .bind(QStringLiteral("BrCode"), textOrNull(c.in("Ch_BrCode")))
            .bind(QStringLiteral("Sayad"), textOrNull(c.in("Ch_Sayad")))
            .bind(QStringLiteral("PAcc"), textOrNull(c.in("Ch_P_AccBank")))
            .bind(QStringLiteral("Se"), textOrNull(c.in("Se_Acc")))
            .bind(QStringLiteral("Dt"), textOrNull(c.in("Dt_Acc")))
            .bind(QStringLiteral("Cost"), c.in("Bank_Cost").toCurrency())
            .bind(QStringLiteral("Ex"), int64OrNull(c, "AutoId_SelectedExistsCheqe"))
            .bind(QStringLiteral("PS"), int64OrNull(c, "T_PS_AutoId"))
            .bind(QStringLiteral("FS"), int64OrNull(c, "T_FS_AutoId"));
        if (date.isNull())
            q.bindNull(QStringLiteral("Date"), Value::Type::DateTime);
        else
            q.bind(QStringLiteral("Date"), date.toDateTime());
        if (terminal)
            q.bind(QStringLiteral("Tr"), trace).bind(QStringLiteral("Rf"), ref);
        q.exec();
        c.setReturn(1);
    });
