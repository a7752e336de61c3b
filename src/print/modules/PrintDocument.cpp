/*
 * Lays out a numbered document with a table, terms and signature lines and paints it on a
 * QPrinter. RenderDocument runs the private Layout class twice over the same document: once
 * without a painter to count the pages, then with one to draw, passing the count on for the page
 * footers. Both passes go through the same code and move one vertical position, y_, down the page,
 * so page breaks fall in the same places. PreparePrinter belongs before it, because Layout reads
 * the page size and margins in its constructor.
 */
#include "PrintDocument.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>

namespace printdoc {

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");

QFont MakeFont(double points, bool bold = false)
{
    QFont font(kFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

struct Column {
    QString caption;
    double share;   // of the table's width
    Qt::Alignment alignment;
};

// One pass over the document. The first pass only measures, to learn how many pages the
// footer has to announce; the second draws exactly the same positions.
class Layout {
public:
    // totalPages is 0 on the measuring pass, which also keeps footer() silent there. Only a
    // reference to doc is kept and doc.kind is dereferenced at once, so kind must be set and doc
    // must outlive the layout.
    Layout(QPrinter& printer, const PrintDocument& doc, QPainter* painter, int totalPages)
        : printer_(printer), doc_(doc), kind_(*doc.kind), painter_(painter), totalPages_(totalPages)
    {
        // dpi_ comes first because mm() uses it, already for bottom_ below.
        dpi_ = printer_.resolution();
        const QRectF paint = printer_.pageLayout().paintRectPixels(dpi_);
        width_ = paint.width();
        bottom_ = paint.height() - mm(9);   // the page footer lives below

        // The shares of either set add up to 1: 0.07 + 0.27 + 0.27 + 0.24 + 0.15 with the warranty
        // column, 0.07 + 0.30 + 0.32 + 0.31 without it. A column can grow only at the cost of
        // another, or the table no longer matches the page width. The order must follow the cell
        // array in table().
        columns_.append({QStringLiteral("№"), 0.07, Qt::AlignHCenter});
        if (kind_.warrantyColumn) {
            columns_.append({QStringLiteral("Наименование"), 0.27, Qt::AlignLeft});
            columns_.append({QStringLiteral("Модель"), 0.27, Qt::AlignLeft});
            columns_.append({QStringLiteral("Серийный номер"), 0.24, Qt::AlignLeft});
            columns_.append({QStringLiteral("Гарантия"), 0.15, Qt::AlignHCenter});
        } else {
            columns_.append({QStringLiteral("Наименование"), 0.30, Qt::AlignLeft});
            columns_.append({QStringLiteral("Модель"), 0.32, Qt::AlignLeft});
            columns_.append({QStringLiteral("Серийный номер"), 0.31, Qt::AlignLeft});
        }
    }

    // Pages used; false in ok() when the printer refused a new page.
    int run()
    {
        if (painter_) {
            QPen pen(Qt::black);
            pen.setWidthF(mm(0.3));
            painter_->setPen(pen);
        }
        header();
        table();
        terms();
        fillIns();
        signatures();
        // newPage() writes the footer of each page it leaves, so the last page still needs its
        // own.
        footer();
        return page_;
    }

    bool ok() const { return ok_; }

private:
    double mm(double v) const { return v * dpi_ / 25.4; }

    // Wraps text into width (long serial numbers break anywhere rather than run out of their
    // cell), draws it at (x, y) on the drawing pass, and returns its height.
    double text(const QString& s, const QFont& font, double x, double y, double width,
                Qt::Alignment alignment = Qt::AlignLeft)
    {
        // Passing the printer makes point sizes resolve at its resolution rather than the
        // screen's, so both passes break lines alike.
        QTextLayout layout(s, font, &printer_);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        if (painter_)
            layout.draw(painter_, QPointF(x, y));
        return height;
    }

    // Reuses text() with the painter taken away for the moment, so measured and drawn text wrap
    // the same way.
    double textHeight(const QString& s, const QFont& font, double width)
    {
        QPainter* saved = painter_;
        painter_ = nullptr;
        const double h = text(s, font, 0, 0, width);
        painter_ = saved;
        return h;
    }

    void newPage()
    {
        // The footer must go out before the printer moves on and before page_ is raised, since it
        // prints page_.
        footer();
        // On the measuring pass there is no painter, so pages are only counted. A refused page is
        // remembered in ok_ and the layout carries on to the end.
        if (painter_ && !printer_.newPage())
            ok_ = false;
        ++page_;
        y_ = 0;
    }

    void ensureRoom(double height)
    {
        // At the top of a page another break gains nothing: a block taller than the page would
        // only leave an empty page behind.
        if (y_ + height > bottom_ && y_ > 0)
            newPage();
    }

    void footer()
    {
        // A single page carries no footer, and neither does the measuring pass with its total of
        // 0.
        if (totalPages_ <= 1)
            return;
        const QFont font = MakeFont(8);
        const QString caption = QStringLiteral("%1 № %2 — страница %3 из %4")
                                    .arg(kind_.heading, doc_.numberText)
                                    .arg(page_)
                                    .arg(totalPages_);
        text(caption, font, 0, bottom_ + mm(3), width_, Qt::AlignHCenter);
    }

    void header()
    {
        double emblemWidth = 0;
        double emblemHeight = 0;
        if (!doc_.emblem.isNull()) {
            const double aspect = double(doc_.emblem.width()) / std::max(1, doc_.emblem.height());
            emblemHeight = mm(24);
            emblemWidth = emblemHeight * aspect;
            // An emblem is 24 mm high unless that makes it wider than 55 mm. A 400 by 100 image
            // has aspect 4 and would be 96 mm wide, so it becomes 55 mm by 13.75 mm.
            if (emblemWidth > mm(55)) {
                emblemWidth = mm(55);
                emblemHeight = emblemWidth / aspect;
            }
            if (painter_)
                painter_->drawImage(QRectF(0, 0, emblemWidth, emblemHeight), doc_.emblem);
        }
        const double left = emblemWidth > 0 ? emblemWidth + mm(6) : 0;
        const double width = width_ - left;
        double y = mm(2);
        y += text(kind_.heading, MakeFont(18, true), left, y, width, Qt::AlignHCenter) + mm(2);
        const QString number = QStringLiteral("№ %1 от %2")
                                   .arg(doc_.numberText, doc_.date.toString(QStringLiteral("dd.MM.yyyy")));
        y += text(number, MakeFont(13, true), left, y, width, Qt::AlignHCenter);
        y_ = std::max(y, emblemHeight) + mm(4);
        if (painter_)
            painter_->drawLine(QPointF(0, y_), QPointF(width_, y_));
        y_ += mm(6);
    }

    double columnLeft(int c) const
    {
        double x = 0;
        for (int i = 0; i < c; ++i)
            x += columns_[i].share * width_;
        return x;
    }

    // One table row; returns false (drawing nothing) when it does not fit on this page, unless
    // forced: a row taller than a whole page is still printed, cut at the page's edge, rather
    // than lost.
    bool row(const QStringList& cells, const QFont& font, bool shaded, bool force = false)
    {
        const double pad = mm(1.5);
        double height = mm(7);
        // The tallest wrapped cell sets the height of the whole row, with 7 mm as the least.
        for (int c = 0; c < columns_.size(); ++c)
            height = std::max(height, textHeight(cells[c], font, columns_[c].share * width_ - 2 * pad) + 2 * pad);
        if (y_ + height > bottom_ && !force)
            return false;
        for (int c = 0; c < columns_.size(); ++c) {
            const QRectF cell(columnLeft(c), y_, columns_[c].share * width_, height);
            if (painter_) {
                if (shaded)
                    painter_->fillRect(cell, QColor(230, 230, 230));
                painter_->drawRect(cell);
            }
            text(cells[c], font, cell.left() + pad, cell.top() + pad, cell.width() - 2 * pad, columns_[c].alignment);
        }
        y_ += height;
        return true;
    }

    void tableHeader()
    {
        QStringList captions;
        for (const Column& c : columns_)
            captions.append(c.caption);
        // A header that starts too low moves to a new page and is forced there, so it is drawn
        // once per call.
        if (!row(captions, MakeFont(10, true), true)) {
            newPage();
            row(captions, MakeFont(10, true), true, true);
        }
    }

    void table()
    {
        tableHeader();
        const QFont font = MakeFont(10);
        for (int i = 0; i < doc_.lines.size(); ++i) {
            const PrintLine& line = doc_.lines[i];
            // All five values are built for each line; with four columns the loop below stops
            // before the warranty text.
            const std::array<QString, 5> all{QString::number(i + 1), line.kname, line.mname, line.serial,
                                             line.warranty};
            QStringList cells;
            for (int c = 0; c < columns_.size(); ++c)
                cells.append(all[c]);
            // Nothing has been drawn when row() returns false, so the same cells can be repeated
            // under a fresh header on the next page.
            if (!row(cells, font, false)) {
                newPage();
                tableHeader();
                row(cells, font, false, true);
            }
        }
        y_ += mm(6);
    }

    void terms()
    {
        const QFont font = MakeFont(9);
        for (const QString& paragraph : kind_.terms) {
            const double h = textHeight(paragraph, font, width_);
            ensureRoom(h);
            text(paragraph, font, 0, y_, width_);
            y_ += h + mm(2);
        }
        y_ += mm(2);
    }

    void fillIns()
    {
        const QFont font = MakeFont(10);
        for (const QString& caption : kind_.fillIns) {
            ensureRoom(mm(20));
            const double h = text(caption + QStringLiteral(":"), font, 0, y_, width_);
            // Two ruled lines to write on by hand.
            if (painter_) {
                painter_->drawLine(QPointF(0, y_ + h + mm(7)), QPointF(width_, y_ + h + mm(7)));
                painter_->drawLine(QPointF(0, y_ + h + mm(14)), QPointF(width_, y_ + h + mm(14)));
            }
            y_ += h + mm(18);
        }
    }

    void signatures()
    {
        if (kind_.signatures.isEmpty())
            return;
        ensureRoom(mm(26));
        y_ += mm(6);
        const int n = kind_.signatures.size();
        // Two captions on a 183 mm wide area get 91.5 mm each, of which the line takes 79.5 mm and
        // 12 mm stay as a gap.
        const double column = width_ / n;
        const QFont captionFont = MakeFont(8);
        double captionHeight = 0;
        for (int i = 0; i < n; ++i) {
            const double x = i * column;
            const double lineWidth = column - mm(12);
            if (painter_)
                painter_->drawLine(QPointF(x, y_ + mm(8)), QPointF(x + lineWidth, y_ + mm(8)));
            const QString caption = kind_.signatures[i] + QStringLiteral(" (подпись, Ф.И.О.)");
            captionHeight = std::max(captionHeight, text(caption, captionFont, x, y_ + mm(9), lineWidth,
                                                         Qt::AlignHCenter));
        }
        y_ += mm(9) + captionHeight + mm(3);
        if (kind_.stampPlace) {
            y_ += text(QStringLiteral("М.П."), MakeFont(10), 0, y_, width_);
        }
    }

    QPrinter& printer_;
    const PrintDocument& doc_;
    const DocumentKind& kind_;
    QPainter* painter_;
    int totalPages_;
    QList<Column> columns_;
    double dpi_ = 300;
    double width_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    int page_ = 1;
    bool ok_ = true;
};

}  // namespace

void PreparePrinter(QPrinter& printer, const DocumentKind& kind)
{
    printer.setPageSize(QPageSize(kind.pageSize));
    printer.setPageOrientation(kind.orientation);
    // Left 15 mm, the other sides 12 mm: A4 portrait keeps 183 by 273 mm to print on, of which
    // Layout holds back the lowest 9 mm for the footer.
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
    printer.setDocName(kind.documentName);
}

bool RenderDocument(QPrinter& printer, const PrintDocument& doc)
{
    const int pages = Layout(printer, doc, nullptr, 0).run();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Layout layout(printer, doc, &painter, pages);
    layout.run();
    // Ending the painter finishes the print job, so its result counts too, and the printer's state
    // is read only after it.
    const bool ended = painter.end();
    return layout.ok() && ended && printer.printerState() != QPrinter::Error;
}

}  // namespace printdoc
