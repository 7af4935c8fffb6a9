// A window's stored placement in "Sparrel.ini" ("Form2": Top, Left;
// "Form3": Top, Left, Height, Width). 0 means "not stored".
#pragma once
#include <string>

namespace sparrel {

struct WindowPlacement {
  int top = 0, left = 0, height = 0, width = 0;
  bool centred = false;  // placed in the middle of the desktop (first showing)
};

// Reads the section's values (a value that is no number counts as 0).
int ReadPlacementValue(const std::string& section, const std::string& key);
// Writes the values with one write; false when the file could not be written.
bool WritePlacement(const std::string& section, const WindowPlacement& placement, bool withSize);

}  // namespace sparrel
