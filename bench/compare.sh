#!/usr/bin/env bash
# Races wiltool against the Python + Pillow peers in bench/peers, the scripts a user who finds
# wiltool slow would write, on the same fixtures, and prints medians and ratios:
#
#   export   wiltool export LIB DIR          20,000 sprites + 200 large images (about 5:1)
#   import   wiltool import LIB DIR --append 2,000 photo-like 96 x 128 bitmaps
#   listing  wiltool info LIB --list         100,000 images
#   edits    (opt-in) wiltool add --insert-at 0, blank 0-0 and delete 0-0 on a 1 GB library,
#            against dd copying the library's tail (bs=8M conv=fsync)
#
# Runs alternate between the two sides (-n runs each, 5 by default) and the first run's output
# of each side is compared with the other's: the peers must do the same job (export: the same
# files byte for byte; listing: the same lines; import: the same index, record headers and
# sizes, and a library that passes `wiltool check`; only the palette indices may differ).
# A missed target is printed, not fatal; the exit status is 1 only when a run failed or the
# outputs differ.
#
#   bash bench/compare.sh [-n N] [--build DIR] [--dir DIR] [--keep]
#                         [--edits] [--edits-disk DIR] [--check]
#
#   --check           only check that the peers do wiltool's job, on small fixtures (seconds)
#   --build DIR       take wiltool and make_peer_fixtures from DIR as they are (default: build
#                     them in build/)
#   --dir DIR         where the fixtures go (default: /dev/shm when it has room, else $TMPDIR)
#   --edits           add the edit rows, on /dev/shm when it has 3.5 GB free (else skipped)
#   --edits-disk DIR  add the edit rows on the disk that holds DIR as well
#   --keep            leave the fixtures behind
set -euo pipefail
export LC_ALL=C
# The peers import their shared module; no bytecode is left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
root=$(cd "$(dirname "$0")/.." && pwd)

runs=5
build=""
base=""
edits_tmpfs=0
edits_disk=""
keep=0
check_only=0
while (($#)); do
  case $1 in
    -n) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) base=$2; shift 2 ;;
    --edits) edits_tmpfs=1; shift ;;
    --edits-disk) edits_disk=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --check) check_only=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: -n wants a positive number" >&2; exit 2; }

if [[ -z $build ]]; then
  build=$root/build
  [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target wiltool make_peer_fixtures >/dev/null
fi
wiltool=$build/tools/wiltool
fixtures=$build/bench/make_peer_fixtures
for tool in "$wiltool" "$fixtures"; do
  [[ -x $tool ]] || { echo "compare.sh: $tool is missing (is Google Benchmark installed? bash scripts/setup.sh)" >&2; exit 2; }
done
# The system's Python carries Debian's Pillow (python3-pil); another python3 on the PATH may not.
py=/usr/bin/python3
[[ -x $py ]] || py=python3
"$py" -c 'import PIL' 2>/dev/null || { echo "compare.sh: $py has no Pillow (bash scripts/setup.sh installs python3-pil)" >&2; exit 2; }
peers=$root/bench/peers

free_kb() { df -Pk "$1" | awk 'NR==2 {print $4}'; }
if [[ -z $base ]]; then
  base=${TMPDIR:-/tmp}
  [[ -d /dev/shm && $(free_kb /dev/shm) -gt $((3 * 1024 * 1024)) ]] && base=/dev/shm
fi
work=$(mktemp -d "$base/wil-compare.XXXXXX")
scratch_dirs=("$work")
cleanup() { ((keep)) || rm -rf "${scratch_dirs[@]}"; }
trap cleanup EXIT
((check_only)) && echo "fixtures in $work: checks only" ||
  echo "fixtures in $work ($(stat -f -c %T "$work")), $runs run(s) each"

# Kept in a file: timed runs in a subshell.
fail() { echo "FAILED: $*" >&2; echo "$*" >>"$work/failures"; }

# Runs a command with its output to $1 and its errors to $1.err; prints the seconds it took.
timed() {
  local out=$1; shift
  local start=$EPOCHREALTIME rc=0 end
  "$@" >"$out" 2>"$out.err" || rc=$?
  end=$EPOCHREALTIME
  ((rc == 0)) || fail "$* (exit status $rc): $(head -c 400 "$out.err")"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

rows=()
misses=()
# job, wiltool's times, the other side's times, ratio (other/wiltool or wiltool/other), target.
add_row() {
  local job=$1 wt=$2 other=$3 kind=$4 target=$5 ratio result
  if [[ $kind == faster ]]; then
    ratio=$(awk -v p="$other" -v w="$wt" 'BEGIN {printf "%.2f", (w > 0 ? p / w : 0)}')
    result=$(awk -v r="$ratio" -v t="$target" 'BEGIN {print (r >= t) ? "PASS" : "FAIL"}')
    target=">= $target"
  else
    ratio=$(awk -v p="$other" -v w="$wt" 'BEGIN {printf "%.2f", (p > 0 ? w / p : 0)}')
    result=$(awk -v r="$ratio" -v t="$target" 'BEGIN {print (r <= t) ? "PASS" : "FAIL"}')
    target="<= $target"
  fi
  rows+=("$(printf '%-44s %9.3f %9.3f %7s %8s  %s' "$job" "$wt" "$other" "$ratio" "$target" "$result")")
  [[ $result == PASS ]] || misses+=("$job: $ratio, target $target")
}

echo "== fixtures"
if ((!check_only)); then
  "$fixtures" export "$work/export"
  "$fixtures" list "$work/list"
fi
"$fixtures" pictures "$work/pictures"
"$fixtures" mixed "$work/mixed"

# Runs job $1 $runs times on each side, alternating who goes first so that a drift of the
# machine favours neither. An untimed round of both sides comes first, and their outputs are
# compared there: on a virtual machine, memory the guest has never touched is slow to get
# from the host, and whichever side first grows the files in tmpfs beyond what was written
# before would pay for it. The job is the functions $1_prep (untimed), $1_wiltool, $1_peer and
# $1_compare. Leaves the times in wt and pt.
race() {
  local job=$1 i
  wt=() pt=()
  echo "== $job: $runs run(s) each, after an untimed one"
  "${job}_prep"
  timed "$work/$job-w.out" "${job}_wiltool" >/dev/null
  timed "$work/$job-p.out" "${job}_peer" >/dev/null
  "${job}_compare"
  for ((i = 1; i <= runs; i++)); do
    "${job}_prep"
    if ((i % 2)); then
      wt+=("$(timed "$work/$job-w.out" "${job}_wiltool")")
      pt+=("$(timed "$work/$job-p.out" "${job}_peer")")
    else
      pt+=("$(timed "$work/$job-p.out" "${job}_peer")")
      wt+=("$(timed "$work/$job-w.out" "${job}_wiltool")")
    fi
    echo "run $i: wiltool ${wt[-1]} s, peer ${pt[-1]} s"
  done
}

# The same files, byte for byte.
same_export() {
  local a=$1 b=$2 name=$3
  if diff -r "$a" "$b" >/dev/null; then
    echo "export, $name: same files"
  else
    fail "export, $name: the peer's files differ: $(diff -rq "$a" "$b" | head -5)"
  fi
}
check_export() {
  local lib=$1 name=$2
  rm -rf "$work/ce-w" "$work/ce-p"
  "$wiltool" export "$lib" "$work/ce-w" >/dev/null || { fail "wiltool export $lib"; return; }
  "$py" "$peers/export.py" "$lib" "$work/ce-p" >/dev/null || { fail "export.py $lib"; return; }
  same_export "$work/ce-w" "$work/ce-p" "$name"
  rm -rf "$work/ce-w" "$work/ce-p"
}

echo "== checks"
check_export "$work/mixed/bench.wil" "every kind of record"
check_export "$root/samples/sample.wil" "sample library"
# The listing peer reads headers only: damaged deflate data is all it may list differently.
if listing_diff=$(diff <("$wiltool" info "$work/mixed/bench.wil" --list) \
                      <("$py" "$peers/listing.py" "$work/mixed/bench.wil")); then
  echo "listing, every kind of record: same lines"
else
  echo "listing, every kind of record: lines differ (a peer that does not inflate cannot tell damaged deflate data):"
  echo "$listing_diff" | sed 's/^/    /'
fi

export_prep() { rm -rf "$work/out-w" "$work/out-p"; }
export_wiltool() { "$wiltool" export "$work/export/bench.wil" "$work/out-w"; }
export_peer() { "$py" "$peers/export.py" "$work/export/bench.wil" "$work/out-p"; }
export_compare() { same_export "$work/out-w" "$work/out-p" "20,200 images"; }

import_prep() {
  local side
  for side in w p; do
    rm -rf "$work/imp-$side"
    cp -r "$work/pictures-base" "$work/imp-$side"
  done
}
import_wiltool() { "$wiltool" import "$work/imp-w/bench.wil" "$work/pictures" --append; }
import_peer() { "$py" "$peers/import.py" "$work/imp-p/bench.wil" "$work/pictures"; }
# The same index and record headers, a library that passes check; only indices may differ.
import_compare() {
  local w=$work/imp-w/bench.wil p=$work/imp-p/bench.wil
  cmp -s "${w%.wil}.WIX" "${p%.wil}.WIX" || fail "import: the indexes differ"
  diff <("$wiltool" info "$w" --list) <("$wiltool" info "$p" --list) >/dev/null ||
    fail "import: the records' headers differ"
  "$wiltool" check "$p" >"$work/check.log" 2>&1 ||
    fail "import: wiltool check finds problems in the peer's library: $(head -3 "$work/check.log")"
  "$py" - "$w" "$p" <<'EOF' || fail "import: the libraries differ in size"
import sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
if len(a) != len(b):
    sys.exit(1)
differ = sum(x != y for x, y in zip(a, b))
print(f"import: same index and record headers, check passes; {differ:,} of {len(a):,} library "
      f"bytes differ ({100 * differ / len(a):.1f}%: palette indices, Pillow's mapping is approximate)")
EOF
  # The export peer on 8-bit records in a real palette.
  check_export "$w" "8-bit records wiltool appended"
}

listing_prep() { :; }
listing_wiltool() { "$wiltool" info "$work/list/bench.wil" --list; }
listing_peer() { "$py" "$peers/listing.py" "$work/list/bench.wil"; }
listing_compare() {
  if cmp -s "$work/listing-w.out" "$work/listing-p.out"; then
    echo "listing, 100,000 images: same lines"
  else
    fail "listing: the peer's lines differ: $(diff "$work/listing-w.out" "$work/listing-p.out" | head -4)"
  fi
}

if ((check_only)); then
  import_prep
  import_wiltool >/dev/null || fail "wiltool import"
  import_peer >/dev/null || fail "import.py"
  import_compare
  if [[ -s $work/failures ]]; then
    echo "the peers do not do wiltool's job:" >&2
    sed 's/^/  /' "$work/failures" >&2
    exit 1
  fi
  exit 0
fi

race export
add_row "export 20,000 sprites + 200 large" "$(median "${wt[@]}")" "$(median "${pt[@]}")" faster 2.5
rm -rf "$work/out-w" "$work/out-p"
race import
add_row "import --append 2,000 photo-like 96 x 128" "$(median "${wt[@]}")" "$(median "${pt[@]}")" faster 1
rm -rf "$work/imp-w" "$work/imp-p"
race listing
add_row "info --list 100,000 images" "$(median "${wt[@]}")" "$(median "${pt[@]}")" faster 1
rm -rf "$work/export" "$work/list"

# Edits of a 1 GB library in `dir`, each against dd copying the whole tail once.
edit_rows() {
  local dir=$1 fs target kind=disk
  fs=$(stat -f -c %T "$dir")
  target=2
  [[ $fs == tmpfs ]] && target=1.3 kind=tmpfs
  echo "== edits of a 1 GB library in $dir ($fs): $runs run(s) each"
  "$fixtures" edits "$dir" 1024
  local lib=$dir/bench.wil
  # What the fixture wrote must be on the disk first, or the first edit's flush is timed
  # writing out all of it.
  sync "$lib" "$dir/bench.WIX"
  local dd=() ins=() blank=() del=() tail
  for ((i = 1; i <= runs; i++)); do
    tail=$(($(stat -c %s "$lib") - 1080))
    dd+=("$(timed "$dir/dd.log" dd if="$lib" of="$dir/tail.copy" bs=8M iflag=skip_bytes,count_bytes \
             skip=1080 count="$tail" conv=fsync status=none)")
    rm -f "$dir/tail.copy"
    ins+=("$(timed "$dir/add.log" "$wiltool" add "$lib" "$dir/one.bmp" --insert-at 0)")
    blank+=("$(timed "$dir/blank.log" "$wiltool" blank "$lib" 0-0)")
    del+=("$(timed "$dir/delete.log" "$wiltool" delete "$lib" 0-0)")
    echo "run $i: dd ${dd[-1]} s, insert ${ins[-1]} s, blank ${blank[-1]} s, delete ${del[-1]} s"
  done
  local d
  d=$(median "${dd[@]}")
  add_row "insert 1 picture at 0, 1 GB ($kind) vs dd" "$(median "${ins[@]}")" "$d" slower "$target"
  add_row "blank image 0, 1 GB ($kind) vs dd" "$(median "${blank[@]}")" "$d" slower "$target"
  add_row "delete image 0, 1 GB ($kind) vs dd" "$(median "${del[@]}")" "$d" slower "$target"
  rm -f "$lib" "$dir/bench.WIX"
}
if ((edits_tmpfs)); then
  if [[ -d /dev/shm && $(free_kb /dev/shm) -gt $((3584 * 1024)) ]]; then
    shm=$(mktemp -d /dev/shm/wil-edits.XXXXXX)
    scratch_dirs+=("$shm")
    edit_rows "$shm"
  else
    echo "== edits on tmpfs skipped: /dev/shm has less than 3.5 GB free"
  fi
fi
if [[ -n $edits_disk ]]; then
  mkdir -p "$edits_disk"
  if (($(free_kb "$edits_disk") > 3584 * 1024)); then
    disk=$(mktemp -d "$edits_disk/wil-edits.XXXXXX")
    scratch_dirs+=("$disk")
    edit_rows "$disk"
  else
    echo "== edits on $edits_disk skipped: less than 3.5 GB free"
  fi
fi

echo
echo "== medians in seconds; ratio: peer/wiltool (the higher the better), edits: wiltool/dd (the lower the better)"
printf '%-44s %9s %9s %7s %8s  %s\n' job wiltool "peer/dd" ratio target result
printf '%s\n' "${rows[@]}"
if ((${#misses[@]})); then
  echo
  echo "targets missed:"
  printf '  %s\n' "${misses[@]}"
fi
if [[ -s $work/failures ]]; then
  echo "some runs failed or the outputs differ:" >&2
  sed 's/^/  /' "$work/failures" >&2
  exit 1
fi
