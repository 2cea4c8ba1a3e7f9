#pragma once

// The sections and shelves of a warehouse: a two-level tree (sections, and the shelves under
// each), its rename, and the reading of the procedures' answers that create and delete nodes.

#include "platform/db/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tavrik::goods {

struct PartNode
{
    qint64 AP_ID = 0;
    QString AP_Name;
    std::optional<qint64> AP_Under; // the section of a shelf; none for a section
    bool AP_HasChild = false;
};

// The warehouse's sections, each followed by its shelves, in the order they were made. A
// warehouse holds tens of them, never a long list.
std::vector<PartNode> ReadWarehouseParts(db::Connection& c, const QString& warehouse);

// The node's new name in one transaction (as typed); throws DbError, a duplicate one naming
// IX_AnbarPart. False when the node is gone.
bool RenameWarehousePart(db::Connection& c, qint64 id, const QString& name);

// Whether the node may be chosen for a goods item: a shelf, or a section without shelves.
inline bool AssignablePart(const PartNode& n)
{
    return n.AP_Under.has_value() || !n.AP_HasChild;
}

namespace PartTexts {
inline const QString Caption = QStringLiteral("ايجاد و اصلاح");
inline const QString SectionDuplicate = QStringLiteral("در يك انبار نام بخش نمي تواند تكراري باشد");
inline const QString SectionFailed = QStringLiteral("ايجاد بخش با اشكال مواجه شد");
inline const QString SectionCreated = QStringLiteral("ايجاد بخش با موفقيت انجام شد");
inline const QString ShelfDuplicate = QStringLiteral("در يك انبار نام قفسه نمي تواند تكراري باشد");
inline const QString ShelfFailed = QStringLiteral("ايجاد قفسه با اشكال مواجه شد");
inline const QString ShelfCreated = QStringLiteral("ايجاد قفسه با موفقيت انجام شد");
inline const QString NothingToRename = QStringLiteral("هيچ داده اي براي اصلاح وجود ندارد");
inline const QString Renamed = QStringLiteral("اصلاح با موفقيت انجام شد");
inline const QString RenameDuplicate = QStringLiteral("نام بخش يا قفسه نمي تواند تكراري باشد\n");
inline const QString NothingToDelete = QStringLiteral("هيچ داده اي براي حذف وجود ندارد");
inline const QString AskDelete = QStringLiteral("آيا مطمئن به حذف  هستيد ?");
inline const QString HasShelves =
    QStringLiteral("براي حذف اين غرفه ابتدا بايد قفسه هاي تعديف شده براي آن را حذف كنيد");
inline const QString ShelfUsed =
    QStringLiteral("از اين قفسه در انبار استفاده شده است و شما قادر به حذف نمي باشيد ");
inline const QString DeleteFailed = QStringLiteral("عمل حذف با مشكل مواجه شد");
inline const QString Deleted = QStringLiteral("عمل حذف با موفقيت انجام شد");
inline const QString NothingToSelect = QStringLiteral("داده اي براي انتخاب وجود ندارد");
inline const QString PickAShelf =
    QStringLiteral("بخش انتخابي شما داراي قفسه است . بايد يكي از قفسه ها را انتخاب كنيد");
inline const QString EnterSection = QStringLiteral("نام بخش انبار را وارد كنيد.");
inline const QString ChooseSection = QStringLiteral("بخش مورد نظر را انتخاب كنيد");
inline const QString EnterShelf = QStringLiteral("نام قفسه را وارد كنيد");
inline const QString Unsaved =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
// Del_AnbarPart's answers; empty for none.
QString DeleteAnswer(int returnValue);
} // namespace PartTexts

} // namespace tavrik::goods
