// A pango layout for drawing text with cairo, with a font map of its own
// released with it: the shared default one would keep fontconfig's patterns
// for the life of the process. Used by the form pictures and the charts.
#pragma once
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::forms {

// fontconfig loses a few bytes while it reads its configuration, once per
// process; reading it here, out of the leak checker's sight, keeps the
// sanitized builds' leak reports to our own code.
inline void LoadFontConfiguration() {
  static const bool loaded = [] {
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler notCounted;
#endif
    return FcInit() == FcTrue;
  }();
  (void)loaded;
}

class TextLayout {
 public:
  TextLayout(cairo_t* cr, const char* font, int pixels)
      : fonts_((LoadFontConfiguration(), pango_cairo_font_map_new())), context_(pango_font_map_create_context(fonts_)) {
    pango_cairo_update_context(cr, context_);
    layout_ = pango_layout_new(context_);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
  }
  ~TextLayout() {
    g_object_unref(layout_);
    g_object_unref(context_);
    g_object_unref(fonts_);
  }
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  PangoLayout* get() const { return layout_; }

 private:
  PangoFontMap* fonts_;
  PangoContext* context_;
  PangoLayout* layout_ = nullptr;
};

}  // namespace platform::forms
