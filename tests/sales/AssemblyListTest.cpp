// The assembly list against the stock list of a real database: toggle, removal by the focus rule,
// clear, and what the grid and the count panel show after each.
#include "SalesFixture.h"

#include "app/Shared.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Planted in the count panel before an action: if it still stands there afterwards, the panel was
// not written at all. Comparing with the old number would miss a needless rewrite of the same "2".
const QString kNoCount = QStringLiteral("<unset>");

}  // namespace

using AssemblyListTest = SalesTest;

// Row 0 of the grid holds the titles and one empty row follows the entries, so the grid has count
// + 2 rows: 3 with one entry, 2 with none. The second toggle finds the current row already listed
// and takes it out instead of adding a duplicate.
TEST_F(AssemblyListTest, TogglingOneRowTwiceAddsThenRemovesIt)
{
    // The 24 given here must come back as plain text in column 4 of the entry's row.
    const std::int64_t a = addItem(serial(QStringLiteral("A")), 24);
    openStock({a});
    focus(c().DBGrid1);

    assembly_->toggle();
    EXPECT_EQ(win().status[3], QStringLiteral("1"));
    ASSERT_EQ(assembly_->count(), 1);
    EXPECT_TRUE(assembly_->contains(a));
    EXPECT_EQ(c().StringGrid1->rowCount(), 3);
    const TZakupProd& e = assembly_->at(0);
    EXPECT_EQ(gridCell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(gridCell(1, 1), QStringLiteral("Накопитель"));
    EXPECT_EQ(gridCell(1, 2), QStringLiteral("WD Blue 1TB"));
    EXPECT_EQ(gridCell(1, 3), e.serial);
    EXPECT_EQ(gridCell(1, 4), QStringLiteral("24"));
    EXPECT_EQ(gridCell(2, 1), QString()) << "the spare row stays empty";
    // One repaint belongs to each change of the list, so the counter reads 1 after the add and 2
    // after the removal; opening the stock list and moving the focus add none.
    EXPECT_EQ(repaints_, 1);

    assembly_->toggle();
    EXPECT_EQ(win().status[3], QStringLiteral("0"));
    EXPECT_EQ(assembly_->count(), 0);
    EXPECT_EQ(c().StringGrid1->rowCount(), 2);
    EXPECT_EQ(gridCell(1, 3), QString());
    EXPECT_EQ(repaints_, 2);
}

TEST_F(AssemblyListTest, AnEntryCopiesTheRowTrimmedWithItsRecordNumber)
{
    const std::int64_t a = addItem(serial(QStringLiteral("A")));
    // Created after a, so the statement's ORDER BY zpnomer brings this item as the second row.
    // That is where the record number 2 expected below comes from.
    const std::int64_t b = addItem(serial(QStringLiteral("B")), 6);
    // Padded names and serial, as CHAR columns of another browse statement would bring them.
    openStockSql(QStringLiteral("SELECT zpnomer, zpnompostav, pname, knomer, mnomer, zpnommodel, ngarant, datezakup, "
                                "dateprod, dateoutpostav, srokgarant, manytime, "
                                "CAST('  ' || serial || '  ' AS CHAR(60)) AS serial, "
                                "CAST(' ' || kname || ' ' AS CHAR(40)) AS kname, "
                                "CAST(' ' || mname AS CHAR(40)) AS mname "
                                "FROM SelectZPCount WHERE zpnomer IN (%1, %2) ORDER BY zpnomer")
                     .arg(a)
                     .arg(b));
    makeCurrent(b);
    assembly_->toggle();

    ASSERT_EQ(assembly_->count(), 1);
    const TZakupProd& e = assembly_->at(0);
    // The expected serial is read back through the unpadded view, so the comparison shows that the
    // blanks added by the statement above were stripped from the entry.
    const fb::Row row = query(QStringLiteral("SELECT * FROM SelectZPCount WHERE zpnomer = %1").arg(b)).front();
    EXPECT_EQ(e.zpnomer, b);
    EXPECT_EQ(e.serial, row.trimmed(QStringLiteral("serial")));
    EXPECT_EQ(e.kname, QStringLiteral("Накопитель"));
    EXPECT_EQ(e.mname, QStringLiteral("WD Blue 1TB"));
    EXPECT_EQ(e.pname, QStringLiteral("Склад-Опт"));
    EXPECT_EQ(e.knomer, component_);
    EXPECT_EQ(e.mnomer, model_);
    EXPECT_EQ(e.zpnompostav, supplier_);
    EXPECT_EQ(e.srokgarant, 6);
    // Dates are held as text in day.month.year order: ten days before 15 March 2024 would read
    // 05.03.2024. A date the item does not have is an empty string.
    EXPECT_EQ(e.datezakup, QDate::currentDate().addDays(-10).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(e.dateprod, QString());
    EXPECT_EQ(e.dateoutpostav, QString());
    EXPECT_EQ(e.rowNumber, 2) << "the record number of the row at the moment it was added";
    EXPECT_EQ(assembly_->lastRowNumber(), 2);
    EXPECT_EQ(gridCell(1, 1), QStringLiteral("Накопитель"));
    EXPECT_EQ(gridCell(1, 2), QStringLiteral("WD Blue 1TB"));
    EXPECT_EQ(gridCell(1, 3), e.serial);
}

// Column 0 shows the position in the list, not the record number. After the middle entry goes, the
// rows read 1 and 2, while the entries themselves still carry the record numbers 1 and 3.
TEST_F(AssemblyListTest, RemovingTheSecondOfThreeThroughTheGridKeepsTheNumbersOfColumnZero)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B"))),
                                    addItem(serial(QStringLiteral("C")))};
    collect(items);
    // Both serials are taken before the removal, since afterwards the list has two entries and
    // index 2 no longer exists.
    const QString first = assembly_->at(0).serial;
    const QString third = assembly_->at(2).serial;

    focus(c().StringGrid1);
    // Grid row 2 is list index 1 because the titles take row 0. Moving the current cell must also
    // move selectedRow(), from which remove() picks the entry while the grid has the focus.
    c().StringGrid1->setCurrentCell(2, 1);
    ASSERT_EQ(assembly_->selectedRow(), 2);
    assembly_->remove();

    EXPECT_EQ(c().StringGrid1->rowCount(), 4) << "titles, two entries and the spare row";
    // The column is read from below the title down to the spare row, hence the empty string at the
    // end.
    EXPECT_EQ(gridColumn(3), (QStringList{first, third, QString()}));
    EXPECT_EQ(gridCell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(gridCell(2, 0), QStringLiteral("2"));
    EXPECT_EQ(win().status[3], QStringLiteral("2"));
    ASSERT_EQ(assembly_->count(), 2);
    EXPECT_EQ(assembly_->at(0).zpnomer, items[0]);
    EXPECT_EQ(assembly_->at(1).zpnomer, items[2]);
    EXPECT_EQ(assembly_->at(1).rowNumber, 3) << "an entry keeps its own row number";
}

// With the focus on the stock list or the serial box, the current stock row decides which entry
// goes, not the row selected in the grid. The grid selection is moved to that entry's row: the
// second item is index 1, so selectedRow() becomes 2.
TEST_F(AssemblyListTest, RemovingThroughTheStockListOrSerialBoxTakesTheCurrentRowsEntry)
{
    for (const bool serialBox : {false, true}) {
        SCOPED_TRACE(serialBox ? "serial box focused" : "stock list focused");
        // The first pass leaves one entry behind, which would shift the positions the second pass
        // expects.
        assembly_->clear();
        const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B"))),
                                        addItem(serial(QStringLiteral("C")))};
        collect(items);
        makeCurrent(items[1]);
        // The casts give both branches the common type QWidget*, since the conditional operator
        // finds none by itself for pointers to two different widget classes.
        focus(serialBox ? static_cast<QWidget*>(c().MaskEdit1) : static_cast<QWidget*>(c().DBGrid1));
        assembly_->remove();

        EXPECT_EQ(assembly_->selectedRow(), 2);
        ASSERT_EQ(assembly_->count(), 2);
        EXPECT_FALSE(assembly_->contains(items[1]));
        EXPECT_EQ(gridColumn(3), (QStringList{assembly_->at(0).serial, assembly_->at(1).serial, QString()}));
        EXPECT_EQ(win().status[3], QStringLiteral("2"));
        // The last entry left is the third item, which was added from record 3; its position in
        // the list is now 2.
        EXPECT_EQ(assembly_->lastRowNumber(), 3);

        // The last entry removed: a Shift-click now starts from the entry that is last.
        makeCurrent(items[2]);
        // The focus has not been set again, so this removal takes the same path as the first. Only
        // the first item remains: record number 1, and titles, one entry and the spare row make 3
        // rows.
        assembly_->remove();
        EXPECT_EQ(assembly_->lastRowNumber(), 1);
        EXPECT_EQ(c().StringGrid1->rowCount(), 3);
    }
}

// Where the focus and the selection point at no entry, remove() must leave the list, the grid and
// the count panel alone and ask for no repaint.
TEST_F(AssemblyListTest, RemoveChangesNothingWhereNoEntryIsMeant)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))};
    const std::int64_t outside = addItem(serial(QStringLiteral("X")));
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"the spare row of the grid",
         [&] {
             focus(c().StringGrid1);
             // Two entries fill grid rows 1 and 2, so row 3 is the spare one and would translate
             // to index 2, past the end of the list.
             assembly_->setSelectedRow(3);
         }},
        {"the title row of the grid",
         [&] {
             focus(c().StringGrid1);
             // Row 0 would translate to index -1, so the titles need the same guard as the spare
             // row.
             assembly_->setSelectedRow(0);
         }},
        {"a stock row that is not in the list",
         [&] {
             // The stock list is reopened with a third item that was never collected; the entries
             // already in the list must survive the reopening.
             openStock({items[0], items[1], outside});
             makeCurrent(outside);
             focus(c().DBGrid1);
         }},
        {"the focus on neither the grids nor the serial box", [&] { focus(c().ComboBox6); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from the same two entries, whatever the stock list held in the case
        // before.
        assembly_->clear();
        collect(items);
        const QStringList before = gridColumn(3);
        win().status[3] = kNoCount;
        const int repaints = repaints_;
        // Runs after the grid column, the panel and the repaint counter were recorded, so a side
        // effect of the arrangement itself would also fail the case.
        k.arrange();
        assembly_->remove();
        EXPECT_EQ(assembly_->count(), 2);
        EXPECT_EQ(gridColumn(3), before);
        EXPECT_EQ(win().status[3], kNoCount);
        EXPECT_EQ(repaints_, repaints);
    }
}

TEST_F(AssemblyListTest, RemoveWithAnEmptyListClearsTheGrid)
{
    // Rows left on show after a sale whose card was not printed.
    collect({addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))});
    // Empties only the list and bypasses the grid, which keeps its 4 rows for two entries that no
    // longer exist.
    shared().assembly.clear();
    ASSERT_EQ(c().StringGrid1->rowCount(), 4);

    focus(c().StringGrid1);
    // By the grid alone row 1 looks like a valid entry. The empty list has to be noticed before
    // the row is turned into index 0, and the stale rows are then cleared away.
    assembly_->setSelectedRow(1);
    assembly_->remove();
    EXPECT_EQ(c().StringGrid1->rowCount(), 2);
    EXPECT_EQ(gridCell(1, 3), QString());
    EXPECT_EQ(win().status[3], QStringLiteral("0"));
}

// A refused toggle must leave no trace: no entry, no extra grid row, no write to the count panel
// and no repaint.
TEST_F(AssemblyListTest, ToggleAddsNothingWhenTheRowCannotBeCollected)
{
    const std::int64_t a = addItem(serial(QStringLiteral("A")));
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"archive mode",
         [&] {
             openStock({a});
             win().archive = true;
         }},
        {"an empty stock list", [&] { openStockSql(QStringLiteral("SELECT * FROM SelectZPCount WHERE 1 = 0")); }},
        {"a row with zpnomer 0",
         [&] {
             // The row has real names and a real serial, so the zero record number alone must be
             // the reason for the refusal.
             openStockSql(QStringLiteral("SELECT 0 AS zpnomer, kname, mname, serial, srokgarant FROM SelectZPCount "
                                         "WHERE zpnomer = %1")
                              .arg(a));
         }},
        {"a grid shorter than the list",
         [&] {
             openStock({a});
             // Two blank entries go straight into the shared list while the grid keeps 2 rows; a
             // list of two needs 4. With the two out of step, toggle() must not add a third.
             shared().assembly.append(TZakupProd{});
             shared().assembly.append(TZakupProd{});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        shared().assembly.clear();
        c().StringGrid1->setRowCount(2);
        // The first case switches archive mode on. Left on, it would make the later cases pass for
        // the wrong reason.
        win().archive = false;
        win().status[3] = kNoCount;
        const int repaints = repaints_;
        k.arrange();
        // Counted after the arrangement because the last case puts in two entries itself: the
        // expected count is 2 there and 0 in the others.
        const int before = assembly_->count();
        assembly_->toggle();
        EXPECT_EQ(assembly_->count(), before);
        EXPECT_FALSE(assembly_->contains(a));
        EXPECT_EQ(c().StringGrid1->rowCount(), 2);
        EXPECT_EQ(win().status[3], kNoCount);
        EXPECT_EQ(repaints_, repaints);
    }
}

TEST_F(AssemblyListTest, ClearEmptiesTheListAndTheGrid)
{
    collect({addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B"))),
             addItem(serial(QStringLiteral("C")))});
    const int repaints = repaints_;
    assembly_->clear();
    EXPECT_EQ(assembly_->count(), 0);
    EXPECT_EQ(assembly_->lastRowNumber(), 0);
    EXPECT_EQ(c().StringGrid1->rowCount(), 2);
    EXPECT_EQ(gridCell(0, 1), QStringLiteral("Наименование")) << "the titles stay";
    for (int col = 1; col < 5; ++col)
        EXPECT_EQ(gridCell(1, col), QString());
    EXPECT_EQ(win().status[3], QStringLiteral("0"));
    // Three entries go with a single repaint, not one for each.
    EXPECT_EQ(repaints_, repaints + 1);
}

TEST_F(AssemblyListTest, TheGridHasItsTitlesAndItsOwnPopupMenu)
{
    EXPECT_EQ(c().StringGrid1->rowCount(), 2);
    QStringList titles;
    for (int col = 0; col < 5; ++col)
        titles << gridCell(0, col);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Модель"),
                                   QStringLiteral("Серийный номер"), QStringLiteral("Гарантия")}));
    QStringList menu;
    // The order of the actions counts too, since the texts are compared as a list.
    for (QAction* a : assembly_->popupMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Удалить"), QStringLiteral("Очистить"),
                                 QStringLiteral("Сохранить в файл экспорт")}));

    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B")))};
    collect(items);
    focus(c().StringGrid1);
    // The menu's removal follows the same focus rule as a direct call: with the grid focused and
    // row 1 current, the first entry goes and the second moves up to index 0.
    c().StringGrid1->setCurrentCell(1, 2);
    assembly_->ActionRemove->trigger();
    ASSERT_EQ(assembly_->count(), 1);
    EXPECT_EQ(assembly_->at(0).zpnomer, items[1]);
    assembly_->ActionSaveExport->trigger();
    EXPECT_EQ(assembly_->count(), 1) << "the export is not this list's to run";
    assembly_->ActionClear->trigger();
    EXPECT_EQ(assembly_->count(), 0);
}

TEST_F(AssemblyListTest, ClickingARowSelectsItAndADoubleClickRemovesIt)
{
    const QList<std::int64_t> items{addItem(serial(QStringLiteral("A"))), addItem(serial(QStringLiteral("B"))),
                                    addItem(serial(QStringLiteral("C")))};
    collect(items);
    QTableWidget* grid = c().StringGrid1;
    // Gives the middle of the row's column 1 in viewport coordinates, which is why the clicks go
    // to the viewport and not to the grid widget. The row number counts the title row, as
    // selectedRow() does.
    auto centre = [grid](int row) { return grid->visualRect(grid->model()->index(row, 1)).center(); };

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(assembly_->selectedRow(), 3);
    // The stock list moves the selected row elsewhere; a click on the current row selects it again.
    assembly_->setSelectedRow(1);
    // Row 3 is already the current cell, so Qt reports no change of the current cell. The
    // selection has to come from the click itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(assembly_->selectedRow(), 3);

    // A double click: the first click, then the double-click event on the same cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(2));
    ASSERT_EQ(assembly_->count(), 2);
    // Row 2 is index 1, so the first and third items are left. A removal run twice, once for each
    // click, would have taken the third as well.
    EXPECT_EQ(assembly_->at(0).zpnomer, items[0]);
    EXPECT_EQ(assembly_->at(1).zpnomer, items[2]);
}
