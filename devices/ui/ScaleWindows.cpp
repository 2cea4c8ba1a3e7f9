/*
 * Gives the scale windows their folders, the query behind the slot grid and one shared way to
 * write the PLU file. WritePluAndTell asks for the folders on each call, so a changed setting
 * takes effect at the next write, and it turns both answers and exceptions into a message and a
 * bool.
 */
#include "devices/ui/ScaleWindows.h"

#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QDir>

// Messages below warning level are off by default; the qCInfo lines show only when logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcScales, "tavrik.devices.scales", QtWarningMsg)

namespace tavrik::devices::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

PluFolders CurrentPluFolders()
{
    PluFolders f;
    f.tmpFolder =
        app::TmpFolder.isEmpty() ? QDir::temp().filePath(QStringLiteral("tavrik")) : app::TmpFolder;
    // Unreadable settings are logged and leave scaleFolder at its default; the temporary folder is
    // still returned.
    try {
        f.scaleFolder = app::RadinPluFolder(app::OpenSettingsFile());
    } catch (const std::exception& e) {
        app::LogFormError(QStringLiteral("FSCale"), e);
    }
    return f;
}

tavrik::ui::GridSource PluSlotSource(qint64 Scale_ID, const QString& priceColumn)
{
    tavrik::ui::GridSource s;
    // An item code is looked up as a barcode first and as K_CodeFani only when no barcode matches.
    // Each subquery takes the lowest K_Code, so goods sharing a barcode yield a single code. The
    // left join keeps slots whose code matches no goods, with empty name and price.
    s.from = db::SqlFragment(
        "Scale_PluList p LEFT JOIN KalaId k ON k.K_Code = COALESCE((SELECT b.K_Code FROM KalaId "
        "b WHERE b.Barcode = p.ItemCode ORDER BY b.K_Code LIMIT 1), (SELECT f.K_Code FROM "
        "KalaId f WHERE f.K_CodeFani = p.ItemCode ORDER BY f.K_Code LIMIT 1))");
    s.where = db::SqlFragment("p.Scale_ID = :S");
    s.params = {{QStringLiteral("S"), db::Value(Scale_ID)}};
    s.key = db::SqlFragment("p.Plu_Num");
    GridColumn plu = GridColumn::of("Plu_Num", QStringLiteral("حافظه"),
                                    db::SqlFragment("p.Plu_Num"), ColumnKind::Integer, true);
    plu.width = 60;
    GridColumn code = GridColumn::of("ItemCode", QStringLiteral("کد کالا"),
                                     db::SqlFragment("p.ItemCode"), ColumnKind::Text);
    code.width = 130;
    GridColumn name = GridColumn::of("K_Name1", QStringLiteral("نام کالا"),
                                     db::SqlFragment("k.K_Name1"), ColumnKind::Text);
    name.width = 260;
    // The column name arrives at run time, so it is built as an identifier and not as literal SQL
    // text; "K_PrRe" gives k.K_PrRe.
    GridColumn price = GridColumn::of(
        "KPrice", QStringLiteral("قيمت"),
        db::SqlFragment::identifier(QStringLiteral("k.") + priceColumn), ColumnKind::Money);
    price.width = 110;
    GridColumn tax = GridColumn::of("HasTax", QStringLiteral("ماليات پذير"),
                                    db::SqlFragment("k.HasTax"), ColumnKind::Boolean);
    tax.width = 80;
    s.columns = {plu, code, name, price, tax};
    return s;
}

// True comes back only for PluWrite::Written; each other answer is shown as its own text and gives
// false. A null scale is passed on to WritePluFile, whose answer supplies the message, and is
// logged as 0.
bool WritePluAndTell(const QString& windowName, const ScaleRecord* scale,
                     const QList<PluSlot>& pluSlots)
{
    try {
        const PluWrite r = WritePluFile(CurrentPluFolders(), scale, pluSlots);
        qCInfo(lcScales).noquote() << "plu file" << (scale ? scale->Scale_ID : 0) << "slots"
                                   << pluSlots.size() << "answer" << int(r);
        ShowInfoMessage(PluWriteText(r));
        return r == PluWrite::Written;
    } catch (const std::exception& e) {
        app::LogFormError(windowName, e);
        qCInfo(lcScales).noquote() << "plu file failed";
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tavrik::devices::ui
