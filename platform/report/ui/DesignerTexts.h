#pragma once

// The designer's Persian words for object kinds, band types and property names. A label shows
// the Persian word with the template's own name beside it ("عرض (width)"), so that a shop
// owner reads the one and a template file's reader finds the other.

#include "platform/report/ReportModel.h"

#include <QString>

namespace tavrik::report {

// The Persian word; empty when there is none.
QString persianObjectKindName(ObjectKind k);
QString persianBandTypeName(BandType t);
QString persianPropertyName(const QString& property);

// "واژه (Name)", or the name alone when there is no Persian word.
QString designerLabel(const QString& persian, const QString& own);
inline QString objectKindLabel(ObjectKind k)
{
    return designerLabel(persianObjectKindName(k), objectKindName(k));
}
inline QString bandTypeLabel(BandType t)
{
    return designerLabel(persianBandTypeName(t), bandTypeName(t));
}
inline QString propertyLabel(const QString& property)
{
    return designerLabel(persianPropertyName(property), property);
}

} // namespace tavrik::report
