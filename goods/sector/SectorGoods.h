#pragma once

// Sector goods: the finer goods of a master goods (a box sold as pieces), linked to it with a
// rate (sector units per master unit). The rules of the sector goods window: a new sector
// goods with the next code of the master's section, the link of an existing goods, the rate of
// the current master's link, the removal of a link. Each write is one transaction; a refusal or
// a database error leaves nothing of it.

#include "common/Money.h"
#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::goods::sector {

using master::MasterResult;

namespace SectorText {
inline const QString CodeRangeFull =
    QStringLiteral("کد کالاي مورد نظر از حد مجاز بيشتر شده است. ديگر نميتوانيد در اين بخش کالايي "
                   "ايجاد کنيد");
inline const QString SameUnit =
    QStringLiteral("واحد کالاي انتخابي با واحد کالاي اصلي برابر است . امکان انتساب وجود ندارد.");
inline const QString Linked = QStringLiteral("کالاي جزء مورد نظر بدرستي تخصيص داده شد");
inline const QString RateChanged = QStringLiteral("اصلاح با موفقت انجام شد");
inline const QString Unlinked = QStringLiteral("عمل حذف با موفقيت انجام شد");
inline const QString UnlinkQuestion =
    QStringLiteral("آيا مطمئن به حذف ارتباط اين کالا با کالاي اصلي هستيد؟");
inline const QString NoUnit = QStringLiteral("واحد کالا را مشخص کنيد");
inline const QString NoRate = QStringLiteral("نرخ تيديل را وارد نمائيد");
inline const QString NoName = QStringLiteral("نام کالا را وار نمائيد");
} // namespace SectorText

// The master goods as the window shows it.
struct MasterGoods
{
    QString K_Code, K_Name1, UnitName;
    int U_Code1 = 0;
    bool found = false;
};
MasterGoods ReadMasterGoods(db::Connection& c, const QString& K_Code);

// One link of the list.
struct SectorLink
{
    QString SectorCode, SectorName;
    Quantity SectorRate;
    int U_Code1 = 0;
};
// The sector goods of the master (links of kind "SE"), by rate then code.
QList<SectorLink> SectorLinksOf(db::Connection& c, const QString& masterCode);

// The section of a goods code: its first six characters without the third ("01-001-..." gives
// "01001"); empty for a code too short to hold one.
QString SectionOfCode(const QString& K_Code);

// The next code of the master's section: the master's first six characters, "-" and the
// serial of Last_Kala_Code; empty when the section has no serial left.
QString NextSectorCode(db::Connection& c, const QString& masterCode);

// The dialog's entry of a sector goods.
struct SectorEntry
{
    int U_Code1 = 0;  // 0: none chosen
    QString rateText; // as typed, any digits
    QString name;
    Currency purchase, sale;
    QString codeUser, codeFani;
};
// The dialog's checks in their order; an empty text when the entry passes. A rate passes when
// it is a number of 0 or more (only an empty box is refused by its own text).
QString CheckSectorEntry(const SectorEntry& e, Quantity* rate = nullptr);

// A new sector goods: the next code of the master's section, created (New_Kala) in the
// master's warehouses with its settings, then linked at the rate. `newCode` of the answer is the
// code made.
MasterResult CreateSectorGoods(db::Connection& c, const QString& masterCode, const SectorEntry& e,
                               const QString& formName);

// Whether `sectorCode` may be linked to the master: its main unit must differ from the
// master's. Answers the refusal's text, empty when it may.
QString CheckLinkUnit(db::Connection& c, int masterUnit, const QString& sectorCode);

// AssignKalaSector for an existing goods at `rate` (kind "SE", master rate 1).
MasterResult LinkSectorGoods(db::Connection& c, const QString& masterCode,
                             const QString& sectorCode, Quantity rate, const QString& formName);

// The rate of the master's link to the sector goods; the links of the same goods to other
// masters keep theirs.
MasterResult ChangeSectorRate(db::Connection& c, const QString& masterCode,
                              const QString& sectorCode, Quantity rate, const QString& formName);

// RemoveAssignSector; the goods stays.
MasterResult UnlinkSectorGoods(db::Connection& c, const QString& masterCode,
                               const QString& sectorCode, const QString& formName);

// The message of an AssignKalaSector refusal; empty for those shown without text.
QString AssignSectorAnswerText(int rv);

} // namespace tavrik::goods::sector
