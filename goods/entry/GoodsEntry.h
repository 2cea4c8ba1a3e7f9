#pragma once

// One goods item as the goods window enters it: its checks in the order the window runs them,
// the save through New_Kala / Edit_Kala with the window's messages, the goods code proposal,
// the barcode, technical code and name suggestions, the owner test of a code, and the makers
// and units the window creates on the way.
//
// Duplicates are told by the server's refusals, and a key violation met anyway by the typed
// error's constraint name, which names the same index on both engines.

#include "app/Access.h"
#include "common/Money.h"
#include "goods/master/GoodsGroups.h"
#include "goods/master/GoodsPicture.h"
#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrik::db {
class DbError;
}

namespace tavrik::goods::entry {

namespace EntryTexts {
inline const QString Caption = QStringLiteral("ايجاد و اصلاح کالا");
inline const QString NoGroup = QStringLiteral("گروه کالا را انتخاب نماييد");
inline const QString NoSection = QStringLiteral("بخش کالا را انتخاب نماييد");
inline const QString CodeLength =
    QStringLiteral("براي صحت عملکرد برنامه بايد طول کد کالا 15 کاراکتر در نظر گرفته شود");
inline const QString NoCode = QStringLiteral("کد کالا را وارد نماييد");
inline const QString NoName = QStringLiteral("نام کالا را وارد نماييد");
inline const QString NameTooLong = QStringLiteral("طول نام کالا نمی تواند بیش از 100 کاراکتر باشد");
inline const QString NoUnit = QStringLiteral("واحد کالا را انتخاب نماييد");
inline const QString ModelsNeedMaker =
    QStringLiteral("در صورتي که براي کالا طرح هاي مختلف در نظر گرفته ايد  \rحتما بايد توليد "
                   "کننده کالا را مشخص نماييد");
inline const QString ModelsNeedStock =
    QStringLiteral("در صورتي که براي کالا طرح هاي مختلف در نظر گرفته ايد  \rحتما باید کنترل بر "
                   "موجودی کالا فعال باشد");
inline const QString NoWarehouses =
    QStringLiteral("هيچ انباري براي سيستم تعريف نشده است\rابتدا بايد انبار هاي مورد نياز را به "
                   "سيستم معرفي نماييد");
inline const QString NoWarehouseMarked =
    QStringLiteral("هيچ انباري براي ساخت کالا در آن انتخاب نشده است");
inline const QString PackNeedsCount = QStringLiteral(
    "در صورتي که براي کالاي خود واحد دوم تعريف نماييد حتما بايد ارتباط بين واحد اول و دوم مشخص "
    "باشد\rلطفا\" ارتباط بين واحد اول نسبت به واحد دوم را مشخص نماييد\rدر ضمن مقدار اين مقدار "
    "ارتباطي نيز نمي توان منفي باشد");
inline const QString CountNeedsPack = QStringLiteral(
    "در صورتي که براي کالاي خود مقدار در بسته بندي تعريف نماييد حتما بايد ارتباط بين واحد اول و "
    "دوم مشخص باشد\rلطفا\" نوع واحد دوم را مشخص نماييد");
inline const QString NegativeCount =
    QStringLiteral("مقدار واحد دوم كالا نمي توان كوچكتر از صفر باشد");
inline const QString NegPurchase = QStringLiteral("مبلغ خريد کالا نمي توان کوچکتر از صفر باشد");
inline const QString NegWholesale =
    QStringLiteral("مبلغ فروش عمده کالا نمي توان کوچکتر از صفر باشد");
inline const QString WholesaleBelow =
    QStringLiteral("مبلغ فروش عمده کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString NegRetail = QStringLiteral("مبلغ فروش تکي کالا نمي توان کوچکتر از صفر باشد");
inline const QString RetailBelow =
    QStringLiteral("مبلغ فروش تکي کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString NegConsumer =
    QStringLiteral("مبلغ فروش مصرف کننده کالا نمي توان کوچکتر از صفر باشد");
inline const QString ConsumerBelow =
    QStringLiteral("مبلغ فروش مصرف کننده کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString ConsumerBelowRetail =
    QStringLiteral("قيمت فروش  مصرف کننده کالا نمي توان از قیمت فروش کالا کمتر باشد");
inline const QString NegThird = QStringLiteral("مبلغ فروش سوم کالا نمي توان کوچکتر از صفر باشد");
inline const QString ThirdBelow =
    QStringLiteral("مبلغ فروش سوم کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString NegFourth = QStringLiteral("مبلغ فروش چهارم کالا نمي توان کوچکتر از صفر باشد");
inline const QString FourthBelow =
    QStringLiteral("مبلغ فروش چهارم کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString NegFifth = QStringLiteral("مبلغ فروش پنجم کالا نمي توان کوچکتر از صفر باشد");
inline const QString FifthBelow =
    QStringLiteral("مبلغ فروش پنجم کالا نمي تواند کوچکتر از مبلغ خريد کالا باشد.");
inline const QString SameUnits = QStringLiteral("واحد اول و دوم براي کالا نمي توان يکسان باشند!");
inline const QString BarcodeOwned = QStringLiteral("بارکد وارد شده برای کالایی با کد");
inline const QString UserCodeOwned = QStringLiteral("کد کاربر وارد شده برای کالایی با کد\r");
inline const QString FaniOwned = QStringLiteral("کد فنی وارد شده برای کالایی با کد");
inline const QString OwnedTail =
    QStringLiteral(" بعنوان بارکد یا کد فنی یا کد کاربر استفاده شده است.");
inline const QString TaxNoRates = QStringLiteral(
    "شما گزينه تعريف درصد عوارض و ماليات را انتخاب كرده ايد . لطفا درصد ماليات و يا عوارض بر روي "
    "كالا را وارد كنيد.");
inline const QString ScaleCodeLength = QStringLiteral(
    "تعداد کاراکتر های کد فنی این کالا با تنظیمات کالای وزنی یکسان نیست.آیا مایل به ادامه کار "
    "هستید؟");
inline const QString NextYearExists =
    QStringLiteral("سال مالي آتي ايجاد شده است\r\nجهت جلوگيري از بروز هرگونه ايراد در هنگام "
                   "انتقال اطلاعات به سال مالي آتي\r\nايجاد حساب در اين سال غير ممکن مي باشد");
inline const QString NoSupplier = QStringLiteral("تامین کننده کالا را مشخص نمایید ");
inline const QString NoShare =
    QStringLiteral("درصد و یا مبلغ سهم فروشگاه از فروش کالای تامین کننده را وارد نمایید");
inline const QString BadShare =
    QStringLiteral("درصد سهم فروشگاه از فروش کالای تامین کننده را به درستی وارد نمایید");
inline const QString NegWeight = QStringLiteral("وزن کالا نمي تواند کوچکتر از صفر باشد");
// The save.
inline const QString Created = QStringLiteral("کالاي جديد به درستي ايجاد شد.");
inline const QString CreateFailed = QStringLiteral("خطا در ساخت کالاي جديد");
inline const QString DupName =
    QStringLiteral("نام کالاي وارد شده تکراري است. نام کالا نمي توان تکراري باشد");
inline const QString DupCode =
    QStringLiteral("کد کالاي وارد شده تکراري است. کد کالا نمي توان تکراري باشد");
inline const QString DupBarcode =
    QStringLiteral("بارکد کالاي وارد شده تکراري است. بارکد کالا نمي توان تکراري باشد");
inline const QString DupUserCode =
    QStringLiteral("کد کاربر وارد شده تکراري است. کد کاربر براي کالا نمي توان تکراري باشد");
inline const QString DupFani =
    QStringLiteral("کد فني کالاي وارد شده تکراري است. کد فني کالا نمي توان تکراري باشد");
inline const QString DupSubCode = QStringLiteral(
    "در جدول کدهای فرعی ، کالایی با کد وارد شده وجود دارد. کد کالا نمی تواند تکراری باشد.");
inline const QString ParentUsed =
    QStringLiteral("با کد والدي که براي ايجاد کالا استفاده مي شود کارشده است");
inline const QString KeyCode = QStringLiteral("کد کالا نمي توان تکراري باشد");
inline const QString KeyName = QStringLiteral("نام کالا نمي توان تکراري باشد");
inline const QString KeyBarcode = QStringLiteral("کد و بارکد کالا نمي توان تکراري باشد");
inline const QString AskOthers = QStringLiteral(
    "آیا می خواهید به غیر از شما، دسترسی یه این کالا برای سایر کاربران نیز ایجاد شود؟");
inline const QString ActivityText = QStringLiteral("ایجاد کالا");
// Codes.
inline const QString SectionFull = QStringLiteral(
    "کد کالاي مورد نظر از حد مجاز بيشتر شده است. ديگر نميتوانيد در اين بخش کالايي ايجاد کنيد");
inline const QString PickMakerFirst = QStringLiteral("لطفا ابتدا سازنده کالا را انتخاب نماييد.");
inline const QString HasMovements =
    QStringLiteral("کالاي شما داراي کارکرد است ،\rپس از ثبت عمليات ورود و خروج کالا ديگر نمي "
                   "توان مشخصات آن را تغيير داد");
inline const QString MakerSerialsFull =
    QStringLiteral("سريال بارکد اين سازنده به 9999 رسيده است. بارکد ديگري براي آن ساخته نمي شود");
inline const QString DefaultMask = QStringLiteral("\\d\\d-\\d\\d\\d-\\d\\d\\d\\d\\d\\d\\d\\d");
inline const QString Unsaved =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
// Pictures.
inline const QString PictureSize = QStringLiteral(
    "سايز تصوير انتخابي با اندازه هاي تعيين شده در تنظيمات وب سايت فروشگاهي مطابقت ندارد");
// Makers.
inline const QString MakerCaption = QStringLiteral("ايجاد و اصلاح اسامي توليد کنندگان کالا");
inline const QString NoMakerName = QStringLiteral("نام توليد کننده کالا را وارد نماييد");
inline const QString NoMakerCode = QStringLiteral("کد توليد کننده کالا را وارد نماييد");
inline const QString MakerCodeLength = QStringLiteral("کد توليد کننده بايد 8 رقمي باشد");
inline const QString DupMakerName = QStringLiteral("نام سازنده نمي توان تکراري باشد");
inline const QString DupMakerCode = QStringLiteral("کد سازنده نمي توان تکراري باشد");
inline const QString MakerCreated = QStringLiteral("سازنده جديد به درستي ايجاد شد");
// Units.
inline const QString UnitCaption = QStringLiteral("ايجاد واحد");
inline const QString UnitCreated = QStringLiteral("واحد جديد با موفقيت ايجاد شد");
inline const QString DupUnitCode = QStringLiteral("کد واحد نمي توان تکراري باشد");
inline const QString DupUnitName = QStringLiteral("نام واحد نمي توان تکراري باشد");
// The tax identifier pick.
inline const QString TaxAssigned = QStringLiteral("انتساب شناسه کالا بدرستی انجام شد .");
// The web description.
inline const QString WebCaption = QStringLiteral("مشخصات کالا در وب سايت");
// The change of a goods item (Edit_Kala's own numbering and key names).
inline const QString EditNoGoods = QStringLiteral("کد کالای انتخاب شده، وجود ندارد");
inline const QString EditDupName = QStringLiteral("نام کالا نمی توان تکراری باشد.");
inline const QString EditDupBarcode = QStringLiteral("بارکد کالا نمی تواند تکراری باشد");
inline const QString EditDupUser = QStringLiteral("کد کاربر کالا نمی تواند تکراری باشد");
inline const QString EditDupFani = QStringLiteral("کد فنی کالا نمی تواند تکراری باشد");
inline const QString EditSubBarcode =
    QStringLiteral("بارکد وارد شده، به عنوان کد فرعی کالایی دیگر استفاده شده است");
inline const QString EditSubUser =
    QStringLiteral("کد کاربر وارد شده، به عنوان کد فرعی کالایی دیگر استفاده شده است");
inline const QString EditSubFani =
    QStringLiteral("کد فنی وارد شده، به عنوان کد فرعی کالایی دیگر استفاده شده است");
inline const QString EditFailed = QStringLiteral("در ثبت کالا خطایی رخ داده است");
inline const QString EditUnhandled =
    QStringLiteral("وقوع خطای مدیریت نشده در انجام عملیات Return_value : ");
inline const QString EditKeyName = QStringLiteral(
    "نام کالا نمي توان تکراري باشد.لطفا\" بار ديگر با نام جديد اعمال خود را تکرار کنيد");
inline const QString EditKeyBarcode = QStringLiteral("يک بارکد را نمي توان براي دو کالا بکار برد");
inline const QString EditKeyCode = QStringLiteral("کد کالا تکراري است");
inline const QString EditKeyFani = QStringLiteral("کد فني کالا تکراري است");
inline const QString EditKeyUser = QStringLiteral("کد کاربري کالا تکراري است");
inline const QString EditDbError = QStringLiteral("خطا در تغيير دادها در بانک اطلاعاتي");
inline const QString NoWebDesc = QStringLiteral("شرح کالا را وارد نمائيد.");
// Groups and sections from the window.
inline const QString PickGroupFirst = QStringLiteral("ابتدا گروه کالا را انتخاب کنيد");
// The supply source page.
inline const QString AgreementBox = QStringLiteral("تعیین قرارداد متناظر :");
inline const QString AgreementLabel = QStringLiteral("قرارداد:");
inline const QString ValueKindLabel = QStringLiteral("نوع :");
inline const QString ShareLabel = QStringLiteral("مقدار :");
inline const QString ValueKindShare = QStringLiteral("درصد از فروش");
inline const QString ValueKindFixed = QStringLiteral("مبلغ ثابت");
inline const QString KindFixed = QStringLiteral("مقدار ثابت");
inline const QString KindShare = QStringLiteral("درصد فروش");
inline const QString KindBoth = QStringLiteral("ثابت و درصد");
inline const QString PeriodMonthly = QStringLiteral("ماهیانه");
inline const QString PeriodDaily = QStringLiteral("روزانه");
inline const QString AgreementAdded =
    QStringLiteral("کالای مورد نظر به درستی به قرارداد تامین کننده اضافه شد");
inline const QString AgreementFailed = QStringLiteral("خطا در افزودن کالا به قرارداد تامین کننده");
} // namespace EntryTexts

// Where a refusal sends the user.
enum class EntryField
{
    None,
    Group,
    Section,
    Code,
    Maker,
    Name,
    Unit1,
    Unit2,
    PerPack,
    CtrMojodi,
    Warehouses,
    PriceKh,
    PriceFo,
    PriceRetail,
    PriceFo2,
    PriceFo3,
    PriceFo4,
    PriceFo5,
    Barcode,
    UserCode,
    TechCode,
    TaxRate,
    Supplier,
    Share,
    Weight,
    Note,
    PrintName,
    LatinName,
    DutyRate,
};

struct KalaEntry
{
    QString group;      // the group's code, empty when none chosen
    QString section;    // the section's code
    QString codeMasked; // the code box's text with its mask characters
    QString code;       // the code as typed, trimmed
    QString maker;      // M_Code, empty when none
    QString name;
    qint64 unit1 = 0; // 0: none
    qint64 unit2 = 0; // the pack unit, 0: none
    Quantity perPack;
    QString printName, latinName, barcode, userCode, techCode;
    Quantity weight;
    QString note;
    Currency commission;
    Currency priceKh, priceFo, priceRetail, priceFo2, priceFo3, priceFo4, priceFo5;
    bool hasTax = false;
    Currency taxRate, dutyRate;
    bool pointFlag = false, ctrMojodi = false, expFlag = false, modelFlag = false,
         serialFlag = false;
    bool active = true;
    bool external = false; // supply source external
    QString supplier;      // ExhCode when external
    int goodsType = 0;     // 0 goods, 1 product, 2 material
    qint64 prop[5] = {0, 0, 0, 0, 0};
    Quantity thickness;
    bool hasDimension = false;
    int salePeriod = 0;
    bool webView = false;
    bool serviceClass = false;
    QString taxCode, taxName;
    master::GoodsPicture picture;
    int warehouseCount = 0; // rows of the window's warehouse list
    QStringList warehouses; // the marked ones, in list order
    bool agreement = false; // the agreement box ticked
    QString agreementKind;  // BoAgKind of the chosen agreement, empty when none chosen
    QString valueKind = QStringLiteral("P"); // 'P' share of sales, 'F' fixed amount
    Currency share;
    qint64 agreementId = 0; // BoAg_Id of the chosen agreement, 0 when none
};

struct EntrySettings
{
    bool babActive = false;
    int babKCodeLen = 0;
    bool nextYearExists = false;
};

struct EntryCheck
{
    int check = 0; // 1..24; 0 when every check passed
    QString message;
    EntryField field = EntryField::None;
    int page = 0;               // the page of the field, 0 for the boxes above the pages
    bool setCtrMojodi = false;  // check 9 also sets stock control
    bool clearConsumer = false; // check 15's last also resets the consumer price
    bool ok() const { return check == 0; }
};

// The checks in their order; the first that fails answers. `askScaleCode` asks check 20's
// question and answers true for Yes. The code owner test reads through `c`.
EntryCheck CheckKalaEntry(db::Connection& c, const KalaEntry& e, const EntrySettings& s,
                          const std::function<bool(const QString&)>& askScaleCode);

// The values of the entry checked against the columns they are stored in (widths, ranges,
// characters no text holds), as New_Kala and Edit_Kala check them again; `check` is -1 for a
// refusal, with the field's message and where the focus goes.
EntryCheck CheckKalaFields(const KalaEntry& e);

// The goods item that holds the text as its barcode, technical code or user code (FnFindKala);
// empty when none does.
QString FindKalaOwner(db::Connection& c, const QString& text);

struct SaveAnswer
{
    bool done = false;
    int code = 0; // RETURN_VALUE, 0 after a database error
    QString message;
    EntryField focus = EntryField::None;
};

// The message of a key violation of the goods table; empty for any other error.
QString KalaKeyMessage(const db::DbError& e);
// The same for a change (Edit_Kala's texts).
QString EditKalaKeyMessage(const db::DbError& e);
// New_Kala from the entry; a database error is logged with `formName` and answered with its
// message, and nothing remains of the call.
SaveAnswer SaveNewKala(db::Connection& c, const KalaEntry& e, const QString& formName);
SaveAnswer SaveEditedKala(db::Connection& c, const KalaEntry& e, const QString& formName);

// Who gets a new goods item in the users' goods lists, by the first letter of VKalaDef ('A'
// every user, 'N' the current one, 'Q' the question); no current user grants nothing beyond
// 'A'.
enum class KalaGrant
{
    Nobody,
    CurrentUser,
    Everyone
};
KalaGrant GrantFor(const QString& vKalaDef, const QString& activeUser,
                   const std::function<bool()>& askOthers);
// Adds the code to Users.Vi_Kala of the user (or of every user for an empty user code) when the
// installation keeps goods lists; "ALL" stays.
void AddKalaToUserLists(db::Connection& c, const QString& kalaCode, const QString& userCode);

// The goods code of a section: the mask that leaves only the serial to change and the proposal.
struct CodeProposal
{
    bool exhausted = false; // the section has no free serial: SectionFull, the entry cleared
    QString mask;           // "GG-SSS-\d\d\d\d\d\d\d\d"
    QString code;
};
std::optional<CodeProposal> ProposeKalaCode(db::Connection& c, const QString& group,
                                            const QString& section);

// The EAN-13 check digit of the first 12 digits.
int CheckEan13Digit(const QString& first12);
// The next barcode of the maker: the greatest of its barcodes' serial plus one (0001 for the
// first), with the check digit, never one in use. Empty with `error` set when its serials are
// used up.
QString NextBarcode(db::Connection& c, const QString& makerCode, QString* error = nullptr);
// The greatest numeric technical code plus one ("10001" when there is none), never one in use.
QString NextTechnicalCode(db::Connection& c);
// The numeric test of technical codes: not empty, only digits, '-' and '.', one '.' at most.
bool IsNumericCode(const QString& s);

// The name suggestion: steps the state and answers the name and where the caret goes.
struct NameSuggestion
{
    QString name;
    int caret = 0;
};
NameSuggestion NextNameSuggestion(int& state, const QString& group, const QString& section);
// The print-name composition; answers the print name (unchanged when typed by hand and the
// state is still 0).
QString ComposePrintName(int& state, const QString& printName, const QString& name,
                         const QString& group, const QString& section);

// The web-store picture limit of one side: 320 when the stored value is 0 or less or above 320.
int WebPictureLimit(double stored);

// The maker dialog's confirm: the message and the box (0 name, 2 code) of the first refusal.
struct MakerCheck
{
    QString message;
    int box = -1;
};
MakerCheck CheckMakerDialog(const QString& name, const QString& code);
// New_Sazandeh with the user's right (TI_Create of F_Sazandeh).
master::MasterResult CreateMaker(db::Connection& c, const app::TAccess& access, const QString& name,
                                 const QString& brand, const QString& code,
                                 const master::GoodsPicture& picture, const QString& formName);
// A unit from the goods window: no right needed in this edition (TI_Create of F_Unit in the
// LUMARIS one, never in the SUNDAL one). Done with the new code as newCode.
enum class Edition
{
    Standard,
    Lumaris,
    Sundal
};
Edition CurrentEdition();
master::MasterResult CreateUnitFromGoods(db::Connection& c, const app::TAccess& access,
                                         Edition edition, const QString& name,
                                         const QString& formName, bool decimal = false,
                                         const QString& taxId = {});
// Groups and sections from the goods window: no right needed in this edition (TI_Create of
// F_GroupItem in the LUMARIS one, never in the SUNDAL one); the code is always the server's.
master::CreateRight GroupRightFromGoods(Edition edition);
master::MasterResult CreateGroupFromGoods(db::Connection& c, const app::TAccess& access,
                                          Edition edition, const QString& name,
                                          const master::GoodsPicture& picture,
                                          const QString& formName);
master::MasterResult CreateSectionFromGoods(db::Connection& c, const app::TAccess& access,
                                            Edition edition, const QString& groupCode,
                                            const QString& name,
                                            const master::GoodsPicture& picture,
                                            const QString& formName);

// The suppliers of the supply source page: those with at least one agreement, by name.
struct SupplierRow
{
    QString code;   // ExhCode
    qint64 rid = 0; // ExhRID
    QString name;
};
QList<SupplierRow> ReadAgreementSuppliers(db::Connection& c);
// The agreements of a supplier (its ExhRID) in force at `at` (from AgAzDate to AgTaDate), by
// number.
struct AgreementRow
{
    qint64 id = 0; // BoAg_Id
    qint64 number = 0;
    QString booth;
    QString kind;    // BoAgKind: 'F' fixed, 'P' share of sales, 'B' both
    QString period;  // 'M' monthly, 'D' daily
    QString account; // BoAg_AccDaramad
};
QList<AgreementRow> ReadAgreementsInForce(db::Connection& c, qint64 supplierRid,
                                          const QDateTime& at);
QString AgreementKindText(const QString& kind);
QString PayPeriodText(const QString& period);
// Whether an agreement of this kind takes a share (kinds 'P' and 'B', in either case).
bool AgreementTakesShare(const QString& kind);
// The agreement row of a new goods item supplied from outside with a supplier and an agreement
// chosen: a BoKala row with the share kind and value (kind 'F' and 0 when no kind is given).
// False when the entry asks for none; throws when the supplier is not known or the insert
// fails.
bool AddKalaToAgreement(db::Connection& c, const KalaEntry& e);

// The tax goods identifiers of the local file (TblExcelTax), filtered by every word of the text
// (split at blanks, '+' and '-') contained in Desc without regard to case, each word a bound
// value.
struct TaxGoodsRow
{
    QString id, desc;
    Currency tax;
    bool taxable = false;
};
QStringList TaxFilterWords(const QString& text);
QList<TaxGoodsRow> ReadTaxGoods(db::Connection& local, const QString& filter, int limit = 2000);
// After the pick: the rates as the window sets them (the tax rate becomes Tax and the duty 0
// when Tax differs from their sum).
void ApplyTaxPick(const TaxGoodsRow& row, KalaEntry& e);

} // namespace tavrik::goods::entry
