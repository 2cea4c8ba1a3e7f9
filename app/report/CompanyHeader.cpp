/*
 * Builds the company header as a title band with a child band and puts both on the report's first
 * page. Two rows of the master database steer it: the PHeader row gives positions and fonts, the
 * Co_POptions row gives labels, visibility and band height. The company's own values are not read
 * here: the memos hold references into a data set added to the report, and these are resolved at
 * layout. All reads that can end the work come before the first change to the report.
 */
#include "app/report/CompanyHeader.h"

#include "app/report/ReportTexts.h"
#include "platform/db/Query.h"

using tavrik::db::Query;
using tavrik::db::Row;
using namespace tavrik::report;

namespace tavrik::app {

namespace {

// The result is a bracketed expression, not a value: "Co_Tel1" becomes [."Co_Tel1"], which the
// report evaluates against the memo's dataSet. A memo using it therefore needs its dataSet set.
QString fieldRef(const QString& column)
{
    // A reference to the memo's own data set.
    return QStringLiteral("[.\"%1\"]").arg(column);
}

// The fallback serves both a column the row lacks and a label stored empty, so an empty label
// cannot be used to remove the caption.
QString labelOr(const Row& labels, const char* column, const QString& fallback)
{
    if (!labels.has(QString::fromLatin1(column)))
        return fallback;
    const QString v = labels[QString::fromLatin1(column)].toString();
    return v.isEmpty() ? fallback : v;
}

// The name itself while it is free, else the name with a number.
QString freeName(const Report& r, const QString& name)
{
    return r.nameInUse(name) ? r.uniqueName(name) : name;
}

// A missing column counts as off, and so does a number other than 1, such as 0 or 2.
bool flag(const Row& options, const char* column)
{
    return options.has(QString::fromLatin1(column)) &&
           options[QString::fromLatin1(column)].toInt() == 1;
}

} // namespace

// Takes a stored left edge made for A4 portrait: on a page 100 units wider than A4, 20 becomes
// 120; on A4 itself it stays 20 and is raised to 40. A narrower page shifts elements to the left
// until that limit holds them.
double HeaderLeft(double lValue, double pageWidth)
{
    return std::max(40.0, lValue + (pageWidth - kA4Width));
}

bool AddCompanyHeader(Report& report, db::Connection& master, int coId)
{
    if (report.pages.empty())
        return false;
    ReportPage& page = *report.pages.front();

    // Both rows are copied out and tested before the report is touched, which is what keeps it
    // unchanged on a false return. A new check that can fail belongs above the removal of the data
    // set.
    Query header(master, QStringLiteral("SELECT * FROM PHeader WHERE Co_Id = :CoID"));
    header.bind(QStringLiteral("CoID"), coId);
    if (!header.first())
        return false;
    const Row layout = header.row();
    header.close();
    Query option(master, QStringLiteral("SELECT * FROM Co_POptions WHERE Co_Id = :CoID"));
    option.bind(QStringLiteral("CoID"), coId);
    if (!option.first())
        return false;
    const Row options = option.row();
    option.close();
    Query labelQuery(
        master, QStringLiteral("SELECT Co_AddrLbl, Co_TelFaxLbl, Co_Tel2Lbl, Co_Tel1Lbl, Co_TaxLbl "
                               "FROM Co_POptions WHERE Co_Id = :CoID"));
    labelQuery.bind(QStringLiteral("CoID"), coId);
    // The result is not tested: the query before it has just found a Co_POptions row for this
    // company, and labelOr covers absent or empty labels.
    labelQuery.first();
    const Row labels = labelQuery.row();
    labelQuery.close();

    // The company row, read on the application's connection when the report is laid out.
    report.removeDataSet(kHeaderDataSet);
    DataSetDef ds;
    ds.name = kHeaderDataSet;
    ds.sql = QStringLiteral("SELECT * FROM qv_mdb.Company WHERE Co_Id = :CoID");
    ds.params << DataSetParam{QStringLiteral("CoID"), QString()};
    report.dataSets.push_back(ds);
    // The company number reaches the SQL as a parameter value kept in the report under the data
    // set's name, so the name here has to match the one given to ds.
    report.setParamValue(kHeaderDataSet, QStringLiteral("CoID"), coId);

    // 120 stands in for a missing column or a null; a stored 0 is taken as it is.
    const int bandHeight = options.has(u"Co_HBandHeight") && !options[u"Co_HBandHeight"].isNull()
                               ? options[u"Co_HBandHeight"].toInt()
                               : 120;
    // The default is the opposite of flag(): a missing column or a null shows the strip, and a
    // stored number other than 1 hides it.
    const bool logoStrip = !options.has(u"Co_QuorLogoV") || options[u"Co_QuorLogoV"].isNull() ||
                           options[u"Co_QuorLogoV"].toInt() == 1;

    // The names are checked against the report as it was handed in, because the new bands join it
    // only at the end. The header's own literals have to differ from each other for the same
    // reason.
    auto title = std::make_unique<Band>(
        BandType::ReportTitle, freeName(report, QStringLiteral("CompanyHeader")), bandHeight);
    title->stretch = true;
    title->restrictions = kAllRestrictions;
    auto child = std::make_unique<Band>(BandType::Child,
                                        freeName(report, QStringLiteral("CompanyHeaderChild")), 5);
    child->restrictions = kAllRestrictions;
    // The link goes by name, so it is copied from the child after freeName has settled it; the
    // plain literal would miss a child that had to take a number.
    title->child = child->name;

    auto frame = std::make_unique<ShapeObject>();
    frame->name = freeName(report, QStringLiteral("HeaderFrame"));
    frame->shape = ShapeKind::RoundRectangle;
    frame->width = page.printableWidth();
    frame->height = bandHeight;
    frame->restrictions = kAllRestrictions;
    title->addObject(std::move(frame));

    if (logoStrip) {
        auto strip = std::make_unique<MemoObject>();
        strip->name = freeName(report, QStringLiteral("HeaderQuorArm"));
        strip->text = ReportTexts::QuorArmCaption;
        strip->rotation = 90;
        strip->rightToLeft = true;
        strip->hAlign = HAlign::Center;
        strip->vAlign = VAlign::Center;
        strip->wordWrap = true;
        // The caption is fixed text, unlike the memos below whose bracketed references have to be
        // evaluated.
        strip->allowExpressions = false;
        strip->left = 8;
        strip->top = 2;
        strip->width = 25;
        strip->height = 80;
        strip->font.family = QStringLiteral("Lotus");
        strip->font.size = 8;
        strip->font.bold = true;
        strip->restrictions = kAllRestrictions;
        title->addObject(std::move(strip));
    }

    // One row of the table below. The element is the suffix of the PHeader columns: "Tel1" is laid
    // out from L_Tel1, T_Tel1, W_Tel1, H_Tel1, FN_Tel1, FS_Tel1, B_Tel1 and A_Tel1.
    struct Element
    {
        const char* column;  // of Company
        const char* element; // of PHeader
        const char* visible; // flag of Co_POptions; null: always
        QString text;
        bool rtl;
    };
    const QString tel1 = labelOr(labels, "Co_Tel1Lbl", QStringLiteral("Tel1 :"));
    const QString tel2 = labelOr(labels, "Co_Tel2Lbl", QStringLiteral("Tel2 :"));
    const QString fax = labelOr(labels, "Co_TelFaxLbl", QStringLiteral("Fax :"));
    const QString tax = labelOr(labels, "Co_TaxLbl", QStringLiteral("TaxCode :"));
    const QString addr = labelOr(labels, "Co_AddrLbl", QString());
    // Label and reference are joined into one text: without a stored label the first telephone's
    // memo holds Tel1 :[."Co_Tel1"], so the label prints even when the number is empty.
    const Element elements[] = {
        {"co_name", "Name", nullptr, fieldRef(QStringLiteral("co_name")), true},
        {"Co_Desc", "Desc", "Co_HDescV", fieldRef(QStringLiteral("Co_Desc")), true},
        {"Co_TaxCode", "Code", "Co_TaxV", tax + fieldRef(QStringLiteral("Co_TaxCode")), false},
        {"Co_Tel1", "Tel1", "Co_Tel1V", tel1 + fieldRef(QStringLiteral("Co_Tel1")), false},
        {"Co_Tel2", "Tel2", "Co_Tel2V", tel2 + fieldRef(QStringLiteral("Co_Tel2")), false},
        {"Co_Fax", "Fax", "Co_TelFaxV", fax + fieldRef(QStringLiteral("Co_Fax")), false},
        {"Co_Add1", "Add", "Co_AddrV", addr + fieldRef(QStringLiteral("Co_Add1")), true},
        {"Co_www", "Web", "Co_WebV", QStringLiteral("Web :") + fieldRef(QStringLiteral("Co_www")),
         false},
        {"Co_Email", "Mail", "Co_EmailV",
         QStringLiteral("mail : ") + fieldRef(QStringLiteral("Co_Email")), false},
    };
    // A column the layout row lacks reads as 0, which the loop then takes as no size, no font size
    // or not bold.
    auto num = [&](const QString& column) {
        return layout.has(column) ? layout[column].toDouble() : 0.0;
    };
    auto text = [&](const QString& column) {
        return layout.has(column) ? layout[column].toString() : QString();
    };
    for (const Element& e : elements) {
        const QString el = QString::fromLatin1(e.element);
        auto m = std::make_unique<MemoObject>();
        m->name = freeName(report, QStringLiteral("Header") + el);
        m->dataSet = kHeaderDataSet;
        m->text = e.text;
        m->stretch = true;
        // Right is the starting value; the A_ column changes it only for "Left" or "Center" in any
        // letter case, so an empty or unknown word stays right.
        m->hAlign = HAlign::Right;
        m->wordWrap = false;
        m->vAlign = VAlign::Center;
        m->rightToLeft = e.rtl;
        m->height = std::max(0.0, num(QStringLiteral("H_") + el));
        m->top = num(QStringLiteral("T_") + el);
        m->width = std::max(0.0, num(QStringLiteral("W_") + el));
        // The shift uses the full page width, not the printable width the frame is sized by.
        m->left = HeaderLeft(num(QStringLiteral("L_") + el), page.width);
        const QString fontName = text(QStringLiteral("FN_") + el);
        // An empty font name, or below a size of 0 or less, leaves the memo's own default in
        // place.
        if (!fontName.isEmpty())
            m->font.family = fontName;
        const double fontSize = num(QStringLiteral("FS_") + el);
        if (fontSize > 0)
            m->font.size = fontSize;
        m->font.bold = num(QStringLiteral("B_") + el) == 1;
        // The underline is fixed to the company name and has no layout column.
        m->font.underline = el == u"Name";
        const QString align = text(QStringLiteral("A_") + el).trimmed();
        if (align.compare(u"Left", Qt::CaseInsensitive) == 0)
            m->hAlign = HAlign::Left;
        else if (align.compare(u"Center", Qt::CaseInsensitive) == 0)
            m->hAlign = HAlign::Center;
        // A hidden element is still added to the band, only marked invisible; the name has no flag
        // and is visible for every company.
        m->visible = e.visible == nullptr || flag(options, e.visible);
        m->restrictions = kAllRestrictions;
        title->addObject(std::move(m));
    }

    auto logo = std::make_unique<PictureObject>();
    logo->name = freeName(report, QStringLiteral("HeaderLogo"));
    logo->dataSet = kHeaderDataSet;
    logo->dataField = QStringLiteral("Co_Logo");
    logo->height = std::max(0.0, num(QStringLiteral("H_Image")));
    // The logo bypasses HeaderLeft: an L_Image of 50 gives 40 on any page width, without the lower
    // limit of the memos.
    logo->left = num(QStringLiteral("L_Image")) - 10;
    logo->top = num(QStringLiteral("T_Image"));
    logo->width = std::max(0.0, num(QStringLiteral("W_Image")));
    logo->restrictions = kAllRestrictions;
    title->addObject(std::move(logo));

    // Both bands are moved into the page here, so title and child cannot be used afterwards;
    // objects and the child link have to be complete by now.
    page.addBand(std::move(child), 0);
    page.addBand(std::move(title), 0);
    return true;
}

} // namespace tavrik::app
