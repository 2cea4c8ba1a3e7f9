/*
 * Turns a report definition and its data into laid-out pages. The structure is checked first; then
 * a Preparer compiles a page's bands into plans, loops over the rows of its data bands and places
 * the laid-out bands one below another, breaking pages as needed. Expressions read their values
 * back from the Preparer, so the row cursors, running sums, page number and line number must be up
 * to date whenever a band is laid out. Data sets are opened when first read and again whenever a
 * band loops over them. A report that prints its total page count is run twice, the second time
 * with the count of the first.
 */
#include "platform/report/ReportEngine.h"

#include "common/Clock.h"
#include "platform/report/ChartObject.h"
#include "platform/report/DataSource.h"
#include "platform/report/Expression.h"
#include "platform/report/Render.h"
#include "platform/report/ReportError.h"
#include "platform/report/RunControl.h"

#include <QHash>
#include <QSet>

namespace tavrik::report {

namespace {

// The three tests hold the report by reference, so a scope must not outlive it. With an empty
// default data set, as used for parameters, group conditions and barcodes, a field has no memo
// data set to fall back on.
CompileScope scopeFor(const Report& r, const QString& defaultDataSet)
{
    CompileScope s;
    s.dataSetExists = [&r](const QString& n) { return r.dataSet(n) || r.dataRows(n); };
    s.variableExists = [&r](const QString& n) { return r.hasVariable(n); };
    s.dataBandExists = [&r](const QString& n) {
        const Band* b = r.findBand(n);
        return b && isDataBand(b->type);
    };
    s.defaultDataSet = defaultDataSet;
    return s;
}

// Puts the place in front of the message, as in: object "Memo1": the data set "X" does not exist.
ReportError objectError(const QString& what, const QString& message)
{
    return ReportError(QStringLiteral("%1: %2").arg(what, message));
}

// ---- structure checks ---------------------------------------------------------------------

template <class Exists>
void checkChart(const ChartObject& c, const Band& b, const Exists& dsExists, const QString& what)
{
    // Only the presence of the field names can be checked here; whether the data set has these
    // columns shows when its rows are read in layoutChart.
    if (c.dataSet.trimmed().isEmpty())
        throw objectError(what, QStringLiteral("a chart needs a data set"));
    if (!dsExists(c.dataSet))
        throw objectError(what,
                          QStringLiteral("the data set \"%1\" does not exist").arg(c.dataSet));
    if (c.labelField.trimmed().isEmpty() || c.valueField.trimmed().isEmpty())
        throw objectError(what, QStringLiteral("a chart needs a label field and a value field"));
    // Bands at a fixed place of the page cannot grow; a chart grows with its rows.
    switch (b.type) {
    case BandType::PageHeader:
    case BandType::PageFooter:
    case BandType::ColumnHeader:
    case BandType::ColumnFooter:
        throw objectError(what, QStringLiteral("a chart cannot be put in a page or column "
                                               "header or footer"));
    default:
        break;
    }
}

// Throws at the first problem found. buildPlans follows the links between bands without testing
// them for null, so it relies on this check having passed.
void checkStructure(const Report& r)
{
    QSet<QString> names;
    auto claim = [&](const QString& n, const QString& what) {
        // Pages, bands and objects share one set of names across the whole report, compared in
        // lower case. Unnamed ones are let through, however many there are.
        if (n.isEmpty())
            return;
        if (names.contains(n.toLower()))
            throw ReportError(QStringLiteral("the name \"%1\" is used twice (%2)").arg(n, what));
        names.insert(n.toLower());
    };
    // Data sets have names of their own, apart from those of pages and bands: a band may be called
    // like a data set.
    QSet<QString> dsNames;
    for (const DataSetDef& d : r.dataSets) {
        if (d.name.isEmpty())
            throw ReportError(QStringLiteral("a data set has no name"));
        if (dsNames.contains(d.name.toLower()))
            throw ReportError(QStringLiteral("the data set \"%1\" is defined twice").arg(d.name));
        dsNames.insert(d.name.toLower());
        // A data set without SQL is accepted and later opens as an empty table, unless rows are
        // provided for it.
        if (!d.sql.trimmed().isEmpty()) {
            QStringList used;
            try {
                used = checkReadOnlySql(d.sql);
            } catch (const ReportError& e) {
                throw objectError(QStringLiteral("data set \"%1\"").arg(d.name), e.message());
            }
            // A parameter used in the SQL must be declared, in any case of letters. One that is
            // declared but not used raises no error.
            for (const QString& p : used) {
                bool declared = false;
                for (const DataSetParam& dp : d.params)
                    declared = declared || dp.name.compare(p, Qt::CaseInsensitive) == 0;
                if (!declared)
                    throw ReportError(
                        QStringLiteral("data set \"%1\": the parameter :%2 is not declared")
                            .arg(d.name, p));
            }
        }
        const CompileScope scope = scopeFor(r, QString());
        for (const DataSetParam& dp : d.params) {
            if (dp.name.isEmpty())
                throw ReportError(
                    QStringLiteral("data set \"%1\": a parameter has no name").arg(d.name));
            if (dp.expression.trimmed().isEmpty())
                continue;
            try {
                // The result is dropped; compiling now reports a bad expression before any query
                // runs.
                Expression::compile(dp.expression, scope);
            } catch (const ReportError& e) {
                throw objectError(
                    QStringLiteral("data set \"%1\", parameter %2").arg(d.name, dp.name),
                    e.message());
            }
        }
    }
    // Data sets whose parameters read fields of data sets that read them back.
    QHash<QString, QStringList> reads;
    for (const DataSetDef& d : r.dataSets) {
        const CompileScope scope = scopeFor(r, QString());
        for (const DataSetParam& dp : d.params)
            if (!dp.expression.trimmed().isEmpty()) {
                // The compiled expression must outlive the loop over its list.
                const Expression e = Expression::compile(dp.expression, scope);
                for (const QString& ds : e.dataSets())
                    reads[d.name.toLower()] << ds.toLower();
            }
    }
    // Walks from each data set along what its parameters read. If a reads b and b reads a, the
    // walk from a reaches b, then a again, and throws. The seen set ends walks that enter a loop
    // not containing the start; such a loop is reported when the walk starts from one of its
    // members.
    for (const DataSetDef& d : r.dataSets) {
        QStringList todo{d.name.toLower()};
        QSet<QString> seen;
        while (!todo.isEmpty()) {
            const QString cur = todo.takeLast();
            for (const QString& next : reads.value(cur)) {
                if (next == d.name.toLower())
                    throw ReportError(
                        QStringLiteral("data set \"%1\": its parameters read the data set "
                                       "itself (directly or through another data set)")
                            .arg(d.name));
                if (!seen.contains(next)) {
                    seen.insert(next);
                    todo << next;
                }
            }
        }
    }
    // Variables also have names of their own; an empty name is refused together with a repeated
    // one.
    QSet<QString> varNames;
    for (const Variable& v : r.variables) {
        if (v.name.isEmpty() || varNames.contains(v.name.toLower()))
            throw ReportError(
                QStringLiteral("the variable \"%1\" is empty or defined twice").arg(v.name));
        varNames.insert(v.name.toLower());
    }
    auto dsExists = [&r](const QString& n) { return r.dataSet(n) || r.dataRows(n); };
    for (const auto& page : r.pages) {
        claim(page->name, QStringLiteral("page"));
        for (const auto& b : page->bands) {
            claim(b->name, QStringLiteral("band"));
            const QString what = QStringLiteral("band \"%1\"").arg(b->name);
            if (isDataBand(b->type) && !b->dataSet.isEmpty() && !dsExists(b->dataSet))
                throw objectError(
                    what, QStringLiteral("the data set \"%1\" does not exist").arg(b->dataSet));
            if (b->type == BandType::DetailData && !b->dataBand.isEmpty()) {
                // Walk up the masters: each must be a data band of this page, without a loop.
                QSet<const Band*> seen{b.get()};
                const Band* cur = b.get();
                // The walk ends at a master band or at a detail band without a master. For a
                // detail of a detail of a master it takes two steps.
                while (cur->type == BandType::DetailData && !cur->dataBand.isEmpty()) {
                    const Band* m = page->band(cur->dataBand);
                    if (!m || !isDataBand(m->type))
                        throw objectError(
                            what,
                            QStringLiteral("the master band \"%1\" is not a data band of this page")
                                .arg(cur->dataBand));
                    if (seen.contains(m))
                        throw objectError(what, QStringLiteral("its master bands form a loop"));
                    seen.insert(m);
                    cur = m;
                }
            }
            if (b->type == BandType::GroupHeader) {
                const Band* d = page->band(b->dataBand);
                if (!d || !isDataBand(d->type))
                    throw objectError(
                        what, QStringLiteral("a group header needs the data band it groups"));
                // Only a blank condition is refused here; its syntax is tested when buildPlans
                // compiles it.
                if (b->condition.trimmed().isEmpty())
                    throw objectError(what, QStringLiteral("a group header needs a condition"));
            }
            if (b->type == BandType::GroupFooter) {
                const Band* h = page->band(b->groupHeader);
                if (!h || h->type != BandType::GroupHeader)
                    throw objectError(what,
                                      QStringLiteral("a group footer needs its group header"));
            }
            // Follows the whole chain of children, since printBand prints a child right after its
            // band and would not come back from a loop.
            if (!b->child.isEmpty()) {
                QSet<const Band*> seen{b.get()};
                const Band* cur = b.get();
                while (!cur->child.isEmpty()) {
                    const Band* c = page->band(cur->child);
                    if (!c || c->type != BandType::Child)
                        throw objectError(
                            what,
                            QStringLiteral("the child band \"%1\" is not a child band of this page")
                                .arg(cur->child));
                    if (seen.contains(c))
                        throw objectError(what, QStringLiteral("its child bands form a loop"));
                    seen.insert(c);
                    cur = c;
                }
            }
            for (const auto& o : b->objects) {
                claim(o->name, QStringLiteral("object"));
                const QString owhat = QStringLiteral("object \"%1\"").arg(o->name);
                if (auto* m = dynamic_cast<const MemoObject*>(o.get())) {
                    if (!m->dataSet.isEmpty() && !dsExists(m->dataSet))
                        throw objectError(
                            owhat,
                            QStringLiteral("the data set \"%1\" does not exist").arg(m->dataSet));
                }
                if (auto* p = dynamic_cast<const PictureObject*>(o.get())) {
                    // A picture bound to a field needs an existing data set. Without a field the
                    // data set is not looked at, because the embedded image is used.
                    if (!p->dataField.isEmpty() && (p->dataSet.isEmpty() || !dsExists(p->dataSet)))
                        throw objectError(
                            owhat,
                            QStringLiteral("the data set \"%1\" does not exist").arg(p->dataSet));
                }
                if (auto* c = dynamic_cast<const ChartObject*>(o.get()))
                    checkChart(*c, *b, dsExists, owhat);
            }
        }
    }
}

// ---- plans --------------------------------------------------------------------------------

struct ObjPlan
{
    // Points into the report, which must stay unchanged while the plans are in use.
    const ReportObject* obj = nullptr;
    TextTemplate text;
    // Made once for a memo and shared by the texts printed from it, row after row.
    std::shared_ptr<TextStyle> style;
    QImage embedded;
};

// What printing a band needs, worked out once, plus the state of its group while rows are read.
// The links are plain pointers to other plans; m_plans owns them.
struct BandPlan
{
    const Band* band = nullptr;
    std::vector<ObjPlan> objects;
    BandPlan* child = nullptr;
    std::vector<BandPlan*> groupHeaders; // of a data band, outermost first
    std::vector<BandPlan*> groupFooters; // parallel; null when a group has none
    // Detail bands to run after each row of this band, in the order of the page.
    std::vector<BandPlan*> details;
    Expression condition;
    // The condition's value, as displayed text, when the header was last printed; it means
    // something only while groupOpen is set.
    QString lastGroup;
    bool groupOpen = false;
    // Set for the page number and for the total alike. Such a band has to be laid out again when
    // it moves to a new page.
    bool usesPage = false;
    bool usesTotalPages = false;
    // Aggregates printed by this band's own texts, not those that sum over its rows. They are the
    // ones set back after a group footer or page footer has printed.
    std::vector<const AggregateRef*> ownAggregates;
};

// A band with its texts evaluated but not yet placed: positions count from the band's top left
// corner until place moves them onto the page.
struct LaidBand
{
    std::vector<PreparedItem> items;
    double height = 0;
    // Heights from the band's top where it may be cut across pages (between a chart's bars).
    std::vector<double> breaks;
};

// Running value of one aggregate. Count goes up with each row for both kinds; sum is used by SUM
// alone.
struct AggState
{
    Currency sum;
    std::int64_t count = 0;
};

// One run of a report, serving its own expressions as their context. The tables, cursors, sums and
// page number belong to the run and are not cleared for another, so a second pass takes a new
// object.
class Preparer : public EvalContext
{
public:
    Preparer(const Report& r, db::Connection* c, int totalPages, RunControl& rc)
        : m_report(r), m_conn(c), m_rc(rc), m_totalPages(totalPages)
    {
    }

    // Becomes true while plans are built, so it is complete only after run has gone through the
    // pages.
    bool usesTotalPages = false;

    PreparedReport run()
    {
        m_out.name = m_report.name;
        for (const auto& page : m_report.pages)
            runPage(*page);
        return std::move(m_out);
    }

    // Builds the plans of every page without running anything (validation).
    void compileAll()
    {
        for (const auto& page : m_report.pages)
            buildPlans(*page);
    }

    // ---- EvalContext
    QVariant field(const QString& ds, const QString& f) override
    {
        // Reads the row the cursor stands on. A data set that no band loops over is opened here
        // and stays on row 0, which gives its first record. Without rows the value is null, and an
        // unknown field is reported only when there is a row.
        const QString key = ds.toLower();
        DataTable* t = table(ds);
        const int row = m_cursor.value(key, 0);
        if (t->rows.empty() || row < 0 || row >= int(t->rows.size()))
            return QVariant();
        const int col = t->column(f);
        if (col < 0)
            throw ReportError(QStringLiteral("the data set \"%1\" has no field \"%2\"").arg(ds, f));
        return t->rows[size_t(row)].value(col);
    }

    QVariant variable(const QString& name) override { return m_report.variable(name); }

    QVariant aggregate(const AggregateRef& ref) override
    {
        // Gives the value reached so far: a footer printed after the rows shows their total, while
        // a header printed before them shows 0.
        const AggState s = m_agg.value(&ref);
        return numberValue(ref.kind == AggregateRef::Kind::Sum ? s.sum
                                                               : Currency::fromWhole(s.count));
    }

    QVariant system(SystemValue v) override
    {
        switch (v) {
        case SystemValue::Page:
            // Counts on through the report's pages and does not start again with the next one.
            return m_pageNo;
        case SystemValue::TotalPages:
            // Still 0 in the first pass, when the count is not known yet.
            return m_totalPages;
        case SystemValue::Line:
            // Row number, from 1, within the data band that is running; after a detail band it is
            // the master's number again.
            return m_line;
        case SystemValue::Date:
            return Clock::today();
        case SystemValue::Time:
            return Clock::now().time();
        }
        return QVariant();
    }

private:
    // ---- plans
    BandPlan* plan(const Band* b) { return m_planOf.value(b, nullptr); }

    // Works in two rounds because a band may link to one further down: first a plan for each band,
    // then the links between the plans.
    void buildPlans(const ReportPage& page)
    {
        for (const auto& b : page.bands) {
            auto bp = std::make_unique<BandPlan>();
            bp->band = b.get();
            m_planOf.insert(b.get(), bp.get());
            for (const auto& o : b->objects)
                bp->objects.push_back(buildObject(*o));
            for (const ObjPlan& op : bp->objects) {
                bp->usesPage = bp->usesPage || op.text.uses(SystemValue::Page) ||
                               op.text.uses(SystemValue::TotalPages);
                bp->usesTotalPages = bp->usesTotalPages || op.text.uses(SystemValue::TotalPages);
                // Aggregates are told apart by their address inside the compiled text, so the
                // plans must live as long as these maps. Two memos with the same SUM keep separate
                // running values.
                for (const AggregateRef* a : op.text.aggregates()) {
                    bp->ownAggregates.push_back(a);
                    m_aggByBand[a->band.toLower()].push_back(a);
                    m_agg.insert(a, AggState());
                }
            }
            usesTotalPages = usesTotalPages || bp->usesTotalPages;
            if (b->type == BandType::GroupHeader) {
                try {
                    bp->condition =
                        Expression::compile(b->condition, scopeFor(m_report, QString()));
                } catch (const ReportError& e) {
                    throw objectError(QStringLiteral("band \"%1\"").arg(b->name), e.message());
                }
            }
            // Only the owning pointer moves; the plan stays where it is, so the address stored in
            // m_planOf remains valid.
            m_plans.push_back(std::move(bp));
        }
        // Links: children, details, groups.
        for (const auto& b : page.bands) {
            BandPlan* bp = plan(b.get());
            if (!b->child.isEmpty())
                bp->child = plan(page.band(b->child));
            if (b->type == BandType::DetailData && !b->dataBand.isEmpty())
                plan(page.band(b->dataBand))->details.push_back(bp);
            if (b->type == BandType::GroupHeader) {
                // Headers are added in page order, which makes the first header of a data band its
                // outermost group. The footer list gets an entry for each header, null when there
                // is none, so that one index serves both lists.
                BandPlan* data = plan(page.band(b->dataBand));
                data->groupHeaders.push_back(bp);
                BandPlan* footer = nullptr;
                for (const auto& f : page.bands)
                    if (f->type == BandType::GroupFooter &&
                        f->groupHeader.compare(b->name, Qt::CaseInsensitive) == 0)
                        footer = plan(f.get());
                data->groupFooters.push_back(footer);
            }
        }
    }

    // Prepares what does not change from row to row. Lines, shapes and charts need nothing
    // compiled and keep only their pointer.
    ObjPlan buildObject(const ReportObject& o)
    {
        ObjPlan op;
        op.obj = &o;
        const QString what = QStringLiteral("object \"%1\"").arg(o.name);
        try {
            if (auto* m = dynamic_cast<const MemoObject*>(&o)) {
                op.text = TextTemplate::compile(m->text, m->allowExpressions,
                                                scopeFor(m_report, m->dataSet));
                auto s = std::make_shared<TextStyle>();
                s->font = m->font;
                s->hAlign = m->hAlign;
                s->vAlign = m->vAlign;
                s->wordWrap = m->wordWrap;
                s->rightToLeft = m->rightToLeft;
                s->rotation = m->rotation;
                s->frame = m->frame;
                s->fill = m->fill;
                op.style = s;
            } else if (auto* bc = dynamic_cast<const BarcodeObject*>(&o)) {
                op.text = TextTemplate::compile(bc->text, true, scopeFor(m_report, QString()));
            } else if (auto* p = dynamic_cast<const PictureObject*>(&o)) {
                // Decoded once here, so a broken embedded picture is found during validation and
                // not at the first row.
                if (!p->imageData.isEmpty() && !op.embedded.loadFromData(p->imageData))
                    throw ReportError(QStringLiteral("the embedded picture cannot be read"));
            }
        } catch (const ReportError& e) {
            throw objectError(what, e.message());
        }
        return op;
    }

    // ---- data
    DataTable* table(const QString& ds)
    {
        // Opens the data set on first use, with its parameters taken at that moment. The result
        // points into m_tables, so do not keep it across anything that may open another data set.
        const QString key = ds.toLower();
        auto it = m_tables.find(key);
        if (it == m_tables.end()) {
            openDataSet(ds);
            it = m_tables.find(key);
        }
        return &*it;
    }

    // Loads the rows or reuses them, and in either case puts the cursor on the first row.
    // runDataBand calls this at the start of each loop, which lets a detail's parameters follow
    // the master's current row.
    void openDataSet(const QString& ds)
    {
        const QString key = ds.toLower();
        // A parameter that reads its own data set, or two data sets reading each other,
        // would open them without end.
        if (m_opening.contains(key))
            throw ReportError(
                QStringLiteral("the parameters of the data set \"%1\" read the data set itself")
                    .arg(ds));
        m_opening.insert(key);
        // Takes the key out again on every way out, exceptions included.
        struct Done
        {
            QSet<QString>& s;
            QString k;
            ~Done() { s.remove(k); }
        } done{m_opening, key};
        // Rows provided by the caller win over a definition of the same name; its SQL is then not
        // run.
        if (const ProvidedRows* rows = m_report.dataRows(ds)) {
            m_tables.insert(key, tableFromRows(*rows));
            m_cursor.insert(key, 0);
            return;
        }
        const DataSetDef* def = m_report.dataSet(ds);
        if (!def)
            throw ReportError(QStringLiteral("the data set \"%1\" does not exist").arg(ds));
        if (def->sql.trimmed().isEmpty()) {
            m_tables.insert(key, DataTable());
            m_cursor.insert(key, 0);
            return;
        }
        ParamValues params;
        // A value set on the report comes first, then the parameter's expression, then the
        // variable of the same name. An expression may open other data sets through field, which
        // is why the parameters are worked out before this table is touched.
        for (const DataSetParam& p : def->params) {
            QVariant v;
            if (m_report.hasParamValue(ds, p.name))
                v = m_report.paramValue(ds, p.name);
            else if (!p.expression.trimmed().isEmpty())
                v = Expression::compile(p.expression, scopeFor(m_report, QString()))
                        .evaluate(*this);
            else
                v = m_report.variable(p.name);
            params << std::make_pair(p.name, v);
        }
        // The same query with the same values is not run again (details of equal masters).
        QString sig;
        // For a parameter id with the value 7 the signature is id=7 and a separator. Two masters
        // with the same id in a row thus share one query. Without parameters the signature is
        // empty and the query runs once in a pass.
        for (const auto& [n, v] : params)
            sig += n + u'=' + displayText(v) + u'\x1f';
        if (m_tables.contains(key) && m_signature.value(key) == sig) {
            m_cursor.insert(key, 0);
            return;
        }
        // Tested only when a query has to run, so a report fed by provided rows alone needs no
        // connection.
        if (!m_conn)
            throw ReportError(
                QStringLiteral("the data set \"%1\" has no database connection").arg(ds));
        m_tables.insert(key, runDataSetQuery(*m_conn, def->name, def->sql, params, &m_rc));
        m_signature.insert(key, sig);
        m_cursor.insert(key, 0);
    }

    // ---- layout
    const ReportPage& page() const { return *m_page; }

    // Takes the designed heights of the visible bands, which is also how endPage steps from one
    // footer to the next.
    double footerHeight(BandType t) const
    {
        double h = 0;
        for (const auto& b : page().bands)
            if (b->type == t && b->visible)
                h += b->height;
        return h;
    }

    // The lowest y that body bands may reach. It has to equal the y at which endPage starts the
    // footers, or rows and footers would overlap.
    double contentBottom() const
    {
        return page().height - page().marginBottom - footerHeight(BandType::PageFooter) -
               footerHeight(BandType::ColumnFooter);
    }

    // Evaluates the band's texts with the current cursors, sums and page number, and places
    // nothing. It may therefore be called again for the same row after a page break.
    LaidBand layoutBand(BandPlan& bp)
    {
        LaidBand lb;
        const Band& band = *bp.band;
        lb.height = band.height;
        // Memos that reach the band's bottom follow it when it grows, so that a row's frames
        // and fills stay one row when one of its texts takes more lines.
        std::vector<size_t> toBottom;
        for (const ObjPlan& op : bp.objects) {
            const ReportObject& o = *op.obj;
            if (!o.visible)
                continue;
            QRectF r(o.left, o.top, o.width, o.height);
            try {
                switch (o.kind()) {
                case ObjectKind::Memo: {
                    const auto& m = static_cast<const MemoObject&>(o);
                    QString text = op.text.evaluate(*this, m.displayFormat);
                    // A stretching memo only grows; a shorter text keeps the designed height.
                    if (m.stretch) {
                        const double h = textHeight(text, *op.style, r.width());
                        if (h > r.height())
                            r.setHeight(h);
                    }
                    // Tests the designed position, not the grown one, with half a unit of
                    // tolerance. The index is taken before the push, so it is the one this memo's
                    // item will get.
                    if (o.top + o.height >= band.height - 0.5)
                        toBottom.push_back(lb.items.size());
                    lb.items.push_back({o.name, r, PreparedText{op.style, std::move(text)}});
                    break;
                }
                case ObjectKind::Picture: {
                    const auto& p = static_cast<const PictureObject&>(o);
                    PreparedImage img{op.embedded, p.keepAspect, p.center};
                    if (!p.dataField.isEmpty()) {
                        const QVariant v = field(p.dataSet, p.dataField);
                        // The field replaces the embedded image even when it is null or
                        // unreadable; the picture then stays empty.
                        img.image = QImage();
                        if (v.typeId() == QMetaType::QByteArray && !v.toByteArray().isEmpty())
                            img.image.loadFromData(v.toByteArray());
                    }
                    lb.items.push_back({o.name, r, img});
                    break;
                }
                case ObjectKind::Line: {
                    const auto& l = static_cast<const LineObject&>(o);
                    lb.items.push_back({o.name, r, PreparedLine{l.penWidth, l.color, true}});
                    break;
                }
                case ObjectKind::Shape: {
                    const auto& s = static_cast<const ShapeObject&>(o);
                    lb.items.push_back(
                        {o.name, r, PreparedShape{s.shape, s.curve, s.penWidth, s.color, s.fill}});
                    break;
                }
                case ObjectKind::Chart: {
                    ChartLayout cl = layoutChart(static_cast<const ChartObject&>(o));
                    for (PreparedItem& it : cl.items) {
                        // The chart's items and breaks count from its own corner and are moved to
                        // the band's. A break at 30 in a chart 10 units below the band's top
                        // becomes 40.
                        it.rect.translate(o.left, o.top);
                        lb.items.push_back(std::move(it));
                    }
                    for (double b : cl.breaks)
                        lb.breaks.push_back(o.top + b);
                    // The band grows to hold the chart, whether or not it stretches.
                    lb.height = std::max(lb.height, o.top + cl.height);
                    break;
                }
                case ObjectKind::Barcode: {
                    const auto& b = static_cast<const BarcodeObject&>(o);
                    // Evaluated outside the inner try: an error in the expression still stops the
                    // report, and only a value that cannot be encoded is printed as a message.
                    const QString value = op.text.evaluate(*this);
                    try {
                        lb.items.push_back({o.name, r,
                                            PreparedBarcode{encodeBarcode(b.type, value),
                                                            b.showText, b.font, b.color}});
                    } catch (const ReportError& e) {
                        // A bad code in one row shows why instead of stopping the report.
                        auto s = std::make_shared<TextStyle>();
                        s->font = b.font;
                        s->font.color = QColor(Qt::red);
                        lb.items.push_back({o.name, r, PreparedText{s, e.message()}});
                    }
                    break;
                }
                }
            } catch (const ReportError& e) {
                throw objectError(QStringLiteral("object \"%1\"").arg(o.name), e.message());
            }
            // Looks at visible objects of any kind, so an object reaching below the designed
            // height also makes a stretching band higher.
            if (band.stretch)
                lb.height = std::max(lb.height, r.bottom());
        }
        // In a stretching band of height 20, one full-height memo growing to 54 takes the band to
        // 54, and its neighbours that reached 20 now end at 54 too.
        if (lb.height > band.height)
            for (size_t i : toBottom)
                lb.items[i].rect.setBottom(std::max(lb.items[i].rect.bottom(), lb.height));
        return lb;
    }

    // The bars of a chart from the rows of its data set, at most its bound of them.
    ChartLayout layoutChart(const ChartObject& c)
    {
        DataTable* t = table(c.dataSet);
        const int labelCol = t->column(c.labelField);
        const int valueCol = t->column(c.valueField);
        if (labelCol < 0 || valueCol < 0)
            throw ReportError(QStringLiteral("the data set \"%1\" has no field \"%2\"")
                                  .arg(c.dataSet, labelCol < 0 ? c.labelField : c.valueField));
        const qsizetype total = qsizetype(t->rows.size());
        // At least one bar is asked for even when maxBars is 0 or less, but there are never more
        // bars than rows.
        const qsizetype shown = std::min<qsizetype>(total, std::clamp(c.maxBars, 1, kMaxChartBars));
        std::vector<ChartBar> bars;
        bars.reserve(size_t(shown));
        for (qsizetype i = 0; i < shown; ++i) {
            const QVariantList& row = t->rows[size_t(i)];
            const QVariant v = row.value(valueCol);
            // Null and empty text count as 0; other text that is not a number stops the report
            // with the row's number, counted from 1.
            const auto n = toNumber(v);
            if (!n)
                throw ReportError(QStringLiteral("the value \"%1\" of row %2 is not a number")
                                      .arg(displayText(v).left(40))
                                      .arg(i + 1));
            bars.push_back({displayText(row.value(labelCol)), *n});
        }
        // The qualified name is needed: the member of the same name hides the free function. The
        // full row count goes along because bars may hold fewer rows.
        return report::layoutChart(c, bars, total);
    }

    // Moves the items onto the last page, so the band's item list must not be used afterwards. The
    // caller advances m_y itself.
    void place(LaidBand& lb, double y)
    {
        PreparedPage& p = m_out.pages.back();
        for (PreparedItem& it : lb.items) {
            it.rect.translate(page().marginLeft, y);
            p.items.push_back(std::move(it));
        }
    }

    // Starts the sums of this band's texts again. After a group footer this gives totals per
    // group, after a page footer totals per page; a report summary is not reset and keeps
    // counting.
    void resetAggregates(const BandPlan& bp)
    {
        for (const AggregateRef* a : bp.ownAggregates)
            m_agg[a] = AggState();
    }

    // The lowest break point of a band within the given height, or 0.
    static double lastBreakWithin(const LaidBand& lb, double room)
    {
        // With breaks at 30, 60 and 90 and a room of 70 the answer is 60. The small tolerance
        // keeps rounding from rejecting a break that fits exactly.
        double cut = 0;
        for (double b : lb.breaks)
            if (b <= room + 0.001 && b > cut)
                cut = b;
        return cut;
    }

    // Prints a band at the current position, on a new page when it does not fit.
    void printBand(BandPlan& bp)
    {
        if (!bp.band->visible)
            return;
        LaidBand lb = layoutBand(bp);
        // A new page is started only if the band is too high, something already stands below the
        // headers, and no break point fits the room left. Without the second test a band higher
        // than a page would leave an empty page before it.
        if (m_y + lb.height > contentBottom() + 0.001 && m_y > m_bodyTop + 0.001 &&
            lastBreakWithin(lb, contentBottom() - m_y) <= 0) {
            endPage();
            startPage(true);
            // The page number has changed since the first layout, so a band that shows it is laid
            // out again.
            if (bp.usesPage)
                lb = layoutBand(bp);
        }
        // A band with break points (a chart's rows) that is too tall goes on over pages.
        while (m_y + lb.height > contentBottom() + 0.001) {
            const double cut = lastBreakWithin(lb, contentBottom() - m_y);
            if (cut <= 0)
                break; // not even one row fits an empty page: it is printed whole
            LaidBand head;
            std::vector<PreparedItem> rest;
            // An item goes by its top edge: one that starts above the cut stays whole on this
            // page. With a room of 70, a height of 120 and breaks at 30, 60 and 90, the cut is 60;
            // what is left is 60 high with a break at 30.
            for (PreparedItem& it : lb.items)
                (it.rect.top() < cut - 0.001 ? head.items : rest).push_back(std::move(it));
            place(head, m_y);
            for (PreparedItem& it : rest)
                it.rect.translate(0, -cut);
            lb.items = std::move(rest);
            std::vector<double> later;
            for (double b : lb.breaks)
                if (b > cut + 0.001)
                    later.push_back(b - cut);
            lb.breaks = std::move(later);
            lb.height -= cut;
            endPage();
            startPage(true);
        }
        place(lb, m_y);
        m_y += lb.height;
        // Must come after placing: the footer's texts have been evaluated by now, and the next
        // group starts from zero.
        if (bp.band->type == BandType::GroupFooter)
            resetAggregates(bp);
        // The child follows directly below and is checked for room on its own, so it may land on
        // the next page.
        if (bp.child)
            printBand(*bp.child);
    }

    // Prints a band at a fixed position (page header and footers).
    void printBandAt(BandPlan& bp, double y)
    {
        if (!bp.band->visible)
            return;
        // There is no check for room and m_y stays as it is, so this cannot start another page
        // while one is being closed.
        LaidBand lb = layoutBand(bp);
        place(lb, y);
        resetAggregates(bp);
    }

    void printAll(BandType t)
    {
        for (const auto& b : page().bands)
            if (b->type == t)
                printBand(*plan(b.get()));
    }

    void startPage(bool withHeaders)
    {
        // Adds the page before anything prints, since place writes to the last page. The body top
        // is set even without headers, so that printBand can tell whether the page is still empty.
        PreparedPage p;
        p.size = QSizeF(page().width, page().height);
        m_out.pages.push_back(std::move(p));
        ++m_pageNo;
        m_rc.addPage();
        m_y = page().marginTop;
        m_bodyTop = m_y;
        if (withHeaders)
            printPageHeaders();
    }

    // Places the headers directly and not through printBand, which could start a new page and come
    // back here without end. Moving m_bodyTop below them makes a page that holds only headers
    // count as empty.
    void printPageHeaders()
    {
        for (const auto& b : page().bands) {
            if (b->type == BandType::PageHeader || b->type == BandType::ColumnHeader) {
                BandPlan& bp = *plan(b.get());
                if (!b->visible)
                    continue;
                LaidBand lb = layoutBand(bp);
                place(lb, m_y);
                m_y += lb.height;
            }
        }
        m_bodyTop = m_y;
    }

    void endPage()
    {
        // Footers stand at the bottom however full the page is, column footers above page footers.
        // With a height of 1000, a margin of 40, a column footer of 20 and a page footer of 30
        // they start at 910 and 930.
        double y = page().height - page().marginBottom - footerHeight(BandType::PageFooter) -
                   footerHeight(BandType::ColumnFooter);
        for (BandType t : {BandType::ColumnFooter, BandType::PageFooter}) {
            for (const auto& b : page().bands) {
                if (b->type == t && b->visible) {
                    printBandAt(*plan(b.get()), y);
                    y += b->height;
                }
            }
        }
    }

    // Adds the current row to the aggregates over this band, wherever they are printed. The cursor
    // must still be on that row.
    void accumulate(const BandPlan& bp)
    {
        auto it = m_aggByBand.constFind(bp.band->name.toLower());
        if (it == m_aggByBand.constEnd())
            return;
        for (const AggregateRef* a : *it) {
            AggState& s = m_agg[a];
            ++s.count;
            if (a->kind == AggregateRef::Kind::Sum) {
                // A null or empty value adds 0 to a SUM, while COUNT takes the row in whatever it
                // holds.
                const QVariant v = Expression::evaluate(*a->arg, *this);
                auto n = toNumber(v);
                if (!n)
                    throw ReportError(QStringLiteral("SUM over \"%1\": \"%2\" is not a number")
                                          .arg(a->band, displayText(v)));
                // Turns a refusal of the money type into a report error that names the band, as
                // callers expect.
                try {
                    s.sum += *n;
                } catch (const MoneyError& e) {
                    throw ReportError(
                        QStringLiteral("SUM over \"%1\": %2").arg(a->band, e.message()));
                }
            }
        }
    }

    // Goes from the innermost group outwards, so inner footers print above outer ones. With three
    // levels and fromLevel 1 it closes level 2, then level 1; fromLevel 0 closes them all.
    void closeGroups(BandPlan& data, size_t fromLevel)
    {
        for (size_t j = data.groupHeaders.size(); j-- > fromLevel;) {
            BandPlan* h = data.groupHeaders[j];
            if (!h->groupOpen)
                continue;
            if (BandPlan* f = data.groupFooters[j])
                printBand(*f);
            h->groupOpen = false;
        }
    }

    // Runs one data band through its rows: group bands first where a value changed, then the band,
    // then its details, which come back here for themselves. Without rows nothing is printed,
    // group bands included.
    void runDataBand(BandPlan& bp)
    {
        const Band& band = *bp.band;
        const QString key = band.dataSet.toLower();
        // A band without a data set prints rowCount times and moves no cursor.
        int rows = band.rowCount;
        if (!band.dataSet.isEmpty()) {
            openDataSet(band.dataSet);
            rows = int(m_tables[key].rows.size());
        }
        // A detail counts its own lines, so the caller's number is kept and put back at the end.
        const int savedLine = m_line;
        for (int r = 0; r < rows; ++r) {
            m_rc.checkpoint();
            if (!key.isEmpty())
                m_cursor.insert(key, r);
            m_line = r + 1;
            // The first level whose value changed closes itself and the levels inside it, then
            // opens them again. Going from North, Main to South, Main reprints the inner header
            // too, although its value is the same. Deeper levels are done by then, hence the
            // break.
            for (size_t k = 0; k < bp.groupHeaders.size(); ++k) {
                BandPlan* h = bp.groupHeaders[k];
                const QString v = displayText(h->condition.evaluate(*this));
                if (h->groupOpen && v == h->lastGroup)
                    continue;
                closeGroups(bp, k);
                for (size_t j = k; j < bp.groupHeaders.size(); ++j) {
                    BandPlan* hj = bp.groupHeaders[j];
                    hj->lastGroup = displayText(hj->condition.evaluate(*this));
                    hj->groupOpen = true;
                    printBand(*hj);
                }
                break;
            }
            // The band prints before its row is added. If it moves to a new page, the old page's
            // footer has printed without this row, which then counts for the new page.
            printBand(bp);
            accumulate(bp);
            for (BandPlan* d : bp.details) {
                runDataBand(*d);
                // A detail may have moved this cursor, for instance by looping over the same data
                // set. The next detail must again see the master's row.
                if (!key.isEmpty())
                    m_cursor.insert(key, r);
            }
            m_line = r + 1;
        }
        // Closes what is still open after the last row. For a detail band this also makes the next
        // master row start with fresh group headers.
        closeGroups(bp, 0);
        m_line = savedLine;
    }

    // Plans are built just before the page runs. Tables, cursors and page numbers carry over from
    // the pages before it.
    void runPage(const ReportPage& p)
    {
        m_page = &p;
        buildPlans(p);
        // The report title comes before the page header on the first page.
        startPage(false);
        const int firstPage = m_pageNo;
        printAll(BandType::ReportTitle);
        // A title that went on over pages (a chart) found the page headers on each new page.
        if (m_pageNo == firstPage)
            printPageHeaders();
        for (const auto& b : p.bands) {
            // Details with a master are left out here, because the master's loop runs them after
            // each of its rows.
            const bool topLevel = b->type == BandType::MasterData ||
                                  (b->type == BandType::DetailData && b->dataBand.isEmpty());
            if (topLevel)
                runDataBand(*plan(b.get()));
        }
        printAll(BandType::ReportSummary);
        // Prints the footers of the last page; those of earlier pages were printed at their page
        // breaks.
        endPage();
    }

    const Report& m_report;
    db::Connection* m_conn;
    RunControl& m_rc;
    // Data sets whose opening is under way, to catch one that needs itself.
    QSet<QString> m_opening;
    const ReportPage* m_page = nullptr;
    PreparedReport m_out;
    // Owns the plans; the other containers hold plain pointers to them.
    std::vector<std::unique_ptr<BandPlan>> m_plans;
    QHash<const Band*, BandPlan*> m_planOf;
    // Keyed by the data set's name in lower case, as are the signatures and cursors below.
    QHash<QString, DataTable> m_tables;
    QHash<QString, QString> m_signature;
    QHash<QString, int> m_cursor;
    // Aggregates by the name, in lower case, of the band whose rows they take in, not of the band
    // that prints them.
    QHash<QString, std::vector<const AggregateRef*>> m_aggByBand;
    QHash<const AggregateRef*, AggState> m_agg;
    int m_pageNo = 0;
    int m_totalPages = 0;
    int m_line = 0;
    // Where the next body band goes, measured from the top of the page.
    double m_y = 0;
    // Where the body starts on this page; m_y standing here means that nothing has been printed
    // below the headers.
    double m_bodyTop = 0;
};

} // namespace

// Compiles everything and runs nothing, so neither a connection nor a page count is needed. Errors
// come out as ReportError.
void ReportEngine::validate(const Report& report)
{
    checkStructure(report);
    RunControl rc;
    Preparer p(report, nullptr, 0, rc);
    p.compileAll();
}

PreparedReport ReportEngine::prepare(const Report& report, db::Connection* connection,
                                     RunControl* control)
{
    checkStructure(report);
    if (report.pages.empty())
        throw ReportError(QStringLiteral("the report has no page"));
    // Stands in when the caller gives no control, so that the code below always has one.
    RunControl own;
    RunControl& rc = control ? *control : own;
    Preparer first(report, connection, 0, rc);
    PreparedReport out = first.run();
    // The second pass starts from nothing and reads the data again, with the page count of the
    // first. The counts are restarted so that the pages of the dropped pass are not added to those
    // of the second.
    if (first.usesTotalPages) {
        rc.restartCounts();
        Preparer second(report, connection, int(out.pages.size()), rc);
        out = second.run();
    }
    return out;
}

} // namespace tavrik::report
