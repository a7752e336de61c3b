// ombrelin: the warranty card handed to the client with every sale.
#include "../ModuleEntry.h"

namespace {

// Both exports below hand on this one description, so a preview and a PDF share the same settings.
// It is built on the first call and then lives as long as the module, which matters because a
// PrintDocument keeps only a pointer to its kind.
const printdoc::DocumentKind& WarrantyCard()
{
    static const printdoc::DocumentKind kind = [] {
        printdoc::DocumentKind k;
        k.heading = QStringLiteral("Гарантийный талон");
        k.documentName = QStringLiteral("Гарантийный талон");
        // Gives the table five columns instead of four.
        k.warrantyColumn = true;
        k.emblemRequired = true;
        k.pageSize = QPageSize::A4;
        k.orientation = QPageLayout::Portrait;
        k.terms = {
            QStringLiteral("Гарантийный срок исчисляется со дня продажи. Гарантийное обслуживание "
                           "производится по предъявлении этого талона."),
            QStringLiteral("Гарантия не распространяется на изделия с механическими повреждениями, "
                           "следами вскрытия или ремонта, повреждёнными гарантийными наклейками или "
                           "серийными номерами, а также на неисправности, вызванные нарушением условий "
                           "эксплуатации."),
            QStringLiteral("Изделия проверены в присутствии покупателя. Претензий к внешнему виду и "
                           "комплектности нет."),
        };
        // fillIns stays empty, so the signature lines follow the terms directly; two captions
        // split the width in half.
        k.signatures = {QStringLiteral("Продавец"), QStringLiteral("Покупатель")};
        k.stampPlace = true;
        return k;
    }();
    return kind;
}

}  // namespace

// extern "C" keeps the name unmangled, so it can be looked up by name; ruvestra exports the same
// two functions and differs only in the kind it passes.
extern "C" TARVELO_PRINT_EXPORT int32_t ShowPrint(const TGarantC* const* lines, int32_t lastIndex,
                                                  const char* pictureFile, const char* numberText)
{
    return printdoc::ShowPrintFor(WarrantyCard(), lines, lastIndex, pictureFile, numberText);
}

extern "C" TARVELO_PRINT_EXPORT int32_t RenderToPdf(const TGarantC* const* lines, int32_t lastIndex,
                                                    const char* pictureFile, const char* numberText,
                                                    const char* pdfPath)
{
    return printdoc::RenderToPdfFor(WarrantyCard(), lines, lastIndex, pictureFile, numberText, pdfPath);
}
