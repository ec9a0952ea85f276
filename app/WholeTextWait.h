#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class TMuViewText;

// Commands that need a document's whole text (going to a line, finding, adding a
// bookmark, copying it all) wait for it while a large document shows its first page
// and the rest still loads: on that first page they would give a wrong line count, a
// wrong "not found", a wrong size or a part for the whole. The command is kept and
// runs once the load has put the whole text in place and the window has taken it in,
// if that document is still the current one. A stopped (Esc) or failed load drops
// what was kept. The same command asked for again while it waits is kept once.
class TWholeTextWait : public QObject {
    Q_OBJECT

public:
    // current: the view the commands act on now.
    explicit TWholeTextWait(std::function<TMuViewText *()> current);
    ~TWholeTextWait() override;
    TWholeTextWait(const TWholeTextWait &) = delete;
    TWholeTextWait &operator=(const TWholeTextWait &) = delete;

    // True when view is null or holds its whole text: the caller acts now. Otherwise
    // keeps command under key (in place of one kept under it before) and returns false.
    bool Ready(TMuViewText *view, const std::string &key, std::function<void()> command);
    // How many commands wait.
    int Waiting() const { return int(m_kept.size()); }

    // The notice shown while a command waits.
    static QString Notice();
    // How long the notice stays.
    static constexpr int kNoticeMs = 2000;

private:
    struct TKept {
        std::string key;
        QPointer<TMuViewText> view;
        std::function<void()> command;
    };
    void watch(TMuViewText *view);
    void loadEnded(TMuViewText *view, bool ok);

    std::function<TMuViewText *()> m_current;
    std::vector<TKept> m_kept;
    // The views whose load end is watched, one connection each.
    std::vector<std::pair<QPointer<TMuViewText>, QMetaObject::Connection>> m_watched;
};
