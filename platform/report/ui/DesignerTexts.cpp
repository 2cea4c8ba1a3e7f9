/*
 * Turns the report model's own identifiers into Persian words for the designer's tree, menus and
 * property table. Two lookups are switches over enums and the third is a hash keyed by property
 * name. They share one convention: an empty string means that there is no word. designerLabel
 * relies on it, because an empty word makes it show the template's own name alone. The lookups
 * keep no state apart from the hash, which is filled on first use and then only read, so they can
 * be called in any order.
 */
#include "platform/report/ui/DesignerTexts.h"

#include <QHash>

namespace tavrik::report {

// The switch has no default branch, so a compiler that checks switches over enums can point here
// when a new ObjectKind has no word yet.
QString persianObjectKindName(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Memo:
        return QStringLiteral("متن");
    case ObjectKind::Picture:
        return QStringLiteral("تصوير");
    case ObjectKind::Line:
        return QStringLiteral("خط");
    case ObjectKind::Shape:
        return QStringLiteral("شکل");
    case ObjectKind::Barcode:
        return QStringLiteral("بارکد");
    case ObjectKind::Chart:
        return QStringLiteral("نمودار");
    }
    // Reached for a value that matches no case. The empty result makes objectKindLabel fall back
    // to the template name instead of showing empty brackets.
    return QString();
}

// Works like persianObjectKindName, with the same empty result for an unmatched value. The words
// also end up in tree labels, where bandTypeLabel puts the template name after them.
QString persianBandTypeName(BandType t)
{
    switch (t) {
    case BandType::ReportTitle:
        return QStringLiteral("عنوان گزارش");
    case BandType::PageHeader:
        return QStringLiteral("سر صفحه");
    case BandType::ColumnHeader:
        return QStringLiteral("سر ستون");
    case BandType::GroupHeader:
        return QStringLiteral("سر گروه");
    case BandType::MasterData:
        return QStringLiteral("داده اصلي");
    case BandType::DetailData:
        return QStringLiteral("داده جزء");
    case BandType::GroupFooter:
        return QStringLiteral("پايان گروه");
    case BandType::ColumnFooter:
        return QStringLiteral("پايان ستون");
    case BandType::PageFooter:
        return QStringLiteral("پاورقي");
    case BandType::ReportSummary:
        return QStringLiteral("خلاصه گزارش");
    case BandType::Child:
        return QStringLiteral("ادامه");
    }
    return QString();
}

// Keys are the exact property names from the PropertyDef lists, and the match is case-sensitive:
// "marginLeft" is found, "marginleft" is not. Different keys may share a word, as "type" and
// "shape" do not but "text" and the Memo object kind do, so the template name beside the word is
// what tells them apart.
QString persianPropertyName(const QString& property)
{
    // Built once, on the first call, and reused, since the property table asks for a word for each
    // row every time it is filled.
    static const QHash<QString, QString> words = {
        {QStringLiteral("name"), QStringLiteral("نام")},
        {QStringLiteral("left"), QStringLiteral("چپ")},
        {QStringLiteral("top"), QStringLiteral("بالا")},
        {QStringLiteral("width"), QStringLiteral("عرض")},
        {QStringLiteral("height"), QStringLiteral("ارتفاع")},
        {QStringLiteral("visible"), QStringLiteral("نمايش")},
        {QStringLiteral("restrictions"), QStringLiteral("محدوديت ها")},
        {QStringLiteral("marginLeft"), QStringLiteral("حاشيه چپ")},
        {QStringLiteral("marginTop"), QStringLiteral("حاشيه بالا")},
        {QStringLiteral("marginRight"), QStringLiteral("حاشيه راست")},
        {QStringLiteral("marginBottom"), QStringLiteral("حاشيه پايين")},
        {QStringLiteral("type"), QStringLiteral("نوع")},
        {QStringLiteral("stretch"), QStringLiteral("کشش")},
        {QStringLiteral("dataSet"), QStringLiteral("داده")},
        {QStringLiteral("dataBand"), QStringLiteral("باند داده")},
        {QStringLiteral("dataField"), QStringLiteral("فيلد داده")},
        {QStringLiteral("condition"), QStringLiteral("شرط")},
        {QStringLiteral("child"), QStringLiteral("باند ادامه")},
        {QStringLiteral("groupHeader"), QStringLiteral("سر گروه")},
        {QStringLiteral("rowCount"), QStringLiteral("تعداد سطر")},
        {QStringLiteral("text"), QStringLiteral("متن")},
        {QStringLiteral("allowExpressions"), QStringLiteral("محاسبه عبارت ها")},
        {QStringLiteral("displayFormat"), QStringLiteral("قالب نمايش")},
        {QStringLiteral("hAlign"), QStringLiteral("تراز افقي")},
        {QStringLiteral("vAlign"), QStringLiteral("تراز عمودي")},
        {QStringLiteral("wordWrap"), QStringLiteral("شکستن سطر")},
        {QStringLiteral("rightToLeft"), QStringLiteral("راست به چپ")},
        {QStringLiteral("rotation"), QStringLiteral("چرخش")},
        {QStringLiteral("frame"), QStringLiteral("کادر")},
        {QStringLiteral("frameWidth"), QStringLiteral("ضخامت کادر")},
        {QStringLiteral("frameColor"), QStringLiteral("رنگ کادر")},
        {QStringLiteral("fontFamily"), QStringLiteral("قلم")},
        {QStringLiteral("fontSize"), QStringLiteral("اندازه قلم")},
        {QStringLiteral("fontBold"), QStringLiteral("درشت")},
        {QStringLiteral("fontItalic"), QStringLiteral("کج")},
        {QStringLiteral("fontUnderline"), QStringLiteral("زيرخط")},
        {QStringLiteral("fontColor"), QStringLiteral("رنگ قلم")},
        {QStringLiteral("color"), QStringLiteral("رنگ")},
        {QStringLiteral("fill"), QStringLiteral("رنگ زمينه")},
        {QStringLiteral("imageData"), QStringLiteral("تصوير")},
        {QStringLiteral("keepAspect"), QStringLiteral("حفظ تناسب")},
        {QStringLiteral("center"), QStringLiteral("وسط")},
        {QStringLiteral("penWidth"), QStringLiteral("ضخامت خط")},
        {QStringLiteral("shape"), QStringLiteral("شکل")},
        {QStringLiteral("curve"), QStringLiteral("انحنا")},
        {QStringLiteral("showText"), QStringLiteral("نمايش متن")},
        {QStringLiteral("sql"), QStringLiteral("پرس و جو")},
        {QStringLiteral("params"), QStringLiteral("پارامترها")},
        {QStringLiteral("value"), QStringLiteral("مقدار")},
        {QStringLiteral("labelField"), QStringLiteral("فيلد عنوان")},
        {QStringLiteral("valueField"), QStringLiteral("فيلد مقدار")},
        {QStringLiteral("barHeight"), QStringLiteral("ارتفاع ستون")},
        {QStringLiteral("labelWidth"), QStringLiteral("عرض عنوان")},
        {QStringLiteral("valueWidth"), QStringLiteral("عرض مقدار")},
        {QStringLiteral("maxBars"), QStringLiteral("بيشترين تعداد ستون")},
        {QStringLiteral("barColor"), QStringLiteral("رنگ ستون")},
        {QStringLiteral("negativeColor"), QStringLiteral("رنگ ستون منفي")},
        {QStringLiteral("axisColor"), QStringLiteral("رنگ محور")},
    };
    // value() gives an empty string for a missing key and does not insert it, so an untranslated
    // property is still listed under its own name.
    return words.value(property);
}

// With "عرض" and "width" the result is "عرض (width)"; with an empty first argument and "width" it
// is just "width". The Persian part comes first, so callers that need the raw name must keep it
// separately, as the property table does.
QString designerLabel(const QString& persian, const QString& own)
{
    return persian.isEmpty() ? own : persian + QStringLiteral(" (") + own + u')';
}

} // namespace tavrik::report
