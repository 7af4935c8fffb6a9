// The picture front end of the form models: a window drawn to a PNG file, so
// that a person can look at a form without the desktop it is made for. The
// model has no coordinates; the picture lays the controls out in a readable
// flow: a page's controls in a column, groups as framed boxes, consecutive
// buttons in a row, page controls as tab rows over a framed page, and the
// form's own buttons (those outside its page control) in a row at the bottom.
#pragma once
#include <string>

#include "platform/forms/form.hpp"

namespace platform::forms {

// The caption bar drawn above the form's client area.
inline constexpr int kPictureCaptionHeight = 22;

// Draws `form` as it looks with `page` active, and with every page around
// `page` active too, for the picture only: the model is not changed and no
// event fires. `page` is a Page of `form`, or the form's root for a form as
// it stands. The picture is form.width wide and kPictureCaptionHeight +
// form.height high, taller when the controls need more room than the
// form's size gives them (they are never cut off). Answers "" when the file
// is written, else why not (a page of another form, a file that cannot be
// written); nothing is left at `pngPath` then.
std::string DrawPagePicture(const Form& form, const Control& page, const std::string& pngPath);

}  // namespace platform::forms
