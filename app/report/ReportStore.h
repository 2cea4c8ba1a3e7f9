#pragma once

// Report templates as rows of RepItem in the master database: base reports and their
// variants, numbered after the base, and the refill of an empty report folder from them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

struct RepItemRow
{
    qint64 RepID = 0;
    QString RepFileName;
    QString RepUserName;
    QString RepUserDesc;
    QString BaseOnName;
    std::optional<qint64> BaseOnID;
    qint64 RepFileSize = 0;
};

// The RepID of a company's template by its name; none when it is not stored.
std::optional<qint64> FindRepId(db::Connection& master, int coId, const QString& repFileName);
// Variants of a base report (rows whose BaseOnId is the base's RepID).
QList<RepItemRow> VariantsOf(db::Connection& master, int coId, qint64 baseId);
// The base report and its variants, as the chooser lists them.
QList<RepItemRow> BaseAndVariants(db::Connection& master, int coId, qint64 baseId);
// How many stored templates name `baseName` as their base.
int VariantCount(db::Connection& master, int coId, const QString& baseName);
// The name of the next variant: the base followed by the count of its variants plus one, in
// four digits ("Factor_S0004" after three), skipping a name already stored or on disk (a gap
// left by a removed variant must not overwrite another). Empty beyond 9999.
QString NextVariantName(db::Connection& master, int coId, const QString& baseName,
                        const QString& reportFolder);

struct NewRepItem
{
    int coId = 0;
    int groupId = 0;
    QString fileName;
    QString userName;
    QString baseOnName; // empty for a base report
    std::optional<qint64> baseOnId;
    QByteArray data;
    QString userDesc;
};
qint64 InsertRepItem(db::Connection& master, const NewRepItem& item);
// Replaces the stored template of a company's group by name; false when there is no such row.
bool UpdateRepItemData(db::Connection& master, int coId, int groupId, const QString& repFileName,
                       const QByteArray& data);

// Writes every stored template of the company into the report folder when the folder exists
// and holds no entry at all; a folder with anything in it is left alone. Rows whose name is
// not a plain file name are skipped (and reported through `skipped`). Answers the number of
// files written, or -1 when the folder was left alone.
int RefillReportFolder(db::Connection& master, int coId, const QString& reportFolder,
                       const std::function<void(const QString& name)>& skipped = {});
// Whether a stored name can become a file of the report folder.
bool IsPlainTemplateName(const QString& name);

// The templates the program ships (built into it), by name without extension.
QStringList ShippedTemplateNames();
QByteArray ShippedTemplate(const QString& name);
// Stores each shipped template the company does not have yet (group `groupId`); answers how
// many were stored.
int StoreShippedTemplates(db::Connection& master, int coId, int groupId = 1);

} // namespace tavrik::app
