#include "retail/ui/GoodsSearchHook.h"

#include "app/ui/UMainForm.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

namespace tavrik::retail::ui {

namespace {

const char* boxName(SearchBox b)
{
    switch (b) {
    case SearchBox::Name:
        return "Edit1";
    case SearchBox::Code:
        return "Edit2";
    case SearchBox::NameFilter:
        return "Ed_Filter";
    case SearchBox::CodeFilter:
        return "ED_CodeFilter";
    case SearchBox::None:
        break;
    }
    return nullptr;
}

std::optional<QString> openRegisteredSearch(const GoodsSearchRequest& r)
{
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFSearchKala"), r.owner, true);
    w->setProperty("Factor_Kind", r.Factor_Kind);
    w->setProperty("A_Code", r.A_Code);
    w->setProperty("Tv_FactorMojodi", r.showStock);
    if (const char* name = boxName(r.box))
        w->setProperty(name, r.text);
    auto* d = qobject_cast<QDialog*>(w);
    // The stand-in of a window not yet built is shown and answers nothing.
    if (!d || app::IsPendingWindow(w)) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return std::nullopt;
    }
    QPointer<QDialog> guard(d);
    const int result = d->exec();
    std::optional<QString> chosen;
    if (guard && result == QDialog::Accepted) {
        const QString code = d->property("K_Code").toString();
        if (!code.isEmpty())
            chosen = code;
    }
    delete guard.data();
    return chosen;
}

} // namespace

GoodsSearchFunction& GoodsSearch()
{
    static GoodsSearchFunction f = openRegisteredSearch;
    return f;
}

} // namespace tavrik::retail::ui
