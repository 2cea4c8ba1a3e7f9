/*
 * Builds and runs a dialog for one service line and hands the typed figures back through getters.
 * SetValues loads the boxes, each change of quantity, price or discount refreshes the total
 * through updateAmount, and OK or Enter leads to ValidateServiceLine, which closes the dialog or
 * moves the focus to the box that has to change. While the user types a note, noteChanged
 * completes it from the predefined notes; the flag edFromCode marks a change that must not be
 * completed. The getters parse the text of the widgets anew on each call, so there is no second
 * copy of the values to keep in step.
 */
#include "documents/ui/USelectKalaS.h"

#include "app/ShareForm.h"
#include "app/ui/UDefined_Value.h"
#include "common/Dialogs.h"
#include "common/TextRoutines.h"
#include "common/ui/WidgetFactory.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavrik::documents::ui {

namespace {

// Only the quantity is made with decimal true; the money boxes take whole numbers, in step with
// rialsText, which writes no decimals.
tavrik::ui::NumberEdit* numberBox(QWidget* p, const char* name, bool decimal)
{
    auto* e = tavrik::ui::MakeNumberBox(p, name, false,
                                        decimal ? tavrik::ui::NumberValidator::Kind::Decimal
                                                : tavrik::ui::NumberValidator::Kind::Integer);
    return e;
}

QString rialsText(Currency v)
{
    return v.toFixed(0);
}

} // namespace

TFSelectKalaS::TFSelectKalaS(QWidget* owner, db::Connection& c, SelectedFSKind kind)
    : QDialog(owner), m_c(c), m_kind(kind)
{
    setObjectName(QStringLiteral("FSelectKalaS"));
    setWindowTitle(QStringLiteral("خدمات"));
    setLayoutDirection(Qt::RightToLeft);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts the caption in column col and its box in the next column. A second pair in the same row
    // passes col 2 and lands in columns 2 and 3, so the grid has four columns and the note and
    // description boxes span the last three.
    auto add = [&](const QString& caption, QWidget* w, int col = 0, int span = 1) {
        grid->addWidget(new QLabel(caption, this), row, col);
        grid->addWidget(w, row, col + 1, 1, span);
    };
    Ks_Code = new QLineEdit(this);
    Ks_Code->setObjectName(QStringLiteral("Ks_Code"));
    Ks_Code->setReadOnly(true);
    Ks_Name = new QLineEdit(this);
    Ks_Name->setObjectName(QStringLiteral("Ks_Name"));
    Ks_Name->setReadOnly(true);
    Ks_Unit = new QLineEdit(this);
    Ks_Unit->setObjectName(QStringLiteral("Ks_Unit"));
    Ks_Unit->setReadOnly(true);
    add(QStringLiteral("كد كالا :"), Ks_Code);
    add(QStringLiteral("نام كالا :"), Ks_Name, 2);
    ++row;
    add(QStringLiteral("نام واحد :"), Ks_Unit);
    ++row;
    Ks_PrKh = numberBox(this, "Ks_PrKh", false);
    Ks_PrKh->setReadOnly(true);
    Ks_PrFo = numberBox(this, "Ks_PrFo", false);
    Ks_PrFo->setReadOnly(true);
    add(QStringLiteral("مبلغ خريد:"), Ks_PrKh);
    add(QStringLiteral("مبلغ فروش:"), Ks_PrFo, 2);
    ++row;
    Ks_Qty = numberBox(this, "Ks_Qty", true);
    Ks_Price = numberBox(this, "Ks_Price", false);
    add(QStringLiteral("تعداد :"), Ks_Qty);
    add(QStringLiteral("مبــلغ:"), Ks_Price, 2);
    ++row;
    Ks_Takhfif = numberBox(this, "Ks_Takhfif", false);
    T_MABLAGH_KOL = new QLineEdit(this);
    T_MABLAGH_KOL->setObjectName(QStringLiteral("T_MABLAGH_KOL"));
    T_MABLAGH_KOL->setReadOnly(true);
    // The total is calculated, so Tab and mouse clicks pass it by.
    T_MABLAGH_KOL->setFocusPolicy(Qt::NoFocus);
    T_MABLAGH_KOL->setLayoutDirection(Qt::LeftToRight);
    add(QStringLiteral("تخفيف:"), Ks_Takhfif);
    add(QStringLiteral("جمع مبلغ :"), T_MABLAGH_KOL, 2);
    ++row;
    Ks_Note = new QLineEdit(this);
    Ks_Note->setObjectName(QStringLiteral("Ks_Note"));
    // QLineEdit cuts longer text at this length, also when it is set from code, such as a long
    // predefined note.
    Ks_Note->setMaxLength(256);
    BtnNotes = tavrik::ui::MakeButton(this, "BtnNotes", QStringLiteral("..."), {},
                                      QStringLiteral("شرح هاي از پيش تعريف شده"),
                                      tavrik::ui::ButtonKeys::NoFocus);
    auto* noteRow = new QHBoxLayout();
    noteRow->addWidget(Ks_Note, 1);
    noteRow->addWidget(BtnNotes);
    grid->addWidget(new QLabel(QStringLiteral("شـرح:"), this), row, 0);
    grid->addLayout(noteRow, row, 1, 1, 3);
    ++row;
    Ks_Desc = new QPlainTextEdit(this);
    Ks_Desc->setObjectName(QStringLiteral("Ks_Desc"));
    Ks_Desc->setFixedHeight(5 * fontMetrics().lineSpacing() + 12);
    // Without this, Tab would type a tab character into the description and the keyboard could not
    // leave the box with it.
    Ks_Desc->setTabChangesFocus(true);
    grid->addWidget(new QLabel(QStringLiteral("توضيـح خدمات: (F6)"), this), row, 0);
    grid->addWidget(Ks_Desc, row, 1, 1, 3);
    ++row;
    auto* buttons = new QHBoxLayout();
    BtnOk = tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("قبول"));
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    grid->addLayout(buttons, row, 0, 1, 4);
    resize(620, 380);

    // These zeros are set before the signals are connected, so they do not run updateAmount; the
    // call at the end of the constructor fills the total once. The price box stays empty and
    // counts as zero.
    Ks_Qty->setText(QStringLiteral("0"));
    Ks_Takhfif->setText(QStringLiteral("0"));
    connect(Ks_Qty, &QLineEdit::textChanged, this, &TFSelectKalaS::updateAmount);
    connect(Ks_Price, &QLineEdit::textChanged, this, &TFSelectKalaS::updateAmount);
    connect(Ks_Takhfif, &QLineEdit::textChanged, this, &TFSelectKalaS::updateAmount);
    connect(Ks_Note, &QLineEdit::textChanged, this, &TFSelectKalaS::noteChanged);
    connect(BtnNotes, &QPushButton::clicked, this, &TFSelectKalaS::openNotesPicker);
    connect(BtnOk, &QPushButton::clicked, this, &TFSelectKalaS::ValidateServiceLine);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The casts give the list one element type, which a range loop over braces needs. A widget
    // left out here gets neither the F6 key nor the Enter handling of eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(Ks_Qty), static_cast<QWidget*>(Ks_Price),
                       static_cast<QWidget*>(Ks_Takhfif), static_cast<QWidget*>(Ks_Note),
                       static_cast<QWidget*>(Ks_Desc), static_cast<QWidget*>(BtnOk)})
        w->installEventFilter(this);
    updateAmount();
}

void TFSelectKalaS::SetValues(Quantity q, Currency p, Currency d, const QString& n,
                              const QString& de)
{
    Ks_Qty->setText(q.toString());
    Ks_Price->setText(rialsText(p));
    Ks_Takhfif->setText(rialsText(d));
    // The note is loaded as it stands, without completion. noteChanged normally clears the flag,
    // but QLineEdit sends no textChanged when the new text equals the old one, so it is cleared
    // here as well; otherwise the first typed letter would go uncompleted.
    edFromCode = true;
    Ks_Note->setText(n);
    edFromCode = false;
    Ks_Desc->setPlainText(de);
    updateAmount();
}

// Empty or unreadable text counts as zero, here and in price() and discount(), so the total and
// the checks can run while a box is half typed.
Quantity TFSelectKalaS::qty() const
{
    return ParseQuantityText(Ks_Qty->text()).value_or(Quantity());
}

Currency TFSelectKalaS::price() const
{
    return ParseCurrencyText(Ks_Price->text()).value_or(Currency());
}

Currency TFSelectKalaS::discount() const
{
    return ParseCurrencyText(Ks_Takhfif->text()).value_or(Currency());
}

QString TFSelectKalaS::note() const
{
    return Ks_Note->text();
}

QString TFSelectKalaS::desc() const
{
    return Ks_Desc->toPlainText();
}

void TFSelectKalaS::updateAmount()
{
    T_MABLAGH_KOL->setText(rialsText(ServiceLineAmount(qty(), price(), discount())));
}

void TFSelectKalaS::ValidateServiceLine()
{
    // The qualified name is needed: a plain call would find this member function instead of the
    // check of the same name. An empty message means the line passed.
    const LineCheck r = documents::ValidateServiceLine(qty(), price(), discount(), note());
    if (r.message.isEmpty()) {
        accept();
        return;
    }
    ShowInfoMessage(r.message);
    switch (r.focus) {
    case LineField::Quantity:
        Ks_Qty->setFocus();
        break;
    case LineField::Price:
        Ks_Price->setFocus();
        break;
    case LineField::Discount:
        Ks_Takhfif->setFocus();
        break;
    case LineField::Note:
        Ks_Note->setFocus();
        break;
    case LineField::None:
        break;
    }
}

// Runs on each text change of the note box, whether typed or set. The flag covers a single change
// and is used up here, so the next typed letter is completed again.
void TFSelectKalaS::noteChanged(const QString& text)
{
    if (edFromCode) {
        edFromCode = false;
        return;
    }
    if (text.isEmpty())
        return;
    const QString found = CompletePredefinedNote(m_c, m_kind, text);
    // Only a longer note is put in, with the added tail selected so that further typing replaces
    // it. With 3 letters typed and a note of 10 found, the selection starts at 3 and covers 7. The
    // flag keeps the setText from starting another completion.
    if (found.size() > text.size()) {
        edFromCode = true;
        Ks_Note->setText(found);
        Ks_Note->setSelection(int(text.size()), int(found.size() - text.size()));
    }
}

void TFSelectKalaS::NoteInsert()
{
    const QString t = Ks_Note->text().trimmed();
    if (t.isEmpty()) {
        openNotesPicker();
        return;
    }
    // A number never opens the picker. If it is not a readable integer or no note has that number,
    // the text stays and only the cursor moves to the end.
    if (IsNumericText(t)) {
        const auto n = ParseIntegerText(t);
        const QString found = n ? PredefinedNoteByNumber(m_c, m_kind, int(*n)) : QString();
        if (!found.isEmpty()) {
            edFromCode = true;
            Ks_Note->setText(found);
        }
        Ks_Note->setCursorPosition(int(Ks_Note->text().size()));
        return;
    }
    openNotesPicker();
}

// The kind of the dialog selects the list of notes, and the present text becomes the search text.
// Cancelling the picker leaves the note as it was.
void TFSelectKalaS::openNotesPicker()
{
    app::TFDefined_Value picker(this, &m_c);
    picker.Defined_Value_Type =
        m_kind == SelectedFSKind::S_FS_KH ? app::DFT_Kh_Khadamat : app::DFT_Fo_Khadamat;
    picker.Ed_Search->setText(Ks_Note->text());
    if (picker.exec() == QDialog::Accepted) {
        edFromCode = true;
        Ks_Note->setText(picker.GetSelectedNote());
        Ks_Note->setFocus();
        Ks_Note->setCursorPosition(int(Ks_Note->text().size()));
    }
}

void TFSelectKalaS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Selected text is replaced by the first key, so the user can type over the starting quantity.
    Ks_Qty->setFocus();
    Ks_Qty->selectAll();
}

// Enter leads from the note to the quantity, price and discount and then runs the checks. Handled
// keys return true so that QDialog does not also take Enter as a press of its default button.
bool TFSelectKalaS::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && watched == Ks_Note && !Ks_Note->text().isEmpty()) {
        Ks_Note->setCursorPosition(int(Ks_Note->text().size()));
        // Returning false still lets the box receive the focus event.
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (k->key() == Qt::Key_F6) {
        Ks_Desc->setFocus();
        return true;
    }
    if (watched == Ks_Qty) {
        if (enter) {
            Ks_Price->setFocus();
            Ks_Price->selectAll();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            Ks_Note->setFocus();
            return true;
        }
    } else if (watched == Ks_Price && enter) {
        Ks_Takhfif->setFocus();
        Ks_Takhfif->selectAll();
        return true;
    } else if (watched == Ks_Takhfif && enter) {
        ValidateServiceLine();
        return true;
    } else if (watched == Ks_Note) {
        if (enter) {
            Ks_Qty->setFocus();
            return true;
        }
        // The deletion must not be completed, or the tail just removed would come straight back.
        if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) &&
            !Ks_Note->text().isEmpty())
            edFromCode = true;
        if (k->key() == Qt::Key_Insert) {
            NoteInsert();
            return true;
        }
    } else if (watched == Ks_Desc && k->key() == Qt::Key_Down && Ks_Desc->textCursor().atEnd()) {
        // Down leaves the description only from the end of its text; elsewhere it moves the cursor
        // as usual.
        BtnOk->setFocus();
        return true;
    } else if (watched == BtnOk && enter) {
        ValidateServiceLine();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::documents::ui
