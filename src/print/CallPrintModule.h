#pragma once
// Printing through the external print modules, and the stock list's two print commands.
#include "stock/Records.h"
#include <QList>
#include <QString>
#include <functional>

// The modules beside the executable: warranty cards and repair tickets.
inline constexpr char kWarrantyCardModule[] = "ombrelin.so";
inline constexpr char kRepairTicketModule[] = "ruvestra.so";

// Returned when the module cannot be loaded or exports no ShowPrint.
inline constexpr int kPrintModuleMissing = -10;

// Loads the module from the executable's directory, hands it the lines, the number and the
// emblem picture setting, and unloads it again. Returns the module's code (1 printed, 2 failed,
// 3 no emblem, -1 could not start, 0 cancelled) or kPrintModuleMissing. A module that is missing
// or cannot start, and a failed print, are reported to the user and to the run log here.
int CallPrintModule(const QList<TGarant>& lines, const QString& numberText, const QString& moduleFileName);

// One line per print list entry (warranty months in decimal), printed under the given number.
int PrintFromPrintList(const QString& module, int number);

// "Печатать талон" and "Печатать гарантию" of the stock list's pop-up menu. clearAssembly empties
// the assembly list, which these commands do when the print list mixes numbers.
void PrintTicketCommand(const std::function<void()>& clearAssembly);
void PrintWarrantyCommand(const std::function<void()>& clearAssembly);
