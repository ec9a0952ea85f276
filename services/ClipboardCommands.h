#pragma once

class TMuViewText;

// The edit commands on the current document view. Each takes the current document's
// view, or null when no document is open (the commands then do nothing). Hiding the
// quick menu and the encoding menu first is the main window's business.

// Copy all (Ctrl+A): selects the whole text, copies it without ruby and image marks,
// and leaves no selection. False without a document.
bool CopyAll_Execute(TMuViewText *view);

// Copy (Ctrl+C, Ctrl+Ins): copies the selection; nothing for an empty selection. False
// without a document or selection.
bool BlockCopy_Execute(TMuViewText *view);

// Delete block (Shift+Del): removes the selected units from the text, which marks the
// document modified. True when something was deleted: the title list should then be
// rebuilt from the changed text.
bool BlockDel_Execute(TMuViewText *view);
