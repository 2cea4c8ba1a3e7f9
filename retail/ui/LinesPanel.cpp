#include "retail/ui/LinesPanel.h"

#include "common/Dialogs.h"
#include "retail/WorkingInvoice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tavrik::retail::ui {

QString MoneyText(Currency v)
{
    const std::int64_t whole = v.rounded(0, Rounding::HalfAwayFromZero).whole();
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return whole < 0 ? u'-' + digits : digits;
}

QString MoneyTextRial(Currency v)
{
    return MoneyText(v) + QStringLiteral("ريال");
}

void SetUpLinesGrid(QTableWidget* grid, int stretchColumn)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
}

QWidget* MakeKeyBar(QWidget* parent, std::span<const char* const> captions,
                    std::span<QPushButton*> buttons, const std::function<void(int)>& onClick)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("cxHeader1"));
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(0, 0, 0, 0);
    for (int s = 0; s < int(captions.size()) && s < int(buttons.size()); ++s) {
        auto* b = new QPushButton(QString::fromUtf8(captions[s]), header);
        b->setObjectName(QStringLiteral("cxHeader1Section%1").arg(s));
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, header, [onClick, s] { onClick(s); });
        bar->addWidget(b);
        buttons[s] = b;
    }
    return header;
}

void ApplyBoxAfter(QLineEdit* box, BoxAfter after)
{
    switch (after) {
    case BoxAfter::Clear:
        box->clear();
        break;
    case BoxAfter::Select:
        box->selectAll();
        break;
    case BoxAfter::Keep:
        break;
    }
}

bool ShowQuantityResult(QLineEdit* box, QuantityResult result)
{
    switch (result) {
    case QuantityResult::Changed:
        box->clear();
        break;
    case QuantityResult::Tracked:
        ShowInfoMessage(LineTexts::Tracked);
        box->selectAll();
        break;
    case QuantityResult::NotPositive:
        ShowInfoMessage(LineTexts::NotPositive);
        box->selectAll();
        break;
    case QuantityResult::LineVanished:
        ShowInfoMessage(InvoiceTexts::LineVanished);
        return true;
    case QuantityResult::NotANumber:
        break;
    }
    return false;
}

} // namespace tavrik::retail::ui
