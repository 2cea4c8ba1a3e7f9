// The master database: what the company header of printed reports reads — the company's
// contact columns, the header layout PHeader and the header's flags and labels in Co_POptions.
// Written as code so that it adds only what is missing, whichever steps created the tables.
#include "database/Schema.h"
#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::ddl;
using tavrik::db::Connection;

// Both tables this step may create point at Company (Co_Id), and Company itself is only extended
// here, so it has to exist before the step runs.
REGISTER_SCHEMA_CODE(2900, Master, "report header layout and print labels", [](Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("Company"),
                        {{"Co_Desc", "VARCHAR(255)"},
                         {"Co_Tel2", "VARCHAR(30)"},
                         {"Co_Fax", "VARCHAR(30)"},
                         {"Co_Add1", "VARCHAR(255)"},
                         {"Co_www", "VARCHAR(100)"},
                         {"Co_Email", "VARCHAR(100)"},
                         {"Co_TaxCode", "VARCHAR(30)"}});

    // Where step 2010 has already created Co_POptions this is skipped; otherwise the table starts
    // with its key alone. The column list that follows brings both cases to the same set.
    if (!tavrik::db::tableExists(c, QStringLiteral("Co_POptions")))
        c.execute(ddl(QStringLiteral("CREATE TABLE Co_POptions (Co_Id INTEGER NOT NULL, "
                                     "CONSTRAINT PK_Co_POptions PRIMARY KEY (Co_Id), "
                                     "CONSTRAINT FK_Co_POptions_Company FOREIGN KEY (Co_Id) "
                                     "REFERENCES Company (Co_Id))"),
                      c.engine()));
    // The first three columns repeat those of step 2010, because a table created just above has
    // none of them. No flag carries NOT NULL or a default, so rows that already exist hold NULL in
    // the added columns.
    addColumnsIfMissing(c, QStringLiteral("Co_POptions"),
                        {{"Co_HeaderV", "@BIT"},
                         {"Co_QuorLogoV", "@BIT"},
                         {"Co_HBandHeight", "INTEGER"},
                         {"Co_TaxV", "@BIT"},
                         {"Co_HDescV", "@BIT"},
                         {"Co_Tel1V", "@BIT"},
                         {"Co_Tel2V", "@BIT"},
                         {"Co_TelFaxV", "@BIT"},
                         {"Co_AddrV", "@BIT"},
                         {"Co_WebV", "@BIT"},
                         {"Co_EmailV", "@BIT"},
                         {"Co_Tel1Lbl", "VARCHAR(50)"},
                         {"Co_Tel2Lbl", "VARCHAR(50)"},
                         {"Co_TelFaxLbl", "VARCHAR(50)"},
                         {"Co_TaxLbl", "VARCHAR(50)"},
                         {"Co_AddrLbl", "VARCHAR(50)"}});

    // Unlike the two tables above, PHeader is all or nothing: an existing table is left alone,
    // whatever columns it has. A column added to this CREATE later would not reach databases that
    // already have the table.
    if (!tavrik::db::tableExists(c, QStringLiteral("PHeader"))) {
        // Position, size, font and alignment of each header element; the logo's box.
        QString cols;
        // Nine elements with eight columns each give 72 columns; "Tel1", for example, yields
        // T_Tel1, L_Tel1, W_Tel1 and so on to B_Tel1.
        for (const char* e :
             {"Code", "Name", "Desc", "Tel1", "Tel2", "Fax", "Add", "Web", "Mail"}) {
            const QString n = QString::fromLatin1(e);
            // One arg() call fills every %1 in the text. The closing comma and space are needed
            // because T_Image follows directly after the last element.
            cols +=
                QStringLiteral(
                    "T_%1 INTEGER, L_%1 INTEGER, W_%1 INTEGER, H_%1 INTEGER, FN_%1 VARCHAR(50), "
                    "FS_%1 INTEGER, A_%1 VARCHAR(10), B_%1 @BIT, ")
                    .arg(n);
        }
        // The element columns are merged in before ddl() runs, so the @BIT of the B_ columns
        // passes through it too.
        c.execute(
            ddl(QStringLiteral(
                    "CREATE TABLE PHeader (Co_Id INTEGER NOT NULL, %1"
                    "T_Image INTEGER, L_Image INTEGER, W_Image INTEGER, H_Image INTEGER, "
                    "CONSTRAINT PK_PHeader PRIMARY KEY (Co_Id), "
                    "CONSTRAINT FK_PHeader_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id))")
                    .arg(cols),
                c.engine()));
    }
});
