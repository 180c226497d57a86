#pragma once

// What screen readers are told of the widgets that paint themselves: the tab switcher is a tab
// list with one tab per page, each named, selectable and pressable; a statistics card and a
// warning badge are a text that reads their label and figure. Installed by those widgets'
// constructors; installing it again changes nothing.
void installAccessibleParts();
