#pragma once

// TFKala: the goods list, the hub of the goods back office. The goods the user may see on the
// paged grid, narrowed on the server by group and section, supply source and supplier, a code
// (with the sub-code fallback), the name's word search and the grid's filter row under the
// headings (Up on the grid's first row); creation one at a time or in a
// series, change and deletion, mark mode with the operations on marked goods, the list's print
// and the labels, and the operations menu that opens every goods window built so far. Windows
// of other areas are opened by their registered class names; one not registered says so.

#include "app/ui/WindowArgs.h"
#include "goods/list/GoodsList.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

class TFKala_NE;
class TKalaListModel;

class TFKala : public QWidget
{
    Q_OBJECT
public:
    TFKala(QWidget* owner, db::Connection& c);
    ~TFKala() override;

    // Controls by the names the window keeps.
    QLabel* LblMarked = nullptr;
    QPushButton *BtnPrint = nullptr, *BtnExport = nullptr, *BtnImport = nullptr;
    QPushButton* BtnSubCodes = nullptr;
    QPushButton *BtnRowLabel = nullptr, *BtnBarcodeLabel = nullptr; // the row's two labels
    QCheckBox* ChSelectAll = nullptr;
    QRadioButton *RbAll = nullptr, *RbExternal = nullptr, *RbInternal = nullptr;
    QComboBox *CxBoExh = nullptr, *CxGroup = nullptr, *CxItem = nullptr;
    QPushButton *BtnClearGroup = nullptr, *BtnClearItem = nullptr;
    QLineEdit *EdName = nullptr, *EdCode = nullptr;
    tavrik::ui::GridView* Grid1 = nullptr;
    QPushButton *BtnDelete = nullptr, *BtnEdit = nullptr, *BtnBack = nullptr;
    QPushButton *BtnNew = nullptr, *BtnOperations = nullptr;
    QMenu* OperationsMenu = nullptr;
    QAction *ActOpening = nullptr, *ActMarkMode = nullptr, *ActDeactivateMarked = nullptr;
    QAction *ActActivateMarked = nullptr, *ActDeleteMarked = nullptr, *ActChangeGroup = nullptr;
    QMenu* ScalesMenu = nullptr;

    // What the window shows.
    tavrik::ui::PagedTableModel* model() const;
    QString CurrentCode() const;
    bool LocateCode(const QString& code);
    void RefreshList();
    int MarkedCount() const;
    QStringList MarkedCodes() const;
    void SetMarked(const QString& code, bool marked);
    bool MarkMode() const { return m_markMode; }
    const list::GoodsListLocks& Locks() const { return m_locks; }

    // The actions.
    Q_INVOKABLE void NewKala();
    Q_INVOKABLE void NewKalaContinuous();
    Q_INVOKABLE void EditKala();
    Q_INVOKABLE void DeleteKala();
    void ToggleMarkMode();
    void SelectAll(bool on);
    void DeleteWithoutUse(bool all);
    void SetActive(bool all, bool active);
    void ChangeGroup();
    void PrintList();
    void PrintRowLabel();
    void PrintBarcodeLabel();
    void PrintMarkedLabels();
    void SubCodes();
    void SubCodeList();
    void OpenOpeningStock(const QString& code);
    void WarehouseLinks();
    void StockLimits();
    void Models();
    void WebProperties();
    // A window of another area by its registered class name, handed its arguments; one that
    // is not registered is named in a message.
    bool OpenRegistered(const QString& className, const app::WindowArgs& args = {});

    // Filters.
    void ApplyGroup();
    void ApplySection();
    void ApplySupply();
    void ApplyName(const QString& text);
    void ApplyCode(const QString& text);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool handleKey(QKeyEvent* e);
    void applyFilter();
    void fillForEdit(TFKala_NE& ne, const QString& code);
    void updateMarkedCount();
    void buildOperationsMenu();
    void setMarkMode(bool on);
    bool right(bool granted);

    db::Connection& m_conn;
    TKalaListModel* m_model = nullptr;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    std::optional<QStringList> m_visibility;
    list::GoodsListFilter m_filter;
    list::GoodsListLocks m_locks;
    bool m_markMode = false;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
