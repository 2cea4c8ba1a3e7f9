#pragma once

// The side services of a person's save: the phone-book entry from the list's row or from the
// editor after a creation, the entry kept up to date after a change, and a new supplier
// registered as a goods maker whose eight-digit code prefixes generated barcodes.

#include "persons/GuyRecord.h"
#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::persons {

// The list row's person into the phone book (the grid's popup item); every outcome shown.
void SendRowToPhoneBook(db::Connection& c, const QString& guyCode);

// True when the editor's home phone, fax or mobile is not empty.
bool HasPhoneData(const GuyFields& f);
// After a single creation: asks, then the editor's fields into the phone book.
void AddGuyToPhoneBook(db::Connection& c, const GuyFields& f, const QString& code);
// After a change: the person's one phone-book row rewritten from the editor; with no row or
// several, nothing. A database error is logged. Answers whether a row was written.
bool UpdateGuyPhoneBookEntry(db::Connection& c, const GuyFields& f);

// The maker code proposed for a person: "626" and the code padded with zeros to five, cut to 8.
QString ProposedMakerCode(const QString& guyCode);
// A maker code is eight digits.
bool IsMakerCode(const QString& code);
// After a single creation of a seller or colleague in business kind 8: asks, takes the code in
// an input box (refusing one that is not eight digits, asked again) and runs New_Sazandeh.
// Answers whether a maker was made.
bool NewMakerFromGuy(db::Connection& c, const GuyFields& f, const QString& code, int businessKind);

namespace PhoneTexts {
inline const QString InsertFailed = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString RowRefused = QStringLiteral("خطا در ثبت اطلاعات در دفترچه تلفن");
inline const QString CreateRefused = QStringLiteral("خزا در ثبت اطلاعات در دفترچه تلفن");
inline const QString RowAdded = QStringLiteral("اطلاعات مورد نظر به درستي در دفترچه تلفن ثبت شد");
inline const QString Ask = QStringLiteral("آيا مي خواهيد اطلاعات شخص فوق به دفتر تلفن اضافه شود");
inline const QString AskMaker =
    QStringLiteral("آيا مي خواهيد شخص مورد نظر به عنوان توليد کننده نيز به سيستم معرفي شود");
inline const QString MakerCaption = QStringLiteral("ورود کد سازنده کالا");
inline const QString MakerPrompt = QStringLiteral(
    "لطفاً کد سازنده کالا را وارد نماييد. اين کد جهت توليد بارکد کالا به کار مي رود و بايد از 8 "
    "کاراکتر تشکيل شود");
inline const QString BadMakerCode = QStringLiteral("کد سازنده کالا بايد از 8 رقم تشکيل شود");
} // namespace PhoneTexts

} // namespace tavrik::persons
