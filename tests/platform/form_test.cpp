/*
 * Tests the in-memory form model, whose actions address a control by name: Click, Check, Type,
 * ChoosePage, DoubleClick and PressEscape. Each returns an empty string on success and a non-empty
 * message when refused, and only a successful action changes state or fires handlers. The TwoTabs
 * fixture builds a visible form with one page control nested inside another. This makes whether a
 * control can be reached depend on the active page of each enclosing control, on the enabled and
 * visible flags up the chain, and on the form itself being visible.
 */
#include <gtest/gtest.h>

#include "platform/forms/form.hpp"

namespace platform::forms {
namespace {

// A window with two tabs, the second holding a page control of its own.
struct TwoTabs {
  Form form{"Dialog", "caption", 400, 300};
  Control& pages = form.root().Add(Kind::PageControl, "Pages");
  Control& first = pages.Add(Kind::Page, "First", "one");
  Control& second = pages.Add(Kind::Page, "Second", "two");
  Control& inner = second.Add(Kind::PageControl, "Inner");
  Control& innerA = inner.Add(Kind::Page, "InnerA");
  Control& innerB = inner.Add(Kind::Page, "InnerB");
  Control& box = first.Add(Kind::CheckBox, "Box", "check me");
  Control& field = innerB.Add(Kind::Edit, "Field");
  Control& ok = form.root().Add(Kind::Button, "Ok", "OK");
  // Both page controls start on their first page, so InnerB, and Field with it, stay unreachable
  // until chosen. The form is made visible because actions on a hidden form are refused.
  TwoTabs() {
    pages.itemIndex = 0;
    inner.itemIndex = 0;
    form.visible = true;
  }
};

TEST(FormModel, ActionsRefuseWhatTheUserCannotReach) {
  TwoTabs w;
  EXPECT_NE(w.form.Type("Field", "x"), "");  // on a page that is not active
  EXPECT_NE(w.form.Click("Missing"), "");
  EXPECT_NE(w.form.Type("Box", "x"), "");  // wrong kind
  w.first.enabled = false;
  EXPECT_NE(w.form.Click("Box"), "");  // disabled through its page
  w.first.enabled = true;
  w.second.visible = false;
  EXPECT_NE(w.form.ChoosePage("InnerB"), "");  // its tab is hidden
  w.form.visible = false;
  EXPECT_NE(w.form.Click("Ok"), "");
  EXPECT_FALSE(w.box.checked);
  EXPECT_EQ(w.field.text, "");
}

// A single ChoosePage call switches the outer control to Second and the inner one to InnerB, and
// fires each onChange exactly once.
TEST(FormModel, ChoosingANestedPageActivatesItsOuterPagesAndFiresOnce) {
  TwoTabs w;
  int outerChanges = 0, innerChanges = 0;
  w.pages.onChange = [&] { ++outerChanges; };
  w.inner.onChange = [&] { ++innerChanges; };
  EXPECT_EQ(w.form.ChoosePage("InnerB"), "");
  EXPECT_EQ(w.pages.ActivePage(), &w.second);
  EXPECT_EQ(w.inner.ActivePage(), &w.innerB);
  EXPECT_EQ(outerChanges, 1);
  EXPECT_EQ(innerChanges, 1);
  EXPECT_TRUE(w.field.Showing());
  EXPECT_FALSE(w.box.Showing());
}

// The expected log traces each step. Click turns Box on ("box 1"), and Check to the same value
// adds nothing. SetChecked(false) adds "box 0", while the plain assignment adds nothing. The first
// Type adds "field 80" and then "exit", the repeat adds only "exit", and clicking Ok adds "ok".
TEST(FormModel, EventsFireOnChangesOnly) {
  TwoTabs w;
  std::vector<std::string> events;
  w.box.onChange = [&] { events.push_back("box " + std::to_string(w.box.checked)); };
  w.field.onChange = [&] { events.push_back("field " + w.field.text); };
  w.field.onExit = [&] { events.push_back("exit"); };
  w.ok.onClick = [&] { events.push_back("ok"); };
  EXPECT_EQ(w.form.Click("Box"), "");
  EXPECT_EQ(w.form.Check("Box", true), "");  // already checked: no event
  w.box.SetChecked(false);                    // the program's change fires as the user's
  w.box.checked = true;                       // a plain assignment does not
  EXPECT_EQ(w.form.ChoosePage("InnerB"), "");
  EXPECT_EQ(w.form.Type("Field", "80"), "");
  EXPECT_EQ(w.form.Type("Field", "80"), "");  // same text: only the exit
  EXPECT_EQ(w.form.Click("Ok"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"box 1", "box 0", "field 80", "exit", "exit", "ok"}));
}

// Escape is refused until cancelButton names a button, and then clicks that button. A system close
// only calls onCloseQuery and leaves visible untouched.
TEST(FormModel, EscapePressesTheCancelButtonAndTheSystemCloseAsksTheForm) {
  TwoTabs w;
  int cancels = 0, queries = 0;
  w.ok.onClick = [&] { ++cancels; };
  EXPECT_NE(w.form.PressEscape(), "");
  w.form.cancelButton = "Ok";
  EXPECT_EQ(w.form.PressEscape(), "");
  EXPECT_EQ(cancels, 1);
  w.form.onCloseQuery = [&] { ++queries; };
  w.form.CloseBySystem();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(w.form.visible);  // the form decides
}

// With one fixed row and one fixed column in a 2×2 grid, only cell (1,1) holds data. In (0,1) one
// index falls on the fixed row or column, and in (1,2) index 2 lies past the data. So only the
// third call fires onDoubleClick, and it selects row 1.
TEST(FormModel, GridCellsOutsideTheDataAreRefused) {
  Form form{"F", "", 10, 10};
  Control& grid = form.root().Add(Kind::StringGrid, "Grid");
  grid.grid.rows = {{"", "head"}, {"1", "a"}};
  grid.grid.fixedRows = grid.grid.fixedCols = 1;
  form.visible = true;
  int doubles = 0;
  grid.onDoubleClick = [&] { ++doubles; };
  EXPECT_NE(form.DoubleClick("Grid", 0, 1), "");
  EXPECT_NE(form.DoubleClick("Grid", 1, 2), "");
  EXPECT_EQ(form.DoubleClick("Grid", 1, 1), "");
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(grid.grid.row, 1);
}

}  // namespace
}  // namespace platform::forms
