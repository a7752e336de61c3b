/*
 * Sells the collected assembly to one client and prints the warranty card. sell() checks the
 * client, the status and the entries, draws a warranty number, lets SellAssembly() book the items
 * in one transaction, and only then calls the print module. The rest keeps the client box and the
 * four status buttons in agreement and turns the group box red when client or status is missing.
 * The entries in shared().assembly are shared with AssemblyList; SellAssembly() empties them after
 * the commit, so whatever printing needs is copied beforehand.
 */
#include "sales/SaleBox.h"

#include "app/Prompts.h"
#include "app/RunLog.h"
#include "app/Shared.h"
#include "db/TDM.h"
#include "print/CallPrintModule.h"
#include "print/ShowPrint.h"
#include "sales/AssemblyList.h"
#include "stock/ItemState.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTimer>
#include <array>

namespace {

// A failed database call: one run-log line, and the connection reset so that nothing of the
// sale can be committed later. The reset runs even when the log cannot be written.
void FailAndReset(TDM* dm, const QString& logLine)
{
    try {
        WriteRunLog(logLine);
    } catch (...) {
        dm->ReconnectDatabase();
        throw;
    }
    dm->ReconnectDatabase();
}

// Rolls the statement runner back; a link too broken to roll back is reset instead, which
// discards the work just the same.
void RollBack(TDM* dm)
{
    try {
        if (dm->IBSQL1.inTransaction())
            dm->IBSQL1.rollback();
    } catch (const std::exception&) {
        dm->ReconnectDatabase();
    }
}

StockRowView ViewOf(const TZakupProd& e)
{
    // The states are judged from the values held in the entry, not from a new query.
    StockRowView v;
    v.dateprod = e.dateprod;
    v.dateoutpostav = e.dateoutpostav;
    v.zpnompostav = e.zpnompostav;
    v.manytime = e.manytime;
    return v;
}

}  // namespace

SaleBox::SaleBox(MainControls& controls, AssemblyList* assembly, QObject* parent)
    : QObject(parent), c_(controls), assembly_(assembly)
{
    if (QComboBox* box = c_.ComboBox6) {
        connect(box, &QComboBox::editTextChanged, this, &SaleBox::clientBoxChanged);
        connect(box, &QComboBox::currentIndexChanged, this, &SaleBox::clientBoxChanged);
        // Key events of an editable box arrive at its line edit, so both are watched.
        box->installEventFilter(this);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
    if (c_.Timer1)
        connect(c_.Timer1, &QTimer::timeout, this, &SaleBox::endFlash);
}

bool SaleBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && c_.ComboBox6 &&
        (watched == c_.ComboBox6 || watched == c_.ComboBox6->lineEdit()))
        clientBoxChanged();
    return QObject::eventFilter(watched, event);
}

int SaleBox::clientStatus() const
{
    const std::array<QRadioButton*, 4> buttons{c_.RadioButton6, c_.RadioButton7, c_.RadioButton8, c_.RadioButton9};
    for (int i = 0; i < 4; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return i + 1;
    return 0;
}

void SaleBox::checkStatusButton(int status)
{
    // Each button in turn, without exclusivity, so that "none checked" can be shown too.
    const std::array<QRadioButton*, 4> buttons{c_.RadioButton6, c_.RadioButton7, c_.RadioButton8, c_.RadioButton9};
    for (int i = 0; i < 4; ++i) {
        QRadioButton* b = buttons[i];
        if (!b)
            continue;
        const bool exclusive = b->autoExclusive();
        // With exclusivity on, Qt refuses to uncheck the button that is checked, so status 0 could
        // not empty the group. The former setting is put back afterwards.
        b->setAutoExclusive(false);
        b->setChecked(i + 1 == status);
        b->setAutoExclusive(exclusive);
    }
}

void SaleBox::clientBoxChanged()
{
    QComboBox* box = c_.ComboBox6;
    if (!box)
        return;
    // A listed client is selected when the box shows exactly one of the listed names.
    const QString text = box->currentText();
    int index = box->currentIndex();
    // While the user types, the current index can still name an earlier entry, so it counts only
    // if its text equals what the box shows.
    if (index < 0 || box->itemText(index) != text)
        index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const bool listed = index >= 0;
    // A listed client brings its own status, so the buttons are locked; any other name unlocks
    // them for a choice.
    for (QRadioButton* b : {c_.RadioButton6, c_.RadioButton7, c_.RadioButton8, c_.RadioButton9})
        if (b)
            b->setEnabled(!listed);
    if (!listed)
        return;
    // The box's index is used on the client list, so both must keep the same order. A status
    // outside 1 to 4 leaves the buttons as they are.
    const QList<TKl>& clients = shared().clients;
    if (index < clients.size()) {
        const int status = clients[index].status;
        if (status >= 1 && status <= 4)
            checkStatusButton(status);
    }
}

void SaleBox::followRowStatus(int status)
{
    const std::optional<int> button = StatusButtonForRow(c_.ComboBox6 ? c_.ComboBox6->currentText() : QString(), status);
    if (button)
        checkStatusButton(*button);
}

void SaleBox::startFlash()
{
    if (QGroupBox* box = c_.GroupBox3) {
        QPalette red = box->palette();
        red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
        box->setAutoFillBackground(true);
        box->setPalette(red);
    }
    flashing_ = true;
    if (c_.Timer1)
        c_.Timer1->start();
}

void SaleBox::endFlash()
{
    if (QGroupBox* box = c_.GroupBox3) {
        // Back to the palette it inherits: the normal face colour.
        box->setPalette(QPalette());
        box->setAutoFillBackground(false);
    }
    flashing_ = false;
    if (c_.Timer1)
        c_.Timer1->stop();
}

void SaleBox::clearAssembly()
{
    if (assembly_)
        assembly_->clear();
    else
        shared().assembly.clear();
}

QList<TGarant> SaleBox::WarrantyCardLines(const QList<TZakupProd>& entries)
{
    QList<TGarant> lines;
    lines.reserve(entries.size());
    // An srokgarant of 12 becomes the text "12 міс".
    for (const TZakupProd& e : entries)
        lines.append({e.kname, e.mname, e.serial, QString::number(e.srokgarant) + QStringLiteral(" міс")});
    return lines;
}

void SaleBox::sell()
{
    if (c_.ComboBox6->currentText().trimmed().isEmpty()) {
        prompts().information(QStringLiteral("Выберете или введите клиента"));
        startFlash();
        return;
    }
    if (clientStatus() == 0) {
        prompts().information(QStringLiteral("Выберете статус клиента"));
        startFlash();
        return;
    }
    const QList<TZakupProd>& entries = shared().assembly;
    if (entries.isEmpty()) {
        prompts().information(QStringLiteral("Выберете товар"));
        return;
    }
    const QDate today = QDate::currentDate();
    for (const TZakupProd& e : entries) {
        const ItemStates s = StockItemStates(ViewOf(e), today);
        const char* refusal = s.sold                 ? "Один из товаров уже продан"
                              : s.returnedToSupplier ? "Один из товаров возвращен поставщику"
                              : s.repairItem         ? "Один из товаров на ремонте"
                                                     : nullptr;
        if (refusal) {
            prompts().information(QString::fromUtf8(refusal));
            // The shared list that entries refers to is emptied here, so the loop must be left at
            // once.
            clearAssembly();
            return;
        }
    }
    // Copied now because SellAssembly() empties the shared list, and entries is only a reference
    // to it.
    const QList<TGarant> lines = WarrantyCardLines(entries);

    TDM* dm = DM();
    StatementRunner& sql = dm->IBSQL1;
    std::int64_t warranty = 0;
    try {
        // A transaction left open by earlier work is dropped, so none of it gets committed with
        // this sale.
        if (sql.inTransaction())
            sql.rollback();
        sql.startTransaction();
        sql.setSql(QStringLiteral("execute procedure GenNGarant"));
        sql.execQuery();
        warranty = sql.fieldInt64(QStringLiteral("i"));
    } catch (const std::exception&) {
        FailAndReset(dm, QStringLiteral("Colision for execute procedure GenNGarant"));
        return;
    }

    const auto w = static_cast<std::int32_t>(warranty);
    if (SellAssembly(w) < 0)
        return;

    const int code = CallPrintModule(lines, QString::number(w), QString::fromLatin1(kWarrantyCardModule));
    // The sale is already committed at this point. Any other result only leaves the sold rows in
    // the grid; it undoes nothing.
    if (code == SHOWPRINT_PRINTED)
        clearAssembly();
}

// Returns 0 once the sale is committed and -1 when it is given up: the failing paths roll back or
// reset the connection. A new client is added in the same transaction as the items, so a refused
// item takes the client back too.
int SaleBox::SellAssembly(std::int32_t w)
{
    TDM* dm = DM();
    StatementRunner& sql = dm->IBSQL1;
    const int status = clientStatus();
    const QString typed = c_.ComboBox6->currentText();
    const QString name = typed.trimmed();

    std::int64_t client = 0;
    bool newClient = true;
    for (const TKl& k : shared().clients)
        if (k.name == name) {
            client = k.nomer;
            newClient = false;
            break;
        }

    if (newClient) {
        try {
            // For a new client the transaction opened for the warranty number is given up and
            // another begun; for a listed one it carries on to the commit.
            if (sql.inTransaction())
                sql.rollback();
            sql.startTransaction();
            sql.setSql(QStringLiteral("execute procedure addkl ?, ?"));
            sql.setParamText(0, typed);
            sql.setParamInt64(1, status);
            sql.execQuery();
            client = sql.fieldInt64(QStringLiteral("iNomer"));
        } catch (const std::exception&) {
            FailAndReset(dm, QStringLiteral("Colision for execute procedure addkl"));
            return -1;
        }
    }

    for (const TZakupProd& e : shared().assembly) {
        if (!e.dateprod.isEmpty()) {
            RollBack(dm);
            prompts().information(QStringLiteral("Один из товаров уже был продан!"));
            return -1;
        }
        QString refusal;
        try {
            if (!sql.inTransaction())
                sql.startTransaction();
            // Only integers go into the text: zpnomer 15, client 7 and number 103 give "execute
            // procedure prod 15, 7, 103 ".
            sql.setSql(QString::asprintf("execute procedure prod %lld, %lld, %d ", static_cast<long long>(e.zpnomer),
                                         static_cast<long long>(client), static_cast<int>(w)));
            sql.execQuery();
            refusal = sql.fieldText(QStringLiteral("E"));
        } catch (const std::exception&) {
            FailAndReset(dm, QStringLiteral("Colision for execute procedure prod"));
            return -1;
        }
        // A text in E means the procedure declined the item without raising an error; the rollback
        // also undoes the items already passed in this loop.
        if (!refusal.isEmpty()) {
            RollBack(dm);
            prompts().information(refusal);
            return -1;
        }
    }

    // A commit the server refuses leaves no sale behind: it is the prod transaction that failed.
    try {
        if (sql.inTransaction())
            sql.commit();
    } catch (const std::exception&) {
        FailAndReset(dm, QStringLiteral("Colision for execute procedure prod"));
        return -1;
    }

    // The client joins the list and the box only after the commit, so a failed sale leaves no name
    // without a record. Both get it at the end, which keeps their positions matched for
    // clientBoxChanged().
    if (newClient) {
        shared().clients.append(TKl{client, name, status});
        c_.ComboBox6->addItem(typed);
    }
    // The grid and its count keep showing the sold rows until the list is cleared.
    shared().assembly.clear();
    // Only the stock list is repainted; AssemblyList::clear() would also wipe the grid.
    if (assembly_ && assembly_->repaintStock)
        assembly_->repaintStock();
    return 0;
}
