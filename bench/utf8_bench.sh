#!/usr/bin/env bash
# Times quelvra-grep on UTF-8 notes beside ripgrep on the very same text, and on their
# Shift-JIS twins beside an earlier build: a folder of Japanese man pages (prose) and one note of
# short dense dictionary lines (the IPA dictionary's word list from mecab-ipadic). Every search
# runs with the dictionary off and on; rg (UTF-8, its default) is given the pattern quelvra-grep
# compiles (`quelvra-grep --pattern`), so both look for the same lines. Hit counts are checked
# against quelvra's reference routines and against the Shift-JIS twins'.
#
#   bench/utf8_bench.sh [RUNS]      (default 5 runs per command)
#
# QUELVRA_BENCH_BEFORE=/path/to/an/older/quelvra-grep times that build on the UTF-8 notes and on
# the Shift-JIS twins in the same runs (without it, the new build's columns stand alone).
#
# Targets: on UTF-8, every search at least as fast as rg with the same pattern, and those with the
# dictionary on at least twice as fast; on Shift-JIS, no slower than the earlier build (5% slack
# for noise).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/bench/out/utf8
RUNS=${1:-5}
BEFORE=${QUELVRA_BENCH_BEFORE:-}

. "$ROOT/bench/lib.sh"
bench_install time

# ---- corpora: UTF-8 text that code page 932 can hold, and its Shift-JIS twin ----------------
# (Each text goes through Shift-JIS once, so that both forms hold the same characters.)
mkdir -p "$OUT/man-utf8" "$OUT/man-sjis" "$OUT/dic-utf8" "$OUT/dic-sjis"
# As many copies as make 50 MB of Shift-JIS, one note each: a folder, as the window searches.
copies=$(((50 * 1024 * 1024 + $(stat -c %s "$MAN_SJIS") - 1) / $(stat -c %s "$MAN_SJIS")))
if [ "$(ls "$OUT/man-utf8" | wc -l)" -ne "$copies" ]; then
    rm -f "$OUT"/man-utf8/*.txt "$OUT"/man-sjis/*.txt
    iconv -f CP932 -t UTF-8 "$MAN_SJIS" >"$OUT/man.utf8"
    for i in $(seq -w 1 "$copies"); do
        cp "$MAN_SJIS" "$OUT/man-sjis/man$i.txt"
        cp "$OUT/man.utf8" "$OUT/man-utf8/man$i.txt"
    done
fi
if [ ! -s "$OUT/dic-utf8/dic.txt" ]; then
    for _ in 1 2 3; do cat "$DIC_SJIS"; done >"$OUT/dic-sjis/dic.txt"
    iconv -f CP932 -t UTF-8 "$OUT/dic-sjis/dic.txt" >"$OUT/dic-utf8/dic.txt"
fi
mb() { du -sm "$1" | cut -f1; }

# ---- quelvra-grep, Release ------------------------------------------------------------------
bench_build quelvra-grep
echo "command: bench/utf8_bench.sh $RUNS ($(nproc) cores, load $(load_now), $(date -u '+%Y-%m-%d %H:%M UTC'))"

q() { printf '%q ' "$@"; }

SEARCHES=(
    "ファイル"
    "データ"
    "東京"
    "ＯＳ"
    "表示|する"
    "ファイル|指定|オプション"
    "名詞|一般|データ"
)

T_RG=met T_RG2=met T_BEFORE=met T_SAME=met MISSES=""
run_corpus() { # label utf8-folder sjis-folder
    local label=$1 u=$2 s=$3 search kws dict
    echo
    echo "== $label =="
    printf '%-4s %-24s %8s %8s %8s %8s %7s %8s %7s %8s %8s %8s %7s\n' dict keywords "q utf8" hits \
        "rg utf8" "rg hits" "rg/q" "bef utf8" "q/bef" "q sjis" "hits" "bef sjis" "q/bef"
    for search in "${SEARCHES[@]}"; do
        IFS='|' read -r -a kws <<<"$search"
        for dict in off on; do
            local flags="-c" exact=""
            [ $dict = off ] && flags="-c -E" exact=-E
            local qu="LC_ALL=C.UTF-8 $QG $flags -d $u $(q "${kws[@]}")"
            local qs="LC_ALL=C.UTF-8 $QG $flags -d $s $(q "${kws[@]}")"
            local pat rgcmd
            pat=$(LC_ALL=C.UTF-8 $QG --pattern $exact "${kws[@]}")
            rgcmd="rg --no-ignore --hidden -c --no-filename -- $(printf '%q' "$pat") $u"
            local hu hs href rgh
            hu=$(bash -c "$qu" 2>/dev/null || true)
            hs=$(bash -c "$qs" 2>/dev/null || true)
            href=$(bash -c "QUELVRA_GREP_REFERENCE=1 $qu" 2>/dev/null || true)
            rgh=$( (bash -c "$rgcmd" || true) | awk '{s += $1} END {print s + 0}')
            if [ "$hu" != "$hs" ] || [ "$hu" != "$href" ]; then
                T_SAME=MISSED
                hu="$hu!"
            fi
            local tu ts tr tb=- qb=- tbu=- qbu=-
            tu=$(median "$qu")
            tr=$(median "$rgcmd")
            ts=$(median "$qs")
            if [ -n "$BEFORE" ]; then
                tbu=$(median "LC_ALL=C.UTF-8 $BEFORE $flags -d $u $(q "${kws[@]}")")
                qbu=$(ratio "$tu" "$tbu")
                tb=$(median "LC_ALL=C.UTF-8 $BEFORE $flags -d $s $(q "${kws[@]}")")
                qb=$(ratio "$ts" "$tb")
                awk -v a="$qb" 'BEGIN {exit !(a <= 1.05)}' ||
                    { T_BEFORE=MISSED; MISSES="$MISSES [$label $dict ${kws[*]}: sjis ${qb}x before]"; }
            fi
            local r
            r=$(ratio "$tr" "$tu")
            awk -v a="$r" 'BEGIN {exit !(a >= 1)}' ||
                { T_RG=MISSED; MISSES="$MISSES [$label $dict ${kws[*]}: rg/q ${r}]"; }
            if [ $dict = on ]; then
                awk -v a="$r" 'BEGIN {exit !(a >= 2)}' ||
                    { T_RG2=MISSED; MISSES="$MISSES [$label on ${kws[*]}: rg/q ${r} < 2]"; }
            fi
            printf '%-4s %-24s %8s %8s %8s %8s %7s %8s %7s %8s %8s %8s %7s\n' $dict "${kws[*]}" \
                "$tu" "$hu" "$tr" "$rgh" "$r" "$tbu" "$qbu" "$ts" "$hs" "$tb" "$qb"
        done
    done
}
run_corpus "man pages, $(mb "$OUT/man-utf8") MB of UTF-8 in $copies notes" "$OUT/man-utf8" "$OUT/man-sjis"
run_corpus "dictionary lines, $(mb "$OUT/dic-utf8") MB of UTF-8 in one note" "$OUT/dic-utf8" "$OUT/dic-sjis"

echo
echo "targets:"
echo "  same hits on UTF-8, on Shift-JIS and by the reference routines:  $T_SAME"
echo "  UTF-8: every search at least as fast as rg (same pattern):       $T_RG"
echo "  UTF-8: dictionary on at least twice as fast as rg:               $T_RG2"
if [ -n "$BEFORE" ]; then
    echo "  Shift-JIS no slower than the earlier build (5% slack):           $T_BEFORE"
else
    echo "  Shift-JIS against an earlier build:                              (QUELVRA_BENCH_BEFORE not given)"
fi
[ -n "$MISSES" ] && echo "  missed:$MISSES"
echo "load at the end: $(load_now)"
echo
echo "Median of $RUNS runs, wall seconds. rg/q: how many times faster quelvra is on UTF-8; q/bef:"
echo "quelvra's time over the earlier build's on the same notes (below 1: faster now); hits"
echo "marked ! differ between UTF-8, Shift-JIS or the reference routines. rg's hits may differ"
echo "from quelvra's where rg's '.' takes a line's CR or its case rules differ."
