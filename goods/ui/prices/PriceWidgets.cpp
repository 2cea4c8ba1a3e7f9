/*
 * Supplies the parts that the price windows put together: lookup boxes that yield a goods filter,
 * a paged list with marks, the boxes for a change of prices, and helpers for first show and keys.
 * The lookups hold codes as item data, and choosing a group reloads the sections and then signals
 * the choice. The marked model does not own its marks but works on a set belonging to the caller,
 * so a new model made for another filter shows the same marks. The caller must therefore keep that
 * set alive longer than the model.
 */
#include "goods/ui/prices/PriceWidgets.h"

#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/MoneyText.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tavrik::goods::ui {

QString PriceBoxText(Currency v)
{
    return v.isWhole() ? MoneyText(v) : v.toString();
}

// The buttons exclude each other by their parent: add and subtract share one box, up and down
// another, so picking a rounding step never disturbs the direction. All widgets belong to the
// parent, and the returned struct only points at them.
PriceChangeBoxes MakePriceChangeBoxes(QWidget* parent, Qt::Orientation operations,
                                      const QString& roundingCaption)
{
    PriceChangeBoxes b;
    const auto radio = [](QWidget* box, const QString& text, const QString& name) {
        auto* r = new QRadioButton(text, box);
        r->setObjectName(name);
        return r;
    };
    b.operation = new QGroupBox(QStringLiteral("   [نوع تغییر]  "), parent);
    b.operation->setObjectName(QStringLiteral("RzOperatorKind"));
    b.OpAdd = radio(b.operation, QStringLiteral("اضافه شود"), QStringLiteral("OpAdd"));
    b.OpSub = radio(b.operation, QStringLiteral("کسر شود"), QStringLiteral("OpSub"));
    b.OpAdd->setChecked(true);
    auto* ol = new QBoxLayout(operations == Qt::Vertical ? QBoxLayout::TopToBottom
                                                         : QBoxLayout::LeftToRight,
                              b.operation);
    ol->addWidget(b.OpAdd);
    ol->addWidget(b.OpSub);

    b.rounding = new QGroupBox(roundingCaption, parent);
    auto* rl = new QVBoxLayout(b.rounding);
    const QString steps[] = {
        QStringLiteral("ارقام اصلاً رند نشوند"), QStringLiteral("ارقام کمتر از 10 رند شوند"),
        QStringLiteral("ارقام کمتر از 100 رند شوند"), QStringLiteral("ارقام کمتر از 1000 رند شوند"),
        QStringLiteral("ارقام کمتر از 10000 رند شوند")};
    auto* group = new QButtonGroup(b.rounding);
    // The position in the array is the rounding number sent with the request, so the captions must
    // stay in this order.
    for (int i = 0; i < 5; ++i) {
        QRadioButton* r = radio(b.rounding, steps[i], QStringLiteral("Round%1").arg(i));
        b.Rounds[size_t(i)] = r;
        group->addButton(r);
        rl->addWidget(r);
    }
    b.Rounds[0]->setChecked(true);
    auto* kind = new QGroupBox(b.rounding);
    kind->setObjectName(QStringLiteral("rdgRndKind"));
    b.RndUp = radio(kind, QStringLiteral("به بالا رند شوند"), QStringLiteral("RndUp"));
    b.RndDown = radio(kind, QStringLiteral("به پایین رند شوند"), QStringLiteral("RndDown"));
    b.RndUp->setChecked(true);
    auto* kl = new QHBoxLayout(kind);
    kl->addWidget(b.RndUp);
    kl->addWidget(b.RndDown);
    rl->addWidget(kind);
    return b;
}

// Overwrites only three fields of the request. With the button "below 1000" chosen, roundNum
// becomes 3; with the first one it is 0. The direction is filled in even when no rounding is
// chosen.
void PriceChangeBoxes::fill(GroupPriceRequest& r) const
{
    r.subtract = OpSub->isChecked();
    for (int i = 0; i < 5; ++i)
        if (Rounds[size_t(i)]->isChecked())
            r.roundNum = i;
    r.roundDown = RndDown->isChecked();
}

GoodsLookups::GoodsLookups(QWidget* parent, db::Connection& c) : QObject(parent), m_conn(c)
{
    auto combo = [&](const char* name) {
        auto* b = new QComboBox(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(150);
        return b;
    };
    CbGroup = combo("CbGroup");
    CbSection = combo("CbSection");
    CbMaker = combo("CbMaker");
    auto label = [&](const QString& text, QComboBox* box) {
        auto* l = new QLabel(text, parent);
        l->setBuddy(box);
        return l;
    };
    LblGroup = label(QStringLiteral("&گروه :"), CbGroup);
    LblSection = label(QStringLiteral("&بخش :"), CbSection);
    LblMaker = label(QStringLiteral("&سازنده :"), CbMaker);
    // Starts disabled because the group box opens on its blank row; the handler below takes over
    // from the first choice.
    CbSection->setEnabled(false);
    reload();
    connect(CbGroup, &QComboBox::currentIndexChanged, this, [this] {
        // Sections are replaced before the box is enabled and before the signal goes out, so
        // listeners already find the new group's sections.
        loadSections();
        const bool chosen = !group().isEmpty();
        CbSection->setEnabled(chosen);
        Q_EMIT groupChosen(chosen);
    });
}

// Listens to textEdited, which Qt sends for typing but not for setText or clear. A window can thus
// empty both boxes without setting off a reading for each. Both boxes must outlive this object's
// use of them.
void GoodsLookups::useTextBoxes(QLineEdit* name, QLineEdit* code, std::function<void()> changed)
{
    m_name = name;
    m_code = code;
    connect(name, &QLineEdit::textEdited, this, [this, changed] {
        // The flag is set before the callback, since the callback usually asks filter() which box
        // counts.
        m_codeFilter = false;
        changed();
    });
    connect(code, &QLineEdit::textEdited, this, [this, changed] {
        m_codeFilter = true;
        changed();
    });
    connect(this, &GoodsLookups::groupChosen, this, [this](bool chosen) {
        (chosen ? static_cast<QWidget*>(CbSection) : CbMaker)->setFocus();
    });
}

// Only one text goes into the filter. If the name was typed last, the code box is ignored even
// when it still holds text, and the other way round. Before any typing the name box counts.
GoodsFilter GoodsLookups::filter(db::Connection* visibleTo, const QString& user) const
{
    GoodsFilter f;
    f.group = group();
    f.section = section();
    f.maker = maker();
    if (m_codeFilter && m_code)
        f.codeText = m_code->text().trimmed();
    else if (m_name)
        f.nameWords = m_name->text().trimmed();
    if (visibleTo) {
        try {
            f.visibleGoods = VisibleGoodsOf(*visibleTo, user);
        } catch (const db::DbError&) {
            // An empty list is assigned rather than the field left alone: left alone it would mean
            // no restriction by user.
            f.visibleGoods = QStringList();
        }
    }
    return f;
}

bool GoodsLookups::enterInBox(QObject* o) const
{
    if (o == CbGroup)
        (CbSection->isEnabled() ? CbSection : CbMaker)->setFocus();
    else if (o == CbSection)
        CbMaker->setFocus();
    else
        return false;
    return true;
}

void GoodsLookups::reload()
{
    auto fill = [&](QComboBox* b, const QString& sql) {
        // Clearing and refilling moves the current index, which would otherwise run the group
        // handler for each such change and move the focus.
        const QSignalBlocker block(b);
        b->clear();
        // Row 0 is blank with an empty code and stands for "no choice"; clear() and the isEmpty
        // tests rely on it.
        b->addItem(QString(), QString());
        try {
            db::Query q(m_conn, sql);
            q.exec();
            while (q.next())
                b->addItem(q.at(1).toString(), q.at(0).toString());
        } catch (const db::DbError& e) {
            // After a failed reading the box keeps its blank row and whatever rows had arrived, so
            // the window stays usable.
            app::ReportUnhandledException(e);
        }
    };
    fill(CbGroup, QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 1 ORDER BY "
                                 "GI_Code"));
    fill(CbMaker, QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY SZ_Name"));
    loadSections();
}

void GoodsLookups::loadSections()
{
    const QSignalBlocker block(CbSection);
    CbSection->clear();
    CbSection->addItem(QString(), QString());
    // Without a group there is nothing to look up, and the box is left with just its blank row.
    if (group().isEmpty())
        return;
    try {
        db::Query q(m_conn, QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 2 "
                                           "AND GI_PCode = :G ORDER BY GI_Code"));
        q.bind(QStringLiteral("G"), group()).exec();
        while (q.next())
            CbSection->addItem(q.at(1).toString(), q.at(0).toString());
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
}

QString GoodsLookups::group() const
{
    return CbGroup->currentData().toString();
}
// A disabled box counts as no section, whatever its current row holds.
QString GoodsLookups::section() const
{
    return CbSection->isEnabled() ? CbSection->currentData().toString() : QString();
}
QString GoodsLookups::maker() const
{
    return CbMaker->currentData().toString();
}

// Works by going to the blank row 0. If a group was chosen, the last step runs the group handler,
// which empties and disables the sections and may move the focus, so a caller sets its own focus
// afterwards.
void GoodsLookups::clear()
{
    CbMaker->setCurrentIndex(0);
    CbSection->setCurrentIndex(0);
    CbGroup->setCurrentIndex(0);
}

// The column's SQL is a constant 0, there only to give the mark a place in the source; the real
// state comes from MarkedGoodsModel. The other columns each move one place to the right.
tavrik::ui::GridSource WithMarkColumn(tavrik::ui::GridSource g)
{
    tavrik::ui::GridColumn m = tavrik::ui::GridColumn::of("Mark", QStringLiteral("انتخاب"), "0",
                                                          tavrik::ui::ColumnKind::Integer, true);
    m.width = 50;
    m.sortable = false;
    g.columns.insert(g.columns.begin(), m);
    return g;
}

MarkedGoodsModel::MarkedGoodsModel(db::Connection& c, tavrik::ui::GridSource source,
                                   QSet<QString>& marks, QObject* parent)
    : PagedTableModel(c, std::move(source), parent), m_marks(marks)
{
    // Goes through this->source() because the parameter has been moved from by now. The position
    // is looked up after the mark column was added, so the shift is already counted in.
    m_codeColumn = this->source().columnIndex(QStringLiteral("K_Code"));
}

QString MarkedGoodsModel::codeAt(int row) const
{
    return rawValue(row, m_codeColumn).toString();
}

// In column 0 the check state comes from the set and the text is blanked, which hides the constant
// 0. The tint applies to a marked row in all its columns.
QVariant MarkedGoodsModel::data(const QModelIndex& index, int role) const
{
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return m_marks.contains(codeAt(index.row())) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    if (role == Qt::BackgroundRole && m_marks.contains(codeAt(index.row())))
        return QColor(255, 236, 179);
    return PagedTableModel::data(index, role);
}

// A mark changes only the set in memory; edits of other cells go on to the base class. A value
// other than Checked removes the mark.
bool MarkedGoodsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.column() != 0 || role != Qt::CheckStateRole)
        return PagedTableModel::setData(index, value, role);
    const QString code = codeAt(index.row());
    if (value.toInt() == Qt::Checked)
        m_marks.insert(code);
    else
        m_marks.remove(code);
    // The whole row is announced, not just the box, because its background changes too.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags MarkedGoodsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = PagedTableModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Rows out of range are ignored, including the -1 that an invalid current index gives when the
// list is empty.
void MarkedGoodsModel::toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QString code = codeAt(row);
    setData(index(row, 0), m_marks.contains(code) ? Qt::Unchecked : Qt::Checked,
            Qt::CheckStateRole);
}

namespace {

// Watches a window until its first show, runs what was asked and goes.
class FirstShowWatch : public QObject
{
public:
    // Parented to the window, so it goes with it if the window is never shown.
    FirstShowWatch(QWidget* window, std::function<void()> first)
        : QObject(window), m_first(std::move(first))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o == parent()) {
            // The filter is removed first, so a second show cannot run the callback again. The
            // callback moves to a local and so no longer depends on this object, which is released
            // with deleteLater because its own method is still running.
            o->removeEventFilter(this);
            const std::function<void()> first = std::move(m_first);
            deleteLater();
            first();
        }
        // The show event is let through; the callback has run before the window handles it.
        return false;
    }

private:
    std::function<void()> m_first;
};

} // namespace

void OnFirstShow(QWidget* window, std::function<void()> first)
{
    new FirstShowWatch(window, std::move(first));
}

void PriceWindowReady(QWidget* window, std::function<void()> firstShow)
{
    PreviewKeys(window);
    app::ApplyDefaultGridStyle(window);
    OnFirstShow(window, std::move(firstShow));
}

// Three answers are possible: a null key for other events, escaped after the callback has run, or
// the key with enter set for either Enter key. The pointer belongs to the event and must not be
// kept beyond it.
PriceKey ReadPriceKey(QEvent* e, const std::function<void()>& escape)
{
    if (e->type() != QEvent::KeyPress)
        return {};
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsKey(k, Qt::Key_Escape)) {
        escape();
        return {k, false, true};
    }
    return {k, IsKey(k, Qt::Key_Return) || IsKey(k, Qt::Key_Enter), false};
}

} // namespace tavrik::goods::ui
