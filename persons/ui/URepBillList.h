#pragma once

// TFRepBillList: the persons' balances (usp_List_Hesab) with telephone, mobile, address, balance,
// name, code and note; a person's statement opens from a row, the note is read in a box or
// changed (persons edit right), the list prints, shows as a chart and is exported. The list
// runs in its one reachable mode (List_Kind 1); the debtors' mode with its SMS is not offered.

#include "persons/procedures/statement.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QButtonGroup;
class QLabel;
class QPushButton;
class QTableView;
class QAbstractTableModel;
class QToolButton;
class QMenu;

namespace tavrik::ui {
class Balloon;
class GridLayoutStore;
class ViewLayout;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class TFRepBillList : public QWidget
{
    Q_OBJECT
public:
    TFRepBillList(QWidget* owner, db::Connection& year);
    ~TFRepBillList() override;

    QButtonGroup* Rz_RepKind = nullptr;
    QCheckBox* Ch_Ghest = nullptr;
    QPushButton* dxButton1 = nullptr; // compute F5
    QToolButton* B_JAP_MOGHAESE = nullptr;
    QMenu* ExportMenu = nullptr;
    QPushButton* dxButton4 = nullptr; // close
    QTableView* View1 = nullptr;
    QAbstractTableModel* model() const { return m_model; }
    // The text a cell shows.
    QString cellText(int row, int column) const;
    QLabel* Footer = nullptr;
    QLabel* Label7 = nullptr;

    // List_Kind of the computation: 1, the one mode this program reaches.
    int listKind() const { return 1; }
    Q_INVOKABLE void dxButton1Click();
    void ViewCell();
    void EditNote(int row);
    void Print();
    void Chart();
    void ExportGrid(int tag);
    // The note balloon: `Desc` under `Title` by the current cell of the grid `Com`.
    void ShowGuyDesc(const QString& Desc, const QString& Title, QWidget* Com);
    tavrik::ui::Balloon* balloon() const;
    const QList<database::ListHesabRow>& rows() const { return m_rows; }
    // The grid's saved layout ("FRepBillListcxGrid3_False").
    tavrik::ui::ViewLayout* gridLayout() const { return m_gridLayout; }

    enum Column
    {
        ColNote,
        ColTel,
        ColMobile,
        ColAddr,
        ColMandeh,
        ColName,
        ColCode,
        ColumnCount
    };

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool showReport(const QString& file, bool chooseVariant);
    db::Connection& m_year;
    QList<database::ListHesabRow> m_rows;
    QAbstractTableModel* m_model = nullptr;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    tavrik::ui::ViewLayout* m_gridLayout = nullptr;
    QPointer<tavrik::ui::Balloon> m_balloon;
};

namespace BillListTexts {
inline const QString Caption = QStringLiteral("ليست بدهکاران");
inline const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
inline const QString NoteCaption = QStringLiteral("ورود شرح");
inline const QString NotePrompt = QStringLiteral("شرح");
inline const QString ExportName = QStringLiteral("ليست بستانکاران");
} // namespace BillListTexts

} // namespace tavrik::persons::ui
