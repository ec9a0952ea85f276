#pragma once

// One subtitle document: captions keyed by their start time (the sync, in
// milliseconds). It reads SAMI files, plain text files (one caption per line) and S2K
// scripts, lets a program add, move, delete and look up captions, merges other caption
// lists, strips tags and writes the document as a SAMI file built from three editable
// templates. It has no window.
//
// The caption list is a dictionary: the name is the sync right-aligned in nine
// characters (GetSyncWidth), so that the dictionary's order is the sync order for syncs
// up to 999,999,999; the value is the caption in stored form, one line in which every
// line break is "<BR>" (an empty value is an empty caption, written "&nbsp;").
//
// 8-bit files are CP949 (UTF-8 with a byte-order mark is honoured); files whose start
// is largely zero bytes, such as UTF-16 ones, are refused, and a stray zero byte is
// left out, as the program's other stores do. A sync given as text
// must be a decimal integer; one that is not, or a sync that does not fit nine
// characters, makes the call fail (false, -1 or ""). A file with such a sync, or with
// anything else that cannot be read, gives false and an empty document.

#include "core/MuHash.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

enum TMuCaptionType : int { ectCaption = 0, ectText = 1, ectS2k = 2 };

class TMuCaption : public QObject {
public:
    using AddEvent = std::function<void(QObject *sender, const QString &msg, QString &sync, QString &caption,
                                        bool &canChange)>;
    using EditEvent = std::function<void(QObject *sender, const QString &msg, QString &oldSync,
                                         QString &newSync, QString &caption, bool &canChange)>;
    using DeleteEvent = std::function<void(QObject *sender, const QString &msg, bool &canDelete)>;
    using TextEvent = std::function<void(QObject *sender, QString &data)>;
    using ProgressEvent = std::function<void(QObject *sender, int current, int max)>;
    using ChangeEvent = std::function<void(QObject *sender, int sync, const QString &caption)>;
    using ErrorEvent = std::function<void(QObject *sender, const QString &msg)>;

    // Syncs from here to MaxSync fit the nine characters of a name.
    static constexpr int MinSync = -99'999'999;
    static constexpr int MaxSync = 999'999'999;
    // S2K limits: units of one script line and of the captions gathered under one sync.
    static constexpr int MaxS2kLine = 16'383;
    static constexpr int MaxS2kCaption = 32'767;
    // Subtitle files larger than this are not read.
    static constexpr int64_t MaxFileBytes = 64 << 20;

    explicit TMuCaption(QObject *owner = nullptr);
    ~TMuCaption() override;

    // Reads a SAMI or plain text file, or an S2K script when the extension is ".s2k".
    bool Open(const QString &path);
    bool OpenS2k(const QString &path);
    // Reads SAMI text from lines (there is no comment and no body element to look for).
    bool Apply(const QStringList &lines);
    // Writes head, captions and tail as CP949 lines ending in CR LF, replacing the file
    // whole; false when it cannot be written (the old file then stays).
    bool Save(const QString &path);
    // The caption part of the SAMI output, without head and tail.
    QString GetText() const;

    void Clear();
    bool Add(const QString &sync, const QString &caption);
    bool Add(int sync, const QString &caption);
    bool Edit(const QString &oldSync, const QString &newSync, const QString &caption);
    bool Edit(int oldSync, int newSync, const QString &caption);
    bool Delete(const QString &sync);
    bool Delete(int sync);
    // The caption's position in sync order, -1 when there is none.
    int IndexOf(const QString &sync) const;
    int IndexOf(int sync) const;
    // The caption in stored form, "" when there is none.
    QString Get(const QString &sync) const;
    QString Get(int sync) const;
    int Count() const { return m_list->count; }
    // The caption list, in sync order.
    const TMuHash *List() const { return m_list.get(); }

    // Editor text to stored form and back.
    static QString EncodeCaption(const QString &text);
    static QString DecodeCaption(const QString &text);
    // Removes every tag from every caption, keeping its line breaks.
    void TagStrip();

    // Merges another caption list after the last caption, or at the caption of sync at
    // (see the .cpp). False for a list that is empty or holds only one empty caption.
    bool AppendList(const TMuHash *list);
    bool AppendList(const TMuCaption *caption);
    bool InsertList(const QString &at, const TMuHash *list);
    bool InsertList(int at, const TMuHash *list);
    bool InsertList(const QString &at, const TMuCaption *caption);
    bool InsertList(int at, const TMuCaption *caption);

    // The sync as a dictionary name ("%9d"); "" for a sync that is not a decimal integer
    // or does not fit.
    static QString GetSyncWidth(int sync);
    static QString GetSyncWidth(const QString &sync);
    // The current local time in TimeFormat, at most 199 characters.
    QString GetTimeString() const;

    // The creation stamp; reading an empty one first stores the current time.
    QString GetCreateTime();
    void SetCreateTime(const QString &value);
    // Reading always stores and returns the current time.
    QString GetUpdateTime();
    void SetUpdateTime(const QString &value);
    QString TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &format) { m_timeFormat = format; }

    QStringList CaptionHead() const { return m_head; }
    void SetCaptionHead(const QStringList &lines) { m_head = lines; }
    QStringList CaptionBody() const { return m_body; }
    void SetCaptionBody(const QStringList &lines) { m_body = lines; }
    QStringList CaptionTail() const { return m_tail; }
    void SetCaptionTail(const QStringList &lines) { m_tail = lines; }

    TMuCaptionType CaptionType() const { return m_type; }
    uint16_t AddStep() const { return m_addStep; }
    void SetAddStep(uint16_t step) { m_addStep = step; }

    AddEvent OnAdd;
    EditEvent OnEdit;
    DeleteEvent OnDelete; // kept for handlers; never raised
    TextEvent OnReadInfo;
    ProgressEvent OnReadBegin;
    ProgressEvent OnRead;
    ProgressEvent OnReadEnd;
    TextEvent OnSaveHead;
    TextEvent OnSaveBody; // kept for handlers; never raised
    TextEvent OnSaveTail;
    ChangeEvent OnChange;
    ErrorEvent OnErrorOpen;

private:
    enum class Source { File, Lines };

    bool readSami(QString text, Source source, const QString &path);
    bool readS2k(const QStringList &lines, const QString &path);
    // Ends a read: OnChange for every caption, then OnReadEnd.
    void finishRead(int lineCount);
    bool failRead(const QString &path);
    void reportError(const QString &path, const char *what);
    void newList();
    bool addSync(int64_t sync, const QString &caption);
    bool editSync(int oldSync, int64_t newSync, const QString &caption);
    bool insertList(int at, const TMuHash *list);

    std::unique_ptr<TMuHash> m_list;
    TMuCaptionType m_type = ectCaption;
    uint16_t m_addStep = 1000;
    bool m_busy = false;
    QString m_createTime;
    QString m_updateTime;
    QString m_timeFormat = QStringLiteral("%Y.%m.%d");
    QStringList m_head{QStringLiteral("<SAMI>"), QStringLiteral("<BODY>")};
    QStringList m_body{QStringLiteral("<SYNC START=($sync)><P CLASS=Vorn_KRCC>($text)")};
    QStringList m_tail{QStringLiteral("</BODY>"), QStringLiteral("</SAMI>")};
};
