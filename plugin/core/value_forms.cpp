/*
 * Reads and writes the value forms of the settings file: NZ flags that accept text or integers,
 * plain booleans with a fallback default, and the SB64 form, which combines Base64 with a
 * byte-wise Caesar shift.
 */
#include "plugin/core/value_forms.hpp"

#include "plugin/core/text.hpp"

namespace sparrel {

bool ReadNz(std::string_view text) {
  const std::string t = Trim(text);
  if (EqualsNoCase(t, "True")) return true;
  if (EqualsNoCase(t, "False")) return false;
  // Any other text goes to ToInt32, so a non-number raises ConversionError.
  return ToInt32(t) != 0;
}

bool ReadBool(std::string_view text, bool def) {
  const std::string t = Trim(text);
  if (t.empty()) return def;
  if (EqualsNoCase(t, "True")) return true;
  if (EqualsNoCase(t, "False")) return false;
  // Unlike ReadNz, text that is no number falls back to the default instead of raising.
  if (auto v = TryInteger(t)) return *v != 0;
  return def;
}

std::string CaesarShift(std::string_view text, int shift) {
  std::string out(text);
  // The arithmetic is done on the unsigned byte and cast back to char, so it wraps modulo 256.
  for (auto& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + shift);
  return out;
}

std::string EncodeSb64(std::string_view value, int shift) { return CaesarShift(Base64Encode(value), -shift); }

std::string DecodeSb64(std::string_view stored, int shift) { return Base64Decode(CaesarShift(stored, shift)); }

}  // namespace sparrel
