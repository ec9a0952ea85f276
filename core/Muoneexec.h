#pragma once

#include <QString>

#include <memory>

class SharedMemory;

// A named marker of this user's processes: it exists while some live process
// holds it, so a process can tell whether another one with the same name runs.
// It is never locked; holding it is all it does.
class TMuOneExec {
public:
    // Keeps the name lower-cased; holds nothing yet.
    explicit TMuOneExec(const QString &name);
    ~TMuOneExec();
    TMuOneExec(const TMuOneExec &) = delete;
    TMuOneExec &operator=(const TMuOneExec &) = delete;

    // Lets go of what it holds, then makes the marker (or joins it when it
    // exists); true when it now holds it.
    bool Create();

    // Joins the marker only when a live process holds it; true when it does.
    bool Open();

    // Lets go of the marker.
    void Close();

    bool IsOpen() const;
    QString Name() const { return FName; }

private:
    bool Attach(bool create);

    std::unique_ptr<SharedMemory> FHandle;
    QString FName;
};
