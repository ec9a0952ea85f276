#pragma once

#include "app/CommandTable.h"

// The commands on whole documents: open, close, save, reload, the neighbouring
// documents, delete and the external editor.
class TFileCommands {
public:
    virtual ~TFileCommands() = default;
    virtual void actFileOpenExecute() = 0;
    virtual void actFileCloseExecute() = 0;
    virtual void actFileCloseAllExecute() = 0;
    virtual void actFileSaveExecute() = 0;
    virtual void actFileSaveAsExecute() = 0;
    virtual void actFileSaveWordWrapExecute() = 0;
    virtual void actFileReloadExecute() = 0;
    virtual void actFileOpenPrevExecute() = 0;
    virtual void actFileOpenNextExecute() = 0;
    virtual void actFileDelExecute() = 0;
    virtual void actFileEditExecute() = 0;
};

std::vector<TMuCommandRow<TFileCommands>> FileCommandRows();
