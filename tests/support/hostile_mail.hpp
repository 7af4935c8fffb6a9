// Hostile mails built from the pieces that matter to the mail parsers:
// header lines, MIME boundaries, transfer encodings cut short, JIS escapes
// without their end, HTML fragments, lone Shift-JIS lead bytes, NUL bytes and
// every kind of line end, mixed with random bytes and words. The first byte
// is random too (the tokenizer's fuzz entry reads it as its knobs).
#pragma once
#include <random>
#include <string>

namespace sparrel::test {

inline std::string GenerateHostileMail(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "From: a@b\r\n", "Subject: =?utf-8?B?", "Subject: x\r\n", "Content-Type: multipart/mixed; boundary=\"ABCD\"\r\n",
      "Content-Type: text/html; charset=iso-2022-jp\r\n", "Content-Type: text/plain; charset=utf-7\r\n",
      "Content-Transfer-Encoding: base64\r\n", "Content-Transfer-Encoding: quoted-printable\r\n", "\r\n", "--ABCD\r\n",
      "--ABCD--\r\n", "aGVsbG8gd29y", "=4", "=\r\n", "\x1b$B", "\x1b(B", "<html><body><p>", "<a href=\"", "<img src=",
      "</div></table>", "<!--", "<script>", "\x82", "\x81\x40", "\x83", "\0", "\xff\xfe", "\t", "\r", "\n",
      "X-Mailer: ", "X-Mail-Agent: ", "boundary=\"", "\"", "$$$", "0x1F", "*****", "word ", "ことば", "する",
  };
  std::string s(1, static_cast<char>(rng() & 0xFF));
  const int parts = static_cast<int>(rng() % 40);
  for (int i = 0; i < parts; ++i) {
    switch (rng() % 4) {
      case 0:
      case 1: {
        const std::string piece = kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
        s += piece.empty() ? std::string(1, '\0') : piece;
        break;
      }
      case 2:
        for (int k = static_cast<int>(rng() % 64); k > 0; --k) s += static_cast<char>(rng() & 0xFF);
        break;
      default:
        for (int k = static_cast<int>(rng() % 32); k > 0; --k) s += static_cast<char>('a' + rng() % 26);
        s += ' ';
    }
  }
  return s;
}

}  // namespace sparrel::test
