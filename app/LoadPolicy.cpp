#include "app/LoadPolicy.h"

#include <array>
#include <utility>

namespace {

using enum TLoadPolicy;

constexpr std::array kPolicies{
    // Files and tabs. Open requests wait their turn behind the load; closing lets the
    // load go; the previous and next document take the loading one's place.
    std::pair{u"actFileOpen", Acts},
    std::pair{u"actFileClose", StopsLoad},
    std::pair{u"actFileCloseAll", StopsLoad},
    std::pair{u"actFileSave", WaitsForWholeText},
    std::pair{u"actFileSaveAs", WaitsForWholeText},
    std::pair{u"actFileSaveWordWrap", WaitsForWholeText},
    std::pair{u"actFileReload", StopsLoad},
    std::pair{u"actFileOpenPrev", StopsLoad},
    std::pair{u"actFileOpenNext", StopsLoad},
    std::pair{u"actFileDel", StopsLoad},
    std::pair{u"actFileEdit", Acts},
    std::pair{u"actTabPrev", Acts},
    std::pair{u"actTabNext", Acts},
    std::pair{u"actExit", StopsLoad},
    // Recent and favourite lists.
    std::pair{u"actFolderAdd", Acts},
    std::pair{u"actFileOpenHistory", Acts},
    std::pair{u"actFolderOpen", Acts},
    std::pair{u"mnuHistoryClear", Acts},
    std::pair{u"mnuFavorClear", Acts},
    // Reading: what needs the whole text, or cuts out of it, waits.
    std::pair{u"actBookMarkAdd", WaitsForWholeText},
    std::pair{u"actBookMarkView", Acts},
    std::pair{u"actCopyAll", WaitsForWholeText},
    std::pair{u"actBlockCopy", Acts},
    std::pair{u"actBlockDel", WaitsForWholeText},
    std::pair{u"actTextFind", WaitsForWholeText},
    std::pair{u"actTextFindNext", WaitsForWholeText},
    std::pair{u"actLineMove", WaitsForWholeText},
    std::pair{u"actPageMove", Acts},
    // The settings dialog opens at once; what its OK applies to a loading document
    // waits (the window's settings handler).
    std::pair{u"actOption", Acts},
    std::pair{u"actFolderEdit", Acts},
    std::pair{u"actTextArrange", WaitsForWholeText},
    // The title list says its titles follow; its rules are edited apart from the text.
    std::pair{u"actListTitle", Acts},
    std::pair{u"actListTypeEdit", Acts},
    // How the text reads: decoding, fonts, spacing, wrapping, replacements, margins.
    std::pair{u"actAutoScroll", WaitsForWholeText},
    std::pair{u"actAutoScrollFast", Acts},
    std::pair{u"actAutoScrollSlow", Acts},
    std::pair{u"actChangeHangul", WaitsForWholeText},
    std::pair{u"actChangeFontType", WaitsForWholeText},
    std::pair{u"actWordWrap", WaitsForWholeText},
    std::pair{u"actWordWrapMode", WaitsForWholeText},
    std::pair{u"actWordWrapAlign", WaitsForWholeText},
    std::pair{u"actIndent", WaitsForWholeText},
    std::pair{u"actIndentSize", WaitsForWholeText},
    std::pair{u"actTrimLine", WaitsForWholeText},
    std::pair{u"actReplaceQuot", WaitsForWholeText},
    std::pair{u"actViewHtml", WaitsForWholeText},
    std::pair{u"actSplitScreen", WaitsForWholeText},
    std::pair{u"actFontSizeInc", WaitsForWholeText},
    std::pair{u"actFontSizeDec", WaitsForWholeText},
    std::pair{u"actLineSpaceInc", WaitsForWholeText},
    std::pair{u"actLineSpaceDec", WaitsForWholeText},
    std::pair{u"actCharSpaceInc", WaitsForWholeText},
    std::pair{u"actCharSpaceDec", WaitsForWholeText},
    std::pair{u"actViewPosLeft", WaitsForWholeText},
    std::pair{u"actViewPosRight", WaitsForWholeText},
    std::pair{u"actViewPosUp", WaitsForWholeText},
    std::pair{u"actViewPosDown", WaitsForWholeText},
    std::pair{u"actViewPosPixelLeft", WaitsForWholeText},
    std::pair{u"actViewPosPixelRight", WaitsForWholeText},
    std::pair{u"actViewPosPixelUp", WaitsForWholeText},
    std::pair{u"actViewPosPixelDown", WaitsForWholeText},
    // Hanja and kana readings are window modes: the window's mode handler waits.
    std::pair{u"actChangeHanja", WaitsForWholeText},
    std::pair{u"actChangeJapan", WaitsForWholeText},
    std::pair{u"actFilePrint", WaitsForWholeText},
    // The window itself: its size, its frame, its bars and colours; the view lays the
    // page out again for a new size as for any resize.
    std::pair{u"actAppTheme", Acts},
    std::pair{u"actAppTransparent", Acts},
    std::pair{u"actTopWindow", Acts},
    std::pair{u"actShowMenu", Acts},
    std::pair{u"actShowToolBar", Acts},
    std::pair{u"actShowStatusBar", Acts},
    std::pair{u"actFullScreen", Acts},
    std::pair{u"actWindowFrame", Acts},
    std::pair{u"actMaximize", Acts},
    std::pair{u"actMinimize", Acts},
    std::pair{u"actMinMax", Acts},
    // Esc runs the command the settings name for it, which goes through its own policy.
    std::pair{u"actEsc", Acts},
    // Help documents open as documents do; the update check and about box touch no text.
    std::pair{u"actMuHelp", Acts},
    std::pair{u"actMarlune", Acts},
    std::pair{u"actUpdateText", Acts},
    std::pair{u"actUpdateHistory", Acts},
    std::pair{u"actUpdate", Acts},
    std::pair{u"actAbout", Acts},
};

using enum TWaitKind;

constexpr std::array kWaitKinds{
    std::pair{u"actFileSaveAs", OpensDialog},
    std::pair{u"actFileSaveWordWrap", OpensDialog},
    std::pair{u"actTextFind", OpensDialog},
    std::pair{u"actLineMove", OpensDialog},
    std::pair{u"actTextArrange", OpensDialog},
    std::pair{u"actFilePrint", OpensDialog},
    // Stepped or chosen: run again they step on, so each runs, all in one layout.
    std::pair{u"actChangeHangul", SetsState},
    std::pair{u"btnEncode", SetsState},
    std::pair{u"actFontSizeInc", SetsState},
    std::pair{u"actFontSizeDec", SetsState},
    std::pair{u"btnFontSize", SetsState},
    std::pair{u"actLineSpaceInc", SetsState},
    std::pair{u"actLineSpaceDec", SetsState},
    std::pair{u"btnLineSpace", SetsState},
    std::pair{u"actCharSpaceInc", SetsState},
    std::pair{u"actCharSpaceDec", SetsState},
    std::pair{u"actIndentSize", SetsState},
    std::pair{u"actViewPosLeft", SetsState},
    std::pair{u"actViewPosRight", SetsState},
    std::pair{u"actViewPosUp", SetsState},
    std::pair{u"actViewPosDown", SetsState},
    std::pair{u"actViewPosPixelLeft", SetsState},
    std::pair{u"actViewPosPixelRight", SetsState},
    std::pair{u"actViewPosPixelUp", SetsState},
    std::pair{u"actViewPosPixelDown", SetsState},
    // Sets both replacements from one of them: twice need not give back what was.
    std::pair{u"actReplaceQuot", SetsState},
    std::pair{u"actWordWrap", Toggles},
    std::pair{u"actWordWrapMode", Toggles},
    std::pair{u"actWordWrapAlign", Toggles},
    std::pair{u"actIndent", Toggles},
    std::pair{u"actTrimLine", Toggles},
    std::pair{u"actViewHtml", Toggles},
    std::pair{u"actSplitScreen", Toggles},
    std::pair{u"actChangeFontType", Toggles},
    std::pair{u"actChangeHanja", Toggles},
    std::pair{u"actChangeJapan", Toggles},
};

} // namespace

std::optional<TLoadPolicy> CommandLoadPolicy(QStringView name)
{
    for (const auto &[command, policy] : kPolicies) {
        if (name == QStringView(command))
            return policy;
    }
    return std::nullopt;
}

TWaitKind CommandWaitKind(QStringView name)
{
    for (const auto &[command, kind] : kWaitKinds) {
        if (name == QStringView(command))
            return kind;
    }
    return InTurn;
}
