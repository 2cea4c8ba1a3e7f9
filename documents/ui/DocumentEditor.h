#pragma once

// The window side of every document editor. A DocumentEditor owns the number box, the four
// navigation buttons (Home first, End last, PgUp next, PgDn previous while no copy is being
// edited), the key map that turns the editor's keys into its commands, and the steps every
// editor takes alike: the typed number read (Persian digits too) and looked up, a database
// error logged and shown, the user's activity recorded, a report opened, the return that asks
// to save unsaved work, and the single-editor rule of OpenDocumentEditor. A kind's editor
// builds its own header, lines and commands around them and declares its keys with mapKey.

#include "documents/DocumentStore.h"
#include "documents/LineTableModel.h"
#include "platform/db/Connection.h"

#include <QTableView>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QGridLayout;
class QLineEdit;
class QLoggingCategory;
class QPushButton;

namespace tavrik::report {
class Report;
}

namespace tavrik::documents::ui {

// A line table's view: a QTableView over a LineTableModel, read-only, whole rows selected,
// with the row and cell calls the editors and their callers use.
class LineTableView : public QTableView
{
    Q_OBJECT
public:
    LineTableView(QWidget* parent, const char* name, LineTableModel* model);

    LineTableModel* lines() const { return m_model; }
    int rowCount() const { return m_model->rowCount(); }
    int currentRow() const;
    void setCurrentCell(int row, int column);
    // A cell's text, as `item(r, c)->text()` reads it.
    struct Cell
    {
        QString value;
        QString text() const { return value; }
        const Cell* operator->() const { return this; }
    };
    Cell item(int row, int column) const { return {m_model->text(row, column)}; }

signals:
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);

private:
    LineTableModel* m_model;
};

class DocumentEditor : public QWidget
{
    Q_OBJECT
public:
    DocumentEditor(QWidget* owner, db::Connection& c, const DocumentKind& kind,
                   const QLoggingCategory& log, const char* name, const char* numberBoxName);
    ~DocumentEditor() override;

    // Whether a working copy is being edited.
    virtual bool editing() const = 0;
    void Navigate(int which); // 0 first, 1 previous, 2 next, 3 last

    QPushButton *NavFirst = nullptr, *NavPrev = nullptr, *NavNext = nullptr, *NavLast = nullptr;

protected:
    // The number box's Enter (and a navigation step): the kind's own look-up, which reads the
    // number through readTypedNumber.
    virtual void numberEntered() = 0;
    // After navigation wrote a number into the box, before it is looked up.
    virtual void numberWritten() {}
    // The typed number: false (after the message) when the box is read-only, empty or not a
    // number.
    bool readTypedNumber(int& number);
    // The typed number looked up: refused by acceptNumber, read and shown by loadStored (a
    // database error shown), or not found.
    void lookUpTypedNumber();
    virtual bool acceptNumber(int number) = 0;
    // Reads the stored document and shows it; false when there is none. Throws what the read
    // throws.
    virtual bool loadStored(int number) = 0;
    virtual void notFound(int number) = 0;

    // One check before a save: when `refused`, the message and the focus on `focus` (when
    // given).
    struct SaveCheck
    {
        bool refused = false;
        QString message;
        QWidget* focus = nullptr;
    };
    // The checks in order: the index of the first refused one (after its message), or -1.
    static int firstRefused(std::initializer_list<SaveCheck> checks);

    // A row of a header grid from column `column` on: each caption with its box beside it.
    void addCaptioned(QGridLayout* grid, int row, int column,
                      std::initializer_list<std::pair<QString, QWidget*>> boxes);

    // The key map. A key with exact modifiers (Ctrl, Shift, Alt) goes before the same key with
    // kAnyModifiers. A mapped button is clicked only while it is enabled; the key is taken
    // either way.
    static constexpr Qt::KeyboardModifiers kAnyModifiers = Qt::KeyboardModifierMask;
    void mapKey(int key, Qt::KeyboardModifiers mods, std::function<void()> action);
    void mapKey(int key, Qt::KeyboardModifiers mods, QPushButton* button);
    bool isMappedKey(const QKeyEvent* e) const;
    // Runs the mapped command of the key, or steps through the documents; false when the key
    // is none of the editor's.
    bool runKey(QKeyEvent* e);
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // Logs the error under the window's name and shows it with the database message.
    bool showDbError(const std::exception& e);
    // Runs a procedure of the store (or another read or write answering a code): its answer,
    // or nothing after a database error was shown or `call` gave up.
    std::optional<int> attempt(const std::function<std::optional<int>()>& call);
    // The one refusal check of a change to the stored document with `right`, shown; true when
    // refused.
    bool refuses(app::TypeAmaliat right);
    // The user's activity log (2 a correction, 3 a cancellation).
    void recordActivity(int action, const QString& what, const QString& number);
    // The report template of `base` loaded, or nullptr when there is none or no report support.
    report::Report* openReport(const QString& base);
    void showReport();
    // Esc: unsaved work is offered to `save`; otherwise the editor closes.
    void leave(bool unsaved, const std::function<void()>& save);
    // The copy being edited; dropped when the editor closes without saving it (when the kind
    // drops its copies).
    qint64 m_copyId = 0;

    QLineEdit* m_number = nullptr;
    db::Connection& m_c;
    DocumentStore m_store;
    const QLoggingCategory& m_log;

private:
    // The window's own commands by key and modifiers (not a hook: mapKey fills it).
    using KeyAction = std::function<void()>;
    std::map<std::pair<int, int>, KeyAction> m_keys;
};

// The single-editor rule of a family of editors (by window name): an editor of the family
// that is open is brought to the front with `busyMessage` and nullptr answered, unless
// `freeOpen` and it holds no unsaved work (`unsaved`), in which case it is closed. Answers
// true when a new editor may open.
bool MayOpenDocumentEditor(const QString& name, bool freeOpen,
                           const std::function<bool(QWidget*)>& unsaved,
                           const QString& busyMessage);

} // namespace tavrik::documents::ui
