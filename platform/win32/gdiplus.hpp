// What the pictures drawn with GDI+ share: GDI+ for the time of a picture,
// bitmaps, a Japanese font and the encoders. Coordinates of the portable
// layouts put a pixel's centre at +0.5 (cairo's way); GDI+ puts it at the
// whole number, so the canvases shift every drawing by half a pixel.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <optional>
#include <string>

namespace platform::win32 {

namespace gp = Gdiplus::DllExports;

inline Gdiplus::ARGB Argb(unsigned rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  bool ok() const { return ok_; }

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

struct BitmapDeleter {
  void operator()(Gdiplus::GpBitmap* b) const { gp::GdipDisposeImage(b); }
};
using GdiplusBitmap = std::unique_ptr<Gdiplus::GpBitmap, BitmapDeleter>;

// A 24-bit bitmap, or null.
GdiplusBitmap NewBitmap(int width, int height);

// A font family with Japanese glyphs (Windows' own, then those Wine finds
// on the system), else the generic sans serif; null when there is none.
Gdiplus::GpFontFamily* NewJapaneseFontFamily();

// Resets the world transform to the half-pixel shift.
void ShiftHalfPixel(Gdiplus::GpGraphics* g);

// Smooth lines and texts, and the half-pixel shift.
void PrepareGraphics(Gdiplus::GpGraphics* g);

// A typographic text format (no padding), of one line or wrapped; the
// caller deletes it. Null when GDI+ has none.
Gdiplus::GpStringFormat* NewTextFormat(bool oneLine);

// The bitmap in the encoder's format ("image/png", "image/bmp"), or nothing.
std::optional<std::string> Encode(Gdiplus::GpBitmap* bitmap, const wchar_t* mimeType);

}  // namespace platform::win32
