#!/usr/bin/env bash
# Builds a release listlinks, checks its output on generated documents, and times it against
# `cat` and the fastest exact peer pipeline, alternating the commands round by round.
#
# usage: bench/compare.sh [SIZE...]     sizes as listlinks-gendoc takes them (default: 100M 1G)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then sizes=(100M 1G); fi
rounds=5
export LC_ALL=C.UTF-8
exec < /dev/null  # nothing here reads standard input; some tools misbehave when it is closed

say() { printf '%s\n' "$*"; }
fail() { printf 'compare.sh: %s\n' "$*" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/listlinks-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# --- tools -----------------------------------------------------------------------------------
try_install() {  # package: installs it with apt-get when we may, quietly; never fails
  if [ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null; then
    say "installing $1 with apt-get ..."
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1"; } > "$tmp/apt.log" 2>&1 ||
      say "  could not install $1; continuing without it"
  fi
}
command -v hyperfine > /dev/null || try_install hyperfine
[ -x /usr/bin/time ] || try_install time
have_hyperfine=0; command -v hyperfine > /dev/null && have_hyperfine=1
have_time=0; [ -x /usr/bin/time ] && have_time=1
[ $have_hyperfine -eq 1 ] || say "hyperfine not available: timing with bash's time builtin"
[ $have_time -eq 1 ] || say "/usr/bin/time not available: no peak RSS figures"

# --- build -----------------------------------------------------------------------------------
say "building the release preset ..."
(cd "$root" && cmake --preset release > "$tmp/configure.log" 2>&1 &&
  cmake --build --preset release --target listlinks listlinks-gendoc > "$tmp/build.log" 2>&1) ||
  { cat "$tmp/configure.log" "$tmp/build.log" >&2 2> /dev/null; fail "release build failed"; }
ll="$root/build/release/app/listlinks"
gendoc="$root/build/release/bench/listlinks-gendoc"
[ -x "$gendoc" ] || fail "listlinks-gendoc was not built (is Google Benchmark installed?)"

# --- helpers ---------------------------------------------------------------------------------
bytes_of() { stat -c %s "$1"; }

# Runs the named commands once per round, in order, for $rounds rounds; writes "name seconds"
# lines to $1.
time_rounds() {
  local out=$1; shift
  local -a names=() cmds=()
  while [ $# -gt 0 ]; do names+=("$1"); cmds+=("$2"); shift 2; done
  : > "$out"
  local r i
  for ((r = 1; r <= rounds; r++)); do
    if [ $have_hyperfine -eq 1 ]; then
      local -a args=()
      for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
      # Its stderr holds only calibration warnings on small documents; show it on failure.
      hyperfine --runs 1 --style none --shell bash --export-csv "$tmp/round.csv" "${args[@]}" \
        > /dev/null 2> "$tmp/hyperfine.log" || { cat "$tmp/hyperfine.log" >&2; fail "hyperfine failed"; }
      tail -n +2 "$tmp/round.csv" | awk -F, '{ print $1, $2 }' >> "$out"
    else
      for i in "${!names[@]}"; do
        local TIMEFORMAT=%R t
        t=$( { time bash -c "${cmds[$i]}" > /dev/null 2>&1; } 2>&1 )
        echo "${names[$i]} $t" >> "$out"
      done
    fi
  done
}

median_of() {  # file name -> median seconds
  awk -v n="$2" '$1 == n { print $2 }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# /usr/bin/time measures the process it starts; through a pipe that must be listlinks itself.
rss_report() {  # doc size
  local doc=$1 size=$2 limit file pipe
  [ $have_time -eq 1 ] || return 0
  limit=$(awk -v s="$size" 'BEGIN { printf "%d", (1.1 * s + 32 * 1048576) / 1024 }')
  /usr/bin/time -v -o "$tmp/time.txt" "$ll" < "$doc" > /dev/null
  file=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
  cat "$doc" | /usr/bin/time -v -o "$tmp/time.txt" "$ll" > /dev/null
  pipe=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
  for what in file pipe; do
    local kib=${!what} verdict=within
    [ "$kib" -le "$limit" ] || verdict=OVER
    printf '  peak RSS from a %-4s %8d KiB   (target <= %d KiB: %s)\n' "$what" "$kib" "$limit" "$verdict"
  done
}

# An ISO-8859-1 locale of our own, so the machine needs none installed.
latin1_ready=unknown
latin1_setup() {
  [ "$latin1_ready" = unknown ] || return 0
  latin1_ready=no
  mkdir -p "$tmp/locale"
  if ! localedef -i en_US -f ISO-8859-1 "$tmp/locale/en_US.ISO-8859-1" > "$tmp/localedef.log" 2>&1; then
    say "ISO-8859-1: localedef failed; skipping that part"
    return 0
  fi
  # 0xE9 alone is no UTF-8, but is é in ISO-8859-1: a program that decodes by the locale lists it.
  local got
  if got=$(printf '<a href="\xe9">' | LOCPATH="$tmp/locale" LC_ALL=en_US.ISO-8859-1 "$ll" 2> /dev/null) &&
    [ "$got" = $'\xe9' ]; then
    latin1_ready=yes
  else
    say "ISO-8859-1: listlinks does not support this locale yet; skipping that part"
  fi
}

# --- per size --------------------------------------------------------------------------------
say "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs; $(date -u '+%Y-%m-%d %H:%M UTC')"
for size in "${sizes[@]}"; do
  doc="$tmp/doc-$size.html"
  expect="$tmp/expect-$size.txt"
  say ""
  say "== document of $size =="
  "$gendoc" "$size" 1 --expect "$expect" > "$doc"
  docbytes=$(bytes_of "$doc")
  say "  $docbytes bytes, $(grep -c '' "$expect") distinct targets expected"

  "$ll" < "$doc" > "$tmp/out.txt" || fail "listlinks < doc exited with $?"
  cmp -s "$tmp/out.txt" "$expect" || fail "listlinks < doc: output differs from the expected list"
  cat "$doc" | "$ll" > "$tmp/out.txt" || fail "cat doc | listlinks exited with $?"
  cmp -s "$tmp/out.txt" "$expect" || fail "cat doc | listlinks: output differs from the expected list"
  say "  output checked: exact, from a file and through a pipe"

  time_rounds "$tmp/times.txt" \
    listlinks-file "'$ll' < '$doc' > /dev/null" \
    cat-file "cat < '$doc' > /dev/null" \
    listlinks-pipe "cat '$doc' | '$ll' > /dev/null" \
    cat-pipe "cat '$doc' | cat > /dev/null" \
    grep-sort "LC_ALL=C grep -oP '<a href=\"\\K[^\">]*(?=\">)' '$doc' | LC_ALL=C sort -u > /dev/null"

  lf=$(median_of "$tmp/times.txt" listlinks-file)
  cf=$(median_of "$tmp/times.txt" cat-file)
  lp=$(median_of "$tmp/times.txt" listlinks-pipe)
  cp=$(median_of "$tmp/times.txt" cat-pipe)
  gs=$(median_of "$tmp/times.txt" grep-sort)
  say "  medians of $rounds alternating rounds (LC_ALL=$LC_ALL):"
  printf '  %-44s %8.3f s   %6s x cat < doc\n' "listlinks < doc" "$lf" "$(ratio "$lf" "$cf")"
  printf '  %-44s %8.3f s\n' "cat < doc > /dev/null" "$cf"
  printf '  %-44s %8.3f s   %6s x cat doc | cat\n' "cat doc | listlinks" "$lp" "$(ratio "$lp" "$cp")"
  printf '  %-44s %8.3f s\n' "cat doc | cat > /dev/null" "$cp"
  printf '  %-44s %8.3f s   %6s x listlinks < doc\n' "grep -oP ... | sort -u (LC_ALL=C)" "$gs" "$(ratio "$gs" "$lf")"
  rss_report "$doc" "$docbytes"

  latin1_setup
  if [ "$latin1_ready" = yes ]; then
    # Every byte is a character in ISO-8859-1 and code points equal bytes: same expected list.
    LOCPATH="$tmp/locale" LC_ALL=en_US.ISO-8859-1 "$ll" < "$doc" > "$tmp/out.txt" ||
      fail "listlinks in ISO-8859-1 exited with $?"
    cmp -s "$tmp/out.txt" "$expect" || fail "listlinks in ISO-8859-1: output differs from the expected list"
    time_rounds "$tmp/latin1.txt" \
      listlinks-latin1 "LOCPATH='$tmp/locale' LC_ALL=en_US.ISO-8859-1 '$ll' < '$doc' > /dev/null" \
      iconv "iconv -f ISO-8859-1 -t UTF-8 < '$doc' > /dev/null"
    l1=$(median_of "$tmp/latin1.txt" listlinks-latin1)
    ic=$(median_of "$tmp/latin1.txt" iconv)
    say "  in an ISO-8859-1 locale (output checked):"
    printf '  %-44s %8.3f s   %6s x iconv\n' "listlinks < doc" "$l1" "$(ratio "$l1" "$ic")"
    printf '  %-44s %8.3f s\n' "iconv -f ISO-8859-1 -t UTF-8 < doc" "$ic"
  fi
  rm -f "$doc" "$expect"
done
