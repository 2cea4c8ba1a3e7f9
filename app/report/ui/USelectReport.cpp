/*
 * Lets the user choose between a base report and its variants, and choose a printer. Init looks
 * the report up and opens the dialog itself, but only when variants exist. While it opens,
 * showEvent fills the printer list; the buttons, a double click and the keys caught by eventFilter
 * then end in Choose or reject. Choose copies the selection into ReportName and PrinterName, which
 * the caller reads after Init returns.
 */
#include "app/report/ui/USelectReport.h"

#include "app/report/ReportTexts.h"
#include "platform/report/ui/ReportPrinter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrik::app {

TFSelectReport::TFSelectReport(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FSelectReport"));
    setWindowTitle(ReportTexts::SelectCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    // The grid starts with no rows; Init adds them. Its parent, this dialog, deletes it.
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setHorizontalHeaderLabels({ReportTexts::SelectColDesc, ReportTexts::SelectColUserName,
                                       ReportTexts::SelectColFileName});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows stay in the order BaseAndVariants gives, so the preselected row 0 is that list's first
    // entry.
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ReportTexts::SelectPrinter, this));
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("cbPrinters"));
    m_printers->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_printers, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* choose = new QPushButton(ReportTexts::SelectChoose, this);
    choose->setObjectName(QStringLiteral("btnSelect"));
    auto* cancel = new QPushButton(ReportTexts::SelectCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &TFSelectReport::Choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked cell's coordinates are dropped because Choose reads the grid's current row.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Choose(); });
    // The form sees the keys first.
    m_grid->installEventFilter(this);
    m_printers->installEventFilter(this);
    resize(600, 320);
    // The styling hook is optional and runs last, when all the widgets exist and have their object
    // names.
    if (ApplyGridStyle)
        ApplyGridStyle(this);
}

// Returns at once when there is nothing to choose, otherwise blocks until the dialog closes.
// Callers tell the two apart by whether the dialog was shown.
void TFSelectReport::Init(db::Connection& master, int coId, const QString& RepName)
{
    const auto id = FindRepId(master, coId, RepName);
    if (!id) {
        // A report without a RepId has no variants to offer, so the requested name is handed back
        // as it came.
        ReportName = RepName;
        return;
    }
    MasterRepId = *id;
    // With no variants the base is the only candidate, and no dialog opens.
    if (VariantsOf(master, coId, MasterRepId).isEmpty())
        return;
    m_rows = BaseAndVariants(master, coId, MasterRepId);
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_rows[i].RepUserDesc));
        m_grid->setItem(i, 1, new QTableWidgetItem(m_rows[i].RepUserName));
        // Choose reads the file name back from column 2, so moving this column means changing it
        // there as well.
        m_grid->setItem(i, 2, new QTableWidgetItem(m_rows[i].RepFileName));
    }
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, 0);
    if (parentWidget()) {
        // The parent may be a child widget whose geometry is relative to its own parent, so the
        // top-level window is used. For a window of 1000 by 800 at 0,0 the centre is 499,399; less
        // 299,159 for a dialog of 600 by 320, that puts the corner at 200,240.
        const QRect pr = parentWidget()->window()->geometry();
        move(pr.center() - rect().center());
    }
    // Set before exec, so that it tells a dialog the user cancelled from one that never opened.
    m_shown = true;
    exec();
    // Closing closes the grid's rows.
    m_rows.clear();
}

void TFSelectReport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Clearing first keeps the printers from being listed twice if the dialog is shown again.
    m_printers->clear();
    // The Printers hook, when set, replaces the installed printers; DefaultPrinter does the same
    // for the default name.
    const QStringList printers = Printers ? Printers() : report::installedPrinters();
    m_printers->addItems(printers);
    const QString def = DefaultPrinter ? DefaultPrinter() : report::defaultPrinterName();
    // A default that is not in the list gives -1, and the combo box stays on the first entry Qt
    // selected while filling it.
    if (const int i = int(printers.indexOf(def)); i >= 0)
        m_printers->setCurrentIndex(i);
    if (m_grid->rowCount() > 0 && m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, 0);
    // Focus starts on the grid so that Enter and Escape reach its branches in eventFilter.
    m_grid->setFocus();
}

void TFSelectReport::Choose()
{
    if (m_grid->rowCount() > 0) {
        // With no current row currentRow is -1, which becomes 0, so the first row is taken.
        const int r = std::max(0, m_grid->currentRow());
        ReportName = m_grid->item(r, 2)->text();
        // An empty printer list leaves PrinterName as it was.
        if (!m_printers->currentText().isEmpty())
            PrinterName = m_printers->currentText();
    }
    // The dialog is accepted even when the grid is empty, with ReportName untouched.
    accept();
}

// Makes Enter work in two steps: on the grid it moves to the printers and opens their list, and on
// the printer box it confirms the choice.
bool TFSelectReport::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (o == m_grid && enter) {
            m_printers->setFocus();
            m_printers->showPopup();
            // Returning true stops the key here; passed on, Enter could reach the dialog and press
            // its default button.
            return true;
        }
        if (o == m_grid && key == Qt::Key_Escape) {
            // Leaving this way skips Choose, so ReportName and PrinterName keep their values.
            reject();
            return true;
        }
        if (o == m_printers && enter) {
            Choose();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::app
