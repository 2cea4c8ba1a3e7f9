/*
 * Fills a read-only dialog with the models, batches, serials or property values behind one
 * document line, each on its own page of a stacked widget. The kind number picks both the page and
 * the SQL: ShowKalaDetail reads working and issued documents by header and row id,
 * ShowKalaDetail_BYM the opening receipt by goods code and row id, and both pass their statements
 * to loadModels or loadTable. An opener either sets SKD_FormKind and calls one of them before
 * showing the dialog, or stores arguments with setArgs, which showEvent turns into the same calls.
 * m_loaded tells the two ways apart.
 */
#include "documents/ui/USeletedKala_Detail.h"

#include "app/AppGlobals.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

Q_LOGGING_CATEGORY(lcKalaDetail, "tavrik.documents.tracking.detail")

namespace tavrik::documents::ui {

using db::Query;

namespace {

// The position of a name is its kind, so the list must keep the order of SKD_Kind: "SKD_TmpExp"
// stands at 1 and "SKD_By_Model_Resid" at 9. A kind added to the enum needs its name at the same
// place here.
const char* const kKindNames[] = {
    "SKD_TmpModel",       "SKD_TmpExp",           "SKD_TmpSerial",
    "SKD_PerExp_Havaleh", "SKD_PerModel_Havaleh", "SKD_PerSerial_Havaleh",
    "SKD_PerExp_Resid",   "SKD_PerModel_Resid",   "SKD_PerSerial_Resid",
    "SKD_By_Model_Resid", "SKD_By_Exp_Resid",     "SKD_By_Serial_Resid"};

// Makes an empty table whose column count comes from the headers. loadTable fills cells by
// position, so the headers must stand in the same order as the field lists passed to it.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, headers.size(), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

// Turns a field into cell text: null gives an empty cell, a date or date-time gives only its day
// as 2024/03/09, and anything else its text without surrounding blanks.
QString shown(const db::Field& f)
{
    if (f.isNull())
        return {};
    // The type of the value decides, not the column name, so a date stored as text is shown just
    // as it is stored.
    const QVariant v = f.variant();
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
        return f.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    return f.toString().trimmed();
}

} // namespace

// Compares whole names with their case, so an empty or differently written name gives -1 and the
// caller loads nothing.
int SkdKindOfName(const QString& name)
{
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (name == QLatin1String(kKindNames[i]))
            return i;
    return -1;
}

// Builds all four pages at once but loads no data. The page shown is chosen later by the method
// that loads it.
TFSeletedKala_Detail::TFSeletedKala_Detail(QWidget* owner, db::Connection& year)
    : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("TFSeletedKala_Detail"));
    setWindowTitle(QStringLiteral("جزييات کالا"));
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    // The head boxes take no focus, so the keyboard skips them; they are filled from the stored
    // arguments, or by an opener through the public pointers.
    const auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    LbKalaName = box("LbKalaName");
    LbAnbarName = box("LbAnbarName");
    LbKalaQty = box("LbKalaQty");
    head->addRow(QStringLiteral("نـــــــام کالا :"), LbKalaName);
    head->addRow(QStringLiteral("نام انــــــــبار :"), LbAnbarName);
    head->addRow(QStringLiteral("تعداد :"), LbKalaQty);
    v->addLayout(head);
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    v->addWidget(TitleLabel);
    Pages = new QStackedWidget(this);
    TvModel = new QTreeWidget(this);
    TvModel->setObjectName(QStringLiteral("TvModel"));
    TvModel->setHeaderLabels({QStringLiteral("کد طرح"), QStringLiteral("نام طرح"),
                              QStringLiteral("تعداد"), QStringLiteral("شرح طرح")});
    TvModel->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto* model = new QWidget(this);
    model->setObjectName(QStringLiteral("TbModel"));
    (new QVBoxLayout(model))->addWidget(TvModel);
    TvExp = table(this, "TvExp",
                  {QStringLiteral("تاريخ توليد"), QStringLiteral("شماره توليد"),
                   QStringLiteral("تاريخ انقضاء"), QStringLiteral("تعداد"), QStringLiteral("شرح")});
    auto* exp = new QWidget(this);
    exp->setObjectName(QStringLiteral("TbExp"));
    (new QVBoxLayout(exp))->addWidget(TvExp);
    TvSerial = table(this, "TvSerial",
                     {QStringLiteral("شماره سريال"), QStringLiteral("تاريخ شروع گارانتي"),
                      QStringLiteral("تاريخ پايان گارانتي")});
    auto* serial = new QWidget(this);
    serial->setObjectName(QStringLiteral("TbSerial"));
    (new QVBoxLayout(serial))->addWidget(TvSerial);
    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("TbDetail"));
    auto* f = new QFormLayout(detail);
    // The five property rows start hidden. ShowKalaPropertise shows as many of them as the kind of
    // business uses, and the others keep their place in the form unseen.
    for (int i = 0; i < 5; ++i) {
        LProp[i] = new QLabel(detail);
        LProp[i]->setObjectName(QStringLiteral("LProp%1").arg(i + 1));
        TProp[i] = new QLineEdit(detail);
        TProp[i]->setObjectName(QStringLiteral("TProp%1").arg(i + 1));
        TProp[i]->setReadOnly(true);
        LProp[i]->hide();
        TProp[i]->hide();
        f->addRow(LProp[i], TProp[i]);
    }
    // The order of these calls fixes the page numbers the show methods use: 0 models, 1 batches, 2
    // serials, 3 properties. A new page belongs at the end, or those numbers must change too.
    Pages->addWidget(model);
    Pages->addWidget(exp);
    Pages->addWidget(serial);
    Pages->addWidget(detail);
    v->addWidget(Pages, 1);
    dxButton1 = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(dxButton1, 0, Qt::AlignLeft);
    resize(640, 460);
}

// Builds the two-level tree from two statements. The model statement must return AutoID, M_Code,
// M_Name, Qty and M_Desc, the colour statement C_ModelRowId, C_Code, C_Name, Qty and C_Desc. The
// :H value is bound in both and :R in the first without a test, so the texts must hold them; :K is
// bound only where the text has it.
void TFSeletedKala_Detail::loadModels(const QString& modelSql, const QString& colourSql,
                                      qint64 header, qint64 row, const QString& code)
{
    TvModel->clear();
    Query m(m_year, modelSql);
    m.bind(QStringLiteral("H"), qlonglong(header)).bind(QStringLiteral("R"), qlonglong(row));
    if (modelSql.contains(u":K"))
        m.bind(QStringLiteral("K"), code);
    m.exec();
    // Maps a model's row id to its tree item so the second pass can find the parent. The items
    // belong to TvModel, the map only points at them.
    QHash<qint64, QTreeWidgetItem*> byId;
    while (m.next()) {
        auto* it = new QTreeWidgetItem(
            TvModel, {m[u"M_Code"].toString().trimmed(), m[u"M_Name"].toString(),
                      m[u"Qty"].toQuantity().toString(), m[u"M_Desc"].toString()});
        byId.insert(m[u"AutoID"].toInt64(), it);
    }
    m.close();
    // The colours of the whole document come back; each shows under its own model row only.
    Query c(m_year, colourSql);
    c.bind(QStringLiteral("H"), qlonglong(header));
    if (colourSql.contains(u":K"))
        c.bind(QStringLiteral("K"), code);
    c.exec();
    while (c.next()) {
        // With model rows 7 and 8 loaded, a colour row whose C_ModelRowId is 7 goes under the
        // first. One with 9 belongs to another line of the document, gets a null parent from the
        // map and is skipped.
        QTreeWidgetItem* parent = byId.value(c[u"C_ModelRowId"].toInt64());
        if (!parent)
            continue;
        new QTreeWidgetItem(parent, {c[u"C_Code"].toString().trimmed(), c[u"C_Name"].toString(),
                                     c[u"Qty"].toQuantity().toString(), c[u"C_Desc"].toString()});
    }
    TvModel->expandAll();
}

// Fills a flat table, one row per record, with the fields in the order of the columns. Every name
// in the field list must be a column of the statement's result, which is why the working-table
// statements give their columns aliases such as Manu_ShDate.
void TFSeletedKala_Detail::loadTable(QTableWidget* t, const QString& sql, const QStringList& fields,
                                     qint64 header, qint64 row, const QString& code)
{
    t->setRowCount(0);
    Query q(m_year, sql);
    // The opening-receipt statements find their document by its number and have no :H, so the
    // header id is bound only where the text asks for it.
    if (sql.contains(u":H"))
        q.bind(QStringLiteral("H"), qlonglong(header));
    q.bind(QStringLiteral("R"), qlonglong(row));
    if (sql.contains(u":K"))
        q.bind(QStringLiteral("K"), code);
    q.exec();
    while (q.next()) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int i = 0; i < fields.size(); ++i)
            t->setItem(r, i, new QTableWidgetItem(shown(q[fields.at(i)])));
    }
}

// Loads the page for SKD_FormKind, which must be set beforehand to a kind below
// SKD_By_Model_Resid; for other values the switch leaves page and title as they are. The
// parameters come row first and header second, while loadModels and loadTable take the header
// first.
void TFSeletedKala_Detail::ShowKalaDetail(qint64 KalaRowId, qint64 HeaderId)
{
    // Set before reading, so that the first show does not load again from the stored arguments
    // over what the opener chose.
    m_loaded = true;
    // These names follow the column headers of TvExp one for one: production date, batch number,
    // expiry date, quantity, note.
    const QStringList expFields = {QStringLiteral("Manu_ShDate"), QStringLiteral("BatchNo"),
                                   QStringLiteral("Exp_ShDate"), QStringLiteral("Qty"),
                                   QStringLiteral("Exp_Note")};
    const QStringList serialFields = {QStringLiteral("SerialNu"), QStringLiteral("BWar"),
                                      QStringLiteral("EWar")};
    // Issues and receipts keep their models and colours in tables of the same shape, so one pair
    // of statements serves both. With "Resid", "ID_Resid", "Resid_RowID" and "MResid_RowID" the
    // first reads M_Resid for one header and row, and the second reads C_Resid for the whole
    // header with MResid_RowID as the link to the model row.
    const auto perModel = [&](const char* kind, const char* id, const char* row, const char* mrow) {
        loadModels(
            QStringLiteral("SELECT T.RowID AS AutoID, T.%3 AS KalaRowId, T.A_Code, T.K_Code, "
                           "T.M_Code, T.Qty, M.M_Name, M.M_Desc FROM M_%1 T LEFT JOIN Model "
                           "M ON M.M_Code = T.M_Code WHERE T.%2 = :H AND T.%3 = :R ORDER BY "
                           "T.RowID")
                .arg(QLatin1String(kind), QLatin1String(id), QLatin1String(row)),
            QStringLiteral("SELECT T.RowID AS C_ColorRowId, T.%3 AS C_ModelRowId, T.A_Code, "
                           "T.K_Code, T.M_Code, T.C_Code, T.Qty, C.C_Name, C.C_Desc FROM C_%1 "
                           "T LEFT JOIN Color C ON C.C_Code = T.C_Code WHERE T.%2 = :H ORDER "
                           "BY T.%3")
                .arg(QLatin1String(kind), QLatin1String(id), QLatin1String(mrow)),
            HeaderId, KalaRowId, QString());
    };
    // The three kinds of one group share a title and a page and differ only in the tables they
    // read.
    switch (SKD_FormKind) {
    case SKD_TmpModel:
    case SKD_PerModel_Havaleh:
    case SKD_PerModel_Resid:
        TitleLabel->setText(QStringLiteral("نمايش طرح و رنگ مربوط به کالا"));
        Pages->setCurrentIndex(0);
        // In the working table a row without M_Code takes its code from Val. The join to Model
        // uses the same COALESCE, so that such a row still finds its name and description.
        if (SKD_FormKind == SKD_TmpModel)
            loadModels(
                QStringLiteral("SELECT T.AutoId AS AutoID, T.TmpDetail_RowId AS KalaRowId, "
                               "T.A_Code, T.K_Code, COALESCE(T.M_Code, T.Val) AS M_Code, "
                               "T.Qty, M.M_Name, M.M_Desc FROM Tmp_Model T LEFT JOIN Model "
                               "M ON M.M_Code = COALESCE(T.M_Code, T.Val) WHERE "
                               "T.TmpHeader_id = :H AND T.TmpDetail_RowId = :R ORDER BY "
                               "T.AutoId"),
                QStringLiteral("SELECT T.RowId AS C_ColorRowId, T.Model_RowId AS "
                               "C_ModelRowId, T.A_Code, T.K_Code, T.M_Code, T.C_Code, T.Qty, "
                               "C.C_Name, C.C_Desc FROM Tmp_Color T LEFT JOIN Color C ON "
                               "C.C_Code = T.C_Code WHERE T.TmpHeader_Id = :H ORDER BY "
                               "T.Model_RowId"),
                HeaderId, KalaRowId, QString());
        else if (SKD_FormKind == SKD_PerModel_Havaleh)
            perModel("Havaleh", "ID_Havaleh", "Havaleh_RowID", "MHavaleh_RowID");
        else
            perModel("Resid", "ID_Resid", "Resid_RowID", "MResid_RowID");
        break;
    case SKD_TmpExp:
    case SKD_PerExp_Havaleh:
    case SKD_PerExp_Resid:
        TitleLabel->setText(QStringLiteral("نمايش تاريخ انقصاي مربوط به کالا"));
        Pages->setCurrentIndex(1);
        // The three statements differ in order: working batches come by expiry date, those of
        // issued documents by RowID, which leaves them as they were numbered.
        loadTable(TvExp,
                  SKD_FormKind == SKD_TmpExp
                      ? QStringLiteral("SELECT COALESCE(BatchNo, Val) AS BatchNo, Manu_Date, "
                                       "Manu_Shdate AS Manu_ShDate, Exp_Date, Exp_ShDate, Qty, "
                                       "Exp_Note, A_Code, K_Code FROM Tmp_Exp WHERE TmpHeader_id "
                                       "= :H AND TmpDetail_RowId = :R ORDER BY Exp_ShDate")
                  : SKD_FormKind == SKD_PerExp_Havaleh
                      ? QStringLiteral("SELECT BatchNo, Manu_Date, Manu_ShDate, Exp_Date, "
                                       "Exp_ShDate, Qty, Exp_Note FROM Exp_Havaleh WHERE "
                                       "ID_Havaleh = :H AND Havaleh_RowID = :R ORDER BY RowID")
                      : QStringLiteral("SELECT BatchNo, Manu_Date, Manu_ShDate, Exp_Date, "
                                       "Exp_ShDate, Qty, Exp_Note FROM Exp_Resid WHERE ID_Resid "
                                       "= :H AND Resid_RowID = :R ORDER BY RowID"),
                  expFields, HeaderId, KalaRowId, QString());
        break;
    case SKD_TmpSerial:
    case SKD_PerSerial_Havaleh:
    case SKD_PerSerial_Resid:
        TitleLabel->setText(QStringLiteral("نمايش سريال مربوط به کالا"));
        Pages->setCurrentIndex(2);
        // A working serial row without SerialNu shows Val instead. Working rows are sorted by
        // warranty start and then AutoId, issued ones by serial number.
        loadTable(TvSerial,
                  SKD_FormKind == SKD_TmpSerial
                      ? QStringLiteral("SELECT COALESCE(SerialNu, Val) AS SerialNu, BWar, EWar, "
                                       "A_Code FROM Tmp_Serial WHERE TmpHeader_id = :H AND "
                                       "TmpDetail_RowId = :R ORDER BY BWar, AutoId")
                  : SKD_FormKind == SKD_PerSerial_Havaleh
                      ? QStringLiteral("SELECT SerialNu, BWar, EWar, K_Code, A_Code FROM "
                                       "S_Havaleh WHERE ID_Havaleh = :H AND Havaleh_RowID = :R "
                                       "ORDER BY SerialNu")
                      : QStringLiteral("SELECT SerialNu, BWar, EWar, K_Code, A_Code FROM S_Resid "
                                       "WHERE ID_Resid = :H AND Resid_RowID = :R ORDER BY "
                                       "SerialNu"),
                  serialFields, HeaderId, KalaRowId, QString());
        break;
    default:
        break;
    }
    // The row count is taken from the control on the current page; for models it counts the top
    // level, without the colours.
    qCInfo(lcKalaDetail).noquote()
        << "shown kind" << SKD_FormKind << "header" << HeaderId << "row" << KalaRowId << "rows"
        << (Pages->currentIndex() == 0   ? TvModel->topLevelItemCount()
            : Pages->currentIndex() == 1 ? TvExp->rowCount()
                                         : TvSerial->rowCount());
}

// Shows what the opening receipt holds for one goods row, for the three SKD_By_ kinds.
// SKD_FormKind must be set first, as for ShowKalaDetail, but the document is found through NuGhabz
// and not by a header id.
void TFSeletedKala_Detail::ShowKalaDetail_BYM(const QString& KalaCode, qint64 KalaRowId)
{
    m_loaded = true;
    // The opening-stock receipt is the receipt numbered -1; without the warehouse documents'
    // headers this database holds none, and the lists stay empty.
    const bool known = db::tableExists(m_year, QStringLiteral("H_Ghabz"));
    switch (SKD_FormKind) {
    case SKD_By_Model_Resid:
        TitleLabel->setText(QStringLiteral("نمايش طرح و رنگ مربوط به کالا"));
        Pages->setCurrentIndex(0);
        // loadModels binds :H in any case, so both statements carry ":H = :H". With the 0 passed
        // here it is true for each row and filters nothing; removing it would leave the bound
        // value without a place in the text.
        if (known)
            loadModels(
                QStringLiteral("SELECT T.RowID AS AutoID, T.M_Code, T.Qty, M.M_Name, M.M_Desc "
                               "FROM M_Resid T JOIN H_Ghabz G ON G.Id_Ghabz = T.ID_Resid "
                               "LEFT JOIN Model M ON M.M_Code = T.M_Code WHERE G.NuGhabz = "
                               "-1 AND T.K_Code = :K AND T.Resid_RowID = :R AND :H = :H"),
                QStringLiteral("SELECT T.RowID AS C_ColorRowId, T.MResid_RowID AS "
                               "C_ModelRowId, T.C_Code, T.Qty, C.C_Name, C.C_Desc FROM "
                               "C_Resid T JOIN H_Ghabz G ON G.Id_Ghabz = T.ID_Resid LEFT "
                               "JOIN Color C ON C.C_Code = T.C_Code WHERE G.NuGhabz = -1 AND "
                               "T.K_Code = :K AND :H = :H ORDER BY T.MResid_RowID"),
                0, KalaRowId, KalaCode);
        break;
    case SKD_By_Exp_Resid:
        TitleLabel->setText(QStringLiteral("نمايش تاريخ انقصاي مربوط به کالا"));
        Pages->setCurrentIndex(1);
        // T.* already brings the five fields by the names listed here, so no aliases are needed.
        // The rows come without a set order.
        if (known)
            loadTable(TvExp,
                      QStringLiteral("SELECT T.* FROM Exp_Resid T JOIN H_Ghabz G ON G.Id_Ghabz = "
                                     "T.ID_Resid WHERE G.NuGhabz = -1 AND T.K_Code = :K AND "
                                     "T.Resid_RowID = :R"),
                      {QStringLiteral("Manu_ShDate"), QStringLiteral("BatchNo"),
                       QStringLiteral("Exp_ShDate"), QStringLiteral("Qty"),
                       QStringLiteral("Exp_Note")},
                      0, KalaRowId, KalaCode);
        break;
    case SKD_By_Serial_Resid:
        TitleLabel->setText(QStringLiteral("نمايش سريال مربوط به کالا"));
        Pages->setCurrentIndex(2);
        if (known)
            loadTable(TvSerial,
                      QStringLiteral("SELECT T.* FROM S_Resid T JOIN H_Ghabz G ON G.Id_Ghabz = "
                                     "T.ID_Resid WHERE G.NuGhabz = -1 AND T.K_Code = :K AND "
                                     "T.Resid_RowID = :R"),
                      {QStringLiteral("SerialNu"), QStringLiteral("BWar"), QStringLiteral("EWar")},
                      0, KalaRowId, KalaCode);
        break;
    default:
        break;
    }
}

// Shows the named properties of the goods itself, with no document involved, so it needs only the
// goods code and ignores SKD_FormKind.
void TFSeletedKala_Detail::ShowKalaPropertise(const QString& KalaCode)
{
    m_loaded = true;
    TitleLabel->setText(QStringLiteral("نمايش جزئيات کالا"));
    Pages->setCurrentIndex(3);
    const QString captions[5] = {app::KPropCaption1, app::KPropCaption2, app::KPropCaption3,
                                 app::KPropCaption4, app::KPropCaption5};
    const int kind = app::Installation.BusinessKind;
    // The kind of business sets how many of the five properties are in use: 6 shows all five, 3
    // the first two, 4 only the first, and a kind not listed, such as 1, shows none.
    const int shown = (kind == 2 || kind == 6 || kind == 7 || kind == 12) ? 5
                      : kind == 3                                         ? 2
                      : (kind == 4 || kind == 5)                          ? 1
                                                                          : 0;
    // A caption and its box are switched together. All five are set each time, so a second call
    // with another kind of business leaves no old row visible.
    for (int i = 0; i < 5; ++i) {
        LProp[i]->setText(captions[i]);
        LProp[i]->setVisible(i < shown);
        TProp[i]->setVisible(i < shown);
    }
    // The left joins keep the goods' row even when some of its property ids are unset or unknown.
    // PName1 to PName5 come in the order of the boxes, which are filled by position below.
    Query q(m_year, QStringLiteral(
                        "SELECT P1.KPr_Name AS PName1, P2.KPr_Name AS PName2, P3.KPr_Name AS "
                        "PName3, P4.KPr_Name AS PName4, P5.KPr_Name AS PName5 FROM KalaId K LEFT "
                        "JOIN Kala_Prop1 P1 ON K.K_PropID1 = P1.KPr1_ID LEFT JOIN Kala_Prop2 P2 ON "
                        "K.K_PropID2 = P2.KPr2_ID LEFT JOIN Kala_Prop3 P3 ON K.K_PropID3 = "
                        "P3.KPr3_ID LEFT JOIN Kala_Prop4 P4 ON K.K_PropID4 = P4.KPr4_ID LEFT JOIN "
                        "Kala_Prop5 P5 ON K.K_PropID5 = P5.KPr5_ID WHERE K.K_Code = :K"));
    q.bind(QStringLiteral("K"), KalaCode);
    if (q.first())
        for (int i = 0; i < 5; ++i)
            TProp[i]->setText(q.at(i).toString());
}

// Carries the stored arguments into the dialog and picks the load method. Empty head values are
// passed over, so text already in those boxes stays.
void TFSeletedKala_Detail::readCallerProperties()
{
    const app::LineDetailArgs& a = m_args;
    if (!a.goodsName.isEmpty())
        LbKalaName->setText(a.goodsName);
    if (!a.warehouseName.isEmpty())
        LbAnbarName->setText(a.warehouseName);
    if (!a.quantity.isEmpty())
        LbKalaQty->setText(a.quantity);
    const QString& kindName = a.kind;
    const QString& code = a.goodsCode;
    // A goods code without a kind asks for the properties. With a kind given, the code matters
    // only to the opening-receipt branch below.
    if (kindName.isEmpty() && !code.isEmpty()) {
        ShowKalaPropertise(code);
        return;
    }
    const int kind = SkdKindOfName(kindName);
    // An unknown name, or neither kind nor code, loads nothing and leaves m_loaded false, so the
    // arguments are read again at the next show.
    if (kind < 0)
        return;
    SKD_FormKind = kind;
    // Relies on the SKD_By_ kinds standing last in the enum: "SKD_By_Exp_Resid" is 10 and goes to
    // the opening receipt, "SKD_PerSerial_Resid" is 8 and goes to an issued document.
    if (kind >= SKD_By_Model_Resid)
        ShowKalaDetail_BYM(code, a.lineRowId);
    else
        ShowKalaDetail(a.lineRowId, a.headerId);
}

void TFSeletedKala_Detail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // When a show method was called first, the stored arguments are skipped as a whole, the three
    // head values included.
    if (!m_loaded)
        readCallerProperties();
    // The button holds the focus from the start, so Space or Enter closes the dialog.
    dxButton1->setFocus();
}

void TFSeletedKala_Detail::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with a rejected result; this makes the key end the dialog
        // the same way as the button.
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::documents::ui
