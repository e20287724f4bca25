// The fast search's driver: a file read whole lines at a time (or whole, when an attempt can
// read past a line break) and each piece searched.
#include "fast_search.h"

#include <cstring>
#include <unistd.h>

namespace engine {

using fastgrep::EndData;
using fastgrep::ReadInto;
using fastgrep::Search;

namespace {

// The line breaks in d[0, n), a piece of whole lines: LFs, and CRs not followed by a LF.
std::int32_t CountBreaks(const unsigned char* d, std::size_t n) {
    if (!std::memchr(d, '\r', n))
        return static_cast<std::int32_t>(fastgrep::CountLineFeeds(d, d + n));
    std::int32_t breaks = 0;
    for (std::size_t i = 0; i < n; ++i)
        breaks += d[i] == '\n' || (d[i] == '\r' && (i + 1 == n || d[i + 1] != '\n'));
    return breaks;
}

// The first byte above 0x7F in d[from, n), or n.
std::size_t FirstHighByte(const unsigned char* d, std::size_t from, std::size_t n) {
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, d + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < n && d[i] < 0x80)
        ++i;
    return i;
}

// The kind of a note pure ASCII before d[at], its first byte above 0x7F, with `have` bytes of
// it at hand from d[0] (the note's byte `base`), `ended`: to its end.
cp932::NoteKind KindAt(const unsigned char* d, std::size_t at, std::size_t have, std::size_t base,
                       bool ended) {
    const auto end =
        static_cast<std::size_t>(cp932::EncodingWindowEnd(base + at, base + have) - base);
    return cp932::KindAtFirstHighByte(
        std::string_view(reinterpret_cast<const char*>(d) + at, end - at), ended && end == have);
}

} // namespace

bool FastGrep(const TRE_DFA& dfa, const std::string& fileName, cp932::EncodingChoice encoding,
              TFastBuffer& buffer, const bool& cancel, const std::function<void()>& pump,
              const std::function<void(RE_LineInfo_t&)>& report) {
    std::uint64_t fileBytes = 0;
    const int file = TTxtFile::OpenDescriptor(fileName, &fileBytes);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{file};
    if (!buffer.memo) buffer.memo = std::make_shared<TSearchMemo>();
    constexpr std::size_t kChunk = TTxtFile::BlockSize;
    constexpr std::size_t kPad = 3; // a line feed and two zero bytes after the data
    const std::size_t expect =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, std::uint64_t(1) << 62));

    // The first block decides the note's encoding; a Shift-JIS note's search goes on with it.
    // A note pure ASCII so far is searched as Shift-JIS (it reads the same either way) until
    // the first byte above 0x7F decides.
    std::size_t firstBlock = 0;
    const bool decide = encoding != cp932::EncodingChoice::ShiftJis;
    bool undecided = false;
    if (decide) {
        unsigned char* head = buffer.Reserve(2 * kChunk + kPad, 0);
        firstBlock = fastgrep::ReadRaw(file, head, kChunk, expect);
        bool decided = true;
        const bool whole = firstBlock < kChunk || expect <= firstBlock;
        const cp932::NoteKind kind =
            cp932::DetectNoteKind(std::string_view(reinterpret_cast<const char*>(head), firstBlock),
                                  whole, encoding, &decided);
        if (kind.Unicode())
            return fastgrep::FastGrepUnicode(dfa, file, expect, kind,
                                             {firstBlock, whole, firstBlock, 0}, buffer, cancel,
                                             pump, report);
        undecided = !decided;
        fastgrep::ZerosToSpaces(head, firstBlock);
    }

    Search search(dfa, *buffer.memo, cancel, pump, report);
    const bool canMatch = search.Prepare();
    // A small note looks for what the notes before it looked for: counting its few bytes would
    // cost more than the search.
    if (expect < 16384) search.TakeRareChoice(buffer);
    struct Keeper {
        const Search& s;
        TFastBuffer& b;
        ~Keeper() { s.KeepRareChoice(b); }
    } keeper{search, buffer};

    if (!canMatch || search.StreamsLines()) {
        // Whole lines at a time through a buffer that is reused, grown only for a longer line.
        std::size_t base = 0, have = 0, noLFBefore = 0;
        std::int32_t lines = 0; // in the pieces searched, while undecided
        bool firstRead = decide;
        unsigned char* buf = buffer.Reserve(2 * kChunk + kPad, firstBlock);
        for (;;) {
            std::size_t want = kChunk;
            // A line longer than a piece: the rest of the file at once (and one byte more,
            // which tells that the file has not grown), as far as memory allows.
            if (noLFBefore > 0 && expect > base + have &&
                expect - (base + have) < kFastGrepMaxBytes)
                want = std::max(kChunk, expect - (base + have) + 1);
            buf = buffer.Reserve(have + want + kPad, firstRead ? firstBlock : have);
            // (The first block was read to decide the encoding.)
            const std::size_t got =
                firstRead ? firstBlock
                          : ReadInto(file, buf + have, want,
                                     expect > base + have ? expect - (base + have) : 0);
            firstRead = false;
            const std::size_t before = have;
            have += got;
            if (undecided) {
                const std::size_t high = FirstHighByte(buf, before, have);
                if (high < have) {
                    undecided = false;
                    const bool ended = got < want || base + have >= expect;
                    const cp932::NoteKind kind = KindAt(buf, high, have, base, ended);
                    if (kind.Unicode()) {
                        if (base > 0) search.Finish(base);
                        return fastgrep::FastGrepUnicode(dfa, file, expect, kind,
                                                         {have, ended, base + have, lines}, buffer,
                                                         cancel, pump, report);
                    }
                }
            }
            if (got < want) {
                if (base + have == 0) return true;
                const std::size_t fileSize = base + have;
                // (Nothing left when the file ended with the last piece's LF.)
                if (have > 0) {
                    if (canMatch)
                        search.Scan(buf, EndData(buf, have), base);
                    else
                        search.Pass(have, base);
                }
                search.Finish(fileSize);
                return true;
            }
            const void* lf = memrchr(buf + noLFBefore, '\n', have - noLFBefore);
            const std::size_t cut =
                lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - buf) + 1
                   : noLFBefore;
            if (cut == noLFBefore) {
                noLFBefore = have; // one line goes on: read more of it
                continue;
            }
            if (canMatch)
                search.Scan(buf, cut, base);
            else
                search.Pass(cut, base);
            if (undecided) lines += CountBreaks(buf, cut);
            std::memmove(buf, buf + cut, have - cut);
            base += cut;
            have -= cut;
            noLFBefore = 0;
        }
    }

    if (expect > kFastGrepMaxBytes) return false;
    // One more byte asked for than expected tells that the file has not grown.
    std::size_t size = firstBlock;
    std::size_t room = std::max(expect + 1, firstBlock + 1);
    unsigned char* data = buffer.Reserve(room + kPad, firstBlock);
    for (;;) {
        size += ReadInto(file, data + size, room - size, expect > size ? expect - size : 0);
        if (size < room) break;
        // The file grew while it was read: read on, in blocks.
        if (room + TTxtFile::BlockSize > kFastGrepMaxBytes) return false;
        room += TTxtFile::BlockSize;
        data = buffer.Reserve(room + kPad, size);
    }
    if (size == 0) return true;
    if (undecided)
        if (const std::size_t high = FirstHighByte(data, 0, size); high < size) {
            const cp932::NoteKind kind = KindAt(data, high, size, 0, true);
            if (kind.Unicode())
                return fastgrep::FastGrepUnicode(dfa, file, expect, kind, {size, true, size, 0},
                                                 buffer, cancel, pump, report);
        }
    const std::size_t fileSize = size;
    if (canMatch) search.Scan(data, EndData(data, size), 0);
    search.Finish(fileSize);
    return true;
}

} // namespace engine
