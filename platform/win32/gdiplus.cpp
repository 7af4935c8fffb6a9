/*
 * Implements the GDI+ helpers through the flat API. A session starts GDI+ and shuts it down only
 * if start-up worked. Fonts and text formats are created with fallbacks or as private clones.
 * Encode looks up an encoder by MIME type, saves the bitmap into a memory stream and copies the
 * encoded bytes out.
 */
#include "platform/win32/gdiplus.hpp"

#include <string_view>
#include <vector>

namespace platform::win32 {

using Gdiplus::Ok;

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A failed start-up leaves ok_ false, which ok() reports and which makes the destructor skip the
  // shutdown.
  ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Ok;
}

GdiplusSession::~GdiplusSession() {
  if (ok_) Gdiplus::GdiplusShutdown(token_);
}

GdiplusBitmap NewBitmap(int width, int height) {
  Gdiplus::GpBitmap* raw = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat24bppRGB, nullptr, &raw) != Ok) return nullptr;
  return GdiplusBitmap(raw);
}

Gdiplus::GpFontFamily* NewJapaneseFontFamily() {
  static constexpr const wchar_t* kFonts[] = {L"MS UI Gothic", L"MS PGothic", L"Meiryo", L"Yu Gothic UI",
                                              L"IPAPGothic", L"IPAGothic", L"Noto Sans CJK JP"};
  Gdiplus::GpFontFamily* family = nullptr;
  // The first family that can be created wins, in list order.
  for (const wchar_t* name : kFonts)
    if (gp::GdipCreateFontFamilyFromName(name, nullptr, &family) == Ok) return family;
  if (gp::GdipGetGenericFontFamilySansSerif(&family) == Ok) return family;
  return nullptr;
}

void ShiftHalfPixel(Gdiplus::GpGraphics* g) {
  gp::GdipResetWorldTransform(g);
  gp::GdipTranslateWorldTransform(g, -0.5f, -0.5f, Gdiplus::MatrixOrderPrepend);
}

void PrepareGraphics(Gdiplus::GpGraphics* g) {
  gp::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
  gp::GdipSetTextRenderingHint(g, Gdiplus::TextRenderingHintAntiAliasGridFit);
  ShiftHalfPixel(g);
}

Gdiplus::GpStringFormat* NewTextFormat(bool oneLine) {
  Gdiplus::GpStringFormat* typographic = nullptr;  // GDI+'s own, not freed
  Gdiplus::GpStringFormat* format = nullptr;
  // The generic typographic format belongs to GDI+, so it is cloned, and only the clone is changed
  // and handed out.
  if (gp::GdipStringFormatGetGenericTypographic(&typographic) != Ok || !typographic ||
      gp::GdipCloneStringFormat(typographic, &format) != Ok)
    return nullptr;
  if (oneLine)
    gp::GdipSetStringFormatFlags(format,
                                 Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  return format;
}

namespace {

bool EncoderFor(const wchar_t* mimeType, CLSID& out) {
  UINT count = 0, size = 0;
  // The size call gives the number of encoders and the bytes for their entries plus the strings
  // they point into, all in one buffer.
  if (gp::GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return false;
  std::vector<BYTE> room(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(room.data());
  if (gp::GdipGetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::wstring_view(codecs[i].MimeType) == mimeType) {
      out = codecs[i].Clsid;
      return true;
    }
  return false;
}

}  // namespace

std::optional<std::string> Encode(Gdiplus::GpBitmap* bitmap, const wchar_t* mimeType) {
  CLSID encoder;
  if (!EncoderFor(mimeType, encoder)) return std::nullopt;
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory on Release, so the bytes are copied out before that.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return std::nullopt;
  std::optional<std::string> bytes;
  ULARGE_INTEGER end{};
  HGLOBAL memory = nullptr;
  // After the save the stream's position is at its end, which gives the encoded length; the
  // HGLOBAL itself may be larger.
  if (gp::GdipSaveImageToStream(bitmap, stream, &encoder, nullptr) == Ok &&
      stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end) == S_OK && GetHGlobalFromStream(stream, &memory) == S_OK) {
    if (const void* data = GlobalLock(memory)) {
      bytes.emplace(static_cast<const char*>(data), static_cast<std::size_t>(end.QuadPart));
      GlobalUnlock(memory);
    }
  }
  stream->Release();
  return bytes;
}

}  // namespace platform::win32
