// A stand-in for the warranty-card module: no dialog, it writes down the number and the lines it
// was handed and answers with the code the test chose (1, printed, unless told otherwise).
#include "print/ShowPrint.h"

#include <cstdio>
#include <cstdlib>

extern "C" TARVELO_PRINT_EXPORT int32_t ShowPrint(const TGarantC* const* lines, int32_t lastIndex,
                                                  const char* /*pictureFile*/, const char* numberText)
{
    if (const char* path = std::getenv("TARVELO_CARD_PROBE_OUT")) {
        if (FILE* f = std::fopen(path, "ab")) {
            auto text = [](const char* t) { return t ? t : "<null>"; };
            std::fprintf(f, "number\t%s\n", text(numberText));
            for (int32_t i = 0; i <= lastIndex; ++i)
                std::fprintf(f, "line\t%s\t%s\t%s\t%s\n", text(lines[i]->kname), text(lines[i]->mname),
                             text(lines[i]->serial), text(lines[i]->warranty));
            std::fclose(f);
        }
    }
    const char* code = std::getenv("TARVELO_CARD_PROBE_CODE");
    return code ? static_cast<int32_t>(std::atoi(code)) : SHOWPRINT_PRINTED;
}
