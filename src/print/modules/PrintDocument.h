#pragma once
// The page layout shared by the warranty-card and the repair-ticket modules. Compiled into each
// module on its own; nothing here is visible outside the module.
#include <QDate>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPrinter;

namespace printdoc {

struct PrintLine {
    QString kname;
    QString mname;
    QString serial;
    QString warranty;
};

// What one module's document looks like; the module's only real difference from the other.
struct DocumentKind {
    QString heading;                 // "Гарантийный талон"
    QString documentName;            // name of the job in the printer queue
    bool warrantyColumn = false;     // the card lists the warranty text, the ticket does not
    bool emblemRequired = false;     // the card refuses to print without the shop's emblem
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QStringList terms;               // paragraphs under the table
    QStringList fillIns;             // captions followed by a ruled line to write on
    QStringList signatures;          // one signature line a caption
    bool stampPlace = false;         // "М.П." beside the signatures
};

struct PrintDocument {
    const DocumentKind* kind = nullptr;
    QString numberText;
    QDate date;
    QList<PrintLine> lines;
    QImage emblem;                   // null: printed without one
};

// Page size, orientation and margins of the kind; the user may still change them in the preview.
void PreparePrinter(QPrinter& printer, const DocumentKind& kind);

// Lays the document out on the printer's current page layout, as many pages as the lines need.
// False when the printer could not be opened or reported an error.
bool RenderDocument(QPrinter& printer, const PrintDocument& doc);

}  // namespace printdoc
