/*
 * Shows one stored warehouse slip, a receipt or an issue, and lets it be corrected, cancelled,
 * printed or annotated. A typed or navigated number fills the header fields and the line grid,
 * with every edit control off. Correction first has the store make a working copy whose id is kept
 * in TmpGhabzID. Line changes are written to that copy at once and the grid is reread from the
 * database, while the stored slip is changed when the correction is saved. FID holds the number of
 * the loaded slip, a non-zero TmpGhabzID means editing, and the enabled state of BtnSave marks
 * unsaved work.
 */
#include "documents/ui/UEditGhabzAnbar.h"


#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "app/ui/USelectTarafHesab.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "documents/ui/ULessMojodi.h"
#include "documents/ui/USelectKalaToGhabz.h"
#include "documents/ui/USeletedKala_Detail.h"
#include "goods/ui/USearchKala.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcWarehouse, "tavrik.documents.warehouse")

namespace tavrik::documents::ui {

namespace {

// Column positions of the line grid. They must stay in step with the list in slipColumns(),
// because hiding, stretching and cell clicks address columns by these values. The three detail
// columns have to remain first, since the click handler tests for col <= ColSerial.
enum Col
{
    ColModel,
    ColExp,
    ColSerial,
    ColCtr,
    ColQty2,
    ColUnit,
    ColQty,
    ColNum,
    ColHeight,
    ColWidth,
    ColThickness,
    ColName,
    ColCode,
    ColShelf,
    ColAnbar,
    ColACode,
    ColRowId,
    ColCount
};

QString qtyText(Quantity q)
{
    return q.toString();
}

// Builds the column definitions in the order of Col. The first three cells hold a fixed caption
// instead of data and act as links to the detail window. The line's height appears under the
// heading for width and its width under the heading for length, which matches the order in which
// the line dialog exchanges these values.
QList<LineColumn<SlipLine>> slipColumns()
{
    using C = LineColumn<SlipLine>;
    return {
        C::fixed(QStringLiteral("طرح"), QStringLiteral("طرح")),
        C::fixed(QStringLiteral("انقضا"), QStringLiteral("انقضا")),
        C::fixed(QStringLiteral("سريال"), QStringLiteral("سريال")),
        {QStringLiteral("CtrMojodi"),
         [](const SlipLine& l) { return l.ctrMojodi ? QStringLiteral("1") : QStringLiteral("0"); }},
        C::quantity(QStringLiteral("تعداد در کارتن"), &SlipLine::qty2),
        C::of(QStringLiteral("واحد"), &SlipLine::unit),
        C::quantity(QStringLiteral("مقدار"), &SlipLine::qty),
        C::quantity(QStringLiteral("تعداد"), &SlipLine::num),
        C::quantity(QStringLiteral("عرض"), &SlipLine::height),
        C::quantity(QStringLiteral("طول"), &SlipLine::width),
        C::quantity(QStringLiteral("ضخامت"), &SlipLine::thickness),
        C::of(QStringLiteral("نام کالا"), &SlipLine::K_Name),
        C::of(QStringLiteral("کد کالا"), &SlipLine::K_Code),
        C::of(QStringLiteral("نام قفسه"), &SlipLine::shelf),
        C::of(QStringLiteral("نام انبار"), &SlipLine::A_Name),
        C::of(QStringLiteral("A_Code"), &SlipLine::A_Code),
        {QStringLiteral("KalaRowID"), [](const SlipLine& l) { return QString::number(l.rowId); }}};
}

} // namespace

// Uses the kind last stored by OpenSlipEditor in the shared data module, and falls back to an
// issue slip when there is no module or nothing has been selected.
SlipKind NextSlipEditorKind()
{
    if (app::FDM1 && app::FDM1->Selected_EditGhabzKala != app::ED_Non_selected)
        return app::FDM1->Selected_EditGhabzKala;
    return app::ED_Havaleh_Kala;
}

// Builds the controls, connects them, maps the keys, fills the warehouse list and ends with an
// empty form. No slip is loaded here; that happens when a number is looked up.
TFEditGhabzAnbar::TFEditGhabzAnbar(QWidget* owner, db::Connection& c, SlipKind kind)
    : DocumentEditor(owner, c, SlipDocument(kind), lcWarehouse(), "FEditGhabzAnbar", "EdGhabzNu"),
      m_kind(kind)
{
    setMinimumSize(800, 600);
    setWindowTitle(SlipTexts::Caption(kind));
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    top->addLayout(head);
    auto label = [this](const char* name, const QString& text = {}) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // The number box belongs to the base editor. This is a second pointer to the same widget, so
    // changes to its text or read-only state affect the base class's lookup as well.
    EdGhabzNu = m_number;
    head->addWidget(new QLabel(QStringLiteral("شماره قبض :"), this), 0, 0);
    head->addWidget(EdGhabzNu, 0, 1);
    auto* nav = new QHBoxLayout;
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        nav->addWidget(b);
    head->addLayout(nav, 0, 2, 1, 2);
    LbTarikh = label("LbTarikh");
    Label16 = label("Label16");
    Label4 = label("Label4");
    addCaptioned(head, 1, 0,
                 {{QStringLiteral("تاريخ :"), LbTarikh},
                  {QStringLiteral("تعداد اقلام :"), Label16},
                  {QStringLiteral("شماره موقت :"), Label4}});
    dxButton6 = button("dxButton6", SlipTexts::PartyButton(kind));
    Label27 = label("Label27");
    Label12 = label("Label12");
    head->addWidget(dxButton6, 2, 0);
    head->addWidget(Label27, 2, 1);
    head->addWidget(Label12, 2, 2, 1, 4);
    EdSender = edit("EdSender");
    EdReciver = edit("EdReciver");
    head->addWidget(new QLabel(QStringLiteral("نام تحويل دهنده :"), this), 3, 0);
    head->addWidget(EdSender, 3, 1, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("نام تحويل گيرنده :"), this), 3, 3);
    head->addWidget(EdReciver, 3, 4, 1, 2);
    Label17 = label("Label17", SlipTexts::NoteCaption(kind));
    EdNote = edit("EdNote");
    EdNote->setMaxLength(150);
    SpeedButton4 = button("SpeedButton4", QStringLiteral("…"));
    cxCheckBox1 = new QCheckBox(QStringLiteral("ارسال کامل"), this);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // Complete dispatch applies to issue slips only. On a receipt the box exists but stays hidden,
    // so the shared code can set it without testing the kind.
    cxCheckBox1->setVisible(kind == app::ED_Havaleh_Kala);
    head->addWidget(Label17, 4, 0);
    head->addWidget(EdNote, 4, 1, 1, 3);
    head->addWidget(SpeedButton4, 4, 4);
    head->addWidget(cxCheckBox1, 4, 5);
    cxLookupAnbar = new QComboBox(this);
    cxLookupAnbar->setObjectName(QStringLiteral("cxLookupAnbar"));
    EdSearchKala = edit("EdSearchKala");
    head->addWidget(new QLabel(QStringLiteral("انبار :"), this), 5, 0);
    head->addWidget(cxLookupAnbar, 5, 1, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), this), 5, 3);
    head->addWidget(EdSearchKala, 5, 4, 1, 2);

    auto* bar = new QHBoxLayout;
    // The index links three places: the caption here, the click connection and the key mapping
    // below. Entries 0 to 2 open details and 3 to 5 change lines, a split that setViewing() and
    // EnterSlipEditMode() rely on.
    const QString sections[6] = {
        QStringLiteral("Shift+F8 = سريال کالا"), QStringLiteral("Shift+F7 = سري ساخت کالا"),
        QStringLiteral("Shift+F6 = طرح کالا"),   QStringLiteral("F4 = اصلاح مقادير "),
        QStringLiteral("F3 = حذف کالا "),        QStringLiteral("F2 = جستجوي کالا")};
    for (int i = 0; i < 6; ++i) {
        // The temporary byte array lives until the end of this statement, and button() copies the
        // name into a QString, so passing its raw pointer is valid.
        Section[i] =
            button(QStringLiteral("cxHeader1_%1").arg(i).toLatin1().constData(), sections[i]);
        // Clicking a section must not take keyboard focus from the grid or the search box.
        Section[i]->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(Section[i]);
    }
    top->addLayout(bar);

    m_lines = new LineTable<SlipLine>(slipColumns(), this);
    TvKala = new LineTableView(this, "TvKala", m_lines);
    TvKala->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // These hidden columns are still filled, so the row's control flag, warehouse code and row id
    // remain part of the table.
    TvKala->setColumnHidden(ColCtr, true);
    TvKala->setColumnHidden(ColACode, true);
    TvKala->setColumnHidden(ColRowId, true);
    TvKala->setColumnHidden(ColQty2, !app::Opt.P_WithR2);
    // The count and the three dimensions are shown for these two business kinds only; elsewhere
    // the columns stay filled but hidden.
    const bool dims = app::Installation.BusinessKind == 4 || app::Installation.BusinessKind == 5;
    for (int col : {ColNum, ColHeight, ColWidth, ColThickness})
        TvKala->setColumnHidden(col, !dims);
    top->addWidget(TvKala, 1);

    auto* buttons = new QHBoxLayout;
    BtnEbtal = button("BtnEbtal", QStringLiteral("ابطال    Del"));
    BtnEslah = button("BtnEslah", QStringLiteral("اصلاح   Insert"));
    BtnSave = button("BtnSave", QStringLiteral("ذخيره  Ctrl+S"));
    BtnPrint = button("BtnPrint", QStringLiteral("چاپ  Ctrl+P"));
    dxButton1 = button("dxButton1", QStringLiteral("بازگشت   Esc"));
    for (QPushButton* b : {BtnEbtal, BtnEslah, BtnSave, BtnPrint, dxButton1})
        buttons->addWidget(b);
    top->addLayout(buttons);

    // Editing the number makes the displayed slip stale, so the form is emptied. The two
    // conditions keep this from happening while the code sets the text itself or while a working
    // copy is open.
    connect(EdGhabzNu, &QLineEdit::textChanged, this, [this] {
        if (!m_settingHeader && TmpGhabzID == 0)
            ClearSlipForm();
    });
    connect(BtnEslah, &QPushButton::clicked, this, &TFEditGhabzAnbar::BtnEslahClick);
    connect(BtnEbtal, &QPushButton::clicked, this, &TFEditGhabzAnbar::BtnEbtalClick);
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveSlipCorrection(false); });
    connect(BtnPrint, &QPushButton::clicked, this, &TFEditGhabzAnbar::PrintSlip);
    connect(dxButton1, &QPushButton::clicked, this, &TFEditGhabzAnbar::ReturnClick);
    connect(dxButton6, &QPushButton::clicked, this, &TFEditGhabzAnbar::ChooseParty);
    connect(SpeedButton4, &QPushButton::clicked, this, &TFEditGhabzAnbar::NoteClick);
    // Qt emits clicked for user action but not for setChecked(), so filling the form from a stored
    // slip does not write the flag back to the database.
    connect(cxCheckBox1, &QCheckBox::clicked, this, &TFEditGhabzAnbar::ErsalKamelClicked);
    // ShowDetail() counts 0 for model, 1 for expiry and 2 for serial, the reverse of the section
    // order. Section 0, the serial caption, therefore passes 2.
    connect(Section[0], &QPushButton::clicked, this, [this] { ShowDetail(2); });
    connect(Section[1], &QPushButton::clicked, this, [this] { ShowDetail(1); });
    connect(Section[2], &QPushButton::clicked, this, [this] { ShowDetail(0); });
    connect(Section[3], &QPushButton::clicked, this, &TFEditGhabzAnbar::ChangeCurrentLine);
    connect(Section[4], &QPushButton::clicked, this, &TFEditGhabzAnbar::DeleteCurrentLine);
    connect(Section[5], &QPushButton::clicked, this, [this] { SearchGoods(); });
    connect(cxLookupAnbar, &QComboBox::currentIndexChanged, this,
            [this] { EdSearchKala->clear(); });
    // Clicks on the first three columns open the matching detail: column 1 is ColExp and gives
    // ShowDetail(1), while column 3 and beyond do nothing.
    connect(TvKala, &LineTableView::cellClicked, this, [this](int, int col) {
        if (col <= ColSerial)
            ShowDetail(col == ColModel ? 0 : col == ColExp ? 1 : 2);
    });
    for (QWidget* w : {static_cast<QWidget*>(EdSearchKala), static_cast<QWidget*>(cxLookupAnbar)})
        w->installEventFilter(this);
    // The keys. Ctrl+F2 opens the warehouse list while a warehouse can be chosen (in edit mode).
    mapKey(Qt::Key_F2, Qt::ControlModifier, [this] {
        if (cxLookupAnbar->isEnabled()) {
            cxLookupAnbar->setFocus();
            cxLookupAnbar->showPopup();
        }
    });
    mapKey(Qt::Key_F2, kAnyModifiers, Section[5]);
    mapKey(Qt::Key_F3, kAnyModifiers, Section[4]);
    mapKey(Qt::Key_F4, kAnyModifiers, Section[3]);
    // Listed in section order, so F8 goes with section 0. Shift plus the key presses the section,
    // and the key in other combinations is mapped to an empty action.
    const int details[3] = {Qt::Key_F8, Qt::Key_F7, Qt::Key_F6};
    for (int i = 0; i < 3; ++i) {
        mapKey(details[i], Qt::ShiftModifier, Section[i]);
        mapKey(details[i], kAnyModifiers, [] {});
    }
    mapKey(Qt::Key_S, Qt::ControlModifier, BtnSave);
    mapKey(Qt::Key_P, Qt::ControlModifier, BtnPrint);
    mapKey(Qt::Key_Insert, kAnyModifiers, BtnEslah);
    mapKey(Qt::Key_Delete, kAnyModifiers, BtnEbtal);
    mapKey(Qt::Key_Escape, kAnyModifiers, dxButton1);

    // The warehouses of the combo: stock control, name, code; the codes from 900 are left out.
    try {
        db::Query q(m_c, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < '900' "
                                        "ORDER BY A_Code"));
        q.exec();
        // The blank first entry stands for no warehouse chosen. Real warehouses therefore start at
        // index 1, which the preselection in EnterSlipEditMode() depends on.
        cxLookupAnbar->addItem(QString(), QString());
        while (q.next())
            cxLookupAnbar->addItem(q[u"A_Name"].toString(), q[u"A_Code"].toString().trimmed());
    } catch (const std::exception& e) {
        // A failure is only logged and the window still opens. Without entries warehouse() returns
        // an empty string, and the goods search then refuses to go on.
        app::LogFormError(objectName(), e);
    }
    // The modal steps are kept in callable members, and the rest of the class goes through these
    // instead of running the dialogs directly. A replacement must keep the same results, such as
    // the dialog code here.
    runLineDialog = [](TFSelectKalaToGhabz& d) { return d.exec(); };
    runPartyPicker = [](app::ui::TFSelectTarafHesab& p) { return p.exec() == QDialog::Accepted; };
    showShortageList = [this](const QString& kindName, qint64 tempId, const QString& function,
                              int docNu) {
        ShowShortageList(this, m_c, kindName, tempId, function, docNu);
    };
    // Returns the chosen goods code, or an empty string when the search is cancelled. A prefill
    // goes to the word filter when the search option is 3 and to the name box otherwise; an empty
    // one leaves the search dialog as it opens.
    pickGoods = [this](const QString& A_Code, const QString& prefill) {
        goods::ui::TFSearchKala s(this, m_c);
        s.Factor_Kind = goods::ui::F_kind::FK_GhabzAnbar;
        s.SetLookup(goods::KalaLookup::MsKalaExistsForEditGhabz, A_Code);
        if (!prefill.isEmpty())
            s.Prefill(app::Opt.KindOfSearchKala == 3 ? goods::ui::SearchBox::WordFilter
                                                     : goods::ui::SearchBox::Name,
                      prefill);
        return s.exec() == QDialog::Accepted ? s.SelectedK_Code : QString();
    };
    ClearSlipForm();
    qCInfo(lcWarehouse).noquote() << "editor kind" << int(kind);
}

// Unsaved work is read from the save button, so any code that enables or disables BtnSave also
// changes what this reports to OpenSlipEditor().
bool TFEditGhabzAnbar::changed() const
{
    return BtnSave->isEnabled();
}

// OpenSlipEditor() loads the slip before showing the window. The number box therefore takes the
// focus only when that lookup found nothing or none was made.
void TFEditGhabzAnbar::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (TmpGhabzID == 0 && !m_hasLoaded)
        EdGhabzNu->setFocus();
}

// Empties all that belongs to a loaded slip but leaves the typed number alone, because this also
// runs while the user is typing it. TmpGhabzID is not reset either, so a caller that ends an edit
// has to do that itself.
void TFEditGhabzAnbar::ClearSlipForm()
{
    m_settingHeader = true;
    m_hasLoaded = false;
    FID = 0;
    ChangedTmpGhabz = false;
    for (QLabel* l : {LbTarikh, Label16, Label4, Label27, Label12})
        l->clear();
    for (QLineEdit* e : {EdSender, EdReciver, EdNote})
        e->clear();
    cxCheckBox1->setChecked(false);
    m_lines->clear();
    m_partyAcc.clear();
    m_settingHeader = false;
    // Has to come after the party account is cleared, since setViewing() reads it to decide on the
    // note button.
    setViewing(false);
}

// Sets the enabled state of every control for a loaded slip (true) or for an empty form (false).
// It reads m_partyAcc and TmpGhabzID, so both must be up to date before the call.
// EnterSlipEditMode() also uses the false state as its starting point.
void TFEditGhabzAnbar::setViewing(bool on)
{
    // Under this application name slips can be viewed and printed, but correction and cancellation
    // stay disabled. The comparison ignores case.
    const bool ostrane = app::AppName.toUpper() == u"OSTRANE";
    BtnEslah->setEnabled(on && !ostrane);
    BtnEbtal->setEnabled(on && !ostrane);
    // Also resets what changed() reports: after this call the form counts as unmodified until
    // markChanged() runs.
    BtnSave->setEnabled(false);
    BtnPrint->setEnabled(on);
    for (int i = 0; i < 3; ++i)
        Section[i]->setEnabled(on);
    for (int i = 3; i < 6; ++i)
        Section[i]->setEnabled(false);
    // The note of a stored slip can be changed only when the slip has a party account.
    SpeedButton4->setEnabled(on && !m_partyAcc.isEmpty());
    cxCheckBox1->setEnabled(on);
    EdNote->setEnabled(false);
    EdSender->setEnabled(false);
    EdReciver->setEnabled(false);
    cxLookupAnbar->setEnabled(false);
    EdSearchKala->setEnabled(false);
    dxButton6->setEnabled(false);
    // Moving to another slip while a working copy is open would separate the copy from the slip it
    // corrects, so navigation works only without one.
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        b->setEnabled(TmpGhabzID == 0);
}

void TFEditGhabzAnbar::EdGhabzNuKeyDown()
{
    lookUpTypedNumber();
}

// Zero and negative numbers are accepted only from users holding the DeSodereSanad right. For
// others the box is cleared, which also empties the form through the textChanged handler when no
// copy is open.
bool TFEditGhabzAnbar::acceptNumber(int number)
{
    if (number > 0 || app::UserAccess.DeSodereSanad)
        return true;
    ShowInfoMessage(SlipTexts::NotPositive);
    EdGhabzNu->clear();
    EdGhabzNu->setFocus();
    return false;
}

// Looks the number up for this editor's kind only, so a receipt is not found by an issue editor.
// The result tells the caller whether a slip was loaded; a database exception passes through to
// it.
bool TFEditGhabzAnbar::loadStored(int number)
{
    const std::optional<SlipHeader> h = LoadSlip(m_c, m_kind, number);
    if (h)
        LoadStoredSlip(*h);
    return h.has_value();
}

void TFEditGhabzAnbar::notFound(int)
{
    ShowInfoMessage(SlipTexts::NotFound(m_kind));
    ClearSlipForm();
    EdGhabzNu->setFocus();
}

// Fills the form from a stored header, then reads the party name and the lines. A database error
// there is reported and the header still stays on view.
void TFEditGhabzAnbar::LoadStoredSlip(const SlipHeader& h)
{
    m_settingHeader = true;
    m_loaded = h;
    m_hasLoaded = true;
    // FID takes the visible slip number, which copying, saving, cancelling and printing use. The
    // lines below are read by the header's internal id instead.
    FID = h.number;
    Label16->setText(QString::number(h.items));
    EdSender->setText(h.sender);
    EdReciver->setText(h.receiver);
    EdNote->setText(h.note);
    LbTarikh->setText(DateTimeToSolarText(h.date));
    m_partyAcc = h.partyAcc;
    Label27->setText(h.partyAcc);
    try {
        Label12->setText(SlipPartyName(m_c, h.partyAcc));
        showLines(StoredSlipLines(m_c, m_kind, h.id));
    } catch (const std::exception& e) {
        showDbError(e);
    }
    cxCheckBox1->setChecked(h.ersalKamel);
    m_settingHeader = false;
    // Comes last because the note button depends on the party account set above.
    setViewing(true);
    qCInfo(lcWarehouse).noquote() << "loaded" << h.number << "lines" << m_lines->lines().size();
}

// Replaces the grid's contents and chooses the current row. A keepRow that is found stays current,
// a negative one selects the last line, and any other value selects the first. With five lines, -1
// gives row 4 and the id of a deleted line gives row 0.
void TFEditGhabzAnbar::showLines(const QList<SlipLine>& lines, qint64 keepRow)
{
    m_lines->setLines(lines);
    const int keep = m_lines->rowOf(keepRow);
    TvKala->resizeColumnsToContents();
    // An empty list has no cell to select, and the last-row calculation would give -1.
    if (!lines.isEmpty())
        TvKala->setCurrentCell(keep >= 0 ? keep : (keepRow < 0 ? int(lines.size()) - 1 : 0),
                               ColQty);
}

// Rereads lines and header from the working copy, so the grid shows what the database holds after
// a change and not what the dialog returned. The item count and date come from the same copy.
void TFEditGhabzAnbar::refreshCopy(qint64 keepRow)
{
    try {
        showLines(CopySlipLines(m_c, TmpGhabzID), keepRow);
        if (const std::optional<SlipCopyHeader> h = ReadSlipCopy(m_c, TmpGhabzID)) {
            Label16->setText(QString::number(h->items));
            LbTarikh->setText(DateTimeToSolarText(h->date));
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Slips whose origin marks them as produced automatically cannot be corrected or cancelled here.
// The test uses the origin in the loaded header, so a slip must be loaded first.
bool TFEditGhabzAnbar::CheckSlipEditable()
{
    if (SlipKindEditable(m_loaded.ghKind))
        return true;
    qCInfo(lcWarehouse).noquote() << "refused automatic" << FID << "origin" << m_loaded.ghKind;
    ShowInfoMessage(SlipTexts::Automatic(m_kind));
    return false;
}

// Starts a correction. The checks run from left to right and stop at the first refusal, so rights
// are examined only for a loaded slip without an open copy, and the origin only after the rights.
void TFEditGhabzAnbar::BtnEslahClick()
{
    if (!m_hasLoaded || TmpGhabzID != 0 || refuses(app::FA_Edit) || !CheckSlipEditable())
        return;
    const std::optional<int> copied = attempt([this] { return m_store.copy(FID); });
    if (!copied)
        return;
    const int rv = *copied;
    // The number returned by the copy is either the id of the new working copy or a refusal code.
    // copyAnswer() tells them apart, so it must be consulted before the number is used as an id.
    const SlipAnswer a = m_store.copyAnswer(rv);
    if (!a.success) {
        ShowInfoMessage(a.message);
        ClearSlipForm();
        EdGhabzNu->setFocus();
        return;
    }
    // Must be set before the next calls: refreshCopy() reads the copy by this id, and setViewing()
    // uses it to switch navigation off.
    TmpGhabzID = rv;
    Label4->setText(QString::number(rv));
    // The caption changes because printing during a correction saves first; see PrintSlip().
    BtnPrint->setText(QStringLiteral("ذخيره و چاپ"));
    refreshCopy();
    EnterSlipEditMode();
    qCInfo(lcWarehouse).noquote() << "copy" << rv << "of" << FID;
}

// Switches everything off through setViewing(false) and then enables what editing needs. Saving
// and printing stay disabled until markChanged() reports the first change.
void TFEditGhabzAnbar::EnterSlipEditMode()
{
    ChangedTmpGhabz = false;
    setViewing(false);
    Section[0]->setEnabled(true);
    Section[1]->setEnabled(true);
    Section[2]->setEnabled(true);
    // findData() gives -1 for an unknown code and 0 for the blank entry, so only values above 0
    // are a real default. Failing that, a count of 2 means the blank entry and a single warehouse,
    // which is then chosen.
    const int def = cxLookupAnbar->findData(app::Opt.Def_A_Code.trimmed());
    if (!app::Opt.Def_A_Code.trimmed().isEmpty() && def > 0)
        cxLookupAnbar->setCurrentIndex(def);
    else if (cxLookupAnbar->count() == 2)
        cxLookupAnbar->setCurrentIndex(1);
    cxLookupAnbar->setEnabled(true);
    EdSearchKala->setEnabled(true);
    EdSender->setEnabled(true);
    EdReciver->setEnabled(true);
    EdNote->setEnabled(true);
    BtnPrint->setEnabled(false);
    ShowInfoMessage(SlipTexts::EditStarted);
    // The number is locked so that it keeps naming the slip being corrected for as long as the
    // copy is open.
    EdGhabzNu->setReadOnly(true);
    for (int i = 3; i < 6; ++i)
        Section[i]->setEnabled(true);
    BtnEslah->setEnabled(false);
    BtnEbtal->setEnabled(app::AppName.toUpper() != u"OSTRANE");
    dxButton6->setEnabled(true);
    TvKala->setFocus();
}

// Called after a change to the lines or the party. Print is enabled together with save, because
// PrintSlip() then saves the correction before it prints.
void TFEditGhabzAnbar::markChanged()
{
    ChangedTmpGhabz = true;
    BtnSave->setEnabled(true);
    BtnPrint->setEnabled(true);
}

void TFEditGhabzAnbar::ChooseParty()
{
    // Receipts come from the creditors' heading, issues go to the debtors'.
    app::ui::TFSelectTarafHesab picker(this, m_c);
    picker.TH_ViewKind = app::ui::THVK_Guys;
    // The heading code limits the picker to the right branch of accounts. If it cannot be read the
    // picker is not opened.
    try {
        picker.Demand_Code_On =
            db::Query::scalar(m_c, m_kind == app::ED_Resid_Kala
                                       ? QStringLiteral("SELECT Acc_Bestan FROM AutoCode ORDER BY "
                                                        "RowId")
                                       : QStringLiteral("SELECT Acc_Bedeh FROM AutoCode ORDER BY "
                                                        "RowId"))
                .toString()
                .trimmed();
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    picker.setPartyFilter(m_kind == app::ED_Resid_Kala ? 1 : 0);
    if (!runPartyPicker(picker))
        return;
    const app::ui::TTarafHesabValue th = picker.Selected_TH;
    // An accepted dialog without a selection clears the party, and ValidateSlipBeforeSave() will
    // then refuse to save until one is chosen.
    if (th.TH_SelectedKind == app::ui::SK_NonSelected) {
        ShowInfoMessage(SlipTexts::NoPersons);
        m_partyAcc.clear();
        Label27->clear();
        Label12->clear();
        return;
    }
    m_partyAcc = th.TH_Dem_AccCode.trimmed();
    Label27->setText(m_partyAcc);
    Label12->setText(th.TH_Name);
    // Only a working copy can have unsaved changes, so without one the save button stays off.
    if (TmpGhabzID != 0)
        markChanged();
}

bool TFEditGhabzAnbar::ValidateSlipBeforeSave()
{
    // The rows are tested in order and the first failing one is reported. The result is its index
    // from 0, or a negative value when all pass. The literal 2 below is the party row, so
    // inserting a row before it means changing that number.
    const int refused = firstRefused({
        {TvKala->rowCount() == 0, SlipTexts::NoLines, BtnEbtal},
        {EdGhabzNu->text().trimmed().isEmpty(), SlipTexts::NoNumber, nullptr},
        {m_partyAcc.isEmpty() || Label12->text().trimmed().isEmpty(), SlipTexts::NoParty, nullptr},
    });
    // Without a party the party picker opens.
    if (refused == 2)
        ChooseParty();
    // Still false after the picker has supplied a party, so the user has to start the save again.
    return refused < 0;
}

// Called when the store refuses a correction or cancellation for lack of stock. The user may open
// the list of short goods or decline; in both cases the focus returns to the grid and the window
// stays open.
void TFEditGhabzAnbar::offerShortage(const SlipAnswer& a, bool deleting)
{
    TvKala->setFocus();
    if (ShowQuestionMessage(deleting ? SlipTexts::ShortageAskDelete
                                     : SlipTexts::ShortageAskCorrection) != mrYes)
        return;
    qCInfo(lcWarehouse).noquote() << "shortage" << a.shortageKind << a.shortageFunction;
    // The list of a correction reads the working copy against the document, that of a
    // cancellation the document alone.
    showShortageList(a.shortageKind, deleting ? 0 : TmpGhabzID, a.shortageFunction, FID);
    TvKala->setFocus();
}

// Writes the working copy and the header fields to the stored slip FID. On any refusal the copy
// and the window are kept, so the user can put the cause right and try again. With print set, the
// saved slip is reloaded and printed before the window closes.
void TFEditGhabzAnbar::SaveSlipCorrection(bool print)
{
    if (TmpGhabzID == 0 || !ValidateSlipBeforeSave())
        return;
    const std::optional<int> saved = attempt([this] {
        return CorrectSlip(m_c, m_kind, TmpGhabzID, FID, EdNote->text(), m_partyAcc,
                           EdSender->text(), EdReciver->text());
    });
    if (!saved)
        return;
    const int rv = *saved;
    qCInfo(lcWarehouse).noquote() << "correction" << FID << "answer" << rv;
    const SlipAnswer a = m_store.saveAnswer(rv);
    if (!a.success) {
        ShowInfoMessage(a.message);
        // The answer decides where the user continues: the shortage list, the lines, the return
        // button or, failing these, the number box.
        if (!a.shortageKind.isEmpty())
            offerShortage(a, false);
        else if (a.focusLines)
            TvKala->setFocus();
        else if (a.focusReturn)
            dxButton1->setFocus();
        else
            EdGhabzNu->setFocus();
        return;
    }
    ShowInfoMessage(SlipTexts::Saved(FID));
    recordActivity(2, SlipTexts::ActivityText(m_kind), QString::number(FID));
    // The edit state ends before printing and closing. With BtnSave still enabled, PrintSlip()
    // would call this method again, and changed() would still report unsaved work.
    TmpGhabzID = 0;
    ChangedTmpGhabz = false;
    BtnSave->setEnabled(false);
    if (print) {
        EdGhabzNu->setReadOnly(false);
        // TmpGhabzID is already 0, so without this flag a change of the text would run
        // ClearSlipForm() and reset FID before the lookup.
        m_settingHeader = true;
        EdGhabzNu->setText(QString::number(FID));
        m_settingHeader = false;
        // Reloads the slip from its stored form, so that PrintSlip() works on the saved lines and
        // not on the former copy.
        EdGhabzNuKeyDown();
        PrintSlip();
    }
    close();
}

// Cancels the stored slip by its number, whether or not a working copy is open. The origin check
// runs after the user has confirmed, and nothing is sent to the store before both have passed.
void TFEditGhabzAnbar::BtnEbtalClick()
{
    if (!m_hasLoaded || refuses(app::FA_Del))
        return;
    if (ShowQuestionMessage(SlipTexts::CancelAsk) != mrYes || !CheckSlipEditable())
        return;
    const std::optional<int> cancelled = attempt([this] { return m_store.cancel(FID); });
    if (!cancelled)
        return;
    const int rv = *cancelled;
    qCInfo(lcWarehouse).noquote() << "cancel" << FID << "answer" << rv;
    const SlipAnswer a = m_store.cancelAnswer(rv);
    // The store may supply a message on success as well as on refusal, so it is shown before the
    // outcome is examined.
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (!a.shortageKind.isEmpty()) {
        offerShortage(a, true);
        return;
    }
    if (a.success)
        recordActivity(3, SlipTexts::ActivityText(m_kind), QString::number(FID));
    if (a.closeWindow) {
        // Clearing the copy id and the save button first means that changed() reports no unsaved
        // work when the window closes.
        TmpGhabzID = 0;
        BtnSave->setEnabled(false);
        close();
    } else if (!a.success) {
        EdGhabzNu->setFocus();
    }
}

// With unsaved changes it hands over to SaveSlipCorrection(true), which saves, reloads and calls
// back here with BtnSave off; that second pass does the printing. If the save is refused, nothing
// is printed.
void TFEditGhabzAnbar::PrintSlip()
{
    if (BtnSave->isEnabled()) {
        SaveSlipCorrection(true);
        return;
    }
    if (TvKala->rowCount() == 0) {
        ShowInfoMessage(SlipTexts::NothingToPrint);
        return;
    }
    if (EdGhabzNu->text().trimmed().isEmpty()) {
        ShowInfoMessage(SlipTexts::NoNumber);
        return;
    }
    auto* r = openReport(SlipTexts::ReportBase(m_kind));
    if (!r)
        return;
    // The report receives the slip number both as a parameter and as a variable. It comes from
    // FID, the loaded slip, and not from the text in the box.
    r->setParamValue(QStringLiteral("Header"), QStringLiteral("NuGhabz"), QString::number(FID));
    r->setVariable(QStringLiteral("NuGhabz"), QString::number(FID));
    r->setVariable(QStringLiteral("Basic"), 1);
    qCInfo(lcWarehouse).noquote() << "print" << SlipTexts::ReportBase(m_kind) << FID;
    showReport();
}

// Passes on whether there is unsaved work, together with the action that saves it without
// printing.
void TFEditGhabzAnbar::ReturnClick()
{
    leave(BtnSave->isEnabled(), [this] { SaveSlipCorrection(false); });
}

// Works in two steps on a stored slip: the first click unlocks the note and the second writes it
// and locks it again. This changes the note directly, without a working copy.
void TFEditGhabzAnbar::NoteClick()
{
    if (!m_hasLoaded)
        return;
    if (!EdNote->isEnabled()) {
        EdNote->setEnabled(true);
        EdNote->setFocus();
        return;
    }
    QString refusal;
    try {
        refusal = UpdateSlipNote(m_c, app::UserAccess, app::ActiveYearEditable, m_kind, FID,
                                 EdNote->text());
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!refusal.isEmpty())
        ShowInfoMessage(refusal);
    if (TmpGhabzID == 0)
        EdNote->setEnabled(false);
}

// Writes the flag to the stored slip at once, with no save step. If the update is refused, the box
// is set back to its previous state so that it agrees with the database.
void TFEditGhabzAnbar::ErsalKamelClicked(bool on)
{
    if (m_settingHeader || !m_hasLoaded)
        return;
    QString refusal;
    try {
        refusal =
            UpdateSlipErsalKamel(m_c, app::UserAccess, app::ActiveYearEditable, m_kind, FID, on);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        m_settingHeader = true;
        cxCheckBox1->setChecked(!on);
        m_settingHeader = false;
    }
}

QString TFEditGhabzAnbar::warehouse() const
{
    return cxLookupAnbar->currentData().toString();
}

// Returns -1 when the grid's current row has no line behind it, for example in an empty grid, so
// callers need only test for a negative value.
int TFEditGhabzAnbar::currentRow() const
{
    const int r = TvKala->currentRow();
    return m_lines->lineAt(r) ? r : -1;
}

qint64 TFEditGhabzAnbar::currentRowId() const
{
    return m_lines->rowIdAt(currentRow());
}

// Adds goods by way of the search dialog. It needs an open working copy and a chosen warehouse,
// because the goods are looked up within that warehouse. The search box is cleared and focused
// afterwards, ready for the next item, even when the search was cancelled.
void TFEditGhabzAnbar::SearchGoods(const QString& prefill)
{
    if (TmpGhabzID == 0)
        return;
    if (warehouse().isEmpty()) {
        ShowInfoMessage(SlipTexts::NoWarehouse);
        cxLookupAnbar->setFocus();
        cxLookupAnbar->showPopup();
        return;
    }
    const QString code = pickGoods(warehouse(), prefill);
    if (!code.isEmpty()) {
        std::optional<SlipGoods> g;
        try {
            g = FindSlipGoods(m_c, warehouse(), code);
        } catch (const std::exception& e) {
            showDbError(e);
        }
        if (g)
            prepareLineDialog(*g);
    }
    EdSearchKala->clear();
    EdSearchKala->setFocus();
}

// Resolves the typed text to a goods code and opens the line dialog directly. Text that matches
// nothing in the warehouse leads to the search dialog, without a prefill. After a database error
// the text is left in the box.
void TFEditGhabzAnbar::EnterGoodsCode()
{
    if (TmpGhabzID == 0)
        return;
    if (warehouse().isEmpty()) {
        ShowInfoMessage(SlipTexts::NoWarehouse);
        cxLookupAnbar->setFocus();
        cxLookupAnbar->showPopup();
        return;
    }
    // The typed code, barcode or shown code, as the counter's scan box reads it.
    std::optional<SlipGoods> g;
    QString code;
    try {
        if (app::LookUpKalaCode(m_c, warehouse(), EdSearchKala->text().trimmed(), code) &&
            !code.isEmpty())
            g = FindSlipGoods(m_c, warehouse(), code);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!g) {
        SearchGoods();
        return;
    }
    prepareLineDialog(*g);
    EdSearchKala->clear();
    EdSearchKala->setFocus();
}

namespace {

// Passes the goods' properties and the slip's direction to the line dialog. Both callers run it
// before setting the record id and the values, and may then override the flags set at the end.
void fillDialog(TFSelectKalaToGhabz& d, const SlipGoods& g, SlipKind kind, const QString& aName)
{
    d.SelectedGhabzKind =
        kind == app::ED_Resid_Kala ? TSelectedGhabzKind::ToResid : TSelectedGhabzKind::ToHavaleh;
    d.context.S_F_K = kind == app::ED_Resid_Kala ? SF_kind::SF_KH : SF_kind::SF_FO;
    d.Anbar_Code = g.A_Code;
    d.SelectedKalaName = g.K_Name;
    d.SelectedKalaCode = g.K_Code;
    d.K_NuInBox = g.nuInBox;
    d.modelBar = g.model;
    d.expBar = g.exp;
    d.serialBar = g.serial;
    d.KalaHasDimension = g.dimension;
    d.thickness = g.thickness;
    d.pointFlag = g.point;
    d.businessKind = app::Installation.BusinessKind;
    // A slip concerns one warehouse, so the same name serves as source and destination.
    d.SourceAnbarName = aName;
    d.DestAnbarName = aName;
    // A detail that the goods do not use counts as already chosen. Goods with serials but no model
    // or expiry start with only the serial flag false.
    d.Correct_Selected_Model = !g.model;
    d.Correct_Selected_Exp = !g.exp;
    d.Correct_Selected_Serial = !g.serial;
}

} // namespace

// Prepares the dialog for goods picked by code or search, and settles what happens when they are
// already on the slip. The result is either a new line, with record id 0, or a change to the
// existing one.
void TFEditGhabzAnbar::prepareLineDialog(const SlipGoods& g)
{
    if (app::FDM1)
        app::FDM1->S_F_K = m_kind == app::ED_Resid_Kala ? app::SF_KH : app::SF_FO;
    TFSelectKalaToGhabz d(this, m_c);
    fillDialog(d, g, m_kind, cxLookupAnbar->currentText());
    bool repeat = true;
    d.TmpGhabzId = TmpGhabzID;
    d.RecordId = 0;
    const int option = app::Opt.SysActionOnRepeatKala;
    std::optional<FoundLine> found;
    // The copy is searched for the same goods in the same warehouse only under options 1 and 2.
    // With other settings found stays empty and the dialog starts blank.
    if (option == 1 || option == 2) {
        try {
            found = FindSlipLineInTemp(m_c, TmpGhabzID, g.A_Code, g.K_Code);
        } catch (const std::exception& e) {
            showDbError(e);
            return;
        }
    }
    switch (RepeatActionOf(option, found.has_value())) {
    case RepeatAction::ChangeExisting:
        ShowInfoMessage(SlipTexts::RepeatRefused);
        repeat = false;
        break;
    case RepeatAction::Ask:
        // Yes adds a second line for the same goods; No opens the line that was found, with its
        // present values.
        repeat = ShowQuestionMessage(SlipTexts::RepeatAsk) == mrYes;
        break;
    case RepeatAction::Nothing:
        return;
    case RepeatAction::AddLine:
        break;
    }
    if (found && !repeat) {
        d.RecordId = found->rowId;
        d.setValues(found->qty, found->width, found->height, found->num);
        // The existing line was entered with its details before, so the dialog treats all three as
        // chosen.
        d.Correct_Selected_Model = d.Correct_Selected_Exp = d.Correct_Selected_Serial = true;
    } else {
        d.setValues({}, {}, {}, {});
    }
    if (runLineDialog(d) != QDialog::Accepted)
        return;
    applyLineDialog(d, g, repeat);
}

// Writes an accepted dialog to the working copy. A new line is added when repeating was allowed or
// no existing record is being changed; otherwise that record is updated.
void TFEditGhabzAnbar::applyLineDialog(TFSelectKalaToGhabz& d, const SlipGoods& g, bool repeat)
{
    const SlipLineValues v{d.Anbar_Code, d.SelectedKalaCode, d.quantity(), g.nuInBox,
                           d.length(),   d.width(),          d.count()};
    try {
        if (repeat || d.RecordId == 0) {
            qint64 row = 0;
            const int rv = AddSlipLine(m_c, TmpGhabzID, v, row);
            if (rv == -1)
                ShowInfoMessage(SlipTexts::LineAddFailed);
            // -1 asks showLines() for the last row, where the grid moves after an addition. An
            // update passes its row id instead and keeps its place.
            refreshCopy(-1);
        } else {
            UpdateSlipLine(m_c, TmpGhabzID, d.RecordId, v);
            refreshCopy(d.RecordId);
        }
    } catch (const std::exception& e) {
        showDbError(e);
        // The grid is reread after a failure too, so it shows what the copy really contains.
        refreshCopy();
        return;
    }
    markChanged();
}

void TFEditGhabzAnbar::ChangeCurrentLine()
{
    const int r = currentRow();
    if (TmpGhabzID == 0 || r < 0)
        return;
    // Taken as a copy and not a reference, because refreshCopy() replaces the table's lines while
    // the values are still needed.
    const SlipLine line = *m_lines->lineAt(r);
    // The combo follows the line's warehouse, which also clears the search box through its change
    // handler. A warehouse that is not in the list leaves the selection as it was.
    if (warehouse() != line.A_Code) {
        const int i = cxLookupAnbar->findData(line.A_Code);
        if (i >= 0)
            cxLookupAnbar->setCurrentIndex(i);
    }
    std::optional<SlipGoods> g;
    try {
        g = FindSlipGoods(m_c, line.A_Code, line.K_Code);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!g)
        return;
    if (app::FDM1)
        app::FDM1->S_F_K = m_kind == app::ED_Resid_Kala ? app::SF_KH : app::SF_FO;
    TFSelectKalaToGhabz d(this, m_c);
    fillDialog(d, *g, m_kind, line.A_Name);
    d.TmpGhabzId = TmpGhabzID;
    d.RecordId = line.rowId;
    // Hands over the quantity the line already holds, in addition to the editable value set below.
    d.SelectedKalaEditQty = line.qty;
    d.setValues(line.qty, line.width, line.height, line.num);
    d.Correct_Selected_Model = d.Correct_Selected_Exp = d.Correct_Selected_Serial = true;
    if (runLineDialog(d) != QDialog::Accepted)
        return;
    try {
        // Warehouse and goods code come from the line and not from the dialog, so a change can
        // alter quantities and dimensions but not what the line is for. The dialog's length and
        // width stand in the places where setValues() took the line's width and height.
        UpdateSlipLine(m_c, TmpGhabzID, line.rowId,
                       SlipLineValues{line.A_Code, line.K_Code, d.quantity(), g->nuInBox,
                                      d.length(), d.width(), d.count()});
    } catch (const std::exception& e) {
        showDbError(e);
    }
    refreshCopy(line.rowId);
    markChanged();
}

// Row id 0 stands for no line. The deletion is made in the working copy, so the stored slip keeps
// the line until the correction is saved.
void TFEditGhabzAnbar::DeleteCurrentLine()
{
    const qint64 row = currentRowId();
    if (TmpGhabzID == 0 || row == 0)
        return;
    if (ShowQuestionMessage(SlipTexts::DeleteLineAsk) != mrYes)
        return;
    try {
        DeleteSlipLine(m_c, TmpGhabzID, row);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    refreshCopy();
    markChanged();
}

// Opens the detail window for the current line, where which is 0 for model, 1 for expiry and 2 for
// serial. During a correction it reads the working copy by row id and TmpGhabzID; otherwise it
// reads the stored slip by the line's tracking ids, with separate form kinds for receipts and
// issues.
void TFEditGhabzAnbar::ShowDetail(int which)
{
    const int r = currentRow();
    if (r < 0)
        return;
    const SlipLine& l = *m_lines->lineAt(r);
    TFSeletedKala_Detail d(app::MainForm ? static_cast<QWidget*>(app::MainForm) : this, m_c);
    d.LbKalaName->setText(l.K_Name);
    d.LbAnbarName->setText(l.A_Name);
    d.LbKalaQty->setText(qtyText(l.qty));
    const bool receipt = m_kind == app::ED_Resid_Kala;
    if (TmpGhabzID != 0) {
        d.SKD_FormKind = which == 0 ? SKD_TmpModel : which == 1 ? SKD_TmpExp : SKD_TmpSerial;
        d.ShowKalaDetail(l.rowId, TmpGhabzID);
    } else {
        d.SKD_FormKind = receipt ? (which == 0   ? SKD_PerModel_Resid
                                    : which == 1 ? SKD_PerExp_Resid
                                                 : SKD_PerSerial_Resid)
                                 : (which == 0   ? SKD_PerModel_Havaleh
                                    : which == 1 ? SKD_PerExp_Havaleh
                                                 : SKD_PerSerial_Havaleh);
        d.ShowKalaDetail(l.trackRowId, l.trackId);
    }
    d.exec();
}

// Handles keys in the warehouse list and the search box before the widgets see them. Returning
// true consumes the key; everything else goes on to the base editor.
bool TFEditGhabzAnbar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return DocumentEditor::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter moves on to the goods search only once a warehouse is chosen. On the blank entry the
    // key is left to the base class.
    if (watched == cxLookupAnbar && enter && !warehouse().isEmpty()) {
        EdSearchKala->setFocus();
        return true;
    }
    if (watched == EdSearchKala) {
        if (enter) {
            EnterGoodsCode();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            TvKala->setFocus();
            return true;
        }
        const QString t = k->text();
        if (t.size() == 1) {
            // These characters are dropped and do not reach the box.
            if (QStringLiteral("!#$%()*+/@\\^|~").contains(t))
                return true;
            // A letter starts a search by name, while digits pass through and build up a code.
            // Typing 1, 2 and Enter looks up code 12. The letter itself is handed to the search
            // dialog only for search options 1 and 3.
            if (t.at(0).isLetter()) {
                SearchGoods(app::Opt.KindOfSearchKala == 1 || app::Opt.KindOfSearchKala == 3
                                ? t
                                : QString());
                return true;
            }
        }
    }
    return DocumentEditor::eventFilter(watched, e);
}

// Checks the viewing right and any editor already open, then creates the window and loads the
// given number. Returns null when it is refused or there is no data module. The window deletes
// itself on closing, so the returned pointer must not be used after that.
TFEditGhabzAnbar* OpenSlipEditor(SlipKind kind, int number, bool freeOpenEditor)
{
    const app::AccessToAmaliat& rights = SlipRights(app::UserAccess, kind);
    if (!rights.contains(app::FA_View)) {
        ShowInfoMessage(SlipTexts::NoRight);
        return nullptr;
    }
    // An editor already open is asked through changed() whether it holds unsaved work; a window of
    // another class counts as having none.
    if (!MayOpenDocumentEditor(
            QStringLiteral("FEditGhabzAnbar"), freeOpenEditor,
            [](QWidget* open) {
                auto* editor = qobject_cast<TFEditGhabzAnbar*>(open);
                return editor && editor->changed();
            },
            SlipTexts::EditorOpen))
        return nullptr;
    if (app::FDM1)
        app::FDM1->Selected_EditGhabzKala = kind;
    db::Connection* year = app::FDM1 ? &app::FDM1->MSConnection1 : nullptr;
    if (!year)
        return nullptr;
    auto* e = new TFEditGhabzAnbar(app::MainForm ? static_cast<QWidget*>(app::MainForm) : nullptr,
                                   *year, kind);
    e->setAttribute(Qt::WA_DeleteOnClose);
    e->setWindowFlag(Qt::Window);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(e);
    // Setting the text first empties the form through its change handler, and the lookup then
    // loads the slip. Both happen before show(), so that showEvent() can see whether a slip is
    // present.
    e->EdGhabzNu->setText(QString::number(number));
    e->EdGhabzNuKeyDown();
    e->show();
    e->raise();
    e->activateWindow();
    return e;
}

} // namespace tavrik::documents::ui
