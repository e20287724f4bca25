#include "pane_text.h"

#include "codec.h"
#include "sjis_text.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// The character boundary at or after byte `col` of a line. Walks back to the nearest byte that
// ends a character whatever came before it (any byte that is no lead byte), then forward: the
// cost is the run of lead-valued bytes before col, not the line's length.
std::size_t BoundaryAtOrAfter(std::string_view s, std::size_t col) {
    if (col >= s.size()) return s.size();
    std::size_t k = col;
    while (k > 0 && cp932::IsLeadByte(static_cast<unsigned char>(s[k - 1])))
        --k;
    while (k < col)
        k += cp932::CharLength(s, k);
    return k;
}

// Splits text at CR LF, lone CR and lone LF.
std::vector<std::string_view> Segments(const std::string& text) {
    return cp932::SplitLineViews(text, cp932::LoneCr::EndsLine,
                                 cp932::FinalLineEnd::StartsEmptyLine);
}

bool IsWordByte(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

// Whether `text` lies at `at` of `hay`; without `matchCase`, single-byte letters fold (never
// the second byte of a two-byte character).
bool MatchesAt(const std::string& hay, std::size_t at, const std::string& text, bool matchCase) {
    const auto there = std::string_view(hay).substr(at, text.size());
    return matchCase ? there == text : cp932::EqualsNoCase(there, text);
}

} // namespace

TPaneFormat TFormatChange::Applied(TPaneFormat f) const {
    if (color) f.color = *color;
    if (points) f.points = *points;
    if (bold) f.bold = *bold;
    if (underline) f.underline = *underline;
    return f;
}

TPaneText::TPaneText() {
    Clear();
}

int TPaneText::Intern(const TPaneFormat& f) {
    const auto [it, added] = formatIndex_.try_emplace(f.Key(), static_cast<int>(formats_.size()));
    if (added) formats_.push_back(f);
    return it->second;
}

void TPaneText::Clear() {
    // The next search's text is written into the memory of the last one, already mapped, when
    // that filled a good part of it; a text much smaller than the memory it holds gives it back,
    // so a search of many hits keeps its memory no longer than the next search.
    if (text_.capacity() / 4 > text_.size())
        std::string().swap(text_);
    else
        text_.clear();
    if (lines_.capacity() / 4 > lines_.size())
        std::vector<LineRec>(1).swap(lines_);
    else
        lines_.assign(1, LineRec{});
    spanLists_.clear();
    freeSpanLists_.clear();
    formats_.clear();
    formatIndex_.clear();
    Intern(TPaneFormat{});
    fresh_ = true;
}

int TPaneText::LineOf(std::int64_t pos) const {
    const auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                                     [](std::int64_t p, const LineRec& l) { return p < l.start; });
    return std::max(0, static_cast<int>(it - lines_.begin()) - 1);
}

std::string TPaneText::Slice(std::int64_t from, std::int64_t to) const {
    from = std::clamp<std::int64_t>(from, 0, Length());
    to = std::clamp<std::int64_t>(to, from, Length());
    return text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::pair<int, std::size_t> TPaneText::Locate(std::int64_t pos) const {
    pos = std::clamp<std::int64_t>(pos, 0, Length());
    const int line = LineOf(pos);
    const std::string_view s = Line(line);
    const auto col = static_cast<std::size_t>(pos - LineStart(line));
    return {line, BoundaryAtOrAfter(s, std::min(col, s.size()))};
}

std::int64_t TPaneText::Snap(std::int64_t pos) const {
    const auto [line, col] = Locate(pos);
    return LineStart(line) + static_cast<std::int64_t>(col);
}

std::int64_t TPaneText::NextChar(std::int64_t pos) const {
    const auto [line, col] = Locate(pos);
    const std::string_view s = Line(line);
    if (col < s.size())
        return LineStart(line) + static_cast<std::int64_t>(col + cp932::CharLength(s, col));
    return line + 1 < LineCount() ? LineStart(line + 1) : Length();
}

std::int64_t TPaneText::PrevChar(std::int64_t pos) const {
    const auto [line, col] = Locate(pos);
    if (col == 0) return line > 0 ? LineEnd(line - 1) : 0;
    const std::string_view s = Line(line);
    std::size_t k = col - 1;
    while (k > 0 && cp932::IsLeadByte(static_cast<unsigned char>(s[k - 1])))
        --k;
    std::size_t prev = k;
    while (k < col) {
        prev = k;
        k += cp932::CharLength(s, k);
    }
    return LineStart(line) + static_cast<std::int64_t>(prev);
}

std::vector<TPaneText::Span> TPaneText::Spans(int line) const {
    const LineRec& l = lines_[static_cast<std::size_t>(line)];
    if (l.spans < 0) return {{static_cast<std::uint32_t>(Line(line).size()), l.breakFormat}};
    return OwnSpans(l);
}

int TPaneText::FormatAt(int line, std::size_t col) const {
    const LineRec& l = lines_[static_cast<std::size_t>(line)];
    if (l.spans < 0 || col >= Line(line).size()) return l.breakFormat;
    const std::vector<Span>& spans = OwnSpans(l);
    const auto it = std::upper_bound(spans.begin(), spans.end(), col,
                                     [](std::size_t c, const Span& s) { return c < s.end; });
    return it == spans.end() ? l.breakFormat : it->format;
}

int TPaneText::FormatForTyping(std::int64_t pos) const {
    const auto [line, col] = Locate(pos);
    if (Line(line).empty()) return BreakFormat(line);
    return FormatAt(line, col > 0 ? col - 1 : 0);
}

void TPaneText::Normalize(std::vector<Span>& spans, int breakFormat) {
    std::vector<Span> merged;
    std::uint32_t start = 0;
    for (const Span& s : spans) {
        if (s.end <= start) continue;
        if (!merged.empty() && merged.back().format == s.format)
            merged.back().end = s.end;
        else
            merged.push_back(s);
        start = s.end;
    }
    if (merged.empty() || (merged.size() == 1 && merged[0].format == breakFormat)) merged.clear();
    spans = std::move(merged);
}

const std::vector<TPaneText::Span>& TPaneText::OwnSpans(const LineRec& l) const {
    static const std::vector<Span> none;
    return l.spans < 0 ? none : spanLists_[static_cast<std::size_t>(l.spans)];
}

void TPaneText::SetSpans(LineRec& l, std::vector<Span> spans) {
    Normalize(spans, l.breakFormat);
    if (spans.empty()) {
        if (l.spans >= 0) {
            spanLists_[static_cast<std::size_t>(l.spans)].clear();
            freeSpanLists_.push_back(l.spans);
            l.spans = -1;
        }
        return;
    }
    if (l.spans < 0) {
        if (freeSpanLists_.empty()) {
            l.spans = static_cast<int>(spanLists_.size());
            spanLists_.emplace_back();
        } else {
            l.spans = freeSpanLists_.back();
            freeSpanLists_.pop_back();
        }
    }
    spanLists_[static_cast<std::size_t>(l.spans)] = std::move(spans);
}

void TPaneText::CopySpans(int line, std::size_t a, std::size_t b, Piecing& out) const {
    if (a >= b) return;
    const LineRec& l = lines_[static_cast<std::size_t>(line)];
    const auto base = static_cast<std::uint32_t>(out.text.size());
    out.text.append(Line(line).substr(a, b - a));
    if (l.spans < 0) {
        out.spans.push_back({static_cast<std::uint32_t>(base + (b - a)), l.breakFormat});
        return;
    }
    std::size_t start = 0;
    for (const Span& s : OwnSpans(l)) {
        const std::size_t from = std::max<std::size_t>(start, a),
                          to = std::min<std::size_t>(s.end, b);
        if (from < to) out.spans.push_back({static_cast<std::uint32_t>(base + (to - a)), s.format});
        start = s.end;
    }
}

void TPaneText::AppendLine(std::string_view text, int format) {
    if (fresh_) {
        fresh_ = false;
        text_.assign(text);
        lines_[0] = LineRec{0, format};
        return;
    }
    const std::less<const char*> before;
    if (!before(text.data(), text_.data()) && before(text.data(), text_.data() + text_.size())) {
        // A piece of the text itself, which growing the text may move.
        AppendLine(std::string(text), format);
        return;
    }
    // Room first (growing as appending would), so that a failure leaves the text as it was.
    const std::size_t size = text_.size() + 2 + text.size();
    if (size > text_.capacity()) text_.reserve(std::max(size, 2 * text_.capacity()));
    lines_.push_back(LineRec{Length() + 2, format});
    text_ += "\r\n";
    text_ += text;
}

std::int64_t TPaneText::Replace(std::int64_t from, std::int64_t to,
                                const std::vector<Piece>& pieces) {
    if (to < from) std::swap(from, to);
    const auto [l1, c1] = Locate(from);
    const auto [l2, c2] = Locate(to);
    fresh_ = false;
    const std::int64_t begin = LineStart(l1);
    const std::int64_t at = begin + static_cast<std::int64_t>(c1),
                       removed = LineStart(l2) + static_cast<std::int64_t>(c2) - at;

    // The lines from l1 to l2 become `made`: l1's text before the range, the pieces, l2's after.
    std::vector<Piecing> made(1);
    std::string inserted; // the bytes that replace the range, breaks as CR LF
    CopySpans(l1, 0, c1, made.back());
    for (const Piece& p : pieces) {
        const std::vector<std::string_view> segments = Segments(p.text);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k > 0) {
                made.back().breakFormat = p.format;
                made.emplace_back();
                inserted += "\r\n";
            }
            Piecing& cur = made.back();
            if (segments[k].empty()) {
                if (cur.text.empty()) cur.breakFormat = p.format;
                continue;
            }
            cur.text += segments[k];
            cur.spans.push_back({static_cast<std::uint32_t>(cur.text.size()), p.format});
            inserted += segments[k];
        }
    }
    CopySpans(l2, c2, Line(l2).size(), made.back());
    made.back().breakFormat = BreakFormat(l2); // the break that stays is the last line's

    text_.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(removed), inserted);
    for (int line = l1; line <= l2; ++line)
        SetSpans(lines_[static_cast<std::size_t>(line)], {});
    std::vector<LineRec> records(made.size());
    std::int64_t start = begin;
    for (std::size_t k = 0; k < made.size(); ++k) {
        records[k].start = start;
        records[k].breakFormat = made[k].breakFormat;
        SetSpans(records[k], std::move(made[k].spans));
        start += static_cast<std::int64_t>(made[k].text.size()) + 2;
    }
    const auto first = lines_.begin() + l1;
    if (static_cast<std::size_t>(l2 - l1 + 1) == records.size()) {
        std::move(records.begin(), records.end(), first);
    } else {
        lines_.erase(first, lines_.begin() + l2 + 1);
        lines_.insert(lines_.begin() + l1, std::make_move_iterator(records.begin()),
                      std::make_move_iterator(records.end()));
    }
    // The lines after the edit move with their text.
    const std::int64_t shift = static_cast<std::int64_t>(inserted.size()) - removed;
    if (shift != 0)
        for (auto it = lines_.begin() + l1 + static_cast<std::ptrdiff_t>(records.size());
             it != lines_.end(); ++it)
            it->start += shift;
    return at + static_cast<std::int64_t>(inserted.size());
}

void TPaneText::ChangeFormat(std::int64_t from, std::int64_t to, const TFormatChange& change) {
    if (to < from) std::swap(from, to);
    const auto [l1, c1] = Locate(from);
    const auto [l2, c2] = Locate(to);
    for (int line = l1; line <= l2; ++line) {
        LineRec& l = lines_[static_cast<std::size_t>(line)];
        const std::size_t size = Line(line).size();
        const std::size_t a = line == l1 ? c1 : 0;
        const std::size_t b = line == l2 ? c2 : size;
        const bool withBreak = line < l2;
        if (a >= b && !withBreak) continue;
        Piecing out;
        out.breakFormat = l.breakFormat;
        CopySpans(line, 0, a, out);
        const std::size_t mid = out.spans.size();
        CopySpans(line, a, b, out);
        for (std::size_t k = mid; k < out.spans.size(); ++k)
            out.spans[k].format = Intern(change.Applied(Format(out.spans[k].format)));
        CopySpans(line, b, size, out);
        if (withBreak) out.breakFormat = Intern(change.Applied(Format(l.breakFormat)));
        l.breakFormat = out.breakFormat;
        SetSpans(l, std::move(out.spans));
    }
}

std::vector<rtf::Run> TPaneText::Runs(std::int64_t from, std::int64_t to) const {
    if (to < from) std::swap(from, to);
    const auto [l1, c1] = Locate(from);
    const auto [l2, c2] = Locate(to);
    std::vector<rtf::Run> runs;
    auto add = [&](std::string_view text, int format) {
        const TPaneFormat& f = Format(format);
        rtf::Run r;
        r.color = f.color;
        r.points = f.points;
        r.bold = f.bold;
        r.underline = f.underline;
        if (!runs.empty() && runs.back().SameFormat(r)) {
            runs.back().text += text;
            return;
        }
        r.text = text;
        runs.push_back(std::move(r));
    };
    for (int line = l1; line <= l2; ++line) {
        const std::string_view text = Line(line);
        const std::size_t a = line == l1 ? c1 : 0;
        const std::size_t b = line == l2 ? c2 : text.size();
        std::size_t start = 0;
        for (const Span& s : Spans(line)) {
            const std::size_t x = std::max(start, a), y = std::min<std::size_t>(s.end, b);
            if (x < y) add(text.substr(x, y - x), s.format);
            start = s.end;
        }
        // The break goes with the text before it, as word processors keep it; an empty line's
        // break carries the line's own look.
        if (line < l2) add("\r\n", text.empty() ? BreakFormat(line) : FormatAt(line, b - 1));
    }
    return rtf::Merge(std::move(runs));
}

std::int64_t TPaneText::Find(const std::string& what, std::int64_t from, std::int64_t to,
                             bool wholeWord, bool matchCase) const {
    const std::string& hay = text_;
    const auto n = static_cast<std::int64_t>(hay.size());
    const auto m = static_cast<std::int64_t>(what.size());
    if (m == 0) return -1;
    if (to < 0 || to > n) to = n;
    from = std::clamp<std::int64_t>(from, 0, n);
    // Every candidate lies on a character boundary: the walk starts behind a byte that ends a
    // character whatever precedes it (no lead byte), one character or more before `from`, so
    // that the character before the first candidate is known for whole words.
    auto byteAt = [&hay](std::int64_t k) {
        return static_cast<unsigned char>(hay[static_cast<std::size_t>(k)]);
    };
    std::int64_t i = from;
    while (i > 0 && cp932::IsLeadByte(byteAt(i - 1)))
        --i;
    if (i > 0) {
        --i;
        while (i > 0 && cp932::IsLeadByte(byteAt(i - 1)))
            --i;
    }
    std::int64_t prev = -1; // the character before i, for whole words
    while (i + m <= to) {
        const auto at = static_cast<std::size_t>(i);
        const auto width = static_cast<std::int64_t>(cp932::CharLength(hay, at));
        if (i >= from && MatchesAt(hay, at, what, matchCase)) {
            const std::int64_t end = i + m;
            if (!wholeWord ||
                ((prev < 0 || !IsWordByte(byteAt(prev))) && (end >= n || !IsWordByte(byteAt(end)))))
                return i;
        }
        prev = i;
        i += width;
    }
    return -1;
}
