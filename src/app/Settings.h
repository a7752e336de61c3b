#pragma once
// The settings held in memory. Fields start empty/zero: when a read stops on a bad value,
// the settings after it keep whatever they held before (nothing, at the first read).
#include <QString>
#include <array>
#include <cstdint>

struct Settings {
    // FORM
    QString windowState;
    int clientHeight = 0;
    int clientWidth = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    // GRID.Col0..9, PanelSG.Height, STRINGGRID.Col0..4
    std::array<int, 10> gridCol{};
    int panelSGHeight = 0;
    std::array<int, 5> stringGridCol{};

    QString baseIP;
    QString archivIP;
    QString baseFile;
    QString archivFile;
    bool archivEnable = false;
    bool refreshAutoTable = false;
    QString baseUser;
    QString basePassword;
    QString baseProtocol;
    QString archivUser;
    QString archivPassword;
    QString archivProtocol;
    QString archivDateLastScan;
    int archivDateInterval = 0;
    QString oldSerial;
    int timeWaitScanSerialMake = 0;
    int timeWaitScanSerialPurchase = 0;
    QString pictureGarant;
    QString nameTableZP;
    QString nameTableGarant;
    // Colours as 0x00BBGGRR.
    std::uint32_t prodColor = 0;
    std::uint32_t zakupColor = 0;
    std::uint32_t outPostavColor = 0;
    std::uint32_t outGarantColor = 0;
    int backDate = 0;
    std::uint32_t repairColor = 0;
    std::uint32_t outFirmaColor = 0;
    int countRecord = 0;
};
