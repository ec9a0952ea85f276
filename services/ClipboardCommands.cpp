/*
 * Runs copy-all, copy and delete-block on a view; each returns false without a view or without
 * anything to act on.
 */
#include "services/ClipboardCommands.h"

#include "view/MuViewText.h"

bool CopyAll_Execute(TMuViewText *view)
{
    if (!view)
        return false;
    view->SelectAll(true);
    view->CopyToClipboard();
    view->SelectNone(true);
    return true;
}

bool BlockCopy_Execute(TMuViewText *view)
{
    if (!view || view->GetSelStart() < 0)
        return false;
    view->CopyToClipboard();
    return true;
}

bool BlockDel_Execute(TMuViewText *view)
{
    return view && view->ClearSelection();
}
