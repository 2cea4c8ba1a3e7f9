/*
 * Keeps report templates in two places that share a name: the RepItem row holds the bytes, and the
 * report folder holds them as name plus ".fr3". Variants are tied to their base twice, by
 * BaseOnID, which the listings follow, and by BaseOnName, which the counting and numbering follow.
 * Names are stored without the suffix. The functions open no transaction of their own, so a caller
 * that needs several writes to stand together has to supply one.
 */
#include "app/report/ReportStore.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using tavrik::db::Query;
using tavrik::db::Value;

namespace tavrik::app {

namespace {

// Reads the query's current row, so a successful next() has to come first. A null BaseOnID leaves
// the optional empty, which keeps a row without a base apart from one based on an id.
RepItemRow rowOf(const Query& q)
{
    RepItemRow r;
    r.RepID = q[u"RepID"].toInt64();
    r.RepFileName = q[u"RepFileName"].toString();
    r.RepUserName = q[u"RepUserName"].toString();
    r.RepUserDesc = q[u"RepUserDesc"].toString();
    r.BaseOnName = q[u"BaseOnName"].toString();
    if (!q[u"BaseOnID"].isNull())
        r.BaseOnID = q[u"BaseOnID"].toInt64();
    r.RepFileSize = q[u"RepFileSize"].toInt64();
    return r;
}

// The caller binds the parameters first; the query is run here and read to its end. No match gives
// an empty list.
QList<RepItemRow> rows(Query& q)
{
    QList<RepItemRow> out;
    q.exec();
    while (q.next())
        out << rowOf(q);
    return out;
}

// rowOf reads these columns by name, so the list and rowOf have to change together.
const char* kColumns =
    "RepID, RepFileName, RepUserName, RepUserDesc, BaseOnName, BaseOnID, RepFileSize";

} // namespace

// When a company holds the same name twice, the order makes the lowest RepId the answer.
std::optional<qint64> FindRepId(db::Connection& master, int coId, const QString& name)
{
    // The name is bound: it comes from a window or a file name the user chose.
    Query q(master, QStringLiteral("SELECT RepId FROM RepItem WHERE (Co_Id = :CoID) AND "
                                   "(RepFileName = :Name) ORDER BY RepId"));
    q.bind(QStringLiteral("CoID"), coId).bind(QStringLiteral("Name"), name);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toInt64();
}

QList<RepItemRow> VariantsOf(db::Connection& master, int coId, qint64 baseId)
{
    Query q(
        master,
        QStringLiteral(
            "SELECT %1 FROM RepItem WHERE (Co_Id = :CoID) AND (BaseOnId = :BaseId) ORDER BY RepID")
            .arg(QLatin1String(kColumns)));
    q.bind(QStringLiteral("CoID"), coId)
        .bind(QStringLiteral("BaseId"), static_cast<long long>(baseId));
    return rows(q);
}

// The condition takes the base by its own RepID and the variants by BaseOnId; a base without
// variants gives a list of one.
QList<RepItemRow> BaseAndVariants(db::Connection& master, int coId, qint64 baseId)
{
    Query q(master, QStringLiteral("SELECT %1 FROM RepItem WHERE (Co_Id = :CoID) AND ((BaseOnId = "
                                   ":BaseId) OR (RepID = :BaseId)) "
                                   "ORDER BY RepID")
                        .arg(QLatin1String(kColumns)));
    q.bind(QStringLiteral("CoID"), coId)
        .bind(QStringLiteral("BaseId"), static_cast<long long>(baseId));
    return rows(q);
}

// Counts by the base's name, not its id, so a variant stored with a null BaseOnID is included as
// well.
int VariantCount(db::Connection& master, int coId, const QString& baseName)
{
    return Query::scalar(
               master,
               QStringLiteral("SELECT COUNT(*) AS _Count FROM RepItem WHERE Co_ID = :CoID AND "
                              "BaseOnName = :BaseRepName"),
               {{QStringLiteral("CoID"), coId}, {QStringLiteral("BaseRepName"), baseName}})
        .toInt();
}

// The count is only the starting point. With 0001 and 0003 left of three variants the count is 2,
// the search starts at 0003, finds it taken and answers 0004.
QString NextVariantName(db::Connection& master, int coId, const QString& baseName,
                        const QString& reportFolder)
{
    for (int n = VariantCount(master, coId, baseName) + 1; n <= 9999; ++n) {
        const QString name = baseName + QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
        // An empty folder name skips the disk check and leaves RepItem as the only test.
        const bool onDisk =
            !reportFolder.isEmpty() &&
            QFileInfo::exists(QDir(reportFolder).filePath(name + QStringLiteral(".fr3")));
        if (!onDisk && !FindRepId(master, coId, name))
            return name;
    }
    return QString();
}

// Answers the new RepID, or 0 when the statement gives back no row. RepFileSize is taken from the
// data, so size and bytes agree.
qint64 InsertRepItem(db::Connection& master, const NewRepItem& item)
{
    Query q(
        master,
        QStringLiteral(
            "INSERT INTO RepItem (Co_ID, GroupID, RepFileName, RepUserName, BaseOnName, BaseOnID, "
            "RepFileSize, RepFileData, IsReadOnly, RepUserDesc) VALUES (:CoID, :GroupID, "
            ":RepFileName, "
            ":RepUserName, :BaseOnName, :BaseOnID, :RepFileSize, :RepFileData, 0, :RepUserDesc) "
            "RETURNING RepID"));
    q.bind(QStringLiteral("CoID"), item.coId)
        .bind(QStringLiteral("GroupID"), item.groupId)
        .bind(QStringLiteral("RepFileName"), item.fileName)
        .bind(QStringLiteral("RepUserName"), item.userName)
        .bind(QStringLiteral("RepFileSize"), static_cast<long long>(item.data.size()))
        .bind(QStringLiteral("RepFileData"), item.data);
    // An empty base name is stored as null, not as an empty text; the base id and the description
    // are treated alike.
    if (item.baseOnName.isEmpty())
        q.bindNull(QStringLiteral("BaseOnName"), Value::Type::Text);
    else
        q.bind(QStringLiteral("BaseOnName"), item.baseOnName);
    if (item.baseOnId)
        q.bind(QStringLiteral("BaseOnID"), static_cast<long long>(*item.baseOnId));
    else
        q.bindNull(QStringLiteral("BaseOnID"), Value::Type::Integer);
    if (item.userDesc.isEmpty())
        q.bindNull(QStringLiteral("RepUserDesc"), Value::Type::Text);
    else
        q.bind(QStringLiteral("RepUserDesc"), item.userDesc);
    // RETURNING makes the insert deliver a row, so it is run with first() like a SELECT; the query
    // has to be marked as one that writes.
    q.setReadOnly(false);
    if (!q.first())
        return 0;
    return q.at(0).toInt64();
}

// The group is part of the match: a template of the same name in another group stays as it is and
// the answer is false.
bool UpdateRepItemData(db::Connection& master, int coId, int groupId, const QString& repFileName,
                       const QByteArray& data)
{
    Query q(master,
            QStringLiteral("UPDATE RepItem SET RepFileSize = :Size, RepFileData = :Data "
                           "WHERE Co_ID = :CoID AND GroupID = :GroupID AND RepFileName = :Name"));
    q.bind(QStringLiteral("Size"), static_cast<long long>(data.size()))
        .bind(QStringLiteral("Data"), data)
        .bind(QStringLiteral("CoID"), coId)
        .bind(QStringLiteral("GroupID"), groupId)
        .bind(QStringLiteral("Name"), repFileName);
    q.exec();
    return q.rowsAffected() > 0;
}

// Works on names with or without the suffix: "Factor_S0004.fr3" passes, while "a/b", "c:x" and a
// name of blanks do not.
bool IsPlainTemplateName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32)
            return false;
    // Two dots in a row are refused anywhere, so "a..b" fails too.
    return !name.contains(QStringLiteral(".."));
}

int RefillReportFolder(db::Connection& master, int coId, const QString& folder,
                       const std::function<void(const QString&)>& skipped)
{
    QDir dir(folder);
    // The empty name needs its own test, since QDir takes an empty path as the current directory,
    // which does exist.
    if (folder.isEmpty() || !dir.exists())
        return -1;
    // Any entry at all (a file, a folder, a hidden file) leaves the folder alone.
    if (!dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty())
        return -1;
    Query q(master,
            QStringLiteral(
                "SELECT RepFileName, RepFileData FROM RepItem WHERE Co_ID = :CoID ORDER BY RepID"));
    q.bind(QStringLiteral("CoID"), coId);
    q.exec();
    int written = 0;
    while (q.next()) {
        const QString name = q[u"RepFileName"].toString();
        if (!IsPlainTemplateName(name)) {
            if (skipped)
                skipped(name);
            continue;
        }
        // QSaveFile writes beside the target and puts the file in place only at commit, so a
        // failed write leaves no half template. That is also why the result of write is not
        // tested: commit fails after a write error. Of two rows with one name the later RepID
        // replaces the earlier file, and both are counted.
        QSaveFile f(dir.filePath(name + QStringLiteral(".fr3")));
        if (!f.open(QIODevice::WriteOnly)) {
            if (skipped)
                skipped(name);
            continue;
        }
        f.write(q[u"RepFileData"].toBytes());
        if (f.commit())
            ++written;
        else if (skipped)
            skipped(name);
    }
    return written;
}

// Only the last suffix is cut, so "a.b.fr3" gives "a.b". Sorting makes the order in which
// templates are stored, and so their RepIDs, repeatable.
QStringList ShippedTemplateNames()
{
    QStringList out;
    QDirIterator it(QStringLiteral(":/tavrik/reports"), {QStringLiteral("*.fr3")}, QDir::Files);
    while (it.hasNext())
        out << QFileInfo(it.next()).completeBaseName();
    out.sort();
    return out;
}

// An unknown name gives an empty array, the same answer as an empty template.
QByteArray ShippedTemplate(const QString& name)
{
    QFile f(QStringLiteral(":/tavrik/reports/") + name + QStringLiteral(".fr3"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A name the company already has is skipped whatever its content, so a changed template is not
// overwritten and a second run stores nothing new.
int StoreShippedTemplates(db::Connection& master, int coId, int groupId)
{
    int stored = 0;
    for (const QString& name : ShippedTemplateNames()) {
        if (FindRepId(master, coId, name))
            continue;
        NewRepItem item;
        item.coId = coId;
        item.groupId = groupId;
        item.fileName = name;
        item.userName = name;
        item.data = ShippedTemplate(name);
        InsertRepItem(master, item);
        ++stored;
    }
    return stored;
}

} // namespace tavrik::app
