#pragma once

// Paragraph re-flow: repairs texts whose lines carry hard line breaks. Each operation
// takes a whole text and returns the new one; the caller hands it back to its view.
//
// All three first remove carriage returns and fold typographic and full-width quotes,
// "!" and "?" to their ASCII forms. The output grows as needed, so a text of any size
// is re-flowed whole.

#include <QString>
#include <QStringView>

// Carriage returns removed, U+2018, U+2019, U+2032, U+FF07 as "'", U+201C, U+201D,
// U+2033, U+FF02 as '"', U+FF01 as "!" and U+FF1F as "?".
QString TextArrange_Prepare(QStringView text);

// Display width of a line: 2 for every unit at U+8000 or above, 1 for every other.
// Hangul syllables count 2, most Han characters (below U+8000) 1.
int TextArrange_Width(QStringView line);

// By paragraph: lines are joined with single blanks into paragraphs and every sentence
// ending in a full stop starts a new line. Lines ending in a full stop or a quote, and
// separator lines ending in "-" or "=", keep their line breaks. With quoteCheck, quoted
// passages stand on lines of their own, and a full stop inside an open quotation does
// not end the line.
QString TextArrange_Paragraph(QStringView text, bool quoteCheck);

// Fixed width: lines at least as wide as the widest line less tolerance are joined to
// the next line (with a blank between when joinWithBlank), shorter lines end their
// paragraph. A quote at either side of a join keeps the lines apart.
QString TextArrange_FixedWidth(QStringView text, bool joinWithBlank, int tolerance);

// Blank lines: non-blank lines lose their trailing blanks and get one blank line between
// them where the text had none or one, two where it had two or more. Blank lines at the
// end vanish; two or more at the start leave one line feed.
QString TextArrange_InsertLine(QStringView text);

#include <atomic>
#include <functional>
#include <optional>

// How a re-flow runs, as the dialog chose it.
enum class TTextArrangeMode { Paragraph, FixedWidth, InsertLine };

struct TTextArrangeOptions {
    TTextArrangeMode mode = TTextArrangeMode::Paragraph;
    // Paragraph: quoted passages on lines of their own.
    bool quoteCheck = false;
    // Fixed width: joined lines get a blank between them.
    bool joinWithBlank = false;
    int tolerance = 1;
};

// The re-flow a job runs: one of the three operations above, as options say, with the
// same result, in one read of the text and one output buffer. Touches no state but its
// arguments, so it may run on any thread. Checks *stop between bounded
// blocks and gives nothing (nullopt) once it is set; *percent follows the work done,
// 0 to 100. Null pointers: it never stops, and reports nothing.
std::optional<QString> TextArrange_Run(QStringView text, const TTextArrangeOptions &options,
                                       const std::atomic_bool *stop = nullptr,
                                       std::atomic_int *percent = nullptr);

// Whether a run goes on, asked with the share of the work done (0 to 99, at the end 100).
using TTextArrangeGoOn = std::function<bool(int percent)>;

// TextArrange_Run with its stop and progress as one question: goOn is asked before the
// first block of blockUnits units, between blocks and once at the end, and the run gives
// nothing once it answers false.
std::optional<QString> TextArrange_RunAsking(QStringView text, const TTextArrangeOptions &options,
                                             const TTextArrangeGoOn &goOn, qsizetype blockUnits = 65536);
