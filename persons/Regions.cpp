/*
 * Reads the regions into a flat list ordered as a tree and searches such a list by row index.
 * ReadRegions links the rows through their parent ids and walks them depth first. RegionSearch
 * keeps just a pointer, so the list must outlive it, and a returned index holds only while the
 * list's order stands.
 */
#include "persons/Regions.h"

#include "platform/db/Query.h"

#include <QHash>
#include <functional>

namespace tavrik::persons {

QList<Region> ReadRegions(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT GR_Id, GR_Name, PGR_Id, RegionFullName(GR_Id) FROM "
                                  "Guy_Region ORDER BY GR_Id"));
    q.exec();
    QList<Region> all;
    // Filled completely before parents are looked up, so a child whose id is lower than its
    // parent's still finds it.
    QHash<int, int> index;
    while (q.next()) {
        index.insert(q.at(0).toInt(), int(all.size()));
        all.append({q.at(0).toInt(), q.at(1).toString(), q.at(2).isNull() ? 0 : q.at(2).toInt(),
                    q.at(3).toString()});
    }
    // Tree order: each root followed by its subtree; a region whose parent is missing, or that
    // sits in a loop of parents, is shown as a root.
    QHash<int, QList<int>> children;
    QList<int> roots;
    for (int i = 0; i < all.size(); ++i) {
        const int p = all[i].parent;
        if (p && p != all[i].id && index.contains(p))
            children[p].append(i);
        else
            roots.append(i);
    }
    QList<Region> ordered;
    QList<bool> placed(all.size(), false);
    const std::function<void(int, int)> place = [&](int i, int depth) {
        if (placed[i] || depth > 64)
            return;
        placed[i] = true;
        ordered.append(all[i]);
        for (int child : children.value(all[i].id))
            place(child, depth + 1);
    };
    for (int r : roots)
        place(r, 0);
    // Regions in a loop of parents hang under no root: with 4 under 5 and 5 under 4, this pass
    // starts at 4 and lists 5 after it. Rows cut off by the depth limit are picked up here too.
    for (int i = 0; i < all.size(); ++i)
        place(i, 0);
    return ordered;
}

int RegionSearch::locateCode(const QString& text) const
{
    // An empty text is a prefix of every code, so it answers the first row.
    const QString t = text.trimmed();
    for (int i = 0; i < m_regions->size(); ++i)
        if (QString::number(m_regions->at(i).id).startsWith(t))
            return i;
    return -1;
}

int RegionSearch::locateName(const QString& text) const
{
    const QString t = text.trimmed();
    for (int i = 0; i < m_regions->size(); ++i)
        if (m_regions->at(i).name.startsWith(t, Qt::CaseInsensitive))
            return i;
    return -1;
}

RegionSearch::Step RegionSearch::step(const QString& text, int& current)
{
    if (m_regions->isEmpty())
        return Step::NothingToSearch;
    const QString t = text.trimmed();
    // With matches at rows 2 and 5, successive steps give 2, 5, NoMore, then 2 again, because a
    // failed step sets m_newSearch and leaves current alone.
    const int from = m_newSearch ? 0 : current + 1;
    for (int i = from; i < m_regions->size(); ++i)
        if (m_regions->at(i).name.contains(t, Qt::CaseInsensitive)) {
            current = i;
            m_newSearch = false;
            return Step::Found;
        }
    const bool wasNew = m_newSearch;
    m_newSearch = true;
    return wasNew ? Step::NotFound : Step::NoMore;
}

QString RegionSearch::message(Step s)
{
    switch (s) {
    case Step::NothingToSearch:
        return QStringLiteral("هيچ موردي براي جستجو وجود ندارد");
    case Step::NotFound:
        return QStringLiteral("آيتم مورد نظر يافت نشد");
    case Step::NoMore:
        return QStringLiteral("آيتم مورد نظر ديگر يافت نشد");
    case Step::Found:
        break;
    }
    return {};
}

} // namespace tavrik::persons
