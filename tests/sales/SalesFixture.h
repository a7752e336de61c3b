#pragma once
// The assembly list and the sale on a small window of real controls, over a data module connected
// to a database of the suite's own with the shop's schema, one supplier, component and model, the
// prompt recorder in place of message boxes and a stand-in warranty-card module beside a scratch
// executable directory.
#include "SalesWindow.h"
#include "support/PromptRecorder.h"

#include "db/TDM.h"
#include "db/fb/Fb.h"
#include "sales/AssemblyList.h"
#include "sales/SaleBox.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <vector>

// What a sale writes: sold items, clients, and the two generators it may advance.
struct SalesDbState {
    std::int64_t sold = 0;
    std::int64_t clients = 0;
    std::int64_t warrantyGenerator = 0;
    std::int64_t clientGenerator = 0;
    bool operator==(const SalesDbState&) const = default;
};
void PrintTo(const SalesDbState& s, std::ostream* os);

// One stock item's sale columns (dateprod as dd.MM.yyyy, empty when not sold).
struct SalesItemRow {
    QString dateprod;
    std::int64_t ngarant = 0;
    std::int64_t nomkl = 0;
};

class SalesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // SQL on a connection of its own, each call committed.
    static std::vector<fb::Row> query(const QString& sql);
    static void execute(const QString& sql);
    static std::int64_t scalar(const QString& sql);
    static fb::Attachment connectSecond();
    static QString databaseName();

    // Stock items of the seeded model; each serial is unique in the suite.
    QString serial(const QString& tag);
    std::int64_t addItem(const QString& serialText, int months = 12);
    std::int64_t addRepairItem(const QString& serialText);
    std::int64_t addClient(const QString& name, int status);
    static void sellElsewhere(std::int64_t item, std::int64_t client);   // committed by another workstation
    static void returnToSupplier(std::int64_t item);

    // The stock list over the items, in zpnomer order, and its current row on one of them.
    void openStock(const QList<std::int64_t>& items);
    void openStockSql(const QString& sql);
    void makeCurrent(std::int64_t item);
    // Toggles each item into the assembly list from the stock list (the stock list focused).
    void collect(const QList<std::int64_t>& items);
    // The client list and both client boxes as the activation loads them.
    void loadClients();

    // Gives the keyboard focus to w in the active test window.
    void focus(QWidget* w);

    QStringList gridColumn(int column) const;   // rows 1 .. last
    QString gridCell(int row, int column) const;
    QStringList runLog() const;                  // messages of run.log, without their time
    QStringList cardCalls() const;               // what the card module was handed
    void setCardCode(int code);
    void removeCardModule();

    SalesDbState dbState() const;
    // The item as the database holds it.
    SalesItemRow item(std::int64_t zpnomer) const;

    SalesWindow& win() { return *win_; }
    MainControls& c() { return win_->c; }

    std::unique_ptr<TDM> dm_;
    std::unique_ptr<SalesWindow> win_;
    std::unique_ptr<PromptRecorder> prompts_;
    AssemblyList* assembly_ = nullptr;
    SaleBox* sale_ = nullptr;
    std::unique_ptr<QTemporaryDir> appDir_;
    int repaints_ = 0;

    static std::int64_t supplier_;
    static std::int64_t component_;
    static std::int64_t model_;
};
