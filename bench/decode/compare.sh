#!/usr/bin/env bash
# Decodes the same 1280x720 clip to RGB with the playback kit and with
# ffmpeg's single-threaded decoder, and prints the ratio kit time / ffmpeg
# time (best of several runs each). Build first, without sanitizers:
#   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel -j4
# Usage: bench/decode/compare.sh [BUILD_DIR] [-- extra theora_decode_bench options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/rel}
shift || true
[ "${1:-}" = "--" ] && shift
runs=${RUNS:-5}
workers=${WORKERS:-4}
precache=${PRECACHE:-32}

bench=$build/bench/decode/theora_decode_bench
maker=$build/tools/make_test_video
for program in "$bench" "$maker"; do
  [ -x "$program" ] || { echo "compare.sh: $program is missing; build $build first" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "compare.sh: ffmpeg is not installed" >&2; exit 1; }

clip=$build/bench/decode/bench-1280x720.ogv
if [ ! -s "$clip" ]; then
  "$maker" "$clip" --size 1280x720 --fps 30 --frames 300 --keyframe 64 --quality 48 >/dev/null
fi

now() { date +%s.%N; }
best() { sort -g | head -1; }

kit_times=()
for _ in $(seq "$runs"); do
  out=$("$bench" "$clip" --workers "$workers" --precache "$precache" "$@")
  kit_times+=("$(awk '/^seconds/ {print $2}' <<<"$out")")
  frames=$(awk '/^frames/ {print $2}' <<<"$out")
  memory=$(awk '/^peak_memory_kb/ {print $2}' <<<"$out")
done
kit=$(printf '%s\n' "${kit_times[@]}" | best)

single_times=()
for _ in $(seq "$runs"); do
  out=$("$bench" "$clip" --workers 1)
  single_times+=("$(awk '/^seconds/ {print $2}' <<<"$out")")
done
single=$(printf '%s\n' "${single_times[@]}" | best)

ffmpeg_times=()
for _ in $(seq "$runs"); do
  start=$(now)
  ffmpeg -v error -threads 1 -i "$clip" -f rawvideo -pix_fmt rgb24 -y /dev/null
  ffmpeg_times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')")
done
ff=$(printf '%s\n' "${ffmpeg_times[@]}" | best)

printf 'clip            %s (%s frames)\n' "$clip" "$frames"
printf 'kit             %.3f s with %s workers, queue %s, peak memory %s KB\n' "$kit" "$workers" "$precache" "$memory"
printf 'kit, 1 worker   %.3f s\n' "$single"
printf 'ffmpeg -threads 1  %.3f s\n' "$ff"
awk -v k="$kit" -v s="$single" -v f="$ff" 'BEGIN {printf "ratio kit/ffmpeg   %.2f (1 worker: %.2f)\n", k / f, s / f}'
