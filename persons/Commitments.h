#pragma once

// The commitments of a person (FutureCommiment): the list a statement shows for its range, and
// their registration, correction and deletion. Each change needs the persons edit right,
// checked here again whatever the window did; every typed value goes as a bound value.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrik::persons {

struct Commitment
{
    qint64 FC_RowID = 0;
    QString FC_RagDate, FC_GCode, FC_GName, G_Name;
    QString CommimentKind; // 'TU' the person's to us, 'TO' ours to the person
    std::optional<qint64> CommimentType_DefValue;
    QString Note; // the kind's text
    QString CommimentDesc, CommimentDate;
    Currency CommimentPrice;
    QString DoState, DoDate, DoDesc;
    QString CKind() const;
    QString State() const;
};

// What the editor gives.
struct CommitmentFields
{
    QString FC_RagDate, FC_GCode, FC_GName;
    bool personToUs = true;
    std::optional<qint64> kindId;
    QString desc, runDate;
    Currency price;
};

// The party's commitments registered from `az` to `ta` (solar texts, both included).
QList<Commitment> LoadCommitments(db::Connection& year, const QString& guyCode, const QString& az,
                                  const QString& ta);

// The commitment kinds (Defined_Value kind 15): id and text, in their order.
QList<std::pair<qint64, QString>> CommitmentKinds(db::Connection& year);

bool MayEditCommitments(); // the persons edit right

enum class CommitmentAnswer
{
    Done,
    NoRight, // the no-right message was shown
    Refused, // the procedure refused the values
    IsDone,  // a done commitment is not deleted
    Missing,
};

// new_FutureCommiment (code null when empty, kind null when none, description null when empty).
CommitmentAnswer AddCommitment(db::Connection& year, const CommitmentFields& f);
// One update of the row (code and description empty texts when empty, kind null when none).
CommitmentAnswer EditCommitment(db::Connection& year, qint64 rowId, const CommitmentFields& f);
// Deletes a commitment that is not done.
CommitmentAnswer DeleteCommitment(db::Connection& year, qint64 rowId);

namespace CommitmentTexts {
inline const QString EditorCaption = QStringLiteral("ايجاد و اصلاح تعهدات");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد نمائيد");
inline const QString NoName = QStringLiteral("نام طرف حساب را وارد نمائيد.");
inline const QString NothingToEdit = QStringLiteral("داده اي براي اصلاح وجود ندارد.");
inline const QString NothingToDelete = QStringLiteral("داده اي براي حذف وجود ندارد.");
inline const QString AskDelete = QStringLiteral("آيا مطمئن به حذف اين تعهد مي باشيد؟");
inline const QString Added = QStringLiteral("عمل ثبت با موفقيت انجام شد");
inline const QString Edited = QStringLiteral("عمل اصلاح با موفقيت انجام شد");
inline const QString Deleted = QStringLiteral("حذف تعهد بدرستي انجام شد.");
inline const QString DoneNotDeleted =
    QStringLiteral("اين تعهد انجام شده است و امکان حذف آن وجود ندارد.");
inline const QString ToUs = QStringLiteral(" نسبت به ما");
inline const QString ToOthers = QStringLiteral(" نسبت به ديگران");
inline const QString NotDone = QStringLiteral("انجام نشده");
inline const QString DoneText = QStringLiteral("انجام شده");
} // namespace CommitmentTexts

} // namespace tavrik::persons
