#pragma once
// A thin RAII layer over Firebird's object-oriented client API. Nothing above this folder sees the
// client library or Windows-1251 bytes: texts are QString, numbers 64-bit, dates QDate.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IEvents;
}

namespace fb {

// Every failure of the engine or the client library, with the engine's formatted message.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int sqlCode = 0, std::intptr_t gdsCode = 0);
    QString message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    std::intptr_t gdsCode() const { return gdsCode_; }

private:
    QString message_;
    int sqlCode_;
    std::intptr_t gdsCode_;
};

// One row of output: names as the engine reports them (upper case for unquoted names), values as
// QVariant: invalid for NULL, qlonglong for integers, double for scaled and floating numbers,
// QString for texts (CHAR keeps its padding), QDate, QTime, QDateTime, bool.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> names, std::vector<QVariant> values);

    int size() const { return static_cast<int>(values_.size()); }
    QString name(int i) const { return names_ ? names_->at(i) : QString(); }
    const QVariant& at(int i) const { return values_.at(static_cast<size_t>(i)); }
    int indexOf(const QString& name) const;           // case-insensitive; -1 when absent
    bool has(const QString& name) const { return indexOf(name) >= 0; }
    const QVariant& value(const QString& name) const; // throws DbError when absent
    QString text(const QString& name) const;          // NULL -> "", date -> dd.MM.yyyy
    QString trimmed(const QString& name) const { return text(name).trimmed(); }
    std::int64_t int64(const QString& name) const;    // NULL -> 0
    bool isNull(const QString& name) const { return !value(name).isValid(); }
    const std::vector<QVariant>& values() const { return values_; }
    std::shared_ptr<const QStringList> names() const { return names_; }

private:
    std::shared_ptr<const QStringList> names_;
    std::vector<QVariant> values_;
};

// Date texts travel as dd.MM.yyyy, which the engine reads as day.month.year on any machine.
QString DateText(const QDate& d);

class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // database is "host:path"; the connection speaks WIN1251 in SQL dialect 3.
    static Attachment connect(const QString& database, const QString& user, const QString& password,
                              const QString& charset = QStringLiteral("WIN1251"));
    // Runs a complete CREATE DATABASE statement and returns the attachment to the new database.
    static Attachment create(const QString& createStatement);

    bool isAttached() const { return att_ != nullptr; }
    void detach();            // throws on failure, but the handle is released either way
    void dropDatabase();      // drops and detaches
    // Lost server connections throw on first use; this probes without changing anything.
    bool ping();

    Firebird::IAttachment* handle() const { return att_; }

private:
    explicit Attachment(Firebird::IAttachment* a) : att_(a) {}
    Firebird::IAttachment* att_ = nullptr;
};

enum class Isolation { ReadCommitted, Snapshot, ReadCommittedReadOnly };

class Transaction {
public:
    Transaction() = default;
    Transaction(Attachment& att, Isolation iso = Isolation::ReadCommitted);
    ~Transaction();   // rolls back when still active
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start(Attachment& att, Isolation iso = Isolation::ReadCommitted);  // must not be active
    bool isActive() const { return tra_ != nullptr; }
    void commit();
    void rollback();
    // Releases the handle without talking to the server (the attachment is gone).
    void abandon();
    Firebird::ITransaction* handle() const { return tra_; }

private:
    Firebird::ITransaction* tra_ = nullptr;
};

class Cursor;
struct OutputLayout;

// A prepared statement. Parameters are numbered from 0 and bound by value; the types sent follow
// the values bound, and the engine converts (a date bound as text is read as dd.mm.yyyy).
class Statement {
public:
    Statement() = default;
    Statement(Attachment& att, Transaction& tra, const QString& sql);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isPrepared() const { return stmt_ != nullptr; }
    int parameterCount() const;
    QStringList outputNames() const;

    void setInt64(int index, std::int64_t v);
    void setText(int index, const QString& v);
    void setDate(int index, const QString& ddMMyyyy) { setText(index, ddMMyyyy); }
    void setNull(int index);
    void clearParameters();

    // Runs a statement that returns at most one row (EXECUTE PROCEDURE, DDL, DML); its output
    // row, empty when the statement has no outputs.
    Row execute(Transaction& tra);
    Cursor openCursor(Transaction& tra);

    void close();  // frees the prepared statement

private:
    friend class Cursor;
    struct Param {
        enum Kind { Null, Int64, Text } kind = Null;
        std::int64_t i = 0;
        QByteArray text;
    };
    void buildInput(Firebird::IMessageMetadata** meta, std::vector<unsigned char>& buffer);
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    std::shared_ptr<const QStringList> outNames_;
    std::shared_ptr<const struct OutputLayout> outLayout_;
    std::vector<Param> params_;
    int paramCount_ = 0;
};

class Cursor {
public:
    Cursor() = default;
    ~Cursor();
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool fetch();                 // false at the end
    const Row& row() const { return row_; }
    QStringList columnNames() const { return names_ ? *names_ : QStringList(); }
    void close();
    bool isOpen() const { return rs_ != nullptr; }

private:
    friend class Statement;
    Firebird::IResultSet* rs_ = nullptr;
    Firebird::IMessageMetadata* meta_ = nullptr;
    std::shared_ptr<const QStringList> names_;
    std::shared_ptr<const struct OutputLayout> layout_;
    std::vector<unsigned char> buffer_;
    Row row_;
};

// Runs one statement without parameters and returns all its rows (convenience for scripts, tests).
std::vector<Row> QueryAll(Attachment& att, Transaction& tra, const QString& sql);
void ExecuteImmediate(Attachment& att, Transaction& tra, const QString& sql);

// Database events. The client library calls back on its own thread; the listener only copies the
// counts there and calls `notify`, which must hand over to the owner's thread (a queued call).
// The owner then calls collect() on its own thread, which compares the counts, re-queues and
// tells which names fired. The first delivery after queueing is the baseline and fires nothing.
class EventListener {
public:
    struct Delivery {
        bool lost = false;        // cancelled or the connection was lost; nothing is queued any more
        QStringList fired;        // names whose counts grew, in registration order
    };

    EventListener();
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // All names go into one event parameter block (the 18 change events fit easily).
    void start(Attachment& att, const QStringList& names, std::function<void()> notify);
    Delivery collect();
    void cancel();  // throws DbError when the server refuses; the listener is stopped either way
    bool isActive() const;
    QStringList names() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace fb
