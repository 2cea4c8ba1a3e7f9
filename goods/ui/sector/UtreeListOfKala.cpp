/*
 * A modal picker that walks the user from a warehouse list to a tree of that warehouse's goods
 * and, depending on ShowFormType, down to a model, expiry or serial row. The opener fills
 * ShowFormType and the start page before the first show, because that is when the warehouses and
 * the opening page are read. ACode holds the warehouse in force and has to be set before readList,
 * since child rows are read with it. Goods come in limited pages and child rows when a node is
 * expanded, while the boxes become conditions of the query that listQuery builds. After accept,
 * the Selected_ methods take the result from the warehouse labels and the tree's current row, so
 * they need the tree as the user left it.
 */
#include "goods/ui/sector/UtreeListOfKala.h"

#include "app/AppGlobals.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/procedures/goods_sector.h"
#include "goods/warehouses/Warehouses.h"
#include "platform/db/Query.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

// The default level is warning, so the qCInfo traces below stay silent until this category is
// enabled in the logging rules.
Q_LOGGING_CATEGORY(lcGoodsPicker, "tavrik.goods.picker", QtWarningMsg)

namespace tavrik::goods::ui {

namespace {

const QString kNoWarehouses = QStringLiteral("هنوز هيچ انبار و کالايي براي برنامه تعريف نشده است");
const QString kNoGoods =
    QStringLiteral("هيچ کالايي براي اين انبار تعريف نشده است. لطفا انبار ديگري انتخاب نماييد");
const QString kPickExpiry =
    QStringLiteral("براي مشاهده کاردکس کالا در يک تاريخ انقضاي خاص ، حتماً بايد يک تاريخ خاص را "
                   "انتخاب نماييد");
const QString kPickSerial =
    QStringLiteral("براي مشاهده کاردکس سريال يک کالا ، حتماً بايد يک سريال خاص را انتخاب نماييد");

// Roles of the goods tree's first column.
enum Role
{
    RoleKCode = Qt::UserRole + 1,
    RoleMCode,
    RoleCCode,
    RoleBatch,
    RoleManu,
    RoleExp,
    RoleSerial,
    RoleBwar,
    RoleEwar,
    RoleUserCode,
    RoleNode, // 'K', 'M', 'C', 'E', 'S'; '?' a child not read yet
    RoleChildCode,
    RoleParentCode
};

// The goods nodes a list reads at most; the code and name boxes narrow it.
constexpr int kTreeListPage = 500;
// The goods nodes opened on their serials when a serial is typed.
constexpr int kSerialNodesOpened = 20;

} // namespace

// Each word must occur somewhere in the text, in any order and ignoring case. Spaces, plus and
// minus all separate words, so "AB-12 red" asks for "AB", "12" and "red". An empty filter has no
// words and matches every text.
bool MatchesWords(const QString& text, const QString& filter)
{
    // Static, so the pattern is compiled once and not at each call.
    static const QRegularExpression parts(QStringLiteral("[\\s+\\-]+"));
    for (const QString& w : filter.trimmed().split(parts, Qt::SkipEmptyParts))
        if (!text.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

// Builds the widgets and their connections for all kinds alike. What depends on ShowFormType waits
// for showEvent or is read inside the slots when they run.
TFtreeListOfKala::TFtreeListOfKala(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FtreeListOfKala"));
    setWindowTitle(QStringLiteral("انتخاب"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    auto* anbar = new QWidget(Notebook1);
    anbar->setObjectName(QStringLiteral("ANBAR"));
    EdAnbarCode = new QLineEdit(anbar);
    EdAnbarCode->setObjectName(QStringLiteral("EdAnbarCode"));
    EdAnbarCode->setLayoutDirection(Qt::LeftToRight);
    EdAnbarName = tavrik::ui::MakeTextBox(anbar, "EdAnbarName", 100);
    GrdAnbar = new QTableView(anbar);
    GrdAnbar->setObjectName(QStringLiteral("GrdAnbar"));
    GrdAnbar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdAnbar->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdAnbar->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdAnbar->horizontalHeader()->setStretchLastSection(true);
    // Column 0 is the name and column 1 the code. The two search boxes and ChooseWarehouse address
    // the columns by these numbers, so a new order has to be made there too.
    m_anbar = new QStandardItemModel(this);
    m_anbar->setHorizontalHeaderLabels({QStringLiteral("نام انبار"), QStringLiteral("کد انبار")});
    GrdAnbar->setModel(m_anbar);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("کد  :"), anbar));
        h->addWidget(EdAnbarCode, 1);
        h->addWidget(new QLabel(QStringLiteral("نام  :"), anbar));
        h->addWidget(EdAnbarName, 2);
        auto* v = new QVBoxLayout(anbar);
        v->addLayout(h);
        v->addWidget(GrdAnbar, 1);
    }
    // The warehouse page must be added first: the code tells the pages apart by index, 0 for
    // warehouses and 1 for goods.
    Notebook1->addWidget(anbar);

    auto* goods = new QWidget(Notebook1);
    goods->setObjectName(QStringLiteral("KALA_ONLY"));
    LbACode = new QLabel(goods);
    LbACode->setObjectName(QStringLiteral("LbACode"));
    LbAName = new QLabel(goods);
    LbAName->setObjectName(QStringLiteral("LbAName"));
    EdKalaCode = new QLineEdit(goods);
    EdKalaCode->setObjectName(QStringLiteral("EdKalaCode"));
    EdKalaCode->setLayoutDirection(Qt::LeftToRight);
    EdKalaName = tavrik::ui::MakeTextBox(goods, "EdKalaName", 100);
    LbSerial = new QLabel(QStringLiteral("سريال:"), goods);
    EdSerial = tavrik::ui::MakeTextBox(goods, "EdSerial", 100);
    EdSerial->setLayoutDirection(Qt::LeftToRight);
    // Serial numbers are typed in Latin letters: the input method is asked for them while the
    // box has the focus and the layout goes back as it leaves (as in the goods window).
    EdSerial->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    BtnSeek =
        tavrik::ui::MakeButton(goods, "BtnSeek", QStringLiteral("F6"), {},
                               QStringLiteral("فيلتر گذاري = F6"), tavrik::ui::ButtonKeys::NoFocus);
    RbActive = new QRadioButton(QStringLiteral("کالاهاي فعال"), goods);
    RbActive->setObjectName(QStringLiteral("RbActive"));
    // Set before the toggled signals are connected further down, so this first check does not
    // start a reading of the list.
    RbActive->setChecked(true);
    RbAll = new QRadioButton(QStringLiteral("همه کالاها"), goods);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    TreeKala = new QTreeView(goods);
    TreeKala->setObjectName(QStringLiteral("TreeKala"));
    TreeKala->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeKala->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeKala->setUniformRowHeights(true);
    m_goods = new QStandardItemModel(this);
    TreeKala->setModel(m_goods);
    {
        auto* top = new QGridLayout;
        top->addWidget(new QLabel(QStringLiteral("کد انبار :"), goods), 0, 0);
        top->addWidget(LbACode, 0, 1);
        top->addWidget(new QLabel(QStringLiteral("نام انبار :"), goods), 0, 2);
        top->addWidget(LbAName, 0, 3);
        top->addWidget(new QLabel(QStringLiteral("جستجوي کالا"), goods), 1, 0);
        top->addWidget(new QLabel(QStringLiteral("کد  :"), goods), 1, 1);
        top->addWidget(EdKalaCode, 1, 2);
        top->addWidget(new QLabel(QStringLiteral("نام  :"), goods), 1, 3);
        top->addWidget(EdKalaName, 1, 4);
        top->addWidget(BtnSeek, 1, 5);
        top->addWidget(LbSerial, 1, 6);
        top->addWidget(EdSerial, 1, 7);
        top->addWidget(RbActive, 0, 4);
        top->addWidget(RbAll, 0, 5);
        top->setColumnStretch(4, 1);
        auto* v = new QVBoxLayout(goods);
        v->addLayout(top);
        v->addWidget(TreeKala, 1);
    }
    Notebook1->addWidget(goods);

    BtnAnbar = tavrik::ui::MakeButton(this, "BtnAnbar", QStringLiteral("انتخاب انبار"), {}, {},
                                      tavrik::ui::ButtonKeys::NoFocus);
    BtnSelect = tavrik::ui::MakeButton(this, "BtnSelect", QStringLiteral("انتخاب"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    BtnBack = tavrik::ui::MakeButton(this, "BtnBack", QStringLiteral("بازگشت"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAnbar);
    buttons->addStretch(1);
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnBack);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Notebook1, 1);
    main->addLayout(buttons);
    resize(760, 560);

    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnAnbar, &QPushButton::clicked, this, [this] {
        Notebook1->setCurrentIndex(0);
        EdAnbarName->setFocus();
    });
    connect(BtnSelect, &QPushButton::clicked, this, [this] {
        if (Notebook1->currentIndex() == 0)
            ChooseWarehouse();
        else
            ChooseRow();
    });
    connect(GrdAnbar, &QTableView::doubleClicked, this, [this] { ChooseWarehouse(); });
    connect(TreeKala, &QTreeView::doubleClicked, this, [this] { ChooseRow(); });
    // Opening a node is what loads its children. Calls to expand() from code emit the same signal,
    // so they load them as well.
    connect(TreeKala, &QTreeView::expanded, this, &TFtreeListOfKala::readChildren);
    // Moves to the first row whose cell begins with the text. An empty text matches the first row,
    // and a text without a match leaves the current row where it is.
    const auto seek = [this](int column, const QString& text) {
        for (int r = 0; r < m_anbar->rowCount(); ++r)
            if (m_anbar->item(r, column)->text().startsWith(text.trimmed(), Qt::CaseInsensitive)) {
                GrdAnbar->setCurrentIndex(m_anbar->index(r, 0));
                return;
            }
    };
    connect(EdAnbarCode, &QLineEdit::textEdited, this, [seek](const QString& t) { seek(1, t); });
    connect(EdAnbarName, &QLineEdit::textEdited, this, [seek](const QString& t) { seek(0, t); });
    // textChanged also fires for setText and clear, not just for typing. ChooseWarehouse relies on
    // this when it puts DefKalaCode in the box.
    connect(EdKalaCode, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // A changed serial gives a different list, so the next F6 has to search from the start and not
    // go on from the current row.
    connect(EdSerial, &QLineEdit::textChanged, this, [this] {
        NewSearch = true;
        applyFilter();
    });
    connect(BtnSeek, &QPushButton::clicked, this, &TFtreeListOfKala::SeekNext);
    connect(EdKalaName, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (ShowFormType.CanSelectedType != Kala_Serial) {
            applyFilter();
            return;
        }
        // The serial page positions on the first row whose name begins with the text,
        // wherever it stands in the list.
        NewSearch = true;
        // An emptied box leaves the current row alone. The search starts from the top at each
        // change, so typing more letters can also move the choice upwards.
        if (!t.trimmed().isEmpty() && Notebook1->currentIndex() == 1)
            seekRow(t, database::TreeListSeek::Begins, true);
    });
    for (QRadioButton* r : {RbActive, RbAll})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // A switch toggles both buttons, one off and one on; testing "on" makes it a single
            // reading. Without a warehouse or on the warehouse page there is nothing to read
            // again.
            if (on && Notebook1->currentIndex() == 1 && !ACode.isEmpty())
                readList(ACode);
        });
    for (QObject* o : {static_cast<QObject*>(EdAnbarCode), static_cast<QObject*>(EdAnbarName),
                       static_cast<QObject*>(GrdAnbar), static_cast<QObject*>(EdKalaCode),
                       static_cast<QObject*>(EdKalaName), static_cast<QObject*>(EdSerial),
                       static_cast<QObject*>(TreeKala)})
        o->installEventFilter(this);
    app::ApplyDefaultGridStyle(this);
}

TFtreeListOfKala::~TFtreeListOfKala() = default;

// Trimmed and upper-cased because showEvent compares it with "ANBAR" exactly; " anbar " therefore
// works too. A call after the first show has no effect on the page.
void TFtreeListOfKala::SetStartPage(const QString& page)
{
    m_startPage = page.trimmed().toUpper();
}

// The name is also the List_Kind of the goods and child queries, so these strings are more than
// display text. Any kind not listed counts as Kala_Only.
QString TFtreeListOfKala::kindName() const
{
    switch (ShowFormType.CanSelectedType) {
    case Kala_Model:
        return QStringLiteral("Kala_Model");
    case Kala_Exp:
        return QStringLiteral("Kala_Exp");
    case Kala_Serial:
        return QStringLiteral("Kala_Serial");
    default:
        return QStringLiteral("Kala_Only");
    }
}

// On the goods page the answer follows the kind: Kala_Serial gives "KALA_SERIAL", the same name
// showEvent puts on the page widget.
QString TFtreeListOfKala::ActivePageName() const
{
    return Notebook1->currentIndex() == 0 ? QStringLiteral("ANBAR") : kindName().toUpper();
}

// Two filters apply: the SQL drops codes that do not sort below '900', then the visibility list in
// force drops the warehouses it does not allow. An empty result is left for ChooseWarehouse to
// report.
void TFtreeListOfKala::loadWarehouses()
{
    m_anbar->removeRows(0, m_anbar->rowCount());
    const WarehouseVisibility visible = WarehouseVisibility::parse(WarehouseListInForce());
    db::Query q(m_conn,
                QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < '900' ORDER BY "
                               "A_Code"));
    q.exec();
    while (q.next()) {
        // Trimmed before the check, and this trimmed code is what later becomes ACode.
        const QString code = q.at(0).toString().trimmed();
        if (!visible.allows(code))
            continue;
        m_anbar->appendRow({new QStandardItem(q.at(1).toString()), new QStandardItem(code)});
    }
    // A current row from the start lets Enter choose at once, without a move in the grid.
    if (m_anbar->rowCount() > 0)
        GrdAnbar->setCurrentIndex(m_anbar->index(0, 0));
}

void TFtreeListOfKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show prepares the dialog. Shown again, it keeps its page, warehouses and
    // tree, so a later change of ShowFormType does not bring a new list here.
    if (m_shown)
        return;
    m_shown = true;
    // The constructor could only give the goods page a general name; the kind is settled by now.
    Notebook1->widget(1)->setObjectName(kindName().toUpper());
    const bool serial = ShowFormType.CanSelectedType == Kala_Serial;
    LbSerial->setVisible(serial);
    EdSerial->setVisible(serial);
    BtnSeek->setVisible(serial);
    loadWarehouses();
    // Starting at the warehouses leaves the goods unread until ChooseWarehouse has a warehouse to
    // read them for.
    if (m_startPage == u"ANBAR") {
        Notebook1->setCurrentIndex(0);
        EdAnbarName->setFocus();
        qCInfo(lcGoodsPicker).noquote() << "picker warehouses" << m_anbar->rowCount();
        return;
    }
    // The warehouse comes from the opener here. ACode is set before Select_Tree reads with it, and
    // the labels are set because the Selected_ methods return their text.
    ACode = ShowFormType.A_code;
    LbACode->setText(ShowFormType.A_code);
    LbAName->setText(ShowFormType.A_Name);
    Notebook1->setCurrentIndex(1);
    Select_Tree();
    EdKalaName->setFocus();
}

// Reads the goods and, for Kala_Model with a preset K_code, goes to that goods. With KMFT_Kala the
// goods just becomes current; with KMFT_Model it is also opened, so its children show while the
// goods itself stays current.
void TFtreeListOfKala::Select_Tree()
{
    readList(ACode);
    if (ShowFormType.CanSelectedType == Kala_Model) {
        TreeKala->collapseAll();
        if ((ShowFormType.Kala_Model_FindType == KMFT_Kala ||
             ShowFormType.Kala_Model_FindType == KMFT_Model) &&
            !ShowFormType.K_code.trimmed().isEmpty()) {
            // The goods is sought in the whole list (a bound code), not only in the page read.
            database::TreeListQuery q = listQuery();
            q.K_Code = ShowFormType.K_code;
            q.limit = 1;
            const auto found = database::TreeListGoods(m_conn, q);
            // showGoods may read the tree again from this goods on, so no index taken before this
            // call may be used after it.
            const QModelIndex i = found.isEmpty() ? QModelIndex() : showGoods(found.first());
            if (i.isValid()) {
                makeCurrent(i);
                if (ShowFormType.Kala_Model_FindType == KMFT_Model)
                    TreeKala->expand(i);
            }
            qCInfo(lcGoodsPicker).noquote()
                << "picker preset" << ShowFormType.K_code << "found" << i.isValid();
        }
    }
}

namespace {

// Builds one tree row, with the codes and dates kept as roles on the first cell. The columns must
// match the headers in readList: three for Kala_Only and Kala_Model, four for Kala_Exp, five for
// Kala_Serial.
QList<QStandardItem*> nodeItems(const database::TreeListRow& r, TCanSelectedType kind)
{
    auto* name = new QStandardItem(r.Name);
    name->setData(r.K_Code, RoleKCode);
    name->setData(r.M_Code, RoleMCode);
    name->setData(r.C_Code, RoleCCode);
    name->setData(r.BatchNo, RoleBatch);
    name->setData(r.Manu_Date, RoleManu);
    name->setData(r.Exp_Date, RoleExp);
    name->setData(r.SerialNu, RoleSerial);
    name->setData(r.Bwar, RoleBwar);
    name->setData(r.EWar, RoleEwar);
    name->setData(r.K_UserCode, RoleUserCode);
    // The kind of node is the first letter of its Child_Code, so "M:12" is stored as "M".
    // ChooseRow and the Selected_ methods decide by this letter.
    name->setData(r.Child_Code.left(1), RoleNode);
    name->setData(r.Child_Code, RoleChildCode);
    name->setData(r.Parent_Code, RoleParentCode);
    QList<QStandardItem*> cols{name, new QStandardItem(r.Mojodi.toString()),
                               new QStandardItem(r.K_UserCode)};
    if (kind == Kala_Exp)
        cols << new QStandardItem(r.BatchNo);
    if (kind == Kala_Serial)
        cols << new QStandardItem(r.Bwar) << new QStandardItem(r.EWar);
    // A node that may have children gets a stand-in child, read when the node is opened.
    const bool opens =
        (kind == Kala_Model && (r.Parent_Code.isEmpty() || r.Child_Code.startsWith(u"M:"))) ||
        ((kind == Kala_Exp || kind == Kala_Serial) && r.Parent_Code.isEmpty());
    if (opens) {
        auto* pending = new QStandardItem;
        pending->setData(QStringLiteral("?"), RoleNode);
        name->appendRow(pending);
    }
    return cols;
}

// Carries only the codes that identify a node for the child query. Name, stock, dates and serial
// stay at their defaults, so this is not a full copy of the row.
database::TreeListRow rowOf(const QStandardItem* it)
{
    database::TreeListRow r;
    r.K_Code = it->data(RoleKCode).toString();
    r.M_Code = it->data(RoleMCode).toString();
    r.Child_Code = it->data(RoleChildCode).toString();
    r.Parent_Code = it->data(RoleParentCode).toString();
    r.K_UserCode = it->data(RoleUserCode).toString();
    return r;
}

} // namespace

// The common base of the list, preset and seek queries, which then add their own limit, starting
// name or seek text. Changing a condition here changes all of them alike.
database::TreeListQuery TFtreeListOfKala::listQuery() const
{
    database::TreeListQuery q;
    q.List_Kind = kindName();
    q.A_Code = ACode;
    // 2 asks for all goods, 1 for the active ones.
    q.Active_Kala = RbAll->isChecked() ? 2 : 1;
    q.visibleGoods = VisibleGoodsOf(m_conn, app::ActiveUserCode);
    q.codeWords = EdKalaCode->text();
    // The serial page's name box positions, it does not filter; its serial box does.
    if (ShowFormType.CanSelectedType != Kala_Serial)
        q.nameWords = EdKalaName->text();
    else
        q.serialWords = EdSerial->text();
    q.limit = kTreeListPage;
    return q;
}

// Replaces the tree with one page of goods, starting at fromName when it is given. The result says
// whether the warehouse has goods to offer, not whether the words matched, so ChooseWarehouse can
// tell an empty warehouse from a narrow filter.
bool TFtreeListOfKala::readList(const QString& aCode, const QString& fromName)
{
    database::TreeListQuery q = listQuery();
    q.A_Code = aCode;
    q.fromName = fromName;
    const auto rows = database::TreeListGoods(m_conn, q);
    // Every index into the old tree is void from here on. The header labels go with the rows,
    // which is why they are set again at each reading.
    m_goods->clear();
    const TCanSelectedType kind = ShowFormType.CanSelectedType;
    QStringList headers;
    switch (kind) {
    case Kala_Model:
        headers = {QStringLiteral("نام و طرح و رنگ کالا"), QStringLiteral("موجودي"),
                   QStringLiteral("کد کالا")};
        break;
    case Kala_Exp:
        headers = {QStringLiteral("نام يا تاريخ انقضا"), QStringLiteral("موجودي کالا"),
                   QStringLiteral("کد کالا"), QStringLiteral("شماره توليد")};
        break;
    case Kala_Serial:
        headers = {QStringLiteral(" نام و شماره سريال"), QStringLiteral("موجودي"),
                   QStringLiteral("کد کالا"), QStringLiteral("تاريخ شروع گارانتي"),
                   QStringLiteral("تاريخ پايان گارانتي")};
        break;
    default:
        headers = {QStringLiteral("نام کالا"), QStringLiteral("موجودي"), QStringLiteral("کد کالا")};
    }
    m_goods->setHorizontalHeaderLabels(headers);
    for (const database::TreeListRow& r : rows)
        m_goods->appendRow(nodeItems(r, kind));
    // A flat Kala_Only list needs no room for arrows.
    TreeKala->setRootIsDecorated(kind != Kala_Only);
    TreeKala->header()->setStretchLastSection(false);
    TreeKala->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeKala->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (m_goods->rowCount() > 0)
        TreeKala->setCurrentIndex(m_goods->index(0, 0));
    if (!q.serialWords.trimmed().isEmpty() && m_goods->rowCount() > 0) {
        // A serial typed: the goods holding it open on their serials, the first one current.
        for (int r = 0; r < m_goods->rowCount() && r < kSerialNodesOpened; ++r)
            TreeKala->expand(m_goods->index(r, 0));
        const QModelIndex first = m_goods->index(0, 0, m_goods->index(0, 0));
        if (first.isValid())
            TreeKala->setCurrentIndex(first);
    }
    qCInfo(lcGoodsPicker).noquote()
        << "picker list" << kindName() << aCode << "rows" << rows.size() << "words"
        << q.codeWords + u'|' + q.nameWords + u'|' + q.serialWords << "from" << fromName;
    // With rows, or with no words and no starting name, the answer is known without a second
    // query.
    if (!rows.isEmpty() || (q.codeWords.trimmed().isEmpty() && q.nameWords.trimmed().isEmpty() &&
                            q.serialWords.trimmed().isEmpty() && fromName.isEmpty()))
        return !rows.isEmpty();
    // Nothing matches the words: whether the warehouse has any goods of the kind at all.
    q.codeWords.clear();
    q.nameWords.clear();
    q.serialWords.clear();
    q.fromName.clear();
    // One row is enough to prove there are goods. If "xyz" matches none of 300 goods, the tree is
    // empty but the result is true. The active-goods choice and the user's visible goods still
    // count.
    q.limit = 1;
    return !database::TreeListGoods(m_conn, q).isEmpty();
}

void TFtreeListOfKala::readChildren(const QModelIndex& index)
{
    QStandardItem* node = m_goods->itemFromIndex(index.siblingAtColumn(0));
    if (!node || node->rowCount() != 1 || node->child(0)->data(RoleNode).toString() != u"?")
        return;
    // Removed before the new rows come in; a node without children is then left empty and is not
    // queried again.
    node->removeRow(0);
    // On the serial page the typed serial narrows the children as well, so a goods found by its
    // serial shows the matching ones.
    const auto rows = database::TreeListChildren(
        m_conn, kindName(), ACode, rowOf(node),
        ShowFormType.CanSelectedType == Kala_Serial ? EdSerial->text() : QString());
    for (const database::TreeListRow& r : rows)
        node->appendRow(nodeItems(r, ShowFormType.CanSelectedType));
    qCInfo(lcGoodsPicker).noquote()
        << "picker node" << node->data(RoleChildCode).toString() << "children" << rows.size();
}

// The parent is opened first, since a row under a closed node cannot be scrolled into view. One
// level is enough for the goods rows and their direct children passed here.
void TFtreeListOfKala::makeCurrent(const QModelIndex& i)
{
    if (i.parent().isValid())
        TreeKala->expand(i.parent());
    TreeKala->setCurrentIndex(i);
    TreeKala->scrollTo(i);
}

// Finds the goods by K_Code in the tree, or reads a new page for it. The new page drops the
// earlier rows and closes the opened nodes. The result can still be invalid, so callers test it.
QModelIndex TFtreeListOfKala::showGoods(const database::TreeListRow& goods)
{
    const auto onPage = [&]() -> QModelIndex {
        for (int r = 0; r < m_goods->rowCount(); ++r)
            if (m_goods->item(r, 0)->data(RoleKCode).toString() == goods.K_Code)
                return m_goods->index(r, 0);
        return {};
    };
    QModelIndex i = onPage();
    if (!i.isValid()) {
        // Beyond the page read: the page is read again from this goods on.
        readList(ACode, goods.Name);
        i = onPage();
    }
    return i;
}

// Makes the next row whose name begins with or holds the text current, and returns false if there
// is none. It looks under the current goods first, then lets the database find the next goods, so
// hits beyond the page read are reached too.
bool TFtreeListOfKala::seekRow(const QString& text, database::TreeListSeek how, bool fromStart)
{
    const QString t = text.trimmed();
    const auto matches = [&](const QModelIndex& i) {
        const QString name = i.data().toString();
        return how == database::TreeListSeek::Begins ? name.startsWith(t, Qt::CaseInsensitive)
                                                     : name.contains(t, Qt::CaseInsensitive);
    };
    // The first matching child of a goods node from `row` on.
    const auto childFrom = [&](const QModelIndex& node, int row) -> QModelIndex {
        readChildren(node);
        for (int r = row; r < m_goods->rowCount(node); ++r) {
            const QModelIndex child = m_goods->index(r, 0, node);
            if (child.data(RoleNode).toString() != u"?" && matches(child))
                return child;
        }
        return {};
    };
    database::TreeListQuery q = listQuery();
    if (!fromStart) {
        // The rest of the current goods' rows, then the goods named after it.
        const QModelIndex cur = currentRow();
        const QModelIndex node = cur.parent().isValid() ? cur.parent() : cur;
        if (node.isValid()) {
            // From the third serial of a goods (row 2) the search goes on at row 3; from the goods
            // row itself it begins at its first child, row 0.
            const QModelIndex next = childFrom(node, cur.parent().isValid() ? cur.row() + 1 : 0);
            if (next.isValid()) {
                makeCurrent(next);
                return true;
            }
            // Nothing more under this goods, so the query continues past its name and does not
            // return the same goods again.
            q.fromName = node.data().toString();
            q.pastFromName = true;
        }
    }
    q.seek = how;
    q.seekText = t;
    q.limit = 1;
    const auto found = database::TreeListGoods(m_conn, q);
    qCInfo(lcGoodsPicker).noquote() << "picker seek" << t << "after" << q.fromName << "found"
                                    << (found.isEmpty() ? QString() : found.first().K_Code);
    if (found.isEmpty())
        return false;
    // This can rebuild the tree, so the indexes of the current row taken above are not used after
    // it.
    const QModelIndex node = showGoods(found.first());
    if (!node.isValid())
        return false;
    // If the goods' own name matches, it is the hit. Otherwise its children are searched, and the
    // goods itself is the fallback when none of them matches.
    const QModelIndex child = matches(node) ? QModelIndex() : childFrom(node, 0);
    makeCurrent(child.isValid() ? child : node);
    return true;
}

// NewSearch carries the state between presses: a hit clears it, so the next F6 goes on from there;
// a miss sets it, so the following press starts again from the top.
void TFtreeListOfKala::SeekNext()
{
    if (m_goods->rowCount() == 0) {
        ShowInfoMessage(QStringLiteral("هيچ موردي براي جستجو وجود ندارد"));
        return;
    }
    if (seekRow(EdKalaName->text(), database::TreeListSeek::Holds, NewSearch)) {
        TreeKala->setFocus();
        NewSearch = false;
        return;
    }
    // The text depends on NewSearch, "not found" for a first search and "no more found" for a
    // continued one, so it is chosen before the flag is set again.
    ShowInfoMessage(NewSearch ? QStringLiteral("آيتم مورد نظر يافت نشد")
                              : QStringLiteral("آيتم مورد نظر ديگر يافت نشد"));
    NewSearch = true;
    EdKalaName->setFocus();
    EdKalaName->selectAll();
}

// Runs at each change of a filter box. On the warehouse page it does nothing; ChooseWarehouse
// reads with the same boxes when a warehouse is chosen.
void TFtreeListOfKala::applyFilter()
{
    // The words are conditions of the list's query: a large warehouse is never read whole.
    if (Notebook1->currentIndex() == 1)
        readList(ACode);
}

// Moves to the goods page only if the warehouse has goods; otherwise the user stays on the list to
// choose another. With no warehouses at all the dialog closes as cancelled.
void TFtreeListOfKala::ChooseWarehouse()
{
    if (m_anbar->rowCount() == 0) {
        ShowInfoMessage(kNoWarehouses);
        reject();
        return;
    }
    // Falls back to the first row when the grid has no current one; the check above ensures that
    // row exists.
    const QModelIndex cur =
        GrdAnbar->currentIndex().isValid() ? GrdAnbar->currentIndex() : m_anbar->index(0, 0);
    ACode = m_anbar->item(cur.row(), 1)->text();
    if (!readList(ACode)) {
        ShowInfoMessage(kNoGoods);
        EdAnbarName->setFocus();
        return;
    }
    // Set only after the goods were found, because the Selected_ methods return the warehouse from
    // these labels and not from ACode.
    LbACode->setText(ACode);
    LbAName->setText(m_anbar->item(cur.row(), 0)->text());
    // The page must change before DefKalaCode goes into the code box below, since applyFilter
    // reads nothing while the warehouse page is current.
    Notebook1->setCurrentIndex(1);
    EdKalaName->setFocus();
    // With a preset goods the user chooses just the warehouse: the code narrows the list and
    // ChooseRow then accepts at once, even if no row matches.
    if (ShowFormType.CanSelectedType == Kala_Only && !DefKalaCode.isEmpty()) {
        EdKalaCode->setText(DefKalaCode);
        ChooseRow();
    }
}

// The roles sit on the first column, so a click on another cell of the row is brought back to it.
QModelIndex TFtreeListOfKala::currentRow() const
{
    const QModelIndex i = TreeKala->currentIndex();
    return i.isValid() ? i.siblingAtColumn(0) : QModelIndex();
}

// An invalid index gives an empty string, which lets the Selected_ methods ask for a parent
// without testing whether there is one.
QString TFtreeListOfKala::rowValue(const QModelIndex& i, int role) const
{
    return i.isValid() ? i.data(role).toString() : QString();
}

// Accepts the current row if it is deep enough for the kind. Kala_Only and Kala_Model take any
// row, while Kala_Exp needs an "E" row and Kala_Serial an "S" row.
void TFtreeListOfKala::ChooseRow()
{
    bool any = false;
    for (int r = 0; r < m_goods->rowCount() && !any; ++r)
        any = !TreeKala->isRowHidden(r, {});
    if (!any && DefKalaCode.isEmpty()) {
        ShowInfoMessage(kNoGoods);
        // Cleared while the goods page is still current, so a box that filters and had text brings
        // the list back without its words.
        EdKalaCode->clear();
        EdKalaName->clear();
        EdSerial->clear();
        Notebook1->setCurrentIndex(0);
        EdAnbarName->setFocus();
        return;
    }
    const QModelIndex i = currentRow();
    const QString node = rowValue(i, RoleNode);
    if (ShowFormType.CanSelectedType == Kala_Exp && node != u"E") {
        ShowInfoMessage(kPickExpiry);
        TreeKala->setFocus();
        // Opening the goods shows the rows the message asks the user to choose from.
        TreeKala->expand(i);
        return;
    }
    if (ShowFormType.CanSelectedType == Kala_Serial && node != u"S") {
        ShowInfoMessage(kPickSerial);
        TreeKala->setFocus();
        TreeKala->expand(i);
        return;
    }
    qCInfo(lcGoodsPicker).noquote() << "picker chose" << ACode << rowValue(i, RoleKCode);
    accept();
}

// A preset DefKalaCode wins over the tree, whose current row may be another goods or missing.
SKalaOnlyValue TFtreeListOfKala::Selected_KalaOnly() const
{
    SKalaOnlyValue v{LbACode->text(), LbAName->text(), {}, {}};
    if (!DefKalaCode.isEmpty()) {
        v.K_code = DefKalaCode;
        v.K_Name = DefKalaName;
    } else {
        const QModelIndex i = currentRow();
        v.K_code = rowValue(i, RoleKCode);
        v.K_Name = rowValue(i, Qt::DisplayRole);
    }
    return v;
}

// The names are collected by climbing from the chosen row. A "C" row takes the M name from its
// parent and the goods name from the grandparent; an "M" row leaves the C fields empty, and a
// goods row fills K_code and K_Name alone.
SKalaModelValue TFtreeListOfKala::Selected_KalaModel() const
{
    SKalaModelValue v;
    v.A_code = LbACode->text();
    v.A_Name = LbAName->text();
    const QModelIndex i = currentRow();
    const QString node = rowValue(i, RoleNode);
    v.K_code = rowValue(i, RoleKCode);
    if (node == u"C") {
        v.C_code = rowValue(i, RoleCCode);
        v.C_Name = rowValue(i, Qt::DisplayRole);
        v.M_code = rowValue(i, RoleMCode);
        v.M_Name = rowValue(i.parent(), Qt::DisplayRole);
        v.K_Name = rowValue(i.parent().parent(), Qt::DisplayRole);
    } else if (node == u"M") {
        v.M_code = rowValue(i, RoleMCode);
        v.M_Name = rowValue(i, Qt::DisplayRole);
        v.K_Name = rowValue(i.parent(), Qt::DisplayRole);
    } else {
        v.K_Name = rowValue(i, Qt::DisplayRole);
    }
    return v;
}

SKalaExpValue TFtreeListOfKala::Selected_KalaExp() const
{
    SKalaExpValue v;
    v.A_code = LbACode->text();
    v.A_Name = LbAName->text();
    const QModelIndex i = currentRow();
    v.K_code = rowValue(i, RoleKCode);
    const bool expiry = rowValue(i, RoleNode) == u"E";
    // An "E" row shows its expiry in the name column, so the goods name has to come from its
    // parent.
    v.K_Name = rowValue(expiry ? i.parent() : i, Qt::DisplayRole);
    // The batch number decides for all three fields: when it is empty, the dates stay empty too.
    if (!rowValue(i, RoleBatch).isEmpty()) {
        v.BatchNO = rowValue(i, RoleBatch);
        v.Manu_Date = rowValue(i, RoleManu);
        v.Exp_Date = rowValue(i, RoleExp);
    }
    return v;
}

// Expects a serial row, which ChooseRow ensures before accept. On a goods row K_Name would be
// empty, because there is no parent to take it from.
SKalaSerialValue TFtreeListOfKala::Selected_KalaSerial() const
{
    SKalaSerialValue v;
    v.A_code = LbACode->text();
    v.A_Name = LbAName->text();
    const QModelIndex i = currentRow();
    v.K_code = rowValue(i, RoleKCode);
    v.K_Name = rowValue(i.parent(), Qt::DisplayRole);
    v.SerialNO = rowValue(i, RoleSerial);
    v.BWarDate = rowValue(i, RoleBwar);
    v.EWarDate = rowValue(i, RoleEwar);
    return v;
}

// Moves the focus along the boxes to the list and the tree by keyboard. The first matching test
// wins, so their order matters. Returning true stops the key there; an Enter passed on could press
// a default button of the dialog.
bool TFtreeListOfKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (o == EdAnbarCode && key == Qt::Key_Down) {
        EdAnbarName->setFocus();
        return true;
    }
    if ((o == EdAnbarCode && enter) || (o == EdAnbarName && (enter || key == Qt::Key_Down))) {
        GrdAnbar->setFocus();
        return true;
    }
    if (o == GrdAnbar && enter) {
        ChooseWarehouse();
        return true;
    }
    // F6 works from the name box and the tree, so after a hit has moved the focus to the tree the
    // next press continues the search.
    if ((o == EdKalaName || o == TreeKala) && key == Qt::Key_F6 &&
        ShowFormType.CanSelectedType == Kala_Serial) {
        SeekNext();
        return true;
    }
    // Delete empties the whole box rather than one character, and the change of text then updates
    // the list as typing would.
    if ((o == EdKalaCode || o == EdKalaName) && key == Qt::Key_Delete) {
        static_cast<QLineEdit*>(o)->clear();
        return true;
    }
    const bool serialPage = ShowFormType.CanSelectedType == Kala_Serial;
    if (serialPage && o == EdKalaName && key == Qt::Key_Down) {
        EdKalaCode->setFocus();
        return true;
    }
    // Must stand before the general code box test below. On the serial page Down leads from name
    // to code, so sending it back from code to name would keep the focus going round without
    // reaching the tree.
    if (serialPage && (o == EdKalaCode || o == EdSerial) && (enter || key == Qt::Key_Down)) {
        TreeKala->setFocus();
        return true;
    }
    if (o == EdKalaCode && key == Qt::Key_Down) {
        EdKalaName->setFocus();
        return true;
    }
    // Also serves Enter in the serial page's name box, which none of the serial tests above takes.
    if ((o == EdKalaCode && enter) || (o == EdKalaName && (enter || key == Qt::Key_Down))) {
        TreeKala->setFocus();
        return true;
    }
    if (o == TreeKala && enter) {
        ChooseRow();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
