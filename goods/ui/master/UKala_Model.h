#pragma once

// TFKala_Model: the models of one goods item. KM_ShowAllKala first lists the goods (with a maker)
// the user may see, searched by code or name, and works on the current one; KM_ShowOneKala works
// on Selected_KCode. The maker's models the goods item does not have and the ones it has, each on
// the paged grid with a name search; assign the selected models (button or the keypad's +) or all
// of them, take the selected or all away (the keypad's -), asking first when a model has colours on
// the goods item. TFModel_Color: the models that come in colours (of all makers or of one) with the
// colours each has and has not; assign (+) or take away (-) the current colour.

#include "platform/db/Connection.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
struct GridSource;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

enum TKM_FormOption
{
    KM_ShowAllKala,
    KM_ShowOneKala
};

class TFKala_Model : public QDialog
{
    Q_OBJECT
public:
    explicit TFKala_Model(QWidget* AOwner, db::Connection& connection);
    ~TFKala_Model() override;

    QString Selected_KCode;
    QString Sazandeh_Code;
    TKM_FormOption KM_FormOption = KM_ShowOneKala;

    QWidget* Pnl_Kala = nullptr; // the goods list (KM_ShowAllKala)
    QLineEdit* Ed_KCode = nullptr;
    QLineEdit* Ed_KName = nullptr;
    tavrik::ui::GridView* Grid_Kala = nullptr;
    QLabel* Lbl_KCode = nullptr;
    QLabel* Lbl_KName = nullptr;
    QLineEdit* Ed_SearchFree = nullptr;
    tavrik::ui::GridView* Grid_Free = nullptr;
    QLineEdit* Ed_SearchAssigned = nullptr;
    tavrik::ui::GridView* Grid_Assigned = nullptr;
    QPushButton* Btn_Assign = nullptr;
    QPushButton* Btn_AssignAll = nullptr;
    QPushButton* Btn_Remove = nullptr;
    QPushButton* Btn_RemoveAll = nullptr;
    QPushButton* Btn_Back = nullptr;

    tavrik::ui::PagedTableModel* goods() const { return m_goods; }
    tavrik::ui::PagedTableModel* freeModels() const { return m_free; }
    tavrik::ui::PagedTableModel* assignedModels() const { return m_assigned; }
    // The model codes of the rows selected in a list (the current row when none is).
    QStringList selectedCodes(tavrik::ui::GridView* grid) const;

public Q_SLOTS:
    void AssignClick();
    void AssignAllClick();
    void RemoveClick();
    void RemoveAllClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openGoods();
    void filterGoods(int column, const QString& text);
    void goodsRowChanged();
    void openLists();
    void refreshLists();
    void followLists();
    // Takes one model away; false when it was skipped or refused.
    bool removeOne(const QString& mCode, bool single);

    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_goods = nullptr;
    tavrik::ui::PagedTableModel* m_free = nullptr;
    tavrik::ui::PagedTableModel* m_assigned = nullptr;
    bool m_picking = false;
    bool m_shown = false;
};

class TFModel_Color : public QDialog
{
    Q_OBJECT
public:
    explicit TFModel_Color(QWidget* AOwner, db::Connection& connection);
    ~TFModel_Color() override;

    QRadioButton* RB_AllModels = nullptr;
    QRadioButton* RB_MakerModels = nullptr;
    QComboBox* LookupSazandeh = nullptr;
    QLineEdit* Ed_SearchModel = nullptr;
    tavrik::ui::GridView* Grid_Models = nullptr;
    tavrik::ui::GridView* Grid_FreeColours = nullptr;
    tavrik::ui::GridView* Grid_Colours = nullptr;
    QPushButton* Btn_AssignColour = nullptr;
    QPushButton* Btn_RemoveColour = nullptr;
    QPushButton* Btn_Back = nullptr;

    // The current model's code; empty when there is none.
    QString currentModel() const;
    tavrik::ui::PagedTableModel* models() const { return m_models; }
    tavrik::ui::PagedTableModel* freeColours() const { return m_freeColours; }
    tavrik::ui::PagedTableModel* colours() const { return m_colours; }

public Q_SLOTS:
    void AssignColourClick();
    void RemoveColourClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openModels();
    void openColours();

    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_models = nullptr;
    tavrik::ui::PagedTableModel* m_freeColours = nullptr;
    tavrik::ui::PagedTableModel* m_colours = nullptr;
    QString m_openFor;
};

} // namespace tavrik::goods::ui
