#pragma once

// What the price windows share: the text of a price box, the group, section and maker lookups
// (the section enabled only while a group is chosen), and a goods list with a mark per row.

#include "common/Money.h"
#include "goods/prices/Prices.h"
#include "platform/db/Connection.h"
#include "platform/ui/PagedTableModel.h"

#include <QSet>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QEvent;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tavrik::goods::ui {

// Whole amounts with thousands separators, others exactly as they are.
QString PriceBoxText(Currency v);

class GoodsLookups : public QObject
{
    Q_OBJECT
public:
    GoodsLookups(QWidget* parent, db::Connection& c);
    QComboBox* CbGroup = nullptr;
    QComboBox* CbSection = nullptr;
    QComboBox* CbMaker = nullptr;
    // "&گروه :", "&بخش :", "&سازنده :", each the buddy label of its box: Alt with the letter
    // goes to the box and the "&" is not shown.
    QLabel* LblGroup = nullptr;
    QLabel* LblSection = nullptr;
    QLabel* LblMaker = nullptr;
    QString group() const;
    QString section() const;
    QString maker() const;
    void clear();
    // The goods name and code boxes: the last one typed in holds; `changed` runs after each
    // edit. A chosen group then moves the focus to the section box, none to the maker's.
    void useTextBoxes(QLineEdit* name, QLineEdit* code, std::function<void()> changed);
    // Group, section, maker and the text box in force; with `visibleTo` the goods that user
    // may see (none when they cannot be read, rather than every goods item).
    GoodsFilter filter(db::Connection* visibleTo = nullptr, const QString& user = {}) const;
    // Enter in the group box goes on to the section box (the maker's while no group is
    // chosen), in the section box to the maker's; true when `o` was one of them.
    bool enterInBox(QObject* o) const;
    // Reads the groups and makers again.
    void reload();

Q_SIGNALS:
    void groupChosen(bool chosen);

private:
    void loadSections();
    db::Connection& m_conn;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    bool m_codeFilter = false;
};

// A goods list whose first column is a mark (a check box per row), kept by goods code across
// pages and filters.
class MarkedGoodsModel : public tavrik::ui::PagedTableModel
{
    Q_OBJECT
public:
    MarkedGoodsModel(db::Connection& c, tavrik::ui::GridSource source, QSet<QString>& marks,
                     QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QString codeAt(int row) const;
    void toggle(int row);

private:
    QSet<QString>& m_marks;
    int m_codeColumn = -1;
};

// The operation and rounding boxes of a change by percent or amount: add or subtract, the five
// rounding steps and up or down; adding, no rounding and up are chosen.
struct PriceChangeBoxes
{
    QGroupBox* operation = nullptr; // "[نوع تغییر]"
    QRadioButton* OpAdd = nullptr;
    QRadioButton* OpSub = nullptr;
    QGroupBox* rounding = nullptr; // "رند شدن ارقام"
    std::array<QRadioButton*, 5> Rounds{};
    QRadioButton* RndUp = nullptr;
    QRadioButton* RndDown = nullptr;

    // The operation and the rounding of the request as the boxes stand.
    void fill(GroupPriceRequest& r) const;
};
PriceChangeBoxes MakePriceChangeBoxes(QWidget* parent, Qt::Orientation operations,
                                      const QString& roundingCaption);

// Runs `first` once, when `window` is shown for the first time.
void OnFirstShow(QWidget* window, std::function<void()> first);
// The end of a price window's constructor: the shared key preview, the grids' style, and
// `firstShow` on the first show (the first reading and the focus).
void PriceWindowReady(QWidget* window, std::function<void()> firstShow);

// The opening of a price window's key filter: no key for what is not a key press; Esc runs
// `escape` and is answered there (`escaped`); `enter` tells Return and Enter.
struct PriceKey
{
    QKeyEvent* key = nullptr;
    bool enter = false;
    bool escaped = false;
};
PriceKey ReadPriceKey(QEvent* e, const std::function<void()>& escape);

// The source with a mark column in front ("انتخاب").
tavrik::ui::GridSource WithMarkColumn(tavrik::ui::GridSource g);

} // namespace tavrik::goods::ui
