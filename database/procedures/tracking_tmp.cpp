// Server procedures of the tracking dialogs: the working rows of a document line's models,
// colours, batches and serials are added here, colour rows entered before their model row
// existed move to it, and the rows of a line or model that was not kept are removed.
//
// RETURN_VALUE of the N_Tmp_Factor… procedures: 1 added (N_Tmp_FactorModel answers the new
// row's AutoId in Id_NIR); -1 the row cannot be written (no header id, no warehouse or goods,
// an empty code, a quantity below zero).
#include "common/Money.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QDate>

using tavrik::Quantity;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Reads a text parameter without its outer spaces. The inserts and the later updates and deletes
// all take their codes through here, so a row entered as " A1 " is found again under "A1". A value
// of spaces alone comes back empty and fails the callers' empty checks.
QString trackedText(ProcContext& c, const char* name)
{
    return c.in(name).toString().trimmed();
}

// The parameters every row names: a header, a warehouse and a goods item.
bool lineKnown(ProcContext& c, const char* header)
{
    // The header id must be above zero and both codes non-empty. The codes are not looked up in
    // any table here, and the detail and model row ids are not part of the test, so a 0 in those
    // reaches the insert.
    return c.in(header).toInt64() > 0 && !trackedText(c, "A_Code").isEmpty() &&
           !trackedText(c, "K_Code").isEmpty();
}

// A missing or invalid date becomes a NULL of the Date type, so N_Tmp_FactorExp does not refuse a
// batch for want of a date.
Value dateOrNull(const Field& f)
{
    return f.isNull() || !f.toDate().isValid() ? Value::null(Value::Type::Date) : Value(f.toDate());
}

// For optional texts: an empty or spaces-only value is stored as NULL, not as an empty string, so
// the columns bound through here have one form of "not given".
Value trackedTextOrNull(ProcContext& c, const char* name)
{
    const QString t = trackedText(c, name);
    return t.isEmpty() ? Value::null(Value::Type::Text) : Value(t);
}

} // namespace

// Adds one model row and answers its key. Colour rows added afterwards can name that key in
// Model_RowId; colour rows already waiting with 0 receive it through Set_TmpColorRowId_ToModel,
// which therefore has to run after this procedure.
REGISTER_PROCEDURE(N_Tmp_FactorModel,
                   {{"TmpHeader_id", In, Int64},
                    {"TmpDetail_RowId", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"M_Code", In, Text},
                    {"Qty", In, Qty},
                    {"Id_NIR", InOut, Int64}},
                   [](ProcContext& c) {
                       // The incoming value is never read. Setting 0 ahead of the checks keeps the
                       // caller's own number from standing as a new row id when the call is
                       // refused.
                       c.out(QStringLiteral("Id_NIR"), Value(qlonglong(0)));
                       const Quantity q = c.in("Qty").toQuantity();
                       // Only a quantity below zero is refused: 0 passes, -1 does not.
                       if (!lineKnown(c, "TmpHeader_id") || trackedText(c, "M_Code").isEmpty() ||
                           q < Quantity()) {
                           c.refuse(-1);
                           return;
                       }
                       // The model code is bound once, as :M, and fills both M_Code and Val.
                       // RETURNING gives the key of this very row, so no second query is needed
                       // that might find a row added by someone else.
                       Query ins(c.connection(),
                                 QStringLiteral("INSERT INTO Tmp_Model (TmpHeader_id, "
                                                "TmpDetail_RowId, A_Code, K_Code, M_Code, Val, "
                                                "Qty) VALUES (:H, :R, :A, :K, :M, :M, :Q) "
                                                "RETURNING AutoId"));
                       ins.bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("R"), qlonglong(c.in("TmpDetail_RowId").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .bind(QStringLiteral("M"), trackedText(c, "M_Code"))
                           .bind(QStringLiteral("Q"), q);
                       // first() runs the insert and steps to the returned row, which is why no
                       // exec() precedes it. Without a row there is no id to answer, so the call
                       // ends as a refusal.
                       if (!ins.first()) {
                           c.refuse(-1);
                           return;
                       }
                       c.out(QStringLiteral("Id_NIR"), Value(qlonglong(ins.at(0).toInt64())));
                       c.setReturn(1);
                   });

// Adds one colour row of a model. A Model_RowId of 0 marks a colour whose model row does not exist
// yet; it waits until Set_TmpColorRowId_ToModel gives it a parent or Del_Non_Selected_Color
// removes it.
REGISTER_PROCEDURE(N_Tmp_FactorColor,
                   {{"TmpHeader_id", In, Int64},
                    {"Model_RowId", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"M_Code", In, Text},
                    {"C_Code", In, Text},
                    {"Qty", In, Qty}},
                   [](ProcContext& c) {
                       const Quantity q = c.in("Qty").toQuantity();
                       // The model code is required even when Model_RowId is given, because the
                       // two procedures that handle waiting colours find them by that code.
                       if (!lineKnown(c, "TmpHeader_id") || trackedText(c, "M_Code").isEmpty() ||
                           trackedText(c, "C_Code").isEmpty() || q < Quantity()) {
                           c.refuse(-1);
                           return;
                       }
                       // Model_RowId is stored as passed, without a look at Tmp_Model. The row
                       // carries no detail row id, so a waiting colour is known only by its
                       // header, warehouse, goods and model code.
                       Query(c.connection(),
                             QStringLiteral("INSERT INTO Tmp_Color (TmpHeader_Id, Model_RowId, "
                                            "A_Code, K_Code, M_Code, C_Code, Qty) VALUES (:H, :R, "
                                            ":A, :K, :M, :C, :Q)"))
                           .bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("R"), qlonglong(c.in("Model_RowId").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .bind(QStringLiteral("M"), trackedText(c, "M_Code"))
                           .bind(QStringLiteral("C"), trackedText(c, "C_Code"))
                           .bind(QStringLiteral("Q"), q)
                           .exec();
                       c.setReturn(1);
                   });

// Adds one batch row of a document line. Only the batch number is required besides the line's own
// keys; both dates, their text forms and the note may be missing. Each date and its text are
// stored as given, neither being worked out from the other.
REGISTER_PROCEDURE(N_Tmp_FactorExp,
                   {{"TmpHeader_id", In, Int64},
                    {"TmpDetail_RowId", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"BatchNo", In, Text},
                    {"Manu_Date", In, Date},
                    {"Manu_Shdate", In, Text},
                    {"Exp_Date", In, Date},
                    {"Exp_ShDate", In, Text},
                    {"Qty", In, Qty},
                    {"Exp_Note", In, Text}},
                   [](ProcContext& c) {
                       const Quantity q = c.in("Qty").toQuantity();
                       if (!lineKnown(c, "TmpHeader_id") || trackedText(c, "BatchNo").isEmpty() ||
                           q < Quantity()) {
                           c.refuse(-1);
                           return;
                       }
                       // Val takes the expiry text here, not the batch number: :EShD stands twice
                       // in the values, so an empty Exp_ShDate leaves both Val and Exp_ShDate
                       // NULL.
                       Query(c.connection(),
                             QStringLiteral("INSERT INTO Tmp_Exp (TmpHeader_id, TmpDetail_RowId, "
                                            "A_Code, K_Code, Val, BatchNo, Manu_Date, "
                                            "Manu_Shdate, Exp_Date, Exp_ShDate, Qty, Exp_Note) "
                                            "VALUES (:H, :R, :A, :K, :EShD, :B, :MD, :MShD, :ED, "
                                            ":EShD, :Q, :N)"))
                           .bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("R"), qlonglong(c.in("TmpDetail_RowId").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .bind(QStringLiteral("B"), trackedText(c, "BatchNo"))
                           .bind(QStringLiteral("MD"), dateOrNull(c.in("Manu_Date")))
                           .bind(QStringLiteral("MShD"), trackedTextOrNull(c, "Manu_Shdate"))
                           .bind(QStringLiteral("ED"), dateOrNull(c.in("Exp_Date")))
                           .bind(QStringLiteral("EShD"), trackedTextOrNull(c, "Exp_ShDate"))
                           .bind(QStringLiteral("Q"), q)
                           .bind(QStringLiteral("N"), trackedTextOrNull(c, "Exp_Note"))
                           .exec();
                       c.setReturn(1);
                   });

// A serial row stands for one unit: its quantity is 1.
REGISTER_PROCEDURE(N_Tmp_FactorSerial,
                   {{"TmpHeader_id", In, Int64},
                    {"TmpDetail_RowId", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"SerialNu", In, Text},
                    {"BWar", In, Text},
                    {"EWar", In, Text}},
                   [](ProcContext& c) {
                       // There is no quantity parameter to check, since the insert writes the 1
                       // itself.
                       if (!lineKnown(c, "TmpHeader_id") || trackedText(c, "SerialNu").isEmpty()) {
                           c.refuse(-1);
                           return;
                       }
                       // An empty BWar or EWar is stored as the text 0000/00/00, unlike the
                       // optional texts of a batch row, which become NULL. Code reading these
                       // columns has to treat that text as "no date".
                       const auto war = [&](const char* name) {
                           const QString t = trackedText(c, name);
                           return t.isEmpty() ? QStringLiteral("0000/00/00") : t;
                       };
                       // The serial number is bound once, as :S, and fills both Val and SerialNu.
                       Query(c.connection(),
                             QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, "
                                            "TmpDetail_RowId, A_Code, K_Code, Val, SerialNu, "
                                            "BWar, EWar, Qty) VALUES (:H, :R, :A, :K, :S, :S, :B, "
                                            ":E, 1)"))
                           .bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("R"), qlonglong(c.in("TmpDetail_RowId").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .bind(QStringLiteral("S"), trackedText(c, "SerialNu"))
                           .bind(QStringLiteral("B"), war("BWar"))
                           .bind(QStringLiteral("E"), war("EWar"))
                           .exec();
                       c.setReturn(1);
                   });

// Gives the waiting colours of a model their parent row. Run it once N_Tmp_FactorModel has
// answered the id and before Del_Non_Selected_Color, which would delete the colours still at 0.
REGISTER_PROCEDURE(Set_TmpColorRowId_ToModel,
                   {{"TmpHeader_id", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text},
                    {"M_Code", In, Text},
                    {"Parent_RowId", In, Int64}},
                   [](ProcContext& c) {
                       // The test for 0 leaves colours that already have a parent alone. With rows
                       // at 0, 0 and 41 and a Parent_RowId of 57, the two zeros become 57, 41
                       // stays and the answer is 2; a repeated call answers 0.
                       Query q(c.connection(),
                               QStringLiteral("UPDATE Tmp_Color SET Model_RowId = :P WHERE "
                                              "TmpHeader_Id = :H AND A_Code = :A AND K_Code = :K "
                                              "AND M_Code = :M AND Model_RowId = 0"));
                       q.bind(QStringLiteral("P"), qlonglong(c.in("Parent_RowId").toInt64()))
                           .bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .bind(QStringLiteral("M"), trackedText(c, "M_Code"))
                           .exec();
                       // The answer is a count of rows, not the 1 or -1 of the adding procedures,
                       // so 0 means that no colour was waiting.
                       c.setReturn(int(q.rowsAffected()));
                   });

// Removes the colours of a model that never received a parent row. Colours attached to a model row
// have a non-zero Model_RowId and stay, even under the same model code.
REGISTER_PROCEDURE(
    Del_Non_Selected_Color,
    {{"TmpHeader_id", In, Int64}, {"A_Code", In, Text}, {"K_Code", In, Text}, {"M_Code", In, Text}},
    [](ProcContext& c) {
        Query q(c.connection(), QStringLiteral("DELETE FROM Tmp_Color WHERE TmpHeader_Id = :H AND "
                                               "A_Code = :A AND K_Code = :K AND M_Code = :M AND "
                                               "Model_RowId = 0"));
        q.bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
            .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
            .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
            .bind(QStringLiteral("M"), trackedText(c, "M_Code"))
            .exec();
        // Answers how many waiting colours were deleted; 0 is a normal result when all of them had
        // been attached.
        c.setReturn(int(q.rowsAffected()));
    });

// The serials of a line that was not kept: every serial row of the line goes (a serial row
// has no quantity of its own to leave behind).
REGISTER_PROCEDURE(Del_Non_Selected_Serial,
                   {{"TmpHeader_id", In, Int64},
                    {"TmpDetail_RowId", In, Int64},
                    {"A_Code", In, Text},
                    {"K_Code", In, Text}},
                   [](ProcContext& c) {
                       Query q(c.connection(),
                               QStringLiteral("DELETE FROM Tmp_Serial WHERE TmpHeader_id = :H AND "
                                              "COALESCE(TmpDetail_RowId, 0) = :R AND A_Code = :A "
                                              "AND K_Code = :K"));
                       q.bind(QStringLiteral("H"), qlonglong(c.in("TmpHeader_id").toInt64()))
                           .bind(QStringLiteral("R"), qlonglong(c.in("TmpDetail_RowId").toInt64()))
                           .bind(QStringLiteral("A"), trackedText(c, "A_Code"))
                           .bind(QStringLiteral("K"), trackedText(c, "K_Code"))
                           .exec();
                       // Answers the number of serial rows deleted, which equals the units removed
                       // when each row holds a quantity of 1.
                       c.setReturn(int(q.rowsAffected()));
                   });
