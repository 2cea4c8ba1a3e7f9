#pragma once

// The value lists of the five goods properties (Kala_Prop1..5, key KPrN_ID, name KPr_Name)
// and which properties the goods window shows by business kind.
//
// A new value is stored as it was typed, blanks included; a changed one trimmed. A value that
// a goods item uses (KalaId.K_PropIDn) is not deleted.

#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlFragment.h"

#include <QList>
#include <QString>
#include <array>

namespace tavrik::goods::master {

namespace PropertyTexts {
inline const QString SearchLabel = QStringLiteral("جستجوي نام :");
inline const QString NothingPicked = QStringLiteral("هيچ داده اي انتخاب نشده است");
inline const QString NoName = QStringLiteral("نام را وارد نماييد");
inline const QString DeleteSure = QStringLiteral("آيا مطمئن هستيد؟");
inline const QString InUse =
    QStringLiteral("مشخصه مورد نظر در تعريف کالا بکار رفته است و نمي توان آن را حذف نمود");
} // namespace PropertyTexts

// KPT1..KPT5: property n is KPT<n>.
enum class KalaPropertyType
{
    KPT1 = 1,
    KPT2,
    KPT3,
    KPT4,
    KPT5
};

// Program text for the property's table, key column and goods column.
struct PropertyTable
{
    db::SqlFragment table; // Kala_PropN
    db::SqlFragment key;   // KPrN_ID
    db::SqlFragment goods; // K_PropIDN
};
PropertyTable PropertyTableOf(KalaPropertyType t);

struct PropertyValue
{
    qint64 id = 0;
    QString name;
};
// The values of one property by name (the goods window's box), at most `limit`.
QList<PropertyValue> ReadPropertyValues(db::Connection& c, KalaPropertyType t, int limit = 5000);

// A new value: the name as typed, the next id. Invalid for a blank name.
MasterResult AddPropertyValue(db::Connection& c, KalaPropertyType t, const QString& typed);
// NotFound when the value is gone.
MasterResult ChangePropertyValue(db::Connection& c, KalaPropertyType t, qint64 id,
                                 const QString& typed);
// Refused with PropertyTexts::InUse while a goods item uses the value.
MasterResult DeletePropertyValue(db::Connection& c, KalaPropertyType t, qint64 id,
                                 const QString& formName);

// The property panel of the goods window by business kind.
struct PropertyPanel
{
    bool visible = false;        // hidden below 2 and from 8 to 11
    std::array<bool, 5> shown{}; // which of the five boxes show
    bool thickness = false;      // the thickness panel (kinds 4 and 5)
    bool isbn = false;           // the barcode button offers an ISBN (kind 6)
};
PropertyPanel PropertyPanelFor(int businessKind);
inline const QString IsbnButton = QStringLiteral("توليد شابک F2 ");
inline const QString IsbnCaption = QStringLiteral("شابک :");

// Where Enter (or a closed box with a value) goes from property box `from` (0..4): the index of
// the next shown box that is still empty, 5 for the thickness, 6 for the name. The fourth box
// goes to the name; the fifth moves on like the third.
int NextPropertyStop(const PropertyPanel& panel, int from, const std::array<bool, 5>& filled);

} // namespace tavrik::goods::master
