#pragma once

// The fields the saves of goods, persons and warehouse document lines store, one table per
// form: each field's column (the save procedure's parameter), its caption, its width or its
// range (platform/db/FieldCheck.h). The procedures check every value they store against these
// tables, the client code checks before it calls, and the windows' boxes take their widths
// from them.

#include "platform/db/FieldCheck.h"

#include <limits>

namespace tavrik::database {

inline constexpr long double MaxInt = std::numeric_limits<int>::max();

// New_Kala and Edit_Kala, by parameter name; the widths are KalaId's. The consumer and the
// further prices are stored as entered, a negative one too (the window refuses it).
inline constexpr db::FieldRule GoodsFields[] = {
    db::TextField("K_GI", "بخش کالا", 20),
    db::TextField("K_Code", "کد کالا", 15),
    db::TextField("M_Code", "سازنده", 8),
    db::TextField("K_Name1", "نام کالا", 250),
    db::NumberField("U_Code1", "واحد اصلي کالا", 0, MaxInt),
    db::NumberField("U_Code2", "نوع بسته بندي", 0, MaxInt),
    db::NumberField("K_NuInBox", "تعداد كالاي موجود در هر بسته بندي", 0, db::MaxLineQuantity),
    db::NumberField("R_Unit1_2", "نسبت واحد اول به دوم", 0, db::MaxLineQuantity),
    db::TextField("K_Desc", "نام چاپي", 1000),
    db::TextField("K_Name2", "نام لاتين", 250),
    db::TextField("Barcode", "بارکد کالا", 30),
    db::TextField("K_CodeUser", "کد کاربر", 30),
    db::TextField("K_CodeFani", "کد فني", 30),
    db::NumberField("K_Weight", "وزن کالا", 0, db::MaxLineQuantity),
    db::MemoField("K_Note", "توضیحات", 500),
    db::NumberField("Karmozd_Per", "درصد پورسانت پرسنل", 0, 100),
    db::NumberField("K_PriceKh", "قيمت خريد کالا", 0, db::MaxMoney),
    db::NumberField("K_PriceFo", "قيمت فروش عمده", 0, db::MaxMoney),
    db::NumberField("K_PriceOmdeh", "قيمت فروش تكي", 0, db::MaxMoney),
    db::NumberField("P_Fo2", "قيمت مصرف کننده", -db::MaxMoney, db::MaxMoney),
    db::NumberField("P_Fo3", "قيمت فروش سوم", -db::MaxMoney, db::MaxMoney),
    db::NumberField("P_Fo4", "قيمت فروش چهارم", -db::MaxMoney, db::MaxMoney),
    db::NumberField("P_Fo5", "قيمت فروش پنجم", -db::MaxMoney, db::MaxMoney),
    db::NumberField("TaxRate", "درصد ماليات", 0, 100),
    db::NumberField("DutyRate", "درصد عوارض", 0, 100),
    db::TextField("K_ProviderKind", "منبع تامین کالا", 1),
    db::NumberField("K_ProviderCode", "تامین کننده", 0, MaxInt),
    db::TextField("K_Type", "نوع کالا", 2),
    db::NumberField("K_PropID1", "ویژگی اول", 0, MaxInt),
    db::NumberField("K_PropID2", "ویژگی دوم", 0, MaxInt),
    db::NumberField("K_PropID3", "ویژگی سوم", 0, MaxInt),
    db::NumberField("K_PropID4", "ویژگی چهارم", 0, MaxInt),
    db::NumberField("K_PropID5", "ویژگی پنجم", 0, MaxInt),
    db::NumberField("K_Thickness", "ضخامت", -db::MaxLineQuantity, db::MaxLineQuantity),
    db::NumberField("K_SalePeriod", "مدت فروش به همکار", 0, MaxInt),
    db::TextField("K_Class", "نوع کالا یا خدمات", 1),
    db::TextField("K_TaxCode", "شناسه مالیاتی کالا", 30),
    db::TextField("K_TaxName", "نام مالیاتی کالا", 250),
    db::TextField("K_PicType", "نوع تصوير", 4),
    db::NumberField("Price2Percent", "درصد قیمت", -db::MaxMoney, db::MaxMoney),
    db::TextField("A_Code", "انبار", 5),
};

// New_Guy and Edit_Guys, by the column of Guys each parameter fills.
inline constexpr db::FieldRule GuyFieldRules[] = {
    db::TextField("Guy_Code", "کد شخص", 5),
    db::TextField("G_Name", "نام شخص يا شرکت", 150),
    db::TextField("BuyerKind", "نوع خریدار", 1),
    db::NumberField("G_Credit", "سقف اعتبار", 0, db::MaxMoney),
    db::NumberField("BYPrice", "مانده اول دوره", 0, db::MaxMoney),
    db::TextField("Addr", "آدرس", 250),
    db::TextField("Tel", "تلفن", 30),
    db::TextField("Mobile", "موبایل", 20),
    db::TextField("Fax", "فاکس", 30),
    db::TextField("Postal_Code", "کد پستی", 20),
    db::TextField("National_Code", "کد ملی", 20),
    db::TextField("Tax_Code", "کد اقتصادی", 20),
    db::TextField("Office_Name", "نام محل کار", 150),
    db::TextField("Office_Adr", "آدرس محل کار", 250),
    db::TextField("Office_Tel1", "تلفن اول محل کار", 30),
    db::TextField("Office_Tel2", "تلفن دوم محل کار", 30),
    db::TextField("Mail", "پست الکترونیک", 100),
    db::TextField("Web", "وب سایت", 100),
    db::MemoField("Note", "توضیحات", 250),
    db::TextField("Print_Title", "عنوان چاپی", 150),
    db::TextField("PersonelCode", "کد پرسنلی", 20),
    db::TextField("GurantName", "نام ضامن", 50),
    db::TextField("GurantTel", "تلفن ضامن", 30),
    db::TextField("GurantMobile", "موبایل ضامن", 30),
    db::TextField("GurantAddr", "آدرس ضامن", 250),
    db::MemoField("GurantDesc", "توضیحات ضامن", 4000),
    db::TextField("G_RFIDCode", "کد عضویت باشگاه", 50),
    db::TextField("G_RFIDPass", "رمز کارت باشگاه", 50),
    db::TextField("LoyaltySitePass", "رمز سایت باشگاه", 50),
    db::TextField("G_SMSNumber", "شماره پیامک", 20),
    db::TextField("RecommenderID", "کد معرف", 20),
    db::TextField("Tax_PreTelCode", "پیش شماره تلفن", 10),
};

// A warehouse document line as the document editor adds it (TmpDFactor).
inline constexpr db::FieldRule SlipLineFields[] = {
    db::TextField("A_Code", "انبار", 5),
    db::TextField("K_Code", "کد کالا", 15),
    db::NumberField("K_Qty1", "مقدار", 0.001L, db::MaxLineQuantity),
    db::NumberField("K_Width", "طول", 0, db::MaxLineQuantity),
    db::NumberField("K_Height", "عرض", 0, db::MaxLineQuantity),
    db::NumberField("K_Num", "تعداد", 0, db::MaxLineQuantity),
};

} // namespace tavrik::database
