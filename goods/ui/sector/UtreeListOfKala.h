#pragma once

// TFtreeListOfKala: the modal warehouse-and-goods picker. The user chooses a warehouse and then
// one goods item of it (or a model or colour, a batch, a serial, by the kind asked); the lists
// come from TreeListOfKala, read on demand: a page of goods nodes narrowed by the words typed
// into the code and name boxes (bound conditions of the query), a node's children when it is
// opened. The serial page's name box and F6 seek through the whole list on the server and show
// the page where the goods stands. The caller sets ShowFormType and the start page, shows it
// modally and reads the Selected_* result of its kind after OK.

#include "goods/procedures/goods_sector.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTreeView;

namespace tavrik::goods::ui {

enum TCanSelectedType
{
    Kala_Only,
    Kala_Model,
    Kala_Exp,
    Kala_Serial
};
enum TKala_Model_FindType
{
    KMFT_None,
    KMFT_Kala,
    KMFT_Model,
    KMFT_Color
};
struct TShowFormType
{
    TCanSelectedType CanSelectedType = Kala_Only;
    TKala_Model_FindType Kala_Model_FindType = KMFT_None;
    QString A_code, A_Name, K_code, M_code, C_code, Exp_Date;
};
struct SKalaOnlyValue
{
    QString A_code, A_Name, K_code, K_Name;
};
struct SKalaModelValue
{
    QString A_code, A_Name, K_code, K_Name, M_code, M_Name, C_code, C_Name;
};
struct SKalaExpValue
{
    QString A_code, A_Name, K_code, K_Name, BatchNO, Manu_Date, Exp_Date;
};
struct SKalaSerialValue
{
    QString A_code, A_Name, K_code, K_Name, SerialNO, BWarDate, EWarDate;
};

// Whether `text` holds every word of `filter` (split at blanks, '+' and '-'), without regard to
// case; an empty filter keeps every text.
bool MatchesWords(const QString& text, const QString& filter);

class TFtreeListOfKala : public QDialog
{
    Q_OBJECT
public:
    TFtreeListOfKala(QWidget* owner, db::Connection& c);
    ~TFtreeListOfKala() override;

    TShowFormType ShowFormType;
    QString ACode;
    QString DefKalaCode, DefKalaName;

    // "ANBAR", "KALA_ONLY", "KALA_MODEL", "KALA_EXP" or "KALA_SERIAL".
    void SetStartPage(const QString& page);
    QString ActivePageName() const;
    void Select_Tree();

    SKalaOnlyValue Selected_KalaOnly() const;
    SKalaModelValue Selected_KalaModel() const;
    SKalaExpValue Selected_KalaExp() const;
    SKalaSerialValue Selected_KalaSerial() const;

    QStackedWidget* Notebook1 = nullptr;
    QLineEdit* EdAnbarCode = nullptr;
    QLineEdit* EdAnbarName = nullptr;
    QTableView* GrdAnbar = nullptr;
    QLabel* LbACode = nullptr;
    QLabel* LbAName = nullptr;
    QLineEdit* EdKalaCode = nullptr;
    QLineEdit* EdKalaName = nullptr;
    QLabel* LbSerial = nullptr;
    QLineEdit* EdSerial = nullptr;  // the serial page's "سريال:" box, typed in Latin letters
    QPushButton* BtnSeek = nullptr; // the serial page's F6
    QRadioButton* RbActive = nullptr;
    QRadioButton* RbAll = nullptr;
    QTreeView* TreeKala = nullptr;
    QPushButton* BtnSelect = nullptr;
    QPushButton* BtnAnbar = nullptr;
    QPushButton* BtnBack = nullptr;

    // Chooses the current warehouse of the warehouse page (as Enter does).
    void ChooseWarehouse();
    // Chooses the current row of the goods page (as Enter does).
    void ChooseRow();
    // The serial page's F6: the next row whose name holds the name box's text.
    void SeekNext();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadWarehouses();
    // The query of the list as the boxes and the active choice stand.
    database::TreeListQuery listQuery() const;
    // The list's goods nodes for the warehouse and the words typed (at most a page, from the
    // goods named `fromName` when given); whether the warehouse has goods of the kind at all.
    bool readList(const QString& aCode, const QString& fromName = {});
    // The children of a node, read when it is first opened.
    void readChildren(const QModelIndex& index);
    void applyFilter();
    // The goods node of `goods`: on the page read, or the page read again from it.
    QModelIndex showGoods(const database::TreeListRow& goods);
    // The first row from the top (or after the current row) whose name begins with or holds
    // `text`, in the order of the tree, found on the server and made current.
    bool seekRow(const QString& text, database::TreeListSeek how, bool fromStart);
    void makeCurrent(const QModelIndex& i);
    QModelIndex currentRow() const;
    QString rowValue(const QModelIndex& i, int role) const;
    QString kindName() const;
    bool NewSearch = true;

    db::Connection& m_conn;
    QStandardItemModel* m_anbar = nullptr;
    QStandardItemModel* m_goods = nullptr;
    QString m_startPage = QStringLiteral("ANBAR");
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
