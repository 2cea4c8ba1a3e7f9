/*
 * Edits one label model in a modal dialog and stores it after confirmation. EditLabelModel drives
 * the sequence: it reads the stored row, fills the boxes with setModel, runs the dialog, takes the
 * result from model(), then checks the name and updates the row. Inside the dialog ConfirmClick
 * tests the boxes as a model and closes with mrOk only when no field is refused. Keys pass through
 * one event filter, which looks up the Enter action of each box in m_enter; for the font boxes
 * that action is pickFont.
 */
#include "app/ui/U_PrintLabel_NE.h"

#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"

#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::app {

namespace L = LabelTexts;

// The font dialog returns a usable font even when cancelled, so only the ok flag tells the two
// apart. The empty optional carries that to pickFont, which then changes nothing.
std::function<std::optional<QFont>(QWidget*, const QFont&)> TF_PrintLabel_NE::FontPicker =
    [](QWidget* owner, const QFont& initial) -> std::optional<QFont> {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, owner);
    if (!ok)
        return std::nullopt;
    return f;
};

namespace {

// A box that yields no amount, such as an empty one, counts as 0, so model() can be called at any
// time, even on a half-filled form.
double valueOf(const tavrik::ui::NumberEdit* e)
{
    const auto c = e->currency();
    return c ? c->toDouble() : 0.0;
}

QString textOf(double v)
{
    return QString::number(qint64(v));
}

} // namespace

TF_PrintLabel_NE::TF_PrintLabel_NE(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("F_PrintLabel_NE"));
    setWindowTitle(L::Caption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(L::Millimetres, this));
    auto* form = new QFormLayout;
    lay->addLayout(form);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("name"));
    name->setMaxLength(100);
    form->addRow(QStringLiteral("نام برچسب :"), name);
    auto number = [this, form](const char* obj, const QString& title, bool negative) {
        auto* e = tavrik::ui::MakeNumberBox(this, obj, negative,
                                            tavrik::ui::NumberValidator::Kind::Decimal);
        form->addRow(title, e);
        // Only H_Page is created with negative set, so it takes -1 to 1000 and the other number
        // boxes 0 to 1000. Typing 1001 shows the message and leaves 100 in the box.
        const double low = negative ? -1 : 0;
        // A value outside the box's range is refused as it is typed and becomes 100.
        connect(e, &QLineEdit::textEdited, this, [e, low] {
            const auto c = e->currency();
            // Text without a value, as in a box just emptied, is let through here; valueOf later
            // reads it as 0.
            if (c && (c->toDouble() < low || c->toDouble() > 1000)) {
                ShowInfoMessage(L::OutOfRange);
                e->setText(QStringLiteral("100"));
            }
        });
        return e;
    };
    H_Page = number("H_Page", QStringLiteral("ارتفاع :"), true);
    W_Page = number("W_Page", QStringLiteral("پهنــــا :"), false);
    form->addRow(new QLabel(L::RollNote, this));
    Num_Row = number("Num_Row", QStringLiteral("تعداد برچسب در يك سطـر :"), false);
    Dis_Row = number("Dis_Row", QStringLiteral("فاصله بين سطر ها:"), false);
    Dis_Col = number("Dis_Col", QStringLiteral("فاصله بين ستون ها:"), false);
    H_Label = number("H_Label", QStringLiteral("ارتفاع برچسب :"), false);
    W_Label = number("W_Label", QStringLiteral("پهناي برچسب :"), false);
    T_Label = number("T_Label", QStringLiteral("بالـا :"), false);
    L_Label = number("L_Label", QStringLiteral("چپ :"), false);
    // The last two parameters are references to the member pointers, so each call creates a pair
    // of boxes and stores them in the class. The family box is read-only, so a family comes only
    // from the font dialog or the loaded model.
    auto fontRow = [this, form](const QString& group, const char* fontName, const char* sizeName,
                                QLineEdit*& font, QLineEdit*& size) {
        font = new QLineEdit(this);
        font->setObjectName(QString::fromLatin1(fontName));
        font->setReadOnly(true);
        size = new QLineEdit(this);
        size->setObjectName(QString::fromLatin1(sizeName));
        size->setLayoutDirection(Qt::LeftToRight);
        auto* row = new QHBoxLayout;
        row->addWidget(font, 3);
        row->addWidget(size, 1);
        form->addRow(group, row);
    };
    fontRow(QStringLiteral(" انتخاب قلم  نام كالا "), "KFont", "KSize", KFont, KSize);
    // Unlike SBLabel and SPLabel, this size cannot be typed; it changes through pickFont or
    // setModel.
    KSize->setReadOnly(true);
    fontRow(QStringLiteral("  توضيحات  بالا "), "FBlabel", "SBLabel", FBlabel, SBLabel);
    fontRow(QStringLiteral(" توضيحات پائين "), "FPlabel", "SPLabel", FPlabel, SPLabel);
    Btn_Ok = new QPushButton(L::ConfirmButton, this);
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
    Btn_Ok->setAutoDefault(false);
    Btn_Back = new QPushButton(L::BackButton, this);
    Btn_Back->setObjectName(QStringLiteral("Btn_Back"));
    Btn_Back->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Back);
    lay->addLayout(buttons);
    connect(Btn_Ok, &QPushButton::clicked, this, &TF_PrintLabel_NE::ConfirmClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Enter in a box that is not empty moves on; from the last one to the goods-name font.
    const QList<QLineEdit*> order = {name,    H_Page,  W_Page,  Num_Row, Dis_Row,
                                     Dis_Col, H_Label, W_Label, T_Label, L_Label};
    for (int i = 0; i < order.size(); ++i) {
        QLineEdit* box = order[i];
        QWidget* next = i + 1 < order.size() ? order[i + 1] : nullptr;
        m_enter.insert(box, [this, box, next] {
            // Enter in an empty box stays there, and the filter still consumes the key.
            if (box->text().trimmed().isEmpty())
                return;
            if (next)
                next->setFocus();
            else
                pickFont(KFont, KSize, false, nullptr);
        });
    }
    // Enter on a family box picks family and size and moves to the size box; Enter on a size box
    // picks the size alone and moves to the next group. The path is KFont, KSize, FBlabel,
    // SBLabel, FPlabel, SPLabel, Btn_Ok. The boxes are the keys of the map, so these lines must
    // follow the fontRow calls.
    m_enter.insert(KFont, [this] { pickFont(KFont, KSize, false, nullptr); });
    m_enter.insert(KSize, [this] { pickFont(KFont, KSize, true, FBlabel); });
    m_enter.insert(FBlabel, [this] { pickFont(FBlabel, SBLabel, false, nullptr); });
    m_enter.insert(SBLabel, [this] { pickFont(FBlabel, SBLabel, true, FPlabel); });
    m_enter.insert(FPlabel, [this] { pickFont(FPlabel, SPLabel, false, nullptr); });
    m_enter.insert(SPLabel, [this] { pickFont(FPlabel, SPLabel, true, Btn_Ok); });
    // Has to come after all the widgets are created, since later ones would not be found and their
    // keys would bypass the filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Opens the font dialog on the font the two boxes describe and writes the choice back. With
// sizeOnly the chosen family is ignored: picking another family at 12 points sets the size to 12
// and keeps the old name. `next` is used only in that mode, so the other calls pass nullptr.
void TF_PrintLabel_NE::pickFont(QLineEdit* nameBox, QLineEdit* sizeBox, bool sizeOnly,
                                QWidget* next)
{
    QFont initial(nameBox->text());
    // An empty, unreadable or zero size leaves the default size of the font in place.
    if (const int pt = sizeBox->text().toInt(); pt > 0)
        initial.setPointSize(pt);
    const auto f = FontPicker ? FontPicker(this, initial) : std::nullopt;
    // A cancelled dialog leaves both boxes and the focus as they were.
    if (!f)
        return;
    if (!sizeOnly)
        nameBox->setText(f->family());
    sizeBox->setText(QString::number(f->pointSize()));
    if (sizeOnly) {
        if (next)
            next->setFocus();
    } else {
        sizeBox->setFocus();
    }
}

void TF_PrintLabel_NE::setModel(const TLabelModel& m)
{
    // No box shows the row ID, so it is kept here and given back by model(); without it the update
    // could not tell which model was edited.
    m_rowId = m.Row_Id;
    name->setText(m.L_Name);
    W_Page->setText(textOf(m.L_WPage));
    H_Page->setText(textOf(m.L_HPage));
    Num_Row->setText(textOf(m.L_ColumnNo));
    Dis_Row->setText(textOf(m.L_RowGap));
    Dis_Col->setText(textOf(m.L_ColumnGap));
    H_Label->setText(textOf(m.L_Height));
    W_Label->setText(textOf(m.L_Witdh));
    T_Label->setText(textOf(m.L_FTop));
    L_Label->setText(textOf(m.L_FLeft));
    KFont->setText(m.L_KNFont);
    // Size 0 means none and is shown as an empty box. model() turns the empty text back into 0, so
    // the value survives a load and a save.
    KSize->setText(m.L_KNSize ? QString::number(m.L_KNSize) : QString());
    FBlabel->setText(m.L_DecTFont);
    SBLabel->setText(m.L_DecTSize ? QString::number(m.L_DecTSize) : QString());
    FPlabel->setText(m.L_DecBFont);
    SPLabel->setText(m.L_DecBSize ? QString::number(m.L_DecBSize) : QString());
}

// Builds a new model from the boxes at each call and checks nothing itself; ConfirmClick passes
// the result to CheckLabelModel. The name is trimmed, so outer spaces are not stored.
TLabelModel TF_PrintLabel_NE::model() const
{
    TLabelModel m;
    m.Row_Id = m_rowId;
    m.L_Name = name->text().trimmed();
    m.L_WPage = valueOf(W_Page);
    m.L_HPage = valueOf(H_Page);
    m.L_ColumnNo = valueOf(Num_Row);
    m.L_RowGap = valueOf(Dis_Row);
    m.L_ColumnGap = valueOf(Dis_Col);
    m.L_Height = valueOf(H_Label);
    m.L_Witdh = valueOf(W_Label);
    m.L_FTop = valueOf(T_Label);
    m.L_FLeft = valueOf(L_Label);
    m.L_KNFont = KFont->text();
    m.L_DecTFont = FBlabel->text();
    m.L_DecBFont = FPlabel->text();
    // A hand-typed size that is not a whole number counts as none.
    m.L_KNSize = KSize->text().trimmed().toInt();
    m.L_DecTSize = SBLabel->text().trimmed().toInt();
    m.L_DecBSize = SPLabel->text().trimmed().toInt();
    return m;
}

// Maps the field named in a refusal to the box that gets the focus. A new LabelField value needs a
// case here, or the focus goes to the name box.
QWidget* TF_PrintLabel_NE::boxOf(LabelField f) const
{
    switch (f) {
    case LabelField::Name:
        return name;
    case LabelField::PageWidth:
        return W_Page;
    case LabelField::PageHeight:
        return H_Page;
    case LabelField::ColumnNo:
        return Num_Row;
    case LabelField::RowGap:
        return Dis_Row;
    case LabelField::ColumnGap:
        return Dis_Col;
    case LabelField::Width:
        return W_Label;
    case LabelField::Height:
        return H_Label;
    case LabelField::Top:
        return T_Label;
    case LabelField::Left:
        return L_Label;
    }
    return name;
}

void TF_PrintLabel_NE::ConfirmClick()
{
    // The refusal carries both the message and the field, so the dialog stays open with the focus
    // on the box to correct.
    if (const auto refusal = CheckLabelModel(model())) {
        ShowInfoMessage(refusal->message);
        boxOf(refusal->field)->setFocus();
        return;
    }
    done(mrOk);
}

// Asks before leaving with mrAbort when the name box has text, whether or not anything was
// changed. Any answer but Yes keeps the dialog open. Btn_Back calls done(mrCancel) directly and so
// closes without the question.
void TF_PrintLabel_NE::closeWith(int result)
{
    if (result == mrAbort && !name->text().isEmpty() &&
        ShowQuestionMessage(ShareTexts::UnsavedQuestion, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    done(result);
}

// The filter sits on the child widgets, not on the dialog, so an Escape that reaches the dialog
// itself is caught here. QDialog's own handling would reject at once, without the question in
// closeWith.
void TF_PrintLabel_NE::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        closeWith(mrAbort);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TF_PrintLabel_NE::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            closeWith(mrAbort);
            return true;
        }
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_S) {
            ConfirmClick();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The Enter actions are tried before the buttons. Neither button has an entry in
            // m_enter, so Enter on one clicks it; other widgets fall through to the base class.
            const auto it = m_enter.constFind(qobject_cast<QWidget*>(watched));
            if (it != m_enter.constEnd()) {
                (*it)();
                return true;
            }
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                b->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A row that cannot be read ends the call before a dialog appears. False also covers a cancel and
// a name already taken, so the caller learns only whether something was stored.
bool EditLabelModel(QWidget* owner, db::Connection& c, qint64 rowId)
{
    const auto stored = ReadLabelModel(c, rowId);
    if (!stored)
        return false;
    TF_PrintLabel_NE editor(owner);
    editor.setModel(*stored);
    if (editor.exec() != mrOk)
        return false;
    const TLabelModel m = editor.model();
    // The dialog has already closed at this point, so a taken name ends the call with nothing
    // stored. The model carries the Row_Id given to setModel, which identifies the edited row to
    // the check and to the update.
    if (LabelNameTaken(c, m)) {
        ShowInfoMessage(L::DuplicateName);
        return false;
    }
    UpdateLabelModel(c, m);
    ShowInfoMessage(L::Saved);
    return true;
}

} // namespace tavrik::app
