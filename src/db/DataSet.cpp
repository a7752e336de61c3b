/*
 * Runs a stored SELECT, copies all its rows into memory and closes the cursor, so moving, locating
 * and the read-only table model work from that copy without the server. A replaced or dropped set
 * of rows sends reset first and currentChanged second; disableControls holds both back. open
 * starts a transaction when none is active, and it stays active through close until commit,
 * rollback or abandon ends it. New SQL or parameters count only after close and open, because open
 * returns at once on an open set.
 */
#include "db/DataSet.h"

DataSet::DataSet(std::function<fb::Attachment*()> attachment, QObject* parent)
    : QObject(parent), attachment_(std::move(attachment))
{
}

DataSet::~DataSet()
{
    // The data module closes its queries before it detaches; here only handles can be left.
    abandon();
}

void DataSet::setSql(const QString& sql) { sql_ = sql; }

void DataSet::clearParams() { params_.clear(); }

void DataSet::setParamText(int index, const QString& v)
{
    // Setting an index again replaces its value, so an index occurs at most once: 0 set to "a" and
    // then to "b" leaves the single pair (0, "b").
    for (auto& p : params_)
        if (p.first == index) {
            p.second = v;
            return;
        }
    params_.emplace_back(index, QVariant(v));
}

void DataSet::setParamInt64(int index, std::int64_t v)
{
    // Stored as qlonglong because open() looks for the type id LongLong to bind a number instead
    // of a text.
    for (auto& p : params_)
        if (p.first == index) {
            p.second = QVariant::fromValue<qlonglong>(v);
            return;
        }
    params_.emplace_back(index, QVariant::fromValue<qlonglong>(v));
}

void DataSet::open()
{
    if (open_)
        return;
    fb::Attachment* att = attachment_();
    if (!att || !att->isAttached())
        throw fb::DbError(QStringLiteral("Database not connected"));
    if (sql_.trimmed().isEmpty())
        throw fb::DbError(QStringLiteral("Empty SQL statement"));
    if (!tra_.isActive())
        tra_.start(*att, fb::Isolation::ReadCommitted);
    fb::Statement st(*att, tra_, sql_);
    for (const auto& [index, value] : params_) {
        // Values beyond the statement's placeholders are skipped: with two placeholders, indexes 0
        // and 1 are bound and a leftover 2 is ignored.
        if (index >= st.parameterCount())
            continue;
        if (!value.isValid())
            st.setNull(index);
        else if (value.typeId() == QMetaType::LongLong)
            st.setInt64(index, value.toLongLong());
        else
            st.setText(index, value.toString());
    }
    fb::Cursor c = st.openCursor(tra_);
    // Collected locally first, so a fetch that throws leaves rows_, cur_ and open_ untouched; the
    // transaction stays active.
    std::vector<fb::Row> rows;
    while (c.fetch())
        rows.push_back(c.row());
    columns_ = c.columnNames();
    c.close();
    rows_ = std::move(rows);
    cur_ = rows_.empty() ? -1 : 0;
    open_ = true;
    emitReset();
    emitCurrent();
}

void DataSet::close()
{
    if (!open_ && rows_.empty())
        return;
    rows_.clear();
    cur_ = -1;
    open_ = false;
    emitReset();
    emitCurrent();
}

void DataSet::rollback()
{
    if (tra_.isActive())
        tra_.rollback();
}

void DataSet::commit()
{
    if (tra_.isActive())
        tra_.commit();
}

void DataSet::abandon()
{
    tra_.abandon();
    if (open_ || !rows_.empty()) {
        rows_.clear();
        cur_ = -1;
        open_ = false;
        emitReset();
        emitCurrent();
    }
}

bool DataSet::moveTo(int index)
{
    if (index < 0 || index >= rowCount())
        return false;
    if (cur_ != index) {
        cur_ = index;
        emitCurrent();
    }
    return true;
}

// A move outside the rows returns false and keeps the current row: with 5 rows, next() at index 4
// asks for 5 and stays at 4.
bool DataSet::first() { return moveTo(0); }
bool DataSet::last() { return moveTo(rowCount() - 1); }
bool DataSet::next() { return moveTo(cur_ + 1); }
bool DataSet::prior() { return moveTo(cur_ - 1); }

bool DataSet::locate(const QString& column, const QVariant& value)
{
    if (rows_.empty())
        return false;
    const int col = rows_.front().indexOf(column);
    if (col < 0)
        return false;
    // An integer is compared as a number, any other type as exact text, where letter case and
    // blanks count.
    const bool numeric = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
                         value.typeId() == QMetaType::Long;
    for (int i = 0; i < rowCount(); ++i) {
        const QVariant& v = rows_[static_cast<size_t>(i)].at(col);
        // Without this skip an invalid value would convert to 0 or an empty text and match a
        // search for either.
        if (!v.isValid())
            continue;
        const bool match = numeric ? (v.toLongLong() == value.toLongLong()) : (v.toString() == value.toString());
        if (match)
            return moveTo(i);
    }
    return false;
}

bool DataSet::hasColumn(const QString& column) const
{
    for (const QString& c : columns_)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList DataSet::columnNames() const { return columns_; }

const fb::Row& DataSet::current() const
{
    static const fb::Row empty;
    if (cur_ < 0 || cur_ >= rowCount())
        return empty;
    return rows_[static_cast<size_t>(cur_)];
}

void DataSet::disableControls() { ++disabled_; }

void DataSet::enableControls()
{
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0) {
        // Changes held back merge into one signal of each kind, and currentChanged carries the row
        // of now: moves from 0 to 3 to 7 report only 7. Each flag is cleared before its signal, so
        // a slot that disables again can leave a new one pending.
        if (pendingReset_) {
            pendingReset_ = false;
            emit reset();
        }
        if (pendingCurrent_) {
            pendingCurrent_ = false;
            emit currentChanged(cur_);
        }
    }
}

void DataSet::emitReset()
{
    if (disabled_ > 0) {
        pendingReset_ = true;
        return;
    }
    emit reset();
}

void DataSet::emitCurrent()
{
    if (disabled_ > 0) {
        pendingCurrent_ = true;
        return;
    }
    emit currentChanged(cur_);
}

// ---------------------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet* ds, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(ds), columns_(std::move(columns))
{
    // The row count the views were told. It changes only inside a model reset, as Qt requires,
    // even if the data set has already moved on while its controls are disabled.
    shownRows_ = ds_ ? ds_->rowCount() : 0;
    connect(ds_, &DataSet::reset, this, [this] {
        beginResetModel();
        shownRows_ = ds_ ? ds_->rowCount() : 0;
        endResetModel();
    });
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // The row must exist both in the data set and in the count shown: if 10 rows are shown and a
    // held-back reopening left 3, rows 3 to 9 come out blank.
    if (!ds_ || !index.isValid() || index.row() >= ds_->rowCount() || index.row() >= shownRows_)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    const fb::Row& r = ds_->row(index.row());
    const QString& field = columns_.at(index.column()).field;
    if (!r.has(field))
        return {};
    return r.text(field).trimmed();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < columns_.size() ? columns_.at(section).title : QVariant();
    return {};
}
