// Stands in for a print module: writes down what the system handed it and returns the code the
// test asks for, so that both the marshalling of the call and the system's answer to every code
// can be checked. Deliberately free of Qt, like a module written by someone else.
#include "print/ShowPrint.h"

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Bytes as hex, so that the test sees exactly the encoding it was given; "-" for a null pointer
// and "=" for an empty text, which the contract does not allow.
std::string Hex(const char* text)
{
    if (text == nullptr)
        return "-";
    if (*text == '\0')
        return "=";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        out += digits[*p >> 4];
        out += digits[*p & 15];
    }
    return out;
}

std::string OwnFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnFileName), &info) == 0 || info.dli_fname == nullptr)
        return "?";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" TARVELO_PRINT_EXPORT int32_t ShowPrint(const TGarantC* const* lines, int32_t lastIndex,
                                                  const char* pictureFile, const char* numberText)
{
    if (const char* recordPath = std::getenv("TARVELO_PROBE_RECORD")) {
        if (FILE* f = std::fopen(recordPath, "a")) {
            std::fprintf(f, "call %s\nlast %d\npicture %s\nnumber %s\n", OwnFileName().c_str(), int(lastIndex),
                         Hex(pictureFile).c_str(), Hex(numberText).c_str());
            for (int32_t i = 0; i <= lastIndex; ++i) {
                const TGarantC* l = lines[i];
                std::fprintf(f, "line %s %s %s %s\n", Hex(l->kname).c_str(), Hex(l->mname).c_str(),
                             Hex(l->serial).c_str(), Hex(l->warranty).c_str());
            }
            std::fclose(f);
        }
    }
    const char* code = std::getenv("TARVELO_PROBE_CODE");
    return code != nullptr ? static_cast<int32_t>(std::atoi(code)) : SHOWPRINT_PRINTED;
}
