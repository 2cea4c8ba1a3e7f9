#pragma once

// The goods kardex window: the stock ledger of one goods item in one warehouse over a solar
// date range, with the balance brought forward, the movements and their running balance (a
// table model over the rows the computation built), the totals, the document behind a
// movement, print and export. Callers that know the goods and warehouse set the labels (as
// properties or directly) and compute; the main window's action asks for the warehouse first.

#include "app/ui/WindowArgs.h"
#include "documents/Kardex.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace tavrik::ui {
class MaskedDateEdit;
}

namespace tavrik::documents::ui {

// The kardex's movements a page at a time (KardexPages): only the pages looked at are read.
class KardexModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setPages(std::shared_ptr<KardexPages> pages);
    KardexPages* pages() const { return m_pages.get(); }
    // Movement `row` (below rowCount()). Throws DbError when its page cannot be read.
    const KardexLine& line(int row) const { return m_pages->at(row); }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    static QString columnName(int c);
    // The text column `column` of a movement shows.
    static QString cellText(const KardexLine& r, int column);

Q_SIGNALS:
    // A page could not be read while the grid asked for it (told once per computation).
    void readFailed(const db::DbError& error) const;

private:
    std::shared_ptr<KardexPages> m_pages;
    mutable bool m_failed = false;
};

// A quantity as the kardex shows it: three decimals, without trailing zeros.
QString KardexQuantityText(Quantity q);

class TFRepKardexKala : public QWidget
{
    Q_OBJECT
public:
    TFRepKardexKala(QWidget* owner, db::Connection& year);
    ~TFRepKardexKala() override;

    // What an opener names: each field that is not empty is set, the dates first and the goods
    // name before its code (a code alone takes the goods record's name).
    void setArgs(const app::KardexArgs& a);

    QString DefKalaCode, DefKalaName;
    bool TEST_MOD = false;

    tavrik::ui::MaskedDateEdit* AzEdit_K = nullptr;
    tavrik::ui::MaskedDateEdit* TaEdit_K = nullptr;
    QLineEdit* E_MandeAzGhabl_K = nullptr;
    QLabel *L_CODE_ANBAR_K = nullptr, *L_NAME_ANBAR_K = nullptr, *L_Anbar_Part = nullptr,
           *L_NAME_KALA_K = nullptr, *L_CODE_KALA_K = nullptr;
    QLineEdit *EdInput = nullptr, *EdOutPut = nullptr, *EdMandeh = nullptr;
    QPushButton *B_PISH_K = nullptr, *B_CLOSE_K = nullptr, *B_JAP_K = nullptr;
    QTableView* cxGrid1 = nullptr;
    KardexModel* model() const { return m_model; }
    const KardexReport& report() const { return m_report; }

public Q_SLOTS:
    // The picker on the warehouse, then the goods; on OK the labels and a computation.
    void Select_Anbar();
    void Select_Kala();
    // Default dates for a caller that set the labels, then a computation.
    void InitWhenCalledfromForm();
    // F5: checks the inputs and computes.
    void B_PISH_KClick();
    void B_JAP_KClick();
    // Opens the document of the focused movement.
    void ViewCell();
    void ExportGrid(int tag);

public:
    QString azText() const;
    void setAzText(const QString& t);
    QString taText() const;
    void setTaText(const QString& t);
    QString anbarCode() const;
    void setAnbarCode(const QString& t);
    QString anbarName() const;
    void setAnbarName(const QString& t);
    QString shelf() const;
    void setShelf(const QString& t);
    QString kalaCode() const;
    void setKalaCode(const QString& t);
    QString kalaName() const;
    void setKalaName(const QString& t);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool Test_Creat_Kala();
    void CreateRepKardexKala();
    void Create_Show(const QString& aCode, const QString& aName, const QString& kCode,
                     const QString& kName);
    void pick(bool goodsOnly);
    void openDocument(const KardexDoc& d);
    // Every movement of the computation, read at once (print, export). Throws DbError.
    QVector<KardexLine> allRows();

    db::Connection& m_year;
    KardexModel* m_model = nullptr;
    KardexReport m_report;
    QMenu* m_exportMenu = nullptr;
    bool m_shown = false;
    bool m_computed = false;
};

} // namespace tavrik::documents::ui
