#pragma once

// The regions (sales routes) as the region finder shows them, with its searches: the first
// region whose code or name begins with the typed text, and the stepping search (F6) through
// the regions whose name contains it.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::persons {

struct Region
{
    int id = 0;
    QString name;
    int parent = 0; // 0 for none
    QString fullName;
};
// Every region in tree order (parents before their children, siblings by id), with its full
// name from RegionFullName.
QList<Region> ReadRegions(db::Connection& c);

class RegionSearch
{
public:
    explicit RegionSearch(const QList<Region>* regions) : m_regions(regions) {}

    // The first row whose code (as text) / name begins with the trimmed text; -1 for none.
    int locateCode(const QString& text) const;
    int locateName(const QString& text) const;

    enum class Step
    {
        Found,
        NothingToSearch, // "هيچ موردي براي جستجو وجود ندارد"
        NotFound,        // "آيتم مورد نظر يافت نشد"
        NoMore           // "آيتم مورد نظر ديگر يافت نشد"
    };
    // F6: from the top after a change of the text, else after `current`; sets `current`.
    Step step(const QString& text, int& current);
    // The name box changed: the next step starts from the top.
    void restart() { m_newSearch = true; }
    static QString message(Step s);

private:
    const QList<Region>* m_regions;
    bool m_newSearch = true;
};

} // namespace tavrik::persons
