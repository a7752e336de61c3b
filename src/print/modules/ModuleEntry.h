#pragma once
// What ShowPrint and RenderToPdf do, for a module that only says what its document looks like.
#include "PrintDocument.h"
#include "print/ShowPrint.h"

namespace printdoc {

int32_t ShowPrintFor(const DocumentKind& kind, const TGarantC* const* lines, int32_t lastIndex,
                     const char* pictureFile, const char* numberText);

int32_t RenderToPdfFor(const DocumentKind& kind, const TGarantC* const* lines, int32_t lastIndex,
                       const char* pictureFile, const char* numberText, const char* pdfPath);

// Where a relative emblem name is found: beside this module, then beside the executable.
// Empty when it is in neither place.
QString ResolvePicture(const QString& name);

}  // namespace printdoc
