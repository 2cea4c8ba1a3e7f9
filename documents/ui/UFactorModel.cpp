/*
 * Spreads a line's quantity over models, and a model's quantity over colours, through three
 * dialogs that open one another. TFFactorModel picks a model and opens TFSelectModel for its
 * quantity, which in turn opens TFFactorColor for a model that has colours. They work on the same
 * tracking store data: the line ids, goods codes and context are copied down before the colour
 * dialog runs. Colours are stored while the quantity dialog is still open, but the model's
 * quantity is saved after it is accepted, so cancelling needs the special care in
 * TFSelectModel::done(). Correct_Selected_Color records whether the colours match the quantity
 * typed.
 */
#include "documents/ui/UFactorModel.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/USelectColor_Exp.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/master/UKala_Model.h"
#include "goods/ui/master/UModel_NE.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFactorModel, "tavrik.documents.tracking.model")

namespace tavrik::documents::ui {

namespace {

// Makes a read-only table with single-row selection, so currentRow() alone tells which entry is
// meant. The column count follows from the headers; the callers' refresh() fills the cells by
// fixed index.
QTableWidget* list(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, headers.size(), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QTableWidgetItem* modelCell(const QString& t)
{
    return new QTableWidgetItem(t);
}

// The first row whose `text(row)` starts with `typed`.
template <class L, class F> int findPrefix(const L& rows, const QString& typed, F text)
{
    // The comparison ignores case and outer spaces in the typed text: " ab" finds "Abc". Blank
    // input is a prefix of any non-null text, so emptying a search box by hand goes back to the
    // top of the list. -1 means no match, and callers then leave the current row alone.
    for (int i = 0; i < rows.size(); ++i)
        if (text(rows.at(i)).startsWith(typed.trimmed(), Qt::CaseInsensitive))
            return i;
    return -1;
}

// Shared by the check on OK and the check before the colours open, so both refuse in the same
// words.
const QString kNotEnough = QStringLiteral("مقدار مورد درخواست بيشتر از موجودي طرح کالا است");

} // namespace

// ----- colours of a model row ----------------------------------------------------------------

TFFactorColor::TFFactorColor(QWidget* owner, db::Connection& year) : TrackingDialog(owner, year)
{
    setObjectName(QStringLiteral("TFFactorColor"));
    // The title is left open at its end because TFSelectModel::OpenColours appends the model's
    // name.
    setWindowTitle(QStringLiteral("انتخاب رنگهاي مختلف براي  "));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    EdRequestLabel = new QLabel(this);
    EdSelected = new QLabel(this);
    top->addWidget(new QLabel(QStringLiteral("تعداد مورد درخواست :"), this));
    top->addWidget(EdRequestLabel);
    top->addWidget(new QLabel(QStringLiteral("تعداد انتخاب شده : "), this));
    top->addWidget(EdSelected);
    top->addStretch();
    v->addLayout(top);
    auto* search = new QHBoxLayout;
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = new QLineEdit(this);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    search->addWidget(new QLabel(QStringLiteral("نام رنگ کالا :"), this));
    search->addWidget(cxTextEdit1);
    search->addWidget(new QLabel(QStringLiteral("کد رنگ کالا :"), this));
    search->addWidget(cxTextEdit2);
    BtnNewColor = new QPushButton(QStringLiteral("ايجاد رنگ"), this);
    BtnNewColor->setObjectName(QStringLiteral("BtnNewColor"));
    BtnAssignColor = new QPushButton(QStringLiteral("تخصيص رنگ به طرح"), this);
    BtnAssignColor->setObjectName(QStringLiteral("BtnAssignColor"));
    for (QPushButton* b : {BtnNewColor, BtnAssignColor}) {
        // Keeps Enter in the search boxes from pressing a button; there it moves to the list of
        // colours.
        b->setAutoDefault(false);
        search->addWidget(b);
    }
    connect(BtnNewColor, &QPushButton::clicked, this, &TFFactorColor::NewColorClick);
    connect(BtnAssignColor, &QPushButton::clicked, this, &TFFactorColor::AssignColorClick);
    v->addLayout(search);
    v->addWidget(new QLabel(QStringLiteral("رنگهاي موجود"), this));
    TvExisting = list(this, "TvExisting",
                      {QStringLiteral("کد رنگ"), QStringLiteral("نام رنگ"),
                       QStringLiteral("شرح رنگ"), QStringLiteral("موجودي رنگ")});
    v->addWidget(TvExisting, 1);
    v->addWidget(new QLabel(QStringLiteral("رنگهاي انتخاب شده"), this));
    QTableWidget* rows = makeRowsGrid(
        {QStringLiteral("F4 = اصلاح تعداد انتخابي"), QStringLiteral("F3 = حذف رنگ کالا"),
         QStringLiteral("کد رنگ"), QStringLiteral("نام رنگ"), QStringLiteral("شرح رنگ"),
         QStringLiteral("تعداد")},
        QStringLiteral("F4 = اصلاح تعداد انتخابي"), QStringLiteral("F3 = حذف رنگ کالا"));
    rows->setObjectName(QStringLiteral("TvSelected"));
    v->addWidget(rows, 1);
    m_ok = new QPushButton(QStringLiteral("تاييد  Ctrl+S"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFFactorColor::OkPath);
    v->addWidget(m_ok, 0, Qt::AlignLeft);
    for (QWidget* w : std::initializer_list<QWidget*>{cxTextEdit1, cxTextEdit2, TvExisting})
        w->installEventFilter(this);
    connect(TvExisting, &QTableWidget::cellDoubleClicked, this, [this] { PickColor(); });
    // textEdited fires for typing and not for changes made by code, so the clear() calls in
    // PickColor() do not move the current row.
    connect(cxTextEdit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int i =
            findPrefix(m_existing, t, [](const TrackingStore::ColorRow& c) { return c.C_Name; });
        if (i >= 0)
            TvExisting->setCurrentCell(i, 0);
    });
    connect(cxTextEdit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int i =
            findPrefix(m_existing, t, [](const TrackingStore::ColorRow& c) { return c.C_Code; });
        if (i >= 0)
            TvExisting->setCurrentCell(i, 0);
    });
    resize(760, 560);
}

// EdRequest, Selected_MCode and ModelRowID must be set before this runs, as it shows the request
// and loads both grids by them.
void TFFactorColor::activate()
{
    EdRequestLabel->setText(quantityText(EdRequest));
    refresh();
    cxTextEdit1->setFocus();
}

// Reloads the model's colours and the ones already chosen, and returns the chosen total. Both
// lists are replaced, so callers copy the entry they work on before calling this. Three colours of
// 2, 3 and 5 give 10.
Quantity TFFactorColor::refresh()
{
    m_existing = store().ExistingColors(Selected_MCode);
    TvExisting->setRowCount(int(m_existing.size()));
    for (int i = 0; i < m_existing.size(); ++i) {
        const auto& c = m_existing.at(i);
        TvExisting->setItem(i, 0, modelCell(c.C_Code));
        TvExisting->setItem(i, 1, modelCell(c.C_Name));
        TvExisting->setItem(i, 2, modelCell(c.C_Desc));
        TvExisting->setItem(i, 3, modelCell(c.Mojodi.toString()));
    }
    // Makes Enter in the list useful at once, while a row that is already current is kept across
    // reloads.
    if (TvExisting->currentRow() < 0 && !m_existing.isEmpty())
        TvExisting->setCurrentCell(0, 0);
    // ModelRowID ties the colours to one model row of the line; for a model not yet added it is 0,
    // and the rows are kept unattached until then.
    m_rowsData = store().ColorRows(Selected_MCode, ModelRowID);
    m_rows->setRowCount(int(m_rowsData.size()));
    Quantity total;
    for (int i = 0; i < m_rowsData.size(); ++i) {
        const auto& c = m_rowsData.at(i);
        total += c.Qty;
        m_rows->setItem(i, 0, modelCell(QString()));
        m_rows->setItem(i, 1, modelCell(QString()));
        m_rows->setItem(i, 2, modelCell(c.C_Code));
        m_rows->setItem(i, 3, modelCell(c.C_Name));
        m_rows->setItem(i, 4, modelCell(c.C_Desc));
        m_rows->setItem(i, 5, modelCell(c.Qty.toString()));
    }
    EdSelected->setText(total.toString());
    return total;
}

// Shows the colour with its stock and the quantity still open, and asks for the new quantity. `q`
// is written on acceptance only, so a caller must not use it when this answers false. A `current`
// above zero is put in the box as the starting value.
bool TFFactorColor::askQuantity(const TrackingStore::ColorRow& c, Quantity current, Quantity open,
                                Quantity& q)
{
    TFSelectColor_Exp d(this, m_year, context);
    d.setWindowTitle(QStringLiteral("مشخصات رنگ کالاي انتخاب شده"));
    d.showPage(TFSelectColor_Exp::TAB_COLOR);
    d.SelectedA_Code = Selected_ACode;
    d.SelectedK_Code = Selected_KCode;
    d.Label4->setText(c.C_Code);
    d.Label2->setText(c.C_Name);
    d.Label12->setText(c.Mojodi.toString());
    d.Label6->setText(open.toString());
    if (current > Quantity())
        d.CxQuantity->setText(current.toString());
    if (d.exec() != QDialog::Accepted)
        return false;
    q = d.colourQuantity();
    return true;
}

void TFFactorColor::PickColor()
{
    const int i = TvExisting->currentRow();
    if (i < 0 || i >= m_existing.size()) {
        ShowInfoMessage(TrackingTexts::NoModels);
        return;
    }
    // A copy is needed: the refresh() on the next line replaces m_existing.
    const auto c = m_existing.at(i);
    const Quantity selected = refresh();
    // What is open is the request less everything chosen, and a colour already on the line gets
    // its own quantity back, because the new figure replaces the old one. Request 10, chosen 7
    // with 3 of this colour: 10 - 7 + 3 = 6.
    Quantity current, open = EdRequest - selected;
    for (const auto& r : m_rowsData)
        if (r.C_Code == c.C_Code) {
            current = r.Qty;
            open = open + r.Qty;
            ShowInfoMessage(TrackingTexts::AlreadyOnLine);
        }
    Quantity q;
    if (askQuantity(c, current, open, q))
        store().SaveColorQuantity(Selected_MCode, ModelRowID, c.C_Code, q);
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit1->setFocus();
    // The total is read back from the store rather than worked out from `q`, so a cancelled
    // question is covered as well. When complete, the dialog goes the same way as its OK button.
    if (TrackingComplete(refresh(), EdRequest))
        OkPath();
}

// Selects a colour by code after the list was reloaded. The listed code is trimmed but the
// argument is not, so pass it without outer spaces. False means the colour is not in the list, and
// the focus has not moved.
bool TFFactorColor::showExisting(const QString& cCode)
{
    for (int i = 0; i < m_existing.size(); ++i)
        if (m_existing.at(i).C_Code.trimmed() == cCode) {
            TvExisting->setCurrentCell(i, 0);
            TvExisting->setFocus();
            return true;
        }
    return false;
}

void TFFactorColor::AssignColorClick()
{
    if (!app::UserAccess.F_ModelColor) {
        ShowInfoMessage(TrackingTexts::NoAccess);
        return;
    }
    {
        // The inner block destroys the window before the list is read again below; the reload then
        // shows what was assigned in it.
        goods::ui::TFModel_Color w(this, m_year);
        w.exec();
    }
    refresh();
    cxTextEdit2->setFocus();
}

// Creates a colour, then offers to assign it to the current model. The steps can stop halfway: if
// the question is declined or the assignment fails, the colour still exists and is just not in
// this model's list. Paths that do not end with the new colour selected put the cursor in the code
// box, except the refusal for a missing right.
void TFFactorColor::NewColorClick()
{
    if (!app::UserAccess.F_Color.contains(app::TI_Create)) {
        ShowInfoMessage(goods::master::NoRightText);
        return;
    }
    QString name, desc;
    {
        goods::ui::TFColor_NE editor(this);
        if (editor.exec() != mrOk) {
            cxTextEdit2->setFocus();
            return;
        }
        // The texts are copied out because the editor is destroyed at the end of this block,
        // before the colour is created.
        name = editor.Edit1->text();
        desc = editor.cxTextEdit1->text();
    }
    const auto created = goods::master::CreateColour(m_year, app::UserAccess, name, desc,
                                                     QStringLiteral("FColor_NE"));
    qCInfo(lcFactorModel).noquote() << "new colour" << created.code << created.newCode;
    if (!created.done()) {
        goods::ui::ShowMessages(created);
        cxTextEdit2->setFocus();
        return;
    }
    if (ShowQuestionMessage(TrackingTexts::AssignNewColourQuestion) == mrYes) {
        // The assignment needs the code, which is looked up by the name just entered; when no code
        // is found nothing is assigned.
        if (const auto code = goods::master::FindColorCodeByName(m_year, name)) {
            const auto r = goods::master::AssignColour(m_year, Selected_MCode, *code, objectName());
            qCInfo(lcFactorModel).noquote()
                << "colour assigned" << Selected_MCode << *code << r.code;
            if (r.done()) {
                ShowInfoMessage(TrackingTexts::NewColourAssigned);
                refresh();
                // On success the focus stays in the list on the new colour, ready for Enter, so
                // the focus call at the end must be skipped.
                if (showExisting(*code))
                    return;
            } else {
                goods::ui::ShowMessages(r);
            }
        }
    }
    cxTextEdit2->setFocus();
}

void TFFactorColor::editRow()
{
    const int i = m_rows->currentRow();
    if (i < 0 || i >= m_rowsData.size())
        return;
    // Copied before refresh() below replaces m_rowsData.
    const auto row = m_rowsData.at(i);
    if (const QString refused = CanChangeColorRow(m_year, row.C_Code); !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return;
    }
    // The row's own quantity is open again while it is being changed: request 10, total 9, this
    // row 4 gives 10 - 9 + 4 = 5.
    const Quantity open = EdRequest - refresh() + row.Qty;
    const QList<TrackingStore::ColorRow> existing = m_existing;
    for (const auto& c : existing) {
        if (c.C_Code != row.C_Code)
            continue;
        Quantity q;
        if (askQuantity(c, row.Qty, open, q))
            store().SaveColorQuantity(Selected_MCode, ModelRowID, c.C_Code, q);
        // Unlike PickColor(), a change here does not close the dialog when the total is complete;
        // the user confirms with OK.
        refresh();
        return;
    }
}

void TFFactorColor::deleteRow()
{
    const int i = m_rows->currentRow();
    // The index is tested before the question, so nothing is asked when no row is selected.
    if (i < 0 || i >= m_rowsData.size() ||
        ShowQuestionMessage(TrackingTexts::ColorDeleteQuestion) != mrYes)
        return;
    if (store().DeleteColorRow(m_rowsData.at(i)))
        refresh();
}

bool TFFactorColor::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter and Left both go from the search boxes to the list, where the typed text has
        // already made the matching row current; a second Enter then picks it.
        if ((o == cxTextEdit1 || o == cxTextEdit2) && (enter || key == Qt::Key_Left)) {
            TvExisting->setFocus();
            return true;
        }
        if (o == TvExisting && enter) {
            PickColor();
            return true;
        }
    }
    return TrackingDialog::eventFilter(o, e);
}

// ----- quantity of a model -------------------------------------------------------------------

TFSelectModel::TFSelectModel(QWidget* owner, TrackingDialog& models,
                             const TrackingStore::ModelRow& model)
    : QDialog(owner), m_models(models), m_model(model)
{
    setObjectName(QStringLiteral("TFSelectModel"));
    setWindowTitle(QStringLiteral("مشخصات طرح کالاي انتخاب شده"));
    setLayoutDirection(Qt::RightToLeft);
    auto* f = new QFormLayout(this);
    Label4 = new QLabel(model.M_Code, this);
    Label2 = new QLabel(model.M_Name, this);
    Label12 = new QLabel(model.Mojodi.toString(), this);
    Label6 = new QLabel(this);
    CxQuantity = new tavrik::ui::NumberEdit(this);
    CxQuantity->setObjectName(QStringLiteral("CxQuantity"));
    CxQuantity->installEventFilter(this);
    f->addRow(QStringLiteral("کد طرح :"), Label4);
    f->addRow(QStringLiteral("نام طرح :"), Label2);
    f->addRow(QStringLiteral("موجودي طرح : "), Label12);
    f->addRow(QStringLiteral("تعداد قابل انتخاب :"), Label6);
    f->addRow(QStringLiteral("تعداد يا مقدار :"), CxQuantity);
    ColourSection =
        new QPushButton(QStringLiteral("F10 = ورود رنگهاي مختلف اين طرح از کالا"), this);
    ColourSection->setObjectName(QStringLiteral("ColourSection"));
    // Has_Color governs the whole colour path: the button here, OpenColours(), the flag below and
    // the clean-up in done().
    ColourSection->setEnabled(model.Has_Color);
    ColourSection->setAutoDefault(false);
    connect(ColourSection, &QPushButton::clicked, this, &TFSelectModel::OpenColours);
    f->addRow(ColourSection);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("تاييد"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // The check stands before accept(), so an accepted dialog has passed ValidateModelQuantity();
    // openQuantity() relies on that and saves without testing again. Enter in the quantity box
    // follows the same rule.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ValidateModelQuantity())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(ok);
    h->addWidget(cancel);
    f->addRow(h);
    // A typed change makes an earlier colour split doubtful, so a model with colours has to go
    // through OpenColours() again. Without colours the flag stays true and does not block
    // anything.
    connect(CxQuantity, &QLineEdit::textEdited, this,
            [this] { Correct_Selected_Color = !m_model.Has_Color; });
    Correct_Selected_Color = !model.Has_Color;
}

Quantity TFSelectModel::quantity() const
{
    return TypedQuantity(CxQuantity->text());
}

// Tests in order: above zero, within stock, within the open quantity, colours matching. The first
// failure decides the message. The two upper limits apply just to documents whose context leaves
// stock.
bool TFSelectModel::ValidateModelQuantity()
{
    const Quantity q = quantity();
    TrackingStore& s = m_models.store();
    const auto fail = [this](const QString& m) {
        ShowInfoMessage(m);
        CxQuantity->setFocus();
        return false;
    };
    if (q <= Quantity())
        return fail(QStringLiteral("لطفا\" تعداد يا مقدار طرح مورد نظر را وارد نماييد\rاين مقدار "
                                   "نمي توان کوچکتر يا مساوي با صفر باشد"));
    // The stock limit also depends on stockControlled(); the limit below does not, so a goods
    // without stock control may exceed its stock but not the open quantity.
    if (s.context().leavesStock() && q > m_model.Mojodi && s.stockControlled())
        return fail(kNotEnough);
    // The limit is read back from the label that openQuantity() filled, so Label6 is data and not
    // just display: its text must stay something TypedQuantity can parse.
    if (s.context().leavesStock() && q > TypedQuantity(Label6->text()))
        return fail(QStringLiteral("مقدار مورد درخواست بيشتر از مقدار قابل انتخاب است"));
    // Answers false even if the user puts the colours right in the dialog opened here, so OK has
    // to be pressed once more. The Enter key avoids this by settling the colours before it calls
    // this method.
    if (!Correct_Selected_Color) {
        ShowInfoMessage(QStringLiteral("رنگ هاي انتخاب شده صحيح نيست"));
        OpenColours();
        return false;
    }
    return true;
}

void TFSelectModel::OpenColours()
{
    if (!m_model.Has_Color)
        return;
    const Quantity q = quantity();
    TrackingStore& s = m_models.store();
    // The quantity becomes the request of the colour dialog, so it has to be known first.
    if (q <= Quantity()) {
        ShowInfoMessage(QStringLiteral("لطفا\" ابتدا تعداد طرح درخواستي را تعيين نماييد"));
        CxQuantity->setFocus();
        return;
    }
    if (s.context().leavesStock() && q > m_model.Mojodi && s.stockControlled()) {
        ShowInfoMessage(kNotEnough);
        return;
    }
    // The dialog works on the same connection, temporary document and line as the models dialog,
    // so its colours land where the store looks for them. All of these fields must be set before
    // exec().
    TFFactorColor d(this, s.connection());
    d.setWindowTitle(d.windowTitle() + u' ' + m_model.M_Name);
    d.TmpFactorId = m_models.TmpFactorId;
    d.TmpDetailRowID = m_models.TmpDetailRowID;
    d.Selected_ACode = m_models.Selected_ACode;
    d.Selected_KCode = m_models.Selected_KCode;
    d.LAnbarName = m_models.LAnbarName;
    d.LKalaName = m_models.LKalaName;
    d.context = s.context();
    d.ModelRowID = TmpModelRowId;
    d.Selected_MCode = m_model.M_Code;
    d.LModelName = m_model.M_Name;
    d.EdRequest = q;
    // The flag is dropped before the dialog runs, because colours may be changed in it even when
    // it is then cancelled. It returns to true only if the dialog is accepted and the stored
    // colours add up to the quantity: for 10, colours of 6 and 4 do, 6 and 3 do not.
    Correct_Selected_Color = false;
    if (d.exec() == QDialog::Accepted)
        Correct_Selected_Color = q == s.ColorTotal(m_model.M_Code, TmpModelRowId);
}

// Accepting, cancelling and Escape all end here in QDialog, which makes it the one place to deal
// with colours already stored when the model's quantity is not going to be. Models without colours
// and accepted dialogs pass straight through.
void TFSelectModel::done(int r)
{
    if (r != QDialog::Accepted && m_model.Has_Color) {
        TrackingStore& s = m_models.store();
        if (TmpModelRowId == 0) {
            // The colours entered for a model that was not added go with it.
            s.DeleteUnattachedColors(m_model.M_Code);
        } else {
            // For a model already on the line the colours in the store must still match its saved
            // quantity. If the row says 10 and the colours now add up to 12, the dialog refuses to
            // close: with 12 in the box the user is told to press OK or restore the colours, with
            // another figure that the colours must be restored.
            const Quantity colours = s.ColorTotal(m_model.M_Code, TmpModelRowId);
            const auto row = s.ModelRowOf(m_model.M_Code);
            if (row && colours != row->Qty) {
                ShowInfoMessage(
                    quantity() == colours
                        ? QStringLiteral("شما تعداد رنگ هاي انتخابي را تغيير داده ايد\rبنابراين يا "
                                         "بايد تعداد رنگها را به حالت قبل در آوريد\rيا بايد دکمه "
                                         "قبول را فشرده تا تغيير اطلاعات ذخيره گردند")
                        : QStringLiteral("شما تعداد رنگ هاي انتخابي را تغيير داده ايد\rبنا براين "
                                         "قادر به لغو عمليات نمي باشيد و بايد رنگ کالاها را به فرم "
                                         "اوليه باز گردانيد."));
                // Returning without QDialog::done() is what keeps the dialog open.
                return;
            }
        }
    }
    QDialog::done(r);
}

bool TFSelectModel::eventFilter(QObject* o, QEvent* e)
{
    if (o == CxQuantity && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_F10) {
            OpenColours();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter takes the user through in one go: unsettled colours are opened first, and if
            // they then match, the quantity is checked and the dialog accepted. If they still do
            // not match, the key is swallowed and the dialog stays.
            if (!Correct_Selected_Color) {
                OpenColours();
                if (!Correct_Selected_Color)
                    return true;
            }
            if (ValidateModelQuantity())
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ----- models of a line ----------------------------------------------------------------------

TFFactorModel::TFFactorModel(QWidget* owner, db::Connection& year) : TrackingDialog(owner, year)
{
    setObjectName(QStringLiteral("TFFactorModel"));
    setWindowTitle(QStringLiteral("انتخاب طرح هاي محتلف کالاي "));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    EdRequestLabel = new QLabel(this);
    EdSelected = new QLabel(this);
    top->addWidget(new QLabel(QStringLiteral("تعداد مورد درخواست :"), this));
    top->addWidget(EdRequestLabel);
    top->addWidget(new QLabel(QStringLiteral("تعداد انتخاب شده : "), this));
    top->addWidget(EdSelected);
    top->addStretch();
    v->addLayout(top);
    auto* search = new QHBoxLayout;
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = new QLineEdit(this);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    search->addWidget(new QLabel(QStringLiteral("نام طرح کالا :"), this));
    search->addWidget(cxTextEdit1);
    search->addWidget(new QLabel(QStringLiteral("کد طرح کالا :"), this));
    search->addWidget(cxTextEdit2);
    BtnAssignModel = new QPushButton(QStringLiteral("تخصيص طرح به کالا"), this);
    BtnAssignModel->setObjectName(QStringLiteral("BtnAssignModel"));
    BtnNewModel = new QPushButton(QStringLiteral("ايجاد طـــــــرح جديد"), this);
    BtnNewModel->setObjectName(QStringLiteral("BtnNewModel"));
    for (QPushButton* b : {BtnAssignModel, BtnNewModel}) {
        b->setAutoDefault(false);
        search->addWidget(b);
    }
    connect(BtnAssignModel, &QPushButton::clicked, this, &TFFactorModel::AssignModelClick);
    connect(BtnNewModel, &QPushButton::clicked, this, &TFFactorModel::NewModelClick);
    v->addLayout(search);
    v->addWidget(new QLabel(QStringLiteral("طرحهاي موجود"), this));
    TvExisting =
        list(this, "TvExisting",
             {QStringLiteral("کد طرح"), QStringLiteral("نام طرح"), QStringLiteral("شرح طرح"),
              QStringLiteral("موجودي"), QStringLiteral("رنگ بندي")});
    v->addWidget(TvExisting, 1);
    v->addWidget(new QLabel(QStringLiteral("طرحهاي انتخاب شده"), this));
    // The line's models, each with its colours under it.
    QTableWidget* rows = makeRowsGrid(
        {QStringLiteral("F4 = اصلاح تعداد انتخابي"), QStringLiteral("F3 = حذف طرح کالا"),
         QStringLiteral("کد طرح"), QStringLiteral("نام طرح"), QStringLiteral("شرح طرح کالا"),
         QStringLiteral("تعداد")},
        QStringLiteral("F4 = اصلاح تعداد انتخابي"), QStringLiteral("F3 = حذف طرح کالا"));
    rows->setObjectName(QStringLiteral("TvModelRows"));
    v->addWidget(rows, 1);
    // A second view of the same rows, with colours as children. Editing and deleting work on the
    // grid above, not on this tree.
    TvSelected = new QTreeWidget(this);
    TvSelected->setObjectName(QStringLiteral("TvSelected"));
    TvSelected->setHeaderLabels(
        {QStringLiteral("کد طرح"), QStringLiteral("رنگ کالا"), QStringLiteral("تعداد")});
    TvSelected->setMaximumHeight(110);
    // Keeps the tree from taking the focus by click or Tab, so the keyboard stays with the grid
    // and the search boxes.
    TvSelected->setFocusPolicy(Qt::NoFocus);
    v->addWidget(TvSelected);
    m_ok = new QPushButton(QStringLiteral("تاييد"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFFactorModel::OkPath);
    v->addWidget(m_ok, 0, Qt::AlignLeft);
    for (QWidget* w : std::initializer_list<QWidget*>{cxTextEdit1, cxTextEdit2, TvExisting})
        w->installEventFilter(this);
    connect(TvExisting, &QTableWidget::cellDoubleClicked, this, [this] { PickModel(); });
    connect(cxTextEdit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int i =
            findPrefix(m_existing, t, [](const TrackingStore::ModelRow& m) { return m.M_Name; });
        if (i >= 0)
            TvExisting->setCurrentCell(i, 0);
    });
    connect(cxTextEdit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int i =
            findPrefix(m_existing, t, [](const TrackingStore::ModelRow& m) { return m.M_Code; });
        if (i >= 0)
            TvExisting->setCurrentCell(i, 0);
    });
    resize(800, 640);
}

void TFFactorModel::activate()
{
    EdRequestLabel->setText(quantityText(EdRequest));
    refresh();
    cxTextEdit1->setFocus();
}

// Reloads the goods' models and the line's models with their colours, and returns the total of the
// models. As both lists are replaced, nothing may hold a reference into them across this call.
Quantity TFFactorModel::refresh()
{
    m_existing = store().ExistingModels();
    TvExisting->setRowCount(int(m_existing.size()));
    for (int i = 0; i < m_existing.size(); ++i) {
        const auto& m = m_existing.at(i);
        TvExisting->setItem(i, 0, modelCell(m.M_Code));
        TvExisting->setItem(i, 1, modelCell(m.M_Name));
        TvExisting->setItem(i, 2, modelCell(m.M_Desc));
        TvExisting->setItem(i, 3, modelCell(m.Mojodi.toString()));
        TvExisting->setItem(i, 4, modelCell(m.Has_Color ? QStringLiteral("✓") : QString()));
    }
    if (TvExisting->currentRow() < 0 && !m_existing.isEmpty())
        TvExisting->setCurrentCell(0, 0);
    m_rowsData = store().ModelRows();
    m_rows->setRowCount(int(m_rowsData.size()));
    TvSelected->clear();
    Quantity total;
    for (int i = 0; i < m_rowsData.size(); ++i) {
        const auto& m = m_rowsData.at(i);
        // Model quantities alone are counted. The colours drawn below are a division of the same
        // amount: a model of 10 with colours of 6 and 4 adds 10, not 20.
        total += m.Qty;
        m_rows->setItem(i, 0, modelCell(QString()));
        m_rows->setItem(i, 1, modelCell(QString()));
        m_rows->setItem(i, 2, modelCell(m.M_Code));
        m_rows->setItem(i, 3, modelCell(m.M_Name));
        m_rows->setItem(i, 4, modelCell(m.M_Desc));
        m_rows->setItem(i, 5, modelCell(m.Qty.toString()));
        // An item made with the tree or another item as parent adds itself there and is owned by
        // it, and the clear() above deletes the old ones. The middle column holds the model's name
        // here and the colour's name in the child rows.
        auto* it = new QTreeWidgetItem(TvSelected, {m.M_Code, m.M_Name, m.Qty.toString()});
        for (const auto& c : store().ColorRows(m.M_Code, m.AutoId))
            new QTreeWidgetItem(it, {c.C_Code, c.C_Name, c.Qty.toString()});
    }
    TvSelected->expandAll();
    EdSelected->setText(total.toString());
    return total;
}

// Asks for a model's quantity and stores it. `onLine` is the row when the model is already on the
// line, or null for a new one. Neither argument may point into m_existing or m_rowsData, because
// the refresh() that starts this method replaces both; PickModel() and editRow() pass copies.
void TFFactorModel::openQuantity(const TrackingStore::ModelRow& model,
                                 const TrackingStore::ModelRow* onLine)
{
    const Quantity selected = refresh();
    TFSelectModel d(this, *this, model);
    // With a request of 20, a total of 15 and 5 of them on this row, 20 - 15 + 5 = 10 can be
    // chosen. A new model gets 20 - 15 = 5.
    d.Label6->setText((EdRequest - selected + (onLine ? onLine->Qty : Quantity())).toString());
    if (onLine) {
        d.CxQuantity->setText(onLine->Qty.toString());
        // An unchanged row can be accepted without opening its colours again; typing a new
        // quantity takes this back. The row id tells the colour dialog and done() that the colours
        // belong to a stored row.
        d.Correct_Selected_Color = true;
        d.TmpModelRowId = onLine->AutoId;
    }
    if (d.exec() == QDialog::Accepted) {
        store().SaveModelQuantity(model.M_Code, d.quantity());
        qCInfo(lcFactorModel).noquote()
            << "model stored" << model.M_Code << d.quantity().toString();
    }
}

void TFFactorModel::PickModel()
{
    const int i = TvExisting->currentRow();
    if (i < 0 || i >= m_existing.size()) {
        ShowInfoMessage(TrackingTexts::NoModels);
        return;
    }
    const auto model = m_existing.at(i);
    const auto onLine = store().ModelRowOf(model.M_Code);
    if (onLine)
        ShowInfoMessage(TrackingTexts::AlreadyOnLine);
    // `onLine` is a local optional that outlives the call, so the pointer into it stays valid
    // while the dialog runs.
    openQuantity(model, onLine ? &*onLine : nullptr);
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit1->setFocus();
    // Only a pick closes the dialog by itself when the request is covered; after editing or
    // deleting a row the user confirms with OK.
    if (TrackingComplete(refresh(), EdRequest))
        OkPath();
}

bool TFFactorModel::showExisting(const QString& mCode)
{
    for (int i = 0; i < m_existing.size(); ++i)
        if (m_existing.at(i).M_Code.trimmed() == mCode) {
            TvExisting->setCurrentCell(i, 0);
            TvExisting->setFocus();
            return true;
        }
    return false;
}

void TFFactorModel::AssignModelClick()
{
    if (!app::UserAccess.F_KalaModel) {
        ShowInfoMessage(TrackingTexts::NoAccess);
        return;
    }
    const auto header = goods::master::ReadGoodsHeader(m_year, Selected_KCode);
    {
        goods::ui::TFKala_Model w(this, m_year);
        w.KM_FormOption = goods::ui::KM_ShowOneKala;
        w.Selected_KCode = Selected_KCode;
        // Without a goods header the maker is passed as empty text; these fields have to be filled
        // before exec().
        w.Sazandeh_Code = header ? header->maker.trimmed() : QString();
        w.exec();
    }
    refresh();
    cxTextEdit2->setFocus();
}

// Creates a model and then offers to assign it to the goods of this line. As with colours, a
// declined question or a failed assignment leaves the model created but unassigned.
void TFFactorModel::NewModelClick()
{
    if (!app::UserAccess.F_Model.contains(app::TI_Create)) {
        ShowInfoMessage(goods::master::NoRightText);
        return;
    }
    const auto header = goods::master::ReadGoodsHeader(m_year, Selected_KCode);
    const QString maker = header ? header->maker.trimmed() : QString();
    QString name;
    goods::master::MasterResult created;
    {
        goods::ui::TFModel_NE editor(this, m_year);
        // The goods' maker is preset when there is one, but the model is created with whatever
        // maker the editor holds at the end, which may differ.
        if (!maker.isEmpty())
            editor.setMaker(maker);
        if (editor.exec() != mrOk) {
            cxTextEdit2->setFocus();
            return;
        }
        name = editor.Edit1->text();
        // Runs while the editor still exists, because it reads the maker, the texts and the colour
        // choice straight from it; `created` is declared outside the block for use afterwards.
        created = goods::master::CreateModel(m_year, app::UserAccess, editor.makerCode(), name,
                                             editor.cxTextEdit1->text(), editor.RB_Yes->isChecked(),
                                             QStringLiteral("FModel_NE"));
    }
    qCInfo(lcFactorModel).noquote() << "new model" << created.code << created.newCode;
    if (!created.done()) {
        goods::ui::ShowMessages(created);
        cxTextEdit2->setFocus();
        return;
    }
    if (ShowQuestionMessage(TrackingTexts::AssignNewModelQuestion) == mrYes) {
        // Only a model of the goods' own maker goes to the goods.
        if (const auto code = goods::master::FindModelCodeByName(m_year, name, maker)) {
            const auto r = goods::master::AssignModel(m_year, Selected_KCode, *code, objectName());
            qCInfo(lcFactorModel).noquote()
                << "model assigned" << Selected_KCode << *code << r.code;
            if (r.done()) {
                ShowInfoMessage(goods::master::ModelTexts::OneAssigned);
                refresh();
                // When the new model is found in the reloaded list it is selected there and the
                // method ends, so the focus is not pulled back to the code box.
                if (showExisting(*code))
                    return;
            } else {
                goods::ui::ShowMessages(r);
            }
        }
    }
    cxTextEdit2->setFocus();
}

void TFFactorModel::editRow()
{
    const int i = m_rows->currentRow();
    if (i < 0 || i >= m_rowsData.size())
        return;
    const auto row = m_rowsData.at(i);
    if (const QString refused = CanChangeModelRow(m_year, context, row.M_Code);
        !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return;
    }
    // The copy keeps the loop's element alive while openQuantity() reloads m_existing; QList
    // shares the data, so this costs little.
    const QList<TrackingStore::ModelRow> existing = m_existing;
    for (const auto& m : existing)
        if (m.M_Code == row.M_Code) {
            openQuantity(m, &row);
            refresh();
            return;
        }
}

void TFFactorModel::deleteRow()
{
    const int i = m_rows->currentRow();
    // As for colours, the index is checked first and the question comes up for a real row only.
    if (i < 0 || i >= m_rowsData.size() ||
        ShowQuestionMessage(TrackingTexts::ModelDeleteQuestion) != mrYes)
        return;
    if (store().DeleteModelRow(m_rowsData.at(i)))
        refresh();
}

bool TFFactorModel::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Down leads from the name box to the code box; Enter or Left leads from either of them to
        // the list, and Enter there picks the current model.
        if (o == cxTextEdit1 && key == Qt::Key_Down) {
            cxTextEdit2->setFocus();
            return true;
        }
        if ((o == cxTextEdit1 || o == cxTextEdit2) && (enter || key == Qt::Key_Left)) {
            TvExisting->setFocus();
            return true;
        }
        if (o == TvExisting && enter) {
            PickModel();
            return true;
        }
    }
    return TrackingDialog::eventFilter(o, e);
}

} // namespace tavrik::documents::ui
