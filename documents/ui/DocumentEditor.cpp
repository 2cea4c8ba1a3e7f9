/*
 * Gives document windows their common behaviour: a number box, first/previous/next/last
 * navigation, a key map, save checks, access refusals, error messages and report opening. The
 * navigation buttons and keys meet in Navigate, which writes a number into the box and then calls
 * numberEntered, the same call that Enter in the box makes. Most database calls are wrapped here,
 * so a failure ends as a message or a log entry rather than an exception in a Qt event handler. A
 * working copy still held in m_copyId is dropped when the window closes.
 */
#include "documents/ui/DocumentEditor.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldCheck.h"
#include "platform/station/ErrorLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

namespace tavrik::documents::ui {

// A read-only grid that selects one whole row at a time and reports clicks as row and column
// numbers. The view does not take ownership of the model, which must outlive its use here.
LineTableView::LineTableView(QWidget* parent, const char* name, LineTableModel* model)
    : QTableView(parent), m_model(model)
{
    setObjectName(QString::fromLatin1(name));
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& i) { emit cellClicked(i.row(), i.column()); });
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
}

// Returns -1 when no cell is current, so callers must test before using the row as an index.
int LineTableView::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void LineTableView::setCurrentCell(int row, int column)
{
    setCurrentIndex(m_model->index(row, column));
}

namespace {

QPushButton* navButton(QWidget* p, const char* name, const QString& text)
{
    return tavrik::ui::MakeButton(p, name, text, {}, {}, tavrik::ui::ButtonKeys::NoFocus);
}

// Only these modifiers take part in key matching. Qt also sets a keypad modifier on numeric keypad
// keys, which would otherwise keep them from matching their mapping.
constexpr Qt::KeyboardModifiers kKeyMods =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

} // namespace

DocumentEditor::DocumentEditor(QWidget* owner, db::Connection& c, const DocumentKind& kind,
                               const QLoggingCategory& log, const char* name,
                               const char* numberBoxName)
    : QWidget(owner), m_c(c), m_store(c, kind), m_log(log)
{
    setObjectName(QString::fromLatin1(name));
    setLayoutDirection(Qt::RightToLeft);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QString::fromLatin1(numberBoxName));
    // The window runs right to left, but the number is typed and read left to right.
    m_number->setLayoutDirection(Qt::LeftToRight);
    m_number->installEventFilter(this);
    NavFirst = navButton(this, "NavFirst", QStringLiteral("اولين"));
    NavPrev = navButton(this, "NavPrev", QStringLiteral("قبلي"));
    NavNext = navButton(this, "NavNext", QStringLiteral("بعدي"));
    NavLast = navButton(this, "NavLast", QStringLiteral("آخرين"));
    // The codes 0 to 3 mean first, previous, next and last; Navigate's switch and the steps table
    // in runKey use the same ones.
    connect(NavFirst, &QPushButton::clicked, this, [this] { Navigate(0); });
    connect(NavPrev, &QPushButton::clicked, this, [this] { Navigate(1); });
    connect(NavNext, &QPushButton::clicked, this, [this] { Navigate(2); });
    connect(NavLast, &QPushButton::clicked, this, [this] { Navigate(3); });
}

DocumentEditor::~DocumentEditor() = default;

// False means there is nothing to look up, and `number` is then left untouched. A read-only or
// empty box gives false silently; only text that is not a usable number shows a message.
bool DocumentEditor::readTypedNumber(int& number)
{
    if (m_number->isReadOnly())
        return false;
    const QString text = m_number->text().trimmed();
    if (text.isEmpty())
        return false;
    // Any digit kind: Persian, Arabic-Indic or Latin.
    const std::optional<qint64> n = ParseIntegerText(text);
    // The text is parsed as 64-bit so that an oversized number is caught: 3000000000 parses but
    // exceeds 2147483647 and gets the same message as letters would.
    if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min()) {
        ShowInfoMessage(DocumentTexts::NotNumeric);
        m_number->setFocus();
        m_number->selectAll();
        return false;
    }
    number = int(*n);
    return true;
}

void DocumentEditor::lookUpTypedNumber()
{
    int number = 0;
    if (!readTypedNumber(number) || !acceptNumber(number))
        return;
    bool found = false;
    try {
        found = loadStored(number);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // Reached only when the load ran and found nothing; a database error has already been shown
    // and returned above.
    if (!found)
        notFound(number);
}

// Shows the message of the first refused check only and returns its zero-based position, or -1
// when none is refused. The conditions are worked out while the list is built, so a later one must
// not rely on an earlier one having passed.
int DocumentEditor::firstRefused(std::initializer_list<SaveCheck> checks)
{
    int i = 0;
    for (const SaveCheck& c : checks) {
        if (c.refused) {
            ShowInfoMessage(c.message);
            if (c.focus)
                c.focus->setFocus();
            return i;
        }
        ++i;
    }
    return -1;
}

// Each pair takes two columns, caption then box: three pairs starting at column 0 fill columns 0
// to 5.
void DocumentEditor::addCaptioned(QGridLayout* grid, int row, int column,
                                  std::initializer_list<std::pair<QString, QWidget*>> boxes)
{
    for (const auto& [caption, box] : boxes) {
        grid->addWidget(new QLabel(caption, this), row, column++);
        grid->addWidget(box, row, column++);
    }
}

void DocumentEditor::Navigate(int which)
{
    if (editing())
        return;
    QList<int> numbers;
    try {
        // Read again on each step, so documents added or removed meanwhile are taken into account.
        numbers = m_store.numbers();
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (numbers.isEmpty())
        return;
    const qsizetype last = numbers.size() - 1;
    // An empty or unreadable box counts as 0, and a number not in the list gives -1. With 3, 5 and
    // 9 stored, next from 5 goes to 9 and stays there, while next or previous from 7 goes to 3.
    const qsizetype at =
        numbers.indexOf(int(ParseIntegerText(m_number->text().trimmed()).value_or(0)));
    qsizetype i = 0;
    switch (which) {
    case 0:
        i = 0;
        break;
    case 1:
        i = at < 0 ? 0 : std::max<qsizetype>(0, at - 1);
        break;
    case 2:
        i = at < 0 ? 0 : std::min(last, at + 1);
        break;
    default:
        i = last;
        break;
    }
    m_number->setText(QString::number(numbers.at(i)));
    numberWritten();
    numberEntered();
}

void DocumentEditor::mapKey(int key, Qt::KeyboardModifiers mods, std::function<void()> action)
{
    // Uses the same mask as the lookups, or the entry would never be found; kAnyModifiers is
    // stored unmasked as its own key. Mapping a combination again replaces its earlier action.
    m_keys[{key, int(mods == kAnyModifiers ? mods : mods & kKeyMods)}] = std::move(action);
}

void DocumentEditor::mapKey(int key, Qt::KeyboardModifiers mods, QPushButton* button)
{
    // With the button disabled the key does nothing but still counts as handled, so it does not
    // fall through to navigation.
    mapKey(key, mods, [button] {
        if (button->isEnabled())
            button->click();
    });
}

// Must repeat the two lookups of runKey. The built-in navigation keys are not counted as mapped.
bool DocumentEditor::isMappedKey(const QKeyEvent* e) const
{
    return m_keys.count({e->key(), int(e->modifiers() & kKeyMods)}) != 0 ||
           m_keys.count({e->key(), int(kAnyModifiers)}) != 0;
}

bool DocumentEditor::runKey(QKeyEvent* e)
{
    auto it = m_keys.find({e->key(), int(e->modifiers() & kKeyMods)});
    // An exact modifier match wins over an any-modifier entry, and both come before navigation, so
    // a window can give Home or End its own action.
    if (it == m_keys.end())
        it = m_keys.find({e->key(), int(kAnyModifiers)});
    if (it != m_keys.end()) {
        const std::function<void()> action = it->second; // the action may close the window
        action();
        return true;
    }
    if (editing())
        return false;
    // Home the first, End the last, PgUp the next, PgDn the previous.
    static constexpr std::pair<int, int> steps[] = {
        {Qt::Key_Home, 0}, {Qt::Key_End, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_PageDown, 1}};
    // Modifiers are not compared here, so an unmapped Ctrl+Home also goes to the first document.
    for (const auto& [key, which] : steps) {
        if (e->key() == key) {
            Navigate(which);
            return true;
        }
    }
    return false;
}

void DocumentEditor::keyPressEvent(QKeyEvent* e)
{
    if (!runKey(e))
        QWidget::keyPressEvent(e);
}

bool DocumentEditor::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_number && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            numberEntered();
            // Returning true keeps the key from the line edit, so its own returnPressed signal is
            // not emitted and the number is entered once.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DocumentEditor::closeEvent(QCloseEvent* e)
{
    // An id of 0 means no working copy is held. A failed drop is only logged, so a database fault
    // cannot keep the window from closing.
    if (m_copyId != 0) {
        try {
            m_store.dropCopy(m_copyId);
        } catch (const std::exception& ex) {
            app::LogFormError(objectName(), ex);
        }
    }
    qCInfo(m_log).noquote() << "closed";
    QWidget::closeEvent(e);
}

// Returns false in each case, so a caller can report the error and fail in one statement. Only
// errors other than a refused field value are logged.
bool DocumentEditor::showDbError(const std::exception& e)
{
    // A value refused for what it holds is the user's to correct, not a database fault.
    if (const auto* f = dynamic_cast<const db::FieldRefused*>(&e)) {
        ShowInfoMessage(f->message());
        return false;
    }
    app::LogFormError(objectName(), e);
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        ShowInfoMessage(DocumentTexts::DatabaseError + u'\r' + d->nativeCode() + u'\r' +
                        d->message());
    else
        ShowInfoMessage(DocumentTexts::DatabaseError + u'\r' + QString::fromUtf8(e.what()));
    return false;
}

// An empty result can come from the call itself or from an exception; in the second case the user
// has already been told.
std::optional<int> DocumentEditor::attempt(const std::function<std::optional<int>()>& call)
{
    try {
        return call();
    } catch (const std::exception& e) {
        showDbError(e);
        return std::nullopt;
    }
}

// True means the action is not allowed and the reason has been shown, so the caller only has to
// stop.
bool DocumentEditor::refuses(app::TypeAmaliat right)
{
    const QString r =
        DocumentRefusal(m_store.kind(), app::UserAccess, right, app::ActiveYearEditable);
    if (!r.isEmpty())
        ShowInfoMessage(r);
    return !r.isEmpty();
}

void DocumentEditor::recordActivity(int action, const QString& what, const QString& number)
{
    if (app::ActiveUserCode.trimmed().isEmpty() || !app::FDM1)
        return;
    try {
        app::FDM1->SabteUserActivity(app::ActiveUserCode.toInt(), action, what, number);
    } catch (const std::exception& e) {
        // The user's action is not failed for want of its activity record: the error is logged and
        // no message is shown.
        app::LogFormError(objectName(), e);
    }
}

// Null covers a missing report module, no file chosen and a failed load alike. The returned report
// belongs to FDM1, so the caller must not delete it.
report::Report* DocumentEditor::openReport(const QString& base)
{
    if (!app::FDM1 || !app::FDM1->HasReports())
        return nullptr;
    const QString file = app::FDM1->CreateSelectReport(base);
    if (file.isEmpty() || !app::FDM1->LoadReport(file))
        return nullptr;
    return &app::FDM1->frxReport1();
}

// Call only after openReport has returned a report: FDM1 is used here without a null test.
void DocumentEditor::showReport()
{
    app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
}

void DocumentEditor::leave(bool unsaved, const std::function<void()>& save)
{
    if (unsaved && ShowQuestionMessage(DocumentTexts::ReturnAsk) == mrYes) {
        // After a yes the window is not closed here, so closing after a successful save is up to
        // `save`. Any other answer closes it without saving.
        save();
        return;
    }
    close();
}

bool MayOpenDocumentEditor(const QString& name, bool freeOpen,
                           const std::function<bool(QWidget*)>& unsaved, const QString& busyMessage)
{
    QWidget* open = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            open = w;
    // Editors hosted inside the main window are not top-level widgets, so they are looked for
    // separately.
    if (!open && app::MainForm)
        open = app::MainForm->findChildWindow(name);
    if (!open)
        return true;
    // An editor holding unsaved work is never freed: it comes to the front.
    if (!freeOpen || unsaved(open)) {
        // With freeOpen false an open editor is brought forward whether or not it has unsaved
        // work, and `unsaved` is not called.
        open->raise();
        open->activateWindow();
        ShowInfoMessage(busyMessage);
        return false;
    }
    // Closing goes through closeEvent, so the old editor's working copy is dropped before a new
    // one opens.
    open->close();
    return true;
}

} // namespace tavrik::documents::ui
