// ruvestra: the repair ticket the client gets when a unit is taken in for service or repair.
#include "../ModuleEntry.h"

namespace {

const printdoc::DocumentKind& RepairTicket()
{
    static const printdoc::DocumentKind kind = [] {
        printdoc::DocumentKind k;
        k.heading = QStringLiteral("Талон на ремонт");
        k.documentName = QStringLiteral("Талон на ремонт");
        k.warrantyColumn = false;
        // A ticket is still worth printing when the emblem is gone: the unit is already taken in.
        k.emblemRequired = false;
        k.pageSize = QPageSize::A5;
        k.orientation = QPageLayout::Portrait;
        k.terms = {
            QStringLiteral("Изделия приняты для диагностики и ремонта. Выдача производится по "
                           "предъявлении этого талона."),
        };
        k.fillIns = {QStringLiteral("Заявленная неисправность"), QStringLiteral("Комплектность и внешний вид")};
        k.signatures = {QStringLiteral("Принял"), QStringLiteral("Сдал")};
        return k;
    }();
    return kind;
}

}  // namespace

extern "C" TARVELO_PRINT_EXPORT int32_t ShowPrint(const TGarantC* const* lines, int32_t lastIndex,
                                                  const char* pictureFile, const char* numberText)
{
    return printdoc::ShowPrintFor(RepairTicket(), lines, lastIndex, pictureFile, numberText);
}

extern "C" TARVELO_PRINT_EXPORT int32_t RenderToPdf(const TGarantC* const* lines, int32_t lastIndex,
                                                    const char* pictureFile, const char* numberText,
                                                    const char* pdfPath)
{
    return printdoc::RenderToPdfFor(RepairTicket(), lines, lastIndex, pictureFile, numberText, pdfPath);
}
