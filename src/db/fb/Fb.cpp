/*
 * Wraps the Firebird client's object interface in owning C++ types that report engine failures as
 * DbError. An Attachment must be open before a Transaction can start, and both are needed to
 * prepare a Statement, which then runs once through execute or hands out a Cursor fetched row by
 * row. Result columns are decoded from the raw message buffer into a Row, using names and a layout
 * read once at prepare time and shared from then on. Text crosses the boundary as Windows-1251
 * unless a column is marked UTF-8. The event listener works beside this path: the client library
 * delivers counts into a mutex-guarded slot, and the owner picks them up with collect, which also
 * queues the next request.
 */
#include "db/fb/Fb.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace Firebird;

namespace fb {

// Where one column sits in the output message and how to read it. The offsets are bytes from the
// start of the buffer, and nullOffset is meaningful only when nullable is set.
struct FieldLayout {
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    bool nullable = false;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
};

// Fields are in select-list order, the same order as the names from namesOf; Row relies on this
// because it finds a value by the index of its name.
struct OutputLayout {
    std::vector<FieldLayout> fields;
};

namespace {

IMaster* master()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the master interface is fetched a single time.
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() { return master()->getUtilInterface(); }

// One status object per call; ThrowStatusWrapper turns every engine error into FbException.
struct Status {
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    // Overloading the address operator lets callers write &st wherever the interface expects a
    // status wrapper pointer.
    ThrowStatusWrapper* operator&() { return &w; }
};

// Character set ids as the engine reports them for a column; the first also labels the text
// parameters that buildInput sends.
constexpr unsigned kCharsetWin1251 = 52;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kDialect = SQL_DIALECT_V6;

QByteArray toWin1251(const QString& s)
{
    QStringEncoder enc("windows-1251", QStringConverter::Flag::Default);
    QByteArray out = enc.encode(s);
    return out;
}

// Windows-1251 is single-byte: one table, built once, decodes every text column without setting up
// a converter per value.
const std::array<char16_t, 256>& win1251Table()
{
    // Decodes all 256 byte values in one go, so position i of the result is the character for byte
    // i; byte 0xC0, for example, gives U+0410. If the decoder returned fewer characters, the
    // remaining entries would become question marks.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        QStringDecoder dec("windows-1251");
        const QString decoded = dec.decode(all);
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = i < decoded.size() ? decoded.at(i).unicode() : u'?';
        return t;
    }();
    return table;
}

QString fromWin1251(const char* data, qsizetype len)
{
    const auto& table = win1251Table();
    QString out(len, Qt::Uninitialized);
    QChar* dst = out.data();
    // The cast to unsigned char matters: where char is signed, bytes from 0x80 up would otherwise
    // become negative and index outside the table.
    for (qsizetype i = 0; i < len; ++i)
        dst[i] = QChar(table[static_cast<unsigned char>(data[i])]);
    return out;
}

DbError errorFrom(const FbException& e)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, e.getStatus());
    const intptr_t* vec = e.getStatus()->getErrors();
    const int sqlCode = static_cast<int>(isc_sqlcode(const_cast<ISC_STATUS*>(reinterpret_cast<const ISC_STATUS*>(vec))));
    // A status vector is a list of tagged entries; the primary error code follows the tag
    // isc_arg_gds. With any other first tag the code is reported as 0.
    const std::intptr_t gds = (vec && vec[0] == isc_arg_gds) ? vec[1] : 0;
    // Engine messages are in the connection's character set.
    return DbError(fromWin1251(buf, static_cast<qsizetype>(std::strlen(buf))).trimmed(), sqlCode, gds);
}

// Every call into the client library goes through here, so callers only ever see DbError.
template <typename F>
auto call(F&& f) -> decltype(f())
{
    // Only FbException is translated. A DbError thrown inside the callable, as in
    // Attachment::create, passes through unchanged, so calls may be nested.
    try {
        return f();
    } catch (const FbException& e) {
        throw errorFrom(e);
    }
}

QVariant decodeField(const FieldLayout& f, const unsigned char* buf)
{
    // A non-zero indicator means SQL NULL, which is represented by an invalid QVariant; Row::text
    // and Row::int64 test for exactly that.
    if (f.nullable && *reinterpret_cast<const short*>(buf + f.nullOffset))
        return QVariant();
    const unsigned char* p = buf + f.offset;
    const int scale = f.scale;
    // Scaled integers store the digits and a power of ten separately: 12345 with scale -2 becomes
    // 123.45 as a double. Scale 0 stays a 64-bit integer, so whole numbers keep full precision.
    auto scaled = [scale](qint64 v) -> QVariant {
        if (scale == 0)
            return QVariant::fromValue<qlonglong>(v);
        return QVariant(static_cast<double>(v) * std::pow(10.0, scale));
    };
    switch (f.type) {
    case SQL_TEXT:
        // Fixed-length text is taken at its full declared length, so the blanks that pad a CHAR
        // column stay in the value.
        if (f.charset == kCharsetUtf8)
            return QString::fromUtf8(reinterpret_cast<const char*>(p), f.length);
        return fromWin1251(reinterpret_cast<const char*>(p), f.length);
    // The value starts with a two-byte length followed by that many bytes; what lies after them in
    // the buffer is not part of the text. The memcpy calls here and below read values without
    // relying on the alignment of the buffer.
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        const char* s = reinterpret_cast<const char*>(p + sizeof len);
        if (f.charset == kCharsetUtf8)
            return QString::fromUtf8(s, len);
        return fromWin1251(s, len);
    }
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(static_cast<double>(v));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return QVariant(v);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        unsigned y, m, dd;
        util()->decodeDate(d, &y, &m, &dd);
        return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        unsigned h, mi, s, frac;
        util()->decodeTime(t, &h, &mi, &s, &frac);
        // The engine counts fractions in units of 1/10000 second while QTime takes milliseconds,
        // hence the division: 1234 becomes 123 ms.
        return QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s), static_cast<int>(frac / 10));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        unsigned y, m, dd, h, mi, s, frac;
        util()->decodeDate(ts.timestamp_date, &y, &m, &dd);
        util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &frac);
        return QDateTime(QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd)),
                         QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                               static_cast<int>(frac / 10)));
    }
    case SQL_BOOLEAN:
        return QVariant(*p != 0);
    default:
        // Blobs and arrays are not used by the system's result sets.
        return QVariant();
    }
}

// The shape of an output message, read once per statement rather than once per value.
std::shared_ptr<const OutputLayout> layoutOf(IMessageMetadata* meta)
{
    auto layout = std::make_shared<OutputLayout>();
    // No metadata yields an empty layout, not a null pointer, so the result can be dereferenced
    // without a check.
    if (!meta)
        return layout;
    Status st;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        FieldLayout f;
        // The lowest bit of an SQL type code is the nullable flag. It is masked off so that the
        // switch in decodeField matches the plain type constants.
        f.type = meta->getType(&st, i) & ~1u;
        f.offset = meta->getOffset(&st, i);
        f.nullable = meta->isNullable(&st, i);
        f.nullOffset = f.nullable ? meta->getNullOffset(&st, i) : 0;
        f.scale = meta->getScale(&st, i);
        f.length = meta->getLength(&st, i);
        f.charset = meta->getCharSet(&st, i);
        layout->fields.push_back(f);
    }
    return layout;
}

std::shared_ptr<const QStringList> namesOf(IMessageMetadata* meta)
{
    auto names = std::make_shared<QStringList>();
    if (!meta)
        return names;
    Status st;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        const char* alias = meta->getAlias(&st, i);
        const char* field = meta->getField(&st, i);
        // The alias wins over the column name, so a select with "AS TOTAL" is read as TOTAL; the
        // field name serves only when the alias is missing or empty.
        const char* name = (alias && *alias) ? alias : field;
        names->append(QString::fromLatin1(name).trimmed());
    }
    return names;
}

// The values are copied out of the buffer, so the caller may reuse it for the next fetch, while
// the name list is shared by all rows of the statement.
Row decodeRow(const OutputLayout& layout, const std::shared_ptr<const QStringList>& names, const unsigned char* buf)
{
    std::vector<QVariant> values;
    values.reserve(layout.fields.size());
    for (const FieldLayout& f : layout.fields)
        values.push_back(decodeField(f, buf));
    return Row(names, std::move(values));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

DbError::DbError(const QString& message, int sqlCode, std::intptr_t gdsCode)
    : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), gdsCode_(gdsCode)
{
}

// An invalid date gives an empty string, as QDate::toString does.
QString DateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

Row::Row(std::shared_ptr<const QStringList> names, std::vector<QVariant> values)
    : names_(std::move(names)), values_(std::move(values))
{
}

// Compares without regard to case, and when two columns share a name the first one wins. Give such
// columns different aliases if both have to be read.
int Row::indexOf(const QString& name) const
{
    if (!names_)
        return -1;
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A column missing from the result is an error, unlike a NULL value, which comes back as an
// invalid QVariant. The reference points into this row and lives no longer than it.
const QVariant& Row::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("Column not found: %1").arg(name));
    return values_[static_cast<size_t>(i)];
}

QString Row::text(const QString& name) const
{
    // NULL becomes a null QString, which compares equal to an empty one, so callers that must tell
    // the two apart have to look at value instead.
    const QVariant& v = value(name);
    if (!v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateText(v.toDate());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

std::int64_t Row::int64(const QString& name) const
{
    // Gives 0 for NULL and for text that is not a number, so a 0 from here does not prove that the
    // column held one.
    const QVariant& v = value(name);
    if (!v.isValid())
        return 0;
    // Scaled columns arrive as doubles and are rounded to the nearest integer, halves away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return static_cast<std::int64_t>(std::llround(v.toDouble()));
    bool ok = false;
    const qlonglong r = v.toLongLong(&ok);
    if (!ok) {
        const QString t = v.toString().trimmed();
        const qlonglong r2 = t.toLongLong(&ok);
        return ok ? r2 : 0;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------

Attachment::~Attachment()
{
    // A destructor must not throw, so a failed detach is swallowed. A successful detach consumes
    // the interface reference; after a failure it is still held and has to be released here. The
    // other owning types below follow the same pattern.
    if (att_) {
        try {
            Status st;
            att_->detach(&st);
        } catch (...) {
            att_->release();
        }
        att_ = nullptr;
    }
}

// The source is emptied so that exactly one object detaches the handle.
Attachment::Attachment(Attachment&& o) noexcept : att_(o.att_) { o.att_ = nullptr; }

Attachment& Attachment::operator=(Attachment&& o) noexcept
{
    if (this != &o) {
        // The old connection moves into tmp, which leaves this object empty, and is detached when
        // tmp goes out of scope, after the new handle has been taken over.
        Attachment tmp(std::move(*this));
        att_ = o.att_;
        o.att_ = nullptr;
    }
    return *this;
}

// Builds the parameter block with user, password, connection character set and dialect, then
// attaches. The local guards free the builder and the provider on both the normal and the throwing
// path; the returned object owns the connection.
Attachment Attachment::connect(const QString& database, const QString& user, const QString& password,
                               const QString& charset)
{
    return call([&] {
        Status st;
        IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        struct Dispose {
            IXpbBuilder* b;
            ~Dispose() { b->dispose(); }
        } guard{dpb};
        // The temporary byte array lives until the end of the full expression, which is long
        // enough for the builder to copy the string.
        dpb->insertString(&st, isc_dpb_user_name, toWin1251(user).constData());
        dpb->insertString(&st, isc_dpb_password, toWin1251(password).constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, charset.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, kDialect);
        IProvider* prov = master()->getDispatcher();
        struct Release {
            IProvider* p;
            ~Release() { p->release(); }
        } provGuard{prov};
        IAttachment* a = prov->attachDatabase(&st, toWin1251(database).constData(), dpb->getBufferLength(&st),
                                              dpb->getBuffer(&st));
        return Attachment(a);
    });
}

Attachment Attachment::create(const QString& createStatement)
{
    return call([&] {
        Status st;
        const QByteArray sql = toWin1251(createStatement);
        FB_BOOLEAN isCreate = FB_FALSE;
        IAttachment* a =
            util()->executeCreateDatabase(&st, static_cast<unsigned>(sql.size()), sql.constData(), kDialect, &isCreate);
        // The engine clears this flag when the text is some other kind of statement; in that case
        // there is no new database to hand back.
        if (!isCreate) {
            if (a)
                a->release();
            throw DbError(QStringLiteral("Not a CREATE DATABASE statement"));
        }
        return Attachment(a);
    });
}

// The handle is given up before the server is asked, so after a failure the object still counts as
// detached and the destructor will not try again. Calling it when not attached does nothing.
void Attachment::detach()
{
    if (!att_)
        return;
    IAttachment* a = att_;
    att_ = nullptr;
    try {
        Status st;
        a->detach(&st);
    } catch (const FbException& e) {
        a->release();
        throw errorFrom(e);
    }
}

// Gives up the handle in the same way as detach: even when the drop fails and the error is thrown,
// this object is no longer attached.
void Attachment::dropDatabase()
{
    if (!att_)
        return;
    IAttachment* a = att_;
    att_ = nullptr;
    try {
        Status st;
        a->dropDatabase(&st);
    } catch (const FbException& e) {
        a->release();
        throw errorFrom(e);
    }
}

// Answers with false on an engine error instead of throwing, and leaves the handle in place; the
// caller decides whether to detach.
bool Attachment::ping()
{
    if (!att_)
        return false;
    try {
        Status st;
        att_->ping(&st);
        return true;
    } catch (const FbException&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Attachment& att, Isolation iso) { start(att, iso); }

// A transaction that was not committed is rolled back when its owner goes away, so an exception
// between start and commit leaves no changes behind.
Transaction::~Transaction()
{
    if (tra_) {
        try {
            Status st;
            tra_->rollback(&st);
        } catch (...) {
            tra_->release();
        }
        tra_ = nullptr;
    }
}

Transaction::Transaction(Transaction&& o) noexcept : tra_(o.tra_) { o.tra_ = nullptr; }

Transaction& Transaction::operator=(Transaction&& o) noexcept
{
    if (this != &o) {
        // Assigning over an active transaction rolls the old one back, through the destructor of
        // tmp.
        Transaction tmp(std::move(*this));
        tra_ = o.tra_;
        o.tra_ = nullptr;
    }
    return *this;
}

void Transaction::start(Attachment& att, Isolation iso)
{
    // Starting twice is refused because overwriting the handle would lose the running transaction
    // without ending it.
    if (tra_)
        throw DbError(QStringLiteral("Transaction is already active"));
    if (!att.isAttached())
        throw DbError(QStringLiteral("Database is not connected"));
    call([&] {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        struct Dispose {
            IXpbBuilder* b;
            ~Dispose() { b->dispose(); }
        } guard{tpb};
        switch (iso) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_write);
            tpb->insertTag(&st, isc_tpb_read_committed);
            // With record versions, a reader gets the last committed version of a row that another
            // transaction is changing instead of waiting for it.
            tpb->insertTag(&st, isc_tpb_rec_version);
            break;
        case Isolation::ReadCommittedReadOnly:
            tpb->insertTag(&st, isc_tpb_read);
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            break;
        // Snapshot keeps one consistent view of the data from the start of the transaction,
        // whereas the read-committed modes see what others commit in the meantime.
        case Isolation::Snapshot:
            tpb->insertTag(&st, isc_tpb_write);
            tpb->insertTag(&st, isc_tpb_concurrency);
            break;
        }
        // A workstation waits for another's uncommitted change instead of failing at once.
        tpb->insertTag(&st, isc_tpb_wait);
        // Limits the wait to 10 seconds; after that the statement fails with a lock error, which
        // reaches the caller as DbError.
        tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
        tra_ = att.handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    });
}

void Transaction::commit()
{
    if (!tra_)
        return;
    call([&] {
        Status st;
        // The handle is cleared only after the commit succeeded. If it throws, the transaction is
        // still active and the caller can roll it back or try again.
        tra_->commit(&st);
        tra_ = nullptr;
    });
}

void Transaction::rollback()
{
    if (!tra_)
        return;
    // Unlike commit, this clears the handle first: whatever the outcome, the object is inactive
    // afterwards and can be started again. A failed rollback still throws after the release.
    ITransaction* t = tra_;
    tra_ = nullptr;
    try {
        Status st;
        t->rollback(&st);
    } catch (const FbException& e) {
        t->release();
        throw errorFrom(e);
    }
}

// Ends the transaction on the client side only, with neither commit nor rollback requested, for
// use when the connection is already lost and a request could only fail.
void Transaction::abandon()
{
    if (tra_) {
        tra_->release();
        tra_ = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(Attachment& att, Transaction& tra, const QString& sql)
{
    if (!att.isAttached())
        throw DbError(QStringLiteral("Database is not connected"));
    if (!tra.isActive())
        throw DbError(QStringLiteral("Transaction is not active"));
    call([&] {
        Status st;
        const QByteArray text = toWin1251(sql);
        // Metadata is fetched together with the prepare, which saves further round trips for the
        // parameter count and output columns read next.
        stmt_ = att.handle()->prepare(&st, tra.handle(), static_cast<unsigned>(text.size()), text.constData(), kDialect,
                                      IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt_->getInputMetadata(&st);
        // Only the number of parameters is taken from the statement; their types come later from
        // the bound values in buildInput.
        paramCount_ = static_cast<int>(in->getCount(&st));
        in->release();
        outMeta_ = stmt_->getOutputMetadata(&st);
        outNames_ = namesOf(outMeta_);
        outLayout_ = layoutOf(outMeta_);
        // Every parameter starts in the same state that setNull leaves, so one that is never bound
        // is sent as setNull would send it.
        params_.assign(static_cast<size_t>(paramCount_), Param{});
    });
}

Statement::~Statement() { close(); }

Statement::Statement(Statement&& o) noexcept
    : stmt_(o.stmt_), outMeta_(o.outMeta_), outNames_(std::move(o.outNames_)), outLayout_(std::move(o.outLayout_)),
      params_(std::move(o.params_)),
      paramCount_(o.paramCount_)
{
    // The source is left with no statement and zero parameters, so using it raises a DbError from
    // execute or checkIndex instead of touching the moved handle.
    o.stmt_ = nullptr;
    o.outMeta_ = nullptr;
    o.paramCount_ = 0;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        // Frees this object's own statement first; its handles would be overwritten below.
        close();
        stmt_ = o.stmt_;
        outMeta_ = o.outMeta_;
        outNames_ = std::move(o.outNames_);
        outLayout_ = std::move(o.outLayout_);
        params_ = std::move(o.params_);
        paramCount_ = o.paramCount_;
        o.stmt_ = nullptr;
        o.outMeta_ = nullptr;
        o.paramCount_ = 0;
    }
    return *this;
}

// May be called repeatedly. The names and layout are not reset, so outputNames still answers after
// closing, and rows or cursors holding them are unaffected.
void Statement::close()
{
    if (outMeta_) {
        outMeta_->release();
        outMeta_ = nullptr;
    }
    if (stmt_) {
        try {
            Status st;
            stmt_->free(&st);
        } catch (...) {
            stmt_->release();
        }
        stmt_ = nullptr;
    }
    params_.clear();
    paramCount_ = 0;
}

int Statement::parameterCount() const { return paramCount_; }

QStringList Statement::outputNames() const { return outNames_ ? *outNames_ : QStringList(); }

// Indexes are zero-based: with two parameters, 0 and 1 are accepted and 2 throws. A statement
// without parameters rejects every index.
static void checkIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw DbError(QStringLiteral("Parameter index %1 out of range (%2 parameters)").arg(index).arg(count));
}

void Statement::setInt64(int index, std::int64_t v)
{
    checkIndex(index, paramCount_);
    auto& p = params_[static_cast<size_t>(index)];
    p.kind = Param::Int64;
    p.i = v;
}

void Statement::setText(int index, const QString& v)
{
    checkIndex(index, paramCount_);
    auto& p = params_[static_cast<size_t>(index)];
    p.kind = Param::Text;
    // Encoded when bound, so the size buildInput declares is a count of bytes in Windows-1251, not
    // of characters in the QString.
    p.text = toWin1251(v);
}

void Statement::setNull(int index)
{
    checkIndex(index, paramCount_);
    // Replaces the whole entry, which also drops text from an earlier binding that would otherwise
    // still set the declared length.
    params_[static_cast<size_t>(index)] = Param{};
}

void Statement::clearParameters()
{
    for (auto& p : params_)
        p = Param{};
}

// The input message is described by the values bound, not by the statement: the engine converts
// text to dates and numbers as it would a literal.
void Statement::buildInput(IMessageMetadata** meta, std::vector<unsigned char>& buffer)
{
    *meta = nullptr;
    // Without parameters the metadata stays null and the buffer empty, and the callers pass null
    // for both. Otherwise the caller receives a metadata reference that it must release.
    if (paramCount_ == 0)
        return;
    Status st;
    IMetadataBuilder* b = master()->getMetadataBuilder(&st, static_cast<unsigned>(paramCount_));
    struct Release {
        IMetadataBuilder* b;
        ~Release() { b->release(); }
    } guard{b};
    for (int i = 0; i < paramCount_; ++i) {
        const auto& p = params_[static_cast<size_t>(i)];
        const unsigned u = static_cast<unsigned>(i);
        switch (p.kind) {
        case Param::Int64:
            // The added low bit marks the field as nullable, so that the null indicator written
            // below is taken into account.
            b->setType(&st, u, SQL_INT64 | 1);
            b->setLength(&st, u, sizeof(std::int64_t));
            b->setScale(&st, u, 0);
            break;
        case Param::Text:
        case Param::Null:
            b->setType(&st, u, SQL_VARYING | 1);
            // A declared length of at least 1 covers NULL and empty text. An empty string is thus
            // declared with length 1 but sent with actual length 0 and indicator 0, which keeps it
            // distinct from NULL.
            b->setLength(&st, u, static_cast<unsigned>(std::max<qsizetype>(1, p.text.size())));
            b->setCharSet(&st, u, kCharsetWin1251);
            break;
        }
    }
    // Offsets and total length are known only once the builder has produced the finished metadata,
    // hence the second pass over the parameters to write the values.
    IMessageMetadata* m = b->getMetadata(&st);
    buffer.assign(m->getMessageLength(&st), 0);
    for (int i = 0; i < paramCount_; ++i) {
        const auto& p = params_[static_cast<size_t>(i)];
        const unsigned u = static_cast<unsigned>(i);
        unsigned char* data = buffer.data() + m->getOffset(&st, u);
        auto* ind = reinterpret_cast<short*>(buffer.data() + m->getNullOffset(&st, u));
        *ind = (p.kind == Param::Null) ? -1 : 0;
        if (p.kind == Param::Int64) {
            std::memcpy(data, &p.i, sizeof p.i);
        } else if (p.kind == Param::Text) {
            // Varying text is written as a two-byte length and then the bytes: three characters
            // become the length 3 followed by three bytes, with no terminator.
            const unsigned short len = static_cast<unsigned short>(p.text.size());
            std::memcpy(data, &len, sizeof len);
            std::memcpy(data + sizeof len, p.text.constData(), len);
        }
    }
    *meta = m;
}

// Runs the statement without a cursor and returns its single output row, such as the results of a
// stored procedure. The bound values stay, so the statement can be executed again after changing
// only some of them.
Row Statement::execute(Transaction& tra)
{
    if (!stmt_)
        throw DbError(QStringLiteral("Statement is not prepared"));
    if (!tra.isActive())
        throw DbError(QStringLiteral("Transaction is not active"));
    return call([&] {
        Status st;
        IMessageMetadata* in = nullptr;
        std::vector<unsigned char> inBuf;
        buildInput(&in, inBuf);
        struct Release {
            IMessageMetadata* m;
            ~Release()
            {
                if (m)
                    m->release();
            }
        } guard{in};
        std::vector<unsigned char> outBuf;
        // A statement without output columns must get neither output metadata nor a buffer; it
        // returns a Row without columns, in which looking up any name throws.
        const unsigned outCount = outMeta_ ? outMeta_->getCount(&st) : 0;
        if (outCount > 0)
            outBuf.assign(outMeta_->getMessageLength(&st), 0);
        stmt_->execute(&st, tra.handle(), in, inBuf.empty() ? nullptr : inBuf.data(), outCount ? outMeta_ : nullptr,
                       outBuf.empty() ? nullptr : outBuf.data());
        if (outCount == 0)
            return Row(outNames_, {});
        return decodeRow(*outLayout_, outNames_, outBuf.data());
    });
}

Cursor Statement::openCursor(Transaction& tra)
{
    if (!stmt_)
        throw DbError(QStringLiteral("Statement is not prepared"));
    if (!tra.isActive())
        throw DbError(QStringLiteral("Transaction is not active"));
    return call([&] {
        Status st;
        IMessageMetadata* in = nullptr;
        std::vector<unsigned char> inBuf;
        buildInput(&in, inBuf);
        struct Release {
            IMessageMetadata* m;
            ~Release()
            {
                if (m)
                    m->release();
            }
        } guard{in};
        // The cursor is filled step by step in an object that already owns what it has, so a
        // failure on a later line closes the result set through its destructor.
        Cursor c;
        c.rs_ = stmt_->openCursor(&st, tra.handle(), in, inBuf.empty() ? nullptr : inBuf.data(), outMeta_, 0);
        c.meta_ = outMeta_;
        // The cursor holds its own reference to the metadata because Statement::close releases the
        // statement's one.
        c.meta_->addRef();
        c.names_ = outNames_;
        c.layout_ = outLayout_;
        c.buffer_.assign(outMeta_->getMessageLength(&st), 0);
        return c;
    });
}

// ---------------------------------------------------------------------------------------------

Cursor::~Cursor() { close(); }

Cursor::Cursor(Cursor&& o) noexcept
    : rs_(o.rs_), meta_(o.meta_), names_(std::move(o.names_)), layout_(std::move(o.layout_)),
      buffer_(std::move(o.buffer_)), row_(std::move(o.row_))
{
    o.rs_ = nullptr;
    o.meta_ = nullptr;
}

Cursor& Cursor::operator=(Cursor&& o) noexcept
{
    if (this != &o) {
        close();
        rs_ = o.rs_;
        meta_ = o.meta_;
        names_ = std::move(o.names_);
        layout_ = std::move(o.layout_);
        buffer_ = std::move(o.buffer_);
        row_ = std::move(o.row_);
        o.rs_ = nullptr;
        o.meta_ = nullptr;
    }
    return *this;
}

// Returns false at the end of the data and on a closed cursor; engine errors throw. The current
// row is replaced only by a successful fetch, so the last row remains readable after the end.
bool Cursor::fetch()
{
    if (!rs_)
        return false;
    return call([&] {
        Status st;
        if (rs_->fetchNext(&st, buffer_.data()) != IStatus::RESULT_OK)
            return false;
        row_ = decodeRow(*layout_, names_, buffer_.data());
        return true;
    });
}

// Closes the result set and drops the metadata reference; a second call finds both null and does
// nothing. Errors are swallowed because the destructor and move assignment depend on it.
void Cursor::close()
{
    if (rs_) {
        try {
            Status st;
            rs_->close(&st);
        } catch (...) {
            rs_->release();
        }
        rs_ = nullptr;
    }
    if (meta_) {
        meta_->release();
        meta_ = nullptr;
    }
}

std::vector<Row> QueryAll(Attachment& att, Transaction& tra, const QString& sql)
{
    // Declared before the cursor so that it is destroyed after it: the result set is closed before
    // its statement is freed.
    Statement s(att, tra, sql);
    Cursor c = s.openCursor(tra);
    std::vector<Row> rows;
    while (c.fetch())
        rows.push_back(c.row());
    return rows;
}

void ExecuteImmediate(Attachment& att, Transaction& tra, const QString& sql)
{
    Statement s(att, tra, sql);
    // Any output row is discarded, and ending the transaction is left to the caller.
    s.execute(tra);
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {

// Receives event deliveries from the client library, which may call it on a thread of its own. It
// is reference counted because the library can hold it longer than the listener does.
class Callback final : public IEventCallbackImpl<Callback, ThrowStatusWrapper> {
public:
    explicit Callback(std::function<void(const unsigned char*, unsigned)> onEvent) : onEvent_(std::move(onEvent)) {}

    void addRef() override { ++refs_; }
    int release() override
    {
        const int left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // The remote client calls once with the counts and then once more with nothing when the
    // request ends; only an empty first call means cancelled or lost.
    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        // The mutex stays locked while onEvent_ runs, so disconnect waits for a call in progress.
        // It is not recursive, so code reached from onEvent_ must not call disconnect on the same
        // thread.
        std::lock_guard<std::mutex> lock(mutex_);
        if (calls_++ > 0)
            return;
        if (onEvent_)
            onEvent_(events, length);
    }
    // Once this returns, no call into the listener is running and none can start, though the
    // object itself may live on until the library releases it.
    void disconnect()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        onEvent_ = nullptr;
    }

private:
    // Starts at 1 for the creator, which gives this reference back in dropCallback.
    std::atomic<int> refs_{1};
    std::mutex mutex_;
    int calls_ = 0;
    std::function<void(const unsigned char*, unsigned)> onEvent_;
};

// Builds the request block: a version byte, then for each name a length byte, the name and a
// four-byte count of zero. The single name "AB" gives 1, 2, 'A', 'B', 0, 0, 0, 0.
std::vector<unsigned char> buildEventBlock(const QStringList& names)
{
    std::vector<unsigned char> epb;
    epb.push_back(1);  // EPB_version1
    for (const QString& n : names) {
        const QByteArray b = n.toLatin1();
        epb.push_back(static_cast<unsigned char>(b.size()));
        epb.insert(epb.end(), b.begin(), b.end());
        for (int i = 0; i < 4; ++i)
            epb.push_back(0);
    }
    return epb;
}

// Reads the counts back in the order of the names. For the one-name block "AB" with count 3, p
// starts at 1, the length 2 moves it to 4, and bytes 4 to 7 (3, 0, 0, 0), lowest byte first, give
// 3. A block that ends early yields fewer counts.
std::vector<quint32> countsOf(const std::vector<unsigned char>& epb, int nameCount)
{
    std::vector<quint32> counts;
    size_t p = 1;
    for (int i = 0; i < nameCount && p < epb.size(); ++i) {
        const size_t len = epb[p];
        p += 1 + len;
        if (p + 4 > epb.size())
            break;
        const quint32 c = static_cast<quint32>(epb[p]) | (static_cast<quint32>(epb[p + 1]) << 8) |
                          (static_cast<quint32>(epb[p + 2]) << 16) | (static_cast<quint32>(epb[p + 3]) << 24);
        counts.push_back(c);
        p += 4;
    }
    return counts;
}

}  // namespace

struct EventListener::Impl {
    // Borrowed from the Attachment given to start, not owned. That connection has to stay open as
    // long as requests are queued on it.
    IAttachment* att = nullptr;
    QStringList names;
    std::function<void()> notify;
    Callback* callback = nullptr;
    IEvents* events = nullptr;
    std::vector<unsigned char> block;     // what was queued: the counts we know
    std::vector<quint32> counts;
    // False until the first delivery after start. The request begins with counts of zero, so that
    // delivery carries the server's running totals and says nothing about new events.
    bool haveBaseline = false;
    bool active = false;

    // Guards delivered and result, the two fields written by the callback and read by collect. The
    // remaining fields are not covered by it.
    std::mutex mutex;
    bool delivered = false;
    std::vector<unsigned char> result;

    void dropCallback()
    {
        // Disconnects before releasing, since the callback's function refers to this Impl and the
        // library may still hold the callback.
        if (callback) {
            callback->disconnect();
            callback->release();
            callback = nullptr;
        }
    }

    // Each queued request gets a callback of its own, so a late call of an earlier request can
    // never be taken for the answer to the current one.
    void queue()
    {
        dropCallback();
        callback = new Callback([this](const unsigned char* ev, unsigned len) {
            {
                // This lock ends before notify runs, but the callback's own mutex is still held
                // there. So notify should only signal the owner; calling collect or cancel
                // directly from it would wait on that mutex forever.
                std::lock_guard<std::mutex> lock(mutex);
                result.assign(ev, ev + len);
                delivered = true;
            }
            if (notify)
                notify();
        });
        try {
            call([&] {
                Status st;
                events = att->queEvents(&st, callback, static_cast<unsigned>(block.size()), block.data());
            });
        } catch (...) {
            // The request was not accepted, so its callback is dropped. The exception passed on is
            // already a DbError, which is the type collect catches.
            dropCallback();
            throw;
        }
    }

    void releaseEvents()
    {
        if (events) {
            events->release();
            events = nullptr;
        }
    }
};

EventListener::EventListener() : d_(std::make_unique<Impl>()) {}

EventListener::~EventListener()
{
    // Cancelling disconnects the callback before Impl is destroyed; an error from the server is
    // ignored because a destructor must not throw.
    try {
        cancel();
    } catch (...) {
    }
}

void EventListener::start(Attachment& att, const QStringList& names, std::function<void()> notify)
{
    // A running subscription is replaced, not extended: the new names take the place of the old
    // ones.
    if (d_->active)
        cancel();
    if (!att.isAttached())
        throw DbError(QStringLiteral("Database is not connected"));
    Impl* d = d_.get();
    d->att = att.handle();
    d->names = names;
    d->notify = std::move(notify);
    d->block = buildEventBlock(names);
    d->counts.assign(static_cast<size_t>(names.size()), 0);
    d->haveBaseline = false;
    d->delivered = false;
    d->queue();
    // Set only after queueing succeeded, so a start that throws leaves the listener inactive.
    d->active = true;
}

EventListener::Delivery EventListener::collect()
{
    Delivery out;
    Impl* d = d_.get();
    if (!d->active)
        return out;
    std::vector<unsigned char> result;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Nothing has arrived since the last call. Polling without a notification is therefore
        // harmless and returns an empty Delivery.
        if (!d->delivered)
            return out;
        d->delivered = false;
        // Swapping empties the shared slot and keeps the locked section short; the evaluation
        // below works on the local copy.
        result.swap(d->result);
    }
    if (result.empty()) {
        // Cancelled, or the server connection is gone: nothing more will arrive on this block.
        d->releaseEvents();
        d->dropCallback();
        d->active = false;
        out.lost = true;
        return out;
    }
    const std::vector<quint32> now = countsOf(result, static_cast<int>(d->names.size()));
    if (d->haveBaseline) {
        // An event fired when its total grew. From 5 to 7 the name is reported once, not twice, so
        // the result tells which events occurred but not how often.
        for (size_t i = 0; i < now.size() && i < d->counts.size(); ++i)
            if (now[i] > d->counts[i])
                out.fired << d->names.at(static_cast<int>(i));
    }
    d->counts = now;
    d->haveBaseline = true;
    // The delivered block, with its current counts, becomes the next request. Events posted
    // between this delivery and the new request then differ from it and are reported at once
    // instead of being missed.
    d->block = result;
    d->releaseEvents();
    try {
        d->queue();
    } catch (const DbError&) {
        // Names already found stay in fired, so a caller can receive both events and the lost flag
        // in one Delivery and should handle both.
        d->active = false;
        out.lost = true;
    }
    return out;
}

void EventListener::cancel()
{
    Impl* d = d_.get();
    if (!d->callback)
        return;
    // Comes first because cancelling can trigger an empty call from the library, which would
    // otherwise be recorded as a lost connection.
    d->callback->disconnect();
    IEvents* ev = d->events;
    d->events = nullptr;
    d->active = false;
    // The error is kept until the callback and the shared slot have been cleaned up, so the
    // listener can be started again even when cancel throws.
    std::optional<DbError> failure;
    if (ev) {
        try {
            Status st;
            ev->cancel(&st);
        } catch (const FbException& e) {
            ev->release();
            failure = errorFrom(e);
        }
    }
    d->dropCallback();
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Discards a delivery that arrived but was not collected, so it cannot be taken for an
        // answer to a later start.
        d->delivered = false;
        d->result.clear();
    }
    if (failure)
        throw *failure;
}

// Also turns false when collect reports a loss; events then arrive again only after another start.
bool EventListener::isActive() const { return d_->active; }

QStringList EventListener::names() const { return d_->names; }

}  // namespace fb
