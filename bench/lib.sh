# Shared by the search benchmarks (sourced, not run): the peers and corpora they install, the
# Release build of quelvra-grep, and median timing. The script sets ROOT (the source tree), OUT
# (where its files go) and RUNS (runs per timed command) before it sources this file.

BENCH_OUT=$ROOT/bench/out
# The two corpora's sources in code page 932, made once and shared: the Japanese man pages (prose)
# and the IPA dictionary's word list from mecab-ipadic (short lines dense in kana and kanji).
MAN_SJIS=$BENCH_OUT/manpages-ja.sjis
DIC_SJIS=$BENCH_OUT/ipadic.sjis

# Installs what the benchmarks need and the machine lacks (Debian packages, through apt-get):
# ripgrep, iconv, the two corpora's packages, and any further command named as an argument
# (each a command that its package of the same name provides, or "time" for /usr/bin/time).
bench_install() {
    local missing=() tool
    command -v rg >/dev/null || missing+=(ripgrep)
    command -v iconv >/dev/null || missing+=(libc-bin)
    [ -n "$(find /usr/share/mecab/dic/ipadic -name '*.csv' -print -quit 2>/dev/null)" ] ||
        missing+=(mecab-ipadic)
    [ -d /usr/share/man/ja ] && [ -n "$(find /usr/share/man/ja -name '*.gz' -print -quit)" ] ||
        missing+=(manpages-ja)
    for tool in "$@"; do
        if [ "$tool" = time ]; then
            [ -x /usr/bin/time ] || missing+=(time)
        else
            command -v "$tool" >/dev/null || missing+=("$tool")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}" >&2
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    mkdir -p "$BENCH_OUT"
    if [ ! -s "$MAN_SJIS" ]; then
        find /usr/share/man/ja -name '*.gz' -print0 | sort -z | xargs -0 zcat |
            iconv -f UTF-8 -t CP932 -c >"$MAN_SJIS" || true
    fi
    if [ ! -s "$DIC_SJIS" ]; then
        cat /usr/share/mecab/dic/ipadic/*.csv | iconv -f EUC-JP -t CP932 -c >"$DIC_SJIS" || true
    fi
}

# Builds the named targets in Release under build-bench/ (without tests); QG is quelvra-grep.
BUILD=$ROOT/build-bench
QG=$BUILD/bin/quelvra-grep
bench_build() {
    local launcher=""
    command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUELVRA_TESTS=OFF $launcher >/dev/null
    cmake --build "$BUILD" -j2 --target "$@" >/dev/null
}

# Median wall seconds of RUNS runs of a shell command (output to a file: GNU grep stops at the
# first match when its output is /dev/null, even with -c).
median() {
    local cmd=$1 times=() cpus=() i s e
    for ((i = 0; i < RUNS; i++)); do
        s=$(date +%s%N)
        /usr/bin/time -f '%U %S' -o "$OUT/cpu.out" bash -c "$cmd" >"$OUT/timing.out" 2>&1 || true
        e=$(date +%s%N)
        times+=($(((e - s) / 1000)))
        cpus+=($(tail -n 1 "$OUT/cpu.out" | awk '{printf "%d", ($1 + $2) * 1e6}'))
    done
    local mid='{a[NR]=$1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }'
    # The processor time (user and system) of the same runs, for cpu_of_last.
    printf '%s\n' "${cpus[@]}" | sort -n | awk "$mid" >"$OUT/median_cpu"
    printf '%s\n' "${times[@]}" | sort -n | awk "$mid"
}
# The median processor seconds of the last median's runs: steadier than wall time on a busy
# machine (rg searches a folder on several threads, so its processor time can exceed its wall).
cpu_of_last() { cat "$OUT/median_cpu"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
sum() { awk '{s += $1} END {print s + 0}'; }
# The load average over the last minute, to quote beside the figures.
load_now() { cut -d' ' -f1 /proc/loadavg; }
