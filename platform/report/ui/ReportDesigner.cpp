/*
 * Lets the user edit a report as a tree of items with a property table and a live preview. The
 * tree's current item becomes m_sel, which decides what the table shows and what every edit,
 * deletion or move acts on. Edits go from a cell editor through commitProperty and setItemProperty
 * into m_report, and then changed() marks the report modified, refreshes the tree and starts the
 * preview timer. Code that adds or removes items must set m_sel before calling changed(), because
 * the rebuilt tree restores its selection from it. Saving validates the report first and then uses
 * either a handler or a template file.
 */
#include "platform/report/ui/ReportDesigner.h"
#include "platform/win/ui/FileDialogs.h"

#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/report/ChartObject.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/RunControl.h"
#include "platform/report/ScriptFunctions.h"
#include "platform/report/TemplateIO.h"
#include "platform/report/ui/DesignerTexts.h"
#include "platform/report/ui/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrik::report {

namespace {

// Data sets and variables are plain records; these give them the same property table as
// bands and objects.
class VariableHolder : public PropertyHolder
{
public:
    // Holds the report and an index instead of a pointer to the record, because adding a variable
    // can move the records in memory. The index goes stale once an earlier variable is erased.
    VariableHolder(Report& r, int i) : report(r), index(i) {}
    const PropertyList& properties() const override
    {
        // One list serves all holders of this class: the lambdas capture nothing and receive the
        // holder they work on as an argument.
        static const PropertyList l = [] {
            PropertyList out;
            PropertyDef n;
            n.name = QStringLiteral("name");
            n.get = [](const PropertyHolder& h) { return QVariant(self(h).var().name); };
            n.set = [](PropertyHolder& h, const QVariant& v) {
                // Spaces around the name are dropped here as well as in the checks of
                // setItemProperty, so the name that was checked is the name that is stored.
                self(h).var().name = v.toString().trimmed();
            };
            PropertyDef val;
            val.name = QStringLiteral("value");
            val.get = [](const PropertyHolder& h) {
                // The value travels as text in both directions, which lets the plain line editor
                // handle it.
                return QVariant(self(h).var().value.toString());
            };
            val.set = [](PropertyHolder& h, const QVariant& v) {
                self(h).var().value = v.toString();
            };
            out << n << val;
            return out;
        }();
        return l;
    }
    // Does no range check; currentHolder checks the index before it creates a holder. It is const
    // yet returns a writable record, since the report is held by reference.
    Variable& var() const { return report.variables[size_t(index)]; }
    // The cast is unchecked. It rests on the getters and setters of this list being called with
    // the holder whose properties() returned them.
    static const VariableHolder& self(const PropertyHolder& h)
    {
        return static_cast<const VariableHolder&>(h);
    }
    static VariableHolder& self(PropertyHolder& h) { return static_cast<VariableHolder&>(h); }
    Report& report;
    int index;
};

class DataSetHolder : public PropertyHolder
{
public:
    // The same scheme as VariableHolder, an index into the report's data sets, with the same
    // dependence on the index staying current.
    DataSetHolder(Report& r, int i) : report(r), index(i) {}
    const PropertyList& properties() const override
    {
        static const PropertyList l = [] {
            PropertyList out;
            PropertyDef n;
            n.name = QStringLiteral("name");
            n.get = [](const PropertyHolder& h) { return QVariant(self(h).ds().name); };
            n.set = [](PropertyHolder& h, const QVariant& v) {
                self(h).ds().name = v.toString().trimmed();
            };
            PropertyDef sql;
            sql.name = QStringLiteral("sql");
            // MultiLine makes fillProperties use a multi-line editor, which commits on each change
            // of the text and not when the focus leaves.
            sql.type = PropType::MultiLine;
            sql.get = [](const PropertyHolder& h) { return QVariant(self(h).ds().sql); };
            sql.set = [](PropertyHolder& h, const QVariant& v) { self(h).ds().sql = v.toString(); };
            // One parameter a line: "Name=expression".
            PropertyDef params;
            params.name = QStringLiteral("params");
            params.type = PropType::MultiLine;
            // Rebuilds the text from the stored list, so blank lines and spaces around the parts
            // do not survive a round trip through the setter.
            params.get = [](const PropertyHolder& h) {
                QStringList lines;
                for (const DataSetParam& p : self(h).ds().params)
                    lines << p.name + u'=' + p.expression;
                return QVariant(lines.join(u'\n'));
            };
            params.set = [](PropertyHolder& h, const QVariant& v) {
                QList<DataSetParam> ps;
                // Empty lines are skipped, so a trailing line break adds no parameter.
                for (const QString& line : v.toString().split(u'\n', Qt::SkipEmptyParts)) {
                    // Only the first equals sign separates, so the expression may contain more of
                    // them: "Flag=A=B" gives the name "Flag" and the expression "A=B".
                    const qsizetype eq = line.indexOf(u'=');
                    DataSetParam p;
                    p.name = (eq < 0 ? line : line.left(eq)).trimmed();
                    // A line without an equals sign is kept as a name with an empty expression,
                    // which is also the state while the user is still typing the name.
                    p.expression = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
                    // A line such as "=5" has no name and is dropped.
                    if (!p.name.isEmpty())
                        ps << p;
                }
                // The whole list is replaced, so a parameter whose line was removed from the text
                // disappears.
                self(h).ds().params = ps;
            };
            out << n << sql << params;
            return out;
        }();
        return l;
    }
    DataSetDef& ds() const { return report.dataSets[size_t(index)]; }
    static const DataSetHolder& self(const PropertyHolder& h)
    {
        return static_cast<const DataSetHolder&>(h);
    }
    static DataSetHolder& self(PropertyHolder& h) { return static_cast<DataSetHolder&>(h); }
    Report& report;
    int index;
};

// Data roles through which each tree item refers to the model. Pages, bands and objects carry a
// pointer and index -1; variables and data sets carry a null pointer and their index, because
// their records are stored by value and can move.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPtrRole = Qt::UserRole + 1;
constexpr int kIndexRole = Qt::UserRole + 2;

// simplified() turns line breaks and runs of spaces into single spaces, so a memo of several lines
// fits one tree row. A text of 30 characters stays whole; one of 31 becomes its first 30 and an
// ellipsis.
QString shortText(const QString& t)
{
    QString s = t.simplified();
    return s.size() > 30 ? s.left(30) + QStringLiteral("…") : s;
}

} // namespace

// The widgets must exist before the tree and the preview are filled. The first preview is made
// directly, without waiting for the timer, so the dialog opens with its pages or an error message
// already set.
ReportDesigner::ReportDesigner(Report& report, db::Connection* connection, QWidget* parent)
    : QDialog(parent), m_report(report), m_conn(connection)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("طراحي گزارش - %1").arg(report.name));
    resize(1200, 800);
    buildUi();
    rebuildTree();
    refreshPreview();
}

ReportDesigner::~ReportDesigner() = default;

// Builds the toolbar, then a splitter with the tree above the property table on the left and the
// preview above the status line on the right. The signals of the tree and the timer are connected
// last, when everything their handlers use exists.
void ReportDesigner::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbDesigner"));
    layout->addWidget(bar);
    // The result of save() can be ignored here, because runSave tells the user about a failure
    // itself.
    bar->addAction(QStringLiteral("ذخيره"), this, [this] { save(); })
        ->setShortcut(QKeySequence::Save);
    bar->addAction(QStringLiteral("ذخيره با نام ديگر"), this, [this] { saveAs(); });
    bar->addSeparator();

    auto* bandButton = new QToolButton(bar);
    bandButton->setObjectName(QStringLiteral("btnAddBand"));
    bandButton->setText(QStringLiteral("باند جديد"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(bandButton);
    // Counts through the enum, which needs BandType to run without gaps from 0 and to end with
    // Child. A type placed after Child would not get a menu entry.
    for (int t = 0; t <= int(BandType::Child); ++t)
        bandMenu->addAction(bandTypeLabel(BandType(t)), this, [this, t] { addBand(BandType(t)); });
    bandButton->setMenu(bandMenu);
    bar->addWidget(bandButton);

    auto* objButton = new QToolButton(bar);
    objButton->setObjectName(QStringLiteral("btnAddObject"));
    objButton->setText(QStringLiteral("شيء جديد"));
    objButton->setPopupMode(QToolButton::InstantPopup);
    auto* objMenu = new QMenu(objButton);
    // The kinds are listed by hand, so a new ObjectKind needs an entry here as well as a word in
    // persianObjectKindName.
    for (ObjectKind k : {ObjectKind::Memo, ObjectKind::Picture, ObjectKind::Line, ObjectKind::Shape,
                         ObjectKind::Barcode, ObjectKind::Chart})
        objMenu->addAction(objectKindLabel(k), this, [this, k] { addObject(k); });
    objButton->setMenu(objMenu);
    bar->addWidget(objButton);
    bar->addAction(QStringLiteral("داده جديد"), this, [this] { addDataSet(); });
    bar->addAction(QStringLiteral("متغير جديد"), this, [this] { addVariable(); });
    bar->addAction(QStringLiteral("حذف"), this, [this] { deleteSelected(); })
        ->setShortcut(QKeySequence::Delete);
    bar->addAction(QStringLiteral("بالا"), this, [this] { moveSelectedBand(-1); });
    bar->addAction(QStringLiteral("پايين"), this, [this] { moveSelectedBand(1); });
    bar->addSeparator();
    auto* fnButton = new QToolButton(bar);
    fnButton->setText(QStringLiteral("توابع"));
    fnButton->setPopupMode(QToolButton::InstantPopup);
    auto* fnMenu = new QMenu(fnButton);
    // Choosing a function only shows its syntax and description in the status line; nothing is
    // inserted into an editor. The lambda keeps its own copy of the entry for as long as the
    // action lives.
    for (const ScriptFunction& f : ScriptFunctionTable::global().all()) {
        QAction* a = fnMenu->addAction(f.syntax);
        a->setToolTip(f.category + QStringLiteral(": ") + f.description);
        connect(a, &QAction::triggered, this,
                [this, f] { setStatus(f.syntax + QStringLiteral(" — ") + f.description, false); });
    }
    fnButton->setMenu(fnMenu);
    bar->addWidget(fnButton);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QSplitter(Qt::Vertical, split);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("tvReport"));
    m_tree->setHeaderHidden(true);
    m_props = new QTableWidget(left);
    m_props->setObjectName(QStringLiteral("tblProperties"));
    m_props->setColumnCount(2);
    m_props->setHorizontalHeaderLabels({QStringLiteral("خاصيت"), QStringLiteral("مقدار")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_preview = new ReportPageView;
    m_preview->setObjectName(QStringLiteral("preview"));
    auto* scroll = new QScrollArea(right);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidget(m_preview);
    rl->addWidget(scroll);
    m_status = new QLabel(right);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rl->addWidget(m_status);
    // Index 1 is the right-hand side, so the preview gets the extra width when the dialog grows.
    split->setStretchFactor(1, 2);
    layout->addWidget(split);

    // Gathers quick edits into one preview. Starting the timer again restarts its 300 ms, so three
    // keystrokes 100 ms apart cause a single refresh, 300 ms after the last one.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(300);
    connect(m_previewTimer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // Covers selection by mouse and keyboard. rebuildTree blocks this signal and does the same two
    // steps itself.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        m_sel = selectionOf(cur);
        fillProperties();
    });
}

// Reads back the three roles that rebuildTree stored. No item gives a default Selection.
ReportDesigner::Selection ReportDesigner::selectionOf(QTreeWidgetItem* item) const
{
    Selection s;
    if (!item)
        return s;
    s.kind = ItemKind(item->data(0, kKindRole).toInt());
    s.ptr = item->data(0, kPtrRole).value<void*>();
    s.index = item->data(0, kIndexRole).toInt();
    return s;
}

// Recreates all items from the model and then tries to select what was selected before. Needed
// after each change to the set of items, because the stored pointers and indexes describe the old
// state.
void ReportDesigner::rebuildTree()
{
    const Selection keep = m_sel;
    // Clearing and refilling would otherwise fire currentItemChanged, and its handler would
    // overwrite m_sel and fill the table from a half-built tree.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    // The pointer is stored as void*, so it must be cast back to the type it had here: a memo goes
    // in as its ReportObject pointer and must come out as one, not as a MemoObject pointer.
    auto add = [](QTreeWidgetItem* parent, const QString& text, ItemKind k, void* p, int i = -1) {
        auto* it = new QTreeWidgetItem(parent, {text});
        it->setData(0, kKindRole, int(k));
        it->setData(0, kPtrRole, QVariant::fromValue(p));
        it->setData(0, kIndexRole, i);
        return it;
    };
    // The root counts as a folder. refreshLabels skips folders, so this is the place where the
    // report name gets into the tree.
    auto* root = new QTreeWidgetItem(
        m_tree, {m_report.name.isEmpty() ? QStringLiteral("Report") : m_report.name});
    root->setData(0, kKindRole, int(ItemKind::Folder));
    auto* vars = add(root, QStringLiteral("متغيرها"), ItemKind::Folder, nullptr);
    for (int i = 0; i < int(m_report.variables.size()); ++i)
        add(vars, QString(), ItemKind::Variable, nullptr, i);
    auto* sets = add(root, QStringLiteral("داده ها"), ItemKind::Folder, nullptr);
    for (int i = 0; i < int(m_report.dataSets.size()); ++i)
        add(sets, QString(), ItemKind::DataSet, nullptr, i);
    for (const auto& page : m_report.pages) {
        auto* pi = add(root, QString(), ItemKind::Page, page.get());
        for (const auto& band : page->bands) {
            auto* bi = add(pi, QString(), ItemKind::Band, band.get());
            for (const auto& o : band->objects)
                add(bi, QString(), ItemKind::Object, o.get());
        }
    }
    // The items above were added with empty texts; their labels are made in one place, labelOf, so
    // a rebuild and a plain refresh show the same.
    refreshLabels();
    m_tree->expandAll();
    // The kept pointer is only compared, never followed, so it does not matter here whether its
    // item still exists.
    QTreeWidgetItem* again = findTreeItem([&](const Selection& s) {
        return s.kind == keep.kind && s.ptr == keep.ptr && s.index == keep.index;
    });
    // findTreeItem never returns a folder, so a selected folder, like an item that is gone, leaves
    // the root selected.
    m_tree->setCurrentItem(again ? again : root);
    // The blocked signal did not reach the selection handler, so its work is done here.
    m_sel = selectionOf(m_tree->currentItem());
    fillProperties();
}

// Makes the tree text of one item and reports through hidden whether it is drawn gray. Only bands
// and objects can set that flag.
QString ReportDesigner::labelOf(const Selection& s, bool* hidden) const
{
    *hidden = false;
    switch (s.kind) {
    case ItemKind::Page:
        // Both values are passed to one arg() call, which fills the places in a single pass. With
        // two calls, a name containing "%2" would itself be taken for a place to fill.
        return QStringLiteral("%1 [%2]").arg(
            static_cast<const ReportPage*>(s.ptr)->name,
            designerLabel(QStringLiteral("صفحه"), QStringLiteral("Page")));
    case ItemKind::Band: {
        const auto* band = static_cast<const Band*>(s.ptr);
        *hidden = !band->visible;
        return QStringLiteral("%1 [%2]").arg(band->name, bandTypeLabel(band->type));
    }
    case ItemKind::Object: {
        const auto* o = static_cast<const ReportObject*>(s.ptr);
        *hidden = !o->visible;
        QString label = QStringLiteral("%1 [%2]").arg(o->name, objectKindLabel(o->kind()));
        if (const auto* m = dynamic_cast<const MemoObject*>(o))
            label += u' ' + shortText(m->text);
        return label;
    }
    case ItemKind::DataSet:
        // An index outside the list gives an empty label instead of reading past its end.
        return s.index >= 0 && s.index < int(m_report.dataSets.size())
                   ? m_report.dataSets[size_t(s.index)].name
                   : QString();
    case ItemKind::Variable:
        return s.index >= 0 && s.index < int(m_report.variables.size())
                   ? m_report.variables[size_t(s.index)].name
                   : QString();
    case ItemKind::Folder:
        break;
    }
    return QString();
}

// Updates texts and colours in place. It creates and removes no items, so the selection and the
// editor being typed in stay as they are, which changed() depends on.
void ReportDesigner::refreshLabels()
{
    QList<QTreeWidgetItem*> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack << m_tree->topLevelItem(i);
    while (!stack.isEmpty()) {
        // Taking from the front and appending at the back walks the tree level by level.
        QTreeWidgetItem* it = stack.takeFirst();
        for (int i = 0; i < it->childCount(); ++i)
            stack << it->child(i);
        const Selection s = selectionOf(it);
        if (s.kind == ItemKind::Folder)
            continue;
        bool hidden = false;
        const QString label = labelOf(s, &hidden);
        // Unchanged texts are not set again, which spares the tree needless updates on each
        // keystroke.
        if (it->text(0) != label)
            it->setText(0, label);
        // An item made visible again gets an empty value in the other branch, which removes the
        // gray and returns it to the colour of the theme.
        if (hidden)
            it->setForeground(0, Qt::gray);
        else
            it->setData(0, Qt::ForegroundRole, QVariant());
    }
}

// Returns the first match, level by level, or null. The levels are the root, then folders and
// pages, then variables, data sets and bands, then objects, so a band is found before an object of
// the same name.
QTreeWidgetItem*
ReportDesigner::findTreeItem(const std::function<bool(const Selection&)>& match) const
{
    QList<QTreeWidgetItem*> stack;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stack << m_tree->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem* it = stack.takeFirst();
        // The match function is also called for folders before they are ruled out, so it must cope
        // with a Selection that has no pointer.
        if (match(selectionOf(it)) && selectionOf(it).kind != ItemKind::Folder)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            stack << it->child(i);
    }
    return nullptr;
}

// Gives the property table of the selected item, or null for a folder or an index out of range.
// Pages, bands and objects are holders themselves; variables and data sets are wrapped.
PropertyHolder* ReportDesigner::currentHolder()
{
    switch (m_sel.kind) {
    case ItemKind::Page:
        return static_cast<ReportPage*>(m_sel.ptr);
    case ItemKind::Band:
        return static_cast<Band*>(m_sel.ptr);
    case ItemKind::Object:
        return static_cast<ReportObject*>(m_sel.ptr);
    case ItemKind::DataSet:
        if (m_sel.index < 0 || m_sel.index >= int(m_report.dataSets.size()))
            return nullptr;
        // The wrapper belongs to m_holder and is replaced by the next call that needs one, so
        // callers must not keep the returned pointer across calls.
        m_holder = std::make_unique<DataSetHolder>(m_report, m_sel.index);
        return m_holder.get();
    case ItemKind::Variable:
        if (m_sel.index < 0 || m_sel.index >= int(m_report.variables.size()))
            return nullptr;
        m_holder = std::make_unique<VariableHolder>(m_report, m_sel.index);
        return m_holder.get();
    case ItemKind::Folder:
        return nullptr;
    }
    return nullptr;
}

// Applies the restrictions of the selected band or object; pages, variables and data sets have
// none here. An object with DontMove, for example, refuses "left" and "top" but still accepts
// "width". The answer is used twice: to disable the editor and to refuse the change in
// setItemProperty.
bool ReportDesigner::editable(const PropertyDef& d) const
{
    Restrictions r;
    if (m_sel.kind == ItemKind::Object)
        r = static_cast<ReportObject*>(m_sel.ptr)->restrictions;
    else if (m_sel.kind == ItemKind::Band)
        r = static_cast<Band*>(m_sel.ptr)->restrictions;
    if (r.testFlag(Restriction::DontModify))
        return false;
    if (r.testFlag(Restriction::DontMove) && (d.name == u"left" || d.name == u"top"))
        return false;
    if (r.testFlag(Restriction::DontSize) && (d.name == u"width" || d.name == u"height"))
        return false;
    if (r.testFlag(Restriction::DontEdit) && d.name == u"text")
        return false;
    return true;
}

void ReportDesigner::fillProperties()
{
    // While this is set, commitProperty ignores signals from editors that are being removed or
    // created. Each way out of the method must clear it, or later edits would be ignored.
    m_filling = true;
    m_props->clearContents();
    m_props->setRowCount(0);
    PropertyHolder* h = currentHolder();
    if (!h) {
        m_filling = false;
        return;
    }
    const PropertyList& props = h->properties();
    m_props->setRowCount(int(props.size()));
    for (int row = 0; row < props.size(); ++row) {
        const PropertyDef& d = props[row];
        auto* nameItem = new QTableWidgetItem(propertyLabel(d.name));
        nameItem->setData(Qt::UserRole, d.name);
        // Enabled but neither selectable nor editable: the name column is only a caption.
        nameItem->setFlags(Qt::ItemIsEnabled);
        m_props->setItem(row, 0, nameItem);
        const QString text = propertyText(d, d.get(*h));
        const bool canEdit = editable(d);
        QWidget* editor = nullptr;
        // The lambdas below keep the name and not the definition or the holder, because they run
        // later, when the holder may have been replaced. setItemProperty looks both up again.
        const QString name = d.name;
        switch (d.type) {
        case PropType::Bool: {
            auto* cb = new QCheckBox;
            // The state is set before the signal is connected, so showing a value does not count
            // as an edit. The other editors are filled in the same order.
            cb->setChecked(text == u"true");
            connect(cb, &QCheckBox::toggled, this, [this, name](bool on) {
                commitProperty(name, on ? QStringLiteral("true") : QStringLiteral("false"));
            });
            editor = cb;
            break;
        }
        case PropType::Choice: {
            auto* combo = new QComboBox;
            combo->addItems(d.choices);
            combo->setCurrentText(text);
            connect(combo, &QComboBox::currentTextChanged, this,
                    [this, name](const QString& t) { commitProperty(name, t); });
            editor = combo;
            break;
        }
        case PropType::MultiLine: {
            auto* ed = new QPlainTextEdit(text);
            ed->setTabChangesFocus(true);
            m_props->setRowHeight(row, 80);
            // Fires on each change, so the model follows while the user types. This is the case in
            // which changed() must not rebuild the table.
            connect(ed, &QPlainTextEdit::textChanged, this, [this, name, ed] {
                if (!m_filling)
                    commitProperty(name, ed->toPlainText());
            });
            editor = ed;
            break;
        }
        case PropType::Bytes: {
            auto* w = new QWidget;
            auto* l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            auto* load = new QPushButton(QStringLiteral("تصوير..."));
            auto* clear = new QPushButton(QStringLiteral("حذف"));
            // The text is base64, 4 characters for every 3 bytes, so 4000 characters are shown as
            // 3000 bytes. Padding is counted too: a 10-byte picture takes 16 characters and is
            // shown as 12.
            l->addWidget(new QLabel(text.isEmpty()
                                        ? QStringLiteral("-")
                                        : QStringLiteral("%1 bytes").arg(text.size() * 3 / 4)));
            l->addWidget(load);
            l->addWidget(clear);
            connect(load, &QPushButton::clicked, this, [this, name] {
                const QString f =
                    win::ui::GetOpenFileName(this, QString(), QString(),
                                             QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
                QFile file(f);
                // A cancelled dialog gives an empty name and leaves the picture unchanged.
                if (!f.isEmpty() && file.open(QIODevice::ReadOnly))
                    commitProperty(name, QString::fromLatin1(file.readAll().toBase64()));
            });
            // An empty text stands for no picture, the state that the caption above shows as "-".
            connect(clear, &QPushButton::clicked, this,
                    [this, name] { commitProperty(name, QString()); });
            editor = w;
            break;
        }
        default: {
            auto* le = new QLineEdit(text);
            // editingFinished comes on Enter and again when the focus leaves. The modified flag
            // lets only text the user really changed through, and it is cleared before the commit
            // because the commit can rebuild the table and take this editor away.
            connect(le, &QLineEdit::editingFinished, this, [this, name, le] {
                if (le->isModified()) {
                    le->setModified(false);
                    commitProperty(name, le->text());
                }
            });
            editor = le;
            break;
        }
        }
        // Gives each editor a findable name, such as "prop_width".
        editor->setObjectName(QStringLiteral("prop_") + d.name);
        editor->setEnabled(canEdit);
        m_props->setCellWidget(row, 1, editor);
    }
    m_filling = false;
}

// The entry for the cell editors. It drops signals raised while the table is being filled;
// setItemProperty itself has no such check.
void ReportDesigner::commitProperty(const QString& property, const QString& text)
{
    if (m_filling)
        return;
    setItemProperty(property, text);
}

// Checks the selection, the property, the restrictions and the name before it writes. A refusal
// puts its reason in the status line and returns false without calling changed(), so the report is
// not marked modified.
bool ReportDesigner::setItemProperty(const QString& property, const QString& text)
{
    PropertyHolder* h = currentHolder();
    if (!h) {
        setStatus(QStringLiteral("nothing is selected"), true);
        return false;
    }
    const PropertyDef* d = h->property(property);
    if (!d) {
        setStatus(QStringLiteral("no property %1").arg(property), true);
        return false;
    }
    if (!editable(*d)) {
        setStatus(QStringLiteral("%1 cannot be changed on this item").arg(property), true);
        return false;
    }
    if (property == u"name") {
        const QString n = text.trimmed();
        const QString old = propertyText(*d, d->get(*h));
        if (n.isEmpty()) {
            setStatus(QStringLiteral("the name cannot be empty"), true);
            return false;
        }
        // Variables and data sets each have names of their own, while the other items are checked
        // with nameInUse. A variable and a data set may therefore both be called "Shift".
        const bool taken = (m_sel.kind == ItemKind::DataSet)    ? (m_report.dataSet(n) != nullptr)
                           : (m_sel.kind == ItemKind::Variable) ? m_report.hasVariable(n)
                                                                : m_report.nameInUse(n);
        // The lookup can find the item itself, so its present name is accepted, also in other
        // letter case: "memo1" may become "Memo1".
        if (taken && n.compare(old, Qt::CaseInsensitive) != 0) {
            setStatus(QStringLiteral("the name \"%1\" is in use").arg(n), true);
            return false;
        }
    }
    QString why;
    if (!h->setPropertyText(property, text, &why)) {
        setStatus(why, true);
        return false;
    }
    // These are the properties that the tree shows, as text or as the gray of a hidden item.
    const bool structure =
        property == u"name" || property == u"type" || property == u"visible" || property == u"text";
    changed(structure);
    return true;
}

// The common end of each edit. With structure set, the tree is normally rebuilt, which also
// refills the property table; otherwise only the labels are brought up to date.
void ReportDesigner::changed(bool structure)
{
    m_modified = true;
    if (structure) {
        // Rebuilding the table under the editor that is typing would lose its focus: then
        // only the labels follow.
        if (m_sel.kind != ItemKind::Object || !qobject_cast<QPlainTextEdit*>(focusWidget()))
            rebuildTree();
        else
            refreshLabels();
    } else {
        refreshLabels();
    }
    // Restarts the delay if it is already running, so the preview waits for a pause in the edits.
    m_previewTimer->start();
}

void ReportDesigner::setStatus(const QString& text, bool error)
{
    m_status->setText(text);
    QPalette p = m_status->palette();
    // A plain message takes the colour from the dialog's palette and not from the label's, which
    // may still be red from an earlier error.
    p.setColor(QPalette::WindowText,
               error ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    m_status->setPalette(p);
}

QString ReportDesigner::statusText() const
{
    return m_status->text();
}

// Prepares the report again and shows it. The new pages are handed over only after prepare() has
// succeeded, so an error leaves the last good preview on screen with the message below it.
void ReportDesigner::refreshPreview()
{
    // A direct call makes a waiting refresh pointless, so the timer is stopped.
    m_previewTimer->stop();
    try {
        // The live preview runs after every edit: tighter bounds than a real run.
        RunControl rc(RunLimits{100'000, 200, 10});
        PreparedReport p = ReportEngine::prepare(m_report, m_conn, &rc);
        // The page number is read before the report is replaced and set again afterwards, so an
        // edit on page 3 does not send the user back to the start.
        const int page = m_preview->page();
        m_preview->setReport(std::move(p));
        m_preview->setPage(page);
        // Success clears the line, which removes the error of an earlier attempt.
        setStatus(QString(), false);
    } catch (const ReportError& e) {
        setStatus(e.message(), true);
    } catch (const db::DbError& e) {
        setStatus(e.message(), true);
    }
}

const PreparedReport& ReportDesigner::previewReport() const
{
    return m_preview->report();
}

// Finds an item by name without regard to letter case and makes it current. If a variable and a
// data set share the name, the variable wins, because its folder comes first in the tree.
bool ReportDesigner::selectItem(const QString& name)
{
    QTreeWidgetItem* it = findTreeItem([&](const Selection& s) {
        switch (s.kind) {
        case ItemKind::Page:
            return static_cast<ReportPage*>(s.ptr)->name.compare(name, Qt::CaseInsensitive) == 0;
        case ItemKind::Band:
            return static_cast<Band*>(s.ptr)->name.compare(name, Qt::CaseInsensitive) == 0;
        case ItemKind::Object:
            return static_cast<ReportObject*>(s.ptr)->name.compare(name, Qt::CaseInsensitive) == 0;
        case ItemKind::DataSet:
            return m_report.dataSets[size_t(s.index)].name.compare(name, Qt::CaseInsensitive) == 0;
        case ItemKind::Variable:
            return m_report.variables[size_t(s.index)].name.compare(name, Qt::CaseInsensitive) == 0;
        case ItemKind::Folder:
            return false;
        }
        return false;
    });
    if (!it)
        return false;
    m_tree->setCurrentItem(it);
    // Setting an item that is already current fires no signal, so the selection and the table are
    // updated here in any case.
    m_sel = selectionOf(it);
    fillProperties();
    return true;
}

// Labels start with the name, so the part before the first space is taken: "Memo1 [متن (Memo)]
// Total" gives "Memo1".
QString ReportDesigner::selectedName() const
{
    QTreeWidgetItem* it = m_tree->currentItem();
    return it ? it->text(0).section(u' ', 0, 0) : QString();
}

// The page a new band goes on: the selected page, else the page of the selected band or object,
// else the first one. For a report without pages it adds one, so calling it can change the report.
ReportPage* ReportDesigner::currentPage()
{
    if (m_sel.kind == ItemKind::Page)
        return static_cast<ReportPage*>(m_sel.ptr);
    if (Band* b = currentBand())
        return m_report.pageOf(b);
    if (m_report.pages.empty()) {
        auto p = std::make_unique<ReportPage>();
        p->name = m_report.uniqueName(QStringLiteral("Page"));
        m_report.pages.push_back(std::move(p));
    }
    return m_report.pages.front().get();
}

// For an object this is the band that carries it. Null for other selections, which addObject
// reports and currentPage takes as a sign to use the first page.
Band* ReportDesigner::currentBand()
{
    if (m_sel.kind == ItemKind::Band)
        return static_cast<Band*>(m_sel.ptr);
    if (m_sel.kind == ItemKind::Object)
        return m_report.bandOf(static_cast<ReportObject*>(m_sel.ptr));
    return nullptr;
}

Band* ReportDesigner::addBand(BandType type)
{
    ReportPage* page = currentPage();
    auto b = std::make_unique<Band>(type, m_report.uniqueName(bandTypeName(type)), 40);
    Band* raw = page->addBand(std::move(b));
    // Set before changed(), whose rebuild then selects the new band in the tree.
    m_sel = {ItemKind::Band, raw, -1};
    changed(true);
    return raw;
}

// Needs a selected band, or an object whose band is then used. Otherwise it returns null and says
// so in the status line.
ReportObject* ReportDesigner::addObject(ObjectKind kind)
{
    Band* band = currentBand();
    if (!band) {
        setStatus(QStringLiteral("choose the band the object goes on"), true);
        return nullptr;
    }
    auto o = ReportObject::create(kind);
    o->name = m_report.uniqueName(objectKindName(kind));
    // Some kinds get starting content so that they have something to show: a memo its own name, a
    // barcode sample digits and a chart the first data set, if there is one.
    if (auto* m = dynamic_cast<MemoObject*>(o.get()))
        m->text = o->name;
    if (auto* bc = dynamic_cast<BarcodeObject*>(o.get()))
        bc->text = QStringLiteral("12345678");
    if (auto* ch = dynamic_cast<ChartObject*>(o.get()); ch && !m_report.dataSets.empty())
        ch->dataSet = m_report.dataSets.front().name;
    ReportObject* raw = band->addObject(std::move(o));
    m_sel = {ItemKind::Object, raw, -1};
    changed(true);
    return raw;
}

DataSetDef* ReportDesigner::addDataSet()
{
    DataSetDef d;
    // Takes the lowest free number: with DataSet1 and DataSet3 present, the new one is DataSet2.
    for (int i = 1;; ++i) {
        d.name = QStringLiteral("DataSet%1").arg(i);
        if (!m_report.dataSet(d.name))
            break;
    }
    m_report.dataSets.push_back(d);
    m_sel = {ItemKind::DataSet, nullptr, int(m_report.dataSets.size()) - 1};
    changed(true);
    // Points into the list, so it holds only until data sets are added or removed.
    return &m_report.dataSets.back();
}

Variable* ReportDesigner::addVariable()
{
    Variable v;
    // Numbers like addDataSet, but asks hasVariable, so only the names of other variables count.
    for (int i = 1;; ++i) {
        v.name = QStringLiteral("Variable%1").arg(i);
        if (!m_report.hasVariable(v.name))
            break;
    }
    m_report.variables.push_back(v);
    m_sel = {ItemKind::Variable, nullptr, int(m_report.variables.size()) - 1};
    changed(true);
    return &m_report.variables.back();
}

// Removes the selected item and moves the selection off it. It returns false for a folder, the
// last page, or a band or object marked DontDelete.
bool ReportDesigner::deleteSelected()
{
    switch (m_sel.kind) {
    case ItemKind::Object: {
        auto* o = static_cast<ReportObject*>(m_sel.ptr);
        if (o->restrictions.testFlag(Restriction::DontDelete)) {
            setStatus(QStringLiteral("\"%1\" cannot be deleted").arg(o->name), true);
            return false;
        }
        Band* b = m_report.bandOf(o);
        // The selection moves to the band before the object goes, so m_sel does not point to a
        // removed object when changed() uses it. Deleting a band moves it to the page in the same
        // way.
        m_sel = {ItemKind::Band, b, -1};
        b->removeObject(o);
        break;
    }
    case ItemKind::Band: {
        auto* b = static_cast<Band*>(m_sel.ptr);
        if (b->restrictions.testFlag(Restriction::DontDelete)) {
            setStatus(QStringLiteral("\"%1\" cannot be deleted").arg(b->name), true);
            return false;
        }
        ReportPage* p = m_report.pageOf(b);
        m_sel = {ItemKind::Page, p, -1};
        p->removeBand(b);
        break;
    }
    case ItemKind::DataSet:
        // Erasing moves the later sets down: with three sets, removing index 0 turns 1 and 2 into
        // 0 and 1. The rebuild in changed() gives the tree items their new indexes.
        m_report.dataSets.erase(m_report.dataSets.begin() + m_sel.index);
        m_sel = {};
        break;
    case ItemKind::Variable:
        m_report.variables.erase(m_report.variables.begin() + m_sel.index);
        m_sel = {};
        break;
    case ItemKind::Page: {
        if (m_report.pages.size() <= 1) {
            setStatus(QStringLiteral("a report keeps at least one page"), true);
            return false;
        }
        auto* p = static_cast<ReportPage*>(m_sel.ptr);
        // Searches by address and stops right after erasing, because the iterator is no longer
        // valid then.
        for (auto it = m_report.pages.begin(); it != m_report.pages.end(); ++it)
            if (it->get() == p) {
                m_report.pages.erase(it);
                break;
            }
        m_sel = {};
        break;
    }
    case ItemKind::Folder:
        return false;
    }
    changed(true);
    return true;
}

// Swaps the selected band with the one delta places away, -1 for up and 1 for down. Returns false
// if no band is selected or the target lies outside the page.
bool ReportDesigner::moveSelectedBand(int delta)
{
    Band* b = m_sel.kind == ItemKind::Band ? static_cast<Band*>(m_sel.ptr) : nullptr;
    if (!b)
        return false;
    ReportPage* p = m_report.pageOf(b);
    for (size_t i = 0; i < p->bands.size(); ++i) {
        if (p->bands[i].get() != b)
            continue;
        // Signed arithmetic, so moving the first band up gives -1, which the next check catches;
        // an unsigned index would wrap to a huge number.
        const long j = long(i) + delta;
        if (j < 0 || j >= long(p->bands.size()))
            return false;
        // Only the owning pointers change places. The band keeps its address, so m_sel still
        // refers to it.
        std::swap(p->bands[i], p->bands[size_t(j)]);
        changed(true);
        return true;
    }
    return false;
}

// Stops a save that the engine's checks refuse. The message goes to a box and also to the status
// line, where it can be read after the box is closed.
bool ReportDesigner::validateForSave()
{
    try {
        ReportEngine::validate(m_report);
        return true;
    } catch (const ReportError& e) {
        setStatus(e.message(), true);
        ShowInfoMessage(e.message());
        return false;
    }
}

// Validates, then saves through the handler if one is set, or else to a file. Each failure or
// cancellation returns before m_modified is cleared, so closing the dialog still asks about the
// changes.
bool ReportDesigner::runSave(bool as)
{
    if (!validateForSave())
        return false;
    try {
        if (m_saveHandler) {
            // The handler does the whole job, including what "save as" means, and reports failure
            // by throwing.
            m_saveHandler(m_report, as);
        } else {
            QString file = m_report.fileName;
            // A report that has no file yet is asked for one even on a plain save.
            if (as || file.isEmpty()) {
                file = win::ui::GetSaveFileName(this, QString(), file,
                                                QStringLiteral("فايل گزارش(Fr3) (*.fr3 *.Fr3)"));
                if (file.isEmpty())
                    return false;
            }
            writeTemplate(m_report, file);
            // Set only after the write has succeeded, so a failed "save as" leaves the report tied
            // to its earlier file.
            m_report.fileName = file;
        }
    } catch (const ReportError& e) {
        ShowInfoMessage(e.message());
        return false;
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
        return false;
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("طراحي گزارش - %1").arg(m_report.name));
    setStatus(QStringLiteral("ذخيره شد"), false);
    return true;
}

bool ReportDesigner::save()
{
    return runSave(false);
}
bool ReportDesigner::saveAs()
{
    return runSave(true);
}

// Escape and the window's close button both come here. If there are unsaved changes, any answer
// but yes keeps the dialog open. The question is only about leaving: the edits are already in
// m_report and are not rolled back.
void ReportDesigner::reject()
{
    if (m_modified &&
        ShowQuestionMessage(QStringLiteral("تغييرات شما اعمال نشده است.") + QStringLiteral("\r\n") +
                                QStringLiteral("آيا واقعاً مي خواهيد از اين قسمت خارج شويد"),
                            mtWarning, mbYes | mbNo) != mrYes)
        return;
    QDialog::reject();
}

} // namespace tavrik::report
