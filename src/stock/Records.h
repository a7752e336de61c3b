#pragma once
// Plain records copied out of the database into the lists the whole system shares.
#include <QString>
#include <cstdint>

struct TPostav {            // supplier
    std::int64_t nomer = 0;
    QString name;
    QString adress;
    QString tel;
    QString contact;
};

struct TKomplekt {          // component
    std::int64_t nomer = 0;
    QString name;
};

struct TModel {             // model of one component
    std::int64_t nomer = 0;
    std::int64_t nomKomplekt = 0;
    QString name;
    std::int32_t anytime = 0;   // always-in-stock flag
};

struct TKl {                // client
    std::int64_t nomer = 0;
    QString name;
    std::int32_t status = 0;    // 1 Частник, 2 Партнер, 3 V.I.P., 4 Основные средства
};

struct TPrintZP {           // print list entry, built after a number search
    QString kname;
    QString mname;
    QString serial;
    std::int32_t srokGarant = 0;
    std::int32_t ngarant = -1;
    std::int32_t ntalona = -1;
};

struct TZakupProd {         // one stock row copied into the assembly list
    std::int64_t zpnomer = 0;
    std::int64_t mnomer = 0;
    std::int64_t knomer = 0;
    std::int64_t zpnommodel = 0;
    QString serial;
    QString datezakup;
    QString dateprod;
    std::int32_t ngarant = 0;
    QString mname;
    QString kname;
    QString pname;
    std::int32_t srokgarant = 0;
    std::int64_t zpnompostav = 0;
    std::int32_t manytime = 0;
    QString dateoutpostav;
    std::uint16_t rowNumber = 0;
};

// One line handed to a print module: component, model, serial, warranty text.
struct TGarant {
    QString kname;
    QString mname;
    QString serial;
    QString warranty;
};
