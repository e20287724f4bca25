// The result pane's text: lines of Shift-JIS, each stretch of them in a format (colour, point
// size, bold, underline). Positions count bytes of the text, 0-based, a line break counting two
// (CR LF). Standard library only: the pane's widget shows it, and every pane command works on
// it. The text is kept joined, as one string, beside a small record a line (where it starts and
// its formats): a search appends a hit line with a copy into that string and no allocation of
// its own; an edit splices the string and moves the starts of the lines after it.
#pragma once

#include "rtf.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// The look of a stretch of text. kAutoColor and 0 points: the control's own colour and size.
struct TPaneFormat {
    std::uint32_t color = rtf::kAutoColor; // 0x00BBGGRR
    double points = 0;
    bool bold = false, underline = false;
    bool operator==(const TPaneFormat&) const = default;
    std::tuple<std::uint32_t, double, bool, bool> Key() const {
        return {color, points, bold, underline};
    }
};

// A change of look: the attributes it sets, the others left as they are.
struct TFormatChange {
    std::optional<std::uint32_t> color;
    std::optional<double> points;
    std::optional<bool> bold, underline;
    TPaneFormat Applied(TPaneFormat f) const;
};

class TPaneText {
  public:
    // A stretch of text to insert; its line breaks (CR LF, CR or LF) start lines.
    struct Piece {
        std::string text;
        int format = 0;
    };
    // The formats of a line: each span runs from the previous one's end to its own.
    struct Span {
        std::uint32_t end;
        int format;
        bool operator==(const Span&) const = default;
    };

    TPaneText();

    // Formats are numbered; 0 is the default look. A number stays valid until Clear.
    int Intern(const TPaneFormat& f);
    const TPaneFormat& Format(int index) const { return formats_[static_cast<std::size_t>(index)]; }

    // Lines. There is always at least one (an empty text is one empty line).
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // A line's text (valid until the next change).
    std::string_view Line(int i) const {
        const std::int64_t start = LineStart(i);
        return std::string_view(text_).substr(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(LineEnd(i) - start));
    }
    std::int64_t LineStart(int i) const { return lines_[static_cast<std::size_t>(i)].start; }
    std::int64_t LineEnd(int i) const {
        const auto next = static_cast<std::size_t>(i) + 1;
        return next < lines_.size() ? lines_[next].start - 2 : Length();
    }
    // The line holding a position (a position in a line break belongs to the line it ends).
    int LineOf(std::int64_t pos) const;
    std::int64_t Length() const { return static_cast<std::int64_t>(text_.size()); }
    // The whole text, lines joined by CR LF (valid until the next change).
    const std::string& Text() const { return text_; }
    std::string Slice(std::int64_t from, std::int64_t to) const;

    // A position on a character boundary: one inside a two-byte character moves behind it, one
    // inside a line break to the end of its line; clamped to the text.
    std::int64_t Snap(std::int64_t pos) const;
    std::int64_t NextChar(std::int64_t pos) const; // a line break is one step
    std::int64_t PrevChar(std::int64_t pos) const;

    // The spans of a line, covering its text (an empty line: one span of length 0 in its
    // format); the format of its line break.
    std::vector<Span> Spans(int line) const;
    int BreakFormat(int line) const { return lines_[static_cast<std::size_t>(line)].breakFormat; }
    int FormatAt(int line, std::size_t col) const; // col == the line's length: its break
    // The format text typed at pos takes: the character's before it; at the start of a line
    // the first character's, on an empty line the line's own.
    int FormatForTyping(std::int64_t pos) const;

    void Clear();
    // A line at the end, in one format; into the first line while nothing has been appended or
    // inserted since the text was cleared.
    void AppendLine(std::string_view text, int format);
    // Replaces [from, to) (snapped) by the pieces; returns the end of the inserted text.
    std::int64_t Replace(std::int64_t from, std::int64_t to, const std::vector<Piece>& pieces);
    void ChangeFormat(std::int64_t from, std::int64_t to, const TFormatChange& change);

    // [from, to) as runs of one format each, line breaks CR LF in the runs; neighbours of one
    // format merged, empty ones dropped.
    std::vector<rtf::Run> Runs(std::int64_t from, std::int64_t to) const;

    // First occurrence of `what` at or after `from`, ending at or before `to` (-1: the end), on
    // character boundaries; -1 if none. Only single-byte letters fold when !matchCase. Whole
    // words: no letter, digit, "_" or two-byte character touches it on either side.
    std::int64_t Find(const std::string& what, std::int64_t from, std::int64_t to = -1,
                      bool wholeWord = false, bool matchCase = false) const;

  private:
    // 16 bytes, moved as plain bytes: most lines (a search's) are in one format and have no
    // spans of their own.
    struct LineRec {
        std::int64_t start = 0; // in text_
        int breakFormat = 0;
        int spans = -1; // in spanLists_; -1: the whole text in breakFormat
    };
    // A line being put together by an edit, its text apart.
    struct Piecing {
        std::string text;
        std::vector<Span> spans;
        int breakFormat = 0;
    };
    std::string text_; // every line, joined by CR LF
    std::vector<LineRec> lines_;
    std::vector<std::vector<Span>> spanLists_; // the lines' in more than one format
    std::vector<int> freeSpanLists_;           // entries of spanLists_ no line uses
    std::vector<TPaneFormat> formats_;
    std::map<decltype(TPaneFormat().Key()), int> formatIndex_;
    bool fresh_ = true; // nothing appended or inserted since Clear

    // The byte within its line of a snapped position.
    std::pair<int, std::size_t> Locate(std::int64_t pos) const;
    static void Normalize(std::vector<Span>& spans, int breakFormat);
    // A line's own spans (empty: none), and setting them (normalized).
    const std::vector<Span>& OwnSpans(const LineRec& l) const;
    void SetSpans(LineRec& l, std::vector<Span> spans);
    // Line `line`'s spans from byte a to b, appended to `out` shifted to start at out's text
    // end, and its text there.
    void CopySpans(int line, std::size_t a, std::size_t b, Piecing& out) const;
};
