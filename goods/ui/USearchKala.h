#pragma once

// TFSearchKala: the modal window in which a cashier or clerk finds one goods item for a
// document row. It pages over one of the goods lookups in the row's warehouse: positioning on
// the name or the shown code as the user types, a word filter on the name (words in any
// order) and a contains filter on the shown code, a side panel that narrows the list on the
// server (group, section, maker, a comparison of stock or a price with a number, the goods
// properties), columns by the user's rights, sort keys and a saved grid layout. After OK the
// caller reads SelectedK_Code (and SelectedA_Code).

#include "goods/KalaLookupQueries.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridLayout.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

// The calling document kind.
enum class F_kind
{
    FK_FO,
    FK_KH,
    FK_BFO,
    FK_BKH,
    FK_GhabzAnbar,
    FK_TransKala,
    FK_Trans_MC,
    FK_Retail,
    Rep_KalaList,
    FK_ManuFact,
    FK_Award
};

// The box a caller puts what the user already typed into (the order of KindOfSearchKala
// after its first choice, the side panel).
enum class SearchBox
{
    Name,       // Edit1: positions on the name
    Code,       // Edit2: positions on the shown code
    WordFilter, // Ed_Filter
    CodeFilter  // ED_CodeFilter
};

namespace SearchKalaTexts {
inline const QString Caption = QStringLiteral("انتخاب كالا");
inline const QString NothingToPick = QStringLiteral("هيچ کالايي براي انتخاب وجود ندارد");
inline const QString BadNumber = QStringLiteral("عدد وارد شده صحيح نيست");
} // namespace SearchKalaTexts

class TFSearchKala : public QDialog
{
    Q_OBJECT
public:
    TFSearchKala(QWidget* AOwner, db::Connection& connection);
    ~TFSearchKala() override;

    // Set before the window is shown.
    F_kind Factor_Kind = F_kind::FK_Retail;
    // Reads the lookup in the warehouse (a new list every call).
    void SetLookup(KalaLookup which, const QString& A_Code,
                   std::optional<QStringList> visibleGoods = std::nullopt);
    // Puts text into a box as if typed, positioning or filtering the list.
    void Prefill(SearchBox box, const QString& text);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Ed_Filter = nullptr;
    QLineEdit* ED_CodeFilter = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* RzSizePanel1 = nullptr;
    QComboBox* CxGroup = nullptr;
    QComboBox* CxItem = nullptr;
    QComboBox* cxSazande = nullptr;
    QComboBox* CoProp[4] = {};
    QLabel* LProp[4] = {};
    QLineEdit* ED_Mojodi = nullptr;
    QPushButton* RZ_B = nullptr;
    QPushButton* Rz_E = nullptr;
    QPushButton* Rz_S = nullptr;
    QRadioButton* RzCompared[3] = {}; // stock, purchase price, sale price
    QPushButton* SB_Filter = nullptr;
    QPushButton* SB_Del = nullptr;
    tavrik::ui::GridView* G_Factor = nullptr;
    QPushButton* dxButton4 = nullptr; // select
    QPushButton* dxButton3 = nullptr; // cancel

    tavrik::ui::PagedTableModel* model() const { return m_model; }
    const std::optional<KalaLookupQuery>& lookup() const { return m_lookup; }
    // A value of the current row by lookup column name; invalid when there is none.
    QVariant currentValue(const QString& column) const;

    // Set on OK.
    QString SelectedK_Code;
    QString SelectedA_Code;

    // The side panel's filter as the boxes hold it.
    KalaSideFilter SideFilter() const;

    // Where the grid layout is saved (the repository folder unless set).
    void SetLayoutFolder(const QString& folder);

public Q_SLOTS:
    void SelectClick();
    void SB_FilterClick();
    void SB_DelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    static void caretAfterText(QLineEdit* box);

private:
    bool windowKey(QKeyEvent* e);
    bool boxKey(QObject* watched, QKeyEvent* e);
    void buildModel();
    void applyWordFilter();
    void applyCodeFilter();
    void positionOn(const QString& column, const QString& text);
    void sortBy(const QString& column);
    void openSidePanel(QWidget* focus, bool dropDown);
    void groupChosen();
    void pickCompare(QPushButton* b);
    void fillCombo(QComboBox* box, const QString& sql,
                   std::vector<std::pair<QString, db::Value>> params = {});
    void fillSideLists();
    int gridColumn(const QString& name) const;

    db::Connection& m_conn;
    std::optional<KalaLookupQuery> m_lookup;
    QString m_warehouse;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    tavrik::ui::GridLayoutStore m_layouts;
    bool m_shown = false;
    bool m_sideAllowed = true;
    int m_propertyBoxes = 0;
    bool m_wordFilterOn = false;
    bool m_codeFilterOn = false;
    QButtonGroup* m_compared = nullptr;
    // The server conditions in force: the side panel's, and the narrowing of the code filter
    // through the codes' trigram table (SQLite).
    KalaCondition m_side;
    KalaCondition m_codeNarrowing;
    void applyConditions();
    KalaCondition codeNarrowing(const QString& typed) const;
};

// Opens the goods search over a lookup in a warehouse, with what the user already typed in a
// box, and answers the chosen goods code; none when the user cancelled or nothing could be
// chosen. The company-year connection unless one is given.
std::optional<QString> PickGoods(QWidget* owner, F_kind kind, KalaLookup list,
                                 const QString& A_Code, SearchBox box, const QString& prefill,
                                 db::Connection* connection = nullptr);
// The box KindOfSearchKala names ('N' name, 'C' code, 'F' word filter; the side panel 'G'
// takes the word filter).
SearchBox SearchBoxOfOption(int kindOfSearchKala);

} // namespace tavrik::goods::ui
