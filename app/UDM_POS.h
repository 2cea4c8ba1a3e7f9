#pragma once

// TFDM_POS: the point-of-sale module. Reads the point-of-sale options, chooses the price
// column of sale lines, prepares the local scratch database TmpDB (or falls back to the
// server's temporary tables) and answers whether the cashier may still work in the shift.

#include "app/DataSet.h"
#include "platform/db/Connection.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace tavrik::app {

enum FactorActionKind
{
    Fk_New,
    Fk_Edit
};
enum Type_PosBfo
{
    Bfo_Pos,
    Bfo_Retail
};
enum Type_PosFactor
{
    PosBFO,
    PosFO
};

class TFDM_POS : public QObject
{
    Q_OBJECT
public:
    explicit TFDM_POS(QObject* parent = nullptr);
    ~TFDM_POS() override;

    void DataModuleCreate();
    void GetPOSOption();
    // True when the cashier may work now; otherwise the reason's message has been shown and
    // FalseReason holds it (-1 closed, -2 the shift's time is over, -3 an earlier shift lacks
    // its money rows, -4 the centre restricted the branch).
    bool CheckFactorCondition(std::int16_t& FalseReason, int& NotClosedShiftIDBeforeToday);

    // The folder of the TmpDB file: the settings file's TmpDBEngine, else the working folder.
    QString TmpDbFolder() const;

    db::Connection LocalConnection;
    FactorActionKind F_A_Kind = Fk_New;
    Type_PosBfo PosBfo_Kind = Bfo_Pos;
    Type_PosFactor PosFactor_Kind = PosFO;

    TDataSet MSCash;
    TDataSet TCashier{QStringLiteral("TCashier"), QStringLiteral("SELECT * FROM Cashier")};
    TDataSet TOptionStore{QStringLiteral("TOptionStore"),
                          QStringLiteral("SELECT * FROM Options_Store")};
    TDataSet MsDefinedValue{
        QStringLiteral("MsDefinedValue"),
        QStringLiteral("SELECT ID, Num, Note FROM Defined_Value WHERE Kind = &Kind AND "
                       "Typ = &Typ ORDER BY Num")};

private:
    // Prepares TmpDB; false when the server's temporary tables are to be used instead or the
    // application is ending.
    bool prepareLocalDatabase();
    QString TmpDBEngine;
};

inline TFDM_POS* FDM_POS = nullptr;

// The sale price column for a PosFactorPrice option value.
QString PosPriceFieldFor(const QString& posFactorPrice);

namespace PosTexts {
inline const QString LocalUnreachable =
    QStringLiteral("خطا در برقراری ارتباط با پایگاه داده داخلی جهت نگهداری مقادیر موقت\r\nآیا می "
                   "خواهید داده ای موقت در سرور "
                   "نگهداری شوند");
inline const QString LocalNotPrepared =
    QStringLiteral("خطا در برقراری اتصال با پایگاه داده داخلی جهت نگهداری مقادیر موقت\r\nآیا می "
                   "خواهید داده ای موقت در سرور "
                   "نگهداری شوند");
inline const QString AttachFailed = QStringLiteral("Error In Attach Base DB To DatBAse");
inline const QString AttachFailed2 = QStringLiteral("خطا در اتصال فايل هاي سيستمي TmpDB");
inline const QString LocalRemade = QStringLiteral(
    "پایگاه داده داخلی (TmpDB) آسیب دیده بود و دوباره ساخته شد.\r\nفاکتورهای در جریان که "
    "خوانده شدند: %1\r\nفایل آسیب دیده با نام TmpDB.db.damaged نگه داشته شد.");
inline const QString ShiftClosed =
    QStringLiteral("کاربر محترم :\r\nجهت شیفت کاری شما سند اختتام صادر شده است  و دیگر نمی توانید "
                   "در این شیفت فعالیت "
                   "نمایید\r\nلطفا جهت تحویل شیفت به سوپروایزر مراجعه نمائید.");
inline const QString ShiftOver = QStringLiteral(
    "کاربر محترم :\r\nساعت کاری شیف شما به پایان رسیده است و دیگر نمی توانید در این شیفت فعالیت "
    "نمایید\r\nلطفا جهت تحویل شیفت به سوپروایزر مراجعه نمائید.");
inline const QString EarlierShiftOpen = QStringLiteral(
    "کاربر محترم :\r\nشما می خواهید در شیفت جدید فعالیت نمایید\r\nاما اطلاعات وجوه دریافتی مربوط "
    "به شیفت قبل را "
    "وارد ننموده اید\r\nدر ابتدا باید اطلاعات مربوط به شیفت قبل خود را تکمیل نمایید.");
inline const QString BranchRestricted =
    QStringLiteral("کاربر محترم :\r\nاز سمت مرکز بر روی عملکرد شما محدودیت ایجاد شده است \r\nتا "
                   "زمان لغو این محدودیت شما نمی "
                   "توانید از عملیات خرید و فروش و برگشتی استفاده نمایید");
} // namespace PosTexts

} // namespace tavrik::app
