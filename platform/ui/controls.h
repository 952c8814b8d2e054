// Operations on controls: buttons, progress bar, list box, images. They may
// be called from any thread; none of them sends a notification.
#pragma once
#include <string>

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace platform::ui {

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Check boxes and radio buttons.
bool CheckDlgButton(Window dialog, int id, int check);
int IsDlgButtonChecked(Window dialog, int id);  // 0 also when there is no such button
// Checks radio button `check` and unchecks the other radio buttons with ids
// from first to last.
bool CheckRadioButton(Window dialog, int first, int last, int check);

// Progress bar: the position is kept within the bar's range. Returns the
// previous position, -1 when the window is not a progress bar.
int SetProgressPosition(Window bar, int position);
int GetProgressPosition(Window bar);

// List box. Every call returns LB_ERR for a window that is not a list box or
// an index out of range.
constexpr int LB_ERR = -1;
// Adds the string (in order for a sorted list box, else at the end); returns
// its index.
int ListBoxAddString(Window list, const std::string& text);
int ListBoxGetCount(Window list);
int ListBoxGetTextLength(Window list, int index);
// Copies at most capacity - 1 bytes of the item, always terminated; returns
// the bytes copied (LB_ERR also when capacity < 1).
int ListBoxGetText(Window list, int index, char* buffer, int capacity);
int ListBoxGetSel(Window list, int index);  // 1 selected, 0 not
// Selects or deselects one item, or every item when index is -1. A
// single-selection list box keeps at most one item selected.
int ListBoxSetSel(Window list, bool select, int index);
int ListBoxGetCaretIndex(Window list);

// Static bitmap and picture controls: sets the image shown and returns the
// one held before (released when the caller drops it).
Bitmap SetControlImage(Window control, Bitmap image);
Bitmap GetControlImage(Window control);

// Draws source stretched over the control's whole client area (source copy).
bool StretchDrawBitmap(Window control, const Bitmap& source);
// What was last drawn onto the control, or null.
Bitmap GetControlCanvas(Window control);

}  // namespace platform::ui
