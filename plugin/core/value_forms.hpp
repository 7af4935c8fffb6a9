// The value forms of the settings file.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// NZ: written "-1"/"0"; read as "True", "False" or any integer (non-zero is true).
// Anything else raises ConversionError.
bool ReadNz(std::string_view text);
inline std::string WriteNz(bool value) { return value ? "-1" : "0"; }
inline std::string WriteTf(bool value) { return value ? "True" : "False"; }
// A plain boolean key as the profile functions read one ("True"/"False"/integer).
bool ReadBool(std::string_view text, bool def);

// SB64: Base64 text moved through the Caesar shift before it is stored. The
// stored form shifts every byte down by `shift` (modulo 256); reading shifts
// it back up and decodes the Base64.
std::string CaesarShift(std::string_view text, int shift);
std::string EncodeSb64(std::string_view value, int shift);
std::string DecodeSb64(std::string_view stored, int shift);

}  // namespace sparrel
