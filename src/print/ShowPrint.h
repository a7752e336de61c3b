/* The contract between Tarvelo and its print modules (ombrelin.so, ruvestra.so).
 *
 * Plain C so that a module may be written in anything that can export a C function; the system
 * loads a module by file name, looks up ShowPrint, calls it once and unloads the module again.
 * Every text is zero-terminated Windows-1251; an empty text is passed as a null pointer. */
#ifndef TARVELO_SHOWPRINT_H
#define TARVELO_SHOWPRINT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One printed line: component, model, serial number and the warranty text ("12 міс" on a
 * warranty card, null on a repair ticket). */
typedef struct TGarantC {
    const char* kname;
    const char* mname;
    const char* serial;
    const char* warranty;
} TGarantC;

/* What ShowPrint returns. The system acts on the first four. */
enum {
    SHOWPRINT_CANNOT_START = -1,   /* no GUI application, bad arguments: nothing was shown */
    SHOWPRINT_PRINTED = 1,
    SHOWPRINT_PRINT_FAILED = 2,    /* the printer or the file refused the job */
    SHOWPRINT_NO_PICTURE = 3,      /* the emblem picture could not be loaded */
    SHOWPRINT_CANCELLED = 0        /* the user closed the preview without printing */
};

#if defined(_WIN32)
#define TARVELO_PRINT_EXPORT __declspec(dllexport)
#else
#define TARVELO_PRINT_EXPORT __attribute__((visibility("default")))
#endif

/* lines: the address of an array of lastIndex + 1 pointers to lines; lastIndex is the count
 * minus one (-1 prints an empty table). pictureFile: the emblem; a relative name is looked up
 * beside the module, then beside the executable. numberText: the warranty or ticket number.
 * Shows a print preview from which the user prints or saves a PDF file. */
typedef int32_t (*ShowPrintFunction)(const TGarantC* const* lines, int32_t lastIndex,
                                     const char* pictureFile, const char* numberText);

/* The same document written straight into a PDF file, without any dialog. pdfPath is a local
 * file name in UTF-8. Returns 1 written, 2 the file could not be written, 3 no emblem (where
 * the module requires one), -1 nothing could be started. */
typedef int32_t (*RenderToPdfFunction)(const TGarantC* const* lines, int32_t lastIndex,
                                       const char* pictureFile, const char* numberText,
                                       const char* pdfPath);

#ifdef TARVELO_PRINT_MODULE
TARVELO_PRINT_EXPORT int32_t ShowPrint(const TGarantC* const* lines, int32_t lastIndex,
                                       const char* pictureFile, const char* numberText);
TARVELO_PRINT_EXPORT int32_t RenderToPdf(const TGarantC* const* lines, int32_t lastIndex,
                                         const char* pictureFile, const char* numberText,
                                         const char* pdfPath);
#endif

#ifdef __cplusplus
}
#endif

#endif
