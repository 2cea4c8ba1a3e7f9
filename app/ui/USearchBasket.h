#pragma once

// TFSearchBasket: picks a goods basket (the goods and quantities behind a redefinable key of
// the cash station keyboard) with a default quantity. After OK the caller reads
// SelectedBasket and DefualtNum's value. The window releases itself once it has closed.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/widgets/ListWindow.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class GridView;
class NumberEdit;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::app {

namespace BasketTexts {
inline const QString Caption = QStringLiteral("انتخاب سبد کالا");
inline const QString BadQty = QStringLiteral("مبلغ رو صحیح وارد کنید");
inline const QString NothingToPick = QStringLiteral("هيچ کالايي براي انتخاب وجود ندارد");
} // namespace BasketTexts

class TFSearchBasket : public tavrik::ui::ListWindow
{
    Q_OBJECT
public:
    explicit TFSearchBasket(QWidget* AOwner, db::Connection* connection = nullptr);
    ~TFSearchBasket() override;

    QLineEdit* Ed_Search = nullptr;
    tavrik::ui::GridView* cxGridBasket = nullptr;
    tavrik::ui::GridView* cxGridLines = nullptr;
    tavrik::ui::NumberEdit* DefualtNum = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // The Row_Id of the current basket; none when the list is empty.
    std::optional<qint64> currentBasket() const;
    // Set on OK.
    qint64 SelectedBasket = 0;
    int DefaultQty() const;

    tavrik::ui::PagedTableModel* basketModel() const { return m_baskets; }
    tavrik::ui::PagedTableModel* lineModel() const { return m_lines; }

    // The releasing after close can be switched off (tests that keep the window).
    bool ReleaseOnClose = true;

public Q_SLOTS:
    void ConfirmClick();
    void done(int r) override;

protected:
    bool listKey(QObject* watched, QKeyEvent* key) override;

private:
    void followBasket();
    void checkQty();

    tavrik::ui::PagedTableModel* m_baskets = nullptr;
    tavrik::ui::PagedTableModel* m_lines = nullptr;
};

} // namespace tavrik::app
