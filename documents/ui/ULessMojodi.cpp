/*
 * Opens a modal window listing the goods of one shortage list, chosen by kind and temp id.
 * ShowShortageList turns the kind name into a TLess_Type, fills the dialog's fields and runs it.
 * The first showEvent calls FormShow, which picks the source and the grid page for that kind and
 * loads the rows through a PagedTableModel. The fields must therefore be set before exec; changing
 * them later has no effect on the list shown. Esc, the button and the window's close box all end
 * in accept.
 */
#include "documents/ui/ULessMojodi.h"

#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

// The warning threshold keeps the info lines below silent unless logging rules enable them.
Q_LOGGING_CATEGORY(lcShortage, "tavrik.documents.shortage", QtWarningMsg)

namespace tavrik::documents::ui {

using tavrik::ui::GridView;
using tavrik::ui::PagedTableModel;

TFLessMojodi::TFLessMojodi(QWidget* owner, db::Connection& year) : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FLessMojodi"));
    setWindowFlag(Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(960, 420); // every column whole within a 1024x768 screen

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Builds one page and one grid for each kind, keyed by the enum's number. The loop relies on
    // the kinds being numbered without gaps from LK_OnForosh to LS_OnCorrection.
    for (int k = LK_OnForosh; k <= LS_OnCorrection; ++k) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QStringLiteral("Tab_") + LessTypeName(TLess_Type(k)));
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        auto* grid = new GridView(page);
        grid->setObjectName(QStringLiteral("cxGrid_") + LessTypeName(TLess_Type(k)));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lay->addWidget(grid);
        PageControl1->addWidget(page);
        m_pages.insert(k, page);
        m_grids.insert(k, grid);
    }
    // The kinds this window does not list yet show an empty page.
    m_emptyPage = new QWidget(PageControl1);
    m_emptyPage->setObjectName(QStringLiteral("Tab_Empty"));
    PageControl1->addWidget(m_emptyPage);

    dxButton1 = new QPushButton(QStringLiteral("بازگشت   Esc"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton1, &QPushButton::clicked, this, [this] { dxButton1Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dxButton1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1, 1);
    main->addLayout(buttons);
    app::ApplyDefaultGridStyle(this);
}

TFLessMojodi::~TFLessMojodi() = default;

int TFLessMojodi::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

void TFLessMojodi::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    centreOnOwner();
    // The list is loaded on the first show only; a later show just centres the window again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Without an owner the window stays where it is. At 960 by 420, an owner centred at (500, 400)
// puts the top left corner at (21, 191).
void TFLessMojodi::centreOnOwner()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect r = geometry();
    r.moveCenter(owner->geometry().center());
    move(r.topLeft());
}

void TFLessMojodi::FormShow()
{
    const QString caption = ShortageCaption(Less_Type);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    GridView* grid = gridOf(Less_Type);
    // Also depends on the enum's order: kinds from LK_OnDel to LS_OnCorrection are read by
    // function and document number, the others by kind and temp id alone.
    const bool document = Less_Type >= LK_OnDel && Less_Type <= LS_OnCorrection;
    const std::optional<tavrik::ui::GridSource> source =
        document ? DocumentShortageSource(LessFunction, TempId, DocNu)
                 : ShortageListSource(Less_Type, TempId);
    // Checked before source is dereferenced below. The focus goes to the button, as there is no
    // grid to take it.
    if (!grid || !source) {
        qCWarning(lcShortage).noquote() << "no list of kind" << int(Less_Type);
        PageControl1->setCurrentWidget(m_emptyPage);
        dxButton1->setFocus();
        return;
    }
    PageControl1->setCurrentWidget(m_pages.value(Less_Type));
    auto* model = new PagedTableModel(m_year, *source, this);
    try {
        model->goFirst();
    } catch (const db::DbError& e) {
        // The page stays empty; the error goes where every unhandled one goes.
        delete model;
        qCWarning(lcShortage).noquote() << "list" << LessTypeName(Less_Type) << TempId << "failed";
        app::ReportUnhandledException(e);
        grid->setFocus();
        return;
    }
    // The grid gets the new model before the old one is deleted, so it does not point at a
    // destroyed model in between. On the first load m_model is null and the delete does nothing.
    grid->setGridModel(model);
    delete m_model;
    m_model = model;
    // The goods the list names (its first rows), for the log.
    QStringList goods;
    const int codeColumn = source->columnIndex(QStringLiteral("K_Code"));
    // A negative codeColumn, when the source has no K_Code, skips the loop. At most 20 codes are
    // logged: 35 rows give 20, 3 rows give 3.
    for (int r = 0; codeColumn >= 0 && r < std::min(model->rowCount(), 20); ++r)
        goods << model->displayText(r, codeColumn);
    qCInfo(lcShortage).noquote() << "shown" << LessTypeName(Less_Type) << "temp" << TempId << "rows"
                                 << model->rowCount() << "goods" << goods.join(u',');
    grid->setFocus();
}

void TFLessMojodi::FormKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        accept();
    }
}

void TFLessMojodi::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Handled before QDialog sees the key; other keys keep their default handling.
        FormKeyDown(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFLessMojodi::dxButton1Click()
{
    accept();
}

// QDialog calls reject when the window is closed by its title bar, so that way out also gives the
// Accepted result.
void TFLessMojodi::reject()
{
    accept();
}

void ShowShortageList(QWidget* owner, db::Connection& year, const QString& kindName, qint64 tempId,
                      const QString& function, int docNu)
{
    const std::optional<TLess_Type> kind = LessTypeFromName(kindName);
    const std::optional<DocumentShortageFunction> f = DocumentShortageFunctionOf(function);
    // The function must be known and belong to the named kind; if not, a warning is logged and no
    // window opens. The logged names are cut to 40 characters.
    if (!kind || !f || f->kind != *kind) {
        qCWarning(lcShortage).noquote()
            << "no shortage list" << kindName.left(40) << "of" << function.left(40);
        return;
    }
    qCInfo(lcShortage).noquote() << "opening" << kindName << function << "document" << docNu
                                 << "temp" << tempId;
    TFLessMojodi f2(owner, year);
    f2.Less_Type = *kind;
    f2.TempId = tempId;
    f2.LessFunction = function.trimmed();
    f2.DocNu = docNu;
    f2.exec();
    qCInfo(lcShortage).noquote() << "closed" << kindName << "result" << f2.result();
}

// For kinds read by temp id alone: LessFunction and DocNu are not set here, so a kind listed by
// document needs the overload above.
void ShowShortageList(QWidget* owner, db::Connection& year, const QString& kindName, qint64 tempId)
{
    const std::optional<TLess_Type> kind = LessTypeFromName(kindName);
    if (!kind) {
        qCWarning(lcShortage).noquote() << "no shortage list named" << kindName.left(40);
        return;
    }
    qCInfo(lcShortage).noquote() << "opening" << kindName << "temp" << tempId;
    TFLessMojodi f(owner, year);
    f.Less_Type = *kind;
    f.TempId = tempId;
    f.exec();
    qCInfo(lcShortage).noquote() << "closed" << kindName << "result" << f.result();
}

} // namespace tavrik::documents::ui
