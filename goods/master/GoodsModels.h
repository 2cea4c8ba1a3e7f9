#pragma once

// Goods models (designs) and colours: the model lists of one goods item, the colour lists of
// a model, assigning and taking away through the server procedures, and the creation of
// models and colours. Creation checks the user's create right of F_Model / F_Color of the
// access record the caller passes.

#include "app/Access.h"
#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <QList>
#include <optional>

namespace tavrik::goods::master {

namespace ModelTexts {
inline const QString KalaModelCaption = QStringLiteral("تعيين طرح هاي کالا");
inline const QString ModelColorCaption = QStringLiteral("تخصيص رنگ به طرح کالا");
inline const QString ModelDialogCaption = QStringLiteral("ايجاد و اصلاح طرح کالا");
inline const QString ColorDialogCaption = QStringLiteral("ايجاد و اصلاح");
inline const QString Error = QStringLiteral("خطا");
inline const QString ManyAssigned =
    QStringLiteral("طرح هاي انتخاب شده به کالاي مورد نظر تخصيص داده شد.");
inline const QString OneAssigned = QStringLiteral("طرح انتخاب شده به کالاي مورد نظر نسبت داده شد.");
inline const QString SaveError = QStringLiteral("خطا در ذخيره داده در پايگاه داده");
inline const QString WrongModel = QStringLiteral("کد طرح کالا اشتباه است");
inline const QString NoWarehouse = QStringLiteral("کالاي مورد نظر در هيچ انباري تعريف نشده است");
inline const QString WrongGoods = QStringLiteral("کد کالا اشتباه است");
inline const QString ManyRemoved = QStringLiteral("تخصيص طرح هاي انتخاب شده از کالا حذف شد.");
inline const QString HasColours = QStringLiteral(
    "توجه :\rبه طرح انتخابي رنگ نيز تخصيص داده شده است و با حذف اين طرح بندي از کالا رنگ بندي "
    "آن نيز حذف مي شود.\rآيا هنوز هم مايل به ادامه عمليات هستيد؟");
inline const QString ModelInUse =
    QStringLiteral("اين طرح کالا داراي کارکرد است و شما قادر به حذف ان نيستيد");
inline const QString OneRemoved = QStringLiteral("طرح مورد نظر از کالا برداشته شد.");
inline const QString ColourDone = QStringLiteral("انجام شد.");
inline const QString ModelNotOnGoods =
    QStringLiteral("طرحي را که ميخواهيد رنگبندي کنيد به هيچ کالايي تخصيص داده نشده است");
inline const QString WrongColour = QStringLiteral("کد رنگ اشتباه است");
inline const QString ColourRemoved = QStringLiteral("حذف شد.");
inline const QString ColourInUse =
    QStringLiteral("رنگ مورد نظر داراي کارکرد است و شما قادر به حذف ان نيستيد");
inline const QString NoModelName = QStringLiteral("نام طرح کالا را وارد کنيد");
inline const QString NoMaker = QStringLiteral("لطفا سازنده کالا را انتخاب نماييد");
inline const QString ModelCreateError = QStringLiteral("رويکرد خطا در هنگام ساخت طرح جديد کالا");
inline const QString TooManyModels = QStringLiteral("تعداد اشکال کالا بيش از حد شده است");
inline const QString DupModelCode = QStringLiteral("کد طرح کالا نمي توان تکراري باشد");
inline const QString DupModelName = QStringLiteral("نام طرح کالا نمي توان تکراري باشد");
inline const QString ModelCreated = QStringLiteral("طرح کالاي جديد به درستي ايجاد شد");
inline const QString NoColourName = QStringLiteral("نام رنگ کالا را وارد کنيد");
inline const QString DupColourCode = QStringLiteral("کد رنگ کالا نمي توان تکراري باشد");
inline const QString DupColourName = QStringLiteral(
    "نام رنگ کالا نمي توان تکراري باشد\r\nرنگ مورد نظر قبلاً ايجاد شده است . كافيست شما رنگ "
    "مورد نظر را به طرحتان تخصيص دهيد");
inline const QString ColourCreateError = QStringLiteral("رويکرد خطا در هنگام ساخت رنگ جديد کالا");
inline const QString TooManyColours = QStringLiteral("تعداد رنگهاي کالا بيش از حد شده است");
inline const QString ColourCreated = QStringLiteral("رنگ جديد به درستي ايجاد شد");
inline const QString NoMakerForGoods =
    QStringLiteral("براي کالاي مورد نظر طرح بندي انتخاب نشده است.");
} // namespace ModelTexts

// Assigns one model to the goods item: Done, or Refused with the procedure's message (also a
// database error, whose message follows the procedure's text).
MasterResult AssignModel(db::Connection& c, const QString& kCode, const QString& mCode,
                         const QString& formName);
// The colour rows the goods item has for the model (the question before a removal).
int ModelColourRows(db::Connection& c, const QString& kCode, const QString& mCode);
MasterResult RemoveModel(db::Connection& c, const QString& kCode, const QString& mCode,
                         const QString& formName);
MasterResult AssignColour(db::Connection& c, const QString& mCode, const QString& cCode,
                          const QString& formName);
MasterResult RemoveColour(db::Connection& c, const QString& mCode, const QString& cCode,
                          const QString& formName);

// New_Model with the trimmed name and description (NULL when blank).
MasterResult CreateModel(db::Connection& c, const app::TAccess& access, const QString& makerCode,
                         const QString& name, const QString& desc, bool hasColour,
                         const QString& formName);
// New_Color; newCode is the new colour's code.
MasterResult CreateColour(db::Connection& c, const app::TAccess& access, const QString& name,
                          const QString& desc, const QString& formName);

// The code of the model of that name under that maker, and of the colour of that name (names
// are compared trimmed, as they are stored); nullopt when there is none.
std::optional<QString> FindModelCodeByName(db::Connection& c, const QString& name,
                                           const QString& makerCode);
std::optional<QString> FindColorCodeByName(db::Connection& c, const QString& name);

struct MakerRow
{
    QString code;
    QString name;
};
QList<MakerRow> ReadMakers(db::Connection& c);
// The goods item's name and maker code; nullopt when it does not exist.
struct GoodsHeader
{
    QString name;
    QString maker;
};
std::optional<GoodsHeader> ReadGoodsHeader(db::Connection& c, const QString& kCode);

} // namespace tavrik::goods::master
