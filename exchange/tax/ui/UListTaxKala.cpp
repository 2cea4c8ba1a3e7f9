/*
 * Keeps one goods grid and two overlay panels that work on the grid's current row. A change of
 * name or code, or a filter command, ends in reloadGoods, which loads a fresh paged model and
 * swaps it in. The panels read the current goods through goodsValue, pass the identifier on with
 * the year's connection and call reloadGoods again so that the grid shows the result. The
 * identifier list and the import share a second connection, m_side, opened by whichever needs it
 * first. While a panel is open the main area is disabled, so the user cannot move to other goods
 * beneath it.
 */
#include "exchange/tax/ui/UListTaxKala.h"

#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "platform/workbook/Workbook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The category lets through warnings and above by default; the qCInfo lines below appear only when
// a logging rule switches them on.
Q_LOGGING_CATEGORY(lcTaxGoods, "tavrik.exchange.taxgoods", QtWarningMsg)

namespace tavrik::exchange::tax::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;
using tavrik::ui::GridView;
using tavrik::ui::PagedTableModel;

namespace {

// Describes the identifier grid. The order of the columns is a contract: reloadIdentifiers and
// assignIdentifier read them by position, Tax 0, Taxable 1, Desc 2 and ID 3, so a column inserted
// before the end shifts what they pick up.
GridSource identifierSource()
{
    GridSource s;
    s.from = "TaxKalaExcel";
    s.key = "RowID";
    auto col = [&](const char* name, const char* title, db::SqlFragment expr, ColumnKind kind,
                   int width) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.width = width;
        s.columns.push_back(c);
    };
    col("Tax", "مالیات", "Tax", ColumnKind::Money, 60);
    col("Taxable", "مالیات پذیر", "Taxable", ColumnKind::Boolean, 70);
    // DESC is a reserved word in SQL, hence the quotes around the column name.
    col("Desc", "نام مالیاتی", "\"Desc\"", ColumnKind::Text, 330);
    // back() is the column just added, so this has to follow the Desc call directly.
    s.columns.back().searchable = true;
    col("ID", "شناسه مالیاتی", "ID", ColumnKind::Text, 130);
    return s;
}

// Refills a combo from a query that must select the code first and the name second: the name is
// shown and the code kept as item data. It does not catch database errors, so each caller wraps it
// in a try block.
void fillCombo(QComboBox* box, db::Connection& c, const QString& sql,
               const std::vector<std::pair<QString, db::Value>>& binds = {})
{
    box->clear();
    // The blank first entry stands for "no choice": its data is an empty string, which the callers
    // read as no code, and clearFilter returns to it by index 0.
    box->addItem(QString(), QString());
    db::Query q(c, sql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    for (q.exec(); q.next();)
        box->addItem(q.at(1).toString(), q.at(0).toString());
}

} // namespace

// Builds the filter row, the goods grid and both hidden panels, connecting the handlers as it
// goes, then fills the combos and loads the first list. The data comes last because reloadGoods
// reads every filter control and hands its model to the grid.
TFListTaxKala::TFListTaxKala(QWidget* owner, db::Connection& year, QString sideFolder)
    : QDialog(owner), m_year(year), m_sideFolder(std::move(sideFolder))
{
    setObjectName(QStringLiteral("FListTaxKala"));
    setWindowTitle(QStringLiteral("تعیین مشخصات مالیاتی  کالا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(960, 640);

    m_main = new QWidget(this);
    EdName = new QLineEdit(m_main);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setPlaceholderText(QStringLiteral("نام کالا"));
    EdCode = new QLineEdit(m_main);
    EdCode->setObjectName(QStringLiteral("EdCode"));
    EdCode->setPlaceholderText(QStringLiteral("کد کالا"));
    CbGroup = new QComboBox(m_main);
    CbGroup->setObjectName(QStringLiteral("CbGroup"));
    CbSection = new QComboBox(m_main);
    CbSection->setObjectName(QStringLiteral("CbSection"));
    // A section only means something inside a group, so the combo stays disabled until a group is
    // chosen.
    CbSection->setEnabled(false);
    CbMaker = new QComboBox(m_main);
    CbMaker->setObjectName(QStringLiteral("CbMaker"));
    auto* apply = new QPushButton(QStringLiteral("فيلتر گذاري = F6"), m_main);
    auto* clear = new QPushButton(QStringLiteral("حذف فيلتر = Delete"), m_main);
    // Reachable by Tab but not focused by a click, so a click on the button does not itself take
    // the focus from the box or grid in use.
    apply->setFocusPolicy(Qt::TabFocus);
    clear->setFocusPolicy(Qt::TabFocus);
    connect(apply, &QPushButton::clicked, this, [this] { applyFilter(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearFilter(); });
    // Name and code exclude each other: text in one clears the other. The isEmpty test ends the
    // chain. With "12" in the code box, typing "a" as a name clears the code; that fires the code
    // handler, which finds its own box empty and leaves the name alone.
    connect(EdName, &QLineEdit::textChanged, this, [this] {
        if (!EdName->text().isEmpty())
            EdCode->clear();
        reloadGoods();
    });
    connect(EdCode, &QLineEdit::textChanged, this, [this] {
        if (!EdCode->text().isEmpty())
            EdName->clear();
        reloadGoods();
    });
    // Choosing a group swaps the section list for the level 2 entries whose parent code is that
    // group. The goods are not reloaded here; the combos take effect at the next reloadGoods, from
    // F6, the filter button or a change of name or code.
    connect(CbGroup, &QComboBox::currentIndexChanged, this, [this] {
        const QString group = CbGroup->currentData().toString();
        CbSection->setEnabled(!group.isEmpty());
        // Caught inside the handler because Qt does not support exceptions passing through signal
        // delivery.
        try {
            fillCombo(CbSection, m_year,
                      QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 2 AND "
                                     "GI_PCode = :P ORDER BY GI_Code"),
                      {{QStringLiteral("P"), group}});
        } catch (const std::exception& e) {
            app::ReportUnhandledException(e);
        }
    });
    auto* filters = new QHBoxLayout;
    filters->addWidget(EdName, 2);
    filters->addWidget(EdCode, 1);
    filters->addWidget(new QLabel(QStringLiteral("گروه :"), m_main));
    filters->addWidget(CbGroup, 1);
    filters->addWidget(new QLabel(QStringLiteral("بخش :"), m_main));
    filters->addWidget(CbSection, 1);
    filters->addWidget(new QLabel(QStringLiteral("سازنده :"), m_main));
    filters->addWidget(CbMaker, 1);
    filters->addWidget(apply);
    filters->addWidget(clear);

    cxGrid1 = new GridView(m_main);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The key passed with the signal is ignored: showIdentifiers works from the grid's current
    // row.
    connect(cxGrid1, &GridView::rowActivated, this, [this](qint64) { showIdentifiers(); });

    BtnImport = new QToolButton(m_main);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnImport->setText(QStringLiteral("بروزرسانی جدول اطلاعات مالیاتی کالا"));
    // The button face starts the import, while its arrow opens the menu with the replace option.
    BtnImport->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(BtnImport);
    // One checkable action serves both the button's menu and the grid's popup menu, so the two
    // show the same state. Checking it starts nothing; importFile reads it when an import runs.
    ActReplace = menu->addAction(QStringLiteral("بروزرسانی جدول با حذف اطلاعات قبلی"));
    ActReplace->setCheckable(true);
    BtnImport->setMenu(menu);
    cxGrid1->addPopupAction(ActReplace);
    connect(BtnImport, &QToolButton::clicked, this, [this] { importList(); });
    BtnManual = new QPushButton(QStringLiteral("وارد کردن مشخصات به صورت دستی"), m_main);
    BtnManual->setObjectName(QStringLiteral("BtnManual"));
    connect(BtnManual, &QPushButton::clicked, this, [this] { showManual(); });
    BtnClose = new QPushButton(QStringLiteral("Esc  بازگشت"), m_main);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
    // The list type is spelled out because the pointers are of different classes and no common
    // type would be deduced.
    for (QWidget* b : std::initializer_list<QWidget*>{BtnImport, BtnManual, BtnClose})
        b->setFocusPolicy(Qt::TabFocus);
    auto* footer = new QHBoxLayout;
    footer->addWidget(BtnImport);
    footer->addWidget(BtnManual);
    footer->addStretch(1);
    footer->addWidget(BtnClose);
    auto* ml = new QVBoxLayout(m_main);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addLayout(filters);
    ml->addWidget(cxGrid1, 1);
    ml->addLayout(footer);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_main);

    // The identifier list over the window.
    PnlIds = new QFrame(this);
    PnlIds->setObjectName(QStringLiteral("PnlIds"));
    PnlIds->setFrameShape(QFrame::Box);
    // The panel lies over other controls; without a filled background they would show through it.
    PnlIds->setAutoFillBackground(true);
    LblIdsTitle = new QLabel(PnlIds);
    EdIdSearch = new QLineEdit(PnlIds);
    EdIdSearch->setObjectName(QStringLiteral("EdIdSearch"));
    cxGridIds = new GridView(PnlIds);
    cxGridIds->setObjectName(QStringLiteral("cxGridIds"));
    cxGridIds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridIds->setSelectionBehavior(QAbstractItemView::SelectRows);
    MemoDesc = new QPlainTextEdit(PnlIds);
    MemoDesc->setReadOnly(true);
    MemoDesc->setMaximumHeight(60);
    MemoDesc->setFocusPolicy(Qt::NoFocus);
    auto* choose = new QPushButton(QStringLiteral("انتخاب"), PnlIds);
    auto* back = new QPushButton(QStringLiteral("بازگشت"), PnlIds);
    connect(choose, &QPushButton::clicked, this, [this] { assignIdentifier(); });
    connect(back, &QPushButton::clicked, this, [this] { setPanelOpen(PnlIds, false); });
    connect(cxGridIds, &GridView::rowActivated, this, [this](qint64) { assignIdentifier(); });
    // m_ids stays null until the side list has been read once. Text entered before that is not
    // lost, as reloadIdentifiers applies the box's content to the new model.
    connect(EdIdSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_ids)
            m_ids->setSearch(t.trimmed());
    });
    connect(EdIdSearch, &QLineEdit::returnPressed, this, [this] { cxGridIds->setFocus(); });
    auto* il = new QVBoxLayout(PnlIds);
    il->addWidget(LblIdsTitle);
    il->addWidget(EdIdSearch);
    il->addWidget(cxGridIds, 1);
    il->addWidget(MemoDesc);
    auto* ib = new QHBoxLayout;
    ib->addWidget(choose);
    ib->addStretch(1);
    ib->addWidget(back);
    il->addLayout(ib);
    PnlIds->hide();

    // Manual entry.
    PnlManual = new QFrame(this);
    PnlManual->setObjectName(QStringLiteral("PnlManual"));
    PnlManual->setFrameShape(QFrame::Box);
    PnlManual->setAutoFillBackground(true);
    EdTaxId = new QLineEdit(PnlManual);
    EdTaxId->setObjectName(QStringLiteral("EdTaxId"));
    // The limit also applies to setText, so a longer stored value is cut when showManual loads it.
    EdTaxId->setMaxLength(30);
    EdTaxName = new QLineEdit(PnlManual);
    EdTaxName->setObjectName(QStringLiteral("EdTaxName"));
    EdTaxName->setMaxLength(100);
    ChkRates = new QCheckBox(QStringLiteral("تعريف درصد ماليات و عوارض"), PnlManual);
    EdTaxRate = new QDoubleSpinBox(PnlManual);
    EdDutyRate = new QDoubleSpinBox(PnlManual);
    for (QDoubleSpinBox* b : {EdTaxRate, EdDutyRate}) {
        // Range and decimals bind setValue as well as typing: a stored rate of 120 would show as
        // 100, and 9.04 as 9.0.
        b->setRange(0, 100);
        b->setDecimals(1);
        b->setSingleStep(0.5);
        b->setEnabled(false);
    }
    // The signal comes only on a change of state. That suffices because the boxes start disabled,
    // matching the unchecked ChkRates.
    connect(ChkRates, &QCheckBox::toggled, this, [this](bool on) {
        EdTaxRate->setEnabled(on);
        EdDutyRate->setEnabled(on);
    });
    connect(EdTaxId, &QLineEdit::returnPressed, this, [this] { EdTaxName->setFocus(); });
    connect(EdTaxName, &QLineEdit::returnPressed, this, [this] { ChkRates->setFocus(); });
    auto* save = new QPushButton(QStringLiteral("انتخاب"), PnlManual);
    auto* cancel = new QPushButton(QStringLiteral("بازگشت"), PnlManual);
    connect(save, &QPushButton::clicked, this, [this] { saveManual(); });
    connect(cancel, &QPushButton::clicked, this, [this] { setPanelOpen(PnlManual, false); });
    auto* gl = new QGridLayout(PnlManual);
    auto* notice = new QLabel(QStringLiteral(" لطفا در ورود اطلاعات دقت لازم داشته باشید . در صورت "
                                             "عدم صحت اطلاعات، صورت حساب های مربوط به این کالا "
                                             "بطور صحیح ارسال نخواهند شد "),
                              PnlManual);
    notice->setWordWrap(true);
    gl->addWidget(new QLabel(QStringLiteral("شناسه مالیاتی :"), PnlManual), 0, 0);
    gl->addWidget(EdTaxId, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("نام مالیاتی :"), PnlManual), 1, 0);
    gl->addWidget(EdTaxName, 1, 1);
    gl->addWidget(ChkRates, 2, 0, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("درصد ماليات  :"), PnlManual), 3, 0);
    gl->addWidget(EdTaxRate, 3, 1);
    gl->addWidget(new QLabel(QStringLiteral("درصد عوارض :"), PnlManual), 4, 0);
    gl->addWidget(EdDutyRate, 4, 1);
    gl->addWidget(notice, 5, 0, 1, 2);
    gl->addWidget(save, 6, 0);
    gl->addWidget(cancel, 6, 1, Qt::AlignLeft);
    PnlManual->hide();

    // Enter belongs to the boxes and grids, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // The loop above had to wait until all the buttons existed, since findChildren sees only those
    // already created. With no automatic default button left, Enter in these boxes just moves the
    // focus to the grid.
    connect(EdName, &QLineEdit::returnPressed, this, [this] { cxGrid1->setFocus(); });
    connect(EdCode, &QLineEdit::returnPressed, this, [this] { cxGrid1->setFocus(); });
    app::ApplyDefaultGridStyle(this);
    // A failed query is reported and the window still opens. If the group query throws, CbMaker is
    // left without entries; its current data then reads as an empty string, as the blank entry's
    // would. Filling CbGroup already runs its change handler once, because the first item added
    // becomes the current one.
    try {
        fillCombo(CbGroup, m_year,
                  QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 1 ORDER BY "
                                 "GI_Code"));
        fillCombo(CbMaker, m_year,
                  QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY SZ_Name"));
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
    reloadGoods();
    EdName->setFocus();
    qCInfo(lcTaxGoods).noquote() << "side database in" << m_sideFolder;
}

TFListTaxKala::~TFListTaxKala() = default;

// Builds a new model from the present filter state, loads its first page and only then replaces
// the old one. If loading fails, the new model is dropped and the grid keeps the list it had.
void TFListTaxKala::reloadGoods()
{
    GoodsTaxFilter f;
    f.name = EdName->text();
    f.code = EdCode->text();
    f.group = CbGroup->currentData().toString();
    // The section counts only while its combo is enabled, that is, while a group is chosen.
    f.section = CbSection->isEnabled() ? CbSection->currentData().toString() : QString();
    f.maker = CbMaker->currentData().toString();
    auto* model = new PagedTableModel(m_year, GoodsTaxSource(f, m_year.engine()), this);
    try {
        model->goFirst();
    } catch (const std::exception& e) {
        delete model;
        app::ReportUnhandledException(e);
        return;
    }
    // Taken before the swap, while the grid still holds the old model. After an assignment this
    // brings the user back to the same goods.
    const std::optional<qint64> current = cxGrid1->currentKey();
    // The grid gets the new model before the old one is deleted, so it never points at a destroyed
    // model. On the first load m_goods is null and the delete does nothing.
    cxGrid1->setGridModel(model);
    delete m_goods;
    m_goods = model;
    // The first row is taken when nothing was current or when the former goods no longer pass the
    // filter.
    if (!current || !cxGrid1->setCurrentKey(*current))
        if (model->rowCount() > 0)
            cxGrid1->setCurrentIndex(model->index(0, 0));
    qCInfo(lcTaxGoods).noquote() << "goods listed" << model->rowCount();
}

void TFListTaxKala::applyFilter()
{
    reloadGoods();
    cxGrid1->setFocus();
}

// Puts the combos back to their blank entries and empties both text boxes, then lists the goods
// again.
void TFListTaxKala::clearFilter()
{
    CbMaker->setCurrentIndex(0);
    // A change to index 0 runs the group handler, which disables CbSection and reduces it to its
    // blank entry; the section needs no reset of its own.
    CbGroup->setCurrentIndex(0);
    EdName->clear();
    EdCode->clear();
    EdName->setFocus();
    // Needed even though clearing the boxes can reload by itself: if both were already empty they
    // send no signal, and the combo changes would not reach the grid.
    reloadGoods();
}

// Reads a raw value of the current goods by column name. It gives an invalid QVariant when there
// is no model, no current row or no such column. Callers turn that into an empty string, so an
// empty K_Code means "no goods to work on".
QVariant TFListTaxKala::goodsValue(const char* column) const
{
    if (!m_goods)
        return {};
    const QModelIndex i = cxGrid1->currentIndex();
    const int c = m_goods->source().columnIndex(QString::fromLatin1(column));
    return i.isValid() && c >= 0 ? m_goods->rawValue(i.row(), c) : QVariant();
}

// Opens a panel over the window or closes it. Both panels are children of the dialog rather than
// of m_main, so disabling m_main blocks the filters, the grid and the footer but leaves the panel
// usable.
void TFListTaxKala::setPanelOpen(QFrame* panel, bool open)
{
    // Comes before the focus change below, because a disabled grid cannot take the focus.
    m_main->setEnabled(!open);
    if (!open) {
        panel->hide();
        cxGrid1->setFocus();
        return;
    }
    // At most 720 by 440, with 40 pixels kept free in each direction. A 960 by 640 window gives
    // the full size; one of 700 by 400 gives 660 by 360.
    QRect r(QPoint(), QSize(qMin(720, width() - 40), qMin(440, height() - 40)));
    r.moveCenter(rect().center());
    panel->setGeometry(r);
    panel->show();
    panel->raise();
}

// Reads the identifier list anew, opening the side database on first use. It reports its own
// errors and does not throw them on, so callers check m_ids rather than catch.
void TFListTaxKala::reloadIdentifiers()
{
    try {
        if (!m_side)
            m_side = OpenSideDatabase(m_sideFolder);
        auto* model = new PagedTableModel(*m_side, identifierSource(), this);
        // The search box keeps its text between openings, so the new model has to start with the
        // same search.
        model->setSearch(EdIdSearch->text().trimmed());
        model->goFirst();
        cxGridIds->setGridModel(model);
        delete m_ids;
        m_ids = model;
        // Connected after the swap, so that it listens to the selection model the grid uses now,
        // and after m_ids is set, because the handler reads the description, column 2, from it.
        connect(cxGridIds->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& i) {
                    MemoDesc->setPlainText(
                        i.isValid() && m_ids ? m_ids->rawValue(i.row(), 2).toString() : QString());
                });
        if (model->rowCount() > 0)
            cxGridIds->setCurrentIndex(model->index(0, 3));
        // Sets the description for the starting row directly, and empties it when the search finds
        // nothing.
        MemoDesc->setPlainText(model->rowCount() > 0 ? model->rawValue(0, 2).toString()
                                                     : QString());
    } catch (const std::exception& e) {
        qCWarning(lcTaxGoods).noquote() << "identifiers not read:" << errorMessage(e);
        app::ReportUnhandledException(e);
    }
}

// Opens the identifier list for the current goods and does nothing when there are none. The panel
// opens even if the list could not be read; with m_ids still null, assignIdentifier then returns
// without doing anything.
void TFListTaxKala::showIdentifiers()
{
    if (goodsValue("K_Code").toString().isEmpty())
        return;
    LblIdsTitle->setText(QStringLiteral("انتخاب شناسه برای کالای : ") +
                         goodsValue("K_Name1").toString());
    reloadIdentifiers();
    setPanelOpen(PnlIds, true);
    EdIdSearch->setFocus();
    qCInfo(lcTaxGoods).noquote() << "identifiers listed" << (m_ids ? m_ids->rowCount() : 0);
}

// Copies the chosen identifier to the current goods. It needs a loaded list, a current row in it
// and goods with a code; otherwise it returns silently.
void TFListTaxKala::assignIdentifier()
{
    const QModelIndex i = cxGridIds->currentIndex();
    const QString kCode = goodsValue("K_Code").toString();
    if (!m_ids || !i.isValid() || kCode.isEmpty())
        return;
    TaxIdentifier t;
    // The positions are those set in identifierSource: 3 the ID, 1 Taxable, 0 Tax, 2 Desc.
    t.id = m_ids->rawValue(i.row(), 3).toString();
    t.taxable = m_ids->rawValue(i.row(), 1).toBool();
    t.tax = Currency::fromVariant(m_ids->rawValue(i.row(), 0));
    t.desc = m_ids->rawValue(i.row(), 2).toString();
    try {
        AssignTaxIdentifier(m_year, kCode, t);
    } catch (const std::exception& e) {
        // The panel stays open after a failure, so another identifier can be tried or the list
        // closed.
        app::ReportUnhandledException(e);
        return;
    }
    qCInfo(lcTaxGoods).noquote() << "assigned" << t.id << "to" << kCode;
    reloadGoods();
    setPanelOpen(PnlIds, false);
    ShowInfoMessage(QStringLiteral("انتساب شناسه کالا بدرستی انجام شد ."));
}

// Loads the stored tax values of the current goods into the entry boxes before showing them, so
// saving without changes starts from what the goods already have.
void TFListTaxKala::showManual()
{
    if (goodsValue("K_Code").toString().isEmpty())
        return;
    EdTaxId->setText(goodsValue("K_TaxCode").toString());
    EdTaxName->setText(goodsValue("K_TaxName").toString());
    EdTaxRate->setValue(Currency::fromVariant(goodsValue("TaxRate")).toDouble());
    EdDutyRate->setValue(Currency::fromVariant(goodsValue("DutyRate")).toDouble());
    // If this changes the check, the toggled handler enables or disables the rate boxes to match.
    // Their values can be set before it, since a disabled spin box still accepts setValue.
    ChkRates->setChecked(goodsValue("HasTax").toBool());
    setPanelOpen(PnlManual, true);
    EdTaxId->setFocus();
}

// Collects the entry, has it checked and saves it for the current goods. A refused or failed save
// leaves the panel open with the text as typed.
void TFListTaxKala::saveManual()
{
    ManualTaxEntry e;
    e.id = EdTaxId->text();
    e.name = EdTaxName->text();
    e.rates = ChkRates->isChecked();
    // A rate such as 9.1 has no exact binary form, so the rounding into Currency is stated
    // explicitly.
    e.taxRate = Currency::fromDouble(EdTaxRate->value(), Rounding::HalfAwayFromZero);
    e.dutyRate = Currency::fromDouble(EdDutyRate->value(), Rounding::HalfAwayFromZero);
    // An empty answer means the entry is accepted; any other text is the reason shown to the user.
    const QString refusal = CheckManualTaxEntry(e);
    if (!refusal.isEmpty()) {
        // After the message the focus goes to the first blank field, identifier before name; with
        // both filled in it is sent to the tax rate. The casts give the three branches one common
        // pointer type.
        ShowInfoMessage(refusal);
        (e.id.trimmed().isEmpty()     ? static_cast<QWidget*>(EdTaxId)
         : e.name.trimmed().isEmpty() ? static_cast<QWidget*>(EdTaxName)
                                      : static_cast<QWidget*>(EdTaxRate))
            ->setFocus();
        return;
    }
    try {
        SaveManualTaxEntry(m_year, goodsValue("K_Code").toString(), e);
    } catch (const std::exception& ex) {
        app::ReportUnhandledException(ex);
        return;
    }
    reloadGoods();
    // The rate boxes are not reset here, as showManual loads all the fields again at each opening.
    EdTaxId->clear();
    EdTaxName->clear();
    ChkRates->setChecked(false);
    setPanelOpen(PnlManual, false);
    ShowInfoMessage(QStringLiteral("انتساب شناسه کالا بدرستی انجام شد ."));
}

// Runs without asking anything and turns a std::exception into the returned message. The replace
// option is read at this moment.
QString TFListTaxKala::importFile(const QString& path)
{
    QString failure;
    std::optional<IdentifierImport> done;
    try {
        if (!m_side)
            m_side = OpenSideDatabase(m_sideFolder);
        done = ImportTaxIdentifiers(*m_side, path, ActReplace->isChecked());
        qCInfo(lcTaxGoods).noquote() << "imported" << done->added << "skipped" << done->skipped
                                     << "refused" << done->refused;
    } catch (const std::exception& e) {
        failure = errorMessage(e);
        qCWarning(lcTaxGoods).noquote() << "import failed:" << failure;
    }
    // Either the result pointer is set and the failure text empty, or the pointer is null and the
    // text tells why. The optional is filled only once ImportTaxIdentifiers has returned.
    return ImportMessage(done ? &*done : nullptr, failure);
}

void TFListTaxKala::importList()
{
    if (ShowQuestionMessage(QStringLiteral("بروزرسانی جدول کالاها، چندین دقیقه زمان میبرد . آیا "
                                           "مایل به ادامه کار هستید ؟"),
                            mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("CSV Files(*.csv)"));
    if (path.isEmpty())
        return;
    ShowInfoMessage(importFile(path));
    // A hidden list needs no refresh, because showIdentifiers reads it again at each opening.
    if (PnlIds->isVisible())
        reloadIdentifiers();
}

void TFListTaxKala::closePanels()
{
    if (PnlIds->isVisible())
        setPanelOpen(PnlIds, false);
    else if (PnlManual->isVisible())
        setPanelOpen(PnlManual, false);
}

// F6 is ignored while a panel is open, since filtering could change the current goods that the
// panel is about to write to.
void TFListTaxKala::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F6 && !PnlIds->isVisible() && !PnlManual->isVisible()) {
        applyFilter();
        return;
    }
    if (e->key() == Qt::Key_Delete && EdIdSearch->hasFocus()) {
        EdIdSearch->clear();
        return;
    }
    // Esc is left to QDialog, which calls reject() for it and so reaches the override below.
    QDialog::keyPressEvent(e);
}

// The close button of the window frame also ends up here through QDialog's close handling, so with
// a panel open it closes just the panel.
void TFListTaxKala::reject()
{
    // Esc closes the identifier list (or the manual entry) when it shows, else the window.
    if (PnlIds->isVisible() || PnlManual->isVisible()) {
        closePanels();
        return;
    }
    QDialog::reject();
}

} // namespace tavrik::exchange::tax::ui
