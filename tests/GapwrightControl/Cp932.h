// Decoding of code page 932 (Shift_JIS) bytes for comparing the plug-in's
// ANSI texts with the Japanese texts they stand for.
#pragma once

#include <string>

// The UTF-8 form of `bytes`; throws when iconv cannot decode them.
std::string Cp932ToUtf8(const std::string& bytes);
